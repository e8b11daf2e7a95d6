// A belt scene for the card tests: the belt controller with its lights, two
// overlays on a canvas, the sound service, the card case, the device, a plain
// character on screen, and helpers to make card and character templates and
// to read back when sounds and animator triggers happened.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "belt/character.h"
#include "belt/vantor_card.h"
#include "belt/vantor_driver.h"
#include "belt/vantor_effect.h"
#include "common/ui_manager.h"
#include "device/zentab.h"
#include "input/axis_constrained_dragger.h"
#include "platform/anim/animator.h"
#include "platform/render/sprite_mask.h"
#include "platform/render/sprite_renderer.h"
#include "platform/ui/image.h"
#include "platform/ui/styled_text.h"
#include "platform/ui/text.h"
#include "platform/ui/toggle.h"
#include "services/sound_manager.h"
#include "services/tip.h"
#include "support/toy_fixture.h"

namespace vantor::testing {

using nlohmann::json;

// One 60 Hz frame plus a hair: the tolerance for event times. Something due between two frames
// shows up only at the next frame, so a time may be late by a whole frame, and the extra 1e-6
// keeps rounding from failing an exact one.
constexpr double kFrame = 1.0 / 60.0 + 1e-6;

// Each value ends up in the scene JSON that BuildBelt writes, so the state strings must be the
// enum names the scene loader accepts. The character's name serves both as the object's name and
// as the last part of the curChar path, and it is what a card's "who" conditions are compared
// with.
struct BeltOptions {
  std::string beltState = "Open";
  bool video = false;
  bool deviceActive = false;
  // Goes into the scene in any case, but is set a second time after loading only when deviceActive
  // is true.
  std::string deviceState = "BeforeInsert";
  bool showingZentab = false;
  bool yellowHasFinalName = true;
  bool redHasFinalName = true;
  std::string character = "People";
  std::vector<std::string> entries = {};  // card-case entries
  bool tips = false;                      // the tips service with its caption label
};

// Order of use: the constructor registers the belt's sounds, BuildBelt loads the scene, and only
// then can NewCard and the accessors work, because they go through the loaded belt. Templates may
// be added before or after BuildBelt, as long as they exist when the card is made.
class CardFixture : public ToyFixture {
 protected:
  CardFixture() {
    AddSound("Audio/VantorDriver/fan", 0.2);
    AddSound("Audio/VantorDriver/Insert", 0.3);
    AddSound("Audio/VantorDriver/open", 0.4);
    AddSound("Audio/VantorDriver/wait", 0.3);
    AddSound("Audio/VantorDriver/fly", 0.3);
    AddSound("Audio/VantorDriver/choose", 0.2);
    // The lengths of the two reading voices set when the waiting beeps begin, 0.2 s before the
    // voice ends: 0.8 s into this one and 1.3 s into the next. Changing a length here moves the
    // expected times in the lifecycle tests. ATTACKRIDE is left unregistered because one test
    // needs a voice that is missing.
    AddSound("Audio/VantorDriver/ORVEKRIDE", 1.0);
    AddSound("Audio/VantorDriver/FINAL_FORMRIDE", 1.5);
    AddSound("Audio/skill", 0.5);
  }

  // Returns the holder with the overlay as its child. The nesting has to agree with the path built
  // below, since the label fields and the trigger checks in the tests both address the overlay by
  // that full path.
  static json Overlay(const std::string& name, bool withFinalName) {
    // For "Red" this gives "Canvas/RedHolder/Red", and its first label is then
    // "Canvas/RedHolder/Red/R3".
    std::string p = "Canvas/" + name + "Holder/" + name;
    // The two logo colours differ in red, blue and alpha (half-transparent red against opaque
    // blue), so a test that compares those channels can tell which one was applied.
    json fields = {{"type", "VantorEffect"},  {"vantorEffectanimator", p},   {"canvas", "Canvas"},
                   {"r3Text", p + "/R3"},     {"r41Text", p + "/R41"},       {"r42Text", p + "/R42"},
                   {"logo", p + "/Logo"},     {"logoName", p + "/LogoName"}, {"logoColor1", "#FF000080"},
                   {"logoColor2", "#0000FF"}, {"r51Text", p + "/R51"},       {"r52Text", p + "/R52"},
                   {"r53Text", p + "/R53"},   {"r54Text", p + "/R54"}};
    json kids = json::array({
        {{"name", "R3"}, {"components", {{{"type", "Text"}, {"raycastTarget", false}}}}},
        {{"name", "R41"}, {"components", {{{"type", "Text"}, {"raycastTarget", false}}}}},
        {{"name", "R42"}, {"components", {{{"type", "Text"}, {"raycastTarget", false}}}}},
        {{"name", "Logo"}, {"components", {{{"type", "Image"}, {"raycastTarget", false}}}}},
        {{"name", "LogoName"}},
        {{"name", "R51"}, {"components", {{{"type", "StyledText"}, {"raycastTarget", false}}}}},
        {{"name", "R52"}, {"components", {{{"type", "StyledText"}, {"raycastTarget", false}}}}},
        {{"name", "R53"}, {"components", {{{"type", "StyledText"}, {"raycastTarget", false}}}}},
        {{"name", "R54"}, {"components", {{{"type", "StyledText"}, {"raycastTarget", false}}}}},
    });
    // The label and the field that points to it are added together, so without a final name the
    // field is absent rather than a path to nothing.
    if (withFinalName) {
      kids.push_back({{"name", "Final"}, {"components", {{{"type", "StyledText"}, {"raycastTarget", false}}}}});
      fields["finalFormname"] = p + "/Final";
    }
    json overlay = {{"name", name}, {"components", json::array({{{"type", "Animator"}}, fields})}, {"children", kids}};
    return {{"name", name + "Holder"}, {"children", json::array({overlay})}};
  }

  // Builds the whole scene as one JSON document and loads it, so that objects can refer to each
  // other by path wherever they stand in it. It has to stay a void function, because the ASSERT
  // macros return from it; they leave this helper only, not the test that called it.
  void BuildBelt(const BeltOptions& o = {}) {
    json entries = json::array();
    for (auto& e : o.entries) entries.push_back({{"name", e}, {"components", {{{"type", "CardIniter"}}}}});
    // The camera sees 9.6 units above and below the origin, 19.2 in all. The pointer test's
    // conversion of 100 pixels per unit around (540, 960) depends on this size and position.
    json scene = {
        {"objects",
         json::array({
             {{"name", "Main Camera"},
              {"position", {0, 0, -10}},
              {"components", {{{"type", "Camera"}, {"orthographicSize", 9.6}}}}},
             {{"name", "SoundManager"}, {"components", {{{"type", "AudioSource"}}, {{"type", "SoundManager"}}}}},
             {{"name", "UI"},
              {"components", {{{"type", "UIManager"}, {"tessilPanel", "UI/Panel"}, {"tessilIcon", "UI/Icon"}}}},
              {"children", json::array({{{"name", "Panel"}, {"children", entries}}, {{"name", "Icon"}}})}},
             {{"name", "Lights"}, {"components", {{{"type", "Animator"}}}}},
             {{"name", "BeltBody"}, {"components", {{{"type", "Animator"}}}}},
             {{"name", "VideoToggle"}, {"components", {{{"type", "Toggle"}, {"isOn", o.video}}}}},
             {{"name", "Device"},
              {"active", o.deviceActive},
              {"components", {{{"type", "Zentab"}, {"zentabState", o.deviceState}}}}},
             {{"name", "Canvas"},
              {"components", {{{"type", "Canvas"}}}},
              {"children", json::array({Overlay("Red", o.redHasFinalName), Overlay("Yellow", o.yellowHasFinalName)})}},
             {{"name", "Belt"},
              {"components",
               {{{"type", "VantorDriver"},
                 {"vantorDriverSState", o.beltState},
                 {"lightAnimator", "Lights"},
                 {"animator", "BeltBody"},
                 {"CardPos", "Belt/CardPos"},
                 {"vantorEffectRed", "Canvas/RedHolder/Red"},
                 {"vantorEffectYellpw", "Canvas/YellowHolder/Yellow"},
                 {"toggle", "VideoToggle"},
                 {"curChar", "Belt/CharPos/" + o.character},
                 {"CharPos", "Belt/CharPos"},
                 {"circlemask", "Belt/Mask"},
                 {"isShowingZentab", o.showingZentab},
                 {"zentab", "Device"}}}},
              {"children",
               json::array({{{"name", "CardPos"}, {"position", {0, -3, 0}}},
                            {{"name", "CharPos"},
                             {"children", json::array({{{"name", o.character},
                                                        {"components", json::array({{{"type", "SpriteRenderer"}},
                                                                                    {{"type", "Animator"}},
                                                                                    {{"type", "Character"},
                                                                                     {"flashTime", -1}}})}}})}},
                            {{"name", "Mask"}, {"active", false}, {"components", {{{"type", "SpriteMask"}}}}}})}},
         })}};
    // Appended only on request, so the other tests run without a Tip. The caption gets a canvas of
    // its own, apart from the overlays.
    if (o.tips) {
      scene["objects"].push_back(
          {{"name", "TipCanvas"},
           {"components", {{{"type", "Canvas"}}}},
           {"children", json::array({{{"name", "Caption"}, {"components", {{{"type", "Text"}}}}}})}});
      scene["objects"].push_back(
          {{"name", "Tips"}, {"components", {{{"type", "Tip"}, {"textMesh", "TipCanvas/Caption"}}}}});
    }
    ASSERT_TRUE(LoadScene(scene.dump()));
    ASSERT_NE(belt(), nullptr);
    // A shown device starts over in BeforeInsert; put it in the state asked for.
    if (Zentab* z = belt()->zentab.get(); z && o.deviceActive) {
      ASSERT_TRUE(EnumFromName(o.deviceState, z->zentabState));
    }
  }

  // "Prefabs/Card/<name>": sprite, hit area, a dragger (off until the flip)
  // whose upper end inserts the card, and the card with `fields`.
  void AddCard(const std::string& name, json fields = json::object()) {
    // Defaults first, then the caller's fields over them. The update replaces whole top-level
    // keys, so a list such as conditionsList is taken as given and not merged.
    json card = {{"type", "VantorCard"}, {"axisConstrainedDragger", ""}};
    card.update(fields);
    // The dragger's range of 0 to 2 on Y lets a card resting at CardPos, y = -3, travel up to y =
    // -1, where onMaxEvent calls SetIsInsert on it.
    json t = {{"name", name},
              {"components", json::array({{{"type", "SpriteRenderer"}, {"sprite", "Image/Card/" + name}},
                                          {{"type", "BoxCollider2D"}, {"size", {1, 1.4}}},
                                          {{"type", "AxisConstrainedDragger"},
                                           {"enabled", false},
                                           {"moveAxis", "Y"},
                                           {"min", 0},
                                           {"max", 2},
                                           {"smoothReset", false},
                                           {"onMaxEvent", {{{"target", ""}, {"method", "VantorCard.SetIsInsert"}}}}},
                                          card})}};
    AddText("Prefabs/Card/" + name, t.dump());
    vt::SceneIO::ClearCache();  // a test may remake a template
  }

  // "Prefabs/Character/<name>" with a sprite, an animator and a Character.
  void AddChar(const std::string& name, json characterFields = json::object()) {
    json ch = {{"type", "Character"}, {"flashTime", -1}};
    ch.update(characterFields);
    json t = {{"name", name}, {"components", json::array({{{"type", "SpriteRenderer"}}, {{"type", "Animator"}}, ch})}};
    AddText("Prefabs/Character/" + name, t.dump());
    vt::SceneIO::ClearCache();
  }

  // The accessors look the belt up afresh on each call and so follow a rebuilt scene. The three
  // below dereference it and need BuildBelt to have succeeded.
  VantorDriver* belt() const { return VantorDriver::instance.get(); }
  VantorEffect* red() const { return belt()->vantorEffectRed.get(); }
  VantorEffect* yellow() const { return belt()->vantorEffectYellow.get(); }
  GameObject* curChar() const { return belt()->curChar.get(); }

  // A card made as the chooser makes it, then one frame so it starts.
  VantorCard* NewCard(const std::string& name) {
    // Gives null when no template of that name was added. The name is set before the frame runs,
    // because the card takes its audio, video and character names from its object when it starts.
    GameObject* o = vt::Instantiate("Prefabs/Card/" + name, &belt()->CardPos->transform());
    if (!o) return nullptr;
    o->SetName(name);
    world.Frame();
    return o->GetComponent<VantorCard>();
  }
};

}  // namespace vantor::testing
