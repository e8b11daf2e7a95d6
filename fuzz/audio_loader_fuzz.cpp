// The sound loader on a whole file held in memory: whatever the bytes, a load gives a
// clip within the length cap or null with a line naming the file, and never crashes,
// hangs or asks for more memory than the cap allows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_log.h"

namespace {

int g_lines = 0;
bool g_named = false;

void Expect(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vt::audio;
  static const bool hooked = [] {
    SetAudioLogHook([](int, const std::string& text) {
      ++g_lines;
      g_named = g_named || text.find("'fuzz'") != std::string::npos;
    });
    return true;
  }();
  (void)hooked;
  g_lines = 0;
  g_named = false;

  // A shorter cap than the toy's keeps each run quick; the code path is the same.
  ClipLimits limits;
  limits.maxSeconds = 20;
  auto clip = LoadClipFromMemory("fuzz", data, size, limits);
  if (!clip) {
    Expect(g_lines == 1 && g_named);
    return 0;
  }
  Expect(g_lines == 0);
  Expect(clip->Name() == "fuzz");
  // A 20 s file at the lowest rate, converted up, plus the converter's last block.
  Expect(clip->Frames() > 0 && clip->Frames() <= 20 * kMixRate + 1024);
  // Every sample is read, so the sanitizer sees the whole buffer.
  float sum = 0;
  for (int64_t i = 0; i < clip->Frames(); ++i) sum += clip->Left(i) - clip->Right(i);
  volatile float keep = sum;
  (void)keep;
  return 0;
}
