// The volume slider, the toggle saver and the loop toggle: restore before
// subscribe, what they store and log, and their defaults.
#include <gtest/gtest.h>

#include "settings/settings_fixture.h"
#include "settings/toggle_audio_loop.h"
#include "settings/toggle_saver.h"
#include "settings/volume_slider.h"

namespace vantor {

using namespace vt;
namespace {

// The start values are set against what the components should produce. The volume slider has a
// range of 0 to 5 in whole steps, which could not hold 0.7, and the loop toggle is off while the
// channel loops. VolumeSlider, ToggleAudioLoop and ToggleSaver share one object and one settings
// store, so a save by one of them also writes what the others have stored.
const char* kScene = R"({"objects":[
  {"name":"Music","components":[{"type":"AudioSource","volume":1,"loop":true}]},
  {"name":"Volume","components":[{"type":"Slider","value":0.1,"minValue":0,"maxValue":5,"wholeNumbers":true}]},
  {"name":"Loop","components":[{"type":"Toggle","isOn":false}]},
  {"name":"VideoToggle","components":[{"type":"Toggle","isOn":true}]},
  {"name":"Settings","components":[
    {"type":"VolumeSlider","audioSource":"Music","volumeSlider":"Volume"},
    {"type":"ToggleAudioLoop","loopToggle":"Loop","audioSource":"Music"},
    {"type":"ToggleSaver","targetToggle":"VideoToggle"}]}]})";

using SettingsControlsTest = testing::SettingsFixture;

TEST_F(SettingsControlsTest, FirstLaunchDefaultsAndWhatIsStored) {
  Launch l(*this, kScene);
  auto* slider = l.Get<Slider>("Volume");
  // The scene's range and whole steps are replaced during the start, and the volume then lands on
  // the default 0.7 instead of the scene's 0.1.
  EXPECT_EQ(slider->minValue, 0.0f);
  EXPECT_EQ(slider->maxValue, 1.0f);
  EXPECT_FALSE(slider->wholeNumbers);
  EXPECT_EQ(slider->value, 0.7f);
  EXPECT_EQ(l.Get<AudioSource>("Music")->volume, 0.7f);
  EXPECT_EQ(SettingsStore::Get().GetFloat("GameVolume", -1), 0.7f);
  // The loop toggle shows the channel's own setting; nothing of the toggles is stored or logged.
  EXPECT_TRUE(l.Get<Toggle>("Loop")->isOn);
  EXPECT_TRUE(l.Get<AudioSource>("Music")->loop);
  EXPECT_TRUE(l.Get<Toggle>("VideoToggle")->isOn);
  // These keys stay absent until a toggle changes, so a later launch would still follow the
  // scene's states.
  EXPECT_FALSE(SettingsStore::Get().HasKey("LoopToggleState"));
  EXPECT_FALSE(SettingsStore::Get().HasKey("ToggleState"));
  EXPECT_TRUE(log.lines().empty());
  EXPECT_FALSE(HasFile(SettingsStore::kFileName));  // the volume waits for the store's own time
  // Destroying the world writes the pending volume. The Launch destructor calls Quit again at the
  // end of the test, which does nothing on an empty pointer.
  l.Quit();
  EXPECT_EQ(StoreFile(), R"({"GameVolume":0.7})");
}

TEST_F(SettingsControlsTest, VolumeFollowsTheSliderAndResets) {
  Launch l(*this, kScene);
  l.Get<Slider>("Volume")->SetValue(0.2f);
  EXPECT_EQ(l.Get<AudioSource>("Music")->volume, 0.2f);
  EXPECT_EQ(SettingsStore::Get().GetFloat("GameVolume"), 0.2f);
  // The reset reaches the slider, the channel and the store together, as the three checks below
  // show.
  l.Get<VolumeSlider>("Settings")->ResetToDefault();
  EXPECT_EQ(l.Get<Slider>("Volume")->value, 0.7f);
  EXPECT_EQ(l.Get<AudioSource>("Music")->volume, 0.7f);
  EXPECT_EQ(SettingsStore::Get().GetFloat("GameVolume"), 0.7f);
}

TEST_F(SettingsControlsTest, StoredVolumeIsRestoredAndKeptInRange) {
  struct Case {
    std::string file;
    float volume;
  };
  // A number out of range is clamped to 0 or 1, while a wrong type or an unreadable file gives the
  // default 0.7.
  const std::vector<Case> cases = {{R"({"GameVolume":0.25})", 0.25f}, {R"({"GameVolume":5.0})", 1.0f},
                                   {R"({"GameVolume":-2.0})", 0.0f},  {R"({"GameVolume":"x"})", 0.7f},
                                   {R"({"GameVolume":1e999})", 0.7f}, {"garbage", 0.7f}};
  for (const auto& c : cases) {
    PutFile(SettingsStore::kFileName, c.file);
    Launch l(*this, kScene);
    EXPECT_EQ(l.Get<Slider>("Volume")->value, c.volume) << c.file;
    EXPECT_EQ(l.Get<AudioSource>("Music")->volume, c.volume) << c.file;
    // The store holds the corrected value after the launch: a file with 5.0 reads back as 1.0, and
    // a missing or unusable one as 0.7.
    EXPECT_EQ(SettingsStore::Get().GetFloat("GameVolume"), c.volume) << c.file;
  }
}

TEST_F(SettingsControlsTest, RestoringTogglesStoresAndLogsNothing) {
  struct Case {
    std::string file;
    bool loopOn, videoOn;
  };
  const std::vector<Case> cases = {
      {R"({"LoopToggleState":1,"ToggleState":1})", true, true},
      {R"({"LoopToggleState":0,"ToggleState":0})", false, false},
      {R"({"LoopToggleState":2,"ToggleState":2})", false, false},  // anything but 1 is off
      {R"({"LoopToggleState":-1,"ToggleState":7})", false, false},
      {R"({"LoopToggleState":1.0,"ToggleState":1.0})", false, false},  // a float is not a stored state
  };
  for (const auto& c : cases) {
    PutFile(SettingsStore::kFileName, c.file);
    log.Clear();
    Launch l(*this, kScene);
    EXPECT_EQ(l.Get<Toggle>("Loop")->isOn, c.loopOn) << c.file;
    EXPECT_EQ(l.Get<AudioSource>("Music")->loop, c.loopOn) << c.file;
    EXPECT_EQ(l.Get<Toggle>("VideoToggle")->isOn, c.videoOn) << c.file;
    EXPECT_TRUE(log.lines().empty()) << c.file;
    // These files have no GameVolume, so the start also puts the default volume into the store.
    // That change waits for the store's own time, which is why the count is still 0 after the
    // first frame.
    EXPECT_EQ(vt::AppData::Get().writes(), 0) << c.file;  // nothing saved by restoring
  }
}

TEST_F(SettingsControlsTest, SwitchingTheLoopStoresAtOnce) {
  Launch l(*this, kScene);
  l.Get<Toggle>("Loop")->SetIsOn(false);
  EXPECT_FALSE(l.Get<AudioSource>("Music")->loop);
  // No time is stepped and the launch is still running, so the toggle itself caused this save. A
  // save writes the whole store, so the default volume that was waiting goes to disk with it.
  EXPECT_EQ(StoreFile(), R"({"GameVolume":0.7,"LoopToggleState":0})");
  l.Get<Toggle>("Loop")->SetIsOn(true);
  EXPECT_TRUE(l.Get<AudioSource>("Music")->loop);
  EXPECT_EQ(StoreFile(), R"({"GameVolume":0.7,"LoopToggleState":1})");
}

TEST_F(SettingsControlsTest, ToggleSaverLogLinesAndClearing) {
  {
    Launch l(*this, kScene);
    auto* t = l.Get<Toggle>("VideoToggle");
    auto* saver = l.Get<ToggleSaver>("Settings");
    struct Step {
      // The actions capture the toggle and the saver by reference, so they have to run while this
      // launch is alive.
      std::function<void()> act;
      const char* line;
      const char* stored;  // "" when the key is absent
    };
    // The steps depend on their order, as each one starts from the state the last one left: the
    // first save of True relies on the toggle having been switched off before it.
    const std::vector<Step> steps = {
        {[&] { t->SetIsOn(false); }, "Toggle状态已保存: False", "0"},
        {[&] { t->SetIsOn(true); }, "Toggle状态已保存: True", "1"},
        {[&] { saver->ManualSaveToggleState(); }, "手动保存完成，状态: True", "1"},
        {[&] {
           // A silent change does not reach the saver, so the stored state stays 1 until the
           // manual save writes 0. The check for exactly one log line would fail if the change had
           // been saved as well.
           t->SetIsOnWithoutNotify(false);
           saver->ManualSaveToggleState();
         },
         "手动保存完成，状态: False", "0"},
        {[&] { saver->ClearSavedState(); }, "已清除保存的Toggle状态", ""},
    };
    for (const auto& s : steps) {
      // Cleared before each action, so the single line expected below belongs to that action
      // alone.
      log.Clear();
      s.act();
      ASSERT_EQ(log.lines().size(), 1u) << s.line;
      EXPECT_EQ(log.lines()[0].level, LogLevel::Info);
      EXPECT_EQ(log.lines()[0].text, s.line);
      // Saved at once: the file on disk already says so.
      SettingsStore::Values v;
      std::vector<std::string> problems;
      // The file is parsed instead of compared as text, because other keys such as the volume are
      // stored beside the toggle's.
      ASSERT_TRUE(SettingsStore::Parse(StoreFile(), v, problems)) << s.line;
      // The state must be stored as an integer. A float 1.0 would be read as off at the next
      // launch, as the restore test above shows.
      if (*s.stored)
        EXPECT_EQ(v["ToggleState"], SettingsStore::Value(int32_t(std::stoi(s.stored)))) << s.line;
      else
        EXPECT_FALSE(v.count("ToggleState")) << s.line;
    }
    EXPECT_FALSE(t->isOn);  // clearing leaves the toggle alone
  }
  // After clearing, the next launch keeps the scene's state (on).
  Launch l(*this, kScene);
  // Had the key stayed behind with its last value of 0, the toggle would come up off here.
  EXPECT_TRUE(l.Get<Toggle>("VideoToggle")->isOn);
}

// The effects slider: a volume slider on buses instead of a channel, under a key of its own.
const char* kEffectsScene = R"({"objects":[
  {"name":"Music","components":[{"type":"AudioSource","volume":1,"bus":"Music"}]},
  {"name":"Volume","components":[{"type":"Slider","value":0.5}]},
  {"name":"Effects","components":[{"type":"Slider","value":0.5}]},
  {"name":"Settings","components":[
    {"type":"VolumeSlider","audioSource":"Music","volumeSlider":"Volume"},
    {"type":"VolumeSlider","volumeSlider":"Effects","saveKey":"EffectsVolume","defaultVolume":1,
     "buses":["Effects","Voices"]}]}]})";

// The volume set for a bus, before the mixer's own scaling.
float Bus(audio::Bus b) { return AudioSystem::Get().BusVolume(b); }
// The gain the mixer really uses: the bus volume times the fixed StageGain of that bus, as the
// check in the next test spells out.
float MixedGain(audio::Bus b) { return AudioSystem::Get().mixer().GetBusGain(b); }

TEST_F(SettingsControlsTest, EffectsVolumeDrivesVoicesAndEffectsAndComesBack) {
  {
    Launch l(*this, kEffectsScene);
    // The scene has this slider at 0.5, so 1.0 comes from the component's defaultVolume of 1.
    EXPECT_EQ(l.Get<Slider>("Effects")->value, 1.0f);
    EXPECT_EQ(Bus(audio::Bus::kEffects), 1.0f);
    EXPECT_EQ(Bus(audio::Bus::kVoices), 1.0f);
    l.Get<Slider>("Effects")->SetValue(0.25f);
    // One slider drives both buses of its list, so they have to move together.
    EXPECT_EQ(Bus(audio::Bus::kEffects), 0.25f);
    EXPECT_EQ(Bus(audio::Bus::kVoices), 0.25f);
    EXPECT_FLOAT_EQ(MixedGain(audio::Bus::kVoices), 0.25f * AudioSystem::StageGain(audio::Bus::kVoices));
    // The music keeps following its own slider, on its channel; its bus is left alone.
    EXPECT_EQ(Bus(audio::Bus::kMusic), 1.0f);
    EXPECT_EQ(l.Get<AudioSource>("Music")->volume, 0.7f);
    l.Quit();
    // Both sliders save to the same file under separate keys. The music has its default 0.7 there
    // although its slider was not moved.
    EXPECT_EQ(StoreFile(), R"({"EffectsVolume":0.25,"GameVolume":0.7})");
  }
  // A second world over the same data folder: the first has quit, so the values below come back
  // through the file.
  Launch again(*this, kEffectsScene);
  EXPECT_EQ(again.Get<Slider>("Effects")->value, 0.25f);
  EXPECT_EQ(Bus(audio::Bus::kEffects), 0.25f);
  EXPECT_EQ(Bus(audio::Bus::kVoices), 0.25f);
  EXPECT_EQ(again.Get<AudioSource>("Music")->volume, 0.7f);
}

TEST_F(SettingsControlsTest, ACorruptEffectsVolumeFallsBackWithoutTouchingTheMusic) {
  struct Case {
    std::string file;
    float effects, music;
  };
  // A wrong type or null spoils its own key alone, and the music keeps 0.4. An unreadable file
  // loses both keys, so the effects go to 1.0 and the music to 0.7. The 1.0 for 9.5 comes from
  // clamping and not from the default, as -3 ending at 0.0 makes clear.
  const std::vector<Case> cases = {
      {R"({"EffectsVolume":"loud","GameVolume":0.4})", 1.0f, 0.4f},
      {R"({"EffectsVolume":null,"GameVolume":0.4})", 1.0f, 0.4f},
      {R"({"EffectsVolume":9.5,"GameVolume":0.4})", 1.0f, 0.4f},
      {R"({"EffectsVolume":-3,"GameVolume":0.4})", 0.0f, 0.4f},
      {R"({"EffectsVolume":1e999,"GameVolume":0.4})", 1.0f, 0.7f},  // out of range: the file is unreadable
      {R"({"EffectsVolume":0.6})", 0.6f, 0.7f},
      {"{\"EffectsVolume\":0.6", 1.0f, 0.7f},  // cut short: the whole file is unreadable
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    PutFile(SettingsStore::kFileName, c.file);
    Launch l(*this, kEffectsScene);
    EXPECT_EQ(l.Get<Slider>("Effects")->value, c.effects);
    EXPECT_EQ(Bus(audio::Bus::kEffects), c.effects);
    EXPECT_EQ(Bus(audio::Bus::kVoices), c.effects);
    // The bad entry is replaced in the store by the value in use, while the music's key keeps its
    // own.
    EXPECT_EQ(SettingsStore::Get().GetFloat("EffectsVolume"), c.effects);
    EXPECT_EQ(l.Get<AudioSource>("Music")->volume, c.music);
    EXPECT_EQ(SettingsStore::Get().GetFloat("GameVolume"), c.music);
  }
}

}  // namespace
}  // namespace vantor
