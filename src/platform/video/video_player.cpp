// The video player component and the frame-boundary step shared by every player.
#include "platform/video/video_player.h"

#include <algorithm>

#include "platform/audio/audio_source.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/resources/resources.h"

namespace vt {

std::shared_ptr<const VideoClip> VideoClip::Load(const std::string& resourcePath, bool warn) {
  auto file = Resources::Resolve(resourcePath, ResourceKind::Video, warn);
  if (!file) return nullptr;
  return std::make_shared<const VideoClip>(VideoClip{resourcePath, *file});
}

namespace {

// Once per world: every live player gets its step at the start of each frame,
// before input, so notifications land between frames.
struct VideoFrameHook {
  std::vector<Ref<VideoPlayer>> players;
  VideoFrameHook() {
    World::Get().AddPhase(FramePhase::Input, [this](float dt) {
      std::erase_if(players, [](const Ref<VideoPlayer>& p) { return !p; });
      auto now = players;  // a listener may create or destroy players
      for (auto& p : now)
        if (VideoPlayer* v = p.get(); v && v->isActiveAndEnabled()) v->BetweenFrames(dt);
    });
  }
};

audio::Mixer& Mix() { return AudioSystem::Get().mixer(); }

}  // namespace

bool VideoPlayer::Deterministic() const {
  // Headless runs (the audio system's deterministic loads): preparation finishes at
  // the next frame boundary and each picture is the one its time asks for,
  // however fast the machine decodes.
  return AudioSystem::Get().deterministicLoads;
}

void VideoPlayer::Awake() {
  World::Get().Service<VideoFrameHook>().players.push_back(Ref<VideoPlayer>(this));
  channel_ = Mix().CreateChannel();
  Mix().SetBus(channel_, audio::Bus::kVoices);  // a clip's soundtrack is mostly its spoken lines
  if (playOnAwake) Play();
}

void VideoPlayer::OnDestroy() {
  Release();
  if (channel_) Mix().DestroyChannel(channel_);
  channel_ = {};
}

// A hidden player shows nothing and keeps nothing running.
void VideoPlayer::OnDisable() { Stop(); }

const video::ClipInfo* VideoPlayer::info() const { return stream_ && prepared_ ? &stream_->info() : nullptr; }

void VideoPlayer::SetClip(VideoClipPtr c) {
  if (c == clip_) return;
  Stop();
  clip_ = std::move(c);
}

void VideoPlayer::Prepare() {
  if (!clip_ || preparing_ || prepared_) return;
  stream_ = std::make_unique<video::VideoStream>(clip_->file);
  preparing_ = true;
  reported_ = false;
}

void VideoPlayer::Play() {
  if (playing_) return;
  if (!clip_) {
    Log::Warning("VideoPlayer '" + name() + "': Play without a clip");
    return;
  }
  if (prepared_) {
    StartPlayback();
    return;
  }
  playWhenReady_ = true;
  Prepare();
}

void VideoPlayer::Stop() {
  if (channel_) Mix().Stop(channel_);
  playing_ = false;
  playWhenReady_ = false;
  Release();
}

void VideoPlayer::Release() {
  stream_.reset();
  frame_.reset();
  preparing_ = prepared_ = false;
  clock_ = 0;
}

void VideoPlayer::StartPlayback() {
  playWhenReady_ = false;
  playing_ = true;
  clock_ = 0;
  if (stream_->Advance(0, true, frame_)) ++serial_;
  const auto& sound = stream_->info().sound;
  if (sound && channel_) {
    Mix().SetClip(channel_, nullptr);  // from the start, even when the same clip played before
    Mix().SetClip(channel_, sound);
    Mix().Play(channel_);
  }
  lastAudioFrames_ = Mix().RenderedFrames();
}

void VideoPlayer::Fire(std::vector<Listener>& list, VideoPlayer& p) {
  auto copy = list;  // a listener may subscribe more
  Ref<VideoPlayer> self(&p);
  for (auto& l : copy) {
    if (!self) return;
    l(p);
  }
}

void VideoPlayer::Finish() {
  if (stream_ && stream_->Broken() && !reported_) {
    reported_ = true;
    Log::Error(stream_->failure());
  }
  if (channel_) Mix().Stop(channel_);
  playing_ = false;
  Release();
  Fire(loopPointReached_, *this);
}

void VideoPlayer::BetweenFrames(float dt) {
  if (preparing_ && stream_) {
    if (Deterministic()) stream_->WaitPrepared();
    switch (stream_->status()) {
      case video::VideoStream::Status::Preparing:
        break;
      case video::VideoStream::Status::Ready:
        preparing_ = false;
        prepared_ = true;
        Fire(prepareCompleted_, *this);
        if (prepared_ && playWhenReady_ && !playing_) StartPlayback();
        break;
      case video::VideoStream::Status::Failed: {
        // Empty when the clip failed for want of a decoder, which was told once already.
        if (std::string why = stream_->failure(); !why.empty()) Log::Error(why);
        bool wasAwaited = playWhenReady_;
        playWhenReady_ = false;
        Release();
        Fire(errorReceived_, *this);
        // Someone was waiting for this clip to play: for them it has ended.
        if (wasAwaited) Fire(loopPointReached_, *this);
        return;
      }
    }
  }
  if (!playing_ || !stream_) return;
  clock_ += dt;
  // Pictures follow the mix while it advances; without a sound track, or
  // while no device pulls samples, they follow the frame clock.
  if (channel_ && Mix().IsPlaying(channel_)) {
    int64_t rendered = Mix().RenderedFrames();
    if (rendered != lastAudioFrames_) {
      lastAudioFrames_ = rendered;
      clock_ = Mix().GetTime(channel_);
    }
  }
  if (stream_->Advance(clock_, Deterministic(), frame_)) ++serial_;
  if (stream_->Drained() && (!frame_ || clock_ + 1e-6 >= frame_->pts + frame_->duration)) Finish();
}

void VideoPlayer::Register(TypeBuilder<VideoPlayer>& t) {
  t.Field("targetCamera", &VideoPlayer::targetCamera)
      .Field("playOnAwake", &VideoPlayer::playOnAwake)
      .Field("coverCanvasesBelow", &VideoPlayer::coverCanvasesBelow)
      .Method("Prepare", &VideoPlayer::Prepare)
      .Method("Play", &VideoPlayer::Play)
      .Method("Stop", &VideoPlayer::Stop);
}

VT_REGISTER_COMPONENT(VideoPlayer);

}  // namespace vt
