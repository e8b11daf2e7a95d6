// Sliders: value rules, the fill and handle layout, and pointer dragging.
#include "platform/ui/slider.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/ui/rect_transform.h"

namespace vt {

// ---------------------------------------------------------------- value

float Slider::Clamp(float v) const {
  // Compared one bound at a time, so a range given upside down still gives a bound.
  if (v < minValue)
    v = minValue;
  else if (v > maxValue)
    v = maxValue;
  if (wholeNumbers) v = std::nearbyint(v);  // half to even
  return v;
}

// SetValue and SetValueWithoutNotify differ only in the flag they pass here. The value is stored
// and the fill and handle are moved before listeners run, so a listener that reads the slider
// finds its new state.
void Slider::Set(float v, bool notify) {
  // NaN passes through Clamp untouched, because both comparisons with it are false, and would then
  // be stored as the value.
  if (std::isnan(v)) {
    Log::Warning("Slider '" + gameObject()->name() + "': ignored a value that is not a number");
    return;
  }
  float nv = Clamp(v);
  // Compared after clamping and rounding: with whole numbers in 0..10, a drag from 3.1 to 3.4
  // gives 3 both times and stays silent.
  if (nv == value) return;
  value = nv;
  UpdateVisuals();
  if (notify) onValueChanged.Invoke(value);
}

void Slider::SetValue(float v) { Set(v, true); }
void Slider::SetValueWithoutNotify(float v) { Set(v, false); }

float Slider::normalizedValue() const {
  if (Approximately(minValue, maxValue)) return 0;
  return Clamp01((value - minValue) / (maxValue - minValue));
}

void Slider::SetNormalizedValue(float t) { SetValue(Lerp(minValue, maxValue, t)); }

void Slider::SetMinValue(float v) {
  if (v == minValue) return;
  minValue = v;
  SetValue(value);
  UpdateVisuals();
}

void Slider::SetMaxValue(float v) {
  if (v == maxValue) return;
  maxValue = v;
  SetValue(value);
  // SetValue returns early when the value itself stays, yet its place on the track has moved:
  // value 5 goes from 0.5 to 0.25 when the maximum changes from 10 to 20.
  UpdateVisuals();
}

void Slider::SetWholeNumbers(bool on) {
  if (on == wholeNumbers) return;
  wholeNumbers = on;
  SetValue(value);
  UpdateVisuals();
}

// ---------------------------------------------------------------- layout

void Slider::UpdateVisuals() {
  float t = normalizedValue();
  int a = axis();
  if (GameObject* f = fillRect.get())
    if (auto* rt = f->GetComponent<RectTransform>()) {
      // Both axes are reset first, so a changed direction leaves no old anchor behind. At t = 0.3
      // a reversed horizontal fill then spans 0.7 to 1, an ordinary one 0 to 0.3.
      rt->anchorMin = {0, 0};
      rt->anchorMax = {1, 1};
      if (reversed())
        (a == 0 ? rt->anchorMin.x : rt->anchorMin.y) = 1 - t;
      else
        (a == 0 ? rt->anchorMax.x : rt->anchorMax.y) = t;
    }
  if (GameObject* h = handleRect.get())
    if (auto* rt = h->GetComponent<RectTransform>()) {
      rt->anchorMin = {0, 0};
      rt->anchorMax = {1, 1};
      float p = reversed() ? 1 - t : t;
      if (a == 0)
        rt->anchorMin.x = rt->anchorMax.x = p;
      else
        rt->anchorMin.y = rt->anchorMax.y = p;
    }
}

// Writes the value directly, so correcting it here does not invoke onValueChanged.
void Slider::Awake() {
  value = Clamp(value);  // scene data may hold a value outside its range
  UpdateVisuals();
}

void Slider::OnEnable() { UpdateVisuals(); }

// ---------------------------------------------------------------- pointer

RectTransform* Slider::TrackRect() const {
  // The anchors set in UpdateVisuals are fractions of the part's parent, so the pointer is
  // measured against that same parent, the handle's before the fill's.
  for (const Ref<GameObject>* part : {&handleRect, &fillRect})
    if (GameObject* p = part->get(); p && p->parent())
      if (auto* rt = p->parent()->GetComponent<RectTransform>()) return rt;
  return GetComponent<RectTransform>();
}

void Slider::DragTo(Vec2 screen) {
  RectTransform* track = TrackRect();
  if (!track) return;
  UIGeometry g = track->WorldGeometry();
  Rect r = g.ScreenRect();
  int a = axis();
  float len = a == 0 ? r.w : r.h;
  // A track with no length would make the division below meaningless.
  if (len <= 0) return;
  Vec2 p = screen - grabOffset_;
  float t = Clamp01(a == 0 ? (p.x - r.x) / r.w : (p.y - r.y) / r.h);
  // A mirrored track runs the other way on screen.
  if ((a == 0 ? g.scale.x : g.scale.y) < 0) t = 1 - t;
  SetNormalizedValue(reversed() ? 1 - t : t);
}

void Slider::OnPointerDown(const PointerEventData& e) {
  if (!IsInteractable()) return;
  dragging_ = true;
  grabOffset_ = {0, 0};
  // Pressing on the handle keeps it under the finger instead of jumping its centre there.
  if (GameObject* h = handleRect.get(); h && h->activeInHierarchy())
    if (auto* rt = h->GetComponent<RectTransform>()) {
      Rect hr = rt->GetWorldRect();
      if (hr.Contains(e.position)) {
        // A press 10 pixels right of the handle's centre keeps that offset, so a drag to 130 aims
        // the centre at 120. Returning here leaves the value alone until the pointer moves.
        grabOffset_ = e.position - hr.Center();
        return;
      }
    }
  DragTo(e.position);
}

void Slider::OnDrag(const PointerEventData& e) {
  // A press that was refused leaves dragging_ false, so its drags do nothing. Turning interactable
  // off during a drag freezes the value, while held() stays true until the release.
  if (!dragging_ || !IsInteractable()) return;
  DragTo(e.position);
}

void Slider::OnPointerUp(const PointerEventData&) { dragging_ = false; }

void Slider::Register(TypeBuilder<Slider>& t) {
  RegisterSelectableFields(t);
  t.Field("value", &Slider::value)
      .Field("minValue", &Slider::minValue)
      .Field("maxValue", &Slider::maxValue)
      .Field("wholeNumbers", &Slider::wholeNumbers)
      .Field("direction", &Slider::direction)
      .Field("fillRect", &Slider::fillRect)
      .Field("handleRect", &Slider::handleRect)
      .Field("onValueChanged", &Slider::onValueChanged)
      .Method("SetValue", &Slider::SetValue)
      .Method("SetValueWithoutNotify", &Slider::SetValueWithoutNotify);
}

VT_REGISTER_COMPONENT(Slider);

}  // namespace vt
