// A slider: a value in [minValue, maxValue] shown by a fill and a handle, set
// by pressing or dragging along the track. onValueChanged hears each new value
// (a JSON number).
#pragma once

#include "platform/ui/selectable.h"

namespace vt {

class RectTransform;

class Slider : public Selectable {
 public:
  enum class Direction : int32_t { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

  float value = 0;                               // the current value, kept inside [minValue, maxValue]
  float minValue = 0;                            // value at the track's start; the slider's own scale, no unit
  float maxValue = 1;                            // value at the end of the track
  bool wholeNumbers = false;                     // round the value to whole numbers
  Direction direction = Direction::LeftToRight;  // which way the value grows along the track
  Ref<GameObject> fillRect;                      // stretched from the start of its parent to the value
  Ref<GameObject> handleRect;                    // moved along its parent to the value
  EventList onValueChanged;                      // called with the new value on each change

  // Clamped to the range and rounded (half to even) with wholeNumbers. No
  // notification when the value does not change.
  void SetValue(float v);
  void SetValueWithoutNotify(float v);

  float normalizedValue() const;  // 0..1 across the range; 0 for an empty range
  void SetNormalizedValue(float t);

  // Range changes keep the value inside the new range, notifying if it moves.
  void SetMinValue(float v);
  void SetMaxValue(float v);
  void SetWholeNumbers(bool on);

  void Awake() override;
  void OnEnable() override;
  void OnPointerDown(const PointerEventData& e) override;
  void OnDrag(const PointerEventData& e) override;
  void OnPointerUp(const PointerEventData& e) override;

  // Puts the fill and the handle where the value says.
  void UpdateVisuals();
  // A press on it has not been released yet.
  bool held() const { return dragging_; }

  static void Register(TypeBuilder<Slider>& t);

 private:
  void Set(float v, bool notify);
  float Clamp(float v) const;
  int axis() const { return direction == Direction::LeftToRight || direction == Direction::RightToLeft ? 0 : 1; }
  bool reversed() const { return direction == Direction::RightToLeft || direction == Direction::TopToBottom; }
  RectTransform* TrackRect() const;  // the rectangle a pointer position is measured against
  void DragTo(Vec2 screen);

  bool dragging_ = false;
  Vec2 grabOffset_;  // pointer minus handle centre when the press began on the handle
};

}  // namespace vt

VT_ENUM_NAMES(vt::Slider::Direction, "LeftToRight", "RightToLeft", "BottomToTop", "TopToBottom");
