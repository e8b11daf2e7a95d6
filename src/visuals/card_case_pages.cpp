// The swipe is read from the pointer's button state each frame rather than from
// the case's own press events: a press lands on the entry under the finger,
// which keeps its tap, and the case still sees the whole gesture.
#include "visuals/card_case_pages.h"

#include <algorithm>
#include <cmath>

#include "platform/core/registry.h"
#include "platform/input/pointer_input.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

namespace vantor {

using namespace vt;

void CardCasePages::OnEnable() {
  tracking_ = false;
  ShowPage(current);
}

void CardCasePages::ShowPage(int index) {
  const int count = int(pages.size());
  current = count == 0 ? 0 : std::clamp(index, 0, count - 1);
  for (int i = 0; i < count; ++i)
    if (GameObject* p = pages[i].get()) p->SetActive(i == current);
  GameObject* m = marks.get();
  if (!m) return;
  m->SetActive(count > 1);
  int i = 0;
  for (GameObject* mark : m->children()) {
    mark->SetActive(i < count);
    if (Graphic* g = mark->GetComponent<Graphic>()) g->color = i == current ? markOn : markOff;
    ++i;
  }
}

void CardCasePages::Update() {
  PointerInput& input = PointerInput::Get();
  if (input.ButtonDown()) {
    pressAt_ = input.Position();
    const GameObject* under = input.TargetAt(pressAt_).object;
    tracking_ = under && under->IsWithin(gameObject());
  }
  if (!input.ButtonUp() || !tracking_) return;
  tracking_ = false;
  Vec2 moved = input.Position() - pressAt_;
  // Mostly sideways and far enough; a finger to the left brings the next page.
  if (std::fabs(moved.x) < swipeDistance || std::fabs(moved.x) < 2 * std::fabs(moved.y)) {
    // Not a swipe: a tap that began and ended on a page mark shows its page.
    const int from = MarkAt(pressAt_);
    if (from >= 0 && from == MarkAt(input.Position())) ShowPage(from);
    return;
  }
  ShowPage(moved.x < 0 ? current + 1 : current - 1);
}

int CardCasePages::MarkAt(Vec2 at) {
  GameObject* m = marks.get();
  if (!m || !m->activeInHierarchy()) return -1;
  int best = -1, i = 0;
  float bestDistance = markReach;
  for (GameObject* mark : m->children()) {
    RectTransform* r = mark->GetComponent<RectTransform>();
    if (r && mark->activeInHierarchy() && i < int(pages.size())) {
      Vec2 d = r->GetWorldRect().Center() - at;
      float distance = std::max(std::fabs(d.x), std::fabs(d.y));
      if (distance <= bestDistance) {
        bestDistance = distance;
        best = i;
      }
    }
    ++i;
  }
  return best;
}

void CardCasePages::Register(TypeBuilder<CardCasePages>& t) {
  t.Field("pages", &CardCasePages::pages)
      .Field("marks", &CardCasePages::marks)
      .Field("swipeDistance", &CardCasePages::swipeDistance)
      .Field("markReach", &CardCasePages::markReach)
      .Field("markOn", &CardCasePages::markOn)
      .Field("markOff", &CardCasePages::markOff)
      .Field("current", &CardCasePages::current)
      .Method("ShowPage", &CardCasePages::ShowPage)
      .Method("NextPage", &CardCasePages::NextPage)
      .Method("PreviousPage", &CardCasePages::PreviousPage);
}

VT_REGISTER_COMPONENT(CardCasePages);

}  // namespace vantor
