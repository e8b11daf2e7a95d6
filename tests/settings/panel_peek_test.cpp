// The see-through panel: holding one of its sliders fades everything of the panel
// but that slider; letting go gives every graphic back the fade it had.
#include "settings/panel_peek.h"

#include <gtest/gtest.h>

#include "platform/ui/text.h"
#include "settings/settings_fixture.h"

namespace vantor {

using namespace vt;
namespace {

const char* kScene = R"({"objects":[
  {"name":"Panel","components":[{"type":"Image","color":[0,0,0,0.9]},
    {"type":"PanelPeek","panel":"Panel","sliders":["Panel/Size","Panel/Other"],"seeThroughAlpha":0.2}],
   "children":[
    {"name":"Size","components":[{"type":"Image"},{"type":"Slider","value":0.5}],
     "children":[{"name":"Handle","components":[{"type":"Image"}]}]},
    {"name":"Other","components":[{"type":"Image"},{"type":"Slider","value":0.5}]},
    {"name":"Label","components":[{"type":"Text","text":"BELT SIZE"}]},
    {"name":"Check","components":[{"type":"Image"}]},
    {"name":"Free","components":[{"type":"Slider","value":0.5}]}]}]})";

using PanelPeekTest = testing::SettingsFixture;

TEST_F(PanelPeekTest, HoldingASliderFadesTheRestAndReleasingRestoresEachFade) {
  Launch l(*this, kScene);
  auto alpha = [&](const char* path) { return l.Get<Graphic>(path)->canvasAlpha(); };
  l.Get<Graphic>("Panel/Check")->SetCanvasAlpha(0.0f);  // a toggle's hidden checkmark
  auto* peek = l.Get<PanelPeek>("Panel");

  struct Step {
    const char* press;  // slider pressed this step, "" to release every slider
    bool peeking;
    float panel, size, handle, other, label, check;
  };
  const std::vector<Step> steps = {
      {"Panel/Free", false, 1, 1, 1, 1, 1, 0},          // not one of its sliders
      {"Panel/Size", true, 0.2f, 1, 1, 0.2f, 0.2f, 0},  // the held slider and its parts stay whole
      {"", false, 1, 1, 1, 1, 1, 0},                    // the checkmark stays hidden
      {"Panel/Other", true, 0.2f, 0.2f, 0.2f, 1, 0.2f, 0},
      {"", false, 1, 1, 1, 1, 1, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(*s.press ? s.press : "release");
    if (*s.press)
      l.Get<Slider>(s.press)->OnPointerDown(PointerEventData{});
    else
      for (const char* p : {"Panel/Size", "Panel/Other", "Panel/Free"}) l.Get<Slider>(p)->OnPointerUp({});
    l.world().Frame();
    EXPECT_EQ(peek->peeking(), s.peeking);
    EXPECT_FLOAT_EQ(alpha("Panel"), s.panel);
    EXPECT_FLOAT_EQ(alpha("Panel/Size"), s.size);
    EXPECT_FLOAT_EQ(alpha("Panel/Size/Handle"), s.handle);
    EXPECT_FLOAT_EQ(alpha("Panel/Other"), s.other);
    EXPECT_FLOAT_EQ(alpha("Panel/Label"), s.label);
    EXPECT_FLOAT_EQ(alpha("Panel/Check"), s.check);
  }
}

// Closing the panel while a slider is still held (the press never released) must not
// leave it see-through for the next time it opens.
TEST_F(PanelPeekTest, ClosingThePanelWhileHeldRestoresIt) {
  Launch l(*this, kScene);
  l.Get<Slider>("Panel/Size")->OnPointerDown(PointerEventData{});
  l.world().Frame();
  ASSERT_FLOAT_EQ(l.Get<Graphic>("Panel/Label")->canvasAlpha(), 0.2f);
  l.world().Find("Panel")->SetActive(false);
  EXPECT_FLOAT_EQ(l.Get<Graphic>("Panel/Label")->canvasAlpha(), 1.0f);
  EXPECT_FALSE(l.Get<PanelPeek>("Panel")->peeking());
}

}  // namespace
}  // namespace vantor
