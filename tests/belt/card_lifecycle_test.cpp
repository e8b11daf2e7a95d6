// A card's life outside its transformation: creation with its overlay and
// per-character overrides, the flip, the insertion with the reading wait, the
// fly-out, and the press that drives them.
// threaded suite: CardLifecycleTest
#include "belt/vantor_card.h"

#include "belt/card_fixture.h"
#include "platform/input/pointer_input.h"

namespace vantor {

using namespace vt;
namespace {

using testing::BeltOptions;
using testing::kFrame;

// Supplies the back picture and a "Vantor" template but no scene: each test calls BuildBelt
// itself, so it can choose the belt's state and add more templates or sounds first.
class CardLifecycleTest : public testing::CardFixture {
 protected:
  void SetUp() override {
    // The only picture added here. A card with another name has no back picture unless its test
    // adds one, which the blank-card test relies on.
    AddPicture("Image/Card/VantorBack");
    // r51Text and r54Text are set while r52Text and r53Text are left out, so a test can see that a
    // line keeps its own label instead of moving up into an empty one.
    AddCard("Vantor", {{"logo", "Image/Logo/Vantor"}, {"r51Text", "<b>one</b>"}, {"r54Text", "four"}});
  }
  // A real picture from the toy's content at a resource path of the test's own.
  void AddPicture(const std::string& path) {
    // The folders are made first because copy_file does not create them. It also fails when the
    // target exists, so a path can be added only once per content folder.
    auto file = dir() / (path + ".png");
    std::filesystem::create_directories(file.parent_path());
    std::filesystem::copy_file(std::string(VANTOR_SOURCE_DIR) + "/content/Image/Card/VantorBack.png", file);
  }
  std::string LabelOf(const Ref<Text>& t) { return t ? t->text : "<none>"; }
  std::string LabelOf(const Ref<StyledText>& t) { return t ? t->text : "<none>"; }
};

// ---------------------------------------------------------------- captions

// A card hands the words of its own lines to the tips service when it is made;
// each line then shows them for exactly its length, with captions on only.
class CardCaptionTest : public CardLifecycleTest {
 protected:
  // The base set-up runs first, then the scene is built with the tips service on. The tests here
  // must therefore not call BuildBelt again, or tip would point into the old scene.
  void SetUp() override {
    CardLifecycleTest::SetUp();
    // The two Ambrel lengths are repeated in the first test's table and have to change together
    // with it.
    AddSound("Audio/Card/Ambrel/name", 0.9);
    AddSound("Audio/Card/Ambrel/type1", 1.3);
    AddSound("Audio/Card/Plain/name", 0.7);
    BeltOptions o;
    o.tips = true;
    BuildBelt(o);
    tip = Tip::instance.get();
    // Tip::instance is filled by the scene's Tip object, so this fails at once if the tips option
    // did not take effect.
    ASSERT_NE(tip, nullptr);
    AddCard("Ambrel", {{"lineWords",
                        {{{"path", "Audio/Card/Ambrel/name"}, {"words", "Ambrel!"}},
                         {{"path", "Audio/Card/Ambrel/type1"}, {"words", "Storm breaker!"}}}}});
    AddCard("Plain");
  }
  std::string Caption() const { return tip->textMesh ? tip->textMesh->text : "<none>"; }
  Tip* tip = nullptr;
};

// The steps build on each other: the line plays before its card exists, then with the card made
// but captions off, then with both. Only the last may show words, so the earlier silence is tied
// to one missing condition at a time.
TEST_F(CardCaptionTest, ACardsLinesShowTheirWordsForTheirLengthOnlyWithCaptionsOn) {
  SoundManager::Play("Audio/Card/Ambrel/name");
  EXPECT_EQ(Caption(), "") << "the words are the card's: none before it is made";
  ASSERT_NE(NewCard("Ambrel"), nullptr);
  SoundManager::Play("Audio/Card/Ambrel/name");
  EXPECT_EQ(Caption(), "") << "captions are off";
  tip->SetCaptions(true);
  struct Case {
    const char* path;
    const char* words;
    double length;
  };
  const Case cases[] = {{"Audio/Card/Ambrel/name", "Ambrel!", 0.9}, {"Audio/Card/Ambrel/type1", "Storm breaker!", 1.3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    SoundManager::Play(c.path);
    vt::testing::ExpectCaptionForItsLength(
        world, [&] { return Caption(); }, c.words, c.length);
  }
}

// Checked right after the start and again 0.5 s later, while the 0.7 s line is still sounding, so
// words that came late would be noticed too.
TEST_F(CardCaptionTest, ACardWithoutWordsShowsNothing) {
  tip->SetCaptions(true);
  ASSERT_NE(NewCard("Plain"), nullptr);
  SoundManager::Play("Audio/Card/Plain/name");
  EXPECT_EQ(Caption(), "");
  StepFor(0.5);
  EXPECT_EQ(Caption(), "");
}

// Two cards from one template hand over the same two paths. The service must end with two entries,
// not four, so making a card again replaces or skips what is there.
TEST_F(CardCaptionTest, MakingTheSameCardAgainKeepsOneEntryPerLine) {
  ASSERT_NE(NewCard("Ambrel"), nullptr);
  ASSERT_NE(NewCard("Ambrel"), nullptr);
  size_t nameEntries = 0;
  // Adds the comparison's result, 0 or 1, for each entry and so counts how often the path occurs.
  for (const LineWords& l : tip->lineWords) nameEntries += l.path == "Audio/Card/Ambrel/name";
  EXPECT_EQ(nameEntries, 1u);
  EXPECT_EQ(tip->lineWords.size(), 2u);
}

// ---------------------------------------------------------------- creation

struct TypeCase {
  const char* type;
  // True when the card must use the yellow overlay, false for the red one.
  bool yellow;
  // Whether logoName is shown. The same flag decides the logo's colour: logoColor2 with the plate,
  // logoColor1 without.
  bool plate;
  // What R3 and R53 must both read: the type with its underscores turned into spaces.
  const char* text;
};

// All types share one belt, so each card must take over curCard from the one before and overwrite
// what that card left on the overlay. The red and yellow cases alternate for part of the table,
// which also shows that the choice is made anew for each card.
TEST_F(CardLifecycleTest, CreationPicksTheOverlayByTypeAndFillsIt) {
  const TypeCase cases[] = {
      {"ORVEKRIDE", false, false, "ORVEKRIDE"},
      {"ATTACKRIDE", false, true, "ATTACKRIDE"},
      {"FINAL_ATTACKRIDE", true, true, "FINAL ATTACKRIDE"},
      {"FORMRIDE", false, false, "FORMRIDE"},
      {"FINAL_FORMRIDE", true, true, "FINAL FORMRIDE"},
      {"FINAL_ORVEK_ATTACK_FORMRIDE", true, true, "FINAL ORVEK ATTACK FORMRIDE"},
  };
  BuildBelt();
  for (const TypeCase& c : cases) {
    SCOPED_TRACE(c.type);
    // A name of its own for each type makes the logo path and the R41 text unique, so text left by
    // an earlier card cannot pass for this one's.
    std::string name = std::string("Card") + c.type;
    AddCard(name, {{"cardType", c.type}, {"logo", "Image/Logo/" + name}, {"r41Text", "R41 " + name}});
    VantorCard* card = NewCard(name);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(belt()->curCard.get(), card);
    VantorEffect* e = c.yellow ? yellow() : red();
    VantorEffect* other = c.yellow ? red() : yellow();
    EXPECT_EQ(card->vantorEffect.get(), e);
    EXPECT_EQ(LabelOf(e->r3Text), c.text);
    EXPECT_EQ(LabelOf(e->r53Text), c.text);
    EXPECT_EQ(LabelOf(e->r41Text), "R41 " + name);
    EXPECT_NE(LabelOf(other->r41Text), "R41 " + name);  // the other overlay is left alone
    EXPECT_EQ(e->logo->sprite, "Image/Logo/" + name);
    EXPECT_EQ(e->logoName->activeSelf(), c.plate);
    Color want = c.plate ? e->logoColor2 : e->logoColor1;
    Color got = e->logo->GetColor("_BaseColor");
    EXPECT_NEAR(got.r, want.r, 1e-4);
    EXPECT_NEAR(got.b, want.b, 1e-4);
    EXPECT_NEAR(got.a, want.a, 1e-4);
  }
}

// The template's audio, video and character names are ignored in favour of the object's name,
// whereas finalFormname is kept and shown. The label texts checked at the end are what a card
// shows when its template sets none.
TEST_F(CardLifecycleTest, CreationTakesDefaultsAndItsOwnName) {
  BuildBelt();
  // A template that names other resources is overruled by its object's name.
  AddCard("Ambrel", {{"audioName", "Other"}, {"videoName", "Other"}, {"charName", "Other"}, {"finalFormname", "F"}});
  VantorCard* card = NewCard("Ambrel");
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->audioName, "Ambrel");
  EXPECT_EQ(card->videoName, "Ambrel");
  EXPECT_EQ(card->charName, "Ambrel");
  EXPECT_EQ(card->spriteRenderer.get(), card->gameObject()->GetComponent<SpriteRenderer>());
  EXPECT_FALSE(card->isFan);
  EXPECT_FALSE(card->isInsert);
  EXPECT_EQ(card->cuCnt, 1);
  EXPECT_EQ(LabelOf(red()->r41Text), "ORVEK RIDER");
  EXPECT_EQ(LabelOf(red()->r42Text), "VANTOR");
  EXPECT_EQ(LabelOf(red()->r51Text), "");
  EXPECT_EQ(LabelOf(red()->finalFormname), "F");
}

// The form replaces only the character name and the voice only the audio name; the video name
// stays the card's own. Conditions are applied after both, and here one sets just _charName, so
// "Wrenna" wins over the form while the voice "Pellix" remains. It matches because the default
// character on screen is "People".
TEST_F(CardLifecycleTest, APackCardsFormAndVoiceStandInForItsOwnNameAndConditionsStillWin) {
  BuildBelt();
  AddCard("Spark", {{"form", "Corvane"}, {"voice", "Pellix"}, {"charName", "Other"}});
  VantorCard* card = NewCard("Spark");
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->charName, "Corvane");
  EXPECT_EQ(card->audioName, "Pellix");
  EXPECT_EQ(card->videoName, "Spark");
  // A condition for the character on screen replaces them, as for any card.
  AddCard("Flare", {{"form", "Corvane"},
                    {"voice", "Pellix"},
                    {"conditionsList", {{{"target", "who"}, {"content", "People"}, {"_charName", "Wrenna"}}}}});
  card = NewCard("Flare");
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->charName, "Wrenna");
  EXPECT_EQ(card->audioName, "Pellix");
}

TEST_F(CardLifecycleTest, ExtraLinesGoToTheirStyledLabels) {
  BuildBelt();
  NewCard("Vantor");
  EXPECT_EQ(LabelOf(red()->r51Text), "<b>one</b>");
  EXPECT_EQ(LabelOf(red()->r52Text), "");
  EXPECT_EQ(LabelOf(red()->r54Text), "four");
}

// Replacing a card is not the same as flying it out: the old one has to be gone after the new
// card's first frame, with no fly sound and with its pending wait cancelled.
TEST_F(CardLifecycleTest, ASecondCardDestroysTheFirstAtOnceWithoutFlyingIt) {
  AddCard("Ambrel");
  BuildBelt();
  VantorCard* first = NewCard("Vantor");
  ASSERT_NE(first, nullptr);
  // A Ref turns empty when its object is destroyed, so it can still be asked afterwards; the plain
  // pointer must not be used by then.
  Ref<VantorCard> firstRef(first);
  first->FanPai();
  first->SetIsInsert();
  // At 1.0 s the 1 s voice, begun at 0.75 s, is still playing and the first beep is due at 1.55 s.
  // The 3 s stepped later pass that moment, so a surviving wait would be heard.
  world.Step(1.0);  // its reading wait is running
  sounds.clear();
  GameObject* second = vt::Instantiate("Prefabs/Card/Ambrel", &belt()->CardPos->transform());
  ASSERT_NE(second, nullptr);
  world.Frame();  // the new card starts
  EXPECT_FALSE(firstRef);
  EXPECT_EQ(belt()->curCard.get(), second->GetComponent<VantorCard>());
  world.Step(3.0);
  EXPECT_EQ(SoundCount("Audio/VantorDriver/fly"), 0);
  EXPECT_EQ(SoundCount("Audio/VantorDriver/wait"), 0);  // the old wait died with it
}

// ---------------------------------------------------------------- conditions

struct ConditionCase {
  const char* what;
  json conditions;
  // "Vantor" here and in chr means the card's own name; the test puts in the generated name before
  // comparing.
  const char* audio;
  const char* chr;
  bool change;
  bool video;
  bool skill;
  const char* soundType;
  const char* finalName;
};

// A condition applies when its target is "who" and its content equals the name of the character on
// screen. Matching conditions are applied in list order, and each case checks names, flags and the
// final-name label after all of them have run.
TEST_F(CardLifecycleTest, ConditionsMatchTheCharacterOnScreen) {
  const json people = {{"target", "who"}, {"content", "People"}};
  // Copies the matching condition and lays the extra keys over it, so every entry made this way
  // applies to "People".
  auto with = [&](json extra) {
    json c = people;
    c.update(extra);
    return c;
  };
  // In the last case the first entry gives A1, C1, change on, Type2 and F1. The "Sorin" entry is
  // skipped. The third sets C2, change off and video on, and as it names no sound type, that falls
  // back to Type1. Its missing audio and final names leave A1 and F1 standing.
  const ConditionCase cases[] = {
      {"no conditions keep the template", json::array(), "Vantor", "Vantor", false, false, false, "Type1", "tmpl"},
      {"who/People sets names and flags",
       json::array({with({{"_charName", "VantorVe"},
                          {"_audioName", "VeAudio"},
                          {"iswillChangeForm", true},
                          {"isHaveVideo", true},
                          {"iswillPlaySkillSound", true},
                          {"_soundType", "Type3"},
                          {"_finalFormname", "VE"}})}),
       "VeAudio", "VantorVe", true, true, true, "Type3", "VE"},
      {"bg never matches",
       json::array({{{"target", "bg"}, {"content", "People"}, {"_charName", "X"}, {"iswillChangeForm", true}}}),
       "Vantor", "Vantor", false, false, false, "Type1", "tmpl"},
      {"names compare case-sensitively",
       json::array({{{"target", "who"}, {"content", "people"}, {"_charName", "X"}, {"iswillChangeForm", true}}}),
       "Vantor", "Vantor", false, false, false, "Type1", "tmpl"},
      {"last match wins the flags, empty names keep earlier ones",
       json::array({with({{"_audioName", "A1"},
                          {"_charName", "C1"},
                          {"iswillChangeForm", true},
                          {"_soundType", "Type2"},
                          {"_finalFormname", "F1"}}),
                    {{"target", "who"}, {"content", "Sorin"}, {"_audioName", "Nope"}},
                    with({{"_charName", "C2"}, {"iswillChangeForm", false}, {"isHaveVideo", true}})}),
       "A1", "C2", false, true, false, "Type1", "F1"},
  };
  BuildBelt();
  int n = 0;
  for (const ConditionCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Cond0, Cond1 and so on: a fresh name per case, since the names that no condition replaces
    // are expected to equal it.
    std::string name = "Cond" + std::to_string(n++);
    AddCard(name, {{"conditionsList", c.conditions}, {"finalFormname", "tmpl"}, {"wiilChangeForm", false}});
    VantorCard* card = NewCard(name);
    ASSERT_NE(card, nullptr);
    std::string audio = std::string(c.audio) == "Vantor" ? name : c.audio;
    std::string chr = std::string(c.chr) == "Vantor" ? name : c.chr;
    EXPECT_EQ(card->audioName, audio);
    EXPECT_EQ(card->charName, chr);
    EXPECT_EQ(card->videoName, name);
    EXPECT_EQ(card->willChangeForm, c.change);
    EXPECT_EQ(card->HaveVideo, c.video);
    EXPECT_EQ(card->willPlaySkillSound, c.skill);
    EXPECT_STREQ(EnumName(card->soundType), c.soundType);
    EXPECT_EQ(LabelOf(red()->finalFormname), c.finalName);
  }
}

// The condition is for "Torrak" while "People" is on screen, so it does not match when the card is
// made. Renaming the character later must have no effect by itself; only a new call of ChangeName
// compares again.
TEST_F(CardLifecycleTest, ConditionsApplyOnceAtCreation) {
  AddCard("Ve", {{"conditionsList", {{{"target", "who"}, {"content", "Torrak"}, {"_charName", "TorrakHyper"}}}}});
  BuildBelt();
  VantorCard* card = NewCard("Ve");
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->charName, "Ve");
  curChar()->SetName("Torrak");
  world.Step(0.5);
  EXPECT_EQ(card->charName, "Ve");  // a card in the belt keeps what it took
  card->ChangeName();               // applying again is an explicit call
  EXPECT_EQ(card->charName, "TorrakHyper");
}

// ---------------------------------------------------------------- flip

TEST_F(CardLifecycleTest, FirstClickFlipsWithSoundTurnAndBackPicture) {
  BuildBelt({.beltState = "Close"});  // the flip does not care about the belt
  VantorCard* card = NewCard("Vantor");
  ASSERT_NE(card, nullptr);
  ASSERT_FALSE(card->axisConstrainedDragger->enabled());
  double t0 = world.time();
  card->Click();
  // Compared exactly, without tolerance, because the sound must be played inside Click, before any
  // time passes.
  EXPECT_EQ(SoundTimes("Audio/VantorDriver/fan"), std::vector<double>{t0});
  EXPECT_TRUE(card->isFan);  // at once, not when the turn ends
  EXPECT_TRUE(card->axisConstrainedDragger->enabled());
  SpriteRenderer* sr = card->spriteRenderer.get();
  // Times at which each stage was first seen; -1 means not yet.
  double turnedAt = -1, pictureAt = -1, backAt = -1;
  while (world.time() < t0 + 0.5) {
    world.Frame();
    float y = card->transform().localEulerAngles().y;
    // Brings the angle from 0..360 to -180..180, so a quarter turn to the left that reads as 270
    // becomes -90.
    float yaw = y > 180 ? y - 360 : y;
    if (turnedAt < 0 && std::fabs(yaw + 90) < 0.5f) turnedAt = world.time();
    if (pictureAt < 0 && sr->sprite == "Image/Card/VantorBack") pictureAt = world.time();
    // The card also faces front before the turn begins, so a yaw near 0 counts as the way back
    // only once the quarter turn has been seen.
    if (turnedAt > 0 && backAt < 0 && std::fabs(yaw) < 0.01f) backAt = world.time();
  }
  // The turn takes 0.1 s each way, and the picture has to change at the edge-on moment between
  // them, where the swap cannot be seen.
  EXPECT_NEAR(turnedAt, t0 + 0.1, kFrame);
  EXPECT_NEAR(pictureAt, t0 + 0.1, kFrame);
  EXPECT_NEAR(backAt, t0 + 0.2, kFrame);
  // Later clicks do nothing until the card is in the belt.
  sounds.clear();
  card->Click();
  card->Click();
  world.Step(0.3);
  EXPECT_TRUE(sounds.empty());
  EXPECT_TRUE(card->gameObject()->activeInHierarchy());
}

TEST_F(CardLifecycleTest, AMissingBackPictureLeavesTheCardBlankSilently) {
  AddCard("Pellix");
  BuildBelt();
  VantorCard* card = NewCard("Pellix");
  // Cleared after creation, so only messages from the flip are counted.
  log.Clear();
  card->FanPai();
  world.Step(0.3);
  EXPECT_EQ(card->spriteRenderer->sprite, "");
  EXPECT_EQ(log.Count(vt::LogLevel::Warning) + log.Count(vt::LogLevel::Error), 0);
}

// ---------------------------------------------------------------- insertion and the reading wait

TEST_F(CardLifecycleTest, InsertionLocksTheCardAndTheBeltReadsItThenWaits) {
  // Follows the time line from the insertion: lock, sound, light flash and overlay trigger at
  // once, the type's voice after 0.75 s, then beeps with matching light pulses until the belt is
  // closed.
  BuildBelt();
  VantorCard* card = NewCard("Vantor");
  card->FanPai();
  world.Step(0.3);
  sounds.clear();
  triggers.clear();
  double t0 = world.time();
  card->SetIsInsert();
  EXPECT_TRUE(card->isInsert);
  EXPECT_FALSE(card->axisConstrainedDragger->enabled());
  EXPECT_FALSE(card->axisConstrainedDragger->canDrag);
  EXPECT_EQ(SoundTimes("Audio/VantorDriver/Insert"), std::vector<double>{t0});
  EXPECT_EQ(TriggerTimes("Lights", "flash"), std::vector<double>{t0});
  EXPECT_EQ(TriggersOn("Canvas/RedHolder/Red"), std::vector<std::string>{"InsertRed1"});
  EXPECT_TRUE(TriggersOn("Canvas/YellowHolder/Yellow").empty());

  // Long enough for three beeps, at 1.55, 2.73 and 3.91 s after the insertion; a fourth would come
  // at 5.09 s.
  world.Step(5.0);
  auto voice = SoundTimes("Audio/VantorDriver/ORVEKRIDE");
  ASSERT_EQ(voice.size(), 1u);
  EXPECT_NEAR(voice[0], t0 + 0.75, kFrame);
  // The first beep 0.2 s before the 1 s voice ends, then one every 1.18 s.
  auto beeps = SoundTimes("Audio/VantorDriver/wait");
  auto pulses = TriggerTimes("Lights", "wait");
  ASSERT_GE(beeps.size(), 3u);
  ASSERT_EQ(pulses.size(), beeps.size());
  for (size_t i = 0; i < beeps.size(); ++i) {
    EXPECT_NEAR(beeps[i], t0 + 0.75 + 0.8 + 1.18 * i, kFrame) << i;
    EXPECT_EQ(pulses[i], beeps[i]);
  }

  // Closing the belt ends the wait at once.
  belt()->CloseDriver();
  // The following 4 s span more than three beep intervals of 1.18 s, so a loop that went on would
  // raise this count.
  size_t before = SoundTimes("Audio/VantorDriver/wait").size();
  world.Step(4.0);
  EXPECT_EQ(SoundTimes("Audio/VantorDriver/wait").size(), before);
}

// The yellow overlay gets the same trigger name, InsertRed1, as the red one. The card is inserted
// without having been flipped, which SetIsInsert allows.
TEST_F(CardLifecycleTest, AYellowCardShowsItsInsertionOnTheYellowOverlay) {
  AddCard("Final", {{"cardType", "FINAL_FORMRIDE"}});
  BuildBelt();
  VantorCard* card = NewCard("Final");
  card->SetIsInsert();
  EXPECT_EQ(TriggersOn("Canvas/YellowHolder/Yellow"), std::vector<std::string>{"InsertRed1"});
  EXPECT_TRUE(TriggersOn("Canvas/RedHolder/Red").empty());
  double t0 = world.time();
  world.Step(3.0);
  auto voice = SoundTimes("Audio/VantorDriver/FINAL_FORMRIDE");
  ASSERT_EQ(voice.size(), 1u);
  EXPECT_NEAR(voice[0], t0 + 0.75, kFrame);
  ASSERT_FALSE(SoundTimes("Audio/VantorDriver/wait").empty());
  // The 1.5 s voice less 0.2 s gives 1.3 s, so the first beep falls 2.05 s after the insertion.
  EXPECT_NEAR(SoundTimes("Audio/VantorDriver/wait")[0], t0 + 0.75 + 1.3, kFrame);
}

// With no clip there is no length to wait for, so the beeps start one frame after the voice was
// due. The play request itself is still recorded, which is why the count for the voice is 1.
TEST_F(CardLifecycleTest, AMissingReadingVoiceStartsTheWaitingLoopNextFrame) {
  AddCard("Atk", {{"cardType", "ATTACKRIDE"}});  // no "Audio/VantorDriver/ATTACKRIDE"
  BuildBelt();
  VantorCard* card = NewCard("Atk");
  double t0 = world.time();
  card->SetIsInsert();
  world.Step(1.0);
  ASSERT_EQ(SoundCount("Audio/VantorDriver/ATTACKRIDE"), 1);
  auto beeps = SoundTimes("Audio/VantorDriver/wait");
  ASSERT_FALSE(beeps.empty());
  EXPECT_NEAR(beeps[0], t0 + 0.75 + 1.0 / 60, kFrame);
}

TEST_F(CardLifecycleTest, InsertingTwiceKeepsOneWaitingLoop) {
  BuildBelt();
  VantorCard* card = NewCard("Vantor");
  card->SetIsInsert();
  world.Step(0.5);
  card->SetIsInsert();
  double t0 = world.time();
  world.Step(4.0);
  auto beeps = SoundTimes("Audio/VantorDriver/wait");
  ASSERT_EQ(beeps.size(), 3u);
  EXPECT_NEAR(beeps[0], t0 + 1.55, kFrame);
}

// ---------------------------------------------------------------- click on the inserted card and the fly-out

TEST_F(CardLifecycleTest, ClickingTheInsertedCardWhileOpenFliesItOut) {
  BuildBelt();
  VantorCard* card = NewCard("Vantor");
  card->FanPai();
  card->SetIsInsert();
  // Past the first beep at 1.55 s. The next would be due at 2.73 s, about 0.73 s after the click,
  // so the no-beep check at the end covers a moment when one was expected.
  world.Step(2.0);
  // Held as a Ref because the flight destroys the object, and the loop below has to notice when.
  Ref<GameObject> obj(card->gameObject());
  float startY = obj->transform().localPosition().y;
  sounds.clear();
  triggers.clear();
  stops.clear();
  double t0 = world.time();
  card->Click();
  EXPECT_EQ(stops, std::vector<std::string>{"SoundManager"});
  EXPECT_EQ(SoundTimes("Audio/VantorDriver/fly"), std::vector<double>{t0});
  EXPECT_EQ(TriggerTimes("Lights", "flash"), std::vector<double>{t0});
  EXPECT_EQ(TriggersOn("Canvas/RedHolder/Red"), std::vector<std::string>{"close"});
  EXPECT_EQ(TriggersOn("Canvas/YellowHolder/Yellow"), std::vector<std::string>{"close"});
  card->Click();  // during the flight: ignored
  EXPECT_EQ(SoundCount("Audio/VantorDriver/fly"), 1);

  // Half of the 0.5 s flight: the card must be on its way, above its start and below the target
  // height of 30.
  world.Step(0.25);
  ASSERT_TRUE(obj);
  float midY = obj->transform().localPosition().y;
  EXPECT_GT(midY, startY);
  EXPECT_LT(midY, 30.0f);
  double goneAt = -1;
  while (world.time() < t0 + 1.0) {
    // Read before the frame, because after the last one there is no object left to ask for its
    // height.
    float y = obj ? obj->transform().localPosition().y : 0;
    world.Frame();
    if (!obj && goneAt < 0) {
      goneAt = world.time();
      EXPECT_NEAR(y, 30.0f, 1.0f);  // it reached the top on the way
    }
  }
  EXPECT_NEAR(goneAt, t0 + 0.5, kFrame);
  EXPECT_EQ(SoundCount("Audio/VantorDriver/wait"), 0);  // the wait stopped with the flight
  EXPECT_EQ(belt()->curCard.get(), nullptr);
}

// The belt lets go of the card at the click, not when the flight ends. Closing the belt in between
// must therefore find no card to transform with, while the flight itself carries on to its end.
TEST_F(CardLifecycleTest, ACardFlyingOutIsGoneForTheBelt) {
  AddSound("Audio/Card/Vantor/type1", 1.0);
  BuildBelt();
  VantorCard* card = NewCard("Vantor");
  card->FanPai();
  card->SetIsInsert();
  world.Step(2.0);
  Ref<GameObject> obj(card->gameObject());
  card->Click();
  EXPECT_EQ(belt()->curCard.get(), nullptr);
  // Well inside the 0.5 s flight, so the belt closes while the object still exists.
  world.Step(0.2);
  sounds.clear();
  triggers.clear();
  belt()->CloseDriver();  // while the card is still on its way up
  world.Step(1.5);
  EXPECT_TRUE(TriggerTimes("Lights", "henshin").empty());
  EXPECT_TRUE(TriggerTimes("Canvas/RedHolder/Red", "InsertRed2").empty());
  EXPECT_EQ(SoundCount("Audio/Card/Vantor/type1"), 0);
  EXPECT_FALSE(obj);  // the fly-out still ended as it began
}

// Starting at y = 12, the card must end near 30 and not near 42, which shows that the height is a
// target and not a distance added to the start.
TEST_F(CardLifecycleTest, FlyRisesToAnAbsoluteHeight) {
  BuildBelt();
  VantorCard* card = NewCard("Vantor");
  card->transform().SetLocalPosition({0, 12, 0});
  Ref<GameObject> obj(card->gameObject());
  card->Fly();
  float last = 0;
  // Runs until the flight destroys the object, keeping the last height seen before that.
  while (obj) {
    last = obj->transform().localPosition().y;
    world.Frame();
  }
  EXPECT_NEAR(last, 30.0f, 0.2f);
}

// The belt's state is looked at first: when closed, a click does nothing, whatever the device flag
// says. When open, the flag chooses between flying out and transforming again.
TEST_F(CardLifecycleTest, ClickOnTheInsertedCardByBeltAndDevice) {
  struct Case {
    const char* what;
    const char* belt;
    bool device;
    bool flies;
    bool transforms;
  };
  const Case cases[] = {
      {"open, no device: fly", "Open", false, true, false},
      {"open, device shown: transform again", "Open", true, false, true},
      {"closed: nothing", "Close", false, false, false},
      {"closed, device shown: nothing", "Close", true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case needs a belt in its own state, so the previous scene and the recorded sounds and
    // triggers go before the next is built.
    world.Clear();
    sounds.clear();
    triggers.clear();
    // Only the belt's isShowingZentab flag is set; the device object itself stays inactive.
    BuildBelt({.beltState = c.belt, .showingZentab = c.device});
    VantorCard* card = NewCard("Vantor");
    ASSERT_NE(card, nullptr);
    card->FanPai();
    card->SetIsInsert();
    world.Step(0.3);
    card->Click();
    EXPECT_EQ(SoundCount("Audio/VantorDriver/fly"), c.flies ? 1 : 0);
    EXPECT_EQ(TriggerTimes("Lights", "henshin").size(), c.transforms ? 1u : 0u);
    // Whichever way the click goes, it must leave the belt's state as it was.
    EXPECT_EQ(belt()->vantorDriverSState,
              std::string(c.belt) == "Open" ? VantorDriverSState::Open : VantorDriverSState::Close);
  }
}

// ---------------------------------------------------------------- the real pointer path

TEST_F(CardLifecycleTest, PressFlipsDragInsertsAndReleasingOnTheCardKeepsItIn) {
  BuildBelt();
  VantorCard* card = NewCard("Vantor");
  ASSERT_NE(card, nullptr);
  auto& input = vt::PointerInput::Get();
  // World to screen for the fixture's camera: 100 pixels per unit with the origin at (540, 960),
  // so the card at (0, -3) is pressed at (540, 660).
  auto screen = [](Vec3 w) { return Vec2{540 + w.x * 100, 960 + w.y * 100}; };
  Vec3 at = card->transform().position();  // (0, -3)
  // Press and release each get a frame of their own, so that the input is handled as it would be
  // from a real finger.
  input.PointerDown(screen(at));
  world.Frame();
  input.PointerUp(screen(at));
  world.Frame();
  ASSERT_TRUE(card->isFan);
  EXPECT_FALSE(card->axisConstrainedDragger->isDragging);  // the flipping press starts no drag
  world.Step(0.3);

  // Push it up to the inserted end of its dragger and let go right there.
  input.PointerDown(screen(at));
  world.Frame();
  // Ten moves of 0.2 units add up to 2, the dragger's max, so the last one inserts the card and
  // leaves it at y = -3 + 2 = -1.
  for (int i = 1; i <= 10; ++i) {
    input.PointerMove(screen(at + Vec3{0, 0.2f * i, 0}));
    world.Frame();
  }
  ASSERT_TRUE(card->isInsert);
  Vec3 top = card->transform().position();
  EXPECT_NEAR(top.y, -1.0f, 1e-3);
  // This release ends the drag on top of a card that is now inserted. Taken for a click, it would
  // fly the card out again, and the 0.6 s stepped next would be enough to see the whole 0.5 s
  // flight.
  input.PointerUp(screen(top));
  world.Frame();
  world.Step(0.6);
  EXPECT_EQ(SoundCount("Audio/VantorDriver/fly"), 0);
  EXPECT_NEAR(card->transform().position().y, -1.0f, 1e-3);  // locked in the belt

  // The next press flies it out.
  input.PointerDown(screen(top));
  world.Frame();
  input.PointerUp(screen(top));
  world.Frame();
  EXPECT_EQ(SoundCount("Audio/VantorDriver/fly"), 1);
}

}  // namespace
}  // namespace vantor
