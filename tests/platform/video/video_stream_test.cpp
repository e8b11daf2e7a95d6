// Clip decoding on the worker: pictures by time, the end, scaling, and every
// kind of broken file.
// threaded suite: VideoDecoderStreamTest
#include "platform/video/video_stream.h"

#include <gtest/gtest.h>

#include "platform/video/video_test_util.h"
#include "support/temp_folder.h"
#include "support/wait_for.h"

namespace vt::video {
namespace {

using testing::LumaOf;

class VideoDecoderStreamTest : public ::testing::Test {
 protected:
  std::filesystem::path Write(const std::string& name, const std::string& bytes) {
    auto p = dir / name;
    testing::WriteFile(p, bytes);
    return p;
  }
  vt::testing::TempFolder dir{"vantor-video"};
};

TEST_F(VideoDecoderStreamTest, HandsOutTheLatestPictureWhoseTimeHasCome) {
  auto file = Write("six.y4m", testing::Y4m(16, 16, 6, 10));
  VideoStream s(file.string());
  ASSERT_EQ(s.WaitPrepared(), VideoStream::Status::Ready);
  EXPECT_EQ(s.info().width, 16);
  EXPECT_EQ(s.info().height, 16);
  EXPECT_NEAR(s.info().frameDuration, 0.1, 1e-9);
  EXPECT_TRUE(s.info().fullRange);
  EXPECT_EQ(s.info().sound, nullptr);

  struct Step {
    double t;
    int picture;
    bool changed;
  };
  const Step steps[] = {{0.0, 0, true},   {0.05, 0, false}, {0.1, 1, true}, {0.35, 3, true},
                        {0.36, 3, false}, {0.5, 5, true},   {0.9, 5, false}};
  std::unique_ptr<VideoFrame> current;
  for (const Step& st : steps) {
    SCOPED_TRACE(st.t);
    EXPECT_EQ(s.Advance(st.t, true, current), st.changed);
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->Y()[0], LumaOf(st.picture));
    EXPECT_EQ(current->U()[0], 128);
    EXPECT_NEAR(current->pts, st.picture * 0.1, 1e-6);
  }
  EXPECT_TRUE(s.Drained());
  EXPECT_FALSE(s.Broken());
  EXPECT_EQ(s.FramesDecoded(), 6);
}

TEST_F(VideoDecoderStreamTest, PicturesLargerThanTheFrameAreScaledToFitAndSidesMadeEven) {
  struct Case {
    int w, h;
    int outW, outH;
  };
  const Case cases[] = {
      {2400, 400, 1080, 180},  // too wide
      {600, 4000, 288, 1920},  // too tall
      {18, 10, 18, 10},        // small and even: untouched
      {17, 9, 16, 8},          // odd sides lose a row and a column
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    auto file = Write("big.y4m", testing::Y4m(c.w, c.h, 2, 10));
    VideoStream s(file.string());
    ASSERT_EQ(s.WaitPrepared(), VideoStream::Status::Ready) << s.failure();
    EXPECT_EQ(s.info().sourceWidth, c.w);
    EXPECT_EQ(s.info().width, c.outW);
    EXPECT_EQ(s.info().height, c.outH);
    std::unique_ptr<VideoFrame> f;
    ASSERT_TRUE(s.Advance(0, true, f));
    EXPECT_EQ(f->w, c.outW);
    EXPECT_EQ(f->h, c.outH);
    EXPECT_EQ(f->data.size(), size_t(c.outW) * c.outH * 3 / 2);
    // The picture survives the scaling: its flat luma stays what it was.
    EXPECT_NEAR(f->Y()[f->data.size() / 3], LumaOf(0), 2);
  }
}

TEST_F(VideoDecoderStreamTest, TinyAndOddPicturesDecodeWholeIntoEvenPlanes) {
  struct Case {
    const char* encoder;
    AVPixelFormat pixFmt;
    int w, h;
    int outW, outH;
  };
  const Case cases[] = {
      {"mpeg4", AV_PIX_FMT_YUV420P, 3, 5, 2, 4},      // both sides odd, chroma 2x3
      {"mpeg4", AV_PIX_FMT_YUV420P, 5, 4, 4, 4},      // odd width only
      {"mpeg4", AV_PIX_FMT_YUV420P, 7, 7, 6, 6},      // odd and square
      {"mpeg4", AV_PIX_FMT_YUV420P, 11, 20, 10, 20},  // odd width, taller than wide
      {"libx264", AV_PIX_FMT_YUV444P, 4, 4, 4, 4},    // even, but full chroma to halve
  };
  const int pictures = 4;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.encoder) + " " + std::to_string(c.w) + "x" + std::to_string(c.h));
    auto file = dir / "small.mp4";
    ASSERT_EQ(testing::EncodeClip(file, c.encoder, c.pixFmt, c.w, c.h, pictures, 30), "");
    VideoStream s(file.string());
    ASSERT_EQ(s.WaitPrepared(), VideoStream::Status::Ready) << s.failure();
    EXPECT_EQ(s.info().sourceWidth, c.w);
    EXPECT_EQ(s.info().sourceHeight, c.h);
    EXPECT_EQ(s.info().width, c.outW);
    EXPECT_EQ(s.info().height, c.outH);
    std::unique_ptr<VideoFrame> f;
    for (int i = 0; i < pictures; ++i) {
      SCOPED_TRACE(i);
      ASSERT_TRUE(s.Advance(i / 30.0, true, f));
      ASSERT_EQ(f->w, c.outW);
      ASSERT_EQ(f->h, c.outH);
      ASSERT_EQ(f->data.size(), f->Bytes());
      // Every sample of every plane is the flat picture encoded: nothing of a
      // neighbouring plane, a row's padding or another picture shows.
      const size_t luma = size_t(f->w) * f->h, chroma = luma / 4;
      for (size_t k = 0; k < luma; ++k) ASSERT_NEAR(f->Y()[k], LumaOf(i), 3) << "luma " << k;
      for (size_t k = 0; k < chroma; ++k) {
        ASSERT_NEAR(f->U()[k], testing::kClipU, 3) << "U " << k;
        ASSERT_NEAR(f->V()[k], testing::kClipV, 3) << "V " << k;
      }
    }
    double t = 0;
    while (!s.Drained() && t < 2) s.Advance(t += 1.0 / 30, true, f);
    EXPECT_FALSE(s.Broken()) << s.failure();
    EXPECT_EQ(s.FramesDecoded(), pictures);
  }
}

TEST_F(VideoDecoderStreamTest, BrokenFilesFailWithOneLineNamingTheFile) {
  struct Case {
    const char* what;
    std::string bytes;  // empty name: no file at all
    bool exists;
    bool preparesFirst;  // pictures come, then decoding stops early
    const char* says;
  };
  const Case cases[] = {
      {"missing", "", false, false, "No such file"},
      {"zero bytes", "", true, false, "cannot be read"},
      {"not a video", "just some words, not pictures at all\n", true, false, "cannot be read"},
      {"absurd size in the header", "YUV4MPEG2 W9000 H9000 F10:1 C420jpeg\nFRAME\n" + std::string(64, '\0'), true,
       false, "9000x9000, refused"},
      {"fails half-way", testing::TruncatedClip(0.4), true, true, "stops decoding"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto file = dir / "broken.mp4";
    std::filesystem::remove(file);
    if (c.exists) testing::WriteFile(file, c.bytes);
    VideoStream s(file.string());
    VideoStream::Status st = s.WaitPrepared();
    if (!c.preparesFirst) {
      EXPECT_EQ(st, VideoStream::Status::Failed);
      EXPECT_TRUE(s.Drained());
    } else {
      ASSERT_EQ(st, VideoStream::Status::Ready);
      std::unique_ptr<VideoFrame> f;
      double t = 0;
      while (!s.Drained() && t < 10) s.Advance(t += 0.1, true, f);
      EXPECT_TRUE(s.Drained());
      EXPECT_GT(s.FramesDecoded(), 5);
      EXPECT_LT(s.FramesDecoded(), 78);
    }
    EXPECT_TRUE(s.Broken());
    EXPECT_NE(s.failure().find(file.string()), std::string::npos) << s.failure();
    EXPECT_NE(s.failure().find(c.says), std::string::npos) << s.failure();
    EXPECT_EQ(s.failure().find('\n'), std::string::npos);
  }
}

TEST_F(VideoDecoderStreamTest, TheToysClipDecodesWithItsSoundToTheEnd) {
  VideoStream s(testing::RealClip().string());
  ASSERT_EQ(s.WaitPrepared(), VideoStream::Status::Ready) << s.failure();
  const ClipInfo& info = s.info();
  EXPECT_EQ(info.width, 720);
  EXPECT_EQ(info.height, 1280);
  EXPECT_TRUE(info.bt709);
  EXPECT_FALSE(info.fullRange);
  ASSERT_NE(info.sound, nullptr);
  EXPECT_NEAR(info.sound->Length(), 2.6, 0.05);
  std::unique_ptr<VideoFrame> f;
  double t = 0;
  while (!s.Drained() && t < 10) s.Advance(t += 1.0 / 60, true, f);
  EXPECT_FALSE(s.Broken()) << s.failure();
  EXPECT_EQ(s.FramesDecoded(), 78);
  EXPECT_NEAR(f->pts + f->duration, 2.6, 1e-3);
}

TEST_F(VideoDecoderStreamTest, DecodesOnlyAFewPicturesAheadAndStopsWhenDestroyed) {
  StreamLimits limits;
  VideoStream s(testing::RealClip().string(), limits);
  ASSERT_EQ(s.WaitPrepared(), VideoStream::Status::Ready);
  std::unique_ptr<VideoFrame> f;
  ASSERT_TRUE(s.Advance(0, true, f));
  // The worker fills the queue behind the picture in hand and then waits for
  // room: each picture taken lets exactly one more be decoded.
  const int64_t full = 1 + limits.queue;
  ASSERT_TRUE(vt::testing::WaitFor([&] { return s.FramesDecoded() >= full; })) << s.FramesDecoded();
  EXPECT_EQ(s.FramesDecoded(), full);
  ASSERT_TRUE(s.Advance(s.info().frameDuration, false, f));
  ASSERT_TRUE(vt::testing::WaitFor([&] { return s.FramesDecoded() >= full + 1; })) << s.FramesDecoded();
  EXPECT_EQ(s.FramesDecoded(), full + 1);
  // The destructor ends a worker that waits for room in a full queue.
}

}  // namespace
}  // namespace vt::video
