// A belt-and-device scene for the device tests: the belt controller with its
// halves, body, lights and character place, the sound and camera services, the
// card-case icon, and the device with its twelve lit buttons, its card
// template, docking place, nine rider places and background; plus the
// completed character's template with its nine-card wall and rider templates.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include <set>
#include "belt/vantor_card.h"
#include "belt/vantor_driver.h"
#include "common/ui_manager.h"
#include "device/vantor_k_animate.h"
#include "device/zentab.h"
#include "device/zentab_button.h"
#include "device/zentab_card.h"
#include "input/axis_constrained_dragger.h"
#include "input/linked_dragger_3_objects.h"
#include "platform/anim/animator.h"
#include "platform/input/box_collider_2d.h"
#include "platform/render/sprite_renderer.h"
#include "platform/ui/toggle.h"
#include "services/camera_shake.h"
#include "services/sound_manager.h"
#include "services/video_manager.h"
#include "support/toy_fixture.h"

namespace vantor::testing {

using nlohmann::json;

// Builds a complete belt-and-device scene out of JSON and offers short ways to drive and read it.
// Build registers the character, card and effect templates first, then loads a scene whose objects
// refer to each other by path, so a renamed object must be renamed in those paths too. Tests go on
// through ShowAndEnter, PressAll and button presses, and read the recorded sounds and triggers,
// the places or the wall cards. Times are compared within kFrame, one frame at 60 per second plus
// a small margin for rounding.
constexpr double kFrame = 1.0 / 60.0 + 1e-6;
// The position in this list is the rider number used by R, by the zentabbuttons references and by
// kRiderTemplates, so both lists must keep the same order. Number 3 is the button sorin, the sound
// Audio/Zentab/Final/sorin and the template Prefabs/Character/Sorin.
inline const std::vector<std::string> kRiders = {"ambrel", "corvane", "pellix", "sorin", "ulvane",
                                                 "wrenna", "torrak",  "jastro", "noctra"};
inline const std::vector<std::string> kRiderTemplates = {"Ambrel", "Corvane", "Pellix", "Sorin", "Ulvane",
                                                         "Wrenna", "Torrak",  "Jastro", "Noctra"};

// The video service as the device sees it: only whether a clip is playing.
class PlayingVideo : public VideoManager {
 public:
  bool playing = false;
  // Takes the service's instance for itself without running the base class's Awake, so code that
  // asks VideoManager for its instance gets this object and its playing flag.
  void Awake() override { instance = Ref<VideoManager>(this); }
  bool IsPlaying() const override { return playing; }
};

struct DeviceOptions {
  // Names the object placed under Belt/CharPos at the start and the belt's curChar reference to
  // it. With VantorVe the device becomes super once its card is in.
  std::string character = "People";
  std::string beltState = "Open";
  bool video = false;
  int places = 9;        // PosList entries
  // Ten covers entries 0 to 8 for the riders and entry 9, which the wall shows when the hero
  // attacks alone. A smaller number leaves the higher entries missing in all three lists.
  int wallEntries = 10;  // entries of each of the wall's picture lists
};

class ZentabFixture : public ToyFixture {
 protected:
  // Expected times in the tests are sums of these lengths. Three riders announced one after
  // another take 3 * 1.5 = 4.5 s with the Final clips and 3 * 1.25 = 3.75 s with the Super ones,
  // so changing a length here moves those expectations.
  ZentabFixture() {
    AddSound("Audio/Zentab/orvekrider", 2.0);
    AddSound("Audio/Zentab/wait", 1.0);
    for (auto& r : kRiders) {
      AddSound("Audio/Zentab/Final/" + r, 1.5);
      AddSound("Audio/Zentab/Super/" + r, 1.25);
    }
    AddSound("Audio/Zentab/Final/vantor", 1.0);
  }

  // A video service whose player is (or is not) playing a clip, for the device's seat.
  void SetVideoPlaying(bool playing) {
    // Looks for the object and the component before creating them, so a later call changes the
    // flag on the same service and does not add a second one.
    vt::GameObject* o = world.Find("TestVideo");
    if (!o) o = world.CreateObject("TestVideo");
    PlayingVideo* v = o->GetComponent<PlayingVideo>();
    if (!v) v = o->AddComponent<PlayingVideo>();
    v->playing = playing;
  }

  // The fields are taken by value, so the type is added to a copy and the caller's object stays as
  // it was.
  static json Comp(const std::string& type, json fields = json::object()) {
    fields["type"] = type;
    return fields;
  }

  // An empty tmpl leaves Chars and Chars2 out, which is how the hero, F and C buttons are made.
  // Otherwise the two name the plain template and the one with the Super suffix, and Build has to
  // have added both.
  static json Button(const std::string& name, const std::string& kind, const std::string& tmpl) {
    json b = Comp("ZentabButton", {{"kbuttonType", kind}, {"animator", "Device/Buttons/" + name}});
    if (!tmpl.empty()) {
      b["Chars"] = "Prefabs/Character/" + tmpl;
      b["Chars2"] = "Prefabs/Character/" + tmpl + "Super";
    }
    // Only the hero button drives a second animator. HeroLight is a child of the device that Build
    // creates next to the other light objects.
    if (name == "vantor") b["animator1"] = "Device/HeroLight";
    return {{"name", name},
            {"components", json::array({Comp("SpriteRenderer", {{"color", {1, 1, 1, 0}}}),
                                        Comp("BoxCollider2D", {{"size", {0.5, 0.5}}}), Comp("Animator"), b})}};
  }

  // A character template with a sprite and a plain presenter.
  void AddChar(const std::string& name) {
    // The root name equals the last part of the resource path, so a character made from this
    // template can be recognised by its object name, as PlacedAt does.
    json t = {{"name", name},
              {"components",
               json::array({Comp("SpriteRenderer"), Comp("Animator"), Comp("Character", {{"flashTime", -1}})})}};
    AddText("Prefabs/Character/" + name, t.dump());
  }

  // The completed character: nine wall cards and picture lists "Image/K/<list><i>Zheng".
  void AddCompleted(int entries) {
    // The tag and the number are part of the picture path, so a check can tell which list and
    // which entry a card took: entry 2 of list a is Image/K/a2Zheng and Image/K/a2Fan.
    auto list = [entries](const std::string& tag) {
      json l = json::array();
      for (int i = 0; i < entries; ++i)
        l.push_back({{"Zheng", "Image/K/" + tag + std::to_string(i) + "Zheng"},
                     {"Fan", "Image/K/" + tag + std::to_string(i) + "Fan"}});
      return l;
    };
    json cards = json::array(), riders = json::array();
    // There are nine cards however many entries the lists have, so a small entry count leaves
    // cards whose picture number lies past the end of a list.
    for (int i = 0; i < 9; ++i) {
      std::string n = "Card" + std::to_string(i);
      cards.push_back({{"name", n},
                       {"components", json::array({Comp("SpriteRenderer"), Comp("Animator"),
                                                   Comp("VantorKCard", {{"animator", n}})})}});
      riders.push_back(n);
    }
    cards.push_back({{"name", "K1"}, {"components", {Comp("Animator")}}});
    cards.push_back({{"name", "AllLogo"}, {"components", {Comp("Animator")}}});
    cards.push_back({{"name", "Eye"}, {"components", {Comp("Animator")}}});
    // The references are the bare names of the child objects added above. The riderList order is
    // the slot order, which makes slot 4 the object Card4.
    json k = Comp("VantorKAnimate", {{"flashTime", -1},
                                     {"eyeAnimator", "Eye"},
                                     {"cardList", list("d")},
                                     {"cardList1", list("a")},
                                     {"cardList2", list("b")},
                                     {"riderList", riders},
                                     {"k1", "K1"},
                                     {"allLogo", "AllLogo"}});
    json t = {{"name", "VantorK"},
              {"components", json::array({Comp("SpriteRenderer"), Comp("Animator"), k})},
              {"children", cards}};
    AddText("Prefabs/Character/VantorK", t.dump());
  }

  // Stays a void function because the ASSERT macros at its end need one. It may be called again
  // after world.Clear, with other options under the same template paths.
  void Build(const DeviceOptions& o = {}) {
    AddChar("People");
    AddChar("Vantor");
    AddChar("VantorVe");
    for (auto& r : kRiderTemplates) {
      AddChar(r);
      AddChar(r + "Super");
    }
    AddCompleted(o.wallEntries);
    AddText("Prefabs/Effect/K", json({{"name", "KEffect"}}).dump());
    json card = {
        {"name", "ZentabCard"},
        {"components", json::array({Comp("SpriteRenderer"), Comp("BoxCollider2D", {{"size", {1, 1.4}}}),
                                    Comp("AxisConstrainedDragger", {{"moveAxis", "Y"}, {"min", 0}, {"max", 2}}),
                                    Comp("ZentabCard")})}};
    AddText("Prefabs/Zentab/Card", card.dump());
    // A repeated Build can register different text under a path used before, for example with
    // fewer wall entries, so cached templates are dropped before anything is loaded from them.
    vt::SceneIO::ClearCache();

    json buttons = json::array();
    json riderRefs = json::array();
    // Only the nine riders go into riderRefs. The hero, F and C buttons sit under the same parent
    // but are wired through their own fields, so they have no rider number.
    for (size_t i = 0; i < kRiders.size(); ++i) {
      buttons.push_back(Button(kRiders[i], "normal", kRiderTemplates[i]));
      riderRefs.push_back("Device/Buttons/" + kRiders[i]);
    }
    buttons.push_back(Button("vantor", "vantor", ""));
    buttons.push_back(Button("F", "F", ""));
    buttons.push_back(Button("C", "C", ""));
    json places = json::array(), placeRefs = json::array();
    // Places stand one unit apart from x = -4, the ninth at x = 4. PosList gets just as many
    // references, so asking for two places gives a device that knows only places 0 and 1.
    for (int i = 0; i < o.places; ++i) {
      places.push_back({{"name", "P" + std::to_string(i)}, {"position", {-4.0 + i, 2, 0}}});
      placeRefs.push_back("Places/P" + std::to_string(i));
    }
    // The drag and collider references name Device itself, because both components sit on the same
    // object as the Zentab. Keffect1 and zentabCardPre hold template paths, while the other
    // references point into the scene.
    json zentab = Comp("Zentab", {{"zentabbuttons", riderRefs},
                                  {"PosList", placeRefs},
                                  {"vantorButton", "Device/Buttons/vantor"},
                                  {"fButton", "Device/Buttons/F"},
                                  {"cButton", "Device/Buttons/C"},
                                  {"zentabCardPre", "Prefabs/Zentab/Card"},
                                  {"zentabDrag", "Device"},
                                  {"boxCollider2", "Device"},
                                  {"cardPos", "Device/CardPos"},
                                  {"zentab0", "Device/Zentab0"},
                                  {"zentabPos", "Belt/ZentabPos"},
                                  {"vantorDriverMain", "Belt/Main"},
                                  {"vantorDriverLeft", "Belt/Left"},
                                  {"vantorDriverRight", "Belt/Right"},
                                  {"vantorDriverCenter", "Belt/Center"},
                                  {"smallBelt", "SmallBelt"},
                                  {"InBeltLightAni", "Device/InBelt"},
                                  {"InBeltLightAni1", "Device/InBelt1"},
                                  {"EnterLight", "Device/EnterLight"},
                                  {"InitLight", "Device/InitLight"},
                                  {"sss", "Device/Sss"},
                                  {"Keffect1", "Prefabs/Effect/K"},
                                  {"vkbg", "Vkbg"}});
    json deviceKids =
        json::array({{{"name", "Buttons"}, {"children", buttons}},
                     {{"name", "CardPos"}, {"position", {0, -1, 0}}},
                     {{"name", "Zentab0"}, {"components", {Comp("SpriteRenderer", {{"color", {1, 1, 1, 0}}})}}}});
    for (const char* a : {"InBelt", "InBelt1", "EnterLight", "InitLight", "Sss", "HeroLight"})
      deviceKids.push_back({{"name", a}, {"components", {Comp("Animator")}}});
    // isLeft follows from the name, so the half called Left is the only one with the flag set.
    auto half = [](const std::string& n, double x) {
      return json{{"name", n},
                  {"position", {x, 0, 0}},
                  {"components", {Comp("LinkedDragger3Objects", {{"isLeft", n == "Left"}})}}};
    };
    // The device starts inactive and the tests switch it on themselves. The belt halves at x = -2
    // and 2, the centre turned by 40 degrees and Main at x = 0 all differ from their seated
    // values, so a test can see that seating moved them.
    json scene = {
        {"objects",
         json::array({
             {{"name", "Main Camera"},
              {"position", {0, 0, -10}},
              {"components", json::array({Comp("Camera", {{"orthographicSize", 9.6}}), Comp("CameraShake")})}},
             {{"name", "SoundManager"}, {"components", json::array({Comp("AudioSource"), Comp("SoundManager")})}},
             {{"name", "UI"},
              {"components", {Comp("UIManager", {{"tessilPanel", "UI/Panel"}, {"tessilIcon", "UI/Icon"}})}},
              {"children", json::array({{{"name", "Panel"}}, {{"name", "Icon"}, {"active", false}}})}},
             {{"name", "Lights"}, {"components", {Comp("Animator")}}},
             {{"name", "BeltBody"}, {"components", {Comp("Animator")}}},
             {{"name", "Vkbg"}, {"components", {Comp("Animator")}}},
             {{"name", "SmallBelt"}},
             {{"name", "VideoToggle"}, {"components", {Comp("Toggle", {{"isOn", o.video}})}}},
             {{"name", "Places"}, {"children", places}},
             {{"name", "Belt"},
              {"components",
               {Comp("VantorDriver", {{"vantorDriverSState", o.beltState},
                                      {"lightAnimator", "Lights"},
                                      {"animator", "BeltBody"},
                                      {"CardPos", "Belt/CardPos"},
                                      {"toggle", "VideoToggle"},
                                      {"curChar", "Belt/CharPos/" + o.character},
                                      {"CharPos", "Belt/CharPos"},
                                      {"zentab", "Device"}})}},
              {"children",
               json::array({{{"name", "CardPos"}},
                            {{"name", "CharPos"},
                             {"children",
                              json::array({{{"name", o.character},
                                            {"components", json::array({Comp("SpriteRenderer"), Comp("Animator"),
                                                                        Comp("Character", {{"flashTime", -1}})})}}})}},
                            {{"name", "Main"}, {"position", {0, 3.91, 0}}},
                            half("Left", -2),
                            half("Right", 2),
                            {{"name", "Center"}, {"rotation", {0, 0, 40}}},
                            {{"name", "ZentabPos"}, {"position", {6, -2, 0}}}})}},
             {{"name", "Device"},
              {"active", false},
              {"components",
               json::array({Comp("BoxCollider2D", {{"size", {3, 5}}, {"enabled", false}}),
                            Comp("AxisConstrainedDragger", {{"moveAxis", "X"}, {"min", -14}, {"max", 0}}), zentab})},
              {"children", deviceKids}},
         })}};
    // The two checks after the load catch a scene that parsed but left the belt or its device
    // reference unset, before any test follows those pointers.
    ASSERT_TRUE(LoadScene(scene.dump()));
    ASSERT_NE(belt(), nullptr);
    ASSERT_NE(z(), nullptr);
    world.Frame();
  }

  // Gives null when there is no belt or its reference is empty, and device and B pass that null
  // on. curChar has no such check and needs a belt in the world.
  Zentab* z() const { return belt() ? belt()->zentab.get() : nullptr; }
  VantorDriver* belt() const { return VantorDriver::instance.get(); }
  GameObject* device() const { return z() ? z()->gameObject() : nullptr; }
  GameObject* curChar() const { return belt()->curChar.get(); }
  ZentabButton* B(const std::string& name) const {
    // Searches below the device and not from the scene root, so a button is still found after the
    // device has docked under Belt/ZentabPos.
    vt::Transform* t = device() ? device()->transform().Find("Buttons/" + name) : nullptr;
    return t ? t->gameObject()->GetComponent<ZentabButton>() : nullptr;
  }
  ZentabButton* R(int i) const { return B(kRiders[i]); }

  // Shows the device and pushes its card in; 1.1 s later it takes rider presses.
  void ShowAndEnter(bool wait = true) {
    device()->SetActive(true);
    world.Frame();
    z()->Enter();
    if (wait) world.Step(1.1 + kFrame);
  }
  // Presses in kRiders order with no time passing in between. Callers step the world themselves if
  // later effects matter.
  void PressAll() {
    for (int i = 0; i < 9; ++i) R(i)->Press();
  }
  // Up to AfterHenshin in the plain completed form, the device docked (not in the belt).
  void ToCompleted() {
    ShowAndEnter();
    PressAll();
    B("vantor")->Press();
    // Ten seconds reach past the end of both transformations, about 9.7 s for the plain one and
    // 9.543 s for the super one.
    world.Step(10);
  }
  // Steps frames until `done` holds (at most `limit` s); the seconds since `t0` then (-1 on timeout).
  template <class F>
  double Until(double t0, F done, double limit = 30) {
    // The limit counts from the moment of the call, not from t0, so a chain of calls sharing one
    // t0 gives each its full waiting time.
    double end = world.time() + limit;
    // The condition is tested before any frame runs. One that already holds returns the present
    // time, not the time it became true, so a chain of calls must follow the order of events.
    while (!done()) {
      if (world.time() > end) return -1;
      world.Frame();
    }
    return world.time() - t0;
  }
  GameObject* Place(int i) const { return world.Find("Places/P" + std::to_string(i)); }
  // An empty string means either that nothing stands there or that the place does not exist. Only
  // the first child is looked at.
  std::string PlacedAt(int i) const {
    GameObject* p = Place(i);
    return p && !p->children().empty() ? p->children()[0]->name() : "";
  }
  // Searches the belt's current character, so it gives null until the completed hero has become
  // that character. Fetch the card again after a change of character.
  VantorKCard* WallCard(int i) const {
    GameObject* c = curChar();
    vt::Transform* t = c ? c->transform().Find("Card" + std::to_string(i)) : nullptr;
    return t ? t->gameObject()->GetComponent<VantorKCard>() : nullptr;
  }
  // Clears only the records. World time, pending routines and button states go on, so later counts
  // start at zero while the scene stays as it is.
  void Forget() {
    sounds.clear();
    triggers.clear();
    log.Clear();
  }

  // Paths come back in playing order with repeats kept, so comparing the result with a list checks
  // both order and number.
  std::vector<std::string> SoundsUnder(const std::string& prefix) const {
    std::vector<std::string> out;
    for (auto& s : sounds)
      if (s.path.rfind(prefix, 0) == 0) out.push_back(s.path);
    return out;
  }
  // `path` names `object`, also once the device has moved under another parent
  // ("Belt/ZentabPos/Device/Buttons/F" is "Device/Buttons/F").
  bool Names(const std::string& path, const std::string& object) const override { return PathIs(path, object); }
  static bool PathIs(const std::string& path, const std::string& object) {
    // The length test comes first because the sizes are unsigned and a shorter path would wrap
    // around in the subtraction. The slash before the match keeps whole names apart:
    // Belt/CharPos/VantorK/Card4 matches Card4, but an object called BigCard4 would not.
    return path == object ||
           (path.size() > object.size() && path.compare(path.size() - object.size(), object.size(), object) == 0 &&
            path[path.size() - object.size() - 1] == '/');
  }
};

}  // namespace vantor::testing
