// The Main scene from content/ in a world of the test's own, with the real input
// path through the main camera and the sounds it plays; shared by the scene tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "belt/card_initer.h"
#include "belt/character.h"
#include "belt/set_belt.h"
#include "belt/vantor_card.h"
#include "belt/vantor_driver.h"
#include "belt/vantor_effect.h"
#include "common/ui_manager.h"
#include "device/zentab.h"
#include "input/axis_constrained_dragger.h"
#include "input/linked_dragger_3_objects.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/core/log.h"
#include "platform/input/box_collider_2d.h"
#include "platform/input/pointer_input.h"
#include "platform/render/camera.h"
#include "platform/render/post_volume.h"
#include "platform/render/sprite_mask.h"
#include "platform/render/sprite_renderer.h"
#include "platform/resources/resources.h"
#include "platform/resources/scene_io.h"
#include "platform/storage/settings_store.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/styled_text.h"
#include "platform/ui/text.h"
#include "platform/ui/toggle.h"
#include "run_vantor.h"
#include "services/camera_shake.h"
#include "services/sound_manager.h"
#include "services/tip.h"
#include "support/temp_folder.h"

namespace vantor::scene_testing {

using namespace vt;
namespace fs = std::filesystem;
using vt::testing::RunVantor;
using vt::testing::VantorRun;

inline const std::string kContent = VANTOR_SOURCE_DIR "/content";

// Template names of one folder under Prefabs/, sorted.
inline std::vector<std::string> TemplateNames(const std::string& folder) {
  std::vector<std::string> v;
  for (auto& e : fs::directory_iterator(kContent + "/Prefabs/" + folder))
    if (e.path().extension() == ".json") v.push_back(e.path().stem().string());
  std::sort(v.begin(), v.end());
  return v;
}

inline bool HasTemplate(const std::string& path) { return fs::is_regular_file(kContent + "/" + path + ".json"); }
inline bool HasPicture(const std::string& path) {
  return Resources::Resolve(path, ResourceKind::Picture, false).has_value();
}
inline bool HasSound(const std::string& path) {
  return Resources::Resolve(path, ResourceKind::Sound, false).has_value();
}

// Width and height of a PNG, from its header.
inline Vec2 PngSize(const std::string& resource) {
  std::ifstream in(kContent + "/" + resource + ".png", std::ios::binary);
  unsigned char h[24] = {};
  in.read(reinterpret_cast<char*>(h), sizeof h);
  auto be = [&](int i) { return float((h[i] << 24) | (h[i + 1] << 16) | (h[i + 2] << 8) | h[i + 3]); };
  return {be(16), be(20)};
}

inline void Walk(GameObject* o, const std::function<void(GameObject*)>& fn) {
  fn(o);
  for (GameObject* c : o->children()) Walk(c, fn);
}

template <class T>
inline std::vector<T*> AllOf(GameObject* top) {
  std::vector<T*> out;
  Walk(top, [&](GameObject* o) {
    for (T* c : o->GetComponents<T>()) out.push_back(c);
  });
  return out;
}

inline bool AngleNear(float a, float b) { return std::fabs(std::remainder(a - b, 360.0f)) < 0.5f; }

// One listener as "Type.Method@target-name", for readable comparisons.
inline std::vector<std::string> Listeners(const EventList& e) {
  std::vector<std::string> v;
  for (auto& l : e.listeners)
    v.push_back(l.component + "." + l.method + "@" + (l.target ? l.target->name() : std::string("<none>")));
  return v;
}

class ContentTest : public ::testing::Test {
 protected:
  ContentTest() {
    Resources::SetRoot(kContent);  // this world's own root
    world.observer.onSound = [this](Component&, const std::string& path, double) { sounds.push_back(path); };
    // The scene's settings read and write a folder of the test's own, never the user's.
    AppData::Get().SetFolder(data_.str());
  }
  ~ContentTest() override {
    world.observer = {};
    world.Clear();
    World::Get().Service<StorageService>().store.Save();
  }

  // Warnings and errors logged so far, one a line.
  std::string Problems() const {
    std::string s;
    for (auto& l : log.lines())
      if (l.level != LogLevel::Info) s += std::string(LogLevelName(l.level)) + ": " + l.text + "\n";
    return s;
  }

  bool LoadMain() {
    if (!SceneIO::LoadScene("Main")) return false;
    driver = VantorDriver::instance.get();
    return driver != nullptr;
  }

  GameObject* Find(const std::string& path) const { return world.Find(path); }

  // Every template, created under an inactive shelf so nothing of it runs.
  std::vector<GameObject*> Shelve() {
    GameObject* shelf = world.CreateObject("Shelf");
    shelf->SetActive(false);
    std::vector<GameObject*> made;
    for (const char* folder : {"Card", "Character"})
      for (const std::string& n : TemplateNames(folder))
        if (GameObject* o = SceneIO::Instantiate(std::string("Prefabs/") + folder + "/" + n, &shelf->transform()))
          made.push_back(o);
    return made;
  }

  // The real input path, in world units through the main camera.
  Vec2 Screen(Vec3 w) const { return Camera::main->WorldToScreenPoint(w).xy(); }
  void PressAt(Vec2 s) {
    PointerInput::Get().PointerDown(s, 0, true);
    world.Frame();
  }
  void ReleaseAt(Vec2 s) {
    PointerInput::Get().PointerUp(s, 0, true);
    world.Frame();
  }
  void TapAt(Vec2 s) {
    PressAt(s);
    ReleaseAt(s);
  }
  void Tap(GameObject* o) { TapAt(Screen(o->transform().position())); }
  void TapUi(GameObject* o) { TapAt(o->GetComponent<RectTransform>()->GetWorldRect().Center()); }
  // Press at `from`, slide by (dx, dy) screen pixels over eight frames, release.
  void Swipe(Vec2 from, float dx, float dy) {
    PressAt(from);
    Vec2 s = from;
    for (int i = 1; i <= 8; ++i) {
      s = from + Vec2{dx, dy} * (float(i) / 8);
      PointerInput::Get().PointerMove(s, 0, true);
      world.Frame();
    }
    ReleaseAt(s);
  }
  // Press on `o`, move by (dx, dy) world units over `steps` frames, release.
  void Drag(GameObject* o, float dx, float dy, int steps = 12) { DragFrom(o->transform().position(), dx, dy, steps); }
  // The same from a world point.
  void DragFrom(Vec3 start, float dx, float dy, int steps = 12) {
    PressAt(Screen(start));
    Vec2 s;
    for (int i = 1; i <= steps; ++i) {
      s = Screen(start + Vec3{dx, dy, 0} * (float(i) / steps));
      PointerInput::Get().PointerMove(s, 0, true);
      world.Frame();
    }
    ReleaseAt(s);
  }
  int Count(const std::string& sound) const { return int(std::count(sounds.begin(), sounds.end(), sound)); }

  vt::testing::TempFolder data_{"vantor-content"};
  World world;
  LogCapture log;
  VantorDriver* driver = nullptr;
  std::vector<std::string> sounds;
};

}  // namespace vantor::scene_testing
