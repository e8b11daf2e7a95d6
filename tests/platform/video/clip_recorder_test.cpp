// The moment recorder: the ring's bound (whole keyframe groups leave from the
// front), switching off frees everything, and the clip writes: what they hold,
// the index at the front, and the bad cases that must leave nothing behind.
#include "platform/video/clip_recorder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/core/codec_module.h"
#include "platform/video/clip_decoder.h"
#include "support/file_size_limit.h"
#include "support/temp_folder.h"

namespace vt::video {
namespace {

namespace fs = std::filesystem;
using vt::testing::TempFolder;

// Stands in for the codecs where only the ring is tested: one packet a
// picture of `pictureBytes` (a keyframe every keyEvery), sound in 1024-sample packets.
class FakeEncoder final : public ClipEncoder {
 public:
  explicit FakeEncoder(int* opened) : opened_(opened) {}
  std::string Open(const EncoderSettings& s) override {
    settings_ = s;
    if (opened_) ++*opened_;
    return "";
  }
  bool EncodeVideo(const uint8_t*, int64_t index, std::vector<EncodedPacket>& out, std::string&) override {
    out.push_back({.video = true,
                   .key = index % settings_.keyEvery == 0,
                   .pts = index,
                   .duration = 1,
                   .data = std::vector<uint8_t>(kPictureBytes, 1)});
    return true;
  }
  bool EncodeAudio(const float*, int frames, std::vector<EncodedPacket>& out, std::string&) override {
    pending_ += frames;
    for (; pending_ >= 1024; pending_ -= 1024, samples_ += 1024)
      out.push_back(
          {.video = false, .key = true, .pts = samples_, .duration = 1024, .data = std::vector<uint8_t>(10, 2)});
    return true;
  }
  std::string WriteMp4(const std::string&, const std::vector<const EncodedPacket*>&) override { return "fake"; }

  static constexpr size_t kPictureBytes = 1000;

 private:
  EncoderSettings settings_;
  int* opened_;
  int64_t pending_ = 0, samples_ = 0;
};

constexpr int kW = 64, kH = 64;

RecorderOptions Small(bool fake, int* opened = nullptr) {
  RecorderOptions o;
  o.threaded = false;
  o.encoder.width = kW;
  o.encoder.height = kH;
  o.encoder.videoBitrate = 200'000;
  if (fake) o.newEncoder = [opened](std::string&) { return std::make_unique<FakeEncoder>(opened); };
  return o;
}

// One even picture: luma y, chroma u and v.
std::vector<uint8_t> Planes(uint8_t y, uint8_t u, uint8_t v) {
  const size_t luma = size_t(kW) * kH;
  std::vector<uint8_t> px(luma * 3 / 2, v);
  std::fill_n(px.begin(), luma, y);
  std::fill_n(px.begin() + std::ptrdiff_t(luma), luma / 4, u);
  return px;
}

// Pictures at 30 a second from world time `from` for `seconds`, each one the
// same planes, with a frame's share of quiet mix before each.
void Feed(ClipRecorder& r, double from, double seconds) {
  std::vector<uint8_t> px = Planes(97, 100, 180);
  std::vector<float> mix(1600 * 2, 0.0f);
  for (int i = 0; i < int(seconds * 30 + 0.5); ++i) {
    const double t = from + i / 30.0;
    r.OnMix(mix.data(), 1600);
    ASSERT_TRUE(r.FrameDue(t));
    r.PushFrame(px.data(), t);
    EXPECT_FALSE(r.FrameDue(t + 0.001)) << "one picture per 1/30 s";
  }
}

ClipWriteResult WriteNow(ClipRecorder& r, double from, double to, const std::string& file) {
  ClipWriteResult got;
  got.problem = "done never ran";
  r.WriteClip(from, to, file, [&got](const ClipWriteResult& res) { got = res; });
  return got;
}

// The file's top-level boxes, in order.
std::vector<std::string> Boxes(const std::string& file) {
  std::string d = vt::testing::ReadAll(file);
  std::vector<std::string> out;
  for (size_t i = 0; i + 8 <= d.size();) {
    uint32_t size = (uint8_t(d[i]) << 24) | (uint8_t(d[i + 1]) << 16) | (uint8_t(d[i + 2]) << 8) | uint8_t(d[i + 3]);
    out.push_back(d.substr(i + 4, 4));
    if (size < 8) break;
    i += size;
  }
  return out;
}

std::vector<std::string> FilesIn(const fs::path& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  for (auto& e : fs::directory_iterator(dir, ec)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// ---------------------------------------------------------------- the ring

TEST(ClipRecorder, KeepsTheLastSecondsInWholeKeyframeGroups) {
  ClipRecorder r(Small(true));
  r.SetCapturing(true);
  Feed(r, 100.0, 31.5);
  double from = 0, to = 0;
  ASSERT_TRUE(r.Held(from, to));
  const ClipRecorder::Stats s = r.GetStats();
  // The front is a keyframe, and one group fewer would hold less than 20 s.
  EXPECT_EQ(s.firstPicture % 30, 0);
  EXPECT_GE(to - from, 20.0 - 1e-9);
  EXPECT_LT(to - from, 21.0);
  EXPECT_NEAR(to, 100.0 + 31.5, 1e-6);
  EXPECT_EQ(s.lastPicture, 944);
  // Bytes follow the packets held: pictures at 1000 bytes, sound beside them, nothing else.
  const size_t pictures = size_t(s.lastPicture - s.firstPicture + 1);
  EXPECT_GE(s.bytes, pictures * FakeEncoder::kPictureBytes);
  EXPECT_LT(s.bytes, pictures * FakeEncoder::kPictureBytes + 10 * (to - from + 1) * 48000 / 1024);
  EXPECT_EQ(s.keyframes, int((pictures + 29) / 30)) << "one a second, the newest group still growing";
}

TEST(ClipRecorder, OffFreesTheRingAndKeepsNothingUntilOnAgain) {
  int opened = 0;
  ClipRecorder r(Small(true, &opened));
  r.SetCapturing(true);
  Feed(r, 0.0, 3);
  ASSERT_GT(r.GetStats().packets, 0u);
  r.SetCapturing(false);
  double from = 0, to = 0;
  EXPECT_FALSE(r.Held(from, to));
  EXPECT_EQ(r.GetStats().packets, 0u);
  EXPECT_EQ(r.GetStats().bytes, 0u);
  EXPECT_FALSE(r.FrameDue(5.0));
  r.PushFrame(Planes(0, 128, 128).data(), 5.0);
  EXPECT_EQ(r.GetStats().packets, 0u) << "a picture handed in while off is not kept";
  // On again: a fresh encoder and a fresh clock, the old moment gone.
  r.SetCapturing(true);
  Feed(r, 50.0, 1);
  ASSERT_TRUE(r.Held(from, to));
  EXPECT_NEAR(from, 50.0, 1e-9);
  EXPECT_EQ(opened, 2);
}

// ---------------------------------------------------------------- writing

class ClipWrite : public ::testing::Test {
 protected:
  TempFolder dir{"vantor-clip"};
  ClipRecorder rec{Small(false)};
};

TEST_F(ClipWrite, WritesTheSpanFromTheKeyframeBeforeItWithTheIndexFirst) {
  rec.SetCapturing(true);
  Feed(rec, 10.0, 4);
  const std::string file = dir.File("a.mp4");
  // From 11.4 s: the keyframe at 11 s starts the clip; it ends at 13 s.
  ClipWriteResult r = WriteNow(rec, 11.4, 13.0, file);
  ASSERT_TRUE(r.ok) << r.problem;
  EXPECT_EQ(r.file, file);
  EXPECT_NEAR(r.seconds, 2.0, 1e-6);
  std::vector<std::string> boxes = Boxes(file);
  auto moov = std::find(boxes.begin(), boxes.end(), "moov"), mdat = std::find(boxes.begin(), boxes.end(), "mdat");
  ASSERT_NE(moov, boxes.end());
  ASSERT_NE(mdat, boxes.end());
  EXPECT_LT(moov, mdat) << "the index comes before the media";
  EXPECT_EQ(FilesIn(dir), std::vector<std::string>{"a.mp4"}) << "no temporary left";
  EXPECT_EQ(fs::status(file).permissions(), fs::perms(0644)) << "the user's video, not a private temporary";

  // Read back with the program's own decoder: 60 pictures of the planes fed in.
  std::string why;
  auto dec = NewClipDecoder(why);
  ASSERT_TRUE(dec) << why;
  PictureInfo info;
  ASSERT_EQ(dec->Open(file, StreamLimits{}, info), "");
  EXPECT_EQ(info.width, kW);
  EXPECT_EQ(info.height, kH);
  VideoFrame f;
  int pictures = 0;
  while (dec->Next(f, why) == 1) {
    if (pictures++ == 30) {
      EXPECT_NEAR(int(f.Y()[kW * kH / 2]), 97, 3);
      EXPECT_NEAR(int(f.U()[kW * kH / 8]), 100, 3) << "the planes keep their order";
      EXPECT_NEAR(int(f.V()[kW * kH / 8]), 180, 3);
    }
  }
  EXPECT_EQ(pictures, 60);
  EXPECT_FALSE(dec->DecodeSound(file, StreamLimits{}).empty()) << "the clip carries the sound track";
}

TEST_F(ClipWrite, BadCasesSayWhyAndLeaveNothingBehind) {
  // Nothing held yet: capture off, and on with no picture.
  ClipWriteResult r = WriteNow(rec, 0, 10, dir.File("none.mp4"));
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.problem.find("nothing is held"), std::string::npos) << r.problem;
  rec.SetCapturing(true);
  r = WriteNow(rec, 0, 10, dir.File("none.mp4"));
  EXPECT_FALSE(r.ok);
  Feed(rec, 0.0, 2);
  // A span outside what is held.
  r = WriteNow(rec, 30, 40, dir.File("late.mp4"));
  EXPECT_FALSE(r.ok);
  // A folder that cannot be made: its parent is a file (refused to root too).
  dir.Put("plain", "x");
  r = WriteNow(rec, 0, 2, dir.File("plain") + "/sub/c.mp4");
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.problem.find("folder"), std::string::npos) << r.problem;
  EXPECT_EQ(FilesIn(dir), std::vector<std::string>{"plain"});
  // One line each.
  EXPECT_EQ(r.problem.find('\n'), std::string::npos);
}

TEST_F(ClipWrite, AFullDiskLeavesTheOldFileAsItWas) {
  rec.SetCapturing(true);
  Feed(rec, 0.0, 3);
  dir.Put("keep.mp4", "the clip saved before");
  ClipWriteResult r;
  {
    vt::testing::FileSizeLimit full(2048);
    r = WriteNow(rec, 0, 3, dir.File("keep.mp4"));
  }
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.problem.find("keep.mp4"), std::string::npos) << r.problem;
  EXPECT_EQ(dir.Get("keep.mp4"), "the clip saved before");
  EXPECT_EQ(FilesIn(dir), std::vector<std::string>{"keep.mp4"}) << "the torn temporary is removed";
  // Room again: the same write goes through and replaces it whole.
  r = WriteNow(rec, 0, 3, dir.File("keep.mp4"));
  ASSERT_TRUE(r.ok) << r.problem;
  EXPECT_EQ(Boxes(dir.File("keep.mp4")).front(), "ftyp");
}

}  // namespace
}  // namespace vt::video
