// Scene data: any bytes as a scene file, built into a fresh world (templates
// from a copy of the content folder), then one frame run and the world cleared.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "json_mutator.h"
#include "platform/core/world.h"
#include "platform/resources/scene_io.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vantor_fuzz::Init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  vt::World w;
  vantor_fuzz::UseContentCopy();
  if (vt::SceneIO::BuildFromText(text, "Scenes/Fuzz.json", nullptr, true)) {
    w.Frame();
    (void)vt::SceneIO::SaveScene();
  }
  return 0;
}
