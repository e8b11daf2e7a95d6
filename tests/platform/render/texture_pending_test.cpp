// A picture still on its way when it is first loaded (the web build's come over the
// network): it gets an id of its size at once, draws as nothing, and shows when a later
// use finds its pixels; one that then fails is said once and stays empty.
// threaded suite: TexturePendingTest
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/render/render_test_support.h"
#include "platform/render/texture_cache.h"

namespace vt::render::test {
namespace {

// What the decoder double answers, per path: 0 on its way, 1 here, 2 broken.
std::atomic<int> arrival{0};

DecodedPicture Decode(const std::string& path, int, int skipLevels) {
  DecodedPicture d;
  d.w = 3;
  d.h = 2;
  switch (arrival.load()) {
    case 0:
      d.pending = true;
      d.error = "it has not arrived yet";
      break;
    case 1: {
      std::vector<uint8_t> rgba(3 * 2 * 4, 200);
      PrepareLevels(rgba.data(), 3, 2, skipLevels, d);
      break;
    }
    default:
      d.error = "cannot fetch it: HTTP 404 for " + path;
  }
  return d;
}

class TexturePendingTest : public GpuTest {};

TEST_F(TexturePendingTest, APictureOnItsWayHasItsSizeAtOnceAndShowsWhenItArrives) {
  LogCapture log;
  TextureCache cache(&Decode);
  arrival = 0;
  const TextureId id = cache.Load("a.png");
  ASSERT_NE(id, 0u) << "an id to draw with, before the pixels";
  EXPECT_EQ(cache.Load("a.png"), id);
  EXPECT_EQ(cache.GlName(id), 0u);
  EXPECT_EQ(cache.Size(id).w, 3);
  EXPECT_EQ(cache.Size(id).h, 2);
  EXPECT_EQ(cache.Use(id), 0u) << "still on its way: drawn as nothing";
  EXPECT_EQ(cache.Count(), 0);
  arrival = 1;
  const uint32_t gl = cache.Use(id);
  EXPECT_NE(gl, 0u) << "shows the first use after it arrived";
  EXPECT_EQ(cache.GlName(id), gl);
  EXPECT_FALSE(cache.Released(id));
  EXPECT_EQ(cache.Size(id).w, 3);
  EXPECT_EQ(cache.Count(), 1);
  EXPECT_TRUE(log.lines().empty()) << "a picture on its way is no fault";
  cache.Clear();
}

TEST_F(TexturePendingTest, APictureThatFailsAfterWaitingIsSaidOnceAndStaysEmpty) {
  LogCapture log;
  TextureCache cache(&Decode);
  arrival = 0;
  const TextureId id = cache.Load("b.png");
  ASSERT_NE(id, 0u);
  arrival = 2;
  EXPECT_EQ(cache.Use(id), 0u);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].text, "Renderer: cannot load picture b.png again: cannot fetch it: HTTP 404 for b.png");
  EXPECT_EQ(cache.Use(id), 0u);
  EXPECT_EQ(cache.Load("b.png"), 0u) << "known to be broken";
  EXPECT_EQ(log.lines().size(), 1u) << "said once";
  cache.Clear();
}

}  // namespace
}  // namespace vt::render::test
