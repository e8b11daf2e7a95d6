// The seam between the moment recorder and the codec libraries: the encoder
// (H.264 pictures, AAC sound) and the MP4 writer live in the codec module.
// Only plain types cross the seam.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vt::video {

// One encoded packet. `pts` counts in its track's units: pictures at the
// encoder's frame rate, sound in samples at its sample rate.
struct EncodedPacket {
  bool video = true;
  bool key = false;
  int64_t pts = 0;
  int64_t duration = 0;
  std::vector<uint8_t> data;
};

struct EncoderSettings {
  int width = 540, height = 960;
  int fps = 30;
  int keyEvery = 30;  // pictures from one keyframe to the next
  int videoBitrate = 2'000'000;
  int sampleRate = 48000;
  int audioBitrate = 128'000;
};

// One recording's encoding and its clips' writing, used by one thread at a time.
class ClipEncoder {
 public:
  virtual ~ClipEncoder() = default;
  // "" once both encoders are open, else why not.
  virtual std::string Open(const EncoderSettings& settings) = 0;
  // One picture at the settings' size: planes Y (w x h), U and V (w/2 x h/2),
  // packed, top row first, BT.709 studio range (as the GPU grab packs them);
  // `index` counts pictures from the recording's start.
  // Packets that come out are appended to `out`. False with `why` on failure.
  virtual bool EncodeVideo(const uint8_t* i420, int64_t index, std::vector<EncodedPacket>& out, std::string& why) = 0;
  // Interleaved stereo float samples; whole AAC frames come out as packets.
  virtual bool EncodeAudio(const float* stereo, int frames, std::vector<EncodedPacket>& out, std::string& why) = 0;
  // Writes `packets` (each track's in order, pictures starting at a keyframe)
  // into `file` as MP4 with the index ahead of the media; their times are
  // taken from the first picture's. "" on success, else why not (the caller
  // removes the file).
  virtual std::string WriteMp4(const std::string& file, const std::vector<const EncodedPacket*>& packets) = 0;
};

}  // namespace vt::video
