// The music panel: its state table, the icon, seeking, track entries and the end of a track.
#include "settings/bgm_panel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "settings/set_audio_name.h"
#include "settings/settings_fixture.h"

namespace vantor {

using namespace vt;
namespace {

// Music carries both the channel and the panel. The "?" labels are placeholders that the entries
// overwrite with their track names. There is no statusText here, so the panel has to work without
// one.
const char* kScene = R"({"objects":[
  {"name":"Music","components":[{"type":"AudioSource"},
    {"type":"BgmPanel","PlayButton":"Play","bgmSource":"Music"}]},
  {"name":"Play","components":[{"type":"Image","sprite":"Image/UI/Play"}]},
  {"name":"EntryA","components":[{"type":"SetAudioName","audioClip":"Audio/Music/Alpha"}],
   "children":[{"name":"Label","components":[{"type":"Text","text":"?"}]}]},
  {"name":"EntryB","components":[{"type":"SetAudioName","audioClip":"Audio/Music/Beta"}],
   "children":[{"name":"Label","components":[{"type":"Text","text":"?"}]}]}
]})";

// Fixture with two tracks of known length; tests start the scene through Run and move the sound
// forward by rendering the mix by hand.
class BgmPanelTest : public testing::SettingsFixture {
 protected:
  BgmPanelTest() {
    // The lengths matter: Alpha's 2 s decide when a track ends or loops, and Beta's 3 s are the
    // upper limit in the seek test.
    AddSound("Audio/Music/Alpha", 2.0);
    AddSound("Audio/Music/Beta", 3.0);
  }
  // One launch of the scene with its parts at hand. The raw pointers belong to the launched world
  // and are valid as long as this Run. launch is declared first, so it exists before the
  // constructor body looks anything up in it.
  struct Run {
    explicit Run(BgmPanelTest& t) : launch(t, kScene) {
      panel = launch.Get<BgmPanel>("Music");
      channel = launch.Get<AudioSource>("Music");
      icon = launch.Get<Image>("Play");
      // Loaded here so that tests can give ChangeBgm a finished clip, without the wait an entry
      // has while its track decodes.
      a = AudioSystem::Get().LoadSound("Audio/Music/Alpha");
      b = AudioSystem::Get().LoadSound("Audio/Music/Beta");
    }
    Launch launch;
    BgmPanel* panel;
    AudioSource* channel;
    Image* icon;
    AudioClipPtr a, b;
    // Plays out `seconds` of the mix, as the audio device would.
    void Play(double seconds) {
      // 480 stereo frames per block and 100 blocks per second make 48,000 frames a second.
      // Play(0.25) renders 25 blocks. This moves the channel but runs no frame of the world, so
      // the panel notices an ended track only after a Frame call.
      std::vector<float> buf(2 * 480);
      // Rounded because a product can fall just short: 0.29 * 100 is 28.999... in a double, and a
      // plain cast would drop a block.
      for (int i = 0; i < int(std::lround(seconds * 100)); ++i) AudioSystem::Get().mixer().Render(buf.data(), 480);
    }
  };
  // The order is playing, pausing, changed; the tables below list their flags the same way.
  std::tuple<bool, bool, bool> State(const BgmPanel& p) { return {p.isPlayBgm, p.isPausing, p.haveChanged}; }
};

TEST_F(BgmPanelTest, StartsIdleWithTheButtonsImage) {
  Run r(*this);
  EXPECT_EQ(BgmPanel::instance.get(), r.panel);
  EXPECT_EQ(r.panel->playImage.get(), r.icon);
  EXPECT_EQ(State(*r.panel), std::make_tuple(false, false, false));
  EXPECT_EQ(r.panel->lastAudioName, "");
}

TEST_F(BgmPanelTest, StateTable) {
  // Each step: an operation, then the state, the icon, how many times the
  // channel was started so far and whether it is sounding.
  enum Op { ChooseA, ChooseB, PlayPause, Keep, Pause, UnPause };
  struct Step {
    Op op;
    std::tuple<bool, bool, bool> state;
    const char* icon;
    int starts;
    bool sounding;
  };
  // isPausing stays true after a resume, so {true, true, false} is a sounding track; isPlayBgm
  // tells whether it sounds. haveChanged marks a chosen track that the next start will take from
  // its beginning, and that start clears it. Choosing B over a playing A starts B at once, so the
  // flag does not stay set there.
  const std::vector<Step> steps = {
      {ChooseA, {false, false, true}, "Image/UI/Play", 0, false},
      {PlayPause, {true, false, false}, "Image/UI/Pause", 1, true},  // idle -> playing from the start
      {PlayPause, {false, true, false}, "Image/UI/Play", 1, false},  // playing -> paused
      {PlayPause, {true, true, false}, "Image/UI/Pause", 1, true},   // paused -> resumed, not restarted
      {ChooseA, {true, true, true}, "Image/UI/Pause", 1, true},      // the same track: no new start
      {Keep, {true, true, true}, "Image/UI/Pause", 1, true},         // same name, already playing
      {ChooseB, {true, true, false}, "Image/UI/Pause", 2, true},     // another track starts at once
      {Pause, {false, true, false}, "Image/UI/Play", 2, false},
      {ChooseA, {false, true, true}, "Image/UI/Play", 2, false},    // paused with a new track
      {PlayPause, {true, true, false}, "Image/UI/Pause", 3, true},  // the new track from its beginning
      {UnPause, {true, true, false}, "Image/UI/Pause", 3, true},
  };
  Run r(*this);
  // Empties the record of started sounds, so anything noted during the launch is not counted.
  TakeSoundPaths();
  int starts = 0;
  for (size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    switch (s.op) {
      case ChooseA:
        r.panel->ChangeBgm(r.a);
        break;
      case ChooseB:
        r.panel->ChangeBgm(r.b);
        break;
      case PlayPause:
        r.panel->PlayOrPause();
        break;
      case Keep:
        r.panel->KeepPlayOrPause();
        break;
      case Pause:
        r.panel->PausePanelBgm();
        break;
      case UnPause:
        r.panel->UnPausePanelBgm();
        break;
    }
    // The call returns the starts since the previous call, and the sum is the running total the
    // table expects. A resume adds nothing.
    starts += int(TakeSoundPaths().size());
    EXPECT_EQ(State(*r.panel), s.state) << "step " << i;
    EXPECT_EQ(r.icon->sprite, s.icon) << "step " << i;
    EXPECT_EQ(starts, s.starts) << "step " << i;
    EXPECT_EQ(r.channel->isPlaying(), s.sounding) << "step " << i;
    // Lets time pass between steps. Alpha sounds for four steps before Beta replaces it, 1 s of
    // its 2 s, so no track runs out in the middle of the table.
    r.Play(0.25);
  }
  EXPECT_EQ(r.panel->lastAudioName, "Audio/Music/Alpha");
}

// Compares the two ways out of a pause: the same track goes on from where it was, a newly chosen
// one begins at zero.
TEST_F(BgmPanelTest, ResumeKeepsThePositionAndANewTrackStartsAtZero) {
  Run r(*this);
  r.panel->ChangeBgm(r.b);
  r.panel->PlayOrPause();
  r.Play(1.0);
  r.panel->PlayOrPause();  // pause
  double paused = r.channel->time();
  // The tolerance leaves room for the mixer's block steps. The comparison after the resume is much
  // tighter, because nothing is rendered in between.
  EXPECT_NEAR(paused, 1.0, 0.05);
  r.panel->PlayOrPause();  // resume
  EXPECT_NEAR(r.channel->time(), paused, 1e-9);
  r.panel->PausePanelBgm();
  r.panel->ChangeBgm(r.a);
  r.panel->PlayOrPause();
  // Exact, since no block has been rendered since the start.
  EXPECT_EQ(r.channel->time(), 0.0);
  EXPECT_EQ(r.channel->clip(), r.a);
}

TEST_F(BgmPanelTest, SetBgmTimeRange) {
  struct Case {
    float time;
    bool moves;
  };
  // Both ends belong to the range: 0 and Beta's full 3.0 s are accepted, 3.001 is not. NaN
  // compares false with everything, so a check written as "below 0 or above the length" would let
  // it through; the range has to be tested so that NaN fails.
  const std::vector<Case> cases = {{0.0f, true},
                                   {1.25f, true},
                                   {3.0f, true},
                                   {3.001f, false},
                                   {-0.01f, false},
                                   {std::numeric_limits<float>::quiet_NaN(), false},
                                   {std::numeric_limits<float>::infinity(), false}};
  Run r(*this);
  r.panel->ChangeBgm(r.b);
  r.panel->PlayOrPause();
  r.Play(0.5);
  for (const auto& c : cases) {
    // Puts the channel back to 0.5 s, so a refused time can be told from one that moved it.
    r.channel->SetTime(0.5);
    log.Clear();
    r.panel->SetBgmTime(c.time);
    if (c.moves) {
      EXPECT_NEAR(r.channel->time(), c.time, 1e-4) << c.time;
      EXPECT_TRUE(log.lines().empty()) << c.time;
    } else {
      EXPECT_NEAR(r.channel->time(), 0.5, 1e-4) << c.time;
      ASSERT_EQ(log.lines().size(), 1u) << c.time;
      EXPECT_EQ(log.lines()[0].level, LogLevel::Warning);
      // The exact text for a time outside the track's length; a changed wording breaks this check.
      EXPECT_EQ(log.lines()[0].text, "指定的时间超出音频长度范围！");
    }
  }
}

TEST_F(BgmPanelTest, SetBgmTimeWhilePausedDoesNothingAndLogsNothing) {
  Run r(*this);
  r.panel->SetBgmTime(1);  // idle
  r.panel->ChangeBgm(r.b);
  r.panel->PlayOrPause();
  r.Play(0.5);
  r.panel->PausePanelBgm();
  double at = r.channel->time();
  log.Clear();
  // 99 and -1 would bring the range warning while playing. Here they stay silent, so the paused
  // state has to be checked before the range.
  for (float t : {1.0f, 99.0f, -1.0f}) r.panel->SetBgmTime(t);
  EXPECT_EQ(r.channel->time(), at);
  EXPECT_TRUE(log.lines().empty());
}

// The mixer ends the track by itself, and the panel brings its flag and icon into line during the
// next frame. That is why each Play is followed by a Frame before the icon is read.
TEST_F(BgmPanelTest, ATrackThatEndsShowsPlayAndTheNextPressStartsItAgain) {
  Run r(*this);
  r.panel->ChangeBgm(r.a);  // 2 s, not looping
  r.panel->PlayOrPause();
  r.Play(1.0);
  r.launch.world().Frame();
  EXPECT_EQ(r.icon->sprite, "Image/UI/Pause");  // still playing
  // 1.0 s and 1.5 s make 2.5 s, past Alpha's 2 s.
  r.Play(1.5);
  r.launch.world().Frame();
  EXPECT_FALSE(r.panel->isPlayBgm);
  EXPECT_EQ(r.icon->sprite, "Image/UI/Play");
  // Drops the first start, so the list below holds what the second press caused.
  TakeSoundPaths();
  r.panel->PlayOrPause();
  EXPECT_EQ(TakeSoundPaths(), std::vector<std::string>{"Audio/Music/Alpha"});
  EXPECT_TRUE(r.channel->isPlaying());
  EXPECT_EQ(r.channel->time(), 0.0);
  EXPECT_EQ(r.icon->sprite, "Image/UI/Pause");
}

// 5 s are two and a half passes of the 2 s track. The panel must not take the jump back to the
// beginning for an end.
TEST_F(BgmPanelTest, ALoopingTrackKeepsPlaying) {
  Run r(*this);
  r.channel->SetLoop(true);
  r.panel->ChangeBgm(r.a);
  r.panel->PlayOrPause();
  r.Play(5.0);
  r.launch.world().Frame();
  EXPECT_TRUE(r.panel->isPlayBgm);
  EXPECT_TRUE(r.channel->isPlaying());
  EXPECT_EQ(r.icon->sprite, "Image/UI/Pause");
}

TEST_F(BgmPanelTest, EntriesShowTheirTrackAndHandItOverOnceLoaded) {
  Run r(*this);
  auto* a = r.launch.Get<SetAudioName>("EntryA");
  ASSERT_NE(a, nullptr);
  // The label is the last part of the clip's path, set without pressing the entry.
  EXPECT_EQ(a->text->text, "Alpha");
  EXPECT_EQ(r.launch.Get<SetAudioName>("EntryB")->text->text, "Beta");
  a->ToChangeBgm();
  EXPECT_EQ(r.channel->clip(), nullptr);  // decoding off the main thread
  r.launch.world().Frame();
  ASSERT_NE(r.channel->clip(), nullptr);
  EXPECT_EQ(r.channel->clip()->Name(), "Audio/Music/Alpha");
  EXPECT_TRUE(r.panel->haveChanged);
  // Chosen again while the panel still holds it: handed over at once.
  r.panel->PlayOrPause();
  a->ToChangeBgm();
  // The start has just cleared the flag, and no frame has run since the second choice, so the
  // track was handed over within the call.
  EXPECT_TRUE(r.panel->haveChanged);
  // The single start came from the press; choosing the playing track again does not restart it.
  EXPECT_EQ(TakeSoundPaths(), std::vector<std::string>{"Audio/Music/Alpha"});
}

// The label comes from the path, so it shows a name even when no such sound exists. The panel is
// left untouched, which is checked after a frame because a load reports back between frames.
TEST_F(BgmPanelTest, AnEntryWithAMissingTrackChangesNothing) {
  std::string scene = R"({"objects":[
    {"name":"Music","components":[{"type":"AudioSource"},{"type":"BgmPanel","PlayButton":"Play","bgmSource":"Music"}]},
    {"name":"Play","components":[{"type":"Image","sprite":"Image/UI/Play"}]},
    {"name":"Gone","components":[{"type":"SetAudioName","audioClip":"Audio/Music/Nothing"},{"type":"Text"}]}]})";
  Launch l(*this, scene);
  auto* e = l.Get<SetAudioName>("Gone");
  e->ToChangeBgm();
  l.world().Frame();
  EXPECT_FALSE(l.Get<BgmPanel>("Music")->haveChanged);
  EXPECT_EQ(l.Get<AudioSource>("Music")->clip(), nullptr);
  EXPECT_EQ(e->text->text, "Nothing");
}

// The panel's status line and the lit entry, step by step; both start afresh at launch.
TEST_F(BgmPanelTest, TheStatusSaysWhichTrackIsChosenAndWhetherItPlays) {
  // The entries' own colour has 0.1 green and the chosen colour has 1, so the green channel alone
  // tells whether an entry is lit.
  const std::string scene = R"({"objects":[
    {"name":"Music","components":[{"type":"AudioSource"},
      {"type":"BgmPanel","PlayButton":"Play","bgmSource":"Music","statusText":"Status"}]},
    {"name":"Play","components":[{"type":"Image","sprite":"Image/UI/Play"}]},
    {"name":"Status","components":[{"type":"Text","text":"?"}]},
    {"name":"EntryA","components":[{"type":"Image","color":[0.1,0.1,0.1,1]},
      {"type":"SetAudioName","audioClip":"Audio/Music/Alpha","chosenColor":[0,1,0,1]},{"type":"Text"}]},
    {"name":"EntryB","components":[{"type":"Image","color":[0.1,0.1,0.1,1]},
      {"type":"SetAudioName","audioClip":"Audio/Music/Beta","chosenColor":[0,1,0,1]},{"type":"Text"}]}]})";
  enum Op { None, ChooseA, ChooseB, PlayPause, PlayToTheEnd };
  struct Step {
    Op op;
    const char* status;
    const char* lit;  // the entry shown as chosen, "" for none
  };
  // The rows build on each other within one launch. Choosing Beta while Alpha is paused shows
  // CHOSEN, not PAUSED, because the waiting track has not been started yet.
  const std::vector<Step> steps = {
      {None, "NO TRACK CHOSEN", ""},
      {ChooseA, "CHOSEN  Alpha", "EntryA"},
      {PlayPause, "PLAYING  Alpha", "EntryA"},
      {PlayPause, "PAUSED  Alpha", "EntryA"},
      {ChooseB, "CHOSEN  Beta", "EntryB"},
      {PlayPause, "PLAYING  Beta", "EntryB"},
      {PlayToTheEnd, "CHOSEN  Beta", "EntryB"},  // a track that ended waits to be played again
  };
  {
    Launch l(*this, scene);
    auto* panel = l.Get<BgmPanel>("Music");
    for (const Step& st : steps) {
      SCOPED_TRACE(st.status);
      switch (st.op) {
        case None:
          break;
        case ChooseA:
        case ChooseB:
          l.Get<SetAudioName>(st.op == ChooseA ? "EntryA" : "EntryB")->ToChangeBgm();
          l.world().Frame();  // the track arrives between frames
          break;
        case PlayPause:
          panel->PlayOrPause();
          break;
        case PlayToTheEnd: {
          // 40 blocks of 4800 frames are 192,000 frames, 4 s at the rate used by Run::Play, which
          // outlasts Beta's 3 s.
          std::vector<float> buf(2 * 4800);
          for (int i = 0; i < 40; ++i) AudioSystem::Get().mixer().Render(buf.data(), 4800);
          break;
        }
      }
      // The status text and the entry colours are read after a frame, once every component has had
      // its update.
      l.world().Frame();
      EXPECT_EQ(panel->Status(), st.status);
      EXPECT_EQ(l.Get<Text>("Status")->text, st.status);
      for (const char* entry : {"EntryA", "EntryB"}) {
        const Color c = l.Get<Image>(entry)->color;
        // Both entries are checked on every step, so lighting one must also put out the other.
        EXPECT_EQ(c.g, std::string(st.lit) == entry ? 1.0f : 0.1f) << entry;
      }
    }
  }
  // The first launch ended with its scope, so a choice that had been stored would show up here.
  Launch again(*this, scene);
  again.world().Frame();
  EXPECT_EQ(again.Get<Text>("Status")->text, "NO TRACK CHOSEN");
  EXPECT_EQ(again.Get<Image>("EntryA")->color.g, 0.1f);
}

}  // namespace
}  // namespace vantor
