// The manager: delayed-call timing in frames, handles that outlive their
// tweens, changes made by callbacks during the pass, kills by target, one
// manager per world.
#include <string>
#include <vector>

#include "platform/tween/tween_fixture.h"
#include "platform/tween/tween_manager.h"

namespace vt::tween_test {
namespace {

using TweenManagerTest = TweenFixture;

// Starts a delayed call from its frame tick, on a chosen frame.
class Starter : public Component {
 public:
  uint64_t startOn = 1;
  float delay = 0;
  uint64_t firedOn = 0;
  void Update() override {
    if (Time::frameCount() == startOn) DOTween::DelayedCall(delay, [this] { firedOn = Time::frameCount(); });
  }
};

// Made between frames, a delayed call of t fires on the first frame at which
// t seconds have passed (a wait of 0 on the next frame).
TEST_F(TweenManagerTest, DelayedCallFiresOnTheFrameItsTimeIsReached) {
  struct Case {
    float delay;
    uint64_t frame;
  };
  for (Case c : {Case{0, 1}, Case{1 / 60.0f, 1}, Case{0.1f, 6}, Case{0.5f, 30}, Case{0.75f, 45}, Case{2, 120}}) {
    Scene f;
    uint64_t fired = 0;
    int calls = 0;
    DOTween::DelayedCall(c.delay, [&] {
      fired = Time::frameCount();
      ++calls;
    });
    f.Frames(200);
    EXPECT_EQ(fired, c.frame) << "delay " << c.delay;
    EXPECT_EQ(calls, 1) << "delay " << c.delay;
  }
}

// Made in a frame tick, the call already advances in that frame's tween
// phase; made in a completion callback, it waits for the next frame.
TEST_F(TweenManagerTest, DelayedCallMadeDuringAFrame) {
  Starter* s = obj->AddComponent<Starter>();
  s->startOn = 10;
  s->delay = 0.1f;
  uint64_t chained = 0;
  DOTween::DelayedCall(0.5f, [&] { DOTween::DelayedCall(0.1f, [&] { chained = Time::frameCount(); }); });
  Frames(60);
  EXPECT_EQ(s->firedOn, 15u);
  EXPECT_EQ(chained, 36u);
}

TEST_F(TweenManagerTest, CompletionCallbackStartsANewTweenOnTheSameTarget) {
  Tween second;
  Tween first = DOLocalMoveX(obj, 5, 0.5f).OnComplete([&] { second = DOLocalMoveX(obj, 0, 0.5f); });
  Frames(30);
  EXPECT_EQ(obj->transform().localPosition().x, 5);
  EXPECT_FALSE(first.IsActive());
  ASSERT_TRUE(second.IsActive());
  Frames(1);  // its start is where the first one ended
  EXPECT_NEAR(obj->transform().localPosition().x, 5 - 5 * OutQuad(1 / 30.0f), kTol);
  Frames(28);
  EXPECT_GT(obj->transform().localPosition().x, 0);
  Frames(1);
  EXPECT_EQ(obj->transform().localPosition().x, 0);
  EXPECT_FALSE(second.IsActive());
}

// A callback that kills a tween due to end in the same pass: that tween's
// callback never runs; one that kills its own tween is harmless.
TEST_F(TweenManagerTest, CallbacksKillOtherTweensAndThemselvesDuringThePass) {
  std::vector<std::string> ran;
  Tween later, self;
  DOTween::DelayedCall(0.5f, [&] {
    ran.push_back("first");
    later.Kill();
    self.Kill(true);
  });
  later = DOTween::DelayedCall(0.5f, [&] { ran.push_back("later"); });
  self = DOTween::DelayedCall(0.5f, [&] {
    ran.push_back("self");
    self.Kill(true);  // already ending: no second run
  });
  Frames(60);
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "self"}));
  EXPECT_EQ(DOTween::TotalActiveTweens(), 0);
}

// A handle left over from an ended tween must not reach the tween that later
// took its place in the pool.
TEST_F(TweenManagerTest, StaleHandleNeverReachesARecycledRecord) {
  Tween old = DOTween::To(gauge, &gauge->value, 1, 0.1f);
  Frames(10);
  ASSERT_FALSE(old.IsActive());
  Tween fresh = DOTween::To(gauge, &gauge->value, 2, 1);
  EXPECT_EQ(fresh.rawIndex(), old.rawIndex()) << "the record was expected to be reused";
  int oldDone = 0;
  old.OnComplete([&] { ++oldDone; });
  old.SetDelay(5);
  old.Pause();
  old.Kill(true);
  EXPECT_TRUE(fresh.IsPlaying());
  Frames(60);
  EXPECT_EQ(gauge->value, 2);
  EXPECT_EQ(oldDone, 0);
  EXPECT_EQ(Problems(), 0);
}

TEST_F(TweenManagerTest, PoolIsReusedAcrossManyTweens) {
  TweenManager* m = TweenManager::Current();
  for (int round = 0; round < 50; ++round) {
    for (int i = 0; i < 20; ++i) DOTween::DelayedCall(0.05f, [] {});
    DOTween::Sequence().Append(DOLocalMoveX(obj, 1, 0.05f)).AppendCallback([] {});
    Frames(4);
  }
  EXPECT_EQ(m->PoolSize(), 22u);  // the first round's records, reused ever after
  EXPECT_EQ(DOTween::TotalActiveTweens(), 0);
}

TEST_F(TweenManagerTest, KillByTargetTouchesOnlyThatTarget) {
  GameObject* other = w.CreateObject("Other");
  int done = 0;
  auto count = [&] { ++done; };
  DOLocalMoveX(obj, 5, 1).OnComplete(count);
  DOScale(obj, 2.0f, 1).OnComplete(count);
  DOFade(sr, 0, 1).OnComplete(count);
  DOTween::DelayedCall(1, count).SetTarget(obj);
  Tween otherMove = DOLocalMoveX(other, 5, 1);
  Frames(30);
  EXPECT_EQ(DOTween::Kill(obj, true), 3);  // the fade belongs to the sprite view
  EXPECT_EQ(done, 3);
  EXPECT_EQ(obj->transform().localPosition().x, 5);
  EXPECT_EQ(obj->transform().localScale(), Vec3(2, 2, 2));
  EXPECT_EQ(DOTween::Kill(sr), 1);
  EXPECT_NEAR(sr->alpha(), 1 - OutQuad(0.5f), kTol);
  EXPECT_TRUE(otherMove.IsActive());
  EXPECT_EQ(DOTween::Kill(other->transform()), 1);
  EXPECT_EQ(DOTween::Kill(obj), 0);
  EXPECT_EQ(done, 3);
}

TEST_F(TweenManagerTest, KillAllWithAndWithoutCompletion) {
  for (bool complete : {false, true}) {
    Scene f;
    int done = 0;
    DOLocalMoveX(f.obj, 5, 1).OnComplete([&] { ++done; });
    DOTween::Sequence().Append(DOFade(f.sr, 0, 1)).OnComplete([&] { ++done; });
    DOTween::DelayedCall(1, [&] { ++done; });
    f.Frames(10);
    EXPECT_EQ(DOTween::KillAll(complete), 3);
    EXPECT_EQ(done, complete ? 3 : 0);
    EXPECT_EQ(DOTween::TotalActiveTweens(), 0);
    f.Frames(60);
    EXPECT_EQ(done, complete ? 3 : 0);
  }
}

// Each world brings its own manager: nothing carries over, old handles included.
TEST_F(TweenManagerTest, FreshWorldGetsAFreshManager) {
  Tween leftover;
  {
    World inner;
    GameObject* o = inner.CreateObject("Inner");
    leftover = DOLocalMoveX(o, 5, 10).SetLoops(-1);
    DOTween::DelayedCall(0.1f, [] { ADD_FAILURE() << "ran in a later world"; });
    inner.Frame();
    EXPECT_EQ(DOTween::TotalActiveTweens(), 2);
    EXPECT_NE(TweenManager::Current(), nullptr);
  }
  EXPECT_FALSE(leftover.IsActive());
  leftover.Kill(true);
  EXPECT_EQ(DOTween::TotalActiveTweens(), 0);
  for (int round = 0; round < 2; ++round) {
    World next;
    GameObject* o = next.CreateObject("Next");
    DOLocalMoveX(o, 5, 0.5f);
    for (int i = 0; i < 30; ++i) next.Frame();
    EXPECT_EQ(o->transform().localPosition().x, 5) << "the new world's frame runs its tweens";
  }
}

TEST_F(TweenManagerTest, SettingsAfterTheStartAreRefused) {
  Tween t = DOTween::To(gauge, &gauge->value, 1, 1).SetEase(Ease::Linear);
  Frames(1);
  t.SetDelay(5).SetEase(Ease::InQuad).SetLoops(3);
  EXPECT_EQ(log.Count(LogLevel::Warning), 3);
  Frames(59);
  EXPECT_EQ(gauge->value, 1);
  EXPECT_FALSE(t.IsActive());
}

TEST(TweenNoWorld, BuildersFailSoftWithoutAWorld) {
  LogCapture log;
  Tween t = DOTween::DelayedCall(1, [] {});
  EXPECT_FALSE(t.IsActive());
  t.Kill(true);
  EXPECT_EQ(DOTween::KillAll(), 0);
  EXPECT_EQ(log.Count(LogLevel::Error), 1);
}

}  // namespace
}  // namespace vt::tween_test
