// Two sliders whose values are the scales of two objects (the belt and the
// device), kept in "sizesettings.json" in the app data folder and rewritten at
// every change.
#pragma once

#include <string>

#include "common/types.h"
#include "platform/ui/slider.h"

namespace vantor {

class SizeSliderManager : public Component {
 public:
  static constexpr const char* kFileName = "sizesettings.json";
  static constexpr size_t kMaxFileBytes = 64 * 1024;

  Ref<Slider> sliderA;      // value = targetA's uniform local scale (defaultA gives defaultScaleA)
  Ref<Slider> sliderB;      // value = targetB's uniform local scale (defaultB gives defaultScaleB)
  Ref<GameObject> targetA;  // the object sized by sliderA
  Ref<GameObject> targetB;  // the object sized by sliderB
  float minA = 0.1f;        // slider value at the left end, a local scale factor
  float maxA = 3;           // slider value at the right end, a local scale factor
  float defaultA = 1;       // slider value of the reset position
  float minB = 0.1f;        // slider value at the left end, a local scale factor
  float maxB = 3;           // slider value at the right end, a local scale factor
  float defaultB = 1;       // slider value of the reset position
  float defaultScaleA = 1;  // uniform local scale at the slider's default value
  float defaultScaleB = 1;  // uniform local scale at the slider's default value

  std::string FilePath() const;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void OnSliderAChanged(float v);
  void OnSliderBChanged(float v);
  void ApplyScaleFromSlider(float sliderValue, GameObject* target);
  void SaveSettings();
  // False when there is no file, or (with one log line) when it cannot be read.
  bool LoadSettings();
  void ResetToDefault();

  static void Register(TypeBuilder<SizeSliderManager>& t);

 private:
  enum class Loaded { Yes, NoFile, Unreadable };
  Loaded Load();
  int listenerA_ = 0, listenerB_ = 0;
};

}  // namespace vantor
