// The card-reading overlay (red for ordinary cards, yellow for final ones).
#pragma once

#include <string>
#include <vector>

#include "common/types.h"

namespace vt {
class Animator;
class Canvas;
class Image;
class StyledText;
class Text;
}  // namespace vt

namespace vantor {

// How the overlay names one form of the hero or a rider while it is on screen.
struct FormTitle {
  std::string character;  // the character's object name ("Corvaneflame")
  std::string rider;      // the rider it belongs to, for the caption line ("CORVANE")
  std::string title;      // the form's full name, for the name plate ("CORVANE FLAME")

  static void Fields(RecordFields<FormTitle>& f);
};

class VantorEffect : public Component {
 public:
  Ref<GameObject> bottom;              // the world object the overlay follows (CheckPos)
  Ref<GameObject> img;                 // the object whose local scale the overlay copies
  Ref<Canvas> canvas;                  // the screen canvas the overlay lives on
  Ref<GameObject> R1;                  // part of the overlay; kept for scene data
  Ref<GameObject> R2;                  // part of the overlay; kept for scene data
  Ref<Animator> vantorEffectanimator;  // the overlay's own animation ("InsertRed1", "InsertRed2", "close")
  Ref<Text> r3Text;                    // card type line
  Ref<Text> r41Text;                   // first caption line
  Ref<Text> r42Text;                   // second caption line
  Ref<Image> logo;                     // the card's logo; its material takes the logo colour
  Ref<GameObject> logoName;            // the logo's name plate, shown for some card types only
  Color logoColor1;                    // logo colour (RGBA, 0 to 1) for ORVEKRIDE and FORMRIDE cards
  Color logoColor2;                    // logo colour (RGBA, 0 to 1) for every other card type
  Ref<StyledText> r51Text;             // extra caption line 1
  Ref<StyledText> r52Text;             // extra caption line 2
  Ref<StyledText> r53Text;             // second card type line
  Ref<StyledText> r54Text;             // extra caption line 4
  Ref<StyledText> finalFormname;       // optional final-form name line
  Ref<Text> formName;                  // the name plate's words: the form the card leaves on screen
  std::vector<FormTitle> formTitles;   // the forms the overlay can name

  // The title of the character named `character`, or null when it has none.
  const FormTitle* TitleOf(const std::string& character) const;

  void CheckPos();
  void SetTrigger(const std::string& trigger);  // on its own animation controller

  static void Register(TypeBuilder<VantorEffect>& t);
};

}  // namespace vantor
