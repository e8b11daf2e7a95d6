// Slider, toggle and button rules, driven both by calls and by pointer
// gestures through the input path; listeners bound by name as scene data binds them.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <vector>

#include "platform/core/log.h"
#include "platform/resources/scene_io.h"
#include "platform/ui/button.h"
#include "platform/ui/slider.h"
#include "platform/ui/toggle.h"
#include "platform/ui/ui_hooks.h"
#include "ui_test_support.h"

namespace vt {
namespace {

using uitest::Place;

// What bound listeners receive.
class UIControlProbe : public Component {
 public:
  int clicks = 0;
  std::vector<float> floats;
  std::vector<bool> bools;
  void Clicked() { ++clicks; }
  void TakeFloat(float v) { floats.push_back(v); }
  void TakeBool(bool b) { bools.push_back(b); }
  static void Register(TypeBuilder<UIControlProbe>& t) {
    t.Method("Clicked", &UIControlProbe::Clicked)
        .Method("TakeFloat", &UIControlProbe::TakeFloat)
        .Method("TakeBool", &UIControlProbe::TakeBool);
  }
};
VT_REGISTER_COMPONENT(UIControlProbe);

class ControlsTest : public uitest::UIFixture {
 protected:
  UIControlProbe* probe = nullptr;
  ControlsTest() { probe = w.CreateObject("Probe")->AddComponent<UIControlProbe>(); }

  void Bind(EventList& list, const std::string& method) {
    list.listeners.push_back({Ref<GameObject>(probe->gameObject()), "UIControlProbe", method, nullptr});
  }

  // A horizontal slider as the common layout builds it: a 600×20 track with a
  // background, a fill area holding the fill and a slide area holding a 40×40 handle.
  Slider* MakeSlider(float min, float max) {
    GameObject* o = Element("Slider", canvas, {.size = {600, 20}});  // screen x 240..840, y 950..970
    Panel("Background", o, {.anchorMin = {0, 0}, .anchorMax = {1, 1}, .size = {0, 0}});
    GameObject* fillArea = Element("Fill Area", o, {.anchorMin = {0, 0}, .anchorMax = {1, 1}, .size = {0, 0}});
    GameObject* fill = Panel("Fill", fillArea, {.size = {0, 0}});
    GameObject* slideArea = Element("Handle Slide Area", o, {.anchorMin = {0, 0}, .anchorMax = {1, 1}, .size = {0, 0}});
    GameObject* handle = Panel("Handle", slideArea, {.size = {40, 40}});
    auto* s = o->AddComponent<Slider>();
    s->fillRect = fill;
    s->handleRect = handle;
    s->minValue = min;
    s->maxValue = max;
    s->UpdateVisuals();
    return s;
  }
};

// ---------------------------------------------------------------- slider

TEST_F(ControlsTest, SliderClampsAndRoundsWholeNumbersHalfToEven) {
  struct Case {
    bool whole;
    float in, want;
  };
  const Case cases[] = {
      {false, 4.4f, 4.4f}, {false, 12, 10}, {false, -3, 0},    {true, 4.4f, 4},  {true, 4.6f, 5},
      {true, 2.5f, 2},     {true, 3.5f, 4}, {true, 12.7f, 10}, {true, -0.4f, 0},
  };
  Slider* s = MakeSlider(0, 10);
  for (const Case& c : cases) {
    s->SetValueWithoutNotify(7.25f);  // away from every expected result
    s->wholeNumbers = c.whole;
    s->SetValue(c.in);
    EXPECT_FLOAT_EQ(s->value, c.want) << "in " << c.in << (c.whole ? " whole" : "");
  }
}

TEST_F(ControlsTest, SliderNotifiesOnlyRealChangesAndNotWithoutNotify) {
  Slider* s = MakeSlider(0, 1);
  Bind(s->onValueChanged, "TakeFloat");
  std::vector<double> code;
  s->onValueChanged.AddListener([&](const json& v) { code.push_back(v.get<double>()); });

  s->SetValue(0.25f);
  s->SetValue(0.25f);  // unchanged: silent
  s->SetValue(3);      // clamps to 1
  s->SetValue(1.5f);   // clamps to 1 again: unchanged, silent
  s->SetValueWithoutNotify(0.5f);
  EXPECT_FLOAT_EQ(s->value, 0.5f);
  EXPECT_EQ(probe->floats, (std::vector<float>{0.25f, 1}));
  ASSERT_EQ(code.size(), 2u);
  EXPECT_NEAR(code[1], 1, 1e-6);

  // Narrowing the range pulls the value in and says so.
  s->SetMaxValue(0.4f);
  EXPECT_FLOAT_EQ(s->value, 0.4f);
  EXPECT_FLOAT_EQ(probe->floats.back(), 0.4f);

  // Not a number: refused with one line, value kept.
  LogCapture log;
  s->SetValue(std::nanf(""));
  EXPECT_FLOAT_EQ(s->value, 0.4f);
  EXPECT_EQ(log.Count(LogLevel::Warning), 1);
  EXPECT_EQ(probe->floats.size(), 3u);
}

TEST_F(ControlsTest, SliderFillAndHandleFollowTheValue) {
  Slider* s = MakeSlider(10, 20);
  s->SetValue(12.5f);
  auto* fill = s->fillRect->GetComponent<RectTransform>();
  auto* handle = s->handleRect->GetComponent<RectTransform>();
  EXPECT_FLOAT_EQ(fill->anchorMax.x, 0.25f);
  EXPECT_FLOAT_EQ(handle->anchorMin.x, 0.25f);
  uitest::ExpectRect(RectOf(s->fillRect.get()), {240, 950, 150, 20});
  EXPECT_NEAR(RectOf(s->handleRect.get()).Center().x, 390, 1e-3f);

  s->direction = Slider::Direction::RightToLeft;
  s->UpdateVisuals();
  uitest::ExpectRect(RectOf(s->fillRect.get()), {690, 950, 150, 20});
}

TEST_F(ControlsTest, PressingAndDraggingOnTheTrackSetsTheValue) {
  Slider* s = MakeSlider(0, 1);
  Bind(s->onValueChanged, "TakeFloat");
  Press({240 + 150, 960});  // a quarter of the way along
  EXPECT_NEAR(s->value, 0.25f, 1e-4f);
  MoveTo({240 + 450, 965});
  EXPECT_NEAR(s->value, 0.75f, 1e-4f);
  MoveTo({2000, 960});  // past the end: clamped
  EXPECT_FLOAT_EQ(s->value, 1);
  Release({2000, 960});
  MoveTo({240, 960});  // released: moving no longer drags
  EXPECT_FLOAT_EQ(s->value, 1);
  EXPECT_EQ(probe->floats.size(), 3u);  // every step of the drag notified

  // Grabbing the handle off-centre does not make it jump.
  s->SetValueWithoutNotify(0.5f);
  Press({540 + 10, 960});  // 10 px right of the handle's centre
  EXPECT_FLOAT_EQ(s->value, 0.5f);
  MoveTo({540 + 10 + 60, 960});
  EXPECT_NEAR(s->value, 0.6f, 1e-4f);
  Release({600, 960});

  // Not interactable: the press is ignored.
  s->interactable = false;
  Press({240 + 60, 960});
  Release({240 + 60, 960});
  EXPECT_NEAR(s->value, 0.6f, 1e-4f);
}

TEST_F(ControlsTest, WholeNumberSliderDragsInSteps) {
  Slider* s = MakeSlider(0, 4);
  s->wholeNumbers = true;
  Press({240 + 160, 960});  // 1.07 of 4
  EXPECT_FLOAT_EQ(s->value, 1);
  MoveTo({240 + 440, 960});  // 2.93
  EXPECT_FLOAT_EQ(s->value, 3);
  Release({680, 960});
}

// ---------------------------------------------------------------- toggle

TEST_F(ControlsTest, ToggleClickFlipsAndNotifiesWithoutNotifyStaysQuiet) {
  GameObject* o = Panel("Toggle", canvas, {.size = {120, 120}});
  GameObject* check = Panel("Checkmark", o, {.size = {60, 60}});
  auto* t = o->AddComponent<Toggle>();
  t->graphic = check;
  t->SetIsOnWithoutNotify(true);
  Bind(t->onValueChanged, "TakeBool");
  EXPECT_FLOAT_EQ(check->GetComponent<Image>()->canvasAlpha(), 1);

  Tap({540, 960});
  EXPECT_FALSE(t->isOn);
  EXPECT_FLOAT_EQ(check->GetComponent<Image>()->canvasAlpha(), 0);
  EXPECT_TRUE(check->activeSelf());  // hidden by fading, not by deactivating
  Tap({540 + 20, 960 + 20});         // on the checkmark: still the toggle's click
  EXPECT_TRUE(t->isOn);
  EXPECT_EQ(probe->bools, (std::vector<bool>{false, true}));

  t->SetIsOnWithoutNotify(false);
  t->SetIsOn(false);  // unchanged: silent
  EXPECT_EQ(probe->bools.size(), 2u);
  EXPECT_FLOAT_EQ(check->GetComponent<Image>()->canvasAlpha(), 0);

  // The runner's `toggle REF on` notifies like a user's click.
  EXPECT_TRUE(UIHooks::SetToggle(o, true));
  EXPECT_EQ(probe->bools.back(), true);
  EXPECT_FALSE(UIHooks::SetToggle(check, true));  // no toggle there

  t->interactable = false;
  Tap({540, 960});
  EXPECT_TRUE(t->isOn);
}

// ---------------------------------------------------------------- button

TEST_F(ControlsTest, ButtonClickCallsListenersBoundByName) {
  GameObject* o = Panel("Button", canvas, {.size = {300, 120}});
  auto* b = o->AddComponent<Button>();
  Bind(b->onClick, "Clicked");
  int codeCalls = 0;
  b->onClick.AddListener([&](const json&) { ++codeCalls; });

  Tap({540, 960});
  EXPECT_EQ(probe->clicks, 1);
  EXPECT_EQ(codeCalls, 1);

  // Press on the button, release elsewhere: no click.
  Press({540, 960});
  Release({100, 100});
  EXPECT_EQ(probe->clicks, 1);

  b->interactable = false;
  Tap({540, 960});
  b->interactable = true;
  b->SetEnabled(false);
  Tap({540, 960});
  EXPECT_EQ(probe->clicks, 1);
}

// The same controls as scene data wires them, tapped where the runner taps.
TEST(ControlsSceneTest, ControlsFromSceneDataReachListenersByName) {
  const char* scene = R"({"objects": [
    {"name": "Listener", "components": [{"type": "UIControlProbe"}]},
    {"name": "UI", "components": [{"type": "RectTransform"}, {"type": "Canvas", "sortingOrder": 5}],
     "children": [
      {"name": "Go", "components": [
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
         "anchoredPosition": [100, 100], "sizeDelta": [200, 100]},
        {"type": "Image", "color": "#3366FF"},
        {"type": "Button", "onClick": [{"target": "Listener", "method": "UIControlProbe.Clicked"}]}],
       "children": [
        {"name": "Label", "components": [
          {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
          {"type": "Text", "text": "Go", "fontSize": 40, "alignment": "MiddleCenter"}]}]},
      {"name": "Loud", "components": [
        {"type": "RectTransform", "anchoredPosition": [0, 300], "sizeDelta": [120, 120]},
        {"type": "Image"},
        {"type": "Toggle", "isOn": true, "graphic": "UI/Loud/Check",
         "onValueChanged": [{"target": "Listener", "method": "UIControlProbe.TakeBool"}]}],
       "children": [{"name": "Check", "components": [{"type": "RectTransform"}, {"type": "Image"}]}]},
      {"name": "Volume", "components": [
        {"type": "RectTransform", "anchoredPosition": [0, -300], "sizeDelta": [500, 30]},
        {"type": "Image"},
        {"type": "Slider", "minValue": 0, "maxValue": 10, "value": 40, "wholeNumbers": true,
         "onValueChanged": [{"target": "Listener", "method": "UIControlProbe.TakeFloat"}]}]}
    ]}]})";
  World scenes;
  ASSERT_NE(SceneIO::BuildFromText(scene, "Scenes/UIControls.json", nullptr, true), nullptr);
  auto* listener = scenes.Find("Listener")->GetComponent<UIControlProbe>();
  auto* slider = scenes.Find("UI/Volume")->GetComponent<Slider>();
  EXPECT_FLOAT_EQ(slider->value, 10);  // out-of-range data clamped on creation, silently
  EXPECT_TRUE(listener->floats.empty());

  auto centre = UIHooks::RectCenter(scenes.Find("UI/Go/Label"));
  ASSERT_TRUE(centre.has_value());
  EXPECT_NEAR(centre->x, 200, 1e-3f);
  EXPECT_NEAR(centre->y, 150, 1e-3f);
  EXPECT_FALSE(UIHooks::RectCenter(scenes.Find("Listener")).has_value());

  PointerInput& in = PointerInput::Get();
  in.PointerDown(*centre);
  scenes.Frame();
  in.PointerUp(*centre);
  scenes.Frame();
  EXPECT_EQ(listener->clicks, 1);  // the label passed the tap to its button

  UIHooks::SetToggle(scenes.Find("UI/Loud"), false);
  EXPECT_EQ(listener->bools, (std::vector<bool>{false}));
  EXPECT_TRUE(UIHooks::SetSlider(scenes.Find("UI/Volume"), 3.4f));
  EXPECT_EQ(listener->floats, (std::vector<float>{3}));
}

}  // namespace
}  // namespace vt
