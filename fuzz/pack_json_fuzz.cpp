// Card packs: any bytes as a pack's pack.json, checked and loaded as at start,
// then every card and form the checks let through created as the toy creates them.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "json_mutator.h"
#include "platform/core/world.h"
#include "platform/resources/card_packs.h"
#include "platform/resources/scene_io.h"

namespace {
const vantor_fuzz::fs::path& Packs() {
  static const vantor_fuzz::fs::path dir = [] {
    auto d = vantor_fuzz::RunFolder() / "packs";
    vantor_fuzz::fs::create_directories(d / "Fuzz/Image/Card");
    // One picture header, so a card can name a picture of its own pack.
    const uint8_t png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0,
                           0,    0,   16,  0,   0,    0,    16,   8,    6, 0, 0, 0,  0,   0,   0,   0};
    vantor_fuzz::WriteFile(d / "Fuzz/Image/Card/Fuzz.png", png, sizeof png);
    return d;
  }();
  return dir;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vantor_fuzz::Init();
  Packs();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vantor_fuzz::WriteFile(Packs() / "Fuzz/pack.json", data, size);
  vt::World w;
  vantor_fuzz::UseContentCopy();
  if (vt::CardPacks::Load({Packs().string()}) == 1) {
    vt::GameObject* holder = w.CreateObject("Holder");
    for (const auto& m : vt::Resources::Mounts())
      for (const auto& [path, text] : m.texts) (void)vt::Instantiate(path, &holder->transform());
    w.Frame();
  }
  return 0;
}
