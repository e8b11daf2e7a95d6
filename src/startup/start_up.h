// The rider-4 start-up object: pressed while the belt is closed, it runs a
// fixed 22-second attack of bloom, after-image rows, tap strikes and a closing
// dissolve back to the plain rider-4 picture. Once per object; the rider-4
// form carries one, so each transformation into him brings a fresh one.
#pragma once

#include "common/types.h"
#include "platform/tween/tween.h"

namespace vt {
class PostVolume;
class SpriteRenderer;
}  // namespace vt

namespace vantor {

class StartUp : public Component {
 public:
  // The timeline, in seconds from the press.
  static constexpr float kBloomUpAt = 2.8f;
  static constexpr float kBloomUpTime = 1;
  static constexpr float kAttackFrom = 3.324f;
  static constexpr float kAttackUntil = 12.454f;
  static constexpr float kBloomDownTime = 0.25f;
  static constexpr float kBloomRest = 0.9f;
  static constexpr float kDissolveAt = 17;
  static constexpr float kDissolveHalf = 0.2f;
  static constexpr float kDissolveDepth = 0.5f;
  static constexpr float kEndAt = 22;
  static constexpr const char* kPicture = "Image/Character/Sorin/Sorin";
  static constexpr const char* kName = "Sorin";
  // When each row of after-images sets off, which way, and whether the dash sound goes with it.
  struct Row {
    float at;
    float dir;
    bool sound;
  };
  static constexpr Row kRows[] = {{3.324f, -1, true}, {4.424f, +1, false}, {5.0f, -1, true},
                                  {6.0f, +1, false},  {6.8f, -1, true},    {7.3f, +1, false}};

  bool isStartUp = false;  // the start-up run has begun (it runs once)
  bool canAttack = false;  // inside the run's attack window

  void Awake() override;
  void OnPointerDown(const PointerEventData&) override { Press(); }
  void Update() override;
  void LateUpdate() override { ShowWithItsForm(); }
  // Gone before the end (its form was swapped away): a raised glow comes back down.
  void OnDestroy() override;

  // The press: starts the sequence when it has not run and the belt is closed.
  void Press();

  static void Register(TypeBuilder<StartUp>& t);

 private:
  void Dissolve();
  // A dial that came with a form shows, and takes presses, only while that form
  // is the belt's character: not while the form is still fading in, nor on the
  // copies of the form the device summons beside another hero.
  void ShowWithItsForm();

  Ref<GameObject> form_;     // the character this dial came with; none for a dial of its own
  bool glowRaised_ = false;  // the glow is up (or rising) and its fall has not begun
  vt::Tween glow_;           // the glow's current tween

  // The sequence context, captured at the press.
  Ref<GameObject> target;
  Ref<SpriteRenderer> sr;
  std::string copyTemplate;
  Ref<PostVolume> colorAdj;
};

}  // namespace vantor
