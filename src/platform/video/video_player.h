// The video player: a component that prepares a clip on a worker thread, plays
// its sound through the mixer and its pictures timed to the mix, and draws the
// playing picture over its target camera's view. Notifications (prepared, end
// of clip, error) reach their listeners on the main thread between frames.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/mixer.h"
#include "platform/core/registry.h"
#include "platform/video/video_stream.h"

namespace vt {

class Camera;

// A clip resource: the resource path it was loaded by and the file behind it.
// Loading only finds the file; the player reads it when preparing.
struct VideoClip {
  std::string path;  // "Video/Vantor0"
  std::string file;

  // Null when there is no such resource (with one warning when `warn`).
  static std::shared_ptr<const VideoClip> Load(const std::string& resourcePath, bool warn = true);
};
using VideoClipPtr = std::shared_ptr<const VideoClip>;

class VideoPlayer : public Component {
 public:
  using Listener = std::function<void(VideoPlayer&)>;

  Ref<Camera> targetCamera;  // drawn over this camera's view; nothing is drawn without one
  bool playOnAwake = false;
  // Interface canvases with a lower sorting order are hidden under the clip;
  // the default hides none (the clip covers the camera's view only).
  int coverCanvasesBelow = INT32_MIN;

  void Awake() override;
  void OnDestroy() override;
  void OnDisable() override;

  void SetClip(VideoClipPtr c);  // stops and forgets what was prepared
  const VideoClipPtr& clip() const { return clip_; }
  void Prepare();
  void Play();  // prepares first when needed and starts once ready
  void Stop();  // back to the start; the prepared data is released
  bool isPrepared() const { return prepared_; }
  bool isPlaying() const { return playing_; }
  double time() const { return clock_; }  // seconds into the clip while playing
  // The picture on show (null when nothing plays) and its size.
  const video::VideoFrame* currentFrame() const { return playing_ ? frame_.get() : nullptr; }
  const video::ClipInfo* info() const;
  uint64_t frameSerial() const { return serial_; }  // grows whenever the picture changes

  // Listeners; each is called on the main thread, between frames.
  void OnPrepareCompleted(Listener l) { prepareCompleted_.push_back(std::move(l)); }
  void OnLoopPointReached(Listener l) { loopPointReached_.push_back(std::move(l)); }
  void OnErrorReceived(Listener l) { errorReceived_.push_back(std::move(l)); }

  // The frame-boundary step of every player in the world (the frame calls it).
  void BetweenFrames(float dt);

  static void Register(TypeBuilder<VideoPlayer>& t);

 private:
  bool Deterministic() const;
  void StartPlayback();
  void Finish();  // the clip ended or died: stop and tell the listeners
  void Release();
  static void Fire(std::vector<Listener>& list, VideoPlayer& p);

  VideoClipPtr clip_;
  std::unique_ptr<video::VideoStream> stream_;
  std::unique_ptr<video::VideoFrame> frame_;
  bool preparing_ = false;
  bool prepared_ = false;
  bool playWhenReady_ = false;
  bool playing_ = false;
  bool reported_ = false;  // the stream's failure line was written
  double clock_ = 0;
  int64_t lastAudioFrames_ = -1;
  uint64_t serial_ = 0;
  audio::ChannelId channel_;
  std::vector<Listener> prepareCompleted_, loopPointReached_, errorReceived_;
};

}  // namespace vt
