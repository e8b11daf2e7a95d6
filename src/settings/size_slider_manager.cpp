// Size sliders stored in a JSON file: load or first-time defaults at start, save at every change.
#include "settings/size_slider_manager.h"

#include <nlohmann/json.hpp>

#include "common/listen.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/storage/app_data.h"
#include "settings/size_settings.h"

namespace vantor {

using namespace vt;

// Scales two objects by two sliders and keeps both slider values in one JSON file. Awake sets the
// ranges and subscribes; Start then loads the file, or applies and saves the defaults if there is
// none. From then on each slider change goes through its handler, which scales the target and
// saves both values together. Loading and resetting set the sliders without notifying, so they
// apply the scales themselves and a load never writes the file.
std::string SizeSliderManager::FilePath() const { return AppData::Get().PathOf(kFileName); }

void SizeSliderManager::Awake() {
  // Gives a slider its range and then the listener, in that order: if the new range moves the
  // value, this component does not hear it and cannot save over the file before Start has read it.
  // A missing slider yields listener id 0.
  auto subscribe = [&](Slider* s, float lo, float hi, void (SizeSliderManager::*fn)(float)) {
    if (!s) return 0;
    s->SetMinValue(lo);
    s->SetMaxValue(hi);
    return ListenWhileAlive(s->onValueChanged, this, fn);
  };
  listenerA_ = subscribe(sliderA.get(), minA, maxA, &SizeSliderManager::OnSliderAChanged);
  listenerB_ = subscribe(sliderB.get(), minB, maxB, &SizeSliderManager::OnSliderBChanged);
}

void SizeSliderManager::Start() {
  switch (Load()) {
    case Loaded::Yes:
    case Loaded::Unreadable:  // the scene's sizes stay and nothing is written
      return;
    case Loaded::NoFile:
      // Also queues the first write of the file, so that a later start has sizes to load.
      ResetToDefault();
      return;
  }
}

void SizeSliderManager::OnDestroy() {
  if (Slider* s = sliderA.get()) s->onValueChanged.RemoveListener(listenerA_);
  if (Slider* s = sliderB.get()) s->onValueChanged.RemoveListener(listenerB_);
}

void SizeSliderManager::OnSliderAChanged(float v) {
  ApplyScaleFromSlider(v, targetA.get());
  SaveSettings();
}

void SizeSliderManager::OnSliderBChanged(float v) {
  ApplyScaleFromSlider(v, targetB.get());
  SaveSettings();
}

// Uses the slider value itself as the scale, except at the default position, which stands for
// defaultScaleA or defaultScaleB. With defaultA 1 and defaultScaleA 1.2, a value of 1 gives scale
// 1.2 while 1.5 gives 1.5. Targets are told apart by pointer, and a null target is ignored.
void SizeSliderManager::ApplyScaleFromSlider(float sliderValue, GameObject* target) {
  if (!target) return;
  float s = sliderValue;
  if (target == targetA.get() && Approximately(sliderValue, defaultA))
    s = defaultScaleA;
  else if (target == targetB.get() && Approximately(sliderValue, defaultB))
    s = defaultScaleB;
  target->transform().SetLocalScale({s, s, s});
}

void SizeSliderManager::SaveSettings() {
  // Reads the sliders, not the targets, so the sliders must hold their new values before this is
  // called. A missing slider is written as 0.
  SizeSettings s{.sizeA = sliderA ? sliderA->value : 0, .sizeB = sliderB ? sliderB->value : 0};
  auto text = WriteSizeSettings(s);
  if (!text) {
    Log::Warning("SizeSliderManager: sizes not saved, a slider value is not a finite number");
    return;
  }
  // Every step of a drag rewrites the file; the writer thread keeps the disk's
  // flushes out of the frame, and a kill at any point leaves a whole file.
  AppData::Get().WriteSoon(kFileName, *text, kMaxFileBytes);
}

// Unlike Start, this does not fall back to the defaults when there is no file: sliders, scales and
// disk stay as they are.
bool SizeSliderManager::LoadSettings() { return Load() == Loaded::Yes; }

// Tells a missing file from one that is present but unusable, because Start may write defaults
// only in the first case. Sliders and targets are touched only after the whole text has been
// parsed, so a bad second size cannot leave the first one applied.
SizeSliderManager::Loaded SizeSliderManager::Load() {
  AppData& data = AppData::Get();
  if (!data.Exists(kFileName)) return Loaded::NoFile;
  auto r = data.Read(kFileName, kMaxFileBytes);
  SizeSettings s;
  std::string why, aside;
  const std::string name = kFileName;
  if (r.status == storage::ReadStatus::Missing) return Loaded::NoFile;  // gone since the check
  if (r.status != storage::ReadStatus::Ok) {
    // Not read is not known to be bad: it stays until a size changes.
    why = name + " " + r.error;
  } else if (!ReadSizeSettings(r.bytes, s, why)) {
    // Read and found damaged: kept aside before the next change replaces it.
    std::string cause;
    // An empty name means that nothing was kept; cause then goes into the log line.
    const std::string keptAs = data.KeepAside(name, cause);
    why = name + " is damaged (" + why + ")";
    aside = keptAs.empty() ? " (it cannot be kept aside: " + cause + ")" : " and the old file is kept as " + keptAs;
  } else {
    // Brings stored sizes into the current ranges. With the ranges 0.1 to 3, the file {"sizeA":5}
    // gives A 3, and B, being absent, reads as 0 and becomes 0.1.
    auto clamp = [](float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; };
    float a = clamp(s.sizeA, minA, maxA);
    float b = clamp(s.sizeB, minB, maxB);
    // Without notifying, since the change handlers would save the file that was just read.
    if (Slider* sl = sliderA.get()) sl->SetValueWithoutNotify(a);
    if (Slider* sl = sliderB.get()) sl->SetValueWithoutNotify(b);
    ApplyScaleFromSlider(a, targetA.get());
    ApplyScaleFromSlider(b, targetB.get());
    return Loaded::Yes;
  }
  Log::Warning("SizeSliderManager: " + why + "; the sizes stay as they are" + aside);
  return Loaded::Unreadable;
}

// Sets both sliders silently and saves once at the end; notifying would save after slider A alone,
// with B still at its old value.
void SizeSliderManager::ResetToDefault() {
  if (Slider* s = sliderA.get()) s->SetValueWithoutNotify(defaultA);
  if (Slider* s = sliderB.get()) s->SetValueWithoutNotify(defaultB);
  ApplyScaleFromSlider(defaultA, targetA.get());
  ApplyScaleFromSlider(defaultB, targetB.get());
  SaveSettings();
}

void SizeSliderManager::Register(TypeBuilder<SizeSliderManager>& t) {
  t.Field("sliderA", &SizeSliderManager::sliderA)
      .Field("sliderB", &SizeSliderManager::sliderB)
      .Field("targetA", &SizeSliderManager::targetA)
      .Field("targetB", &SizeSliderManager::targetB)
      .Field("minA", &SizeSliderManager::minA)
      .Field("maxA", &SizeSliderManager::maxA)
      .Field("defaultA", &SizeSliderManager::defaultA)
      .Field("minB", &SizeSliderManager::minB)
      .Field("maxB", &SizeSliderManager::maxB)
      .Field("defaultB", &SizeSliderManager::defaultB)
      .Field("defaultScaleA", &SizeSliderManager::defaultScaleA)
      .Field("defaultScaleB", &SizeSliderManager::defaultScaleB)
      .Method("OnSliderAChanged", &SizeSliderManager::OnSliderAChanged)
      .Method("OnSliderBChanged", &SizeSliderManager::OnSliderBChanged)
      .Method("SaveSettings", &SizeSliderManager::SaveSettings)
      .Method("LoadSettings", &SizeSliderManager::LoadSettings)
      .Method("ResetToDefault", &SizeSliderManager::ResetToDefault);
}

VT_REGISTER_COMPONENT(SizeSliderManager);

}  // namespace vantor
