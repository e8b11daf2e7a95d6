// The world's animator service: advances every animator in the Animators phase
// of the frame and keeps the clip cache (each clip path is read once per world).
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/ref.h"

namespace vt {

class AnimClip;
class Animator;
class World;

class AnimatorSystem {
 public:
  AnimatorSystem();  // plugs itself into the current world's Animators phase
  ~AnimatorSystem();
  AnimatorSystem(const AnimatorSystem&) = delete;
  AnimatorSystem& operator=(const AnimatorSystem&) = delete;

  void Add(Animator* a);  // animators register themselves on creation
  size_t animatorCount() const { return animators_.size(); }

  // The clip at `path`; null when missing or malformed (logged once, on the first request).
  std::shared_ptr<const AnimClip> Clip(const std::string& path, const std::string& context);
  int LoadCount(const std::string& path) const;

 private:
  void Advance(float dt);

  struct Cached {
    std::shared_ptr<const AnimClip> clip;
    int reads = 0;
  };

  World* world_;
  int phase_ = 0;
  std::vector<Ref<Animator>> animators_;  // registration order
  std::unordered_map<std::string, Cached> cache_;
};

}  // namespace vt
