// A small world for the toy's tests: a fresh World, a temporary content folder
// that a test fills with sounds (of chosen lengths), templates and clips, and
// recorders of every sound started on any audio channel and every animator
// trigger fired.
#pragma once

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/audio/audio_source.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/resources/resources.h"
#include "platform/resources/scene_io.h"
#include "platform/storage/app_data.h"
#include "support/temp_folder.h"
#include "support/trigger_recorder.h"
#include "support/world_time.h"

namespace vantor::testing {

using vt::testing::TriggerEvent;

struct SoundEvent {
  double t;
  std::string channel;
  std::string path;
  double length;
};

class ToyFixture : public ::testing::Test {
 protected:
  // The world comes first (it is the first member): the content folder, the
  // audio system and the observer below are all this world's own, so nothing
  // needs putting back afterwards.
  ToyFixture() {
    vt::Resources::SetRoot(dir_.str());
    vt::AudioSystem::Get().deterministicLoads = true;
    // Stored settings stay inside the test's own folder, never the user's.
    vt::AppData::Get().SetFolder((dir_ / "data").string());
    world.observer.onSound = [this](vt::Component& s, const std::string& path, double len) {
      sounds.push_back({world.time(), s.gameObject()->Path(), path, len});
    };
    world.observer.onSoundStop = [this](vt::Component& s) { stops.push_back(s.gameObject()->Path()); };
    vt::testing::RecordTriggers(world, triggers);
  }
  ~ToyFixture() override {
    // The recorders go before the world does; its last objects end unobserved.
    world.observer = {};
    world.Clear();
  }

  // A quiet tone of `seconds` at resource path `path` ("Audio/VantorDriver/open").
  void AddSound(const std::string& path, double seconds) {
    auto file = dir_.path() / (path + ".wav");
    std::filesystem::create_directories(file.parent_path());
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    std::vector<float> s(static_cast<size_t>(std::llround(seconds * 48000)));
    for (size_t i = 0; i < s.size(); ++i) s[i] = 0.1f * std::sin(i * 0.05f);
    SNDFILE* f = sf_open(file.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr);
    sf_writef_float(f, s.data(), static_cast<sf_count_t>(s.size()));
    sf_close(f);
  }

  // A text resource: a template, a scene or a clip ("Prefabs/Card/X" → X.json).
  void AddText(const std::string& path, const std::string& text) {
    auto file = dir_.path() / (path + ".json");
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
  }

  // Builds a scene from JSON text (the objects list form).
  bool LoadScene(const std::string& text) {
    return vt::SceneIO::BuildFromText(text, "Scenes/Test.json", nullptr, true) != nullptr;
  }

  // Sounds started since the last call, as paths.
  std::vector<std::string> TakeSoundPaths() {
    std::vector<std::string> out;
    for (auto& s : sounds) out.push_back(s.path);
    sounds.clear();
    return out;
  }

  // Runs frames until `seconds` more of world time have passed / the world's time reaches `t`.
  void StepFor(double seconds) { vt::testing::StepFor(world, seconds); }
  void StepTo(double t) { vt::testing::StepTo(world, t); }

  // Times at which `path` started, in order.
  std::vector<double> SoundTimes(const std::string& path) const {
    std::vector<double> out;
    for (auto& s : sounds)
      if (s.path == path) out.push_back(s.t);
    return out;
  }
  int SoundCount(const std::string& path) const { return static_cast<int>(SoundTimes(path).size()); }

  // Times at which `trigger` fired on `object`.
  std::vector<double> TriggerTimes(const std::string& object, const std::string& trigger) const {
    return vt::testing::TriggerTimes(triggers, trigger, [&](const std::string& p) { return Names(p, object); });
  }
  int TriggerCount(const std::string& object, const std::string& trigger) const {
    return static_cast<int>(TriggerTimes(object, trigger).size());
  }
  // The triggers fired on `object`, in order.
  std::vector<std::string> TriggersOn(const std::string& object) const {
    return vt::testing::TriggersOn(triggers, object);
  }
  // Whether a recorded `path` names `object`: the same path, unless a fixture says otherwise.
  virtual bool Names(const std::string& path, const std::string& object) const { return path == object; }

  const std::filesystem::path& dir() const { return dir_.path(); }

  vt::World world;  // first: every other member may use it
  vt::LogCapture log;
  std::vector<SoundEvent> sounds;
  std::vector<std::string> stops;
  std::vector<TriggerEvent> triggers;

 private:
  vt::testing::TempFolder dir_{"vantor-toy"};
};

}  // namespace vantor::testing
