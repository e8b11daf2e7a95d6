// The card-reading overlay (red for ordinary cards, yellow for final ones) and
// the card-case entry that creates a card.
#pragma once

#include "common/types.h"

namespace vt {
class Animator;
class Canvas;
class Image;
class StyledText;
class Text;
}  // namespace vt

namespace vantor {

class VantorEffect : public Component {
 public:
  Ref<GameObject> bottom;
  Ref<GameObject> img;
  Ref<Canvas> canvas;
  Ref<GameObject> R1;
  Ref<GameObject> R2;
  Ref<Animator> vantorEffectanimator;
  Ref<Text> r3Text;
  Ref<Text> r41Text;
  Ref<Text> r42Text;
  Ref<Image> logo;
  Ref<GameObject> logoName;
  Color logoColor1;
  Color logoColor2;
  Ref<StyledText> r51Text;
  Ref<StyledText> r52Text;
  Ref<StyledText> r53Text;
  Ref<StyledText> r54Text;
  Ref<StyledText> finalFormname;

  void CheckPos();
  void SetTrigger(const std::string& trigger);  // on its own animation controller

  static void Register(TypeBuilder<VantorEffect>& t);
};

// One entry of the card case; its object's name is its card's name.
class CardIniter : public Component {
 public:
  void InitCard();  // bound in the scene to the entry's button
  static void Register(TypeBuilder<CardIniter>& t);
};

}  // namespace vantor
