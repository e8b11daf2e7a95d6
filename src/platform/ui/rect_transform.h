// Interface rectangles: anchors, pivot, position and size relative to the
// parent rectangle, resolved to design pixels (origin bottom-left) through the
// parent chain up to the canvas, which covers the whole design screen.
#pragma once

#include "platform/core/registry.h"

namespace vt {

// An element's placement on screen: its pivot in design pixels, the scale
// from its local units to pixels, and its size in local units.
struct UIGeometry {
  Vec2 origin;       // screen position of the pivot
  Vec2 scale{1, 1};  // local units -> design pixels (the local scales multiplied down the chain)
  Vec2 size;         // local units
  Vec2 pivot{0.5f, 0.5f};

  // The rectangle in local units, relative to the pivot.
  Rect LocalRect() const { return {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y}; }
  // The rectangle in design pixels; a negative scale mirrors it, the result is never inside out.
  Rect ScreenRect() const;
  Vec2 LocalToScreen(Vec2 local) const { return {origin.x + local.x * scale.x, origin.y + local.y * scale.y}; }

  // The whole design screen, as the canvas sees it.
  static UIGeometry Screen();
};

class RectTransform : public Component {
 public:
  Vec2 anchorMin{0.5f, 0.5f};   // lower-left anchor as a fraction (0 to 1) of the parent rectangle
  Vec2 anchorMax{0.5f, 0.5f};   // upper-right anchor as a fraction (0 to 1) of the parent rectangle
  Vec2 pivot{0.5f, 0.5f};       // the point placed and scaled about, as a fraction (0 to 1) of this rectangle
  Vec2 anchoredPosition{0, 0};  // pivot from the anchors' reference point; parent's local units
  Vec2 sizeDelta{100, 100};     // size beyond the anchors' span; local units before this object's scale

  // The rectangle in design pixels. Uses the object's local scale and every
  // parent rectangle up to the canvas; an object not under a canvas is placed
  // as if it were.
  Rect GetWorldRect();
  // The rectangle in this element's own units, relative to its pivot.
  Rect rect();
  UIGeometry WorldGeometry();

  // Places this element inside a parent of known geometry. The object's local
  // position follows anchoredPosition; a local position set from outside
  // (a tween, a script) is taken back into anchoredPosition here.
  UIGeometry Resolve(const UIGeometry& parent);

  static void Register(TypeBuilder<RectTransform>& t);

 private:
  bool synced_ = false;
  Vec2 writtenLocal_;     // the local position last written to the transform
  Vec2 writtenAnchored_;  // anchoredPosition when it was written
};

// Geometry of any object: a canvas at the root is the screen, an object with
// a RectTransform is placed by it, and one without passes its parent's through.
UIGeometry UIGeometryOf(GameObject* o);

class RectTransformUtility {
 public:
  // The screen point in the rectangle's own units, relative to its pivot.
  // False (and local untouched) when the rectangle has a zero scale.
  static bool ScreenPointToLocalPointInRectangle(RectTransform* rect, Vec2 screenPoint, Vec2& local);
};

}  // namespace vt
