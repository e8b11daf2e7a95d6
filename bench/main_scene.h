// The toy's Main scene loaded for a benchmark: its own content root,
// deterministic loads and stored settings in a throwaway folder, never the
// user's; optionally with the belt put on and a character on screen.
#pragma once

#include <string>

#include "belt/vantor_driver.h"
#include "platform/audio/audio_source.h"
#include "platform/core/world.h"
#include "platform/input/pointer_input.h"
#include "platform/resources/resources.h"
#include "platform/resources/scene_io.h"
#include "platform/storage/app_data.h"
#include "temp_folder.h"

namespace vt::bench {

// Loads Main into the current world; false when it did not load.
inline bool LoadMainScene() {
  Resources::SetRoot(VANTOR_SOURCE_DIR "/content");
  AudioSystem::Get().deterministicLoads = true;
  PointerInput::Get();
  AppData::Get().SetFolder(RunFolder());
  return SceneIO::LoadScene("Main");
}

// Main with the belt on; null when the scene or its belt controller is missing.
inline vantor::VantorDriver* LoadMainSceneWithBelt(World& world) {
  if (!LoadMainScene()) return nullptr;
  if (GameObject* belt = world.Find("Belt")) belt->SetActive(true);
  return vantor::VantorDriver::instance.get();
}

// Replaces the character on screen with a copy of "Prefabs/Character/" + name.
inline GameObject* PutOnScreen(vantor::VantorDriver& d, const std::string& name) {
  GameObject* hero = Instantiate("Prefabs/Character/" + name, &d.CharPos->transform());
  if (!hero) return nullptr;
  if (GameObject* old = d.curChar.get()) Destroy(old);
  d.curChar = Ref<GameObject>(hero);
  return hero;
}

}  // namespace vt::bench
