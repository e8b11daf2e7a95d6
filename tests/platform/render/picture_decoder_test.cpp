// Upload-ready pictures: the flip, premultiplication and mip chain against a plain
// reference, real files through the decoder, and the worker's queue.
// threaded suite: PictureDecoderTest
// threaded suite: PictureDecoderQueue
#include "platform/render/picture_decoder.h"

#include <SDL_image.h>
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/render/renderer.h"
#include "support/png_read.h"
#include "support/temp_folder.h"
#include "support/wait_for.h"

namespace vt::render {
namespace {

// Straight RGBA with rows from the top, every byte different enough to tell rows apart.
std::vector<uint8_t> Pattern(int w, int h) {
  std::vector<uint8_t> px(size_t(w) * size_t(h) * 4);
  for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t((i * 37 + i / 7) & 0xff);
  return px;
}

// The slow, obvious form of each step.
uint8_t RefPremultiply(unsigned c, unsigned a) { return uint8_t((c * a + 127) / 255); }

std::vector<uint8_t> RefLevel0(const std::vector<uint8_t>& rgba, int w, int h) {
  std::vector<uint8_t> out(rgba.size());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* s = &rgba[(size_t(h - 1 - y) * size_t(w) + size_t(x)) * 4];
      uint8_t* d = &out[(size_t(y) * size_t(w) + size_t(x)) * 4];
      for (int k = 0; k < 3; ++k) d[k] = RefPremultiply(s[k], s[3]);
      d[3] = s[3];
    }
  return out;
}

std::vector<uint8_t> RefHalf(const std::vector<uint8_t>& src, int w, int h, int& nw, int& nh) {
  nw = std::max(1, w / 2);
  nh = std::max(1, h / 2);
  std::vector<uint8_t> out(size_t(nw) * size_t(nh) * 4);
  auto at = [&](int x, int y, int k) {
    return src[(size_t(std::min(y, h - 1)) * size_t(w) + size_t(std::min(x, w - 1))) * 4 + size_t(k)];
  };
  for (int y = 0; y < nh; ++y)
    for (int x = 0; x < nw; ++x)
      for (int k = 0; k < 4; ++k)
        out[(size_t(y) * size_t(nw) + size_t(x)) * 4 + size_t(k)] =
            uint8_t((at(2 * x, 2 * y, k) + at(2 * x + 1, 2 * y, k) + at(2 * x, 2 * y + 1, k) +
                     at(2 * x + 1, 2 * y + 1, k) + 2) /
                    4);
  return out;
}

std::vector<uint8_t> LevelOf(const DecodedPicture& d, size_t l) {
  const PictureLevel& lv = d.levels[l];
  auto from = d.pixels.begin() + std::ptrdiff_t(lv.offset);
  return {from, from + std::ptrdiff_t(size_t(lv.w) * size_t(lv.h) * 4)};
}

TEST(PictureDecoderTest, PremultiplyMatchesTheDividedFormEverywhere) {
  // One texel per (colour, alpha) pair: all 65536 of them.
  std::vector<uint8_t> px;
  for (unsigned a = 0; a < 256; ++a)
    for (unsigned c = 0; c < 256; ++c) px.insert(px.end(), {uint8_t(c), uint8_t(255 - c), uint8_t(c / 2), uint8_t(a)});
  DecodedPicture d;
  PrepareLevels(px.data(), 256, 256, 0, d);
  ASSERT_EQ(LevelOf(d, 0), RefLevel0(px, 256, 256));
}

TEST(PictureDecoderTest, LevelsAreFlippedPremultipliedAndHalvedLikeTheReference) {
  struct Case {
    int w, h, skip;
  };
  for (const Case& c : {Case{1, 1, 0}, Case{7, 3, 0}, Case{64, 16, 0}, Case{5, 9, 1}, Case{33, 17, 2}, Case{2, 2, 5}}) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " skip " + std::to_string(c.skip));
    const auto px = Pattern(c.w, c.h);
    DecodedPicture d;
    PrepareLevels(px.data(), c.w, c.h, c.skip, d);
    EXPECT_EQ(d.w, c.w);
    EXPECT_EQ(d.h, c.h);
    ASSERT_TRUE(d.ok());
    // The whole reference chain, then the levels kept.
    std::vector<std::vector<uint8_t>> ref{RefLevel0(px, c.w, c.h)};
    std::vector<std::pair<int, int>> sizes{{c.w, c.h}};
    while (sizes.back().first > 1 || sizes.back().second > 1) {
      int nw = 0, nh = 0;
      ref.push_back(RefHalf(ref.back(), sizes.back().first, sizes.back().second, nw, nh));
      sizes.push_back({nw, nh});
    }
    const size_t skip = std::min<size_t>(size_t(c.skip), ref.size() - 1);  // never past the 1×1 level
    ASSERT_EQ(d.levels.size(), ref.size() - skip);
    size_t bytes = 0;
    for (size_t l = 0; l < d.levels.size(); ++l) {
      EXPECT_EQ(d.levels[l].w, sizes[l + skip].first);
      EXPECT_EQ(d.levels[l].h, sizes[l + skip].second);
      EXPECT_EQ(d.levels[l].offset, bytes) << "levels follow each other";
      EXPECT_EQ(LevelOf(d, l), ref[l + skip]) << "level " << l;
      bytes += ref[l + skip].size();
    }
    EXPECT_EQ(d.pixels.size(), bytes) << "nothing kept beyond the chain";
  }
}

TEST(PictureDecoderTest, FilesDecodeToTheirPixelsOrSayWhyNot) {
  vt::testing::TempFolder folder("vantor-decode");
  const std::string good = folder.str() + "/good.png";
  const auto px = Pattern(6, 4);
  ASSERT_TRUE(WritePng(good, px.data(), 6, 4));
  DecodedPicture d = DecodePictureFile(good, 4096, 0);
  ASSERT_TRUE(d.ok()) << d.error;
  EXPECT_EQ(LevelOf(d, 0), RefLevel0(px, 6, 4));

  const std::string words = folder.str() + "/words.png";
  std::ofstream(words) << "not a picture";
  struct Case {
    std::string path;
    int maxSide;
    std::string reason;
  };
  for (const Case& c :
       {Case{folder.str() + "/absent.png", 4096, "absent.png"}, Case{words, 4096, "not a PNG"}, Case{good, 5, "6x4"}}) {
    SCOPED_TRACE(c.path);
    DecodedPicture bad = DecodePictureFile(c.path, c.maxSide, 0);
    EXPECT_FALSE(bad.ok());
    EXPECT_TRUE(bad.pixels.empty());
    EXPECT_NE(bad.error.find(c.reason), std::string::npos) << bad.error;
  }
}

// ---------------------------------------------------------------- file formats

// A PNG in any of the format's layouts, written sample by sample from a pattern
// that varies along both axes, for the decoder to meet every conversion.
struct PngFormat {
  const char* name;
  int colour, depth;
  bool interlaced = false, trns = false;
};

bool WriteFormat(const std::string& path, const PngFormat& f, int w, int h) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  png_structp p = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = p ? png_create_info_struct(p) : nullptr;
  const int channels = f.colour == PNG_COLOR_TYPE_RGB          ? 3
                       : f.colour == PNG_COLOR_TYPE_RGBA       ? 4
                       : f.colour == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                               : 1;
  const int maxSample = (1 << f.depth) - 1;
  const size_t rowBytes = (size_t(w) * size_t(channels) * size_t(f.depth) + 7) / 8;
  std::vector<std::vector<uint8_t>> rows(size_t(h), std::vector<uint8_t>(rowBytes, 0));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < channels; ++c) {
        // Texel (0, 0) is all zeros: the colour a tRNS chunk below makes transparent.
        const int v = ((x * 53 + y * 97) * (c + 1) + (x * y) * 31 + c * 11 * (x + y > 0)) % (maxSample + 1);
        const size_t bit = (size_t(x) * size_t(channels) + size_t(c)) * size_t(f.depth);
        uint8_t* row = rows[size_t(y)].data();
        if (f.depth == 16) {
          row[bit / 8] = uint8_t(v >> 8);
          row[bit / 8 + 1] = uint8_t(v & 0xff);
        } else if (f.depth == 8) {
          row[bit / 8] = uint8_t(v);
        } else {
          row[bit / 8] |= uint8_t(v << (8 - f.depth - int(bit % 8)));
        }
      }
  std::vector<png_color> palette;
  std::vector<png_byte> alphas;
  for (int i = 0; f.colour == PNG_COLOR_TYPE_PALETTE && i <= maxSample; ++i) {
    palette.push_back({png_byte(i * 37), png_byte(255 - i * 11), png_byte(i * 90)});
    alphas.push_back(png_byte(i * 255 / std::max(1, maxSample)));
  }
  png_color_16 key{};
  std::vector<png_bytep> pointers;
  for (auto& r : rows) pointers.push_back(r.data());
  // libpng reports a fault by longjmp: everything with a destructor is made above.
  bool ok = p && info && !setjmp(png_jmpbuf(p));
  if (ok) {
    png_init_io(p, file);
    png_set_IHDR(p, info, png_uint_32(w), png_uint_32(h), f.depth, f.colour,
                 f.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!palette.empty()) png_set_PLTE(p, info, palette.data(), int(palette.size()));
    if (f.trns) png_set_tRNS(p, info, alphas.empty() ? nullptr : alphas.data(), int(alphas.size()), &key);
    png_set_rows(p, info, pointers.data());
    png_write_png(p, info, PNG_TRANSFORM_IDENTITY, nullptr);
  }
  png_destroy_write_struct(&p, &info);
  return std::fclose(file) == 0 && ok;
}

TEST(PictureDecoderTest, EveryPngLayoutDecodesAsAnotherDecoderReadsIt) {
  vt::testing::TempFolder folder("vantor-formats");
  const PngFormat formats[] = {
      {"rgba8", PNG_COLOR_TYPE_RGBA, 8},
      {"rgb8", PNG_COLOR_TYPE_RGB, 8},
      {"rgb8-key", PNG_COLOR_TYPE_RGB, 8, false, true},
      {"rgba16", PNG_COLOR_TYPE_RGBA, 16},
      {"rgb16", PNG_COLOR_TYPE_RGB, 16},
      {"gray8", PNG_COLOR_TYPE_GRAY, 8},
      {"gray2", PNG_COLOR_TYPE_GRAY, 2},
      {"gray-alpha8", PNG_COLOR_TYPE_GRAY_ALPHA, 8},
      {"palette4", PNG_COLOR_TYPE_PALETTE, 4},
      {"palette8-alpha", PNG_COLOR_TYPE_PALETTE, 8, false, true},
      {"rgba8-interlaced", PNG_COLOR_TYPE_RGBA, 8, true},
      {"rgb8-interlaced", PNG_COLOR_TYPE_RGB, 8, true},
  };
  // Odd sides fold their edge into the level below; one texel has no level below.
  const std::pair<int, int> sizes[] = {{7, 5}, {6, 4}, {1, 1}, {9, 2}, {2, 9}};
  for (const PngFormat& f : formats)
    for (auto [w, h] : sizes) {
      const std::string path = folder.str() + "/" + f.name + "-" + std::to_string(w) + "x" + std::to_string(h) + ".png";
      ASSERT_TRUE(WriteFormat(path, f, w, h)) << path;
      int rw = 0, rh = 0;
      const std::vector<uint8_t> rgba = vt::testing::ReadPngRgba(path, rw, rh);
      ASSERT_FALSE(rgba.empty()) << IMG_GetError();
      ASSERT_EQ(rw, w);
      ASSERT_EQ(rh, h);
      // The plain reference chain, from the other decoder's pixels.
      std::vector<std::vector<uint8_t>> ref{RefLevel0(rgba, w, h)};
      std::vector<std::pair<int, int>> sides{{w, h}};
      while (sides.back().first > 1 || sides.back().second > 1) {
        int nw = 0, nh = 0;
        ref.push_back(RefHalf(ref.back(), sides.back().first, sides.back().second, nw, nh));
        sides.push_back({nw, nh});
      }
      for (int skip : {0, 1, 2}) {
        SCOPED_TRACE(path + " skip " + std::to_string(skip));
        DecodedPicture got = DecodePictureFile(path, 64, skip);
        ASSERT_TRUE(got.ok()) << got.error;
        EXPECT_EQ(got.w, w);
        EXPECT_EQ(got.h, h);
        const size_t kept = std::min<size_t>(size_t(skip), ref.size() - 1);
        ASSERT_EQ(got.levels.size(), ref.size() - kept);
        size_t bytes = 0;
        for (size_t l = 0; l < got.levels.size(); ++l) {
          EXPECT_EQ(got.levels[l].w, sides[l + kept].first);
          EXPECT_EQ(got.levels[l].h, sides[l + kept].second);
          EXPECT_EQ(LevelOf(got, l), ref[l + kept]) << "level " << l;
          bytes += ref[l + kept].size();
        }
        EXPECT_EQ(got.pixels.size(), bytes);
      }
    }
}

TEST(PictureDecoderTest, BrokenPixelDataIsAnErrorNotAPicture) {
  vt::testing::TempFolder folder("vantor-broken");
  const std::string good = folder.str() + "/good.png";
  const auto px = Pattern(40, 30);
  ASSERT_TRUE(WritePng(good, px.data(), 40, 30));
  std::vector<char> bytes;
  {
    std::ifstream in(good, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_GT(bytes.size(), 100u);
  // A header that promises more than the file holds, and pixel data with a flipped byte.
  struct Case {
    const char* name;
    size_t keep;  // bytes kept from the start
    long flipAt;  // a byte inverted there, from the end of the kept part; -1 for none
  } cases[] = {{"cut", bytes.size() / 2, -1}, {"flipped", bytes.size(), 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<char> b(bytes.begin(), bytes.begin() + std::ptrdiff_t(c.keep));
    if (c.flipAt >= 0) b[b.size() - size_t(c.flipAt)] = char(~b[b.size() - size_t(c.flipAt)]);
    const std::string path = folder.str() + "/" + c.name + ".png";
    std::ofstream(path, std::ios::binary).write(b.data(), std::streamsize(b.size()));
    for (int skip : {0, 1}) {
      DecodedPicture d = DecodePictureFile(path, 4096, skip);
      EXPECT_FALSE(d.ok()) << "skip " << skip;
      EXPECT_TRUE(d.pixels.empty());
      EXPECT_FALSE(d.error.empty());
    }
  }
}

// ---------------------------------------------------------------- the queue

// A decode double that waits at a gate and notes the order it was asked in.
struct Gate {
  std::mutex m;
  std::condition_variable cv;
  bool open = false;
  std::vector<std::string> order;
  std::atomic<int> calls{0};
};
Gate* gate = nullptr;

DecodedPicture GatedDecode(const std::string& path, int, int skip) {
  std::unique_lock<std::mutex> lock(gate->m);
  gate->order.push_back(path);
  ++gate->calls;
  gate->cv.wait(lock, [] { return gate->open; });
  DecodedPicture d;
  d.w = d.h = 1;
  d.error = path == "bad" ? "broken" : "";
  if (d.error.empty()) d.levels.push_back({1, 1, 0}), d.pixels.assign(4, uint8_t(skip));
  return d;
}

class PictureDecoderQueue : public ::testing::Test {
 protected:
  Gate g;
  void SetUp() override { gate = &g; }
  void TearDown() override { Open(); }
  void Open() {
    std::lock_guard<std::mutex> lock(g.m);
    g.open = true;
    g.cv.notify_all();
  }
};

TEST_F(PictureDecoderQueue, NeededPictureJumpsTheQueueAndRequestsAreNotRepeated) {
  PictureDecoder dec(GatedDecode);
  dec.Request("a", 64, 0);
  ASSERT_TRUE(vt::testing::WaitFor([&] { return g.calls == 1; }));  // "a" is on the worker, held at the gate
  dec.Request("b", 64, 0);
  dec.Request("c", 64, 0);
  dec.Request("b", 64, 0);
  dec.Request("a", 64, 0);
  EXPECT_TRUE(dec.Pending("b"));
  EXPECT_FALSE(dec.Pending("z"));
  std::thread opener([&] {
    // Long after the main thread has gone into Take("c") (the gate holds "a" till then).
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Open();
  });
  DecodedPicture c = dec.Take("c", 64, 2);
  opener.join();
  EXPECT_TRUE(c.ok());
  EXPECT_EQ(c.pixels[0], 0) << "the request's own settings, not Take's";
  EXPECT_FALSE(dec.Pending("c")) << "taken";
  ASSERT_TRUE(vt::testing::WaitFor([&] { return dec.Finished().size() == 2; }));
  EXPECT_EQ(dec.Finished(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(g.order, (std::vector<std::string>{"a", "c", "b"}));
  // A path never requested is decoded on demand; a failure comes back as its reason.
  DecodedPicture bad = dec.Take("bad", 64, 0);
  EXPECT_FALSE(bad.ok());
  EXPECT_EQ(bad.error, "broken");
  EXPECT_EQ(g.calls, 4);
}

// With more workers, that many requests are held at the gate at once and no
// more; each result is its own path's, and a Take still waits only for itself.
TEST_F(PictureDecoderQueue, WorkersDecodeSideBySideUpToTheirNumber) {
  for (int workers : {1, 3}) {
    SCOPED_TRACE(workers);
    {
      std::lock_guard<std::mutex> lock(g.m);
      g.open = false;
      g.order.clear();
      g.calls = 0;
    }
    PictureDecoder dec(GatedDecode);
    dec.SetWorkers(workers);
    for (const char* p : {"a", "b", "c", "d", "bad"}) dec.Request(p, 64, 1);
    ASSERT_TRUE(vt::testing::WaitFor([&] { return g.calls == workers; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(g.calls, workers) << "no more at once than asked for";
    Open();
    DecodedPicture d = dec.Take("d", 64, 0);
    EXPECT_TRUE(d.ok());
    EXPECT_EQ(d.pixels[0], 1);
    EXPECT_EQ(dec.Take("bad", 64, 0).error, "broken");
    for (const char* p : {"a", "b", "c"}) EXPECT_TRUE(dec.Take(p, 64, 0).ok()) << p;
    EXPECT_EQ(g.calls, 5) << "each path decoded once";
  }
}

TEST_F(PictureDecoderQueue, EndingDropsWhatWasNotStarted) {
  std::thread opener;
  {
    PictureDecoder dec(GatedDecode);
    dec.Request("a", 64, 0);
    ASSERT_TRUE(vt::testing::WaitFor([&] { return g.calls == 1; }));
    dec.Request("b", 64, 0);
    opener = std::thread([&] {
      // Long after the destructor below has begun waiting for "a".
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      Open();
    });
  }  // waits for "a", then ends without starting "b"
  opener.join();
  EXPECT_EQ(g.order, (std::vector<std::string>{"a"}));
}

}  // namespace
}  // namespace vt::render
