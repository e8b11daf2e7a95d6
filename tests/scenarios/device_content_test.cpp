// The completion device's sounds in content/: every one the device plays is
// there and loads, and the few whose length the device's timing relies on fit.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "belt/vantor_driver.h"
#include "device/vantor_k_animate.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio_clip.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/render/sprite_renderer.h"
#include "platform/resources/resources.h"
#include "platform/resources/scene_io.h"

namespace vantor {

using namespace vt;
namespace {

// Checks asset files against what the code needs of them, at three depths: sound clips are loaded
// for their length, PNG headers are read for their size, and one prefab is instantiated and
// stepped in a World. The sound and picture tests build full paths from VANTOR_SOURCE_DIR and
// share no state. The last test loads through Resources, so it points the global root at content/
// first and puts the old one back at its end.
const std::string kAudio = std::string(VANTOR_SOURCE_DIR) + "/content/Audio/Zentab/";

// A clip that doesn't load counts as 0 s. That fails the 0.2 s minimum but would meet any upper
// bound, so a sound given a limit in TimedSoundsFitTheirSlots must also be listed in
// EverySoundTheDevicePlaysIsThere, as its four are.
double LengthOf(const std::string& rel) {
  auto clip = vt::audio::LoadClip(kAudio + rel + ".ogg");
  return clip ? clip->Length() : 0;
}

TEST(DeviceContent, EverySoundTheDevicePlaysIsThere) {
  std::vector<std::string> all = {
      "c",    "superpress", "start",      "starts",       "henshin", "henshinsuper", "wait",
      "init", "orvekrider", "flashlogo1", "flashlogoEnd", "enter",   "insertcard",   "inbelt"};
  // Each name is looked for in three places, the empty prefix giving the bare file: "ambrel",
  // "Final/ambrel", "Super/ambrel". Ten names add 30 clips to the 14 above.
  for (const char* b :
       {"ambrel", "corvane", "pellix", "sorin", "ulvane", "wrenna", "torrak", "jastro", "noctra", "vantor"})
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

// Width and height of a PNG under content/Image/Zentab/ ({0, 0} when missing).
std::pair<int, int> PngSize(const std::string& rel) {
  std::ifstream in(std::string(VANTOR_SOURCE_DIR) + "/content/Image/Zentab/" + rel + ".png", std::ios::binary);
  // A PNG opens with an 8-byte signature, then the IHDR chunk's length and type, so width starts
  // at byte 16 and height at 20. A file shorter than 24 bytes fails the read like a missing one.
  unsigned char h[24] = {};
  in.read(reinterpret_cast<char*>(h), sizeof h);
  if (!in) return {0, 0};
  // PNG integers are big-endian: bytes 0, 0, 4, 56 give 4 * 256 + 56 = 1080.
  auto be = [&](int i) { return (h[i] << 24) | (h[i + 1] << 16) | (h[i + 2] << 8) | h[i + 3]; };
  return {be(16), be(20)};
}

// Where each light sits on its button is checked in the scene (device_scene_test).
TEST(DeviceContent, EveryButtonHasALightOfItsOwn) {
  auto body = PngSize("Body");
  ASSERT_GT(body.first, 0);
  EXPECT_GT(body.second, body.first) << "a hand-held device stands upright";
  EXPECT_EQ(PngSize("Screen"), body);
  for (const char* b :
       {"ambrel", "corvane", "pellix", "sorin", "ulvane", "wrenna", "torrak", "jastro", "noctra", "vantor", "F", "C"}) {
    auto lit = PngSize(std::string("Light/") + b);
    EXPECT_GT(lit.first, 0) << b;
    // Under a quarter of the body's area: an 800 x 1200 body needs lights below 240000 pixels.
    EXPECT_LT(lit.first * lit.second * 4, body.first * body.second) << b << ": one button's light, not the body's";
  }
  auto card = PngSize("Card");
  EXPECT_GT(card.first, 0);
  EXPECT_LT(card.first, body.first);
}

// The completed form carries the nine-card wall with its picture lists, and a
// card's flip puts the back and then the front on its sprite.
TEST(DeviceContent, TheCompletedFormCarriesTheNineCardWall) {
  std::string oldRoot = vt::Resources::Root();
  vt::Resources::SetRoot(std::string(VANTOR_SOURCE_DIR) + "/content");
  vt::SceneIO::ClearCache();
  {
    vt::World world;
    vt::LogCapture log;
    vt::GameObject* k = vt::Instantiate("Prefabs/Character/VantorK");
    ASSERT_NE(k, nullptr);
    auto* wall = k->GetComponent<VantorKAnimate>();
    ASSERT_NE(wall, nullptr);
    EXPECT_EQ(wall->cardList.size(), 9u);
    EXPECT_EQ(wall->cardList1.size(), 9u);
    EXPECT_EQ(wall->cardList2.size(), 10u);
    ASSERT_EQ(wall->riderList.size(), 9u);
    for (auto& c : wall->riderList) ASSERT_TRUE(c);
    EXPECT_TRUE(wall->k1 && wall->k1->HasTrigger("trigger"));
    EXPECT_TRUE(wall->allLogo && wall->allLogo->HasTrigger("alllogo"));
    for (auto& c : wall->riderList)
      for (const char* t : {"fan1", "fan2", "flashlogo"}) EXPECT_TRUE(c->animator->HasTrigger(t)) << t;
    world.Frame();
    // Card 3 is given picture 7; the differing indices would expose a mix-up of the two.
    wall->Fun1(3, 7, "fan2", wall->cardList1);
    VantorKCard* card = wall->riderList[3].get();
    auto* sr = card->spriteRenderer.get();
    ASSERT_NE(sr, nullptr);
    world.Step(0.15);
    EXPECT_EQ(sr->sprite, wall->cardList1[7].Fan);
    // Now 0.65 s after the flip began.
    world.Step(0.5);
    EXPECT_EQ(sr->sprite, wall->cardList1[7].Zheng);
    EXPECT_EQ(log.Count(vt::LogLevel::Warning) + log.Count(vt::LogLevel::Error), 0);
    world.Clear();
  }
  vt::Resources::SetRoot(oldRoot);
  vt::SceneIO::ClearCache();
}

}  // namespace
}  // namespace vantor
