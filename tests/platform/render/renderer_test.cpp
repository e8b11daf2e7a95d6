// GPU tests of the renderer on the offscreen driver: material effects, masks,
// sorting and post-processing against goldens plus direct pixel properties,
// then batching, interface quads, lights, textures and presentation.
#include <GLES3/gl3.h>
#include <SDL.h>
#include <SDL_image.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "platform/core/log.h"
#include "platform/render/texture_cache.h"
#include "png_test_bytes.h"
#include "render_test_support.h"
#include "support/temp_folder.h"

namespace vt::render::test {
namespace {

// ---------------------------------------------------------------------------
// Helpers
// ---------------------------------------------------------------------------

constexpr int kGoldenScale = 8;  // goldens are 135x240

// Pixels of a world-space box, shrunk by a margin in pixels to stay clear of edges.
template <class Fn>
void ForBox(const Image& img, Vec2 center, float half, int marginPx, Fn fn) {
  int x0 = int(kDesignW / 2 + (center.x - half) * kPxPerUnit) + marginPx;
  int x1 = int(kDesignW / 2 + (center.x + half) * kPxPerUnit) - marginPx;
  int y0 = int(kDesignH / 2 - (center.y + half) * kPxPerUnit) + marginPx;
  int y1 = int(kDesignH / 2 - (center.y - half) * kPxPerUnit) - marginPx;
  for (int y = std::max(0, y0); y < std::min(img.h, y1); ++y)
    for (int x = std::max(0, x0); x < std::min(img.w, x1); ++x) fn(img.At(x, y), x, y);
}

std::array<int, 4> ClearPx(Color c) {
  return {int(std::lround(c.r * 255)), int(std::lround(c.g * 255)), int(std::lround(c.b * 255)), 255};
}

int MaxDiff(std::array<int, 4> a, std::array<int, 4> b) {
  return std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])});
}

Image Downscale(const Image& img, int f) {
  Image out;
  out.w = img.w / f;
  out.h = img.h / f;
  out.px.resize(size_t(out.w) * size_t(out.h) * 4);
  for (int y = 0; y < out.h; ++y)
    for (int x = 0; x < out.w; ++x) {
      int sum[3] = {0, 0, 0};
      for (int j = 0; j < f; ++j)
        for (int i = 0; i < f; ++i) {
          auto p = img.At(x * f + i, y * f + j);
          for (int c = 0; c < 3; ++c) sum[c] += p[c];
        }
      uint8_t* o = &out.px[(size_t(y) * size_t(out.w) + size_t(x)) * 4];
      for (int c = 0; c < 3; ++c) o[c] = uint8_t((sum[c] + f * f / 2) / (f * f));
      o[3] = 255;
    }
  return out;
}

bool LoadPng(const std::string& path, Image& img) {
  SDL_Surface* raw = IMG_Load(path.c_str());
  if (!raw) return false;
  SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(raw);
  if (!s) return false;
  img.w = s->w;
  img.h = s->h;
  img.px.resize(size_t(s->w) * size_t(s->h) * 4);
  for (int y = 0; y < s->h; ++y)
    std::memcpy(&img.px[size_t(y) * size_t(s->w) * 4], static_cast<uint8_t*>(s->pixels) + size_t(y) * size_t(s->pitch),
                size_t(s->w) * 4);
  SDL_FreeSurface(s);
  return true;
}

std::string GoldenPath(const std::string& name) {
  return std::string(VANTOR_SOURCE_DIR) + "/tests/platform/render/golden/" + name + ".png";
}

// Small differences between GL drivers are tolerated; a changed picture is not.
void ExpectMatchesGolden(const std::string& name, const Image& full) {
  if (const char* dump = std::getenv("VANTOR_RENDER_DUMP"))  // full frames, for looking at
    WritePng(std::string(dump) + "/" + name + ".png", full.px.data(), full.w, full.h);
  Image small = Downscale(full, kGoldenScale);
  std::string path = GoldenPath(name);
  const char* update = std::getenv("VANTOR_UPDATE_GOLDEN");
  if (update && std::string(update) == "1") {
    // A golden is only (re)written from a frame that passed the direct checks above.
    if (::testing::Test::HasFailure()) {
      ADD_FAILURE() << "not updating " << path << ": the frame failed its checks";
      return;
    }
    ASSERT_TRUE(WritePng(path, small.px.data(), small.w, small.h));
    std::printf("updated golden %s\n", path.c_str());
    return;
  }
  Image golden;
  ASSERT_TRUE(LoadPng(path, golden)) << "missing golden " << path << " (run with VANTOR_UPDATE_GOLDEN=1)";
  ASSERT_EQ(golden.w, small.w);
  ASSERT_EQ(golden.h, small.h);
  long total = 0;
  int bad = 0;
  for (int y = 0; y < small.h; ++y)
    for (int x = 0; x < small.w; ++x) {
      int d = MaxDiff(small.At(x, y), golden.At(x, y));
      total += d;
      bad += d > 16;
    }
  double mean = double(total) / (small.w * small.h);
  EXPECT_LE(bad, small.w * small.h / 200) << name << ": pixels off by more than 16";
  EXPECT_LT(mean, 1.5) << name << ": mean difference";
  if (::testing::Test::HasFailure()) {
    std::string out = std::filesystem::temp_directory_path().string() + "/" + name + ".actual.png";
    WritePng(out, small.px.data(), small.w, small.h);
    std::printf("actual picture written to %s\n", out.c_str());
  }
}

// ---------------------------------------------------------------------------
// Golden scenes, each with properties checked straight on the full frame
// ---------------------------------------------------------------------------

struct GoldenCase {
  const char* name;
  std::function<FrameDraws(RenderFixture&)> build;
  std::function<void(RenderFixture&, const FrameDraws&, const Image&)> check;
};

FrameDraws DissolveScene(RenderFixture& g, float fade) {
  FrameDraws f = g.Frame();
  SpriteDraw s = Sprite(g.gradient, {0, 0}, 2);
  s.mat.pixelateFade = fade;
  f.sprites.push_back(s);
  return f;
}

int DistinctColours(const Image& img, Vec2 c, float half) {
  std::set<uint32_t> seen;
  ForBox(img, c, half, 2,
         [&](std::array<int, 4> p, int, int) { seen.insert(uint32_t(p[0] << 16 | p[1] << 8 | p[2])); });
  return int(seen.size());
}

const GoldenCase kGoldenCases[] = {
    {"pixelate_0", [](RenderFixture& g) { return DissolveScene(g, 0); },
     [](RenderFixture&, const FrameDraws&, const Image& img) {
       // Intact: the gradient comes through (r follows u, g follows v).
       for (float u : {0.2f, 0.5f, 0.8f}) {
         auto p = img.AtWorld(-2 + 4 * u, -2 + 4 * u);
         EXPECT_NEAR(p[0], u * 255, 8) << "u " << u;
         EXPECT_NEAR(p[1], u * 255, 8) << "v " << u;
       }
       EXPECT_GT(DistinctColours(img, {0, 0}, 2), 2000);
     }},
    {"pixelate_0_5", [](RenderFixture& g) { return DissolveScene(g, 0.5f); },
     [](RenderFixture&, const FrameDraws& f, const Image& img) {
       // Blocks: few distinct colours; erosion: part of the area shows the clear colour.
       EXPECT_LT(DistinctColours(img, {0, 0}, 2), 400);
       int clear = 0, all = 0;
       auto bg = ClearPx(f.camera.clear);
       ForBox(img, {0, 0}, 2, 2, [&](std::array<int, 4> p, int, int) {
         ++all;
         clear += MaxDiff(p, bg) <= 1;
       });
       EXPECT_GT(clear, all / 10);
       EXPECT_LT(clear, all * 6 / 10);
     }},
    {"pixelate_1", [](RenderFixture& g) { return DissolveScene(g, 1); },
     [](RenderFixture&, const FrameDraws& f, const Image& img) {
       auto bg = ClearPx(f.camera.clear);
       int off = 0;
       ForBox(img, {0, 0}, 2.2f, 0, [&](std::array<int, 4> p, int, int) { off += MaxDiff(p, bg) > 0; });
       EXPECT_EQ(off, 0) << "fully dissolved sprite left pixels behind";
     }},
    {"saturation_0",
     [](RenderFixture& g) {
       FrameDraws f = g.Frame();
       SpriteDraw grey = Sprite(g.gradient, {-2.5f, 0}, 2);
       grey.mat.saturation = 0;
       f.sprites.push_back(grey);
       f.sprites.push_back(Sprite(g.gradient, {2.5f, 0}, 2));
       return f;
     },
     [](RenderFixture&, const FrameDraws&, const Image& img) {
       int worst = 0;
       ForBox(img, {-2.5f, 0}, 2, 2, [&](std::array<int, 4> p, int, int) {
         worst = std::max({worst, std::abs(p[0] - p[1]), std::abs(p[1] - p[2])});
       });
       EXPECT_LE(worst, 2) << "grey sprite is not grey";
       // Luminance kept: the grey of a texel equals the luma of the colour one.
       auto gp = img.AtWorld(-2.5f + 0.3f, 0.7f);
       auto cp = img.AtWorld(2.5f + 0.3f, 0.7f);
       EXPECT_NEAR(gp[0], 0.2126 * cp[0] + 0.7152 * cp[1] + 0.0722 * cp[2], 4);
       EXPECT_GT(std::abs(cp[0] - cp[1]) + std::abs(cp[1] - cp[2]), 40) << "the saturated twin should be colourful";
     }},
    {"metal_1",
     [](RenderFixture& g) {
       FrameDraws f = g.Frame();
       SpriteDraw m = Sprite(g.white, {-2.5f, 0}, 2, {0.5f, 0.5f, 0.5f, 1});
       m.mat.metalFade = 1;
       f.sprites.push_back(m);
       f.sprites.push_back(Sprite(g.white, {2.5f, 0}, 2, {0.5f, 0.5f, 0.5f, 1}));
       return f;
     },
     [](RenderFixture&, const FrameDraws&, const Image& img) {
       // Local (0.9, 0.9) is off the sheen bands; (0.55, 0.55) sits on the main one.
       auto body = img.AtWorld(-2.5f - 2 + 4 * 0.9f, -2 + 4 * 0.9f);
       auto band = img.AtWorld(-2.5f - 2 + 4 * 0.55f, -2 + 4 * 0.55f);
       auto plain = img.AtWorld(2.5f, 0);
       EXPECT_GT(body[2], body[0] + 20) << "metal should be tinted blue-grey";
       EXPECT_GT(band[0] + band[1] + band[2], body[0] + body[1] + body[2] + 250) << "no specular band";
       EXPECT_NEAR(plain[0], 128, 2);
       EXPECT_EQ(plain[0], plain[2]);
     }},
    {"mask_inside_outside",
     [](RenderFixture& g) {
       FrameDraws f = g.Frame();
       MaskDraw m;
       m.tex = g.disc;
       SetQuad(m.corners, {0, 0}, 3, 3);
       f.masks.push_back(m);
       SpriteDraw in = Sprite(g.white, {0, 0}, 4.5f, {1, 0, 0, 1});
       in.mask = MaskInteraction::VisibleInsideMask;
       SpriteDraw out = Sprite(g.white, {0, 1}, 4.5f, {0, 1, 0, 0.5f});
       out.mask = MaskInteraction::VisibleOutsideMask;
       out.sortingOrder = 1;
       f.sprites.push_back(in);
       f.sprites.push_back(out);
       return f;
     },
     [](RenderFixture&, const FrameDraws& f, const Image& img) {
       auto centre = img.AtWorld(0, 0);
       EXPECT_EQ(centre[0], 255);
       EXPECT_EQ(centre[1], 0) << "outside-mask sprite drew inside the mask";
       auto ring = img.AtWorld(3.6f, -0.5f);  // inside both sprites, outside the disc
       EXPECT_NEAR(ring[0], 0.1 * 0.5 * 255, 1);
       EXPECT_NEAR(ring[1], 0.5 * 255 + 0.05 * 255, 2);
       // Nowhere outside the disc does the inside-mask sprite show.
       int red = 0;
       ForBox(img, {0, 0}, 4.5f, 0, [&](std::array<int, 4> p, int x, int y) {
         float wx = (x + 0.5f - kDesignW / 2) / kPxPerUnit, wy = (kDesignH / 2 - y - 0.5f) / kPxPerUnit;
         if (std::hypot(wx, wy) > 3.05f) red += p[0] > 40;
       });
       EXPECT_EQ(red, 0);
       auto outside = img.AtWorld(-5, -4.8f);  // past both sprites
       EXPECT_LE(MaxDiff(outside, ClearPx(f.camera.clear)), 1);
     }},
    {"sorting",
     [](RenderFixture& g) {
       FrameDraws f = g.Frame();
       SpriteDraw a = Sprite(g.white, {-1, 1}, 2, {1, 0, 0, 1});  // layer 1: on top of all
       a.sortingLayer = 1;
       a.sortingOrder = -10;
       SpriteDraw b = Sprite(g.white, {0, 0}, 2, {0, 1, 0, 1});  // order 5
       b.sortingOrder = 5;
       SpriteDraw c = Sprite(g.gradient, {1, -1}, 2);  // order 5, nearer (drawn after b)
       c.sortingOrder = 5;
       c.depth = -1;
       SpriteDraw d = Sprite(g.white, {0, -2}, 2, {0, 0, 1, 1});  // order 0: under everything
       f.sprites = {a, b, c, d};
       return f;
     },
     [](RenderFixture&, const FrameDraws&, const Image& img) {
       auto top = img.AtWorld(-0.5f, 0.5f);  // a, b overlap: a
       EXPECT_EQ(top[0], 255);
       EXPECT_EQ(top[1], 0);
       auto mid = img.AtWorld(0.5f, -0.5f);  // b, c overlap: c (gradient, blue checker)
       EXPECT_NE(mid[1], 255);
       EXPECT_GT(mid[0], 100);
       auto low = img.AtWorld(-1.5f, -1.5f);  // b over d
       EXPECT_EQ(low[1], 255);
       EXPECT_EQ(low[2], 0);
     }},
    {"contrast_60",
     [](RenderFixture& g) {
       FrameDraws f = g.Frame({0.5f, 0.5f, 0.5f, 1});
       f.sprites.push_back(Sprite(g.white, {-2, 0}, 1.5f, {0.25f, 0.25f, 0.25f, 1}));
       f.sprites.push_back(Sprite(g.white, {2, 0}, 1.5f, {0.75f, 0.75f, 0.75f, 1}));
       f.sprites.push_back(Sprite(g.gradient, {0, 4}, 2));
       f.post.enabled = true;
       f.post.contrast = 60;
       return f;
     },
     [](RenderFixture&, const FrameDraws&, const Image& img) {
       EXPECT_NEAR(img.AtWorld(-2, 0)[0], 0.10 * 255, 2);
       EXPECT_NEAR(img.AtWorld(2, 0)[0], 0.90 * 255, 2);
       EXPECT_NEAR(img.AtWorld(0, -6)[0], 128, 1) << "mid-grey is the pivot";
     }},
    {"bloom_threshold_0",
     [](RenderFixture& g) {
       FrameDraws f = g.Frame({0, 0, 0, 1});
       f.sprites.push_back(Sprite(g.white, {0, 0}, 0.5f));
       f.sprites.push_back(Sprite(g.gradient, {0, 5}, 1.5f));
       f.post.enabled = true;
       f.post.bloom = true;
       f.post.bloomThreshold = 0;
       f.post.bloomIntensity = 1;
       return f;
     },
     [](RenderFixture&, const FrameDraws&, const Image& img) {
       EXPECT_EQ(img.AtWorld(0, 0)[0], 255);
       auto near = img.AtWorld(0.8f, 0);  // 0.3 units off the edge
       EXPECT_GT(near[0], 15) << "no glow around the white sprite";
       EXPECT_EQ(near[0], near[2]) << "white glows white";
       EXPECT_EQ(img.AtWorld(4.5f, -6)[0], 0) << "glow reaches too far";
     }},
};

void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.name; }

class GoldenTest : public GpuTest, public ::testing::WithParamInterface<GoldenCase> {};

TEST_P(GoldenTest, MatchesGoldenAndItsProperties) {
  const GoldenCase& c = GetParam();
  FrameDraws f = c.build(gpu());
  Image img = gpu().Draw(f);
  ASSERT_EQ(img.w, kDesignW);
  ASSERT_EQ(img.h, kDesignH);
  c.check(gpu(), f, img);
  ExpectMatchesGolden(c.name, img);
}

INSTANTIATE_TEST_SUITE_P(Scenes, GoldenTest, ::testing::ValuesIn(kGoldenCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Materials beyond the goldens
// ---------------------------------------------------------------------------

using MaterialTest = GpuTest;

TEST_F(MaterialTest, BaseColorMultipliesAndTextureOffsetWraps) {
  FrameDraws f = gpu().Frame();
  SpriteDraw tinted = Sprite(gpu().white, {-2.5f, 0}, 2, {1, 1, 1, 1});
  tinted.mat.baseColor = {1, 0.5f, 0, 1};
  SpriteDraw shifted = Sprite(gpu().gradient, {2.5f, 0}, 2);
  shifted.mat.texOffset = {0.5f, 0};
  f.sprites = {tinted, shifted};
  Image img = gpu().Draw(f);
  auto t = img.AtWorld(-2.5f, 0);
  EXPECT_EQ(t[0], 255);
  EXPECT_NEAR(t[1], 128, 1);
  EXPECT_EQ(t[2], 0);
  // u 0.25 + 0.5 = 0.75; u 0.75 + 0.5 wraps round to 0.25.
  EXPECT_NEAR(img.AtWorld(2.5f - 1, 0)[0], 0.75 * 255, 8);
  EXPECT_NEAR(img.AtWorld(2.5f + 1, 0)[0], 0.25 * 255, 8);
}

TEST_F(MaterialTest, DissolveHidesMoreAsFadeRises) {
  auto visibleShare = [&](float fade) {
    FrameDraws f = DissolveScene(gpu(), fade);
    Image img = gpu().Draw(f);
    auto bg = ClearPx(f.camera.clear);
    int shown = 0, all = 0;
    ForBox(img, {0, 0}, 2, 2, [&](std::array<int, 4> p, int, int) {
      ++all;
      shown += MaxDiff(p, bg) > 1;
    });
    return double(shown) / all;
  };
  double prev = 1.01;
  for (float fade : {0.0f, 0.3f, 0.6f, 0.9f, 0.99f}) {
    double share = visibleShare(fade);
    EXPECT_LE(share, prev) << "fade " << fade;
    prev = share;
  }
  EXPECT_GT(visibleShare(0), 0.99);
  EXPECT_LT(visibleShare(0.95f), 0.25);
  EXPECT_LT(visibleShare(0.998f), 0.02) << "the shader itself must reach nothing near 1";
}

// A material that does nothing takes the plain program; its pixels are the full
// material's. Near-neutral values go through the full one, so each pair below
// draws the same sprites once by each program. Tints, alpha, shrinking (mip
// levels), a turned quad and a negative tint are all covered.
TEST_F(MaterialTest, NeutralMaterialDrawsAsTheFullOneDoes) {
  auto scene = [&](float saturation) {
    FrameDraws f = gpu().Frame();
    SpriteDraw shrunk = Sprite(gpu().gradient, {-2.5f, 2.5f}, 0.2f, {1, 0.8f, 0.6f, 0.7f});
    SpriteDraw big = Sprite(gpu().gradient, {2.5f, 2.5f}, 2, {0.5f, 1, 1, 1});
    SpriteDraw turned = Sprite(gpu().disc, {-2.5f, -2.5f}, 2);
    turned.corners[1] = {-0.5f, -3.5f};
    turned.corners[3] = {-4.5f, -1.5f};
    SpriteDraw negative = Sprite(gpu().white, {2.5f, -2.5f}, 1, {-0.5f, 1, 0.25f, 1});
    for (SpriteDraw* s : {&shrunk, &big, &turned, &negative}) {
      s->mat.saturation = saturation;
      f.sprites.push_back(*s);
    }
    return f;
  };
  Image plain = gpu().Draw(scene(1));
  EXPECT_EQ(gpu().renderer.Stats().spriteBatches, 3);
  Image full = gpu().Draw(scene(1.0001f));
  ASSERT_EQ(plain.px.size(), full.px.size());
  int worst = 0;
  long total = 0;
  for (int y = 0; y < plain.h; ++y)
    for (int x = 0; x < plain.w; ++x) {
      int d = MaxDiff(plain.At(x, y), full.At(x, y));
      worst = std::max(worst, d);
      total += d;
    }
  // A software rasteriser may run so plain a program in 8-bit fixed point: a few levels at most.
  EXPECT_LE(worst, 4);
  EXPECT_LT(double(total) / (plain.w * plain.h), 0.25);
  // Something was drawn: the big sprite's red ramp runs under its tint.
  EXPECT_NEAR(plain.AtWorld(2.5f + 1.5f, 2.5f)[0], 0.5 * 0.875 * 255, 8);
  EXPECT_EQ(plain.AtWorld(2.5f, -2.5f)[0], 0) << "a negative tint stays black";

  // A plain sprite and a full one beside it, same picture: two draws.
  FrameDraws f = gpu().Frame();
  SpriteDraw a = Sprite(gpu().white, {-1, 0}, 0.9f), b = Sprite(gpu().white, {1, 0}, 0.9f);
  b.mat.metalFade = 0.5f;
  f.sprites = {a, b};
  gpu().Draw(f);
  EXPECT_EQ(gpu().renderer.Stats().spriteBatches, 2);
}

// ---------------------------------------------------------------------------
// Sorting and batching
// ---------------------------------------------------------------------------

struct SortCase {
  const char* what;
  int layerA, orderA;
  float depthA;
  int layerB, orderB;
  float depthB;
  bool aOnTop;
};

const SortCase kSortCases[] = {
    {"equal keys: later submission on top", 0, 0, 0, 0, 0, 0, false},
    {"higher order on top", 0, 1, 0, 0, 0, 0, true},
    {"layer beats order", 1, -5, 0, 0, 10, 0, true},
    {"negative order below", 0, -1, 0, 0, 0, 0, false},
    {"smaller depth drawn later", 0, 0, 1, 0, 0, 2, true},
    {"larger depth drawn first", 0, 0, 2, 0, 0, 1, false},
    {"order beats depth", 0, 0, -5, 0, 1, 5, false},
};

using SortTest = GpuTest;

TEST_F(SortTest, OrderOfLayerOrderDepthSubmission) {
  for (const SortCase& c : kSortCases) {
    SCOPED_TRACE(c.what);
    FrameDraws f = gpu().Frame();
    SpriteDraw a = Sprite(gpu().white, {0, 0}, 1, {1, 0, 0, 1});
    a.sortingLayer = c.layerA, a.sortingOrder = c.orderA, a.depth = c.depthA;
    SpriteDraw b = Sprite(gpu().white, {0, 0}, 1, {0, 1, 0, 1});
    b.sortingLayer = c.layerB, b.sortingOrder = c.orderB, b.depth = c.depthB;
    f.sprites = {a, b};
    auto p = gpu().Draw(f).AtWorld(0, 0);
    EXPECT_EQ(p[0], c.aOnTop ? 255 : 0);
    EXPECT_EQ(p[1], c.aOnTop ? 0 : 255);
  }
}

TEST_F(SortTest, ManyEqualKeysKeepSubmissionOrder) {
  FrameDraws f = gpu().Frame();
  for (int i = 0; i < 64; ++i) {
    SpriteDraw s = Sprite(gpu().white, {0, 0}, 1, i % 2 ? Color{0, 1, 0, 1} : Color{1, 0, 0, 1});
    s.depth = (i % 5 == 0) ? std::nanf("") : 0;  // NaN depth sorts as 0
    f.sprites.push_back(s);
  }
  f.sprites.push_back(Sprite(gpu().white, {0, 0}, 1, {0, 0, 1, 1}));
  EXPECT_EQ(gpu().Draw(f).AtWorld(0, 0)[2], 255) << "last submitted should be on top";
  f.sprites.pop_back();
  EXPECT_EQ(gpu().Draw(f).AtWorld(0, 0)[1], 255);
}

struct BatchCase {
  const char* what;
  std::vector<int> texOfSprite;  // 0: gradient, 1: white
  std::vector<int> orders;
  std::vector<MaskInteraction> masks;  // empty: none
  int batched, unbatched;
};

TEST_F(SortTest, BatchesJoinNeighboursWithTheSameTextureAndMaskMode) {
  using M = MaskInteraction;
  const BatchCase cases[] = {
      {"one texture", {0, 0, 0, 0, 0}, {}, {}, 1, 5},
      {"alternating textures", {0, 1, 0, 1}, {}, {}, 4, 4},
      {"sorting makes neighbours", {0, 1, 0, 1}, {0, 1, 0, 1}, {}, 2, 4},
      {"mask mode splits", {0, 0, 0}, {}, {M::None, M::VisibleInsideMask, M::VisibleInsideMask}, 2, 3},
  };
  for (const BatchCase& c : cases) {
    SCOPED_TRACE(c.what);
    FrameDraws f = gpu().Frame();
    for (size_t i = 0; i < c.texOfSprite.size(); ++i) {
      SpriteDraw s = Sprite(c.texOfSprite[i] ? gpu().white : gpu().gradient, {-4 + float(i) * 2, 0}, 0.9f);
      s.mat.pixelateFade = 0.1f * float(i + 1);  // different parameters never split a batch
      if (!c.orders.empty()) s.sortingOrder = c.orders[i];
      if (!c.masks.empty()) s.mask = c.masks[i];
      f.sprites.push_back(s);
    }
    Image joined = gpu().Draw(f);
    EXPECT_EQ(gpu().renderer.Stats().spriteBatches, c.batched);
    EXPECT_EQ(gpu().renderer.Stats().spritesDrawn, int(c.texOfSprite.size()));
    gpu().renderer.SetBatching(false);
    Image single = gpu().Draw(f);
    gpu().renderer.SetBatching(true);
    EXPECT_EQ(gpu().renderer.Stats().spriteBatches, c.unbatched);
    EXPECT_TRUE(joined.px == single.px) << "batching changed the picture";
  }
}

TEST_F(SortTest, InvisibleAndBrokenSpritesCostNoDraw) {
  FrameDraws f = gpu().Frame();
  f.sprites.push_back(Sprite(0, {0, 0}, 1));                          // no texture
  f.sprites.push_back(Sprite(12345, {0, 0}, 1));                      // unknown texture
  f.sprites.push_back(Sprite(gpu().white, {0, 0}, 1, {1, 1, 1, 0}));  // transparent
  SpriteDraw gone = Sprite(gpu().white, {0, 0}, 1);
  gone.mat.pixelateFade = 1;
  f.sprites.push_back(gone);
  SpriteDraw nan = Sprite(gpu().white, {0, 0}, 1);
  nan.corners[2].x = std::nanf("");
  f.sprites.push_back(nan);
  Image img = gpu().Draw(f);
  EXPECT_EQ(gpu().renderer.Stats().spritesDrawn, 0);
  EXPECT_EQ(gpu().renderer.Stats().spriteBatches, 0);
  EXPECT_EQ(MaxDiff(img.AtWorld(0, 0), ClearPx(f.camera.clear)), 0);
}

TEST_F(SortTest, InsideMaskSpriteWithoutAnyMaskIsHidden) {
  FrameDraws f = gpu().Frame();
  SpriteDraw in = Sprite(gpu().white, {-2, 0}, 1, {1, 0, 0, 1});
  in.mask = MaskInteraction::VisibleInsideMask;
  SpriteDraw out = Sprite(gpu().white, {2, 0}, 1, {0, 1, 0, 1});
  out.mask = MaskInteraction::VisibleOutsideMask;
  f.sprites = {in, out};
  Image img = gpu().Draw(f);
  EXPECT_EQ(MaxDiff(img.AtWorld(-2, 0), ClearPx(f.camera.clear)), 0);
  EXPECT_EQ(img.AtWorld(2, 0)[1], 255);

  // A mask in one frame leaves nothing behind for the frames after it, however
  // many go by without one (the stencil is kept clear only while it is unused).
  FrameDraws masked = f;
  MaskDraw m;
  m.tex = gpu().white;
  SetQuad(m.corners, {0, 0}, 3, 3);
  masked.masks.push_back(m);
  for (const FrameDraws* frame : {&masked, &f, &f, &masked, &f}) {
    bool withMask = !frame->masks.empty();
    SCOPED_TRACE(withMask ? "with the mask" : "without it");
    Image shown = gpu().Draw(*frame);
    EXPECT_EQ(shown.AtWorld(-2, 0)[0], withMask ? 255 : int(ClearPx(f.camera.clear)[0]));
    EXPECT_EQ(shown.AtWorld(2, 0)[1], withMask ? int(ClearPx(f.camera.clear)[1]) : 255);
  }
}

// ---------------------------------------------------------------------------
// Post-processing, lights, interface
// ---------------------------------------------------------------------------

using PostTest = GpuTest;

TEST_F(PostTest, ContrastFactorAroundMidGrey) {
  struct Case {
    bool enabled;
    float contrast, in, out;
  } cases[] = {{true, 60, 0.25f, 0.10f}, {true, -50, 0.25f, 0.375f}, {true, -100, 0.9f, 0.5f}, {true, 100, 0.75f, 1.0f},
               {true, 0, 0.25f, 0.25f},  {false, 60, 0.25f, 0.25f},  {true, 400, 0.6f, 0.7f} /* clamped to 100 */};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "contrast " << c.contrast << " enabled " << c.enabled);
    FrameDraws f = gpu().Frame({0, 0, 0, 1});
    f.sprites.push_back(Sprite(gpu().white, {0, 0}, 1, {c.in, c.in, c.in, 1}));
    f.post.enabled = c.enabled;
    f.post.contrast = c.contrast;
    EXPECT_NEAR(gpu().Draw(f).AtWorld(0, 0)[0], c.out * 255, 2);
  }
}

TEST_F(PostTest, BloomThresholdKeepsDimPixelsFromGlowing) {
  auto glowBesideSprite = [&](float grey, float threshold, bool bloom) {
    FrameDraws f = gpu().Frame({0, 0, 0, 1});
    f.sprites.push_back(Sprite(gpu().white, {0, 0}, 0.5f, {grey, grey, grey, 1}));
    f.post.enabled = true;
    f.post.bloom = bloom;
    f.post.bloomThreshold = threshold;
    f.post.bloomIntensity = 2;
    return gpu().Draw(f).AtWorld(0.8f, 0)[1];
  };
  EXPECT_EQ(glowBesideSprite(1, 0, false), 0) << "bloom off";
  EXPECT_EQ(glowBesideSprite(0.5f, 1, true), 0) << "below threshold";
  EXPECT_GT(glowBesideSprite(0.5f, 0.2f, true), 5) << "above threshold";
  EXPECT_GT(glowBesideSprite(1, 0, true), glowBesideSprite(0.5f, 0, true));
}

TEST_F(PostTest, LightIsSoftAdditiveGlow) {
  FrameDraws f = gpu().Frame({0, 0, 0, 1});
  f.sprites.push_back(Sprite(gpu().white, {0, 0}, 0.25f, {0.2f, 0.2f, 0.2f, 1}));
  f.lights.push_back({.pos = {0, 0}, .radius = 2, .color = {1, 0.5f, 0, 1}, .intensity = 0.5f});
  Image img = gpu().Draw(f);
  auto centre = img.AtWorld(0, 0);
  EXPECT_NEAR(centre[0], (0.2 + 0.5) * 255, 2) << "adds on top of the sprite";
  EXPECT_NEAR(centre[1], (0.2 + 0.25) * 255, 2);
  EXPECT_NEAR(img.AtWorld(1, 0)[0], 0.5 * 0.5625 * 255, 3) << "(1 - r^2)^2 falloff";
  EXPECT_EQ(img.AtWorld(2.1f, 0)[0], 0);
}

// The renderer runs the passes its plan names, and a bloom left out below its
// knee is one that would have added nothing: just past the knee it shows.
TEST_F(PostTest, PassesFollowThePlanAndSkippedBloomWouldShowNothing) {
  auto frame = [&](float grey, float threshold) {
    FrameDraws f = gpu().Frame({0, 0, 0, 1});
    f.sprites.push_back(Sprite(gpu().white, {0, 0}, 0.5f, {grey, grey, grey, 1}));
    f.post = {.enabled = true, .bloom = true, .bloomThreshold = threshold, .bloomIntensity = 2};
    return f;
  };
  FrameDraws plain = frame(0.4f, 0.9f);
  plain.post = {};
  const Image reference = gpu().Draw(plain);
  struct Case {
    float grey, threshold;
    bool bloom;
  } cases[] = {{0.4f, 0.9f, false}, {0.4f, 0.5f, true}, {0.4f, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "grey " << c.grey << " threshold " << c.threshold);
    FrameDraws f = frame(c.grey, c.threshold);
    ASSERT_EQ(PlanPasses(f).bloom, c.bloom);
    Image img = gpu().Draw(f);
    const PassPlan& ran = gpu().renderer.Stats().passes;
    EXPECT_EQ(ran.bloom, c.bloom);
    EXPECT_EQ(ran.post, c.bloom);
    if (c.bloom)
      EXPECT_GT(img.AtWorld(0.7f, 0)[1], 0) << "a glow beside the sprite";
    else
      EXPECT_TRUE(img.px == reference.px) << "the same picture as without a volume";
  }
  FrameDraws lit = gpu().Frame({0, 0, 0, 1});
  lit.lights.push_back({.pos = {0, 0}, .radius = 1, .color = {1, 1, 1, 1}, .intensity = 0});
  gpu().Draw(lit);
  EXPECT_FALSE(gpu().renderer.Stats().passes.lights);
  lit.lights[0].intensity = 0.5f;
  EXPECT_GT(gpu().Draw(lit).AtWorld(0, 0)[0], 100);
  EXPECT_TRUE(gpu().renderer.Stats().passes.lights);
}

using UITest = GpuTest;

TEST_F(UITest, QuadsUseBottomLeftDesignPixelsAndSkipPost) {
  FrameDraws f = gpu().Frame({0.5f, 0.5f, 0.5f, 1});
  f.post.enabled = true;
  f.post.contrast = 60;
  f.ui.push_back({.tex = 0, .rect = {0, 0, 100, 100}, .color = {0.25f, 0.25f, 0.25f, 1}});
  // 200x40 bar turned upright about its centre (540, 960): covers x 520..560, y 860..1060.
  f.ui.push_back({.tex = gpu().white, .rect = {440, 940, 200, 40}, .color = {0, 0, 1, 1}, .rotationDeg = 90});
  Image img = gpu().Draw(f);
  auto corner = img.At(50, kDesignH - 50);  // rows from the top
  EXPECT_NEAR(corner[0], 64, 1) << "interface colour went through contrast";
  EXPECT_NEAR(img.At(50, 50)[0], 128, 1) << "origin is bottom-left";
  EXPECT_EQ(img.At(540, kDesignH - 1050)[2], 255);
  EXPECT_EQ(img.At(540, kDesignH - 870)[2], 255);
  EXPECT_NEAR(img.At(600, kDesignH - 960)[2], 128, 1) << "rotated bar should be narrow";
  EXPECT_EQ(gpu().renderer.Stats().uiBatches, 2);
}

TEST_F(UITest, BehindWorldQuadsAreUnderSpritesAndGoThroughPost) {
  FrameDraws f = gpu().Frame({0, 0, 0, 1});
  f.post.enabled = true;
  f.post.contrast = 60;
  // A full-screen background, a sprite in the middle of the world over it.
  f.uiBehind.push_back({.tex = 0, .rect = {0, 0, float(kDesignW), float(kDesignH)}, .color = {0.25f, 0.25f, 0.25f, 1}});
  f.sprites.push_back(Sprite(gpu().white, {0, 0}, 1, {0, 0, 1, 1}));
  Image img = gpu().Draw(f);
  auto centre = img.AtWorld(0, 0);
  EXPECT_EQ(centre[2], 255) << "the sprite covers the background";
  EXPECT_EQ(centre[0], 0);
  // Contrast 60 takes 0.25 to (0.25 - 0.5) * 1.6 + 0.5 = 0.1: the background is
  // part of the world's picture (interface quads in front skip post-processing).
  EXPECT_NEAR(img.At(50, 50)[0], 0.1 * 255, 2);
  EXPECT_EQ(gpu().renderer.Stats().uiBatches, 1);
}

// ---------------------------------------------------------------------------
// Textures
// ---------------------------------------------------------------------------

using TextureTest = GpuTest;

TEST_F(TextureTest, PngLoadsOnceAndMissingFileWarnsOnce) {
  vt::testing::TempFolder folder("vantor-render");
  const std::string dir = folder.str();
  std::string path = dir + "/two.png";
  const uint8_t px[] = {255, 0, 0, 255, 0, 0, 255, 255, 0, 255, 0, 255, 255, 255, 255, 0};  // 2x2
  ASSERT_TRUE(WritePng(path, px, 2, 2));
  TextureId id = gpu().renderer.LoadTexture(path);
  ASSERT_NE(id, 0u);
  EXPECT_EQ(gpu().renderer.LoadTexture(path), id);
  EXPECT_EQ(gpu().renderer.TextureSize(id).w, 2);
  EXPECT_EQ(gpu().renderer.TextureSize(id).h, 2);

  LogCapture log;
  EXPECT_EQ(gpu().renderer.LoadTexture(dir + "/absent.png"), 0u);
  EXPECT_EQ(gpu().renderer.LoadTexture(dir + "/absent.png"), 0u);
  EXPECT_EQ(log.Count(LogLevel::Warning), 1);
  EXPECT_TRUE(log.Contains("absent.png"));
  EXPECT_EQ(gpu().renderer.TextureSize(0).w, 0);

  // Top-left texel of the file is red: it lands at the sprite's top-left.
  FrameDraws f = gpu().Frame();
  f.sprites.push_back(Sprite(id, {0, 0}, 2));
  Image img = gpu().Draw(f);
  auto tl = img.AtWorld(-1.5f, 1.5f);
  EXPECT_GT(tl[0], 240);
  EXPECT_LT(tl[2], 15);
  auto br = img.AtWorld(1.5f, -1.5f);  // transparent texel: the clear colour
  EXPECT_LE(MaxDiff(br, ClearPx(f.camera.clear)), 1);
  // Halfway from green to the transparent white texel: premultiplied filtering adds no white fringe.
  auto mid = img.AtWorld(0, -1);
  EXPECT_LT(mid[0], 25);
  EXPECT_GT(mid[1], 120);
  gpu().renderer.DestroyTexture(id);
  EXPECT_EQ(gpu().renderer.TextureSize(id).w, 0);
}

// Every file here is at most 4 KB: a picture refused after decoding (a broken header
// check) fails for a wrong log line, or fast for the decoder's failed allocation.
TEST_F(TextureTest, PicturesAreRefusedByTheirHeaderWithOneWarningEach) {
  vt::testing::TempFolder folder("vantor-picture");
  const std::string dir = folder.str();
  const int side = TextureCache::MaxPictureSide();
  GLint gl = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &gl);
  ASSERT_EQ(side, std::min<int>(gl, TextureCache::kMaxPictureSide));

  auto write = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = dir + "/" + name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
  };
  const std::string text = "not a picture at all";
  const std::vector<uint8_t> wideRow(size_t(side + 1) * 4, 200);
  const std::string tooWide = dir + "/wide.png";
  ASSERT_TRUE(WritePng(tooWide, wideRow.data(), side + 1, 1));
  struct Case {
    std::string path;
    std::string reason;  // in the warning
  };
  const auto size = std::to_string(side + 1) + "x1";
  for (const Case& c : {Case{write("huge.png", PngHeader(100000, 100000, 4000)), "100000x100000"},
                        Case{write("tall.png", PngHeader(1, uint32_t(side) + 1)), "1x" + std::to_string(side + 1)},
                        Case{tooWide, size}, Case{write("zero.png", {}), "empty"},
                        Case{write("words.png", std::vector<uint8_t>(text.begin(), text.end())), "not a PNG"},
                        Case{write("photo.png", {0xff, 0xd8, 0xff, 0xe0, 0, 0x10, 'J', 'F', 'I', 'F', 0}), "not a PNG"},
                        Case{write("stub.png", PngHeader(16, 16)), "stub.png"}}) {
    SCOPED_TRACE(c.path);
    LogCapture log;
    EXPECT_EQ(gpu().renderer.LoadTexture(c.path), 0u);
    EXPECT_EQ(gpu().renderer.LoadTexture(c.path), 0u);  // remembered: no second line
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    EXPECT_TRUE(log.Contains(c.path));
    EXPECT_TRUE(log.Contains(c.reason)) << log.lines()[0].text;
  }

  // The longest side allowed still loads.
  const std::string atLimit = dir + "/limit.png";
  ASSERT_TRUE(WritePng(atLimit, wideRow.data(), side, 1));
  LogCapture log;
  TextureId id = gpu().renderer.LoadTexture(atLimit);
  EXPECT_NE(id, 0u);
  EXPECT_EQ(gpu().renderer.TextureSize(id).w, side);
  EXPECT_EQ(log.lines().size(), 0u);
  gpu().renderer.DestroyTexture(id);
}

TEST_F(TextureTest, WithoutAContextThePictureSideHasAFixedCap) {
  SDL_GL_MakeCurrent(gpu().window.Handle(), nullptr);
  const int side = TextureCache::MaxPictureSide();
  gpu().window.MakeCurrent();
  EXPECT_EQ(side, TextureCache::kMaxPictureSide);
}

// A small window leaves out each picture's top level: the size it reports,
// and so the sprite's size on screen, stays the picture's own, and the colour
// is the average the next level holds.
TEST_F(TextureTest, SkippedTopLevelKeepsSizeAndAveragesColour) {
  std::vector<uint8_t> px(4 * 4 * 4);
  for (int i = 0; i < 16; ++i) {
    bool red = (i % 4 + i / 4) % 2 == 0;  // a checker of red and blue
    px[i * 4 + 0] = red ? 255 : 0;
    px[i * 4 + 2] = red ? 0 : 255;
    px[i * 4 + 3] = 255;
  }
  gpu().renderer.SetSkipLevels(1);
  TextureId id = gpu().renderer.CreateTexture(4, 4, px.data());
  gpu().renderer.SetSkipLevels(0);
  ASSERT_NE(id, 0u);
  EXPECT_EQ(gpu().renderer.TextureSize(id).w, 4);
  EXPECT_EQ(gpu().renderer.TextureSize(id).h, 4);
  FrameDraws f = gpu().Frame();
  f.sprites.push_back(Sprite(id, {0, 0}, 2));
  Image img = gpu().Draw(f);
  auto c = img.AtWorld(0.5f, 0.5f);
  EXPECT_NEAR(c[0], 128, 3) << "the checker is already averaged";
  EXPECT_NEAR(c[2], 128, 3);
  gpu().renderer.DestroyTexture(id);
}

TEST_F(TextureTest, UpdateReplacesPixelsAndBadInputIsRefused) {
  const uint8_t red[] = {255, 0, 0, 255};
  const uint8_t blue[] = {0, 0, 255, 255, 0, 0, 255, 255};
  TextureId id = gpu().renderer.CreateTexture(1, 1, red);
  ASSERT_NE(id, 0u);
  FrameDraws f = gpu().Frame();
  f.sprites.push_back(Sprite(id, {0, 0}, 1));
  EXPECT_EQ(gpu().Draw(f).AtWorld(0, 0)[0], 255);
  ASSERT_TRUE(gpu().renderer.UpdateTexture(id, 2, 1, blue));
  EXPECT_EQ(gpu().renderer.TextureSize(id).w, 2);
  auto p = gpu().Draw(f).AtWorld(0, 0);
  EXPECT_EQ(p[0], 0);
  EXPECT_EQ(p[2], 255);
  const uint8_t green[] = {0, 255, 0, 255, 0, 255, 0, 255};
  ASSERT_TRUE(gpu().renderer.UpdateTexture(id, 2, 1, green));  // same size: updated in place
  EXPECT_EQ(gpu().Draw(f).AtWorld(0, 0)[1], 255);

  LogCapture log;
  EXPECT_EQ(gpu().renderer.CreateTexture(4, 4, nullptr), 0u);
  EXPECT_EQ(gpu().renderer.CreateTexture(0, 4, red), 0u);
  EXPECT_FALSE(gpu().renderer.UpdateTexture(9999, 1, 1, red));
  EXPECT_EQ(log.Count(LogLevel::Error), 3);
  gpu().renderer.DestroyTexture(id);
}

// ---------------------------------------------------------------------------
// Presentation and life cycle
// ---------------------------------------------------------------------------

using PresentTest = GpuTest;

TEST_F(PresentTest, ReadBackIsDesignSizedWhateverTheWindow) {
  FrameDraws f = gpu().Frame();
  f.sprites.push_back(Sprite(gpu().gradient, {1, 2}, 3));
  Image a = gpu().Draw(f, 600, 600);
  Image b = gpu().Draw(f, 333, 100);
  Image c = gpu().Draw(f, 0, 0);
  EXPECT_EQ(a.w, kDesignW);
  EXPECT_EQ(a.h, kDesignH);
  EXPECT_TRUE(a.px == b.px);
  EXPECT_TRUE(a.px == c.px);
}

TEST_F(PresentTest, WindowShowsLetterboxedPicture) {
  FrameDraws f = gpu().Frame({0, 1, 0, 1});
  gpu().renderer.Render(f, RenderFixture::kWinW, RenderFixture::kWinH);
  // 600x600 window: the picture is 338 wide, centred, bars left and right.
  std::vector<uint8_t> px(size_t(RenderFixture::kWinW) * RenderFixture::kWinH * 4);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glReadPixels(0, 0, RenderFixture::kWinW, RenderFixture::kWinH, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  auto at = [&](int x, int y) { return &px[(size_t(y) * RenderFixture::kWinW + size_t(x)) * 4]; };
  Letterbox lb = Letterbox::Fit(600, 600, kDesignW, kDesignH);
  EXPECT_EQ(at(lb.x - 2, 300)[1], 0) << "left bar";
  EXPECT_EQ(at(lb.x + lb.w + 1, 300)[1], 0) << "right bar";
  EXPECT_EQ(at(lb.x + 2, 300)[1], 255);
  EXPECT_EQ(at(300, 1)[1], 255) << "full height";
  EXPECT_EQ(at(300, 598)[1], 255);
}

// A window script run draws at the window's size and a shot frame at the
// design size: the renderer changes size and back, each picture the one a
// renderer made at that size draws.
TEST_F(PresentTest, DrawSizeChangesForAShotFrameAndBack) {
  FrameDraws f = gpu().Frame();
  f.sprites.push_back(Sprite(0, {1, 2}, 3));
  f.post = {.enabled = true, .contrast = 30, .bloom = true, .bloomThreshold = 0.5f, .bloomIntensity = 1};
  f.ui.push_back({.tex = gpu().white, .rect = {100, 100, 300, 60}, .color = {1, 0.5f, 0, 1}});
  Renderer small;
  ASSERT_TRUE(small.Init({.designWidth = kDesignW, .designHeight = kDesignH, .targetWidth = 270, .targetHeight = 480}));
  Renderer full;
  ASSERT_TRUE(full.Init({.designWidth = kDesignW, .designHeight = kDesignH}));
  // The same frame on each renderer, with textures of its own.
  auto frameFor = [&](Renderer& r) {
    std::vector<uint8_t> px(64 * 64 * 4);
    for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t(i % 4 == 3 ? 255 : (i * 37) % 251);
    FrameDraws g = f;
    g.sprites[0].tex = r.CreateTexture(64, 64, px.data());
    g.ui[0].tex = r.CreateTexture(4, 4, std::vector<uint8_t>(64, 255).data());
    return g;
  };
  const FrameDraws onSmall = frameFor(small), onFull = frameFor(full);
  auto read = [](Renderer& r, const FrameDraws& frame) {
    r.Render(frame, 0, 0);
    Image img;
    EXPECT_TRUE(r.ReadPixels(img.px, img.w, img.h));
    return img;
  };
  const Image windowFrame = read(small, onSmall);
  EXPECT_EQ(windowFrame.w, 270);
  EXPECT_EQ(windowFrame.h, 480);
  const Image designFrame = read(full, onFull);

  ASSERT_TRUE(small.SetDrawSize(0, 0));
  EXPECT_EQ(small.DrawWidth(), kDesignW);
  std::vector<uint8_t> none;
  int w = 0, h = 0;
  EXPECT_FALSE(small.ReadPixels(none, w, h)) << "no frame at the new size yet";
  const Image shot = read(small, onSmall);
  EXPECT_EQ(shot.w, kDesignW);
  EXPECT_EQ(shot.h, kDesignH);
  EXPECT_TRUE(shot.px == designFrame.px) << "the shot is the design-size picture";

  ASSERT_TRUE(small.SetDrawSize(270, 480));
  const Image back = read(small, onSmall);
  EXPECT_EQ(back.w, 270);
  EXPECT_TRUE(back.px == windowFrame.px) << "back at the window's size, the same picture as before";
  small.Shutdown();
  full.Shutdown();
}

// A graded frame drawn at exactly the window's size goes straight into the
// window: what the window shows and what is read back are the picture an
// offscreen frame gives.
TEST_F(PresentTest, GradedFrameAtTheWindowSizeGoesStraightToTheWindow) {
  constexpr int w = 270, h = 480;  // 9:16, inside the 600x600 test window
  Renderer r;
  ASSERT_TRUE(r.Init({.designWidth = kDesignW, .designHeight = kDesignH, .targetWidth = w, .targetHeight = h}));
  std::vector<uint8_t> tex(4 * 4 * 4, 255);
  FrameDraws f = gpu().Frame({0.2f, 0.3f, 0.4f, 1});
  f.sprites.push_back(Sprite(r.CreateTexture(4, 4, tex.data()), {0, 0}, 2, {0.9f, 0.6f, 0.3f, 1}));
  f.ui.push_back({.tex = 0, .rect = {0, 0, 200, 200}, .color = {0, 0, 1, 0.5f}});
  struct Case {
    const char* name;
    PostParams post;
  } cases[] = {{"contrast", {.enabled = true, .contrast = 40}},
               {"bloom", {.enabled = true, .bloom = true, .bloomThreshold = 0.5f, .bloomIntensity = 1}},
               {"no grade", {}}};
  for (const Case& c : cases) {
    f.post = c.post;
    r.Render(f, 0, 0);
    Image offscreen;
    ASSERT_TRUE(r.ReadPixels(offscreen.px, offscreen.w, offscreen.h)) << c.name;
    r.Render(f, w, h);
    Image readBack;
    ASSERT_TRUE(r.ReadPixels(readBack.px, readBack.w, readBack.h)) << c.name;
    EXPECT_TRUE(readBack.px == offscreen.px) << c.name;
    std::vector<uint8_t> shown(size_t(w) * h * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, shown.data());
    int worst = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int ch = 0; ch < 3; ++ch)
          worst = std::max(worst, std::abs(int(shown[(size_t(h - 1 - y) * w + x) * 4 + ch]) -
                                           int(offscreen.px[(size_t(y) * w + x) * 4 + ch])));
    EXPECT_EQ(worst, 0) << c.name << ": the window shows the picture";
  }
  r.Shutdown();
}

TEST_F(PresentTest, SavePngWritesTheFrame) {
  FrameDraws f = gpu().Frame({1, 0, 0, 1});
  gpu().renderer.Render(f, 0, 0);
  vt::testing::TempFolder folder("vantor-render");
  const std::string path = folder.str() + "/shot/frame.png";  // SavePng makes the folder
  ASSERT_TRUE(gpu().renderer.SavePng(path));
  Image img;
  ASSERT_TRUE(LoadPng(path, img));
  EXPECT_EQ(img.w, kDesignW);
  EXPECT_EQ(img.At(10, 10)[0], 255);
  EXPECT_EQ(img.At(10, 10)[3], 255);
}

// The definition's target shrinks the drawn picture, never grows it, and
// leaves the design size (the interface's pixels) alone.
TEST_F(PresentTest, DefinitionSetsDesignAndDrawnSizes) {
  struct Case {
    const char* name;
    RendererDef def;
    int readW, readH;
  } cases[] = {
      {"defaults", {}, kDesignWidth, kDesignHeight},
      {"half-size target", {.targetWidth = 540, .targetHeight = 960}, 540, 960},
      {"target above the design size", {.targetWidth = 2160, .targetHeight = 3840}, kDesignWidth, kDesignHeight},
      {"own design size", {.designWidth = 200, .designHeight = 100}, 200, 100},
      {"own design size, smaller target",
       {.designWidth = 200, .designHeight = 100, .targetWidth = 50, .targetHeight = 25},
       50,
       25},
  };
  for (const Case& c : cases) {
    Renderer r;
    ASSERT_TRUE(r.Init(c.def)) << c.name;
    EXPECT_EQ(r.DesignWidth(), c.def.designWidth) << c.name;
    EXPECT_EQ(r.DesignHeight(), c.def.designHeight) << c.name;
    r.Render(gpu().Frame({0, 0, 1, 1}), 0, 0);
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(r.ReadPixels(px, w, h)) << c.name;
    EXPECT_EQ(w, c.readW) << c.name;
    EXPECT_EQ(h, c.readH) << c.name;
    ASSERT_EQ(px.size(), size_t(w) * size_t(h) * 4) << c.name;
    EXPECT_EQ(px[2], 255) << c.name << ": the clear colour reaches the picture";
    r.Shutdown();
  }
}

TEST_F(PresentTest, RendererWithoutContextOrInitFailsSoftly) {
  LogCapture log;
  Renderer unused;
  std::vector<uint8_t> px;
  int w = 0, h = 0;
  EXPECT_FALSE(unused.ReadPixels(px, w, h));
  unused.Render(gpu().Frame(), 10, 10);
  EXPECT_EQ(unused.LoadTexture("x.png"), 0u);
  SDL_GL_MakeCurrent(gpu().window.Handle(), nullptr);
  EXPECT_FALSE(unused.Init());
  gpu().window.MakeCurrent();
  EXPECT_TRUE(log.Contains("context"));
  EXPECT_GE(log.Count(LogLevel::Error), 3);
  EXPECT_FALSE(unused.Init({.designWidth = 0, .designHeight = 100}));
}

}  // namespace
}  // namespace vt::render::test
