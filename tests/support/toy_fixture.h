// A small world for the toy's tests: a fresh World, a temporary content folder
// that a test fills with sounds (of chosen lengths), templates and clips, and
// a recorder of every sound started on any audio channel.
#pragma once

#include <gtest/gtest.h>
#include <sndfile.h>
#include <stdlib.h>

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

namespace vantor::testing {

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
    std::string tmpl = (std::filesystem::temp_directory_path() / "vantor-toy-XXXXXX").string();
    if (mkdtemp(tmpl.data())) dir_ = tmpl;
    vt::Resources::SetRoot(dir_.string());
    vt::AudioSystem::Get().deterministicLoads = true;
    // Stored settings stay inside the test's own folder, never the user's.
    vt::AppData::Get().SetFolder((dir_ / "data").string());
    world.observer.onSound = [this](vt::Component& s, const std::string& path, double len) {
      sounds.push_back({world.time(), s.gameObject()->Path(), path, len});
    };
    world.observer.onSoundStop = [this](vt::Component& s) { stops.push_back(s.gameObject()->Path()); };
  }
  ~ToyFixture() override {
    // The recorders go before the world does; its last objects end unobserved.
    world.observer = {};
    world.Clear();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // A quiet tone of `seconds` at resource path `path` ("Audio/VantorDriver/open").
  void AddSound(const std::string& path, double seconds) {
    auto file = dir_ / (path + ".wav");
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
    auto file = dir_ / (path + ".json");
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

  const std::filesystem::path& dir() const { return dir_; }

  vt::World world;  // first: every other member may use it
  vt::LogCapture log;
  std::vector<SoundEvent> sounds;
  std::vector<std::string> stops;

 private:
  std::filesystem::path dir_;
};

}  // namespace vantor::testing
