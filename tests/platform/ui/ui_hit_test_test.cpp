// Which element a screen point reaches: draw order, canvases, what never
// hits, who takes the press, and the finger margin of controls.
#include <gtest/gtest.h>

#include "platform/ui/button.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_hit_test.h"
#include "ui_test_support.h"

namespace vt {
namespace {

using uitest::Place;

// A behaviour on an interface object (it might handle the pointer itself).
class UIHitProbe : public Component {
 public:
  static void Register(TypeBuilder<UIHitProbe>&) {}
};
VT_REGISTER_COMPONENT(UIHitProbe);

class UIHitTestTest : public uitest::UIFixture {
 protected:
  static GameObject* At(Vec2 p) {
    Component* c = UIHitTest::TopMost(p);
    return c ? c->gameObject() : nullptr;
  }
};

TEST_F(UIHitTestTest, TopMostFollowsHierarchyOrderAndSkipsWhatCannotHit) {
  GameObject* a = Panel("A", canvas, {.size = {400, 400}});
  GameObject* aChild = Panel("AChild", a, {.size = {100, 100}});
  GameObject* b = Panel("B", canvas, {.pos = {50, 0}, .size = {200, 200}});
  const Vec2 p{560, 960};  // inside all three

  EXPECT_EQ(At(p), b);           // later sibling on top of the earlier one and its children
  EXPECT_EQ(At({360, 960}), a);  // only A there

  b->SetActive(false);
  EXPECT_EQ(At(p), aChild);
  aChild->GetComponent<Image>()->raycastTarget = false;
  EXPECT_EQ(At(p), a);
  a->GetComponent<Image>()->SetEnabled(false);
  EXPECT_EQ(At(p), nullptr);  // the canvas itself draws nothing

  // An inactive parent hides its whole subtree, raycast targets included.
  aChild->GetComponent<Image>()->raycastTarget = true;
  a->SetActive(false);
  EXPECT_EQ(At(p), nullptr);
  EXPECT_EQ(At({5000, 5000}), nullptr);
}

TEST_F(UIHitTestTest, ACanvasBehindTheWorldTakesNoHits) {
  GameObject* back = MakeCanvas("Back", 50);
  back->GetComponent<Canvas>()->behindWorld = true;
  GameObject* picture = Panel("Picture", back, {.size = {1080, 1920}});
  GameObject* front = Panel("Front", canvas, {.size = {100, 100}});
  EXPECT_EQ(At({540, 960}), front);
  EXPECT_EQ(At({100, 100}), nullptr);  // only the background there: the world behind gets the press
  back->GetComponent<Canvas>()->behindWorld = false;
  EXPECT_EQ(At({100, 100}), picture);
}

TEST_F(UIHitTestTest, CanvasesStackBySortingOrderThenHierarchy) {
  GameObject* low = Panel("Low", canvas, {.size = {300, 300}});  // order 0, x 390..690
  GameObject* high = MakeCanvas("High", 10);
  GameObject* onHigh = Panel("OnHigh", high, {.size = {300, 300}});  // x 390..690
  GameObject* later = MakeCanvas("Later", 0);
  GameObject* onLater = Panel("OnLater", later, {.pos = {-200, 0}, .size = {300, 300}});  // x 190..490
  const Vec2 all{450, 960};

  EXPECT_EQ(At(all), onHigh);
  EXPECT_EQ(At({300, 960}), onLater);
  high->GetComponent<Canvas>()->SetEnabled(false);  // a disabled canvas neither draws nor hits
  EXPECT_EQ(At(all), onLater);                      // equal orders: later in the hierarchy on top
  later->GetComponent<Canvas>()->sortingOrder = -1;
  EXPECT_EQ(At(all), low);
  canvas->SetActive(false);
  EXPECT_EQ(At(all), onLater);
}

TEST_F(UIHitTestTest, PressGoesToTheNearestObjectThatCanHandleIt) {
  GameObject* button = Panel("Button", canvas, {.pos = {0, 400}, .size = {300, 100}});
  button->AddComponent<Button>();
  GameObject* label = Element("Label", button, {.anchorMin = {0, 0}, .anchorMax = {1, 1}, .size = {0, 0}});
  label->AddComponent<Text>()->text = "Go";
  GameObject* icon = Panel("Icon", button, {.pos = {120, 0}, .size = {40, 40}});
  icon->AddComponent<UIHitProbe>();

  GameObject* card = Element("Card", canvas, {.pos = {0, -400}, .size = {300, 300}});
  card->AddComponent<UIHitProbe>();
  GameObject* art = Panel("Art", card, {.size = {200, 200}});
  GameObject* deco = Panel("Deco", canvas, {.pos = {300, 0}, .size = {100, 100}});

  EXPECT_EQ(At({540, 1360}), button);  // on the label: the button takes it
  EXPECT_EQ(At({660, 1360}), icon);    // a part with a behaviour of its own keeps it
  EXPECT_EQ(At({540, 560}), card);     // bubbles to the behaviour on the parent
  EXPECT_EQ(At({840, 960}), deco);     // nobody above: the element itself
  button->GetComponent<Button>()->SetEnabled(false);
  EXPECT_EQ(At({540, 1360}), label);  // a disabled control handles nothing

  // The search stops at the canvas: behaviours above it are not part of the interface.
  GameObject* hud = w.CreateObject("Hud");
  hud->AddComponent<UIHitProbe>();
  canvas->transform().SetParent(&hud->transform(), false);
  EXPECT_EQ(At({840, 960}), deco);
  (void)art;
}

TEST_F(UIHitTestTest, ThinControlsGetAFingerSizedMargin) {
  GameObject* backdrop = Panel("Backdrop", canvas, {.anchorMin = {0, 0}, .anchorMax = {1, 1}, .size = {0, 0}});
  GameObject* slider = Element("Slider", canvas, {.size = {600, 20}});  // y 950..970, margin 900..1020
  Panel("Track", slider, {.anchorMin = {0, 0}, .anchorMax = {1, 1}, .size = {0, 0}});
  slider->AddComponent<Slider>();

  EXPECT_EQ(At({540, 1000}), slider);  // off the drawn track, within the margin: over the backdrop
  EXPECT_EQ(At({540, 1024}), backdrop);
  EXPECT_EQ(At({245, 960}), slider);
  EXPECT_EQ(At({230, 960}), backdrop);  // 600 px is wide enough: no margin at the ends
  EXPECT_EQ(Selectable::kMinHitSize, 120);

  // Two buttons 20 px apart: a finger on one never lands on the other, and
  // between them the nearer one wins.
  GameObject* a = Panel("A", canvas, {.pos = {0, 300}, .size = {300, 40}});  // y 1240..1280
  a->AddComponent<Button>();
  GameObject* b = Panel("B", canvas, {.pos = {0, 360}, .size = {300, 40}});  // y 1300..1340
  b->AddComponent<Button>();
  EXPECT_EQ(At({540, 1278}), a);  // on A, inside B's margin
  EXPECT_EQ(At({540, 1284}), a);
  EXPECT_EQ(At({540, 1297}), b);
  EXPECT_EQ(At({540, 1230}), a);

  // Something drawn above covers the margins under it.
  GameObject* popup = Panel("Popup", canvas, {.pos = {0, 330}, .size = {600, 10}});  // y 1285..1295
  EXPECT_EQ(At({540, 1290}), popup);
  EXPECT_EQ(At({540, 1297}), b);

  // Non-interactable controls keep their drawn parts but lose the margin.
  slider->GetComponent<Slider>()->interactable = false;
  EXPECT_EQ(At({540, 1000}), backdrop);
  EXPECT_EQ(At({540, 960}), slider);
}

TEST_F(UIHitTestTest, InputPathDeliversInterfaceHitsBeforeTheScene) {
  GameObject* panel = Panel("Panel", canvas, {.size = {200, 200}});
  PointerInput::Target t = PointerInput::Get().TargetAt({540, 960});
  EXPECT_EQ(t.object, panel);
  EXPECT_TRUE(t.isInterface);
  PointerInput::Get().uiEnabled = false;
  EXPECT_EQ(PointerInput::Get().TargetAt({540, 960}).object, nullptr);
}

}  // namespace
}  // namespace vt
