// One lit button of the completion device: its light (a sprite whose alpha is
// tweened), the four light operations the device's shows use, and the press
// rules that act by the button's kind and the device's state.
#pragma once

#include <string>

#include "common/types.h"
#include "platform/tween/tween.h"

namespace vt {
class Animator;
class SpriteRenderer;
}  // namespace vt

namespace vantor {

enum class KbuttonType : int32_t { normal = 0, vantor = 1, F = 2, C = 3 };

class ZentabButton : public Component {
 public:
  Ref<SpriteRenderer> sr;   // the picture faded in and out; the object's own one when it has one
  float fadeInTime = 0.5f;  // seconds
  float waitTime = 0.5f;    // seconds
  float fadeOutTime = 1;    // seconds
  Ref<Animator> animator;   // fired "press" on a press
  Ref<Animator> animator1;
  KbuttonType kbuttonType = KbuttonType::normal;  // rider, hero, or the F or C operation
  bool havePress = false;                         // pressed since the last operation
  std::string Chars;                              // template of the rider summoned beside the hero
  std::string Chars2;                             // the same in the super form ("ambrel" and "jastro")

  void Awake() override;
  void Update() override;
  void OnPointerDown(const PointerEventData&) override { Press(); }
  // A finger slid onto the button presses it, unless that finger is pushing
  // the device itself (into the belt): the push chooses no rider on its way.
  void OnPointerEnter(const PointerEventData&) override;

  void Press();
  // Light on: lit over `fadeIn` and stays lit.
  void ButtonAnimate(float fadeIn);
  // Flash: lit over `fadeIn`, held `wait`, dark over `fadeOut`.
  void ButtonAnimate(float fadeIn, float wait, float fadeOut);
  // Light off over `interval`, from wherever the light is now.
  void CloseButton(float interval);
  // Blinks `cnt` times, 0.1 s on and 0.1 s off.
  void InitAnimate(int cnt);

  // The light's level now (0 without a light).
  float Level() const;
  bool isPressing() const { return isMouseDown; }

  static void Register(TypeBuilder<ZentabButton>& t);

 private:
  Sequence seq;
  bool isMouseDown = false;

  void EndSequence();
};

}  // namespace vantor

VT_ENUM_NAMES(vantor::KbuttonType, "normal", "vantor", "F", "C");
