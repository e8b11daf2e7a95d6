// Settings: one step of a size slider with its file write (atomic replace,
// flushed to the disk), and the Main scene's start with a full set of stored
// values against none.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "platform/audio/audio_source.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/input/pointer_input.h"
#include "platform/resources/resources.h"
#include "platform/resources/scene_io.h"
#include "platform/storage/app_data.h"
#include "platform/storage/nrbf.h"
#include "platform/ui/slider.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

using vt::bench::TempFolder;

// The stored values of a user who has changed everything.
void PutFullSet(const fs::path& dir) {
  std::ofstream(dir / "sizesettings.json", std::ios::binary) << R"({"sizeA":1.75,"sizeB":0.5})";
  std::ofstream(dir / "settings.json", std::ios::binary)
      << R"({"GameVolume":0.3,"LoopToggleState":1,"ScaleSliderA":0.8,"ScaleSliderB":0.25,"ToggleState":1})";
  std::ofstream(dir / "imageData.dat", std::ios::binary) << vt::nrbf::WriteStringRoot("Reef");
}

// One world with the size sliders over a temporary data folder.
struct Sizes {
  TempFolder data{"vantor-bench"};
  vt::World world;
  vt::Slider* slider = nullptr;
  Sizes() {
    vt::Resources::SetRoot(VANTOR_SOURCE_DIR "/content");
    vt::AppData::Get().SetFolder(data.str());
    const char* scene = R"({"objects":[
      {"name":"A","components":[{"type":"Slider"}]}, {"name":"B","components":[{"type":"Slider"}]},
      {"name":"Belt"}, {"name":"Device"},
      {"name":"Sizes","components":[{"type":"SizeSliderManager","sliderA":"A","sliderB":"B",
        "targetA":"Belt","targetB":"Device"}]}]})";
    if (!vt::SceneIO::BuildFromText(scene, "Scenes/Bench.json", nullptr, true)) return;
    world.Frame();
    slider = world.Find("A")->GetComponent<vt::Slider>();
  }
};

// What a drag step costs the frame: scale applied, the file's text made and
// handed to the writer thread (which replaces the file atomically meanwhile).
void BM_SizeSliderStep(benchmark::State& state) {
  Sizes s;
  if (!s.slider) return state.SkipWithError("scene did not build");
  float v = 1.0f;
  for (auto _ : state) {
    v = v > 2.9f ? 0.2f : v + 0.013f;  // one drag step: a new value each time
    s.slider->SetValue(v);
  }
  vt::AppData::Get().Flush();
  state.counters["goal_ms"] = 2.0;
}
BENCHMARK(BM_SizeSliderStep)->Unit(benchmark::kMillisecond)->MinTime(0.5);

// The same step waited for until its file is on the disk (temp file, fsync,
// rename, fsync of the folder): the latency of one durable write.
void BM_SizeSliderStepUntilOnDisk(benchmark::State& state) {
  Sizes s;
  if (!s.slider) return state.SkipWithError("scene did not build");
  float v = 1.0f;
  for (auto _ : state) {
    v = v > 2.9f ? 0.2f : v + 0.013f;
    s.slider->SetValue(v);
    vt::AppData::Get().Flush();
  }
}
BENCHMARK(BM_SizeSliderStepUntilOnDisk)->Unit(benchmark::kMillisecond)->MinTime(0.5);

// From an empty world to the first frame of the Main scene, stored values read and applied.
void BM_StartMainScene(benchmark::State& state) {
  const bool full = state.range(0) != 0;
  TempFolder data{"vantor-bench"};
  vt::LogCapture quiet;
  for (auto _ : state) {
    state.PauseTiming();
    data.Clear();
    if (full) PutFullSet(data.path());
    vt::SceneIO::ClearCache();
    state.ResumeTiming();
    {
      vt::World world;
      // The root, the audio system and the data folder belong to the world.
      vt::Resources::SetRoot(VANTOR_SOURCE_DIR "/content");
      vt::AudioSystem::Get().deterministicLoads = true;
      vt::AppData::Get().SetFolder(data.str());
      vt::PointerInput::Get();
      if (!vt::SceneIO::LoadScene("Main")) {
        state.SkipWithError("the Main scene did not load");
        return;
      }
      world.Frame();
      state.PauseTiming();  // the quit (and its writes) is not part of the start
    }
    state.ResumeTiming();
  }
  state.SetLabel(full ? "full set of stored values" : "nothing stored (first launch)");
}
BENCHMARK(BM_StartMainScene)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
