// Animation clips: any bytes as Anim/Fuzz/Clip.json, loaded by path as an
// animator loads it, sampled over its length, then played on an object.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "json_mutator.h"
#include "platform/anim/anim_clip.h"
#include "platform/anim/animator.h"
#include "platform/core/world.h"
#include "platform/render/sprite_renderer.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vantor_fuzz::Init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vantor_fuzz::WriteFile(vantor_fuzz::ContentCopy() / "Anim/Fuzz/Clip.json", data, size);
  vt::World w;
  vantor_fuzz::UseContentCopy();
  auto clip = vt::AnimClip::Load("Anim/Fuzz/Clip", "fuzz");
  if (!clip) return 0;
  float len = std::isfinite(clip->length) ? clip->length : 0.0f;
  for (const vt::AnimTrack& tr : clip->tracks)
    for (float t : {0.0f, len * 0.5f, len, len + 1.0f}) {
      (void)tr.SampleNumbers(t);
      (void)tr.SampleJson(t, false);
    }
  vt::GameObject* o = w.CreateObject("Animated");
  o->AddComponent<vt::SpriteRenderer>();
  w.CreateObject("Kid", o);
  auto* a = o->AddComponent<vt::Animator>();
  a->Play("Anim/Fuzz/Clip");
  for (int i = 0; i < 5; ++i) w.Frame(len > 0 ? std::fmin(len / 4, 0.25f) + 0.001f : 1.0f / 60);
  return 0;
}
