// The moment recorder on its worker thread, as the window runs it: pictures
// handed in come out encoded, a write's `done` waits for Poll on the caller's thread.
// threaded suite: ClipRecorderWorker
#include <gtest/gtest.h>

#include <thread>

#include "platform/video/clip_recorder.h"
#include "support/temp_folder.h"

namespace vt::video {
namespace {

TEST(ClipRecorderWorker, EncodesOnTheWorkerAndAnswersOnPoll) {
  vt::testing::TempFolder dir{"vantor-clip"};
  RecorderOptions o;
  o.encoder.width = 64;
  o.encoder.height = 64;
  ClipRecorder r(o);
  r.SetCapturing(true);
  std::vector<uint8_t> px(64 * 64 * 3 / 2, 128);
  std::vector<float> mix(1600 * 2, 0.1f);
  for (int i = 0; i < 45; ++i) {
    std::thread([&] { r.OnMix(mix.data(), 1600); }).join();  // the mix comes from its own thread
    r.PushFrame(px.data(), i / 30.0);
    r.Settle();
  }
  double from = 0, to = 0;
  ASSERT_TRUE(r.Held(from, to));
  EXPECT_NEAR(to - from, 1.5, 1e-6);
  EXPECT_EQ(r.GetStats().droppedPictures, 0);
  bool called = false;
  ClipWriteResult got;
  r.WriteClip(from, to, dir.File("w.mp4"), [&](const ClipWriteResult& res) {
    called = true;
    got = res;
  });
  r.Settle();
  EXPECT_FALSE(called) << "done runs between frames, on Poll";
  r.Poll();
  ASSERT_TRUE(called);
  EXPECT_TRUE(got.ok) << got.problem;
  EXPECT_TRUE(std::filesystem::exists(dir.File("w.mp4")));
  r.SetCapturing(false);
  r.Settle();
  EXPECT_EQ(r.GetStats().packets, 0u);
}

}  // namespace
}  // namespace vt::video
