// The card case's pages: one page of entries shown at a time, a horizontal
// swipe across the case turns to the next or the previous page, and the page
// marks (one per page, the current one lit) show only when there is more than
// one page. A press that does not travel a swipe's distance is left to the
// entry under it, so a tap or a short drag still picks a card; one on a page
// mark (within a fingertip of it) shows that mark's page.
#pragma once

#include <vector>

#include "common/types.h"

namespace vantor {

class CardCasePages : public Component {
 public:
  std::vector<Ref<GameObject>> pages;  // the pages of entries, in order
  Ref<GameObject> marks;               // its children are the page marks, one per page
  float swipeDistance = 160;           // screen pixels a press travels sideways to turn a page
  float markReach = 60;                // screen pixels from a mark's centre that a tap on it may land
  Color markOn{0.08f, 0.72f, 0.65f, 1};
  Color markOff{0.08f, 0.72f, 0.65f, 0.3f};
  int current = 0;  // the page shown

  void OnEnable() override;
  void Update() override;

  // Shows page `index` (clamped to the pages there are) and lights its mark.
  void ShowPage(int index);
  void NextPage() { ShowPage(current + 1); }
  void PreviousPage() { ShowPage(current - 1); }

  static void Register(TypeBuilder<CardCasePages>& t);

 private:
  // The page of the mark nearest `at` within markReach, or -1.
  int MarkAt(Vec2 at);

  bool tracking_ = false;  // a press began on the case and has not been released
  Vec2 pressAt_{0, 0};
};

}  // namespace vantor
