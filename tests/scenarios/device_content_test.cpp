// The completion device's sounds in content/: every one the device plays is
// there and loads, and the few whose length the device's timing relies on fit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/audio/audio_clip.h"

namespace vantor {
namespace {

const std::string kAudio = std::string(VANTOR_SOURCE_DIR) + "/content/Audio/Zentab/";

double LengthOf(const std::string& rel) {
  auto clip = vt::audio::LoadClip(kAudio + rel + ".ogg");
  return clip ? clip->Length() : 0;
}

TEST(DeviceContent, EverySoundTheDevicePlaysIsThere) {
  std::vector<std::string> all = {"c",          "superpress", "start", "starts",   "henshin",    "henshinsuper",
                                  "wait",       "init",       "orvekrider", "flashlogo1", "flashlogoEnd",
                                  "enter",      "insertcard", "inbelt"};
  for (const char* b : {"ambrel", "corvane", "pellix", "sorin", "ulvane", "wrenna", "torrak", "jastro", "noctra",
                        "vantor"})
    for (const char* dir : {"", "Final/", "Super/"}) all.push_back(std::string(dir) + b);
  for (auto& rel : all) EXPECT_GT(LengthOf(rel), 0.2) << rel;
}

TEST(DeviceContent, TimedSoundsFitTheirSlots) {
  struct Case {
    const char* rel;
    double atMost;  // seconds
    const char* why;
  };
  const Case cases[] = {
      {"wait", 1.216, "the waiting sound restarts every cycle"},
      {"flashlogo1", 0.7, "logos flash 0.35 s apart"},
      {"c", 0.5, "a rider press speaks its name over it"},
      {"henshin", 2.4, "follows the start 2.4 s into the transformation"},
  };
  for (const Case& c : cases) EXPECT_LE(LengthOf(c.rel), c.atMost) << c.rel << ": " << c.why;
}

}  // namespace
}  // namespace vantor
