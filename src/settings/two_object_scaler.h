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

  Ref<GameObject> objectA;  // scaled by sliderA
  Ref<Slider> sliderA;      // its value maps onto objectA's scale range
  float minScaleA = 0.5f;   // uniform local scale factor
  float defaultScaleA = 1;  // uniform local scale factor
  float maxScaleA = 2;      // uniform local scale factor
  Ref<GameObject> objectB;  // scaled by sliderB
  Ref<Slider> sliderB;      // its value maps onto objectB's scale range
  float minScaleB = 0.5f;   // uniform local scale factor
  float defaultScaleB = 1;  // uniform local scale factor
  float maxScaleB = 2;      // uniform local scale factor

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
