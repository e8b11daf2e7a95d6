// The reading overlay names the form on screen, in the bundled Main scene: a
// card that changes no form reads as the rider on screen (not as the rider
// named in its own data), and the name plate under the logo gives the full
// name of the form the card leaves on screen.
#include "belt/card_initer.h"
#include "belt/vantor_card.h"
#include "belt/vantor_effect.h"
#include "scenarios/content_fixture.h"

namespace vantor {

using namespace vt;
namespace {

using namespace scene_testing;

class OverlayFormNames : public ContentTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadMain()) << Problems();
    world.Step(0.2);
    Tap(Find("SetBelt"));
    world.Step(0.6);
  }
  // Puts the character made from `path` on screen, named `name`.
  void OnScreen(const std::string& path, const std::string& name) {
    GameObject* ch = SceneIO::Instantiate("Prefabs/Character/" + path, &driver->CharPos->transform());
    ASSERT_NE(ch, nullptr);
    ch->SetName(name);
    if (GameObject* old = driver->curChar.get(); old && old != ch) Destroy(old);
    driver->curChar = Ref<GameObject>(ch);
    world.Frame();
  }
  VantorEffect* Choose(const std::string& card) {
    GameObject* entry = Find("Canvas/TessilPanel/Grid/" + card);
    EXPECT_NE(entry, nullptr) << card;
    if (!entry) return nullptr;
    entry->GetComponent<CardIniter>()->InitCard();
    world.Frame();
    VantorCard* c = driver->curCard.get();
    EXPECT_NE(c, nullptr);
    EXPECT_EQ(c ? c->name() : "", card);
    return c ? c->vantorEffect.get() : nullptr;
  }
};

TEST_F(OverlayFormNames, TheCaptionAndThePlateNameTheFormOnScreen) {
  struct Case {
    const char* templ;  // the character on screen, made from this template
    const char* name;   // and so named
    const char* card;
    const char* rider;  // the caption line
    bool plate;         // the name plate is shown
    const char* title;  // its words
  };
  const Case cases[] = {
      // An attack of the hero's, used by the rider-2 form: his name, not the hero's.
      {"Corvane", "Corvane", "Mirage", "CORVANE", true, "CORVANE"},
      // A finish on a rider's second form: the rider, and the form's full name.
      {"Corvaneflame", "Corvaneflame", "VantorFinal", "CORVANE", true, "CORVANE FLAME"},
      // The device's super completed form, made from the completed form's template.
      {"VantorK", "VantorKSuper", "Slash", "VANTOR", true, "SUPER COMPLETE"},
      // A card that changes the form keeps its own caption; the plate names the form it makes.
      {"Vantor", "Vantor", "CorvaneTrinity", "CORVANE", true, "CORVANE TRINITY"},
      // A rider's card shows no plate; it still reads as its own rider.
      {"Corvane", "Corvane", "Pellix", "PELLIX", false, ""},
      // The plain human has no rider name: the card's own words stay.
      {"People", "People", "Accel", "TORRAK", true, "TORRAK"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.card) + " on " + c.name);
    OnScreen(c.templ, c.name);
    VantorEffect* e = Choose(c.card);
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->r42Text.get(), nullptr);
    ASSERT_NE(e->formName.get(), nullptr);
    EXPECT_EQ(e->r42Text->text, c.rider);
    EXPECT_EQ(e->logoName->activeSelf(), c.plate);
    if (c.plate) {
      EXPECT_EQ(e->formName->text, c.title);
    }
  }
  EXPECT_EQ(Problems(), "");
}

}  // namespace
}  // namespace vantor
