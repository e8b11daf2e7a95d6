// The video service: prepares a clip by its short name (choosing takes and
// variants on its own), plays what was prepared over the camera view with a
// skip image shown and the scene's pointer input held, and returns to idle
// when the clip ends or is skipped.
#pragma once

#include <functional>
#include <string>

#include "common/types.h"
#include "platform/video/video_player.h"

namespace vt {
class GraphicRaycaster;
class Physics2DRaycaster;
}  // namespace vt

namespace vantor {

class VideoManager : public Component {
 public:
  static inline Ref<VideoManager> instance;

  Ref<VideoPlayer> videoPlayer;         // on the same object
  std::string RandomScene1;             // the clip NextVideo prepares
  int count = 1;                        // PlayFreeVideo's cycle: 1, 2, 3, 4, 2, 3, 4, ...
  Ref<GameObject> skipImage;            // "SkioImage" in data; shown while a clip plays or is awaited
  vt::VideoClipPtr preloadedVideoClip;  // from the last preload; none when its resource is missing
  bool canPlayVideo = false;            // the clip being prepared starts once ready
  std::string curName = "none";         // resolved short name of the current clip
  std::string EventName;                // one of our operations, called when a clip stops
  Ref<GraphicRaycaster> graphicRaycaster;
  Ref<Physics2DRaycaster> physics2DRaycaster;

  void Awake() override;
  void Start() override;
  // Switched off or destroyed mid-clip: the clip stops and input comes back.
  void OnDisable() override;

  // Resolves `name`, loads the clip and prepares it; plays it once prepared
  // when `canPlay`. A missing clip is skipped.
  virtual void PreloadVideo(const std::string& name, bool canPlay);
  // Plays the prepared clip now, or prepares it again to play when ready; never blocks.
  virtual void PlayPreloadedVideo();
  // The last preload found its clip (false after a miss or a broken clip).
  virtual bool HasPreloadedClip() const { return preloadedVideoClip != nullptr && videoPlayer; }
  // A clip is playing on the service's player now.
  virtual bool IsPlaying() const { return videoPlayer && videoPlayer->isPlaying(); }
  void StopVideo();
  void Skip() { StopVideo(); }
  void PlayVideo2(std::string name) { PreloadVideo(name, true); }
  void PlayFreeVideo(std::string name);
  void NextVideo();
  Routine waitToPlay(float time);
  void OnVideoPrepared(VideoPlayer& vp);
  void OnVideoEnd(VideoPlayer& vp);
  void OnVideoError(VideoPlayer& vp);

  static void Register(TypeBuilder<VideoManager>& t);

 private:
  // The clip name for `name` now: takes the random take and hands the attack mode over.
  std::string ResolveName(const std::string& name);
  void SetInput(bool on);
  bool holding_ = false;  // skip image up and input held, until the next stop
};

}  // namespace vantor
