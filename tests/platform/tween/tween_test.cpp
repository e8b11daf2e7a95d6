// Single tweens: start capture, exact ends, easing, delay, loops, kills,
// rotation the shortest way, fades, and targets destroyed under a tween.
#include <cmath>
#include <functional>
#include <string>

#include "platform/tween/tween_fixture.h"

namespace vt::tween_test {
namespace {

// One tweenable value of the fixture: how to set it, read it and tween it.
struct Channel {
  // Streamed into each expectation, so a failure inside a loop over channels says which one broke.
  const char* name;
  std::function<void(Scene&, float)> set;
  std::function<float(Scene&)> get;
  std::function<Tween(Scene&, float end, float dur)> tween;
};

// Each getter reads back one axis that its tween drives, for example y for DOMove and z for
// DOScale, so a single float can stand for a whole vector and the same test body serves every
// channel. Setter and getter must stay in the same space, world or local, as the tween.
std::vector<Channel> Channels() {
  return {
      {"float field", [](Scene& f, float v) { f.gauge->value = v; }, [](Scene& f) { return f.gauge->value; },
       [](Scene& f, float e, float d) { return DOTween::To(f.gauge, &f.gauge->value, e, d); }},
      {"getter/setter", [](Scene& f, float v) { f.gauge->value = v; }, [](Scene& f) { return f.gauge->value; },
       [](Scene& f, float e, float d) {
         // The closures outlive this call, so they copy the pointer instead of referring to the
         // local. SetTarget names the owner, which two bare closures cannot reveal.
         Gauge* g = f.gauge;
         return DOTween::To([g] { return g->value; }, [g](float v) { g->value = v; }, e, d).SetTarget(g);
       }},
      {"DOMove",
       [](Scene& f, float v) {
         f.obj->transform().SetPosition({v, v, 0});
       },
       [](Scene& f) { return f.obj->transform().position().y; },
       [](Scene& f, float e, float d) {
         return DOMove(f.obj, {e, e, 0}, d);
       }},
      {"DOLocalMove",
       [](Scene& f, float v) {
         f.obj->transform().SetLocalPosition({0, v, 0});
       },
       [](Scene& f) { return f.obj->transform().localPosition().y; },
       [](Scene& f, float e, float d) {
         return DOLocalMove(f.obj, {0, e, 0}, d);
       }},
      {"DOMoveX",
       [](Scene& f, float v) {
         f.obj->transform().SetPosition({v, 0, 0});
       },
       [](Scene& f) { return f.obj->transform().position().x; },
       [](Scene& f, float e, float d) { return DOMoveX(f.obj, e, d); }},
      {"DOLocalMoveZ",
       [](Scene& f, float v) {
         f.obj->transform().SetLocalPosition({0, 0, v});
       },
       [](Scene& f) { return f.obj->transform().localPosition().z; },
       [](Scene& f, float e, float d) { return DOLocalMoveZ(f.obj, e, d); }},
      {"DOScale",
       [](Scene& f, float v) {
         f.obj->transform().SetLocalScale({v, v, v});
       },
       [](Scene& f) { return f.obj->transform().localScale().z; },
       [](Scene& f, float e, float d) { return DOScale(f.obj, e, d); }},
      {"DOFade", [](Scene& f, float v) { f.sr->SetAlpha(v); }, [](Scene& f) { return f.sr->alpha(); },
       [](Scene& f, float e, float d) { return DOFade(f.sr, e, d); }},
  };
}

using TweenTest = TweenFixture;

// The start is read on the first update, so a change made after creation counts.
TEST_F(TweenTest, StartValueIsTakenWhenTheTweenStartsNotWhenMade) {
  for (const Channel& c : Channels()) {
    // A scene per channel: its world is the newest and so the current one, which keeps tweens of
    // earlier channels out of this run.
    Scene f;
    c.set(f, 0.0f);
    c.tween(f, 1.0f, 1.0f);
    // Set after creation but before any frame. Half way, a start of 0.6 gives 0.6 + 0.4 * 0.75 =
    // 0.9, while a start captured at creation would give 0.75.
    c.set(f, 0.6f);
    f.Frames(30);
    EXPECT_NEAR(c.get(f), 0.6f + 0.4f * OutQuad(0.5f), kTol) << c.name;
    f.Frames(30);
    EXPECT_EQ(c.get(f), 1.0f) << c.name;
  }
}

TEST_F(TweenTest, EndValueIsExactAndTheTweenEnds) {
  for (const Channel& c : Channels()) {
    Scene f;
    c.set(f, 0.1f);
    Tween t = c.tween(f, 0.3f, 0.5f);
    // One frame short of the 30 that 0.5 s takes. At 29/30 of the time OutQuad is about 0.9989, so
    // the value is about 0.2998 and still differs from 0.3.
    f.Frames(29);
    EXPECT_NE(c.get(f), 0.3f) << c.name;
    EXPECT_TRUE(t.IsActive()) << c.name;
    f.Frames(1);
    EXPECT_EQ(c.get(f), 0.3f) << c.name;  // exactly, not eased to within a rounding
    EXPECT_FALSE(t.IsActive()) << c.name;
    EXPECT_EQ(DOTween::TotalActiveTweens(), 0) << c.name;
  }
}

TEST_F(TweenTest, WorldMovesGoThroughTheParentLocalOnesDoNot) {
  GameObject* parent = w.CreateObject("Parent");
  // The offset makes world and local positions differ: world x 110 must come out as local 10, and
  // world (105, 51) as local (5, 1).
  parent->transform().SetPosition({100, 50, 0});
  obj->transform().SetParent(&parent->transform(), false);
  // Two single-axis tweens run on one object at once. Each must leave the other's axis alone, or
  // the later write would undo the earlier one.
  DOMoveX(obj, 110, 0.5f);
  DOMoveY(obj, -3, 0.5f);
  GameObject* whole = w.CreateObject("Whole", parent);
  DOMove(whole, {105, 51, 0}, 0.5f);
  GameObject* local = w.CreateObject("Local", parent);
  DOLocalMoveY(local, 2, 0.5f);
  Frames(15);
  EXPECT_NEAR(local->transform().localPosition().y, 2 * OutQuad(0.5f), kTol);
  Frames(15);
  EXPECT_NEAR(obj->transform().localPosition().x, 10, kTol);
  EXPECT_NEAR(obj->transform().position().y, -3, kTol);
  EXPECT_NEAR(whole->transform().localPosition().x, 5, kTol);
  EXPECT_NEAR(whole->transform().localPosition().y, 1, kTol);
  EXPECT_EQ(local->transform().localPosition(), Vec3(0, 2, 0));
}

// Every easing, read through a running tween at a quarter and half of its
// time, against the reference values of the standard curves (Back: s = 1.70158).
TEST_F(TweenTest, EasingsAtQuarterAndHalf) {
  struct Case {
    Ease ease;
    float quarter, half;
  };
  // The values follow from the curve formulas: InCubic at a quarter is 0.25 cubed, 0.015625, and
  // OutQuad is 0.25 * 1.75 = 0.4375.
  const Case cases[] = {
      {Ease::Linear, 0.25f, 0.5f},
      {Ease::InSine, 0.0761205f, 0.2928932f},
      {Ease::OutSine, 0.3826834f, 0.7071068f},
      {Ease::InOutSine, 0.1464466f, 0.5f},
      {Ease::InQuad, 0.0625f, 0.25f},
      {Ease::OutQuad, 0.4375f, 0.75f},
      {Ease::InOutQuad, 0.125f, 0.5f},
      {Ease::InCubic, 0.015625f, 0.125f},
      {Ease::OutCubic, 0.578125f, 0.875f},
      {Ease::InOutCubic, 0.0625f, 0.5f},
      {Ease::InBack, -0.0641366f, -0.0876975f},  // first pulls back below the start
      {Ease::OutBack, 0.8174097f, 1.0876975f},   // overshoots the end before settling
      {Ease::InOutBack, -0.0996818f, 0.5f},
  };
  for (const Case& c : cases) {
    // Going from 0 to 1 in one second makes the field equal to the eased fraction itself, so it
    // compares directly with the table.
    gauge->value = 0;
    DOTween::To(gauge, &gauge->value, 1, 1).SetEase(c.ease);
    Frames(15);
    EXPECT_NEAR(gauge->value, c.quarter, kTol) << EnumName(c.ease);
    Frames(15);
    EXPECT_NEAR(gauge->value, c.half, kTol) << EnumName(c.ease);
    // Runs the tween to its end, so that the next easing does not share the field with one still
    // running.
    Frames(30);
    EXPECT_NEAR(gauge->value, 1, kTol) << EnumName(c.ease) << " ends on the end value";
  }
}

TEST_F(TweenTest, DefaultEasingIsOutQuad) {
  DOTween::To(gauge, &gauge->value, 8, 1);
  Frames(30);
  // 8 * 0.75 = 6. Linear would give 4 here and InQuad 2, so the number tells the curves apart.
  EXPECT_NEAR(gauge->value, 6, kTol);
}

// During the delay the value is left alone, and the start is read after it.
TEST_F(TweenTest, DelayHoldsOffStartAndCapture) {
  gauge->value = 1;
  DOTween::To(gauge, &gauge->value, 5, 0.5f).SetDelay(0.5f);
  Frames(10);
  EXPECT_EQ(gauge->value, 1);
  gauge->value = 3;  // changed during the delay: this is the start
  // 29 frames in all, the last one before the 30-frame delay is over.
  Frames(19);
  EXPECT_EQ(gauge->value, 3);
  Frames(16);  // 0.25 s into the tween
  // Expects 3 + 2 * 0.75 = 4.5. A start captured before the delay would give 1 + 4 * 0.75 = 4.
  EXPECT_NEAR(gauge->value, 3 + 2 * OutQuad(0.5f), kTol);
  Frames(15);
  EXPECT_EQ(gauge->value, 5);
}

TEST_F(TweenTest, LoopsRestartFromTheStartAndCompleteOnce) {
  int done = 0;
  Tween t = DOTween::To(gauge, &gauge->value, 1, 0.5f).SetLoops(3).SetEase(Ease::Linear).OnComplete([&] { ++done; });
  // Three loops of 30 frames take 90. Frame 45 is 15 frames into the second loop, so a linear
  // restart from 0 reads 0.5.
  Frames(45);  // half way through the second loop
  EXPECT_NEAR(gauge->value, 0.5f, kTol);
  EXPECT_EQ(done, 0);
  // Frame 89, one before the end: two loop ends have passed, yet the tween is still active and the
  // callback must run once, not once per loop.
  Frames(44);
  EXPECT_TRUE(t.IsActive());
  Frames(1);
  EXPECT_EQ(gauge->value, 1);
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(t.IsActive());
}

TEST_F(TweenTest, KillWithAndWithoutCompleting) {
  for (bool complete : {false, true}) {
    gauge->value = 0;
    int done = 0;
    Tween t = DOTween::To(gauge, &gauge->value, 10, 1).OnComplete([&] { ++done; });
    Frames(30);
    t.Kill(complete);
    if (complete)
      EXPECT_EQ(gauge->value, 10);
    else
      EXPECT_NEAR(gauge->value, 7.5f, kTol);
    EXPECT_EQ(done, complete ? 1 : 0) << complete;
    EXPECT_FALSE(t.IsActive());
    // A marker that neither the tween nor its completion would write. The 60 frames after it run
    // past the tween's original end, so any late write shows.
    gauge->value = -1;
    Frames(60);
    t.Kill(true);  // a dead tween: nothing happens
    EXPECT_EQ(gauge->value, -1) << "a killed tween wrote again";
    EXPECT_EQ(done, complete ? 1 : 0) << complete;
  }
  EXPECT_EQ(Problems(), 0);
}

// Completing a tween that has not started jumps straight to its end.
TEST_F(TweenTest, KillCompleteBeforeStart) {
  int done = 0;
  // Three different components, so the final comparison also shows that completing the y tween
  // keeps x and z.
  obj->transform().SetLocalPosition({1, 2, 3});
  Tween t = DOLocalMoveY(obj, 9, 1).SetDelay(2).OnComplete([&] { ++done; });
  t.Kill(true);
  EXPECT_EQ(obj->transform().localPosition(), Vec3(1, 9, 3));
  EXPECT_EQ(done, 1);
}

TEST_F(TweenTest, PauseHoldsAndPlayResumes) {
  Tween t = DOTween::To(gauge, &gauge->value, 1, 1).SetEase(Ease::Linear);
  Frames(15);
  t.Pause();
  EXPECT_TRUE(t.IsActive());
  EXPECT_FALSE(t.IsPlaying());
  // If paused time counted, the 15 + 30 + 15 frames would finish the tween at 1. Only the 30
  // played frames may count, which gives 0.5.
  Frames(30);
  EXPECT_NEAR(gauge->value, 0.25f, kTol);
  t.Play();
  Frames(15);
  EXPECT_NEAR(gauge->value, 0.5f, kTol);
}

// Angles read back in [0, 360): the way from 350° to 10° is through 0°.
TEST_F(TweenTest, RotationTakesTheShortestWay) {
  for (bool world : {false, true}) {
    World fresh;
    GameObject* parent = fresh.CreateObject("Parent");
    // The turned parent separates the two spaces: a world angle of 350° is 260° locally, so a
    // tween that mixed them up would leave the allowed arc.
    parent->transform().SetLocalEulerAngles({0, 0, 90});
    GameObject* o = fresh.CreateObject("Rotor", parent);
    if (world) {
      o->transform().SetEulerAngles({0, 0, 350});
      DORotate(o, {0, 0, 10}, 1);
    } else {
      o->transform().SetLocalEulerAngles({0, 0, 350});
      DOLocalRotate(o, {0, 0, 10}, 1);
    }
    // Reads the angle in the same space the tween under test drives.
    auto z = [&] { return world ? o->transform().eulerAngles().z : o->transform().localEulerAngles().z; };
    float closestToZero = 360;
    for (int i = 0; i < 60; ++i) {
      fresh.Frame();
      float a = z();
      // The allowed arc is the 20° from 350° through 0° to 10°, with 0.01° of slack for rounding.
      // The long way round would pass through angles such as 180°.
      EXPECT_TRUE(a >= 349.99f || a <= 10.01f) << "frame " << i << " at " << a << " degrees";
      // Distance to 0° from either side: 350° counts as 10, and 5° as 5.
      closestToZero = std::min(closestToZero, std::min(a, 360 - a));
    }
    // Proves the rotation passed through zero instead of jumping from one end to the other. Near
    // 0° a frame turns it by about half a degree, so some frame lands well within 1°.
    EXPECT_LT(closestToZero, 1.0f);
    EXPECT_NEAR(z(), 10, 1e-3f) << world;
  }
}

TEST_F(TweenTest, FadeChangesOnlyTheAlpha) {
  sr->color = {0.2f, 0.4f, 0.6f, 0};
  DOFade(sr, 1, 0.5f);
  Frames(15);
  EXPECT_NEAR(sr->alpha(), 0.75f, kTol);
  Frames(15);
  // Compares the whole colour, so a fade that disturbed red, green or blue fails as well.
  EXPECT_EQ(sr->color, Color(0.2f, 0.4f, 0.6f, 1));
}

// The tween dies quietly with its target: no callback, no log line, and no
// touch of the freed memory (this test is meant to run under ASan too).
TEST_F(TweenTest, DestroyedTargetKillsTheTweenSilently) {
  struct Case {
    const char* name;
    // Returns the tween so that the loop can attach the same completion counter to every case.
    std::function<Tween(Scene&)> make;
    std::function<void(Scene&)> destroy;
  };
  auto destroyObj = [](Scene& f) { f.w.Destroy(f.obj); };
  const Case cases[] = {
      {"move, object destroyed",
       [](Scene& f) {
         return DOMove(f.obj, {5, 5, 5}, 1);
       },
       destroyObj},
      {"rotate, object destroyed",
       [](Scene& f) {
         return DORotate(f.obj, {0, 0, 90}, 1);
       },
       destroyObj},
      {"fade, object destroyed", [](Scene& f) { return DOFade(f.sr, 0, 1); }, destroyObj},
      {"fade, sprite view destroyed", [](Scene& f) { return DOFade(f.sr, 0, 1); }, [](Scene& f) { f.w.Destroy(f.sr); }},
      {"float field, owner destroyed", [](Scene& f) { return DOTween::To(f.gauge, &f.gauge->value, 1, 1); },
       [](Scene& f) { f.w.Destroy(f.gauge); }},
      {"getter/setter with a target",
       [](Scene& f) {
         Gauge* g = f.gauge;
         return DOTween::To([g] { return g->value; }, [g](float v) { g->value = v; }, 1, 1).SetTarget(g);
       },
       destroyObj},
      {"delayed call with a target", [](Scene& f) { return DOTween::DelayedCall(1, [] {}).SetTarget(f.obj); },
       destroyObj},
  };
  for (const Case& c : cases) {
    // Covers both states: destroyed before any frame, when no start value has been read, and
    // destroyed 20 frames into a 60-frame tween.
    for (bool beforeStart : {true, false}) {
      Scene f;
      int done = 0;
      Tween t = c.make(f).OnComplete([&] { ++done; });
      if (!beforeStart) f.Frames(20);
      c.destroy(f);
      // Longer than the whole tween, so a completion that was still pending would have run by now.
      f.Frames(90);
      EXPECT_EQ(done, 0) << c.name;
      EXPECT_FALSE(t.IsActive()) << c.name;
      EXPECT_EQ(DOTween::TotalActiveTweens(), 0) << c.name;
      EXPECT_EQ(f.Problems(), 0) << c.name;
    }
  }
}

TEST_F(TweenTest, TweenOnAnAlreadyDestroyedTargetIsNeverMade) {
  // The pointer is not null here, so the tween has to be refused because its target is destroyed.
  // Unlike a null target, this logs nothing.
  w.Destroy(obj);
  Tween t = DOMove(obj, {1, 1, 1}, 1);  // memory still valid until the frame ends
  EXPECT_FALSE(t.IsActive());
  EXPECT_EQ(DOTween::TotalActiveTweens(), 0);
  EXPECT_EQ(Problems(), 0);
}

TEST_F(TweenTest, MissingTargetsAreRefusedWithOneLine) {
  EXPECT_FALSE(DOMove(nullptr, {1, 1, 1}, 1).IsActive());
  EXPECT_FALSE(DOFade(nullptr, 1, 1).IsActive());
  // The cast selects the float field overload, since a bare nullptr does not say which kind of
  // argument is meant.
  EXPECT_FALSE(DOTween::To(nullptr, static_cast<float*>(nullptr), 1, 1).IsActive());
  // A missing getter is enough for refusal, even with a usable setter.
  EXPECT_FALSE(DOTween::To(
                   nullptr, [](float) {}, 1, 1)
                   .IsActive());
  // One error for each of the four refused calls.
  EXPECT_EQ(log.Count(LogLevel::Error), 4);
  EXPECT_TRUE(log.Contains("DOMove"));
}

}  // namespace
}  // namespace vt::tween_test
