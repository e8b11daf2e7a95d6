// Sequences: the order of appended tweens, intervals and callbacks, loops,
// joins and inserts, kills, and nested tweens whose targets go away.
#include <string>
#include <vector>

#include "platform/tween/tween_fixture.h"

namespace vt::tween_test {
namespace {

struct SequenceTest : TweenFixture {
  std::vector<std::string> events;  // "name@frame", frames of the current world
  std::function<void()> Note(std::string name) {
    return [this, name] { events.push_back(name + "@" + std::to_string(Time::frameCount())); };
  }
};

// tween 0.5 s | A | interval 0.5 s | B, twice, then the completion callback.
TEST_F(SequenceTest, AppendIntervalCallbackOrderWithLoops) {
  Sequence s = DOTween::Sequence();
  s.Append(DOTween::To(gauge, &gauge->value, 1, 0.5f))
      .AppendCallback(Note("A"))
      .AppendInterval(0.5f)
      .AppendCallback(Note("B"))
      .SetLoops(2)
      .OnComplete(Note("done"));
  Frames(45);
  EXPECT_EQ(gauge->value, 1);
  EXPECT_EQ(events, (std::vector<std::string>{"A@30"}));
  Frames(30);  // 0.25 s into the second loop: restarted from the captured start
  EXPECT_NEAR(gauge->value, OutQuad(0.5f), kTol);
  EXPECT_TRUE(s.IsActive());
  Frames(45);
  EXPECT_EQ(events, (std::vector<std::string>{"A@30", "B@60", "A@90", "B@120", "done@120"}));
  EXPECT_FALSE(s.IsActive());
  EXPECT_EQ(DOTween::TotalActiveTweens(), 0);
}

TEST_F(SequenceTest, LoopCountSetsHowOftenTheTimelinePlays) {
  for (int loops : {1, 2, 3, 5}) {
    Scene f;
    int passes = 0, done = 0;
    Sequence s = DOTween::Sequence();
    s.AppendInterval(0.1f).AppendCallback([&] { ++passes; }).SetLoops(loops).OnComplete([&] { ++done; });
    f.Frames(6 * loops - 1);
    EXPECT_EQ(passes, loops - 1) << loops;
    EXPECT_EQ(done, 0) << loops;
    f.Frames(1);
    EXPECT_EQ(passes, loops) << loops;
    EXPECT_EQ(done, 1) << loops;
    f.Frames(30);
    EXPECT_EQ(passes, loops) << loops;
  }
}

// A new loop puts every tween back at its start, also one the timeline
// reaches only later in the loop.
TEST_F(SequenceTest, EachLoopRewindsTweensNotYetReached) {
  obj->transform().SetLocalPosition({2, 0, 0});
  Sequence s = DOTween::Sequence();
  s.AppendInterval(0.5f).Append(DOLocalMoveX(obj, 10, 0.5f)).SetLoops(2);
  Frames(59);
  EXPECT_NEAR(obj->transform().localPosition().x, 10, 0.01f);
  Frames(11);  // second loop, inside the interval
  EXPECT_EQ(obj->transform().localPosition().x, 2);
  Frames(35);
  EXPECT_NEAR(obj->transform().localPosition().x, 2 + 8 * OutQuad(0.5f), kTol);
  Frames(15);
  EXPECT_EQ(obj->transform().localPosition().x, 10);
  EXPECT_FALSE(s.IsActive());
}

TEST_F(SequenceTest, EndlessLoopsRunUntilKilled) {
  int passes = 0;
  Sequence s = DOTween::Sequence();
  s.AppendInterval(0.25f).AppendCallback([&] { ++passes; }).SetLoops(-1);
  Frames(60 * 10);
  EXPECT_EQ(passes, 40);
  s.Kill();
  Frames(60);
  EXPECT_EQ(passes, 40);
}

// A tween in a sequence starts when the timeline reaches it, not before.
TEST_F(SequenceTest, NestedTweenCapturesItsStartWhenReached) {
  obj->transform().SetLocalPosition({0, 0, 0});
  Sequence s = DOTween::Sequence();
  s.AppendInterval(0.5f).Append(DOLocalMoveX(obj, 10, 0.5f));
  Frames(15);
  obj->transform().SetLocalPosition({4, 0, 0});
  Frames(30);
  EXPECT_NEAR(obj->transform().localPosition().x, 4 + 6 * OutQuad(0.5f), kTol);
  Frames(15);
  EXPECT_EQ(obj->transform().localPosition().x, 10);
}

TEST_F(SequenceTest, ChildDelayTakesItsPlaceOnTheTimeline) {
  Sequence s = DOTween::Sequence();
  s.Append(DOTween::To(gauge, &gauge->value, 1, 0.5f).SetDelay(0.5f)).AppendCallback(Note("end"));
  Frames(20);
  gauge->value = 0.5f;  // still before the child's start
  Frames(25);
  EXPECT_NEAR(gauge->value, 0.5f + 0.5f * OutQuad(0.5f), kTol);
  Frames(15);
  EXPECT_EQ(events, (std::vector<std::string>{"end@60"}));
}

TEST_F(SequenceTest, JoinRunsAlongsideAndInsertPlacesByTime) {
  sr->SetAlpha(0);
  Sequence s = DOTween::Sequence();
  s.Append(DOLocalMoveX(obj, 10, 0.5f))
      .Join(DOFade(sr, 1, 0.5f))
      .Append(DOLocalMoveY(obj, 4, 0.5f))
      .Insert(0.25f, DOScale(obj, 3.0f, 0.25f))
      .InsertCallback(0.75f, Note("mid"))
      .OnComplete(Note("done"));
  Frames(15);
  EXPECT_NEAR(obj->transform().localPosition().x, 10 * OutQuad(0.5f), kTol);
  EXPECT_NEAR(sr->alpha(), OutQuad(0.5f), kTol);
  EXPECT_NEAR(obj->transform().localScale().x, 1, kTol);  // the inserted tween only now reached
  Frames(15);
  EXPECT_EQ(sr->alpha(), 1);
  EXPECT_EQ(obj->transform().localScale(), Vec3(3, 3, 3));
  EXPECT_NEAR(obj->transform().localPosition().y, 0, kTol);
  Frames(30);
  EXPECT_EQ(obj->transform().localPosition(), Vec3(10, 4, 0));
  EXPECT_EQ(events, (std::vector<std::string>{"mid@45", "done@60"}));
}

// Killing with completion: every tween at its end, in timeline order; the
// tweens' and the sequence's completion callbacks run, the timeline's do not.
TEST_F(SequenceTest, KillWithCompletionJumpsTheWholeTimelineToItsEnd) {
  for (bool complete : {false, true}) {
    Scene f;
    events.clear();
    f.sr->SetAlpha(0);
    Sequence s = DOTween::Sequence();
    s.Append(DOFade(f.sr, 1, 0.1f).OnComplete(Note("in")))
        .AppendCallback(Note("timeline"))
        .AppendInterval(1)
        .Append(DOFade(f.sr, 0, 0.1f).OnComplete(Note("out")))
        .OnComplete(Note("done"));
    f.Frames(3);
    s.Kill(complete);
    f.Frames(120);
    if (complete) {
      EXPECT_EQ(f.sr->alpha(), 0);
      EXPECT_EQ(events, (std::vector<std::string>{"in@3", "out@3", "done@3"}));
    } else {
      EXPECT_NEAR(f.sr->alpha(), OutQuad(0.5f), kTol);
      EXPECT_TRUE(events.empty());
    }
    EXPECT_FALSE(s.IsActive());
  }
}

// The light pattern of a button: each new light sequence first ends the old
// one at its end state.
TEST_F(SequenceTest, ReplacingASequenceByKillCompleteThenStartingAnew) {
  sr->SetAlpha(0);
  Sequence seq = DOTween::Sequence();
  seq.Append(DOFade(sr, 1, 0.1f)).AppendInterval(0.5f).Append(DOFade(sr, 0, 0.1f));
  Frames(12);
  EXPECT_EQ(sr->alpha(), 1);
  seq.Kill(true);
  EXPECT_EQ(sr->alpha(), 0);
  seq = DOTween::Sequence();
  seq.Append(DOFade(sr, 1, 0.1f)).Append(DOFade(sr, 0, 0.1f)).SetLoops(3);
  Frames(15);  // second loop, 0.05 s into its fade-in from the captured start 0
  EXPECT_NEAR(sr->alpha(), OutQuad(0.5f), kTol);
  Frames(21);
  EXPECT_EQ(sr->alpha(), 0);
  EXPECT_FALSE(seq.IsActive());
}

TEST_F(SequenceTest, TweenWhoseTargetDiesIsSkippedAndTheRestRuns) {
  GameObject* other = w.CreateObject("Other");
  Sequence s = DOTween::Sequence();
  s.Append(DOLocalMoveX(other, 5, 0.5f).OnComplete(Note("other")))
      .Append(DOLocalMoveX(obj, 5, 0.5f))
      .OnComplete(Note("done"));
  Frames(10);
  w.Destroy(other);
  Frames(60);
  EXPECT_EQ(obj->transform().localPosition().x, 5);
  EXPECT_EQ(events, (std::vector<std::string>{"done@60"}));
  EXPECT_EQ(Problems(), 0);
}

TEST_F(SequenceTest, CallbackThatKillsItsOwnSequenceStopsIt) {
  Sequence s = DOTween::Sequence();
  s.AppendCallback(Note("first"))
      .AppendCallback([&] { s.Kill(); })
      .AppendCallback(Note("never"))
      .OnComplete(Note("never either"));
  Frames(3);
  EXPECT_EQ(events, (std::vector<std::string>{"first@1"}));
  EXPECT_FALSE(s.IsActive());
}

TEST_F(SequenceTest, SequenceInsideASequence) {
  Sequence inner = DOTween::Sequence();
  inner.AppendInterval(0.25f).AppendCallback(Note("inner")).SetLoops(2);
  Sequence outer = DOTween::Sequence();
  outer.AppendCallback(Note("start")).Append(inner).AppendCallback(Note("after")).SetLoops(2);
  Frames(120);
  EXPECT_EQ(events, (std::vector<std::string>{"start@1", "inner@15", "inner@30", "after@30", "start@30", "inner@45",
                                              "inner@60", "after@60"}));
}

// What a sequence refuses: started tweens, tweens already in a sequence,
// itself, and additions once it runs.
TEST_F(SequenceTest, RefusedAdditionsLeaveTheSequenceAsItWas) {
  Tween started = DOTween::To(gauge, &gauge->value, 1, 1);
  Frames(1);
  Sequence a = DOTween::Sequence();
  a.Append(started);
  EXPECT_TRUE(log.Contains("has started"));
  Tween shared = DOLocalMoveX(obj, 3, 0.5f);
  a.Append(shared);
  Sequence b = DOTween::Sequence();
  b.Append(shared);
  b.Append(a);
  a.Append(b);
  a.Append(a);
  EXPECT_GE(log.Count(LogLevel::Error), 4);
  log.Clear();
  Frames(1);
  a.AppendCallback([] {});
  EXPECT_TRUE(log.Contains("before the sequence starts"));
  started.Kill();
  Frames(30);
  EXPECT_EQ(obj->transform().localPosition().x, 3);
  EXPECT_FALSE(a.IsActive());
  EXPECT_FALSE(b.IsActive());
  EXPECT_EQ(DOTween::TotalActiveTweens(), 0);
}

TEST_F(SequenceTest, NestedTweenIsControlledOnlyThroughItsSequence) {
  Tween t = DOLocalMoveX(obj, 3, 0.5f);
  Sequence s = DOTween::Sequence();
  s.Append(t);
  t.Kill();
  t.SetDelay(1);
  EXPECT_EQ(log.Count(LogLevel::Warning), 2);
  EXPECT_TRUE(t.IsActive());
  Frames(30);
  EXPECT_EQ(obj->transform().localPosition().x, 3);
  EXPECT_FALSE(t.IsActive());
}

}  // namespace
}  // namespace vt::tween_test
