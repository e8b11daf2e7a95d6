// The time bar follows the channel without notifying, so only a user's drag seeks.
#include "settings/bgm_time_bar.h"
#include "platform/core/registry.h"

#include <cmath>

namespace vantor {

using namespace vt;

namespace {
std::string MinSec(int s) {
  std::string sec = std::to_string(s % 60);
  return std::to_string(s / 60) + ":" + (sec.size() < 2 ? "0" : "") + sec;
}
}  // namespace

void BgmTimeBar::LateUpdate() {
  Slider* s = slider.get();
  AudioSource* a = audioSource.get();
  if (!s || !a) return;
  float length = a->clip() ? float(a->clip()->Length()) : 0.0f;
  float t = a->clip() ? std::fmin(float(a->time()), length) : 0.0f;
  // The value goes in before the range changes, so a shorter track's range
  // never has to pull the value in (which would notify and seek).
  s->SetValueWithoutNotify(t);
  if (s->minValue != 0) s->SetMinValue(0);
  if (s->maxValue != length) s->SetMaxValue(length);
  s->SetValueWithoutNotify(t);
  if (Text* label = timeLabel.get()) {
    int now = int(t), len = int(std::lround(length));
    if (now != shownSeconds_ || len != shownLength_) {
      shownSeconds_ = now;
      shownLength_ = len;
      label->SetText(MinSec(now) + " / " + MinSec(len));
    }
  }
}

void BgmTimeBar::Register(TypeBuilder<BgmTimeBar>& t) {
  t.Field("slider", &BgmTimeBar::slider)
      .Field("audioSource", &BgmTimeBar::audioSource)
      .Field("timeLabel", &BgmTimeBar::timeLabel);
}

VT_REGISTER_COMPONENT(BgmTimeBar);

}  // namespace vantor
