// The sound service: every effect and voice line is played through it, once,
// overlapping what already sounds; it remembers the length of the last one.
#pragma once

#include <map>
#include <string>

#include "common/types.h"
#include "platform/audio/audio_source.h"

namespace vantor {

class SoundManager : public Component {
 public:
  static inline Ref<SoundManager> instance;

  Ref<AudioSource> audioSource;     // the effects channel, found on this object
  Ref<AudioSource> audioSourceBgm;  // the music channel, set in the scene
  float curLength = 0;              // length of the clip PlaySound started last; seconds (0 when it was missing)
  // Keyed by the path exactly as the caller spelled it; a miss is cached as an
  // empty clip named by its path, so it stays silent and is never loaded again.
  std::map<std::string, vt::AudioClipPtr> dictAudio;

  void Awake() override;

  // Through the shared instance, volume 1 (nothing when the service is gone).
  static void Play(const std::string& path);
  // The shared instance's curLength (0 when the service is gone).
  static float LastLength();

  void PlaySound(const std::string& path, float volume = 1);
  void StopSound();
  float GetAudioLength(const std::string& path);
  vt::AudioClipPtr LoadAudio(const std::string& path);
  vt::AudioClipPtr GetAudio(const std::string& path);

  void PlayBGM(const std::string& name, float volume = 1);
  void StopBGM();
  void PauseAudio();
  void UnPause();
  void ChangeVolume(float volume);

  Routine LoadAndPlayBGM(std::string name, float volume);

  // How many times a path was actually loaded (the cache test).
  int loads = 0;

  static void Register(TypeBuilder<SoundManager>& t);
};

}  // namespace vantor
