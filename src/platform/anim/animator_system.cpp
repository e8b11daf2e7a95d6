// The Animators phase of the frame and the per-world clip cache.
#include "platform/anim/animator_system.h"

#include "platform/anim/anim_clip.h"
#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/resources/resources.h"

namespace vt {

AnimatorSystem::AnimatorSystem() : world_(&World::Get()) {
  phase_ = world_->AddPhase(FramePhase::Animators, [this](float dt) { Advance(dt); });
}

AnimatorSystem::~AnimatorSystem() { world_->RemovePhase(phase_); }

void AnimatorSystem::Add(Animator* a) { animators_.emplace_back(a); }

void AnimatorSystem::Advance(float dt) {
  std::erase_if(animators_, [](const Ref<Animator>& r) { return !r; });
  // Index loop over the animators present when the phase began: clip events
  // may create animators (they start next frame) or destroy them.
  size_t n = animators_.size();
  for (size_t i = 0; i < n; ++i) {
    Animator* a = animators_[i].get();
    if (a && a->isActiveAndEnabled()) a->Tick(dt);
  }
}

std::shared_ptr<const AnimClip> AnimatorSystem::Clip(const std::string& path, const std::string& context) {
  if (auto it = cache_.find(path); it != cache_.end()) return it->second.clip;
  // Failures are cached too, so a broken path is reported once, not per trigger.
  Cached& c = cache_[path];
  c.reads = 1;
  std::string who = context.empty() ? "" : " (" + context + ")";
  auto text = Resources::ReadText(path, false);
  if (!text) {
    if (Resources::IsSafePath(path)) Log::Warning("missing animation clip: " + path + who);
    return nullptr;  // an unsafe path was already refused with an error
  }
  json j = json::parse(*text, nullptr, false);
  if (j.is_discarded()) {
    Log::Error("animation clip " + path + ": not valid JSON" + who);
    return nullptr;
  }
  if (DataDeeperThan(j)) {
    Log::Error("animation clip " + path + ": nested deeper than " + std::to_string(kMaxDataDepth) + " levels" + who);
    return nullptr;
  }
  try {
    c.clip = AnimClip::Parse(j, path);
  } catch (const DataError& e) {
    Log::Error("animation clip " + path + ": " + e.what() + who);
  } catch (const json::exception& e) {
    // Every read checks its types first: this is a fault no check foresaw.
    Log::Error("animation clip " + path + ": " + kUnreadableData + " (" + e.what() + ")" + who);
  }
  return c.clip;
}

int AnimatorSystem::LoadCount(const std::string& path) const {
  auto it = cache_.find(path);
  return it == cache_.end() ? 0 : it->second.reads;
}

}  // namespace vt
