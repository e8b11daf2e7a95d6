// The toy's real content: the Main scene and every template load without a word
// in the log, and the wiring the belt, cards, card case and characters rely on
// is in place; a scripted run of the real binary plays the road of one card.
#include "content_fixture.h"
#include "platform/anim/anim_clip.h"
#include "platform/input/circle_collider_2d.h"
#include "platform/ui/slider.h"
#include "settings/two_object_scaler.h"
#include "startup/start_up.h"

namespace vantor {

using namespace vt;
namespace {

using namespace scene_testing;

// ---------------------------------------------------------------- loading

TEST_F(ContentTest, MainSceneAndEveryTemplateLoadWithoutAWordInTheLog) {
  // LoadMain returns false both when the scene fails to load and when no VantorDriver registers
  // itself, so this has to be an ASSERT: the lines below dereference driver at once. Streaming
  // Problems() puts the logged reason into the failure.
  ASSERT_TRUE(LoadMain()) << Problems();
  world.Step(0.5);
  EXPECT_EQ(Problems(), "") << "after loading Scenes/Main";

  // Each template made where the toy makes it, its start run and a few seconds
  // played, so flashes and creation steps are exercised too.
  std::vector<std::string> cards = TemplateNames("Card"), characters = TemplateNames("Character");
  EXPECT_EQ(cards.size(), 25u);
  EXPECT_GE(characters.size(), 17u);
  // CardPos sits under Belt, and the belt starts inactive. Cards created there would not run their
  // start step until the belt is switched on, and the curCard check below would fail.
  Find("Belt")->SetActive(true);
  for (const std::string& n : cards) {
    SCOPED_TRACE(n);
    GameObject* o = SceneIO::Instantiate("Prefabs/Card/" + n, &driver->CardPos->transform());
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->name(), n);
    // The creation step runs with the frame, not inside Instantiate, so curCard is compared after
    // it. Without this frame the driver would still hold the previous card.
    world.Frame();
    EXPECT_EQ(driver->curCard.get(), o->GetComponent<VantorCard>()) << "the card's creation step did not run";
  }
  for (const std::string& n : characters) {
    SCOPED_TRACE(n);
    GameObject* o = SceneIO::Instantiate("Prefabs/Character/" + n, &driver->CharPos->transform());
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->name(), n);
    world.Frame();
  }
  // Two further seconds let timed steps and default animations play out. Problems() gathers the
  // log since the fixture was built, so the check that follows covers the scene and all the
  // templates together.
  world.Step(2.0);
  EXPECT_EQ(Problems(), "") << "after creating every template";
}

TEST_F(ContentTest, AnimatorsFindTheirClipsTargetsAndMethods) {
  ASSERT_TRUE(LoadMain()) << Problems();
  Shelve();
  int clips = 0;
  // The walk starts at the world root, which takes in the scene's own animators as well as those
  // under the shelf. Nothing on the shelf is running, so the data is read just as it was loaded.
  for (Animator* a : AllOf<Animator>(world.root())) {
    std::vector<std::string> paths;
    for (auto& b : a->triggers) paths.push_back(b.clip);
    // The default clip is checked like the triggered ones. An animator without triggers is fine as
    // long as it has a default clip; one with neither has an empty list and is reported.
    if (!a->defaultClip.empty()) paths.push_back(a->defaultClip);
    EXPECT_FALSE(paths.empty()) << a->gameObject()->Path() << ": an animator with nothing to play";
    for (const std::string& path : paths) {
      std::string where = a->gameObject()->Path() + " plays " + path;
      auto clip = AnimClip::Load(path);
      ASSERT_NE(clip, nullptr) << where;
      // This counts uses rather than distinct clips: a clip named by two triggers, or by a trigger
      // and the default, counts twice. The total is compared with a floor at the end, so the test
      // can't pass by finding nothing to check.
      ++clips;
      for (const AnimTrack& tr : clip->tracks) {
        // Track paths are resolved from the animator's own transform, so renaming or moving a
        // child inside a template breaks its clips. The ASSERT stops here because the checks below
        // need the object.
        Transform* t = a->transform().Find(tr.path);
        ASSERT_NE(t, nullptr) << where << ": no object '" << tr.path << "'";
        GameObject* o = t->gameObject();
        switch (tr.property) {
          case AnimProperty::Color:
          case AnimProperty::Alpha:
          case AnimProperty::PixelateFade:
          case AnimProperty::Saturation:
          case AnimProperty::MetalFade:
          case AnimProperty::BaseColor:
            EXPECT_NE(o->GetComponent<SpriteRenderer>(), nullptr) << where << ": '" << tr.path << "' has no sprite";
            break;
          case AnimProperty::Sprite:
            EXPECT_NE(o->GetComponent<SpriteRenderer>(), nullptr) << where << ": '" << tr.path << "' has no sprite";
            // A sprite track carries a picture path in each key, so a single missing frame is
            // caught here even when the object and its renderer are in order.
            for (auto& k : tr.keys) EXPECT_TRUE(HasPicture(k.s)) << where << ": no picture " << k.s;
            break;
          case AnimProperty::Field: {
            // A field track reaches its target by names alone, so three things are checked in
            // turn: the type is registered, it has the field, and the animated object carries such
            // a component. The first is an ASSERT because ti is dereferenced on the next line.
            const TypeInfo* ti = Registry::Find(tr.component);
            ASSERT_NE(ti, nullptr) << where << ": unknown type " << tr.component;
            EXPECT_NE(ti->FindField(tr.field), nullptr) << where << ": " << tr.component << " has no " << tr.field;
            EXPECT_NE(o->GetComponent(tr.component), nullptr)
                << where << ": '" << tr.path << "' has no " << tr.component;
            break;
          }
          // The remaining properties ask for nothing beyond the object already found, so they need
          // no component check.
          default:
            break;
        }
      }
      // Clip events call a method of a component on the animator's own object.
      for (const AnimEvent& e : clip->events) {
        bool found = false;
        // One component with the method is enough. A component without type information is skipped
        // by the null test before FindMethod is called.
        for (auto& c : a->gameObject()->components()) found |= c->type() && c->type()->FindMethod(e.method);
        EXPECT_TRUE(found) << where << ": nothing on '" << a->gameObject()->name() << "' has " << e.method;
      }
    }
  }
  EXPECT_GT(clips, 40);
  EXPECT_EQ(Problems(), "");
}

TEST_F(ContentTest, EveryPictureNamedByTheContentExists) {
  ASSERT_TRUE(LoadMain()) << Problems();
  Shelve();
  int named = 0;
  // An empty path is allowed and isn't counted, so a renderer may have no picture assigned. Named
  // paths are counted, and the floor at the end shows that the walks really reached the content.
  auto check = [&](const std::string& path, GameObject* o) {
    if (path.empty()) return;
    ++named;
    EXPECT_TRUE(HasPicture(path)) << o->Path() << ": no picture " << path;
  };
  for (auto* s : AllOf<SpriteRenderer>(world.root())) check(s->sprite, s->gameObject());
  for (auto* s : AllOf<SpriteMask>(world.root())) check(s->sprite, s->gameObject());
  for (auto* s : AllOf<Image>(world.root())) check(s->sprite, s->gameObject());
  for (auto* c : AllOf<VantorCard>(world.root())) {
    check(c->logo, c->gameObject());
    // The back picture isn't a field on the card but follows from its object name: Ambrel needs
    // Image/Card/AmbrelBack. Renaming a card template therefore means renaming this picture too.
    check("Image/Card/" + c->gameObject()->name() + "Back", c->gameObject());
  }
  EXPECT_GT(named, 100);
}

// ---------------------------------------------------------------- cards

TEST_F(ContentTest, CardTemplatesNameRealCharactersVoicesAndTheirInsertEnd) {
  ASSERT_TRUE(LoadMain()) << Problems();
  Shelve();
  // The lines each sound type makes the belt play (the video branch aside).
  const std::map<SoundType, std::vector<std::string>> lines = {
      {SoundType::Type1, {"type1"}}, {SoundType::Type2, {"type2"}}, {SoundType::Type3, {"name", "type3"}}};
  std::vector<VantorCard*> cards = AllOf<VantorCard>(Find("Shelf"));
  // Comparing with the number of template files guards the loop below: a card template that failed
  // to instantiate, or that lost its VantorCard, would otherwise just be left unchecked.
  ASSERT_EQ(cards.size(), TemplateNames("Card").size());
  for (VantorCard* c : cards) {
    const std::string name = c->gameObject()->name();
    SCOPED_TRACE(name);
    // Creation names the card's character, voice and video after the card itself.
    if (c->willChangeForm) {
      // Two character templates are needed when the card changes the form: one with the card's own
      // name and one named by charName. They may be the same.
      EXPECT_TRUE(HasTemplate("Prefabs/Character/" + name));
      EXPECT_TRUE(HasTemplate("Prefabs/Character/" + c->charName)) << c->charName;
    }
    // The folder comes from the card's name and the file from its sound type. A card Ambrel of
    // Type1 needs Audio/Card/Ambrel/type1, while a Type3 card needs both name and type3 in its
    // folder. A sound type missing from the map makes at() throw, which fails the test, so a new
    // type must be added to the map here.
    for (const std::string& l : lines.at(c->soundType)) EXPECT_TRUE(HasSound("Audio/Card/" + name + "/" + l)) << l;
    for (const Condition& k : c->conditionsList) {
      EXPECT_TRUE(HasTemplate("Prefabs/Character/" + k.content)) << "condition on " << k.content;
      // An empty _charName is valid and needs no template, so it is passed over instead of being
      // looked up as a path that ends in a slash.
      if (k.iswillChangeForm && !k._charName.empty()) {
        EXPECT_TRUE(HasTemplate("Prefabs/Character/" + k._charName)) << k._charName;
      }
      // A condition may borrow another card's voice through _audioName; left empty, it falls back
      // to this card's own folder. The caption test below builds its paths by the same rule, so
      // the two must be changed together.
      std::string voice = k._audioName.empty() ? name : k._audioName;
      for (const std::string& l : lines.at(k._soundType))
        EXPECT_TRUE(HasSound("Audio/Card/" + voice + "/" + l)) << voice << "/" << l;
    }
    EXPECT_TRUE(HasSound("Audio/VantorDriver/" + CardTypeName(c->cardType)));

    auto* drag = c->GetComponent<AxisConstrainedDragger>();
    ASSERT_NE(drag, nullptr);
    // The card's reference must point at the dragger on its own object. A reference to another
    // card's dragger would leave this one disabled after its flip.
    EXPECT_EQ(c->axisConstrainedDragger.get(), drag);
    EXPECT_FALSE(drag->enabled()) << "only the flip switches the dragger on";
    EXPECT_TRUE(drag->resetOnRelease);
    EXPECT_TRUE(drag->smoothReset);
    EXPECT_LT(drag->min, drag->max);
    // Inserted is the far end of the push; the near end is the card's rest.
    EXPECT_EQ(Listeners(drag->onMinEvent), std::vector<std::string>{"VantorCard.SetIsInsert@" + name});
    EXPECT_TRUE(drag->onMaxEvent.empty());
    EXPECT_NE(c->GetComponent<BoxCollider2D>(), nullptr);
    // A listener aimed at another object would run the attack on a card other than the one that
    // transformed.
    for (auto& l : c->AfterHenshin.listeners) EXPECT_EQ(l.target.get(), c->gameObject()) << l.method;
  }
  EXPECT_EQ(Problems(), "");
}

// Captions read their words from the content: each card template carries the
// words of every line it can make the belt speak, the scene's tips service
// those of the belt's type names.
TEST_F(ContentTest, EveryVoiceLineACardCanPlayHasItsWordsInTheContent) {
  ASSERT_TRUE(LoadMain()) << Problems();
  Tip* tip = Tip::instance.get();
  ASSERT_NE(tip, nullptr);
  Shelve();
  const std::map<SoundType, std::vector<std::string>> lines = {
      {SoundType::Type1, {"type1"}}, {SoundType::Type2, {"type2"}}, {SoundType::Type3, {"name", "type3"}}};
  // The result is empty both when the path has no entry and when its entry has no words, so a
  // single comparison with an empty string covers the two cases.
  auto wordsIn = [](const std::vector<LineWords>& table, const std::string& path) -> std::string {
    for (const LineWords& l : table)
      if (l.path == path) return l.words;
    return "";
  };
  std::vector<VantorCard*> cards = AllOf<VantorCard>(Find("Shelf"));
  ASSERT_FALSE(cards.empty());
  for (VantorCard* c : cards) {
    const std::string name = c->gameObject()->name();
    SCOPED_TRACE(name);
    std::vector<std::string> spoken;
    for (const std::string& l : lines.at(c->soundType)) spoken.push_back("Audio/Card/" + name + "/" + l);
    for (const Condition& k : c->conditionsList) {
      const std::string voice = k._audioName.empty() ? name : k._audioName;
      for (const std::string& l : lines.at(k._soundType)) spoken.push_back("Audio/Card/" + voice + "/" + l);
    }
    // This direction goes from the lines the card can play to their words. The loop after it goes
    // the other way, from words to sounds, and so finds entries left behind after a sound was
    // renamed or removed.
    for (const std::string& p : spoken) EXPECT_NE(wordsIn(c->lineWords, p), "") << p;
    for (const LineWords& l : c->lineWords) {
      EXPECT_TRUE(HasSound(l.path)) << l.path;
      EXPECT_NE(l.words, "") << l.path;
    }
    const std::string typeLine = "Audio/VantorDriver/" + CardTypeName(c->cardType);
    EXPECT_NE(wordsIn(tip->lineWords, typeLine), "") << typeLine;
    EXPECT_EQ(wordsIn(c->lineWords, typeLine), "") << "the belt's lines belong to the scene";
  }
  // The scene keeps the belt's and the device's own lines; the cards' are theirs.
  for (const LineWords& l : tip->lineWords) {
    // rfind with position 0 can match only at the start, so this tests for a prefix. A card's line
    // placed in the scene table fails here, which keeps each caption in one place.
    EXPECT_TRUE(l.path.rfind("Audio/VantorDriver/", 0) == 0 || l.path.rfind("Audio/Zentab/", 0) == 0) << l.path;
    EXPECT_TRUE(HasSound(l.path)) << l.path;
  }
  // Every rider the device names, announces or calls in the super form is captioned.
  for (const char* b :
       {"ambrel", "corvane", "pellix", "sorin", "ulvane", "wrenna", "torrak", "jastro", "noctra", "vantor"})
    for (const char* dir : {"", "Final/", "Super/"}) {
      // The empty directory gives the plain line, so ambrel needs Audio/Zentab/ambrel,
      // Audio/Zentab/Final/ambrel and Audio/Zentab/Super/ambrel. Ten names with three directories
      // make thirty paths, all looked up in the scene's table.
      const std::string p = std::string("Audio/Zentab/") + dir + b;
      EXPECT_NE(wordsIn(tip->lineWords, p), "") << p;
    }
}

TEST_F(ContentTest, CardsBindEveryAttackToARealOperation) {
  ASSERT_TRUE(LoadMain()) << Problems();
  Shelve();
  std::set<std::string> bound;
  for (VantorCard* c : AllOf<VantorCard>(Find("Shelf")))
    for (auto& l : c->AfterHenshin.listeners) {
      EXPECT_EQ(l.component, "VantorCard") << c->gameObject()->name();
      // The listener stores its method as text, so a renamed method still loads and fails only
      // when looked up. Checking it against the card's registered type finds the broken name
      // without playing the attack.
      EXPECT_NE(c->type()->FindMethod(l.method), nullptr) << c->gameObject()->name() << ": " << l.method;
      bound.insert(l.method);
    }
  // This is the opposite check: these operations must each be reached from at least one card.
  // Cards may bind further methods, which are covered by the lookup above.
  for (const char* m : {"SetFs", "SetYs", "SetMetal", "SetMach", "SetClockup", "SetSlash", "SetBlast", "SetAacorvane"})
    EXPECT_TRUE(bound.count(m)) << "no card binds " << m;
}

TEST_F(ContentTest, EffectTemplatesSoundsAndClipsOfTheAttacksAreThere) {
  ASSERT_TRUE(LoadMain()) << Problems();
  Shelve();
  GameObject* clone = Find("Shelf/Fs");
  ASSERT_NE(clone, nullptr);
  SpriteRenderer* fs = clone->GetComponent<SpriteRenderer>();
  ASSERT_NE(fs, nullptr);
  EXPECT_EQ(fs->color.a, 0) << "a clone fades in";
  EXPECT_EQ(fs->material.pixelateFade, 1) << "a clone takes shape out of pixels";
  GameObject* after = Find("Shelf/Clock");
  ASSERT_NE(after, nullptr);
  ASSERT_NE(after->GetComponent<SpriteRenderer>(), nullptr);
  EXPECT_GT(after->GetComponent<SpriteRenderer>()->color.a, 0) << "an after-image fades out from a visible start";
  for (int i = 1; i <= 6; ++i) EXPECT_TRUE(HasSound("Audio/ClockUp/c" + std::to_string(i))) << i;
  EXPECT_TRUE(HasSound("Audio/HyperClockUp"));
  EXPECT_TRUE(HasSound("Audio/HyperClockOver"));
  Animator* hyper = Find("Shelf/TorrakHyper")->GetComponent<Animator>();
  ASSERT_NE(hyper, nullptr);
  EXPECT_TRUE(hyper->HasTrigger("hyperclockup"));
  EXPECT_TRUE(hyper->HasTrigger("hyperclockover"));
  // The second hero form comes and goes with the hero's own animation.
  GameObject* ve = nullptr;  // the shelf holds the card of that name too
  // A search by path could return the card of the same name, so the children are scanned and the
  // Character component tells the two apart.
  for (GameObject* o : Find("Shelf")->children())
    if (o->name() == "VantorVe" && o->GetComponent<Character>()) ve = o;
  ASSERT_NE(ve, nullptr);
  ASSERT_NE(ve->GetComponent<Animator>(), nullptr);
  EXPECT_TRUE(ve->GetComponent<Animator>()->HasTrigger("henshin"));
  EXPECT_TRUE(ve->GetComponent<Animator>()->HasTrigger("back"));
  EXPECT_EQ(Problems(), "");
}

TEST_F(ContentTest, TheRiderTwoFormsShowTheirExtraPartOnlyWhenTheCardSaysSo) {
  ASSERT_TRUE(LoadMain()) << Problems();
  Find("Belt")->SetActive(true);
  int forms = 0;
  for (const std::string& n : TemplateNames("Character")) {
    GameObject* o = SceneIO::Instantiate("Prefabs/Character/" + n, &driver->CharPos->transform());
    ASSERT_NE(o, nullptr);
    Transform* part = o->transform().Find("aacorvane");
    // Most of the work here is skipping: a template without the extra part is destroyed and passed
    // over, and the count at the end makes sure that the expected forms were really tested.
    if (!part) {
      Destroy(o);
      continue;
    }
    SCOPED_TRACE(n);
    ++forms;
    // The form is made current by hand, because no transformation runs in this test to tell the
    // driver about it.
    driver->curChar = Ref<GameObject>(o);
    world.Step(1.5);  // past the first eye flash
    EXPECT_FALSE(part->gameObject()->activeSelf());
    GameObject* card = SceneIO::Instantiate("Prefabs/Card/Wings", &driver->CardPos->transform());
    ASSERT_NE(card, nullptr);
    world.Frame();
    // Invoking the event directly leaves out the flip, the push and the closing of the belt, so a
    // failure here points at the listener or at the part and not at the input path.
    card->GetComponent<VantorCard>()->AfterHenshin.Invoke();  // what its transformation fires
    EXPECT_TRUE(part->gameObject()->activeSelf());
    // Form and card are both removed and a frame is run before the next pass, so that the next
    // template doesn't start with the previous card still present.
    Destroy(o);
    Destroy(card);
    world.Frame();
  }
  EXPECT_EQ(forms, 3);
}

TEST_F(ContentTest, OnlyTheRiderFourFormBringsTheStartUpDialAndItStaysInViewAtEveryHeroSize) {
  ASSERT_TRUE(LoadMain()) << Problems();
  EXPECT_TRUE(AllOf<StartUp>(world.root()).empty()) << "the scene itself has no dial";
  for (const std::string& n : TemplateNames("Character")) {
    GameObject* o = SceneIO::Instantiate("Prefabs/Character/" + n, &driver->CharPos->transform());
    ASSERT_NE(o, nullptr);
    // The search is limited to the new object, so a dial that belongs to another form can't be
    // counted for this one.
    EXPECT_EQ(AllOf<StartUp>(o).size(), n == "Sorin" ? 1u : 0u) << n;
    Destroy(o);
  }
  world.Frame();

  // Beside the form's head, clear of its picture and inside the view (10.8 units
  // wide), over the whole range of the hero size.
  GameObject* form = SceneIO::Instantiate("Prefabs/Character/Sorin", &driver->CharPos->transform());
  StartUp* dial = AllOf<StartUp>(form).at(0);
  const auto* scaler = AllOf<TwoObjectScaler>(world.root()).at(0);
  // This ties the scaler's A range to the object resized below. If objectA were something else,
  // the three scales tried in the loop would say nothing about the hero size.
  ASSERT_EQ(scaler->objectA.get(), driver->CharPos.get());
  // Dividing by 200 gives half the width in world units at 100 pixels to the unit: a picture 400
  // pixels wide has a half width of 2. At a hero scale of 1.5 its edge is then 3 units from the
  // centre.
  const float halfBody = PngSize("Image/Character/Sorin/Sorin").x / 200;
  for (float k : {scaler->minScaleA, scaler->defaultScaleA, scaler->maxScaleA}) {
    SCOPED_TRACE(k);
    driver->CharPos->transform().SetLocalScale({k, k, 1});
    const Vec3 at = dial->transform().position();
    const float r = dial->GetComponent<CircleCollider2D>()->WorldRadius();
    // The view is 10.8 units wide, so its left edge is at -5.4. The dial's left rim must lie
    // inside that edge and its right rim must end before the picture begins. The dial hangs under
    // CharPos, so both its place and its radius change with k and are read again for each size.
    EXPECT_GT(at.x - r, -5.4f);
    EXPECT_LT(at.x + r, driver->CharPos->transform().position().x - halfBody * k);
    EXPECT_GT(at.y, driver->CharPos->transform().position().y);
  }
}

TEST_F(ContentTest, ACardFlippedAndPushedToItsEndSitsInTheSlotAndStays) {
  ASSERT_TRUE(LoadMain()) << Problems();
  Tap(Find("SetBelt"));
  driver->OpenDriver();
  GameObject* o = SceneIO::Instantiate("Prefabs/Card/Vantor", &driver->CardPos->transform());
  ASSERT_NE(o, nullptr);
  auto* card = o->GetComponent<VantorCard>();
  world.Frame();
  Tap(o);
  EXPECT_TRUE(card->isFan);
  // The dragger is off until the flip has finished, so a push made right after the tap would move
  // nothing.
  world.Step(0.4);  // the flip's turn
  EXPECT_TRUE(card->axisConstrainedDragger->enabled());

  Drag(o, 0, -4);
  EXPECT_TRUE(card->isInsert) << "the push did not reach the inserted end";
  // The push takes twelve frames and may touch the end in several of them. A count of exactly one
  // shows that insertion is reported once and not in each frame spent at the end.
  EXPECT_EQ(Count("Audio/VantorDriver/Insert"), 1);
  // The dragger has resetOnRelease and smoothReset set, so a card that wasn't held in place would
  // glide back during this half second. The position is therefore measured after the wait and not
  // straight after the release.
  world.Step(0.5);
  // Its lower edge is down in the belt's slot: below the body's top, above the lens.
  GameObject* body = Find("Belt/Rig/Main/Body");
  // The edge is the object's position minus half the picture's height in world units, multiplied
  // by the scale it is drawn at. The belt body's top is worked out the same way with a plus, so
  // the two can be compared even if card and belt are scaled differently.
  float cardBottom = o->transform().position().y - PngSize("Image/Card/Vantor").y / 200 * o->transform().lossyScale().y;
  float bodyTop =
      body->transform().position().y + PngSize("Image/Belt/Body").y / 200 * body->transform().lossyScale().y;
  EXPECT_LT(cardBottom, bodyTop);
  EXPECT_GT(cardBottom, Find("Belt/Rig/Main/Center")->transform().position().y);
  EXPECT_EQ(Problems(), "");
}

// ---------------------------------------------------------------- the belt

TEST_F(ContentTest, BeltControllerHasEveryPartItReads) {
  ASSERT_TRUE(LoadMain()) << Problems();
  VantorDriver& d = *driver;
  // A released character is renamed after this object and must read as the plain form.
  EXPECT_EQ(d.gameObject()->name(), "People");
  EXPECT_EQ(d.vantorDriverSState, VantorDriverSState::Close);
  EXPECT_TRUE(d.SetBelt && d.Belt && d.lightAnimator && d.animator && d.openEffectAni && d.CardPos &&
              d.vantorEffectRed && d.vantorEffectYellow && d.toggle && d.curChar && d.CharPos && d.circlemask &&
              d.zentab && d.volume);
  EXPECT_FALSE(d.curCard);

  // The belt starts off with its put-on button shown, and the button shows it.
  EXPECT_FALSE(d.Belt->activeSelf());
  ASSERT_NE(d.SetBelt->GetComponent<SetBelt>(), nullptr);
  EXPECT_EQ(d.SetBelt->GetComponent<SetBelt>()->belt.get(), d.Belt.get());
  EXPECT_NE(d.SetBelt->GetComponent<BoxCollider2D>(), nullptr);

  ASSERT_NE(d.curChar.get(), nullptr);
  EXPECT_EQ(d.curChar->name(), "People");
  // The character on screen must be a child of CharPos, since that is the object whose scale the
  // hero size setting changes.
  EXPECT_EQ(d.curChar->parent(), d.CharPos.get());
  EXPECT_EQ(d.curChar->templatePath(), "Prefabs/Character/People");
  EXPECT_FALSE(d.circlemask->activeSelf());
  EXPECT_NE(d.circlemask->GetComponent<SpriteMask>(), nullptr);
  EXPECT_FALSE(d.toggle->isOn) << "videos are off at start";
  EXPECT_FALSE(d.zentab->gameObject()->activeInHierarchy()) << "the device is not shown at start";

  // Every trigger the code fires has a clip behind it.
  for (const char* t : {"flash", "wait", "henshin"}) EXPECT_TRUE(d.lightAnimator->HasTrigger(t)) << t;
  EXPECT_TRUE(d.animator->HasTrigger("pull"));
  EXPECT_TRUE(d.openEffectAni->HasTrigger("open"));
  // Red and yellow must be two separate overlays; if both references led to one object, the loop
  // below would check it twice and still pass.
  EXPECT_NE(d.vantorEffectRed.get(), d.vantorEffectYellow.get());
  for (VantorEffect* e : {d.vantorEffectRed.get(), d.vantorEffectYellow.get()}) {
    SCOPED_TRACE(e->gameObject()->Path());
    // CheckPos is a clip event: the overlay's animator sits on its own object.
    EXPECT_EQ(e->vantorEffectanimator.get(), e->GetComponent<Animator>());
    for (const char* t : {"InsertRed1", "InsertRed2", "close"})
      EXPECT_TRUE(e->vantorEffectanimator->HasTrigger(t)) << t;
    EXPECT_TRUE(e->bottom && e->img && e->canvas && e->R1 && e->R2 && e->r3Text && e->r41Text && e->r42Text &&
                e->logo && e->logoName && e->r51Text && e->r52Text && e->r53Text && e->r54Text && e->finalFormname);
  }
  for (const char* t : {"henshin", "back"})
    EXPECT_TRUE(SceneIO::Instantiate("Prefabs/Character/Vantor")->GetComponent<Animator>()->HasTrigger(t)) << t;
  EXPECT_TRUE(SceneIO::Instantiate("Prefabs/Character/Torrak")->GetComponent<Animator>()->HasTrigger("castoff"));

  UIManager* ui = UIManager::instance.get();
  ASSERT_NE(ui, nullptr);
  ASSERT_TRUE(ui->tessilIcon && ui->tessilPanel);
  EXPECT_FALSE(ui->tessilIcon->activeSelf());
  EXPECT_FALSE(ui->tessilPanel->activeSelf());
  ASSERT_NE(ui->tessilIcon->GetComponent<Button>(), nullptr);
  EXPECT_EQ(Listeners(ui->tessilIcon->GetComponent<Button>()->onClick),
            std::vector<std::string>{"UIManager.TogglePanel@" + ui->gameObject()->name()});

  SoundManager* sm = SoundManager::instance.get();
  ASSERT_NE(sm, nullptr);
  ASSERT_TRUE(sm->audioSource && sm->audioSourceBgm);
  EXPECT_NE(sm->audioSource.get(), sm->audioSourceBgm.get()) << "effects and music need two channels";
  ASSERT_TRUE(Camera::main);
  EXPECT_EQ(Camera::main->gameObject()->name(), "Main Camera");
  CameraShake* shake = Camera::main->GetComponent<CameraShake>();
  ASSERT_NE(shake, nullptr);
  EXPECT_FLOAT_EQ(shake->Orisize, Camera::main->orthographicSize) << "the home framing is the start framing";
  EXPECT_EQ(Problems(), "");
}

// Each size slider, moved from its minimum to its maximum, changes the size the
// picture is drawn at by what its range says, animations playing all along: an idle
// pulse on the object a slider scales would set its scale back every frame.
TEST_F(ContentTest, EverySizeSliderVisiblyResizesWhatItNamesFromEndToEnd) {
  ASSERT_TRUE(LoadMain()) << Problems();
  world.Frame();  // the settings restore what is stored before anything moves them
  struct Case {
    const char* slider;
    const char* drawn;   // the object whose sprite shows the size
    float atMin, atMax;  // its scale relative to the default at the slider's ends
    float rest;          // the slider's default value
  };
  // These are the default scales, and the expected sizes are ratios to them. With a hero default
  // of 1.2, for example, the ends 0.6 and 1.8 would become 0.5 and 1.5. They must be read before a
  // slider moves.
  const float hero = Find("CharPos")->transform().localScale().x;
  const float belt = Find("Belt")->transform().localScale().x;
  const std::vector<Case> cases = {
      {"Canvas/SettingsPanel/ButtonSize", "SetBelt/Icon", 0.5f, 2.0f, 0.5f},
      {"Canvas/SettingsPanel/HeroSize", "CharPos/People", 0.6f / hero, 1.8f / hero, 0.5f},
      {"Canvas/SettingsPanel/BeltSize", "Belt", 0.5f / belt, 1.5f / belt, belt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slider);
    auto* slider = Find(c.slider)->GetComponent<Slider>();
    GameObject* drawn = Find(c.drawn);
    ASSERT_TRUE(slider && drawn);
    // Objects such as the belt start switched off, so the measured one is switched on to have its
    // animations running as well.
    drawn->SetActive(true);
    float size[2];
    for (int end = 0; end < 2; ++end) {
      slider->SetValue(end ? slider->maxValue : slider->minValue);
      world.Step(1.0);  // past the middle of any pulse
      // lossyScale takes in the parents, which matters for CharPos/People: the slider scales
      // CharPos, while the picture that shows the result is its child.
      size[end] = drawn->transform().lossyScale().x;
    }
    slider->SetValue(c.rest);
    world.Step(1.0);
    // The reference is measured in the same way as the two ends, after the same second of playing,
    // rather than taken from the stored scale. The tolerance is relative: for an expected ratio of
    // 2.0 it allows 0.14 either way.
    const float def = drawn->transform().lossyScale().x;
    // Within the 6 % an idle pulse adds.
    EXPECT_NEAR(size[0] / def, c.atMin, 0.07f * c.atMin);
    EXPECT_NEAR(size[1] / def, c.atMax, 0.07f * c.atMax);
  }
}

TEST_F(ContentTest, BeltHalvesOpenAndCloseTheBeltTheRightWayRound) {
  ASSERT_TRUE(LoadMain()) << Problems();
  GameObject* left = Find("Belt/Rig/Main/Sides/Left");
  GameObject* right = Find("Belt/Rig/Main/Sides/Right");
  ASSERT_TRUE(left && right);
  auto* l = left->GetComponent<LinkedDragger3Objects>();
  auto* r = right->GetComponent<LinkedDragger3Objects>();
  ASSERT_TRUE(l && r);
  // The two halves must share the same six references, because dragging either one moves the other
  // half and turns the centre. The pass with l compares it largely with itself; the pass with r
  // shows that they agree.
  for (auto* x : {l, r}) {
    EXPECT_EQ(x->left.get(), left);
    EXPECT_EQ(x->right.get(), right);
    EXPECT_EQ(x->lefts.get(), l->lefts.get());
    EXPECT_EQ(x->rights.get(), l->rights.get());
    EXPECT_EQ(x->center.get(), l->center.get());
    EXPECT_EQ(x->centers.get(), l->centers.get());
    EXPECT_TRUE(x->lefts && x->rights && x->center && x->centers);
  }
  // Open is the left half at its minimum and the right half at its maximum (the
  // device puts them at -7.15 and 7.15 and marks exactly those ends).
  EXPECT_EQ(Listeners(l->onReachMin), std::vector<std::string>{"VantorDriver.OpenDriver@People"});
  EXPECT_EQ(Listeners(l->onReachMax), std::vector<std::string>{"VantorDriver.CloseDriver@People"});
  EXPECT_EQ(Listeners(r->onReachMax), std::vector<std::string>{"VantorDriver.OpenDriver@People"});
  EXPECT_EQ(Listeners(r->onReachMin), std::vector<std::string>{"VantorDriver.CloseDriver@People"});
  EXPECT_FLOAT_EQ(l->minDistance, -7.15f);
  EXPECT_FLOAT_EQ(r->maxDistance, 7.15f);
  // Closed is the mirror of open: the left half rests at its maximum and the right half at its
  // minimum. Edits to a start position and to its limit have to be made together.
  EXPECT_FLOAT_EQ(left->transform().localPosition().x, l->maxDistance) << "the belt starts closed";
  EXPECT_FLOAT_EQ(right->transform().localPosition().x, r->minDistance);

  Tap(Find("SetBelt"));
  ASSERT_TRUE(Find("Belt")->activeSelf());
  EXPECT_EQ(Count("Audio/VantorDriver/set"), 1);
  GameObject* center = l->center.get();
  struct Step {
    GameObject* half;
    float dx;
    VantorDriverSState after;
    float leftX, rightX, angle;
  };
  // The order matters, since each drag starts where the last one ended. With the belt at scale 1,
  // the left half goes from -5 by -3 towards -8 and stops at -7.15, with the right half following
  // to 7.15. The right half then goes by -3 towards 4.15 and stops at 5. The last two steps repeat
  // this with the halves exchanged, so each half both opens and closes the belt.
  const Step steps[] = {
      {left, -3, VantorDriverSState::Open, -7.15f, 7.15f, 0},
      {right, -3, VantorDriverSState::Close, -5, 5, 90},
      {right, 3, VantorDriverSState::Open, -7.15f, 7.15f, 0},
      {left, 3, VantorDriverSState::Close, -5, 5, 90},
  };
  int opens = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.half->name() + " by " + std::to_string(s.dx));
    Drag(s.half, s.dx, 0);
    EXPECT_EQ(driver->vantorDriverSState, s.after);
    EXPECT_NEAR(left->transform().localPosition().x, s.leftX, 1e-3);
    EXPECT_NEAR(right->transform().localPosition().x, s.rightX, 1e-3);
    // Angles are compared around the circle: a centre at 359.8 degrees is 0.2 from 0 and passes,
    // where a plain subtraction would report almost a full turn.
    EXPECT_TRUE(AngleNear(center->transform().localEulerAngles().z, s.angle))
        << center->transform().localEulerAngles().z;
    opens += s.after == VantorDriverSState::Open;
    EXPECT_EQ(UIManager::instance->tessilIcon->activeSelf(), s.after == VantorDriverSState::Open);
  }
  // Each open plays the belt sound, each close too (no card, plain form on screen).
  EXPECT_EQ(Count("Audio/VantorDriver/open"), 4);
  // Two of the four steps end open. Together with the two closes they account for the four belt
  // sounds counted above.
  EXPECT_EQ(opens, 2);
  EXPECT_EQ(Problems(), "");
}

// ---------------------------------------------------------------- card case

TEST_F(ContentTest, CardCaseHoldsOneEntryPerCardAndAPressMakesOneCard) {
  ASSERT_TRUE(LoadMain()) << Problems();
  GameObject* panel = UIManager::instance->tessilPanel.get();
  std::vector<CardIniter*> entries = AllOf<CardIniter>(panel);
  std::vector<std::string> names;
  for (CardIniter* e : entries) names.push_back(e->gameObject()->name());
  std::sort(names.begin(), names.end());
  // Both lists are sorted and compared in full, so a card without an entry, an entry without a
  // template and a duplicate entry all make the test fail.
  EXPECT_EQ(names, TemplateNames("Card"));

  Rect panelRect = panel->GetComponent<RectTransform>()->GetWorldRect();
  std::vector<Rect> rects;
  for (CardIniter* e : entries) {
    GameObject* o = e->gameObject();
    SCOPED_TRACE(o->name());
    // The press lands on the icon; one button there calls InitCard once.
    EXPECT_EQ(o->GetComponent<Button>(), nullptr);
    // The first child is taken as the icon, so the order of an entry's children matters: an object
    // inserted before the icon would be checked in its place.
    GameObject* icon = o->children().empty() ? nullptr : o->children().front();
    ASSERT_NE(icon, nullptr);
    ASSERT_NE(icon->GetComponent<Image>(), nullptr);
    EXPECT_EQ(icon->GetComponent<Image>()->sprite, "Image/CardIcon/" + o->name());
    ASSERT_NE(icon->GetComponent<Button>(), nullptr);
    EXPECT_EQ(Listeners(icon->GetComponent<Button>()->onClick),
              std::vector<std::string>{"CardIniter.InitCard@" + o->name()});
    Rect r = icon->GetComponent<RectTransform>()->GetWorldRect();
    // Two opposite corners inside the panel mean that the whole rectangle is inside. The next
    // check places the icon's centre on the 1080 by 1920 screen, where a tap can reach it.
    EXPECT_TRUE(panelRect.Contains({r.x, r.y}) && panelRect.Contains({r.x + r.w, r.y + r.h})) << "outside the panel";
    EXPECT_TRUE((Rect{0, 0, 1080, 1920}.Contains(r.Center())));
    // Each entry is compared with the ones before it, so a pair is checked once. The comparisons
    // are strict: neighbours may share an edge, but any common area would make a press ambiguous.
    for (const Rect& q : rects)
      EXPECT_FALSE(r.x < q.x + q.w && q.x < r.x + r.w && r.y < q.y + q.h && q.y < r.y + r.h) << "overlaps an entry";
    rects.push_back(r);
  }

  Tap(Find("SetBelt"));
  // The icon appears only once the belt is open, so putting on the belt and opening it come before
  // the tap on the icon, and that tap shows the panel for the next one.
  driver->OpenDriver();
  TapUi(UIManager::instance->tessilIcon.get());
  ASSERT_TRUE(panel->activeSelf());
  TapUi(Find("Canvas/TessilPanel/Grid/Ambrel"));
  EXPECT_EQ(Count("Audio/VantorDriver/choose"), 1);
  ASSERT_EQ(driver->CardPos->children().size(), 1u);
  EXPECT_EQ(driver->CardPos->children().front()->name(), "Ambrel");
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_EQ(Problems(), "");
}

// ---------------------------------------------------------------- the real binary

// The sounds of a run in order, each with its length (0 when the file is missing).
std::vector<std::pair<std::string, double>> Sounds(const VantorRun& r) {
  std::vector<std::pair<std::string, double>> v;
  for (auto& e : r.Of("sound")) v.push_back({e["path"].get<std::string>(), e["length"].get<double>()});
  return v;
}

TEST(ContentRun, TheRoadOfOneCardPlaysItsSoundsInOrder) {
  // The script puts on and opens the belt, picks a card, flips it, pushes it in and closes the
  // belt to transform. It then opens the belt again, taps the card and closes it to release the
  // form. The first half is dragged by Left and the second by Right, so both are used, and the
  // waits give flips, voices and swaps time to finish before the next input.
  VantorRun r = RunVantor(
      "wait 0.2\n"
      "tap SetBelt\n"
      "drag @LinkedDragger3Objects:Left -3 0 0.4\n"
      "tap Canvas/TessilIcon\n"
      "tap @CardIniter:Ambrel\n"
      "tap Belt/Rig/Main/CardPos/Ambrel\n"
      "wait 0.3\n"
      "drag Belt/Rig/Main/CardPos/Ambrel 0 -3 0.4\n"
      "wait 2.6\n"
      "drag @LinkedDragger3Objects:Left 3 0 0.4\n"
      "wait 3\n"
      "drag @LinkedDragger3Objects:Right 3 0 0.4\n"
      "tap Belt/Rig/Main/CardPos/Ambrel\n"
      "wait 0.8\n"
      "drag @LinkedDragger3Objects:Right -3 0 0.4\n"
      "wait 1.5\n",
      "", "Main");
  ASSERT_EQ(r.status, 0) << r.err;
  for (auto& e : r.Of("log")) EXPECT_EQ(e["level"], "info") << e.dump();

  const std::vector<std::string> expected = {
      "Audio/VantorDriver/set",    "Audio/VantorDriver/open",
      "Audio/VantorDriver/choose", "Audio/VantorDriver/fan",
      "Audio/VantorDriver/Insert", "Audio/VantorDriver/ORVEKRIDE",
      "Audio/VantorDriver/wait",   "Audio/VantorDriver/open",
      "Audio/Card/Ambrel/type1",   "Audio/skill",
      "Audio/VantorDriver/open",   "Audio/VantorDriver/fly",
      "Audio/VantorDriver/jiechu",
  };
  auto sounds = Sounds(r);
  // This index moves on only when the next expected sound is heard, so the list is matched as an
  // ordered subsequence. If set, another sound and then open are played, it reaches 2: extra
  // sounds are tolerated, but a missing or early one leaves the index short of the end.
  size_t at = 0;
  for (auto& [path, length] : sounds) {
    EXPECT_GT(length, 0) << path << " is missing";
    if (at < expected.size() && path == expected[at]) ++at;
  }
  std::ostringstream played;
  for (auto& s : sounds) played << s.first << "\n";
  EXPECT_EQ(at, expected.size()) << "missing from the order from " << (at < expected.size() ? expected[at] : "")
                                 << "; played:\n"
                                 << played.str();

  // The swap and the release, as the trace saw them.
  int made = r.Find({{"ev", "create"}, {"object", "CharPos/Ambrel"}, {"template", "Prefabs/Character/Ambrel"}});
  // Find gives a position in the trace and a negative number when nothing matches, so comparing
  // positions compares times. The plain form has to be destroyed after the new one is created,
  // which means that the swap never leaves the place empty.
  EXPECT_GE(made, 0);
  EXPECT_GT(r.Find({{"ev", "destroy"}, {"object", "CharPos/People"}}), made);
  // The search starts from the swap, because a plain form created earlier in the run must not be
  // taken for the one that returns at the release.
  int released = r.Find({{"ev", "create"}, {"template", "Prefabs/Character/People"}}, made);
  EXPECT_GT(released, made);
  EXPECT_GT(r.Find({{"ev", "destroy"}, {"object", "CharPos/Ambrel"}}, released), released);
  // The button is also shown at the start, so this search too begins at the swap and accepts only
  // a later activation.
  EXPECT_GT(r.Find({{"ev", "active"}, {"object", "SetBelt"}, {"active", true}}, made), made)
      << "the put-on button is back";
}

}  // namespace
}  // namespace vantor
