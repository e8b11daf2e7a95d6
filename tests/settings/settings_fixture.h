// Launches of a small scene on the toy fixture: each Launch is a fresh world
// over the same data folder, so two in a row act as two runs of the app.
#pragma once

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "platform/audio/audio_source.h"
#include "platform/resources/resources.h"
#include "platform/storage/app_data.h"
#include "platform/storage/settings_store.h"
#include "support/toy_fixture.h"

namespace vantor::testing {

class SettingsFixture : public ToyFixture {
 protected:
  // One run of the app: a world, the scene built and started (one frame).
  class Launch {
   public:
    Launch(SettingsFixture& f, const std::string& scene) : world_(std::make_unique<vt::World>()) {
      vt::AppData::Get().SetFolder(f.data().string());
      // Each world has its own content root and observer: this launch reads the
      // fixture's folder and reports its sounds to the fixture's recorders.
      vt::Resources::SetRoot(f.dir().string());
      world_->observer = f.world.observer;
      vt::AudioSystem::Get().deterministicLoads = true;
      ok = vt::SceneIO::BuildFromText(scene, "Scenes/Test.json", nullptr, true) != nullptr;
      world_->Frame();
    }
    ~Launch() { Quit(); }
    // A clean quit: everything destroyed, pending settings written.
    void Quit() { world_.reset(); }
    vt::World& world() { return *world_; }
    template <class T>
    T* Get(const std::string& path) {
      vt::GameObject* o = world_->Find(path);
      return o ? o->GetComponent<T>() : nullptr;
    }
    bool ok = false;

   private:
    std::unique_ptr<vt::World> world_;
  };

  std::filesystem::path data() const { return dir() / "data"; }
  void PutFile(const std::string& name, const std::string& bytes) {
    std::filesystem::create_directories(data());
    std::ofstream(data() / name, std::ios::binary) << bytes;
  }
  // Files as on the disk once every write handed to the writer is done.
  std::string GetFile(const std::string& name) const {
    if (vt::World::Exists()) vt::AppData::Get().Flush();
    std::ifstream in(data() / name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  bool HasFile(const std::string& name) const {
    if (vt::World::Exists()) vt::AppData::Get().Flush();
    return std::filesystem::exists(data() / name);
  }
  // The settings store's file as written at the last save ("" when there is none).
  std::string StoreFile() const { return GetFile(vt::SettingsStore::kFileName); }
};

}  // namespace vantor::testing
