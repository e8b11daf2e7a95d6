// Finding the clip decoder: linked into this binary (tests, fuzz targets), or
// the video module vantor_video.so, opened on first use from beside the
// executable or from the install's lib/vantor folder.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/video/clip_decoder.h"

namespace vt::video {

// A new decoder, or null when there is none to be had: then `why` holds the
// reason the first time it is asked (one line for the log) and is empty after.
// Safe from any thread.
std::unique_ptr<ClipDecoder> NewClipDecoder(std::string& why);

// The places the module is looked for, in order, for a program at `exePath`.
std::vector<std::string> VideoModuleCandidates(const std::string& exePath);

// Whether the module (not a linked-in decoder) has been opened in this process.
bool VideoModuleOpened();

}  // namespace vt::video
