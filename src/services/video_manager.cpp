// The video service: name resolution, preparing and playing, the skip image
// and the pointer-input hold.
#include "services/video_manager.h"

#include "common/belt_state.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/input/physics_2d_raycaster.h"
#include "platform/render/camera.h"
#include "platform/time/random.h"
#include "platform/ui/graphic_raycaster.h"

namespace vantor {

using namespace vt;

namespace {
// Every step with the clip's resolved name goes to the world's observer (the trace).
void TraceVideo(const std::string& action, const std::string& clip) {
  if (auto& f = World::Get().observer.onVideo) f(action, clip);
}
}  // namespace

void VideoManager::Awake() {
  instance = Ref<VideoManager>(this);
  VideoPlayer* vp = GetComponent<VideoPlayer>();
  videoPlayer = Ref<VideoPlayer>(vp);
  if (!vp) {
    Log::Warning("VideoManager '" + name() + "': no video player on this object; clips are skipped");
    return;
  }
  Ref<VideoManager> self(this);
  vp->OnLoopPointReached([self](VideoPlayer& p) {
    if (VideoManager* m = self.get()) m->OnVideoEnd(p);
  });
  vp->OnPrepareCompleted([self](VideoPlayer& p) {
    if (VideoManager* m = self.get()) m->OnVideoPrepared(p);
  });
  vp->OnErrorReceived([self](VideoPlayer& p) {
    if (VideoManager* m = self.get()) m->OnVideoError(p);
  });
}

void VideoManager::Start() {
  if (VideoPlayer* vp = videoPlayer.get()) vp->targetCamera = Camera::main;
}

void VideoManager::OnDisable() {
  if (holding_) StopVideo();
}

// ---------------------------------------------------------------- names

std::string VideoManager::ResolveName(const std::string& name) {
  std::string n = name;
  if (n == "Vantor" || n == "VantorVe") {
    n += Random::Range(0, 2) == 0 ? "0" : "1";
  } else if (n == "VantorFinal") {
    GameObject* cur = belt::CurChar();
    bool ve = cur && cur->name() == "VantorVe";
    switch (belt::AttackMode()) {
      case VantorState::Fs:
        n = "VantorFinalFs";
        break;
      case VantorState::Blast:
        n = ve ? "VantorVeFinalBlast" : "VantorFinalBlast";
        break;
      case VantorState::Slash:
        n = "VantorFinalSlash";
        break;
      case VantorState::Ys:
        n = ve ? "VantorVeFinalYs" : "VantorFinal";
        break;
      case VantorState::None:
        n = ve ? "VantorVeFinal" : "VantorFinal";
        break;
    }
    belt::SetAttackMode(VantorState::None);
  }
  // The rider-7 clips have a second take during a blast; the finishing one ends the blast.
  if (belt::AttackMode() == VantorState::Blast && (n == "Ktorrak" || n == "KtorrakFinal")) {
    n += "1";
    if (n == "KtorrakFinal1") belt::SetAttackMode(VantorState::None);
  }
  return n;
}

// ---------------------------------------------------------------- operations

void VideoManager::PreloadVideo(const std::string& name, bool canPlay) {
  std::string resolved = ResolveName(name);
  curName = resolved;
  TraceVideo("preload", resolved);
  preloadedVideoClip = VideoClip::Load("Video/" + resolved);
  if (!preloadedVideoClip) return;
  VideoPlayer* vp = videoPlayer.get();
  if (!vp) return;
  // The same clip, still preparing or prepared and not yet shown, is kept as it is.
  const VideoClipPtr& had = vp->clip();
  if (!had || had->file != preloadedVideoClip->file || vp->isPlaying()) {
    vp->SetClip(nullptr);
    vp->SetClip(preloadedVideoClip);
  }
  vp->Prepare();
  TraceVideo("prepare", resolved);
  canPlayVideo = canPlay;
  // A clip kept prepared reports no second preparation: it is ready now.
  if (vp->isPrepared()) OnVideoPrepared(*vp);
}

void VideoManager::PlayPreloadedVideo() {
  VideoPlayer* vp = videoPlayer.get();
  if (!vp || vp->isPlaying() || curName == "none" || !preloadedVideoClip) return;
  if (vp->isPrepared()) {
    vp->Play();
    TraceVideo("play", curName);
  } else {
    PreloadVideo(curName, true);
    Log::Error("Video is not prepared or preloaded.");
    // The clip went away in between: nothing will play, so nothing is held.
    if (!preloadedVideoClip) return;
  }
  if (GameObject* s = skipImage.get()) s->SetActive(true);
  SetInput(false);
  holding_ = true;
}

void VideoManager::StopVideo() {
  if (!EventName.empty()) Invoke(EventName, 0.0001f);
  if (VideoPlayer* vp = videoPlayer.get()) {
    vp->Stop();
    vp->SetClip(nullptr);
  }
  TraceVideo("stop", curName);
  curName = "none";
  count = 1;
  if (GameObject* s = skipImage.get()) s->SetActive(false);
  SetInput(true);
  holding_ = false;
}

void VideoManager::PlayFreeVideo(std::string name) {
  PreloadVideo(name, count != 1);
  count = count == 4 ? 2 : count + 1;
}

void VideoManager::NextVideo() { PreloadVideo(RandomScene1, true); }

Routine VideoManager::waitToPlay(float time) {
  co_await WaitSeconds{time};
  PlayPreloadedVideo();
}

void VideoManager::OnVideoPrepared(VideoPlayer&) {
  if (!canPlayVideo) return;
  PlayPreloadedVideo();
  Log::Info("Video is preloaded and ready to play.");
}

void VideoManager::OnVideoEnd(VideoPlayer&) {
  TraceVideo("end", curName);
  StopVideo();
}

// A clip that cannot be decoded counts as missing; if it was already awaited
// on screen, it ends like any clip, so input comes back.
void VideoManager::OnVideoError(VideoPlayer& vp) {
  preloadedVideoClip = nullptr;
  if (holding_) OnVideoEnd(vp);
}

void VideoManager::SetInput(bool on) {
  if (auto* g = graphicRaycaster.get()) g->SetEnabled(on);
  if (auto* p = physics2DRaycaster.get()) p->SetEnabled(on);
}

void VideoManager::Register(TypeBuilder<VideoManager>& t) {
  t.Field("videoPlayer", &VideoManager::videoPlayer)
      .Field("RandomScene1", &VideoManager::RandomScene1)
      .Field("count", &VideoManager::count)
      .Field("SkioImage", &VideoManager::skipImage)
      .Field("canPlayVideo", &VideoManager::canPlayVideo)
      .Field("curName", &VideoManager::curName)
      .Field("EventName", &VideoManager::EventName)
      .Field("graphicRaycaster", &VideoManager::graphicRaycaster)
      .Field("physics2DRaycaster", &VideoManager::physics2DRaycaster)
      .Method("PlayPreloadedVideo", &VideoManager::PlayPreloadedVideo)
      .Method("StopVideo", &VideoManager::StopVideo)
      .Method("Skip", &VideoManager::Skip)
      .Method("PlayVideo2", &VideoManager::PlayVideo2)
      .Method("PlayFreeVideo", &VideoManager::PlayFreeVideo)
      .Method("NextVideo", &VideoManager::NextVideo)
      .Method("waitToPlay", &VideoManager::waitToPlay);
}

VT_REGISTER_COMPONENT(VideoManager);

}  // namespace vantor
