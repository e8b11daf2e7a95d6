// The size sliders kept in "sizesettings.json": first launch, the mapping,
// loading with clamping, and every kind of bad file.
// threaded suite: SizeSliderManagerTest
#include "settings/size_slider_manager.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "settings/settings_fixture.h"
#include "settings/size_settings.h"

namespace vantor {

using namespace vt;
namespace {

std::string Scene(const std::string& extra = "") {
  return R"({"objects":[
    {"name":"SliderA","components":[{"type":"Slider","value":0.5}]},
    {"name":"SliderB","components":[{"type":"Slider","value":0.5}]},
    {"name":"Belt","scale":[0.8,0.8,0.8]},
    {"name":"Device","scale":[0.9,0.9,0.9]},
    {"name":"Sizes","components":[{"type":"SizeSliderManager","sliderA":"SliderA","sliderB":"SliderB",
      "targetA":"Belt","targetB":"Device")" +
         extra + R"(}]}]})";
}

class SizeSliderManagerTest : public testing::SettingsFixture {
 protected:
  static float ScaleOf(Launch& l, const std::string& path) { return l.world().Find(path)->transform().localScale().x; }
  static float ValueOf(Launch& l, const std::string& path) { return l.Get<Slider>(path)->value; }
};

TEST_F(SizeSliderManagerTest, FirstLaunchWritesTheDefaults) {
  Launch l(*this, Scene());
  EXPECT_EQ(GetFile("sizesettings.json"), R"({"sizeA":1.0,"sizeB":1.0})");
  EXPECT_EQ(ValueOf(l, "SliderA"), 1.0f);
  EXPECT_EQ(ValueOf(l, "SliderB"), 1.0f);
  EXPECT_EQ(ScaleOf(l, "Belt"), 1.0f);
  EXPECT_EQ(ScaleOf(l, "Device"), 1.0f);
  EXPECT_EQ(l.world().Find("Belt")->transform().localScale().z, 1.0f);
  EXPECT_EQ(l.Get<Slider>("SliderA")->minValue, 0.1f);
  EXPECT_EQ(l.Get<Slider>("SliderA")->maxValue, 3.0f);
}

TEST_F(SizeSliderManagerTest, EverySliderChangeAppliesAndRewritesTheFile) {
  Launch l(*this, Scene(R"(,"defaultScaleA":2.0)"));
  struct Case {
    const char* slider;
    float value;
    float beltScale;
    float deviceScale;
    const char* file;
  };
  // At exactly the default value the configured default scale is used.
  const std::vector<Case> cases = {
      {"SliderA", 1.01f, 1.01f, 1.0f, R"({"sizeA":1.01,"sizeB":1.0})"},
      {"SliderA", 1.0f, 2.0f, 1.0f, R"({"sizeA":1.0,"sizeB":1.0})"},
      {"SliderB", 2.5f, 2.0f, 2.5f, R"({"sizeA":1.0,"sizeB":2.5})"},
      {"SliderA", 7.0f, 3.0f, 2.5f, R"({"sizeA":3.0,"sizeB":2.5})"},  // the slider's own range holds
      {"SliderB", 0.1f, 3.0f, 0.1f, R"({"sizeA":3.0,"sizeB":0.1})"},
  };
  for (const auto& c : cases) {
    l.Get<Slider>(c.slider)->SetValue(c.value);
    EXPECT_FLOAT_EQ(ScaleOf(l, "Belt"), c.beltScale) << c.slider << " " << c.value;
    EXPECT_FLOAT_EQ(ScaleOf(l, "Device"), c.deviceScale) << c.slider << " " << c.value;
    EXPECT_EQ(GetFile("sizesettings.json"), c.file) << c.slider << " " << c.value;
  }
}

TEST_F(SizeSliderManagerTest, ApplyScaleFromSliderMapping) {
  Launch l(*this, Scene(R"(,"defaultScaleA":1.5,"defaultB":2.0,"defaultScaleB":0.5)"));
  auto* m = l.Get<SizeSliderManager>("Sizes");
  GameObject* belt = l.world().Find("Belt");
  GameObject* device = l.world().Find("Device");
  struct Case {
    float v;
    GameObject* target;
    float scale;
  };
  const std::vector<Case> cases = {
      {1.0f, belt, 1.5f},   {1.0000005f, belt, 1.5f}, {1.01f, belt, 1.01f}, {2.0f, belt, 2.0f},
      {2.0f, device, 0.5f}, {1.0f, device, 1.0f},     {0.3f, device, 0.3f},
  };
  for (const auto& c : cases) {
    m->ApplyScaleFromSlider(c.v, c.target);
    EXPECT_FLOAT_EQ(c.target->transform().localScale().x, c.scale) << c.v;
    EXPECT_FLOAT_EQ(c.target->transform().localScale().y, c.scale) << c.v;
  }
  m->ApplyScaleFromSlider(2.0f, nullptr);  // an absent target: nothing happens, nothing breaks
}

TEST_F(SizeSliderManagerTest, LoadingClampsButLeavesTheFileAlone) {
  struct Case {
    std::string file;
    float a, b;
  };
  const std::vector<Case> cases = {
      {R"({"sizeA":5,"sizeB":2.5})", 3.0f, 2.5f},
      {R"({"sizeB":1.5})", 0.1f, 1.5f},  // absent reads as 0, clamped to the minimum
      {R"({"sizeA":-4.0,"sizeB":0.0})", 0.1f, 0.1f},
      {R"({"sizeA":1e39,"sizeB":-1e39})", 3.0f, 0.1f},
      {R"({"sizeB":2,"sizeA":0.25,"extra":[1,2]})", 0.25f, 2.0f},
      {R"({})", 0.1f, 0.1f},
  };
  for (const auto& c : cases) {
    PutFile("sizesettings.json", c.file);
    {
      Launch l(*this, Scene());
      EXPECT_FLOAT_EQ(ValueOf(l, "SliderA"), c.a) << c.file;
      EXPECT_FLOAT_EQ(ValueOf(l, "SliderB"), c.b) << c.file;
      EXPECT_FLOAT_EQ(ScaleOf(l, "Belt"), c.a == 1.0f ? 1.0f : c.a) << c.file;
      EXPECT_FLOAT_EQ(ScaleOf(l, "Device"), c.b) << c.file;
    }
    EXPECT_EQ(GetFile("sizesettings.json"), c.file);
  }
}

TEST_F(SizeSliderManagerTest, AFileThatCannotBeReadStopsTheStartAndWritesNothing) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"empty", ""},
      {"truncated", R"({"sizeA":1.5,"siz)"},
      {"not JSON", "sizeA=2"},
      {"an array", "[1.5,2]"},
      {"a string", R"("big")"},
      {"wrong member type", R"({"sizeA":"2","sizeB":1})"},
      {"NaN literal", R"({"sizeA":NaN,"sizeB":1})"},
      {"infinite literal", R"({"sizeA":1e999,"sizeB":1})"},
      {"huge", std::string(SizeSliderManager::kMaxFileBytes + 10, ' ') + "{}"},
  };
  for (const auto& c : cases) {
    PutFile("sizesettings.json", c.bytes);
    log.Clear();
    {
      Launch l(*this, Scene());
      EXPECT_EQ(ValueOf(l, "SliderA"), 0.5f) << c.what;  // the scene's values stay
      EXPECT_EQ(ScaleOf(l, "Belt"), 0.8f) << c.what;
      EXPECT_EQ(ScaleOf(l, "Device"), 0.9f) << c.what;
      EXPECT_EQ(log.Count(LogLevel::Warning), 1) << c.what;
      EXPECT_EQ(GetFile("sizesettings.json"), c.bytes) << c.what;
      // The next change writes a good file again.
      l.Get<Slider>("SliderB")->SetValue(2.0f);
    }
    EXPECT_EQ(GetFile("sizesettings.json"), R"({"sizeA":0.5,"sizeB":2.0})") << c.what;
  }
}

TEST_F(SizeSliderManagerTest, ResetPutsTheDefaultsBackAndSaves) {
  Launch l(*this, Scene());
  std::vector<double> heard;
  l.Get<Slider>("SliderA")->onValueChanged.AddListener([&](const json& v) { heard.push_back(v.get<double>()); });
  l.Get<Slider>("SliderA")->SetValue(2.2f);
  l.Get<SizeSliderManager>("Sizes")->ResetToDefault();
  EXPECT_EQ(ValueOf(l, "SliderA"), 1.0f);
  EXPECT_EQ(ScaleOf(l, "Belt"), 1.0f);
  EXPECT_EQ(GetFile("sizesettings.json"), R"({"sizeA":1.0,"sizeB":1.0})");
  EXPECT_EQ(heard.size(), 1u);  // the reset does not notify the slider's listeners
}

TEST_F(SizeSliderManagerTest, SecondLaunchRestoresWhatTheFirstSaved) {
  {
    Launch l(*this, Scene());
    l.Get<Slider>("SliderA")->SetValue(0.1f + 1.0f / 3);
    l.Get<Slider>("SliderB")->SetValue(2.75f);
  }
  Launch l(*this, Scene());
  EXPECT_EQ(ValueOf(l, "SliderA"), 0.1f + 1.0f / 3);  // bit for bit
  EXPECT_EQ(ScaleOf(l, "Device"), 2.75f);
}

TEST(SizeSettingsFile, WritesCompactMembersInOrderAndRefusesNonFinite) {
  EXPECT_EQ(*WriteSizeSettings({.sizeA = 1.0f, .sizeB = 2.5f}), R"({"sizeA":1.0,"sizeB":2.5})");
  EXPECT_EQ(*WriteSizeSettings({.sizeA = 0.1f, .sizeB = 3.0f}), R"({"sizeA":0.1,"sizeB":3.0})");
  EXPECT_EQ(*WriteSizeSettings({.sizeA = 1e-7f, .sizeB = 1e20f}), R"({"sizeA":1e-07,"sizeB":1e+20})");
  EXPECT_FALSE(WriteSizeSettings({.sizeA = std::numeric_limits<float>::infinity(), .sizeB = 1}));
  EXPECT_FALSE(WriteSizeSettings({.sizeA = 1, .sizeB = std::numeric_limits<float>::quiet_NaN()}));
  for (float v : {0.1f, 0.7f, 1.0f / 3, 2.9999998f, 1e-7f}) {
    SizeSettings back;
    std::string err;
    ASSERT_TRUE(ReadSizeSettings(*WriteSizeSettings({.sizeA = v, .sizeB = v}), back, err)) << err;
    EXPECT_EQ(back.sizeA, v);
  }
}

}  // namespace
}  // namespace vantor
