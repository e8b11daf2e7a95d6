// Template files: any bytes as Prefabs/Fuzz/A.json, created by path as the toy
// creates templates. Prefabs/Fuzz/B includes A, so an input that includes
// itself or B closes a cycle through real files.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "json_mutator.h"
#include "platform/core/world.h"
#include "platform/resources/scene_io.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vantor_fuzz::Init();
  std::ofstream(vantor_fuzz::ContentCopy() / "Prefabs/Fuzz/B.json")
      << R"({"name": "B", "children": [{"name": "Kid"}, {"template": "Prefabs/Fuzz/A"}]})";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vantor_fuzz::WriteFile(vantor_fuzz::ContentCopy() / "Prefabs/Fuzz/A.json", data, size);
  vt::SceneIO::ClearCache();
  vt::World w;
  vantor_fuzz::UseContentCopy();
  vt::GameObject* holder = w.CreateObject("Holder");
  if (vt::GameObject* o = vt::Instantiate("Prefabs/Fuzz/A", &holder->transform())) {
    (void)vt::SceneIO::Save(o, o);
    w.Frame();
  }
  (void)vt::Instantiate("Prefabs/Fuzz/B");
  return 0;
}
