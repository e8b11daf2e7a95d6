// The caption service: the tips cycle, each caption lasting as long as its
// line, replacement and its timer, ChangeWord on a hidden caption, the
// closing operations, its own channel, and captions for lines spoken elsewhere.
#include "services/tip.h"

#include "platform/ui/text.h"
#include "services/sound_manager.h"
#include "support/toy_fixture.h"

namespace vantor {

using namespace vt;
namespace {

constexpr double kFrame = 1.0 / 60.0 + 1e-6;

class TipTest : public testing::ToyFixture {
 protected:
  void SetUp() override {
    AddSound("Audio/Tip/t0", 1.0);
    AddSound("Audio/Tip/t1", 3.2);
    AddSound("Audio/Tip/t2", 0.5);
    AddSound("Audio/Other", 0.8);
    ASSERT_TRUE(LoadScene(R"({"objects": [
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Caption", "components": [{"type": "Text"}]},
        {"name": "Close", "active": false}]},
      {"name": "Tips", "components": [{"type": "AudioSource"}, {"type": "Tip", "textMesh": "Canvas/Caption",
        "CloseButton": "Canvas/Close", "audioList": [
          {"audioClip": "Audio/Tip/t0", "words": "Pull the belt open"},
          {"audioClip": "Audio/Tip/t1", "words": "Pick a card"},
          {"audioClip": "Audio/Tip/t2", "words": "Push it in"}]}]}]})"));
    tip = Tip::instance.get();
    ASSERT_NE(tip, nullptr);
    world.Frame();
    sounds.clear();
  }
  std::string Caption() const { return tip->textMesh->text; }
  bool CloseShown() const { return tip->CloseButton->activeSelf(); }
  void ExpectCaption(const std::string& words, double length, const std::function<void(bool)>& also = {}) {
    vt::testing::ExpectCaptionForItsLength(
        world, [this] { return Caption(); }, words, length, also);
  }
  Tip* tip = nullptr;
};

TEST_F(TipTest, TheCycleStartsOverAfterTheLastLine) {
  const char* words[] = {"Pull the belt open", "Pick a card", "Push it in", "Pull the belt open"};
  const char* clips[] = {"Audio/Tip/t0", "Audio/Tip/t1", "Audio/Tip/t2", "Audio/Tip/t0"};
  const float lengths[] = {1.0f, 3.2f, 0.5f, 1.0f};
  const int next[] = {1, 2, 0, 1};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    sounds.clear();
    tip->PlayVoice();
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].path, clips[i]);
    EXPECT_EQ(sounds[0].channel, "Tips");  // its own channel
    EXPECT_EQ(Caption(), words[i]);
    EXPECT_TRUE(tip->isShow);
    EXPECT_TRUE(CloseShown());
    EXPECT_NEAR(tip->curLength, lengths[i], 1e-3);
    EXPECT_EQ(tip->cnt, next[i]);
    StepFor(lengths[i] + 0.1);
    EXPECT_FALSE(tip->isShow);
  }
}

TEST_F(TipTest, ACaptionLastsExactlyAsLongAsItsLine) {
  tip->cnt = 1;  // the 3.2 s line
  tip->PlayVoice();
  ExpectCaption("Pick a card", 3.2, [&](bool showing) { EXPECT_EQ(CloseShown(), showing); });
  EXPECT_FALSE(tip->isShow);
}

TEST_F(TipTest, ANewLineCutsTheRunningOneAndBringsItsOwnTimer) {
  tip->cnt = 1;
  tip->PlayVoice();  // 3.2 s
  StepFor(1);
  stops.clear();
  tip->PlayVoice();  // 0.5 s, cutting the first off
  EXPECT_EQ(stops, std::vector<std::string>{"Tips"});
  EXPECT_EQ(Caption(), "Push it in");
  StepFor(0.5 + kFrame);
  EXPECT_EQ(Caption(), "");  // the new timer, not the old one's 2.2 s left
  // A line after the caption closed by itself does not stop anything.
  stops.clear();
  tip->PlayVoice();
  EXPECT_TRUE(stops.empty());
}

TEST_F(TipTest, ChangeWordOnAHiddenCaptionShowsItForTwoSecondsWithoutTheCloseControl) {
  tip->ChangeWord("Hello");
  EXPECT_FALSE(tip->isShow);
  ExpectCaption("Hello", 2, [&](bool) { EXPECT_FALSE(CloseShown()); });
}

TEST_F(TipTest, ChangeWordOnAShownCaptionReplacesItsTimer) {
  tip->cnt = 1;
  tip->PlayVoice();  // would close at 3.2 s
  StepFor(0.5);
  tip->ChangeWord("Again");
  EXPECT_TRUE(CloseShown());
  EXPECT_TRUE(tip->isShow);
  StepFor(2 + kFrame);
  EXPECT_EQ(Caption(), "");
  EXPECT_FALSE(CloseShown());
}

TEST_F(TipTest, ClosingOperations) {
  tip->PlayVoice();
  stops.clear();
  tip->CloseTip();
  EXPECT_EQ(Caption(), "");
  EXPECT_FALSE(CloseShown());
  EXPECT_TRUE(stops.empty());  // the line plays on
  tip->PlayVoice();
  stops.clear();
  tip->CloseSound();
  EXPECT_EQ(stops, std::vector<std::string>{"Tips"});
  EXPECT_FALSE(tip->isShow);
  EXPECT_FALSE(CloseShown());
}

TEST_F(TipTest, PlaySoundPlaysOnItsChannelAndAMissingPathChangesNothing) {
  tip->PlaySound("Audio/Other");
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_EQ(sounds[0].channel, "Tips");
  EXPECT_NEAR(tip->curLength, 0.8, 1e-3);
  sounds.clear();
  tip->PlaySound("Audio/Nothing");
  EXPECT_TRUE(sounds.empty());
  EXPECT_NEAR(tip->curLength, 0.8, 1e-3);
}

TEST_F(TipTest, AnEmptyListOrAMissingRecordingSaysSoOnce) {
  tip->audioList[0].audioClip = "Audio/Tip/none";
  log.Clear();
  tip->PlayVoice();
  EXPECT_TRUE(sounds.empty());
  EXPECT_EQ(Caption(), "Pull the belt open");  // the words still show, long enough to read
  ASSERT_EQ(log.Count(LogLevel::Warning), 1);
  EXPECT_TRUE(log.Contains("Audio/Tip/none"));
  ExpectCaption("Pull the belt open", Tip::kWordTime);
  EXPECT_EQ(tip->cnt, 1);

  tip->audioList.clear();
  log.Clear();
  tip->PlayVoice();
  EXPECT_EQ(log.Count(LogLevel::Warning), 1);
  EXPECT_EQ(Caption(), "");
  EXPECT_EQ(tip->cnt, 1);
}

TEST_F(TipTest, CaptionsForOtherLinesOnlyWhenSwitchedOn) {
  Tip::Caption("FINAL FORMRIDE", 1.5f);
  EXPECT_EQ(Caption(), "");
  tip->SetCaptions(true);
  Tip::Caption("FINAL FORMRIDE", 1.5f);
  ExpectCaption("FINAL FORMRIDE", 1.5);
  Tip::Caption("", 1);        // nothing to say
  Tip::Caption("Silent", 0);  // a missing sound has no length
  EXPECT_EQ(Caption(), "");
}

}  // namespace
}  // namespace vantor

namespace vantor {
namespace {

// Voice lines played through the sound service show their words from the
// content's table, for exactly as long as each line lasts.
class LineCaptionTest : public testing::ToyFixture {
 protected:
  void SetUp() override {
    AddSound("Audio/VantorDriver/FORMRIDE", 1.4);
    AddSound("Audio/Card/Ambrel/name", 0.9);
    AddSound("Audio/VantorDriver/fan", 0.2);
    ASSERT_TRUE(LoadScene(R"({"objects": [
      {"name": "SoundManager", "components": [{"type": "AudioSource"}, {"type": "SoundManager"}]},
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Caption", "components": [{"type": "Text"}]}, {"name": "Close", "active": false}]},
      {"name": "Tips", "components": [{"type": "AudioSource"}, {"type": "Tip", "textMesh": "Canvas/Caption",
        "CloseButton": "Canvas/Close", "lineWords": [
          {"path": "Audio/VantorDriver/FORMRIDE", "words": "Form ride!"},
          {"path": "Audio/Card/Ambrel/name", "words": "Ambrel!"}]}]}]})"));
    tip = Tip::instance.get();
    ASSERT_NE(tip, nullptr);
    world.Frame();
  }
  std::string Caption() const { return tip->textMesh->text; }
  void ExpectCaption(const std::string& words, double length) {
    vt::testing::ExpectCaptionForItsLength(
        world, [this] { return Caption(); }, words, length);
  }
  Tip* tip = nullptr;
};

TEST_F(LineCaptionTest, EachLineShowsItsWordsForItsLengthOnlyWithCaptionsOn) {
  SoundManager::Play("Audio/VantorDriver/FORMRIDE");
  EXPECT_EQ(Caption(), "");  // off by default
  tip->SetCaptions(true);
  struct Case {
    const char* path;
    const char* words;
    double length;
  };
  const Case cases[] = {{"Audio/VantorDriver/FORMRIDE", "Form ride!", 1.4}, {"Audio/Card/Ambrel/name", "Ambrel!", 0.9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    SoundManager::Play(c.path);
    ExpectCaption(c.words, c.length);
  }
  // A sound without words (an effect) leaves a showing caption alone.
  SoundManager::Play("Audio/Card/Ambrel/name");
  SoundManager::Play("Audio/VantorDriver/fan");
  EXPECT_EQ(Caption(), "Ambrel!");
}

}  // namespace
}  // namespace vantor
