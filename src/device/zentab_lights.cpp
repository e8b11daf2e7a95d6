// The completion device's light shows: the card's entry, the wait for the hero
// button, the two transformations, the super roll call and the close of a
// final attack. Every step is timed from the start of its show.
#include "device/zentab_lights.h"

#include "belt/vantor_driver.h"
#include "common/moment_marks.h"
#include "device/timeline_clock.h"
#include "device/zentab.h"
#include "device/zentab_button.h"
#include "platform/anim/animator.h"
#include "services/sound_manager.h"

namespace vantor {

using namespace vt;

namespace {
// The index trios: columns 1-3 and rows 4-6 of the three-row layout.
constexpr std::initializer_list<int> kTrio1 = {0, 4, 3};
constexpr std::initializer_list<int> kTrio2 = {1, 6, 5};
constexpr std::initializer_list<int> kTrio3 = {2, 8, 7};
constexpr std::initializer_list<int> kTrio4 = {0, 1, 2};
constexpr std::initializer_list<int> kTrio5 = {4, 6, 8};
constexpr std::initializer_list<int> kTrio6 = {3, 5, 7};

void On(const std::vector<ZentabButton*>& bs, float t) {
  for (ZentabButton* b : bs) b->ButtonAnimate(t);
}
void Flash(const std::vector<ZentabButton*>& bs, float a, float w, float f) {
  for (ZentabButton* b : bs) b->ButtonAnimate(a, w, f);
}
void Off(const std::vector<ZentabButton*>& bs, float t) {
  for (ZentabButton* b : bs) b->CloseButton(t);
}
std::vector<ZentabButton*> One(const Ref<ZentabButton>& b) {
  if (ZentabButton* z = b.get()) return {z};
  return {};
}
void BeltExit() {
  if (VantorDriver* d = VantorDriver::instance.get()) Fire(d->animator, "exit");
}
}  // namespace

Routine ZentabLights::EnterAnimate() {
  TimelineClock clock;
  std::vector<ZentabButton*> all = z_.Riders();
  if (ZentabButton* f = z_.fButton.get()) all.push_back(f);
  if (ZentabButton* c = z_.cButton.get()) all.push_back(c);
  Flash(all, 0.1f, 1, 0.5f);
  co_await clock.At(1.1);
  z_.zentabState = ZentabState::BeforeHenshin;
}

Routine ZentabLights::WaitAnimate() {
  static constexpr double kInterval = 0.125, kLast = 0.216, kCycle = 8 * kInterval + kLast;
  static constexpr int kOrder[9] = {0, 1, 2, 8, 7, 5, 3, 4, 6};
  TimelineClock clock;
  z_.zentabState = ZentabState::Wait;
  for (int cycle = 0;; ++cycle) {
    double t = 0.5 + cycle * kCycle;
    co_await clock.At(t);
    if (z_.zentabState != ZentabState::Wait) co_return;
    SoundManager::Play("Audio/Zentab/wait");
    for (int k = 0; k < 9; ++k) {
      if (ZentabButton* b = z_.Rider(kOrder[k])) b->ButtonAnimate(0.0725f, 0, 0.0725f);
      if (k < 8) co_await clock.At(t += kInterval);
    }
  }
}

// The opening of both transformations: the hero button, then the middle
// column from the bottom up, then the rest; the device docks at 1.4 s, and at
// `completeAt` the completed form is called as every light goes out over `offOver`.
Routine ZentabLights::HenshinOpening(double completeAt, float offOver) {
  TimelineClock clock;
  z_.zentabState = ZentabState::Henshining;
  On(One(z_.vantorButton), 0.1f);
  co_await clock.At(0.1);
  On(z_.Pick({5}), 0.1f);
  co_await clock.At(0.2);
  On(z_.Pick({6}), 0.1f);
  co_await clock.At(0.3);
  On(z_.Pick({1}), 0.1f);
  co_await clock.At(0.4);
  On(z_.Pick({0, 4, 3, 2, 8, 7}), 0.1f);
  co_await clock.At(1.4);
  z_.ReadyToPut();
  co_await clock.At(completeAt);
  z_.StartCoroutine(z_.HenshinComplete());
  Off(z_.Riders(true), offOver);
}

Routine ZentabLights::HenshinAnimate() {
  TimelineClock clock;
  co_await HenshinOpening(3.4, 0.5f);

  // Columns there and back, then rows there and back.
  const std::initializer_list<int> trios[12] = {kTrio1, kTrio2, kTrio3, kTrio3, kTrio2, kTrio1,
                                                kTrio4, kTrio5, kTrio6, kTrio6, kTrio5, kTrio4};
  double t = 4.65;
  for (int i = 0; i < 12; ++i) {
    co_await clock.At(t);
    Flash(z_.Pick(trios[i]), 0.2f, 0, 0.2f);
    t += (i % 3 == 2) ? 0.4 : 0.2;
  }
  // t is 7.85 now: the sweep of single riders.
  for (int r = 0; r < 9; ++r) {
    co_await clock.At(t);
    Flash(z_.Pick({r}), 0.2f, 0, 0.2f);
    t += 0.15;
  }
  co_await clock.At(9.2);
  Flash(One(z_.vantorButton), 0.2f, 0, 0.2f);
  co_await clock.At(9.7);
  Flash(z_.Riders(true), 0.2f, 1, 0.2f);
  z_.zentabState = ZentabState::AfterHenshin;
  BeltExit();
  moment::Settles();
}

Routine ZentabLights::SuperHenshinAnimate() {
  TimelineClock clock;
  co_await HenshinOpening(2.9, 1.3f);
  co_await clock.At(4.2);
  Flash(z_.Riders(true), 0.25f, 1.2f, 1);
  co_await clock.At(4.2 + 2.576);
  Flash(z_.Riders(true), 0.25f, 1.2f, 1);
  co_await clock.At(4.2 + 2.576 + 2.767);
  Flash(z_.Riders(true), 0.25f, 1.2f, 1);
  z_.zentabState = ZentabState::AfterHenshin;
  BeltExit();
  z_.CloseVKBG();
  moment::Settles();
}

// Pushed into the belt before the transformation: the nine riders are called
// in turn, then the hero, and the super transformation starts.
Routine ZentabLights::ReadySuper() {
  // The riders in the order the super roll call lights them.
  static constexpr int kRollCall[9] = {6, 1, 3, 5, 2, 4, 0, 8, 7};
  TimelineClock clock;
  z_.zentabState = ZentabState::Henshining;
  SoundManager::Play("Audio/Zentab/starts");
  double t = 0.75;
  co_await clock.At(t);
  for (int k = 0; k < 9; ++k) {
    if (ZentabButton* b = z_.Rider(kRollCall[k])) {
      SoundManager::Play("Audio/Zentab/Super/" + b->name());
      SoundManager::Play("Audio/Zentab/superpress");
      b->ButtonAnimate(0.1f);
    }
    t += k < 8 ? 0.5 : 1.2;
    co_await clock.At(t);
  }
  if (ZentabButton* h = z_.vantorButton.get()) h->ButtonAnimate(0.1f);
  z_.zentabState = ZentabState::BeforeHenshin;
  z_.StartCoroutine(z_.Henshin());
}

Routine ZentabLights::InitAnimates() {
  TimelineClock clock;
  On(z_.Pick(kTrio6), 0.1f);
  co_await clock.At(0.45);
  On(z_.Pick(kTrio5), 0.1f);
  co_await clock.At(0.9);
  On(z_.Pick(kTrio4), 0.1f);
  co_await clock.At(1.35);
  Off(z_.Pick({1, 3, 4, 5, 6, 7, 8}), 0.1f);
  Flash(z_.Pick({0, 2}), 0.1f, 0.2f, 0.1f);
  co_await clock.At(1.55);
  Flash(z_.Pick({4, 8}), 0.1f, 0.2f, 0.1f);
  co_await clock.At(1.75);
  Flash(z_.Pick({3, 7}), 0.1f, 0.2f, 0.1f);
  co_await clock.At(1.95);
  Flash(One(z_.vantorButton), 0.1f, 0.2f, 0.1f);
  co_await clock.At(2.15);
  Flash(z_.Pick({5}), 0.1f, 0.2f, 0.1f);
  co_await clock.At(2.35);
  Flash(z_.Pick({6}), 0.1f, 0.2f, 0.1f);
  co_await clock.At(2.55);
  Flash(z_.Pick({1}), 0.1f, 0.2f, 0.1f);
  co_await clock.At(3.0);
  Flash(z_.Riders(), 0.2f, 0.2f, 0.2f);
  co_await clock.At(3.6);
  Flash(z_.Riders(), 0.2f, 0.3f, 0.2f);
  z_.zentabState = ZentabState::AfterHenshin;
}

}  // namespace vantor
