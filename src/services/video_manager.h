// The video service as the cards reach it: prepare a clip by its short name,
// then play what was prepared. The service itself (the player, name
// resolution, skip image, input switch) implements these two operations.
#pragma once

#include <string>

#include "common/types.h"

namespace vantor {

class VideoManager : public Component {
 public:
  static inline Ref<VideoManager> instance;

  // Resolves `name`, loads the clip and prepares it; plays it once prepared
  // when `canPlay`. A missing clip is skipped silently.
  virtual void PreloadVideo(const std::string& name, bool canPlay) = 0;
  // Plays the prepared clip now; never blocks.
  virtual void PlayPreloadedVideo() = 0;
};

}  // namespace vantor
