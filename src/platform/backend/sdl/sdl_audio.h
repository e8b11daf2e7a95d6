// The SDL audio device: its callback pulls float stereo at 48 kHz from the mixer.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/audio/audio_sink.h"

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
  // the mix then runs silent, on the frame clock through AdvanceSilent.
  // bufferFrames is a hint (SDL may pick another size).
  bool Open(audio::Mixer& mixer, int bufferFrames = 1024);
  // Without a device, mixes (and drops) what dt seconds owe, so sounds still play
  // out in time: their positions move and they end, as with a device. Nothing while
  // a device pulls, or before Open.
  void AdvanceSilent(double dt);
  // Stops the callback (waiting for one in progress) and releases the device.
  void Close();
  bool IsOpen() const { return device_ != 0; }

  // What the device was opened with; 0 while closed.
  int SampleRate() const { return rate_; }
  int BufferFrames() const { return bufferFrames_; }

 private:
  static void Callback(void* userdata, uint8_t* stream, int len);

  uint32_t device_ = 0;
  audio::NullSink nowhere_;
  std::unique_ptr<audio::SinkDriver> silent_;  // set while running without a device
  audio::Mixer* mixer_ = nullptr;
  int rate_ = 0;
  int bufferFrames_ = 0;
  bool subsystemUp_ = false;
};

}  // namespace vt
