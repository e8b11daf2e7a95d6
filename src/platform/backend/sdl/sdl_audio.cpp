// The SDL audio device.
#include "platform/backend/sdl/sdl_audio.h"

#include <SDL.h>

#include <string>

#include "platform/audio/audio_log.h"
#include "platform/audio/mixer.h"

namespace vt {

SdlAudioDevice::~SdlAudioDevice() { Close(); }

bool SdlAudioDevice::Open(audio::Mixer& mixer, int bufferFrames) {
  Close();
  auto silent = [&](const char* why) {
    audio::AudioLog(audio::kLogWarning, std::string("audio: no audio device, running silent: ") + why);
    silent_ = std::make_unique<audio::SinkDriver>(mixer, nowhere_);
    return false;
  };
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return silent(SDL_GetError());
  subsystemUp_ = true;

  SDL_AudioSpec want{};
  want.freq = audio::kMixRate;
  want.format = AUDIO_F32SYS;
  want.channels = audio::kMixChannels;
  want.samples = static_cast<Uint16>(bufferFrames >= 64 && bufferFrames <= 8192 ? bufferFrames : 1024);
  want.callback = &SdlAudioDevice::Callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts when the hardware wants something else, so the
  // mixer always sees exactly its own format.
  mixer_ = &mixer;
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) {
    const std::string why = SDL_GetError();
    mixer_ = nullptr;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystemUp_ = false;
    return silent(why.c_str());
  }
  rate_ = have.freq;
  bufferFrames_ = have.samples;
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void SdlAudioDevice::Close() {
  if (device_ != 0) {
    SDL_CloseAudioDevice(device_);  // waits for the callback thread
    device_ = 0;
  }
  mixer_ = nullptr;
  silent_.reset();
  rate_ = 0;
  bufferFrames_ = 0;
  if (subsystemUp_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystemUp_ = false;
  }
}

void SdlAudioDevice::AdvanceSilent(double dt) {
  if (silent_) silent_->Step(dt);
}

void SdlAudioDevice::Callback(void* userdata, uint8_t* stream, int len) {
  auto* self = static_cast<SdlAudioDevice*>(userdata);
  const int frames = len / static_cast<int>(sizeof(float) * audio::kMixChannels);
  self->mixer_->Render(reinterpret_cast<float*>(stream), frames);
}

}  // namespace vt
