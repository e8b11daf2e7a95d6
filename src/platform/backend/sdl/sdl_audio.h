// The SDL audio device: its callback pulls float stereo at 48 kHz from the mixer.
#pragma once

#include <cstdint>

namespace vt::audio {
class Mixer;
}

namespace vt {

class SdlAudioDevice {
 public:
  SdlAudioDevice() = default;
  // Closes the device, so the mixer must outlive this object or be closed first.
  ~SdlAudioDevice();
  SdlAudioDevice(const SdlAudioDevice&) = delete;
  SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

  // Opens the default output and starts pulling from `mixer`. Returns false when there is
  // no device, after one log line "audio: no audio device, running silent: <reason>";
  // the caller then runs silent. bufferFrames is a hint (SDL may pick another size).
  bool Open(audio::Mixer& mixer, int bufferFrames = 1024);
  // Stops the callback (waiting for one in progress) and releases the device.
  void Close();
  bool IsOpen() const { return device_ != 0; }

  // What the device was opened with; 0 while closed.
  int SampleRate() const { return rate_; }
  int BufferFrames() const { return bufferFrames_; }

 private:
  static void Callback(void* userdata, uint8_t* stream, int len);

  uint32_t device_ = 0;
  audio::Mixer* mixer_ = nullptr;
  int rate_ = 0;
  int bufferFrames_ = 0;
  bool subsystemUp_ = false;
};

}  // namespace vt
