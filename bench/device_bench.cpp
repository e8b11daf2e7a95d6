// Logic cost of the toy's scene per frame (no drawing) while the completion
// device's final attack with all nine riders runs: nine announcements with
// their blinking buttons, nine summoned riders fading in, the closing light
// show; against the same scene with the device idle in the belt.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "belt/vantor_driver.h"
#include "device/zentab.h"
#include "device/zentab_button.h"
#include "main_scene.h"
#include "platform/audio/audio_source.h"
#include "platform/core/world.h"
#include "platform/input/box_collider_2d.h"
#include "platform/input/pointer_input.h"
#include "platform/render/sprite_renderer.h"
#include "platform/resources/resources.h"
#include "platform/resources/scene_io.h"

namespace {

const char* const kRiders[9] = {"ambrel", "corvane", "pellix", "sorin", "ulvane",
                                "wrenna", "torrak",  "jastro", "noctra"};
const char* const kTemplates[9] = {"Ambrel", "Corvane", "Pellix", "Sorin", "Ulvane",
                                   "Wrenna", "Torrak",  "Jastro", "Noctra"};

struct Toy {
  vt::World world;
  vantor::Zentab* z = nullptr;
  bool ok = false;

  vantor::ZentabButton* Button(vt::GameObject* parent, const std::string& name, vantor::KbuttonType kind, float x,
                               float y) {
    vt::GameObject* o = world.CreateObject(name, parent);
    o->transform().SetLocalPosition({x, y, 0});
    auto* sr = o->AddComponent<vt::SpriteRenderer>();
    sr->sprite = "Image/Zentab/Light/" + name;
    sr->color.a = 0;
    o->AddComponent<vt::BoxCollider2D>();
    auto* b = o->AddComponent<vantor::ZentabButton>();
    b->kbuttonType = kind;
    return b;
  }

  // The Main scene with the belt on, and a device wired in code (the scene's
  // device object has no buttons yet), shown, completed and seated in the belt.
  Toy() {
    vantor::VantorDriver* d = vt::bench::LoadMainSceneWithBelt(world);
    vt::GameObject* dev = d ? d->zentab->gameObject() : nullptr;
    if (!dev) return;
    z = d->zentab.get();
    for (int i = 0; i < 9; ++i) {
      auto* b = Button(dev, kRiders[i], vantor::KbuttonType::normal, 0, 0);
      b->Chars = std::string("Prefabs/Character/") + kTemplates[i];
      z->zentabbuttons.emplace_back(b);
      vt::GameObject* place = world.CreateObject(std::string("Place") + kTemplates[i]);
      place->transform().SetLocalPosition({-4.0f + i, 2, 0});
      z->PosList.emplace_back(place);
    }
    z->vantorButton = vt::Ref<vantor::ZentabButton>(Button(dev, "vantor", vantor::KbuttonType::vantor, 0, 0));
    z->fButton = vt::Ref<vantor::ZentabButton>(Button(dev, "F", vantor::KbuttonType::F, 0, 0));
    z->cButton = vt::Ref<vantor::ZentabButton>(Button(dev, "C", vantor::KbuttonType::C, 0, 0));
    z->zentabPos = vt::Ref<vt::GameObject>(world.CreateObject("ZentabPos"));
    dev->SetActive(true);
    world.Frame();
    z->Enter();
    world.Step(1.2);
    for (auto& b : z->zentabbuttons) b->Press();
    z->vantorButton->Press();
    world.Step(10);
    z->InBelt();
    world.Step(9);
    ok = z->zentabState == vantor::ZentabState::AfterHenshin;
  }
};

void Measure(benchmark::State& state, bool attack) {
  // Nine announcements of about 1.8 s after the 1.5 s call, then the 3.6 s show.
  const int frames = 60 * 22;
  double total = 0;
  for (auto _ : state) {
    Toy toy;
    if (!toy.ok) {
      state.SkipWithError("the device did not reach its seat in the belt");
      return;
    }
    if (attack) {
      for (auto& b : toy.z->zentabbuttons) b->Press();
      toy.z->fButton->Press();
    }
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) toy.world.Frame();
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    total += s;
    state.SetIterationTime(s / frames);
    if (attack && toy.z->PosList[8]->children().empty()) state.SkipWithError("the riders were not summoned");
  }
  state.counters["us_per_frame"] = total * 1e6 / (double(state.iterations()) * frames);
}

void BM_DeviceFrameSeated(benchmark::State& s) { Measure(s, false); }
void BM_DeviceFrameFinalAttackNineRiders(benchmark::State& s) { Measure(s, true); }
BENCHMARK(BM_DeviceFrameSeated)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(3);
BENCHMARK(BM_DeviceFrameFinalAttackNineRiders)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
