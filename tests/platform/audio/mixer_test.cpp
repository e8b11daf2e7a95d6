// Mixer: what the rendered samples hold after each channel command. Clips are DC levels
// (a sum is read straight off a sample) or ramps (a sample tells its frame in the clip).
// threaded suite: MixerTest
#include "platform/audio/mixer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <utility>

#include "audio_test_util.h"

namespace vt::audio {
namespace {

using namespace vt::audio::testing;

constexpr int kRamp = Mixer::kRampFrames;

// Frame of the ramp clip that produced `sample` at unit gain.
int RampFrame(float sample) { return static_cast<int>(std::lround(sample / kRampStep)); }

void ExpectLevel(const std::vector<float>& s, size_t from, size_t to, float level, const char* what) {
  for (size_t i = from; i < to; ++i) ASSERT_NEAR(s[i], level, 1e-6f) << what << " at frame " << i;
}

// ---------------------------------------------------------------- one-shots

TEST(MixerTest, OverlappingOneShotsSumAndEndOnTheirOwn) {
  Mixer m;
  ChannelId ch = m.CreateChannel();
  m.PlayOneShot(ch, DcClip(0.2f, 3000));
  auto a = RenderLeft(m, 1000);
  m.PlayOneShot(ch, DcClip(0.3f, 1000));
  m.PlayOneShot(ch, DcClip(0.1f, 500));  // one more on top: three at once
  auto b = RenderLeft(m, 2500);

  ExpectLevel(a, 0, 1000, 0.2f, "first alone");
  ExpectLevel(b, 0, 500, 0.6f, "three overlap");
  ExpectLevel(b, 500, 1000, 0.5f, "two overlap");
  ExpectLevel(b, 1000, 2000, 0.2f, "first alone again");
  ExpectLevel(b, 2000, 2500, 0.0f, "all ended");
  EXPECT_EQ(m.ActiveVoices(), 0);
}

TEST(MixerTest, SameClipTwiceOverlapsInsteadOfRestarting) {
  Mixer m;
  ChannelId ch = m.CreateChannel();
  auto clip = RampClip(2000);
  m.PlayOneShot(ch, clip);
  RenderLeft(m, 700);
  m.PlayOneShot(ch, clip);
  auto s = RenderLeft(m, 100);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(RampFrame(s[i]), (700 + i) + i) << i;  // both positions sum
}

TEST(MixerTest, OneShotsDoNotDisturbTheMainVoice) {
  Mixer m;
  ChannelId ch = m.CreateChannel();
  m.SetClip(ch, DcClip(0.1f, 1000));
  m.SetLoop(ch, true);
  m.Play(ch);
  m.PlayOneShot(ch, DcClip(0.25f, 300));
  auto s = RenderLeft(m, 600);
  ExpectLevel(s, 0, 300, 0.35f, "main + one-shot");
  ExpectLevel(s, 300, 600, 0.1f, "main alone");
  EXPECT_TRUE(m.IsPlaying(ch));
  EXPECT_NEAR(m.GetTime(ch), 600.0 / 48000, 1e-9);
  m.PlayOneShot(ch, nullptr);  // an empty clip is silent, not an error
  ExpectLevel(RenderLeft(m, 10), 0, 10, 0.1f, "after null one-shot");
}

// A clip without frames (what a sound file with none would give) is silent everywhere a
// clip goes: as the channel's clip, looping, sought into, and as a one-shot.
TEST(MixerTest, ClipWithoutFramesIsSilentEverywhere) {
  Mixer m;
  ChannelId ch = m.CreateChannel();
  auto empty = std::make_shared<const AudioClip>("empty", std::vector<float>{});
  ASSERT_EQ(empty->Frames(), 0);
  for (bool loop : {false, true}) {
    SCOPED_TRACE(loop ? "looping" : "once");
    LogRecorder log;
    m.SetClip(ch, empty);
    m.SetLoop(ch, loop);
    m.Play(ch);
    m.PlayOneShot(ch, empty);
    ExpectLevel(RenderLeft(m, 256), 0, 256, 0.0f, "empty clip");
    EXPECT_EQ(m.ActiveVoices(), 0);
    EXPECT_FALSE(m.IsPlaying(ch));
    m.SetTime(ch, 1.0);
    EXPECT_EQ(m.GetTime(ch), 0.0);
    EXPECT_TRUE(log.Contains("outside the clip", kLogWarning));
  }
  // The channel still plays a real clip afterwards.
  m.SetClip(ch, DcClip(0.5f, 100));
  m.Play(ch);
  ExpectLevel(RenderLeft(m, 50), 0, 50, 0.5f, "real clip after the empty one");
}

TEST(MixerTest, LeftAndRightStayApart) {
  Mixer m;
  ChannelId ch = m.CreateChannel();
  std::vector<float> lr;
  for (int i = 0; i < 100; ++i) lr.insert(lr.end(), {0.3f, -0.2f});
  m.PlayOneShot(ch, std::make_shared<const AudioClip>("lr", lr));
  std::vector<float> right;
  auto left = RenderLeft(m, 100, &right);
  ExpectLevel(left, 0, 100, 0.3f, "left");
  ExpectLevel(right, 0, 100, -0.2f, "right");
}

// ---------------------------------------------------------------- stop

// A mono clip keeps one sample a frame and is heard on both sides: every path of the
// mix (plain, fading in after a jump, fading out, looping, as a one-shot) gives exactly
// the samples of the same sound stored as a copied pair.
TEST(MixerTest, MonoClipMixesExactlyAsItsCopiedPair) {
  std::vector<float> mono(3000);
  for (size_t i = 0; i < mono.size(); ++i) mono[i] = std::sin(0.01f * static_cast<float>(i)) * 0.7f;
  std::vector<float> pair(2 * mono.size());
  for (size_t i = 0; i < mono.size(); ++i) pair[2 * i] = pair[2 * i + 1] = mono[i];
  auto one = AudioClip::FromMono("mono", mono);
  auto two = std::make_shared<const AudioClip>("pair", pair);
  ASSERT_EQ(one->Channels(), 1);
  ASSERT_EQ(two->Channels(), 2);
  ASSERT_EQ(one->Frames(), two->Frames());

  auto render = [](std::shared_ptr<const AudioClip> clip) {
    Mixer m;
    ChannelId ch = m.CreateChannel();
    m.SetClip(ch, clip);
    m.SetVolume(ch, 0.8f);
    m.Play(ch);
    std::vector<float> out(2 * 9000);
    float* o = out.data();
    m.Render(o, 500);
    m.SetTime(ch, 1000.0 / 48000);  // a jump fades in
    m.PlayOneShot(ch, clip, 0.5f);
    m.Render(o + 2 * 500, 1500);
    m.SetLoop(ch, true);  // wraps past the end
    m.Render(o + 2 * 2000, 4000);
    m.Stop(ch);  // everything fades out
    m.Render(o + 2 * 6000, 3000);
    return out;
  };
  const auto a = render(one), b = render(two);
  ASSERT_EQ(a.size(), b.size());
  float loudest = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    ASSERT_EQ(a[i], b[i]) << "sample " << i;
    loudest = std::max(loudest, std::fabs(a[i]));
  }
  EXPECT_GT(loudest, 0.5f);  // it did sound
}

TEST(MixerTest, StopSilencesEveryVoiceOfItsChannelOnly) {
  Mixer m;
  ChannelId a = m.CreateChannel(), b = m.CreateChannel();
  m.SetClip(a, DcClip(0.1f, 48000));
  m.Play(a);
  m.PlayOneShot(a, DcClip(0.2f, 48000));
  m.PlayOneShot(a, DcClip(0.15f, 48000));
  m.SetClip(b, DcClip(0.02f, 48000));
  m.Play(b);
  m.PlayOneShot(b, DcClip(0.05f, 48000));
  ExpectLevel(RenderLeft(m, 100), 0, 100, 0.52f, "all sounding");

  m.Stop(a);
  EXPECT_FALSE(m.IsPlaying(a));
  EXPECT_EQ(m.GetTime(a), 0.0);
  auto s = RenderLeft(m, kRamp + 1000);
  // The short fade may only fall, never rise, and never dip under what b alone plays.
  for (int i = 1; i < kRamp; ++i) {
    ASSERT_LE(s[i], s[i - 1] + 1e-7f) << i;
    ASSERT_GE(s[i], 0.07f - 1e-6f) << i;
  }
  ExpectLevel(s, kRamp, s.size(), 0.07f, "only b after the fade");
  EXPECT_TRUE(m.IsPlaying(b));

  // The stopped channel still works afterwards.
  m.PlayOneShot(a, DcClip(0.3f, 100));
  ExpectLevel(RenderLeft(m, 100), 0, 100, 0.37f, "new one-shot on a");
}

// ---------------------------------------------------------------- pause, position, loop

TEST(MixerTest, PauseAndUnPauseKeepThePosition) {
  Mixer m;
  ChannelId ch = m.CreateChannel();
  m.SetClip(ch, RampClip(20000));
  m.Play(ch);
  auto start = RenderLeft(m, 1000);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(RampFrame(start[i]), i) << "unramped start, frame " << i;

  m.Pause(ch);
  EXPECT_FALSE(m.IsPlaying(ch));
  auto paused = RenderLeft(m, kRamp + 2000);
  ExpectLevel(paused, kRamp, paused.size(), 0.0f, "paused");
  EXPECT_NEAR(m.GetTime(ch), 1000.0 / 48000, 1e-9);
  m.Pause(ch);  // pausing twice changes nothing
  m.UnPause(ch);
  EXPECT_TRUE(m.IsPlaying(ch));
  auto resumed = RenderLeft(m, 2 * kRamp);
  for (int i = kRamp; i < 2 * kRamp; ++i) ASSERT_EQ(RampFrame(resumed[i]), 1000 + i) << i;
  m.UnPause(ch);  // not paused: does not restart
  auto later = RenderLeft(m, 10);
  EXPECT_EQ(RampFrame(later[0]), 1000 + 2 * kRamp);
  EXPECT_NEAR(m.GetTime(ch), (1010.0 + 2 * kRamp) / 48000, 1e-9);
}

TEST(MixerTest, SetTimeMovesTheMainVoice) {
  Mixer m;
  ChannelId ch = m.CreateChannel();
  m.SetClip(ch, RampClip(48000));

  // While stopped it is where the next Play starts.
  m.SetTime(ch, 0.25);
  EXPECT_DOUBLE_EQ(m.GetTime(ch), 0.25);
  m.Play(ch);
  auto s = RenderLeft(m, 2 * kRamp);
  EXPECT_EQ(RampFrame(s[kRamp]), 12000 + kRamp);

  // While playing it jumps at once.
  m.SetTime(ch, 0.5);
  s = RenderLeft(m, 2 * kRamp);
  EXPECT_EQ(RampFrame(s[kRamp]), 24000 + kRamp);

  // While paused it is where UnPause goes on.
  m.Pause(ch);
  m.SetTime(ch, 0.125);
  RenderLeft(m, 500);
  EXPECT_DOUBLE_EQ(m.GetTime(ch), 0.125);
  m.UnPause(ch);
  s = RenderLeft(m, 2 * kRamp);
  EXPECT_EQ(RampFrame(s[kRamp]), 6000 + kRamp);

  // Play while playing starts over from 0, not from the last position set.
  m.Play(ch);
  s = RenderLeft(m, 2 * kRamp);
  EXPECT_EQ(RampFrame(s[kRamp]), kRamp);

  // Stop rewinds: the next Play starts at 0 again (once the stop's fade has passed).
  m.Stop(ch);
  RenderLeft(m, kRamp);
  m.Play(ch);
  s = RenderLeft(m, 3);
  EXPECT_EQ(RampFrame(s[0]), 0);
  EXPECT_EQ(RampFrame(s[2]), 2);
}

TEST(MixerTest, SetTimeOutsideTheClipIsClampedWithAWarning) {
  Mixer m;
  ChannelId ch = m.CreateChannel();
  m.SetClip(ch, RampClip(4800));
  struct Case {
    double seconds, expected;
    bool warns;
  };
  for (const Case& c : {Case{-1.0, 0.0, true}, Case{0.05, 0.05, false}, Case{0.1, 0.1, false}, Case{3.0, 0.1, true}}) {
    LogRecorder log;
    m.SetTime(ch, c.seconds);
    EXPECT_DOUBLE_EQ(m.GetTime(ch), c.expected) << c.seconds;
    EXPECT_EQ(log.Count(), c.warns ? 1 : 0) << c.seconds;
  }
}

TEST(MixerTest, LoopWrapsAndKeepsSounding) {
  Mixer m;
  ChannelId ch = m.CreateChannel();
  m.SetClip(ch, RampClip(500));
  m.SetLoop(ch, true);
  m.Play(ch);
  auto s = RenderLeft(m, 1700);
  for (int i = 0; i < 1700; ++i) ASSERT_EQ(RampFrame(s[i]), i % 500) << i;
  EXPECT_TRUE(m.IsPlaying(ch));
  EXPECT_NEAR(m.GetTime(ch), 200.0 / 48000, 1e-9);

  // Without the loop it plays to the end once, then is silent and rewound.
  m.SetLoop(ch, false);
  s = RenderLeft(m, 400);
  for (int i = 0; i < 300; ++i) ASSERT_EQ(RampFrame(s[i]), 200 + i) << i;
  ExpectLevel(s, 300, 400, 0.0f, "after the end");
  EXPECT_FALSE(m.IsPlaying(ch));
  EXPECT_EQ(m.GetTime(ch), 0.0);
}

TEST(MixerTest, SetClipStopsOnlyForADifferentClip) {
  Mixer m;
  ChannelId ch = m.CreateChannel();
  auto song = DcClip(0.1f, 48000, "song");
  m.SetClip(ch, song);
  m.Play(ch);
  RenderLeft(m, 1000);
  m.SetClip(ch, song);
  EXPECT_TRUE(m.IsPlaying(ch));
  EXPECT_NEAR(m.GetTime(ch), 1000.0 / 48000, 1e-9);

  m.SetClip(ch, DcClip(0.4f, 48000, "other"));
  EXPECT_FALSE(m.IsPlaying(ch));
  EXPECT_EQ(m.GetTime(ch), 0.0);
  EXPECT_EQ(m.GetClip(ch)->Name(), "other");
  auto s = RenderLeft(m, kRamp + 10);
  ExpectLevel(s, kRamp, s.size(), 0.0f, "stopped by the new clip");
  m.Play(ch);
  ExpectLevel(RenderLeft(m, 10), 0, 10, 0.4f, "new clip");
}

// ---------------------------------------------------------------- gain

TEST(MixerTest, GainIsScaleTimesChannelVolumeTimesMaster) {
  struct Case {
    float scale, volume, master;
  };
  for (const Case& c : {Case{1, 1, 1}, Case{0.5f, 1, 1}, Case{1, 0.5f, 1}, Case{0.5f, 0.4f, 1}, Case{1, 1, 0.25f},
                        Case{0.8f, 0.5f, 0.5f}, Case{0, 1, 1}, Case{1, 0, 1}}) {
    SCOPED_TRACE(::testing::Message() << c.scale << " x " << c.volume << " x " << c.master);
    Mixer m;
    ChannelId ch = m.CreateChannel();
    m.SetVolume(ch, c.volume);
    m.SetMasterVolume(c.master);
    m.PlayOneShot(ch, DcClip(0.6f, 100), c.scale);
    ExpectLevel(RenderLeft(m, 100), 0, 100, 0.6f * c.scale * c.volume * c.master, "level");
  }
}

TEST(MixerTest, OneShotsFollowLaterVolumeChangesOfTheirChannel) {
  Mixer m;
  ChannelId a = m.CreateChannel(), b = m.CreateChannel();
  m.PlayOneShot(a, DcClip(0.4f, 1000), 0.5f);
  m.PlayOneShot(b, DcClip(0.1f, 1000));
  ExpectLevel(RenderLeft(m, 100), 0, 100, 0.3f, "before");
  m.SetVolume(a, 0.25f);
  ExpectLevel(RenderLeft(m, 100), 0, 100, 0.05f + 0.1f, "after");
}

// Each channel mixes in its bus at that bus's gain: main voices, one-shots (live,
// also after the channel changes bus) and the fade tails a stop leaves behind.
TEST(MixerTest, BusGainsScaleTheChannelsOfTheirBusOnly) {
  struct Case {
    float effects, voices, music;
  };
  for (const Case& c : {Case{1, 1, 1}, Case{0.5f, 1, 1}, Case{1, 0.25f, 1}, Case{1, 1, 0}, Case{0.8f, 0.9f, 0.7f}}) {
    SCOPED_TRACE(::testing::Message() << c.effects << " / " << c.voices << " / " << c.music);
    Mixer m;
    ChannelId fx = m.CreateChannel(), voice = m.CreateChannel(), music = m.CreateChannel();
    EXPECT_EQ(m.GetBus(fx), Bus::kEffects);  // the default
    m.SetBus(voice, Bus::kVoices);
    m.SetBus(music, Bus::kMusic);
    m.SetBusGain(Bus::kEffects, c.effects);
    m.SetBusGain(Bus::kVoices, c.voices);
    m.SetBusGain(Bus::kMusic, c.music);
    m.PlayOneShot(fx, DcClip(0.1f, 48000));
    m.PlayOneShot(voice, DcClip(0.02f, 48000));
    m.SetClip(music, DcClip(0.3f, 48000));
    m.Play(music);
    ExpectLevel(RenderLeft(m, 100), 0, 100, 0.1f * c.effects + 0.02f * c.voices + 0.3f * c.music, "mixed");
    m.SetBus(fx, Bus::kVoices);  // its one-shot goes along
    ExpectLevel(RenderLeft(m, 100), 0, 100, 0.12f * c.voices + 0.3f * c.music, "moved");
    m.Stop(music);  // the tail starts from the music bus's level
    EXPECT_NEAR(RenderLeft(m, 1)[0], 0.12f * c.voices + 0.3f * c.music, 2e-3f);
  }
  LogRecorder log;
  Mixer m;
  m.SetBusGain(static_cast<Bus>(7), 0.5f);
  m.SetBusGain(Bus::kMusic, std::nanf(""));
  EXPECT_EQ(m.GetBusGain(Bus::kMusic), 1.0f);
  m.SetBusGain(Bus::kMusic, 4.0f);
  EXPECT_EQ(m.GetBusGain(Bus::kMusic), 1.0f);
  EXPECT_TRUE(log.Contains("SetBusGain needs a bus and a number", kLogWarning));
}

TEST(MixerTest, VolumesAreClampedToTheUnitRange) {
  Mixer m;
  ChannelId ch = m.CreateChannel();
  m.SetVolume(ch, 3.0f);
  EXPECT_EQ(m.GetVolume(ch), 1.0f);
  m.SetVolume(ch, -1.0f);
  EXPECT_EQ(m.GetVolume(ch), 0.0f);
  m.SetMasterVolume(7.0f);
  EXPECT_EQ(m.GetMasterVolume(), 1.0f);
  LogRecorder log;
  m.SetVolume(ch, std::nanf(""));
  EXPECT_EQ(m.GetVolume(ch), 0.0f);
  EXPECT_EQ(log.Count(), 1);
}

// ---------------------------------------------------------------- limiting

TEST(MixerTest, LoudOverlapsSaturateInsteadOfWrapping) {
  Mixer m;
  ChannelId ch = m.CreateChannel();
  for (int i = 0; i < 6; ++i) m.PlayOneShot(ch, DcClip(i % 2 ? -0.9f : 0.9f, 100));  // cancel out: 0
  m.PlayOneShot(ch, DcClip(0.9f, 50));
  m.PlayOneShot(ch, DcClip(0.9f, 50));
  auto s = RenderLeft(m, 100);
  for (int i = 0; i < 50; ++i) {
    ASSERT_GT(s[i], Mixer::kClipKnee);
    ASSERT_LT(s[i], 1.0f);
  }
  ExpectLevel(s, 50, 100, 0.0f, "cancelled pairs");
}

// With the master limiter the mix comes out Limiter::kLookAheadFrames late, a quiet
// sound exactly as it went in, and a loud overlap never above the limiter's ceiling,
// so the soft clip above the knee is never reached.
TEST(MixerTest, TheMasterLimiterDelaysByItsLookAheadAndHoldsTheCeiling) {
  constexpr int kLook = Limiter::kLookAheadFrames;
  Mixer quiet(Mixer::Options{.limiter = true});
  ChannelId q = quiet.CreateChannel();
  quiet.PlayOneShot(q, DcClip(0.3f, 1000));
  auto s = RenderLeft(quiet, 1000 + 2 * kLook);
  ExpectLevel(s, 0, kLook, 0.0f, "the look-ahead");
  ExpectLevel(s, kLook, kLook + 1000, 0.3f, "the sound, unchanged");
  ExpectLevel(s, kLook + 1000, s.size(), 0.0f, "after it");

  Mixer loud(Mixer::Options{.limiter = true});
  ChannelId l = loud.CreateChannel();
  for (int i = 0; i < 4; ++i) loud.PlayOneShot(l, DcClip(0.7f, 9600));
  s = RenderLeft(loud, 9600 + kLook);
  for (size_t i = 0; i < s.size(); ++i) ASSERT_LE(s[i], Limiter::kDefaultCeiling) << i;
  EXPECT_NEAR(s[kLook + 4800], Limiter::kDefaultCeiling, 1e-5f);  // held at the ceiling, not squashed under it
}

TEST(SoftClipTest, IdentityBelowTheKneeBoundedAndMonotonicAbove) {
  for (float x : {0.0f, 0.1f, -0.5f, 0.85f, -0.85f}) EXPECT_EQ(SoftClip(x), x);
  float prev = SoftClip(Mixer::kClipKnee);
  for (float x = Mixer::kClipKnee + 0.01f; x < 20; x += 0.01f) {
    const float y = SoftClip(x);
    ASSERT_GE(y, prev) << x;
    ASSERT_LE(y, 1.0f) << x;
    ASSERT_EQ(SoftClip(-x), -y) << x;
    prev = y;
  }
  // Continuous at the knee: a step just above it moves the output by about as much.
  EXPECT_NEAR(SoftClip(Mixer::kClipKnee + 1e-3f), Mixer::kClipKnee + 1e-3f, 1e-5f);
  EXPECT_LE(SoftClip(1e30f), 1.0f);
  EXPECT_GE(SoftClip(-std::numeric_limits<float>::infinity()), -1.0f);
  EXPECT_EQ(SoftClip(std::nanf("")), 0.0f);
}

// ---------------------------------------------------------------- handles and limits

TEST(MixerTest, DestroyedChannelsFadeOutAndTheirHandlesGoStale) {
  Mixer m;
  ChannelId a = m.CreateChannel();
  m.SetClip(a, DcClip(0.2f, 48000));
  m.Play(a);
  m.PlayOneShot(a, DcClip(0.3f, 48000));
  RenderLeft(m, 10);
  m.DestroyChannel(a);
  EXPECT_FALSE(m.IsChannel(a));
  auto s = RenderLeft(m, kRamp + 10);
  ExpectLevel(s, kRamp, s.size(), 0.0f, "after destroy");

  // The slot is reused under a new generation; the old handle does not reach it.
  ChannelId b = m.CreateChannel();
  EXPECT_EQ(b.slot, a.slot);
  EXPECT_NE(b, a);
  // Every command on the stale handle: one warning naming the command, nothing done.
  const std::pair<const char*, std::function<void()>> commands[] = {
      {"SetClip", [&] { m.SetClip(a, DcClip(0.5f, 100)); }},
      {"Play", [&] { m.Play(a); }},
      {"PlayOneShot", [&] { m.PlayOneShot(a, DcClip(0.5f, 100)); }},
      {"Stop", [&] { m.Stop(a); }},
      {"Pause", [&] { m.Pause(a); }},
      {"UnPause", [&] { m.UnPause(a); }},
      {"SetTime", [&] { m.SetTime(a, 5.0); }},
      {"SetLoop", [&] { m.SetLoop(a, true); }},
      {"SetVolume", [&] { m.SetVolume(a, 0.1f); }},
      {"DestroyChannel", [&] { m.DestroyChannel(a); }},
  };
  for (const auto& [name, command] : commands) {
    LogRecorder log;
    command();
    EXPECT_EQ(log.Count(), 1) << name;
    EXPECT_TRUE(log.Contains(std::string("audio: ") + name + " on a channel that does not exist", kLogWarning)) << name;
  }
  EXPECT_TRUE(m.IsChannel(b));
  EXPECT_EQ(m.GetVolume(b), 1.0f);
  ExpectLevel(RenderLeft(m, 10), 0, 10, 0.0f, "nothing reached the new channel");
  EXPECT_FALSE(m.IsChannel(ChannelId{}));
}

TEST(MixerTest, FullVoicePoolCutsTheVoiceFurthestAlong) {
  Mixer m;
  ChannelId ch = m.CreateChannel();
  m.PlayOneShot(ch, DcClip(0.5f, 10000));  // the oldest: will be cut
  RenderLeft(m, 100);
  for (int i = 1; i < Mixer::kMaxVoices; ++i) m.PlayOneShot(ch, DcClip(0.001f, 10000));
  EXPECT_EQ(m.ActiveVoices(), Mixer::kMaxVoices);
  LogRecorder log;
  m.PlayOneShot(ch, DcClip(0.002f, 10000));
  EXPECT_EQ(log.Count(), 1);
  EXPECT_EQ(m.ActiveVoices(), Mixer::kMaxVoices);
  for (float v : RenderLeft(m, 10)) EXPECT_NEAR(v, 0.001f * (Mixer::kMaxVoices - 1) + 0.002f, 1e-5f);
}

TEST(MixerTest, RenderOnAnotherThreadWhileCommandsArrive) {
  LogRecorder quiet;  // SetTime on a channel without a clip warns
  Mixer m;
  std::atomic<bool> done{false};
  std::atomic<bool> bad{false};
  std::thread audio([&] {
    std::vector<float> buf(2 * 256);
    do {
      m.Render(buf.data(), 256);
      for (float v : buf)
        if (!(std::fabs(v) <= 1.0f)) bad = true;
    } while (!done.load());
  });
  auto clip = DcClip(0.3f, 2000);
  std::vector<ChannelId> live;
  for (int i = 0; i < 3000; ++i) {
    if (live.size() < 8) live.push_back(m.CreateChannel());
    ChannelId ch = live[i % live.size()];
    switch (i % 7) {
      case 0:
        m.SetClip(ch, clip);
        m.Play(ch);
        break;
      case 1:
        m.PlayOneShot(ch, clip, 0.5f);
        break;
      case 2:
        m.Pause(ch);
        break;
      case 3:
        m.UnPause(ch);
        m.SetTime(ch, 0.01);
        break;
      case 4:
        m.Stop(ch);
        break;
      case 5:
        m.SetVolume(ch, 0.5f);
        m.Collect();
        break;
      case 6:
        m.DestroyChannel(ch);
        live.erase(live.begin() + static_cast<long>(i % live.size()));
        break;
    }
  }
  done = true;
  audio.join();
  EXPECT_FALSE(bad.load());
  EXPECT_GT(m.RenderedFrames(), 0);
}

}  // namespace
}  // namespace vt::audio
