// The clip stream's single-threaded path, built natively with VANTOR_NO_THREADS:
// the clip is opened inside the constructor (ready or failed at once, never
// "preparing"), and each picture is decoded inside Advance, as far as the time
// asked for needs, on the caller's thread, with the same pictures by time as
// the worker hands out.
#include <gtest/gtest.h>

#include "platform/video/video_stream.h"
#include "platform/video/video_test_util.h"
#include "support/temp_folder.h"

#ifndef VANTOR_NO_THREADS
#error "these tests are for the single-threaded path: build them with VANTOR_NO_THREADS"
#endif

namespace vt::video {
namespace {

using testing::LumaOf;

TEST(NoThreadsVideoStream, DecodesInsideAdvanceAsFarAsTheTimeNeeds) {
  vt::testing::TempFolder dir("vantor-no-threads-video");
  const auto file = dir.path() / "six.y4m";
  testing::WriteFile(file, testing::Y4m(16, 16, 6, 10));
  VideoStream s(file.string());
  ASSERT_EQ(s.status(), VideoStream::Status::Ready) << s.failure();
  EXPECT_EQ(s.FramesDecoded(), 1) << "only the first picture before any Advance";

  struct Step {
    double t;
    int picture;
    bool changed;
    int decodedAtMost;  // nothing is decoded far ahead of the time asked for
  };
  const Step steps[] = {{0.0, 0, true, 2},  {0.05, 0, false, 2}, {0.1, 1, true, 3},
                        {0.35, 3, true, 5}, {0.36, 3, false, 5}, {0.5, 5, true, 6}};
  std::unique_ptr<VideoFrame> current;
  for (const Step& st : steps) {
    SCOPED_TRACE(st.t);
    EXPECT_EQ(s.Advance(st.t, false, current), st.changed);
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->Y()[0], LumaOf(st.picture));
    EXPECT_NEAR(current->pts, st.picture * 0.1, 1e-6);
    EXPECT_LE(s.FramesDecoded(), st.decodedAtMost);
  }
  EXPECT_FALSE(s.Advance(0.9, false, current));
  EXPECT_TRUE(s.Drained());
  EXPECT_FALSE(s.Broken());
  EXPECT_EQ(s.FramesDecoded(), 6);
}

TEST(NoThreadsVideoStream, ABadFileHasFailedWhenTheConstructorReturns) {
  vt::testing::TempFolder dir("vantor-no-threads-video");
  const auto file = dir.path() / "bad.mp4";
  testing::WriteFile(file, "not a clip at all");
  VideoStream s(file.string());
  EXPECT_EQ(s.status(), VideoStream::Status::Failed);
  EXPECT_NE(s.failure().find("bad.mp4"), std::string::npos) << s.failure();
  std::unique_ptr<VideoFrame> current;
  EXPECT_FALSE(s.Advance(1.0, false, current));
  EXPECT_EQ(current, nullptr);
  EXPECT_TRUE(s.Drained());
}

}  // namespace
}  // namespace vt::video
