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

// The text in `extra` is pasted inside the SizeSliderManager object, right after its last member,
// so it has to begin with a comma, as in `,"defaultScaleA":2.0`. Left empty, the manager runs on
// its own defaults. The scene's 0.5, 0.8 and 0.9 differ from each other and from the default 1.0,
// so a test can tell whether the manager's start has touched a slider or an object.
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
  // Reads x alone and dereferences the result of Find, so the path must name an object of the
  // scene.
  static float ScaleOf(Launch& l, const std::string& path) { return l.world().Find(path)->transform().localScale().x; }
  // The path must lead to an object that has a Slider, since Get returns null otherwise and the
  // value is read straight through it.
  static float ValueOf(Launch& l, const std::string& path) { return l.Get<Slider>(path)->value; }
};

TEST_F(SizeSliderManagerTest, FirstLaunchWritesTheDefaults) {
  // The Launch constructor runs one frame, so the manager has already started when the checks
  // begin. The data folder holds no sizes file at this point.
  Launch l(*this, Scene());
  // An exact text match: it fixes the member order, the missing spaces and the ".0" on whole
  // numbers.
  EXPECT_EQ(GetFile("sizesettings.json"), R"({"sizeA":1.0,"sizeB":1.0})");
  EXPECT_EQ(ValueOf(l, "SliderA"), 1.0f);
  EXPECT_EQ(ValueOf(l, "SliderB"), 1.0f);
  EXPECT_EQ(ScaleOf(l, "Belt"), 1.0f);
  EXPECT_EQ(ScaleOf(l, "Device"), 1.0f);
  // ScaleOf looks at x, so z is read here directly to show that the scaling is uniform.
  EXPECT_EQ(l.world().Find("Belt")->transform().localScale().z, 1.0f);
  // The scene gives its sliders no range, so these limits do not come from the scene text.
  EXPECT_EQ(l.Get<Slider>("SliderA")->minValue, 0.1f);
  EXPECT_EQ(l.Get<Slider>("SliderA")->maxValue, 3.0f);
}

TEST_F(SizeSliderManagerTest, EverySliderChangeAppliesAndRewritesTheFile) {
  // A default scale of 2.0 sets the default case apart from the plain one: slider 1.0 gives scale
  // 2.0, while 1.01 gives 1.01.
  Launch l(*this, Scene(R"(,"defaultScaleA":2.0)"));
  // The rows run in order on one launch and build on each other. The third row moves SliderB, yet
  // still expects the belt at 2.0 from the second.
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
    // The file holds the slider's value and not the resulting scale: in the second row the belt is
    // at 2.0 while sizeA is 1.0. For 7.0 the slider clamps first, so both the scale and the file
    // get 3.0.
    EXPECT_EQ(GetFile("sizesettings.json"), c.file) << c.slider << " " << c.value;
  }
}

TEST_F(SizeSliderManagerTest, ApplyScaleFromSliderMapping) {
  // B has its default at 2.0, which maps to scale 0.5. That makes 1.0 an ordinary value for the
  // device, although it is the default for the belt.
  Launch l(*this, Scene(R"(,"defaultScaleA":1.5,"defaultB":2.0,"defaultScaleB":0.5)"));
  auto* m = l.Get<SizeSliderManager>("Sizes");
  GameObject* belt = l.world().Find("Belt");
  GameObject* device = l.world().Find("Device");
  struct Case {
    float v;
    GameObject* target;
    float scale;
  };
  // The match with the default has a small tolerance: 1.0000005 still gives the belt 1.5, while
  // 1.01 passes through unchanged.
  const std::vector<Case> cases = {
      {1.0f, belt, 1.5f},   {1.0000005f, belt, 1.5f}, {1.01f, belt, 1.01f}, {2.0f, belt, 2.0f},
      {2.0f, device, 0.5f}, {1.0f, device, 1.0f},     {0.3f, device, 0.3f},
  };
  for (const auto& c : cases) {
    // The target decides which pair of defaults applies, with no slider involved: the same 2.0
    // gives 2.0 on the belt and 0.5 on the device.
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
  // 1e39 is a valid double but beyond the largest float, about 3.4e38. It still counts as a number
  // and ends at the limit on its side, 3.0 or 0.1, instead of making the file a bad one.
  const std::vector<Case> cases = {
      {R"({"sizeA":5,"sizeB":2.5})", 3.0f, 2.5f},
      {R"({"sizeB":1.5})", 0.1f, 1.5f},  // absent reads as 0, clamped to the minimum
      {R"({"sizeA":-4.0,"sizeB":0.0})", 0.1f, 0.1f},
      {R"({"sizeA":1e39,"sizeB":-1e39})", 3.0f, 0.1f},
      {R"({"sizeB":2,"sizeA":0.25,"extra":[1,2]})", 0.25f, 2.0f},
      {R"({})", 0.1f, 0.1f},
  };
  for (const auto& c : cases) {
    // The file has to be in place before the launch, because the manager reads it while the Launch
    // constructor runs its first frame.
    PutFile("sizesettings.json", c.file);
    {
      // The launch ends with this block, so a write still pending would have reached the disk
      // before the file is compared below.
      Launch l(*this, Scene());
      EXPECT_FLOAT_EQ(ValueOf(l, "SliderA"), c.a) << c.file;
      EXPECT_FLOAT_EQ(ValueOf(l, "SliderB"), c.b) << c.file;
      EXPECT_FLOAT_EQ(ScaleOf(l, "Belt"), c.a == 1.0f ? 1.0f : c.a) << c.file;
      EXPECT_FLOAT_EQ(ScaleOf(l, "Device"), c.b) << c.file;
    }
    EXPECT_EQ(GetFile("sizesettings.json"), c.file);
  }
}

// A bad file stops the start: the scene's sizes stay and nothing is written
// until a slider changes. One read and found damaged is kept aside; one that
// could not be read at all is not known to be bad and stays where it is.
TEST_F(SizeSliderManagerTest, AFileThatCannotBeReadStopsTheStartAndWritesNothing) {
  namespace fs = std::filesystem;
  struct Case {
    const char* what;
    std::string bytes;
    std::string problem;  // after "SizeSliderManager: sizesettings.json "
    bool keptAside;
  };
  // Spaces followed by {} would parse as an empty object, so the size is the one reason left to
  // refuse this file. Its length is the limit plus 12 bytes.
  const std::string huge = std::string(SizeSliderManager::kMaxFileBytes + 10, ' ') + "{}";
  const std::vector<Case> cases = {
      {"empty", "", "is damaged (not JSON)", true},
      {"truncated", R"({"sizeA":1.5,"siz)", "is damaged (not JSON)", true},
      {"not JSON", "sizeA=2", "is damaged (not JSON)", true},
      {"an array", "[1.5,2]", "is damaged (not a JSON object)", true},
      {"a string", R"("big")", "is damaged (not a JSON object)", true},
      {"wrong member type", R"({"sizeA":"2","sizeB":1})", R"(is damaged ("sizeA" is not a number))", true},
      {"NaN literal", R"({"sizeA":NaN,"sizeB":1})", "is damaged (not JSON)", true},
      {"infinite literal", R"({"sizeA":1e999,"sizeB":1})", "is damaged (not JSON)", true},
      {"huge", huge,
       "is too large (" + std::to_string(huge.size()) + " bytes, more than " +
           std::to_string(SizeSliderManager::kMaxFileBytes) + ")",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Removes the copy kept by the case before, so that a match below comes from this case. On the
    // first pass there is nothing to remove, which is not an error.
    fs::remove(data() / "sizesettings.json.bad");
    PutFile("sizesettings.json", c.bytes);
    // The log belongs to the fixture and outlives each launch; without this the count of one line
    // would include earlier cases.
    log.Clear();
    {
      Launch l(*this, Scene());
      EXPECT_EQ(ValueOf(l, "SliderA"), 0.5f);  // the scene's values stay
      EXPECT_EQ(ScaleOf(l, "Belt"), 0.8f);
      EXPECT_EQ(ScaleOf(l, "Device"), 0.9f);
      // An ASSERT, because the next check indexes the first line.
      ASSERT_EQ(log.lines().size(), 1u);
      EXPECT_EQ(log.lines()[0].text, "SizeSliderManager: sizesettings.json " + c.problem +
                                         "; the sizes stay as they are" +
                                         (c.keptAside ? " and the old file is kept as sizesettings.json.bad" : ""));
      EXPECT_EQ(HasFile("sizesettings.json"), !c.keptAside);
      // Whichever name the file ends up under, its bytes must be unchanged.
      EXPECT_EQ(GetFile(c.keptAside ? "sizesettings.json.bad" : "sizesettings.json"), c.bytes);
      // The next change writes a good file again.
      l.Get<Slider>("SliderB")->SetValue(2.0f);
    }
    // The sliders still save after a stopped start. sizeA is the scene's own 0.5, as SliderA was
    // not moved, and in the "huge" case the oversized file is replaced by this one.
    EXPECT_EQ(GetFile("sizesettings.json"), R"({"sizeA":0.5,"sizeB":2.0})");
  }
}

TEST_F(SizeSliderManagerTest, EveryDamagedFileIsKept) {
  for (const char* bytes : {"first damage", "second damage"}) {
    PutFile("sizesettings.json", bytes);
    Launch l(*this, Scene());
  }
  // The newest damage takes the plain .bad name, and the copy that was there moves on to .bad.1.
  EXPECT_EQ(GetFile("sizesettings.json.bad"), "second damage");
  EXPECT_EQ(GetFile("sizesettings.json.bad.1"), "first damage");
  EXPECT_FALSE(HasFile("sizesettings.json"));  // nothing changed: nothing written
}

// Where the file is a directory every change fails: the sizes still apply,
// and the log names the file and the cause once.
TEST_F(SizeSliderManagerTest, ADirectoryInPlaceOfTheFile) {
  // The inner folder keeps the directory from being empty, so a plain remove of it, or a rename of
  // a file onto it, fails.
  std::filesystem::create_directories(data() / "sizesettings.json" / "inner");
  Launch l(*this, Scene());
  EXPECT_EQ(ScaleOf(l, "Belt"), 0.8f);
  for (float v : {1.5f, 1.75f, 2.0f}) l.Get<Slider>("SliderA")->SetValue(v);
  EXPECT_EQ(ScaleOf(l, "Belt"), 2.0f);
  // Waits for the background writes, so that a failure they report is in the log before the lines
  // are counted.
  vt::AppData::Get().Flush();
  // One line comes from the start and one from saving, although three changes failed to reach the
  // disk.
  ASSERT_EQ(log.lines().size(), 2u);
  EXPECT_EQ(log.lines()[0].text, "SizeSliderManager: sizesettings.json is a directory; the sizes stay as they are");
  EXPECT_EQ(log.lines()[1].text,
            "app data: sizesettings.json is a directory; its new content is kept in memory for this run");
  EXPECT_TRUE(std::filesystem::is_directory(data() / "sizesettings.json" / "inner"));
}

TEST_F(SizeSliderManagerTest, ResetPutsTheDefaultsBackAndSaves) {
  Launch l(*this, Scene());
  std::vector<double> heard;
  // Subscribed after the launch, so the values set during the start are not counted, and the
  // single entry expected below is the change to 2.2.
  l.Get<Slider>("SliderA")->onValueChanged.AddListener([&](const json& v) { heard.push_back(v.get<double>()); });
  l.Get<Slider>("SliderA")->SetValue(2.2f);
  l.Get<SizeSliderManager>("Sizes")->ResetToDefault();
  EXPECT_EQ(ValueOf(l, "SliderA"), 1.0f);
  EXPECT_EQ(ScaleOf(l, "Belt"), 1.0f);
  // The belt and the file change although the slider's event stays silent, so the reset does not
  // depend on that event to apply and save.
  EXPECT_EQ(GetFile("sizesettings.json"), R"({"sizeA":1.0,"sizeB":1.0})");
  EXPECT_EQ(heard.size(), 1u);  // the reset does not notify the slider's listeners
}

TEST_F(SizeSliderManagerTest, SecondLaunchRestoresWhatTheFirstSaved) {
  {
    Launch l(*this, Scene());
    // A value with no short decimal form: the exact comparison below fails if the file keeps too
    // few digits.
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
  // JSON has no way to write infinity or NaN, so the result is empty here instead of holding text.
  // The calls above dereference it, which needs a finite pair.
  EXPECT_FALSE(WriteSizeSettings({.sizeA = std::numeric_limits<float>::infinity(), .sizeB = 1}));
  EXPECT_FALSE(WriteSizeSettings({.sizeA = 1, .sizeB = std::numeric_limits<float>::quiet_NaN()}));
  // Each float must survive the trip through text exactly. 2.9999998f is the float just below 3,
  // so rounding it to 3.0 on the way would show.
  for (float v : {0.1f, 0.7f, 1.0f / 3, 2.9999998f, 1e-7f}) {
    SizeSettings back;
    std::string err;
    ASSERT_TRUE(ReadSizeSettings(*WriteSizeSettings({.sizeA = v, .sizeB = v}), back, err)) << err;
    EXPECT_EQ(back.sizeA, v);
  }
}

}  // namespace
}  // namespace vantor
