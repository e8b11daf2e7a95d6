// Entries are made like the bundled ones (a CardIniter named after the card, its
// icon a button that calls it), each in the slot the first page has at the same
// place, so the grid looks the same on every page.
#include "visuals/pack_card_entries.h"

#include <nlohmann/json.hpp>

#include "platform/core/component_log.h"
#include "platform/core/registry.h"
#include "platform/resources/card_packs.h"
#include "platform/resources/scene_io.h"
#include "platform/ui/rect_transform.h"
#include "visuals/card_case_pages.h"

namespace vantor {

using namespace vt;

namespace {

json Rect(Vec2 at, Vec2 size, bool stretch) {
  return {{"type", "RectTransform"},
          {"anchorMin", stretch ? json{0, 0} : json{0.5, 0.5}},
          {"anchorMax", stretch ? json{1, 1} : json{0.5, 0.5}},
          {"anchoredPosition", {at.x, at.y}},
          {"sizeDelta", {size.x, size.y}}};
}

// An entry as the bundled case has them; `self` is the entry's path from the root of what is built.
json Entry(const PackCard& card, Vec2 at, Vec2 size, const std::string& self) {
  json icon = {{"name", "Icon"},
               {"components",
                {Rect({0, 0}, {0, 0}, true),
                 {{"type", "Image"}, {"sprite", card.picture}, {"raycastTarget", true}},
                 {{"type", "Button"}, {"onClick", {{{"target", self}, {"method", "CardIniter.InitCard"}}}}}}}};
  return {{"name", card.name}, {"components", {Rect(at, size, false), {{"type", "CardIniter"}}}}, {"children", {icon}}};
}

}  // namespace

void PackCardEntries::Start() { AddEntries(); }

void PackCardEntries::AddEntries() {
  const auto& cards = CardPacks::Cards();
  if (cards.empty()) return;
  GameObject* panel = cardCase.get();
  CardCasePages* pages = panel ? panel->GetComponent<CardCasePages>() : nullptr;
  GameObject* first = pages && !pages->pages.empty() ? pages->pages.front().get() : nullptr;
  if (!first || first->children().empty()) {
    ComponentLog::Warning(*this,
                          "no card case with a first page of entries (set PackCardEntries.cardCase to the "
                          "panel with its CardCasePages); pack cards are not shown");
    return;
  }
  // The slots of the grid, from the first page's entries.
  std::vector<Vec2> slots;
  Vec2 size{0, 0};
  for (GameObject* e : first->children())
    if (RectTransform* r = e->GetComponent<RectTransform>()) {
      slots.push_back(r->anchoredPosition);
      size = r->sizeDelta;
    }
  size_t have = 0;
  for (auto& p : pages->pages)
    if (GameObject* g = p.get()) have += g->children().size();
  // Cards already in the case (a second call) are not added twice.
  std::vector<const PackCard*> todo;
  for (const PackCard& c : cards) {
    bool there = false;
    for (auto& p : pages->pages)
      if (GameObject* g = p.get())
        for (GameObject* e : g->children()) there = there || e->name() == c.name;
    if (!there) todo.push_back(&c);
  }
  const size_t perPage = slots.size();
  size_t i = 0;
  while (i < todo.size()) {
    size_t slot = have % perPage;
    // The last page while it has room, else a new one.
    GameObject* page = slot != 0 ? pages->pages.back().get() : nullptr;
    json entries = json::array();
    for (; i < todo.size() && slot < perPage; ++i, ++slot, ++have)
      entries.push_back(Entry(*todo[i], slots[slot], size, page ? "" : todo[i]->name));
    if (page) {
      for (auto& e : entries) SceneIO::BuildFromText(e.dump(), "pack card entry", page, false);
    } else {
      json grid = {{"name", "Grid" + std::to_string(pages->pages.size() + 1)},
                   {"active", false},
                   {"components", {Rect({0, 0}, {0, 0}, true)}},
                   {"children", entries}};
      if (GameObject* g = SceneIO::BuildFromText(grid.dump(), "pack card page", panel, false))
        pages->pages.push_back(Ref<GameObject>(g));
    }
  }
  // One mark a page, spaced as the first ones are.
  if (GameObject* marks = pages->marks.get(); marks && !marks->children().empty()) {
    GameObject* mark0 = marks->children().front();
    RectTransform* r0 = mark0->GetComponent<RectTransform>();
    const float w = r0 ? r0->sizeDelta.x : 60, h = r0 ? r0->sizeDelta.y : 12, gap = 24;
    while (marks->children().size() < pages->pages.size()) {
      json mark = {
          {"name", "Mark" + std::to_string(marks->children().size())},
          {"components", {Rect({0, 0}, {w, h}, false), {{"type", "Image"}, {"sprite", ""}, {"raycastTarget", false}}}}};
      SceneIO::BuildFromText(mark.dump(), "pack card page mark", marks, false);
    }
    const size_t n = marks->children().size();
    const float span = n * w + (n - 1) * gap;
    if (RectTransform* rm = marks->GetComponent<RectTransform>()) rm->sizeDelta.x = span;
    size_t k = 0;
    for (GameObject* m : marks->children())
      if (RectTransform* r = m->GetComponent<RectTransform>())
        r->anchoredPosition = {-span / 2 + w / 2 + k++ * (w + gap), 0};
  }
  pages->ShowPage(pages->current);
}

void PackCardEntries::Register(TypeBuilder<PackCardEntries>& t) {
  t.Field("cardCase", &PackCardEntries::cardCase).Method("AddEntries", &PackCardEntries::AddEntries);
}

VT_REGISTER_COMPONENT(PackCardEntries);

}  // namespace vantor
