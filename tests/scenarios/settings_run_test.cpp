// The settings panel through the real binary: one run sets everything, a
// second run with the same data folder gets it all back; the files written in
// between are checked byte for byte; hand-corrupted files fall back cleanly.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "platform/storage/app_data.h"

#include "run_vantor.h"

namespace vt::testing {
namespace {

namespace fs = std::filesystem;

std::string B(std::initializer_list<int> v) {
  std::string s;
  for (int b : v) s.push_back(static_cast<char>(b));
  return s;
}

// "Reef" as a string-root binary object stream, laid out by hand.
const std::string kReefStream = B({0x00, 0x01, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0, 0, 0, 0, 0, 0, 0,  // header
                                   0x06, 0x01, 0, 0, 0, 0x04}) +  // string, id 1
                                "Reef" +
                                B({0x0B});  // end

class SettingsRunTest : public ::testing::Test {
 protected:
  VantorRun Run(const std::string& script) { return RunVantor(script, "--data-dir '" + dir_.string() + "'", "Main"); }
  std::string File(const std::string& name) { return ReadAll(dir_ / name); }
  void Put(const std::string& name, const std::string& bytes) { std::ofstream(dir_ / name, std::ios::binary) << bytes; }
  // The last traced value of a watched field, or null.
  static nlohmann::json Last(const VantorRun& r, const std::string& object, const std::string& field) {
    nlohmann::json v;
    for (auto& e : r.Of("field"))
      if (e["object"] == object && e["field"] == field) v = e["value"];
    return v;
  }
  vt::testing::TempFolder dir_{"vantor-settings"};
};

const char* kFirstRun = R"(
tap Canvas/SettingsButton
tap @SetAudioName:Track3
frames 2
tap Canvas/SettingsPanel/PlayButton
wait 0.5
slider @Slider:BeltSize 1.25
slider @Slider:DeviceSize 0.5
slider Canvas/SettingsPanel/VolumeSlider 0.3
slider Canvas/SettingsPanel/EffectsSlider 0.4
slider @Slider:HeroSize 0.8
toggle @Toggle:LoopToggle on
toggle @Toggle:VideoToggle on
tap @ChangeBgButton:Reef
frames 2
)";

const char* kSecondRun = R"(
watch @Slider:BeltSize Slider.value
watch @Slider:DeviceSize Slider.value
watch @Slider:VolumeSlider Slider.value
watch @Slider:EffectsSlider Slider.value
watch @Slider:HeroSize Slider.value
watch @Toggle:LoopToggle Toggle.isOn
watch @Toggle:VideoToggle Toggle.isOn
frames 2
)";

TEST_F(SettingsRunTest, EverythingSetInOneRunComesBackInTheNext) {
  VantorRun first = Run(kFirstRun);
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_GE(first.Find({{"ev", "sound"}, {"channel", "Settings/Music"}, {"path", "Audio/Music/Starlit Watch"}}), 0);
  EXPECT_GE(first.Find({{"ev", "log"}, {"text", "Toggle状态已保存: True"}}), 0);

  EXPECT_EQ(File("sizesettings.json"), R"({"sizeA":1.25,"sizeB":0.5})");
  EXPECT_EQ(File("imageData.dat"), kReefStream);
  auto store = nlohmann::json::parse(File("settings.json"));
  EXPECT_EQ(store,
            nlohmann::json::parse(
                R"({"EffectsVolume":0.4,"GameVolume":0.3,"LoopToggleState":1,"ScaleSliderA":0.8,"ScaleSliderB":0.5,)"
                R"("ToggleState":1})"));
  EXPECT_TRUE(store["GameVolume"].is_number_float());
  EXPECT_TRUE(store["ToggleState"].is_number_integer());

  VantorRun second = Run(kSecondRun);
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_FLOAT_EQ(Last(second, "Canvas/SettingsPanel/BeltSize", "Slider.value").get<float>(), 1.25f);
  EXPECT_FLOAT_EQ(Last(second, "Canvas/SettingsPanel/DeviceSize", "Slider.value").get<float>(), 0.5f);
  EXPECT_FLOAT_EQ(Last(second, "Canvas/SettingsPanel/VolumeSlider", "Slider.value").get<float>(), 0.3f);
  EXPECT_FLOAT_EQ(Last(second, "Canvas/SettingsPanel/EffectsSlider", "Slider.value").get<float>(), 0.4f);
  EXPECT_FLOAT_EQ(Last(second, "Canvas/SettingsPanel/HeroSize", "Slider.value").get<float>(), 0.8f);
  EXPECT_EQ(Last(second, "Canvas/SettingsPanel/LoopToggle", "Toggle.isOn"), true);
  EXPECT_EQ(Last(second, "Canvas/SettingsPanel/VideoToggle", "Toggle.isOn"), true);
  // Restoring wrote nothing new: the files are as the first run left them
  // (the quit stores the background again, the one restored).
  EXPECT_EQ(File("sizesettings.json"), R"({"sizeA":1.25,"sizeB":0.5})");
  EXPECT_EQ(File("imageData.dat"), kReefStream);
  EXPECT_TRUE(second.Of("log").empty()) << second.lines.size();
}

TEST_F(SettingsRunTest, TheCaptionsSwitchIsKeptAndReachesTheTipsService) {
  VantorRun first = Run("tap Canvas/SettingsButton\ntoggle @Toggle:CaptionsToggle on\nframes 2\n");
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(nlohmann::json::parse(File("settings.json")).value("CaptionsState", -1), 1);
  // The video switch keeps its own key.
  EXPECT_FALSE(nlohmann::json::parse(File("settings.json")).contains("ToggleState"));

  VantorRun second = Run("watch @Tip Tip.captions\nwatch @Toggle:CaptionsToggle Toggle.isOn\nframes 2\n");
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(Last(second, "Tip", "Tip.captions"), true);
  EXPECT_EQ(Last(second, "Canvas/SettingsPanel/CaptionsToggle", "Toggle.isOn"), true);
}

TEST_F(SettingsRunTest, HandCorruptedFilesFallBackWithOneLineEach) {
  Put("sizesettings.json", R"({"sizeA":1.5,"siz)");
  Put("imageData.dat", kReefStream.substr(0, 20));
  Put("settings.json", "not json at all");
  VantorRun r = Run(kSecondRun);
  ASSERT_EQ(r.status, 0) << r.err;
  auto logs = r.Of("log");
  ASSERT_EQ(logs.size(), 3u) << r.lines.size();
  int sizes = 0, image = 0, store = 0;
  for (auto& l : logs) {
    EXPECT_EQ(l["level"], "warning");
    std::string t = l["text"];
    sizes += t.find("SizeSliderManager") != std::string::npos;
    image += t.find("ImageSaver") != std::string::npos;
    store += t.find("settings store") != std::string::npos;
  }
  EXPECT_EQ(sizes + image + store, 3);
  EXPECT_EQ(sizes, 1);
  EXPECT_EQ(image, 1);
  // The sizes stay as the scene has them; the damaged file is kept aside and
  // nothing takes its place until a change.
  EXPECT_TRUE(Last(r, "Canvas/SettingsPanel/BeltSize", "Slider.value").is_null());
  EXPECT_EQ(File("sizesettings.json.bad"), R"({"sizeA":1.5,"siz)");
  EXPECT_FALSE(fs::exists(dir_ / "sizesettings.json"));
  // The unreadable store is kept aside; the new one holds the defaults.
  EXPECT_EQ(File("settings.json.bad"), "not json at all");
  EXPECT_EQ(nlohmann::json::parse(File("settings.json"))["GameVolume"].get<float>(), 0.7f);
  // The background was not restored; the quit stores the scene's picture.
  EXPECT_EQ(File("imageData.dat").substr(17), B({0x06, 0x01, 0, 0, 0, 0x04}) + "City" + B({0x0B}));
}

TEST_F(SettingsRunTest, ABackgroundNameThatClimbsOutIsRefused) {
  std::string name = "../../Scenes/Main";
  Put("imageData.dat", B({0x00,
                          0x01,
                          0,
                          0,
                          0,
                          0xFF,
                          0xFF,
                          0xFF,
                          0xFF,
                          0x01,
                          0,
                          0,
                          0,
                          0,
                          0,
                          0,
                          0,
                          0x06,
                          0x01,
                          0,
                          0,
                          0,
                          int(name.size())}) +
                           name + B({0x0B}));
  VantorRun r = Run("frames 2\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_GE(r.Find({{"ev", "log"},
                    {"level", "warning"},
                    {"text", "ImageSaver: imageData.dat names the picture \"" + name +
                                 "\", which is not a name in Image/background/; the background stays as it is"}}),
            0);
  EXPECT_EQ(r.Of("log").size(), 1u);
}

// A write that fails is logged in the frame that asked for it: the same
// script puts the line at the same time in every run.
TEST_F(SettingsRunTest, AFailedWriteIsLoggedAtTheSameTraceTimeInEveryRun) {
  const std::string line = "app data: sizesettings.json is a directory; its new content is kept in memory for this run";
  std::vector<nlohmann::json> seen;
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    dir_.Clear();
    fs::create_directories(dir_ / "sizesettings.json" / "inner");
    VantorRun r = Run("frames 3\nslider @Slider:BeltSize 1.25\nframes 1\nslider @Slider:BeltSize 1.5\nwait 1\n");
    ASSERT_EQ(r.status, 0) << r.err;
    int at = r.Find({{"ev", "log"}, {"text", line}});
    ASSERT_GE(at, 0);
    EXPECT_EQ(r.Find({{"ev", "log"}, {"text", line}}, at + 1), -1);  // once a run
    EXPECT_GE(r.Find({{"ev", "log"},
                      {"text",
                       "SizeSliderManager: sizesettings.json is a directory; the sizes stay as "
                       "they are"}}),
              0);
    seen.push_back({{"t", r.events[at]["t"]}, {"frame", r.events[at]["frame"]}});
    EXPECT_TRUE(fs::is_directory(dir_ / "sizesettings.json" / "inner"));
  }
  EXPECT_EQ(seen[1], seen[0]);
  EXPECT_EQ(seen[2], seen[0]);
}

// A second instance on a folder another one holds: it restores every stored
// value and runs as usual, writes nothing, and says so once.
TEST_F(SettingsRunTest, ASecondInstanceReadsEverythingAndWritesNothing) {
  VantorRun first = Run(kFirstRun);
  ASSERT_EQ(first.status, 0) << first.err;
  auto listing = [&] {
    std::map<std::string, std::string> files;
    for (auto& e : fs::directory_iterator(dir_.path())) files[e.path().filename()] = File(e.path().filename());
    return files;
  };
  const auto before = listing();
  vt::AppData holder;  // the first instance, still running
  holder.SetFolder(dir_.string());
  ASSERT_FALSE(holder.readOnly());

  VantorRun second = Run(std::string(kSecondRun) +
                         "tap Canvas/SettingsButton\nframes 2\nslider @Slider:BeltSize 0.5\n"
                         "slider Canvas/SettingsPanel/VolumeSlider 0.9\nslider @Slider:HeroSize 0.2\n"
                         "toggle @Toggle:LoopToggle off\ntap @ChangeBgButton:Reef\nwait 2\n");
  ASSERT_EQ(second.status, 0) << second.err;
  // Every stored value restored first, then changed in memory.
  const std::vector<std::pair<const char*, nlohmann::json>> restored = {
      {"Canvas/SettingsPanel/BeltSize", 1.25},    {"Canvas/SettingsPanel/DeviceSize", 0.5},
      {"Canvas/SettingsPanel/VolumeSlider", 0.3}, {"Canvas/SettingsPanel/HeroSize", 0.8},
      {"Canvas/SettingsPanel/LoopToggle", true},  {"Canvas/SettingsPanel/VideoToggle", true}};
  for (auto& [object, value] : restored)
    EXPECT_GE(second.Find({{"ev", "field"}, {"object", object}, {"value", value}}), 0) << object << " " << value;
  EXPECT_FLOAT_EQ(Last(second, "Canvas/SettingsPanel/BeltSize", "Slider.value").get<float>(), 0.5f);
  EXPECT_FLOAT_EQ(Last(second, "Canvas/SettingsPanel/HeroSize", "Slider.value").get<float>(), 0.2f);
  EXPECT_EQ(Last(second, "Canvas/SettingsPanel/LoopToggle", "Toggle.isOn"), false);
  auto logs = second.Of("log");
  ASSERT_EQ(logs.size(), 1u) << second.lines.size();
  EXPECT_NE(logs[0]["text"].get<std::string>().find("another instance holds"), std::string::npos) << logs[0];
  EXPECT_EQ(listing(), before);
}

}  // namespace
}  // namespace vt::testing
