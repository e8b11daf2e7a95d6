// Rectangle layout through the parent chain, and screen-to-rectangle points.
#include "platform/ui/rect_transform.h"

#include "platform/core/world.h"
#include "platform/ui/canvas.h"

namespace vt {

// Turns anchors, offsets and sizes into design pixels. UIGeometryOf climbs to the root canvas or
// the world root, which counts as the whole screen, and on the way back each RectTransform
// resolves itself against its parent's geometry. No result is kept, so every query repeats the
// walk, and Resolve may write local positions, so even a query can move transforms.
Rect UIGeometry::ScreenRect() const {
  Rect l = LocalRect();
  Vec2 a = LocalToScreen({l.x, l.y});
  Vec2 b = LocalToScreen({l.x + l.w, l.y + l.h});
  float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  return {x0, y0, std::max(a.x, b.x) - x0, std::max(a.y, b.y) - y0};
}

UIGeometry UIGeometry::Screen() {
  UIGeometry g;
  g.size = {float(kDesignWidth), float(kDesignHeight)};
  g.pivot = {0.5f, 0.5f};
  g.origin = {kDesignWidth * 0.5f, kDesignHeight * 0.5f};
  return g;
}

UIGeometry RectTransform::Resolve(const UIGeometry& parent) {
  Rect pr = parent.LocalRect();
  Vec2 aMin{pr.x + anchorMin.x * pr.w, pr.y + anchorMin.y * pr.h};
  Vec2 aMax{pr.x + anchorMax.x * pr.w, pr.y + anchorMax.y * pr.h};
  Vec2 anchorRef{aMin.x + (aMax.x - aMin.x) * pivot.x, aMin.y + (aMax.y - aMin.y) * pivot.y};

  // Reconcile with the transform: whichever side changed since the last write wins.
  Vec3 lp = transform().localPosition();
  // The first resolve has no earlier write to compare with, so anchoredPosition wins. It also wins
  // later if both sides changed.
  if (synced_) {
    bool movedOutside = lp.x != writtenLocal_.x || lp.y != writtenLocal_.y;
    bool movedHere = anchoredPosition != writtenAnchored_;
    if (movedOutside && !movedHere) anchoredPosition = Vec2{lp.x, lp.y} - anchorRef;
  }
  Vec2 local = anchorRef + anchoredPosition;
  // Only x and y belong to the layout; z is passed through.
  if (lp.x != local.x || lp.y != local.y) transform().SetLocalPosition({local.x, local.y, lp.z});
  synced_ = true;
  writtenLocal_ = local;
  writtenAnchored_ = anchoredPosition;

  Vec3 s = transform().localScale();
  UIGeometry g;
  // Anchors 0 and 1 in a parent 200 wide with sizeDelta -20 give 180; equal anchors give sizeDelta
  // alone.
  g.size = {(anchorMax.x - anchorMin.x) * pr.w + sizeDelta.x, (anchorMax.y - anchorMin.y) * pr.h + sizeDelta.y};
  g.pivot = pivot;
  g.origin = parent.LocalToScreen(local);
  g.scale = {parent.scale.x * s.x, parent.scale.y * s.y};
  return g;
}

UIGeometry UIGeometryOf(GameObject* o) {
  if (!o || o == World::Get().root()) return UIGeometry::Screen();
  // A root canvas is the screen whatever its own RectTransform says; a nested one is placed like
  // any element.
  if (auto* c = o->GetComponent<Canvas>(); c && c->isRootCanvas()) return UIGeometry::Screen();
  UIGeometry parent = UIGeometryOf(o->parent());
  if (auto* rt = o->GetComponent<RectTransform>()) return rt->Resolve(parent);
  return parent;
}

UIGeometry RectTransform::WorldGeometry() { return UIGeometryOf(gameObject()); }
Rect RectTransform::GetWorldRect() { return WorldGeometry().ScreenRect(); }
Rect RectTransform::rect() { return WorldGeometry().LocalRect(); }

void RectTransform::Register(TypeBuilder<RectTransform>& t) {
  t.Field("anchorMin", &RectTransform::anchorMin)
      .Field("anchorMax", &RectTransform::anchorMax)
      .Field("pivot", &RectTransform::pivot)
      .Field("anchoredPosition", &RectTransform::anchoredPosition)
      .Field("sizeDelta", &RectTransform::sizeDelta);
}

VT_REGISTER_COMPONENT(RectTransform);

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(RectTransform* rect, Vec2 screenPoint, Vec2& local) {
  if (!rect) return false;
  UIGeometry g = rect->WorldGeometry();
  // A zero scale cannot be inverted. Otherwise, origin 400 and scale 2 turn screen x 500 into
  // local 50.
  if (g.scale.x == 0 || g.scale.y == 0) return false;
  local = {(screenPoint.x - g.origin.x) / g.scale.x, (screenPoint.y - g.origin.y) / g.scale.y};
  return true;
}

}  // namespace vt
