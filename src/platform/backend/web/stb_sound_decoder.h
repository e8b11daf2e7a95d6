// Sound files read without libsndfile, for the web build until the browser
// decodes them: Ogg Vorbis through stb_vorbis, at the mix's rate only (there
// is no rate converter in that build). Plain C++, so the desktop tests can hold
// it against libsndfile's reading of the same files.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/audio/audio_clip.h"

namespace vt::audio {

// A whole Ogg Vorbis file in memory to a clip named `name`: mono stays one
// channel, more than two are mixed down to a pair (stb_vorbis's way). Null, with one log line naming
// `name`, when the file is not Ogg Vorbis, is damaged, is outside `limits` or
// is not at kMixRate.
std::shared_ptr<const AudioClip> DecodeVorbisClip(const std::string& name, const void* data, size_t size,
                                                  const ClipLimits& limits = {});

}  // namespace vt::audio
