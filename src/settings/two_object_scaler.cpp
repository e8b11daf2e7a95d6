// Slider-to-scale mapping with the slider values kept in the settings store.
#include "settings/two_object_scaler.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "common/listen.h"
#include "platform/core/registry.h"
#include "platform/storage/settings_store.h"

namespace vantor {

using namespace vt;

namespace {
// Turns two slider positions into uniform scales for two objects and remembers the positions.
// Start restores the sliders, subscribes, then calls both handlers once so that the objects match.
// After that a slider change runs its handler, which maps the value through SliderToScale, scales
// the object and stores the value. An object that is missing is skipped, but its slider value is
// still stored.
void SetUniformScale(GameObject* o, float s) {
  if (o) o->transform().SetLocalScale({s, s, s});
}
}  // namespace

float TwoObjectScaler::SliderToScale(float v, float min, float def, float max) const {
  if (v < 0.5f) {
    float t = std::clamp(2 * v, 0.0f, 1.0f);
    return min + t * (def - min);
  }
  float t = std::clamp((v - 0.5f) * 2, 0.0f, 1.0f);
  return def + t * (max - def);
}

void TwoObjectScaler::Start() {
  SettingsStore& store = SettingsStore::Get();
  // Restored first: the sliders' other listeners hear it, this component not yet.
  if (Slider* s = sliderA.get()) s->SetValue(store.GetFloat(SaveKeyA, 0.5f));
  if (Slider* s = sliderB.get()) s->SetValue(store.GetFloat(SaveKeyB, 0.5f));
  if (Slider* s = sliderA.get())
    listenerA_ = ListenWhileAlive(s->onValueChanged, this, &TwoObjectScaler::OnSliderAChanged);
  if (Slider* s = sliderB.get())
    listenerB_ = ListenWhileAlive(s->onValueChanged, this, &TwoObjectScaler::OnSliderBChanged);
  // Called directly because the values were set before the listeners were added, so the objects
  // have not been scaled yet.
  if (Slider* s = sliderA.get()) OnSliderAChanged(s->value);
  if (Slider* s = sliderB.get()) OnSliderBChanged(s->value);
}

void TwoObjectScaler::OnDestroy() {
  if (Slider* s = sliderA.get()) s->onValueChanged.RemoveListener(listenerA_);
  if (Slider* s = sliderB.get()) s->onValueChanged.RemoveListener(listenerB_);
}

void TwoObjectScaler::OnSliderAChanged(float v) {
  SetUniformScale(objectA.get(), SliderToScale(v, minScaleA, defaultScaleA, maxScaleA));
  // The raw slider value is stored, not the scale, so the handle returns to its place even if the
  // scale limits are changed.
  SettingsStore::Get().SetFloat(SaveKeyA, v);
}

void TwoObjectScaler::OnSliderBChanged(float v) {
  SetUniformScale(objectB.get(), SliderToScale(v, minScaleB, defaultScaleB, maxScaleB));
  SettingsStore::Get().SetFloat(SaveKeyB, v);
}

// Moves the sliders to the middle, where the scale is the default; the listeners added in Start do
// the scaling and storing.
void TwoObjectScaler::ResetToDefault() {
  if (Slider* s = sliderA.get()) s->SetValue(0.5f);
  if (Slider* s = sliderB.get()) s->SetValue(0.5f);
}

void TwoObjectScaler::Register(TypeBuilder<TwoObjectScaler>& t) {
  t.Field("objectA", &TwoObjectScaler::objectA)
      .Field("sliderA", &TwoObjectScaler::sliderA)
      .Field("minScaleA", &TwoObjectScaler::minScaleA)
      .Field("defaultScaleA", &TwoObjectScaler::defaultScaleA)
      .Field("maxScaleA", &TwoObjectScaler::maxScaleA)
      .Field("objectB", &TwoObjectScaler::objectB)
      .Field("sliderB", &TwoObjectScaler::sliderB)
      .Field("minScaleB", &TwoObjectScaler::minScaleB)
      .Field("defaultScaleB", &TwoObjectScaler::defaultScaleB)
      .Field("maxScaleB", &TwoObjectScaler::maxScaleB)
      .Method("OnSliderAChanged", &TwoObjectScaler::OnSliderAChanged)
      .Method("OnSliderBChanged", &TwoObjectScaler::OnSliderBChanged)
      .Method("ResetToDefault", &TwoObjectScaler::ResetToDefault);
}

VT_REGISTER_COMPONENT(TwoObjectScaler);

}  // namespace vantor
