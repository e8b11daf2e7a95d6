// Two sliders over [0, 1] mapped piecewise-linearly onto a minimum, default and
// maximum scale of two objects; the raw slider values live in the settings store.
#pragma once

#include "common/types.h"
#include "platform/ui/slider.h"

namespace vantor {

class TwoObjectScaler : public Component {
 public:
  static constexpr const char* SaveKeyA = "ScaleSliderA";
  static constexpr const char* SaveKeyB = "ScaleSliderB";

  Ref<GameObject> objectA;
  Ref<Slider> sliderA;
  float minScaleA = 0.5f;
  float defaultScaleA = 1;
  float maxScaleA = 2;
  Ref<GameObject> objectB;
  Ref<Slider> sliderB;
  float minScaleB = 0.5f;
  float defaultScaleB = 1;
  float maxScaleB = 2;

  void Start() override;
  void OnDestroy() override;

  void OnSliderAChanged(float v);
  void OnSliderBChanged(float v);
  float SliderToScale(float v, float min, float def, float max) const;
  void ResetToDefault();

  static void Register(TypeBuilder<TwoObjectScaler>& t);

 private:
  int listenerA_ = 0, listenerB_ = 0;
};

}  // namespace vantor
