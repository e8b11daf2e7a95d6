// The piecewise slider-to-scale mapping and its values in the settings store.
#include "settings/two_object_scaler.h"

#include <gtest/gtest.h>

#include "settings/settings_fixture.h"

namespace vantor {

using namespace vt;
namespace {

// Hero takes the component's own scales, which the tests below see as 0.5, 1 and 2, while Button
// is given 0.25, 1.5 and 4. Mixing up the two sides therefore shows in the numbers. Both sliders
// start at 0.0, away from the middle that a first launch sets.
const char* kScene = R"({"objects":[
  {"name":"SliderA","components":[{"type":"Slider","value":0.0}]},
  {"name":"SliderB","components":[{"type":"Slider","value":0.0}]},
  {"name":"Hero"}, {"name":"Button"},
  {"name":"Scaler","components":[{"type":"TwoObjectScaler","objectA":"Hero","sliderA":"SliderA",
    "objectB":"Button","sliderB":"SliderB","minScaleB":0.25,"defaultScaleB":1.5,"maxScaleB":4}]}]})";

using ScalerTest = testing::SettingsFixture;

TEST_F(ScalerTest, SliderToScaleTable) {
  Launch l(*this, kScene);
  auto* s = l.Get<TwoObjectScaler>("Scaler");
  struct Case {
    float v, min, def, max, expect;
  };
  // Two straight lines meet at slider 0.5. Below it the scale runs from min to def: 0.25 gives 0.5
  // + 0.5 * 0.5 = 0.75. Above it the scale runs from def to max: 0.9 with 0.25, 1.5 and 4 gives
  // 1.5 + 2.5 * 0.8 = 3.5. Inputs outside 0 to 1 stop at min or max.
  const std::vector<Case> cases = {
      {0.0f, 0.5f, 1, 2, 0.5f},     {0.25f, 0.5f, 1, 2, 0.75f},       {0.5f, 0.5f, 1, 2, 1.0f},
      {0.75f, 0.5f, 1, 2, 1.5f},    {1.0f, 0.5f, 1, 2, 2.0f},         {-3.0f, 0.5f, 1, 2, 0.5f},
      {7.0f, 0.5f, 1, 2, 2.0f},     {0.49999f, 0.5f, 1, 2, 0.99999f}, {0.5f, 0.25f, 1.5f, 4, 1.5f},
      {0.9f, 0.25f, 1.5f, 4, 3.5f}, {0.1f, 0.25f, 1.5f, 4, 0.5f},
  };
  for (const auto& c : cases) EXPECT_NEAR(s->SliderToScale(c.v, c.min, c.def, c.max), c.expect, 1e-5) << c.v;
}

TEST_F(ScalerTest, FirstLaunchStoresTheMiddleAndAppliesDefaults) {
  Launch l(*this, kScene);
  EXPECT_EQ(l.Get<Slider>("SliderA")->value, 0.5f);
  EXPECT_EQ(l.Get<Slider>("SliderB")->value, 0.5f);
  EXPECT_EQ(l.world().Find("Hero")->transform().localScale(), Vec3(1, 1, 1));
  EXPECT_EQ(l.world().Find("Button")->transform().localScale(), Vec3(1.5f, 1.5f, 1.5f));
  // The fallback of -1 tells a missing key from a stored value.
  EXPECT_EQ(SettingsStore::Get().GetFloat("ScaleSliderA", -1), 0.5f);
  EXPECT_EQ(SettingsStore::Get().GetFloat("ScaleSliderB", -1), 0.5f);
  EXPECT_FALSE(HasFile(SettingsStore::kFileName));  // stored at the store's own time
  // Moves the world's time on far enough for the store to save by itself, without a quit.
  l.world().Step(1.0);
  EXPECT_EQ(StoreFile(), R"({"ScaleSliderA":0.5,"ScaleSliderB":0.5})");
}

TEST_F(ScalerTest, RestoresBeforeSubscribingAndOtherListenersHearTheRestore) {
  {
    // The block ends the first run, and its clean quit writes the store that the second launch
    // reads.
    Launch l(*this, kScene);
    l.Get<Slider>("SliderA")->SetValue(0.75f);
    l.Get<Slider>("SliderB")->SetValue(0.0f);
  }
  EXPECT_EQ(StoreFile(), R"({"ScaleSliderA":0.75,"ScaleSliderB":0.0})");
  // The probe's volume starts at 0 and is wired to SliderA in the scene, so it can reach 0.75 only
  // if restoring the slider notifies its listeners.
  std::string scene = R"({"objects":[
    {"name":"SliderA","components":[{"type":"Slider","value":0.0,
      "onValueChanged":[{"target":"Probe","method":"AudioSource.SetVolume"}]}]},
    {"name":"SliderB","components":[{"type":"Slider","value":0.0}]},
    {"name":"Probe","components":[{"type":"AudioSource","volume":0}]},
    {"name":"Hero"}, {"name":"Button"},
    {"name":"Scaler","components":[{"type":"TwoObjectScaler","objectA":"Hero","sliderA":"SliderA",
      "objectB":"Button","sliderB":"SliderB"}]}]})";
  Launch l(*this, scene);
  EXPECT_EQ(l.Get<AudioSource>("Probe")->volume, 0.75f);  // the scene's listener heard the restored value
  EXPECT_FLOAT_EQ(l.world().Find("Hero")->transform().localScale().x, 1.5f);
  // This scene leaves out Button's own scales, so slider 0.0 gives the component's minimum of 0.5
  // and not the 0.25 of kScene.
  EXPECT_FLOAT_EQ(l.world().Find("Button")->transform().localScale().x, 0.5f);
}

TEST_F(ScalerTest, StoredValuesOutOfRangeAndNotNumbers) {
  struct Case {
    std::string file;
    float sliderA, scaleA;
  };
  // There are two outcomes: a number outside the slider's range is clamped, while an unusable one
  // counts as absent and gives the middle. 1e300 fits a double but no float, so it belongs to the
  // second kind.
  const std::vector<Case> cases = {
      {R"({"ScaleSliderA":4.0})", 1.0f, 2.0f},  // the slider's range clamps it
      {R"({"ScaleSliderA":-1.0})", 0.0f, 0.5f},
      {R"({"ScaleSliderA":1e999})", 0.5f, 1.0f},  // an unreadable store: absent
      {R"({"ScaleSliderA":1e300})", 0.5f, 1.0f},  // no finite float: absent
      {R"({"ScaleSliderA":"big"})", 0.5f, 1.0f},
      {R"({"ScaleSliderA":1})", 1.0f, 2.0f},  // an integer reads as its float
  };
  for (const auto& c : cases) {
    PutFile(SettingsStore::kFileName, c.file);
    Launch l(*this, kScene);
    EXPECT_EQ(l.Get<Slider>("SliderA")->value, c.sliderA) << c.file;
    // The scale follows the clamped slider and not the stored number: 4.0 becomes slider 1.0 and
    // so scale 2.0.
    EXPECT_FLOAT_EQ(l.world().Find("Hero")->transform().localScale().x, c.scaleA) << c.file;
  }
}

TEST_F(ScalerTest, ResetNotifiesAndStoresTheMiddle) {
  Launch l(*this, kScene);
  l.Get<Slider>("SliderA")->SetValue(0.9f);
  l.Get<Slider>("SliderB")->SetValue(0.2f);
  // The store answers with the new value at once, before any save to disk.
  EXPECT_EQ(SettingsStore::Get().GetFloat("ScaleSliderB"), 0.2f);
  l.Get<TwoObjectScaler>("Scaler")->ResetToDefault();
  EXPECT_EQ(SettingsStore::Get().GetFloat("ScaleSliderA"), 0.5f);
  EXPECT_EQ(SettingsStore::Get().GetFloat("ScaleSliderB"), 0.5f);
  // Both sliders are back at 0.5, yet the scales differ, because the middle maps to each side's
  // own default scale.
  EXPECT_EQ(l.world().Find("Hero")->transform().localScale().x, 1.0f);
  EXPECT_EQ(l.world().Find("Button")->transform().localScale().x, 1.5f);
}

}  // namespace
}  // namespace vantor
