// PictureHeader: the size a PNG claims, read from its first bytes, and the size check.
#include "platform/render/picture_header.h"

#include <gtest/gtest.h>

#include <ostream>

#include "png_test_bytes.h"

namespace vt::render::test {
namespace {

struct HeaderCase {
  const char* label;
  std::vector<uint8_t> bytes;
  int maxSide;
  int w, h;             // the size read, when the header is readable
  const char* refusal;  // a part of the reason, or null when the picture fits
};

void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.label; }

std::vector<uint8_t> Cut(std::vector<uint8_t> v, size_t n) {
  v.resize(n);
  return v;
}

std::vector<uint8_t> Flip(std::vector<uint8_t> v, size_t at) {
  v[at] ^= 0xff;
  return v;
}

class PictureHeaderCheck : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(PictureHeaderCheck, ReadsTheSizeAndRefusesWhatCannotBeShown) {
  const HeaderCase& c = GetParam();
  const PictureHeader h = PictureHeader::ReadPng(c.bytes.data(), c.bytes.size());
  const std::string why = h.Check(c.maxSide);
  if (c.w > 0) {
    EXPECT_EQ(h.error, "");
    EXPECT_EQ(h.w, c.w);
    EXPECT_EQ(h.h, c.h);
  } else {
    EXPECT_NE(h.error, "");
    EXPECT_EQ(why, h.error);
  }
  if (c.refusal) {
    EXPECT_NE(why.find(c.refusal), std::string::npos) << why;
  } else {
    EXPECT_EQ(why, "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    PictureHeader, PictureHeaderCheck,
    ::testing::Values(HeaderCase{"Small", PngHeader(2, 3), 8192, 2, 3, nullptr},
                      HeaderCase{"AtTheLimit", PngHeader(8192, 8192), 8192, 8192, 8192, nullptr},
                      HeaderCase{"WithImageDataAfter", PngHeader(640, 480, 4000), 8192, 640, 480, nullptr},
                      HeaderCase{"OneTooWide", PngHeader(8193, 1), 8192, 8193, 1, "8193x1"},
                      HeaderCase{"OneTooTall", PngHeader(1, 8193), 8192, 1, 8193, "1x8193"},
                      HeaderCase{"Huge", PngHeader(100000, 100000, 4000), 8192, 100000, 100000, "100000x100000"},
                      HeaderCase{"SmallerLimit", PngHeader(4096, 2048), 2048, 4096, 2048, "limit of 2048"},
                      HeaderCase{"BiggestPngSide", PngHeader(0x7fffffff, 1), 8192, 0x7fffffff, 1, "2147483647x1"},
                      HeaderCase{"BeyondAnyPng", PngHeader(0x80000000u, 1), 8192, 0, 0, "2147483648x1"},
                      HeaderCase{"ZeroWide", PngHeader(0, 10), 8192, 0, 0, "0x10"},
                      HeaderCase{"ZeroTall", PngHeader(10, 0), 8192, 0, 0, "10x0"},
                      HeaderCase{"ZeroBytes", {}, 8192, 0, 0, "empty"},
                      HeaderCase{"HalfASignature", Cut(PngHeader(2, 2), 4), 8192, 0, 0, "not a PNG"},
                      HeaderCase{"SignatureOnly", Cut(PngHeader(2, 2), 8), 8192, 0, 0, "cut short"},
                      HeaderCase{"CutInsideTheSize", Cut(PngHeader(2, 2), 20), 8192, 0, 0, "cut short"},
                      HeaderCase{"CutBeforeTheCrc", Cut(PngHeader(2, 2), 32), 8192, 0, 0, "cut short"},
                      HeaderCase{"BrokenSignature", Flip(PngHeader(2, 2), 1), 8192, 0, 0, "not a PNG"},
                      HeaderCase{
                          "Jpeg", {0xff, 0xd8, 0xff, 0xe0, 0, 0x10, 'J', 'F', 'I', 'F', 0}, 8192, 0, 0, "not a PNG"},
                      HeaderCase{"OtherChunkFirst", PngHeader(2, 2, 0, 13, "tEXt"), 8192, 0, 0, "IHDR"},
                      HeaderCase{"WrongChunkLength", PngHeader(2, 2, 0, 14), 8192, 0, 0, "IHDR"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(PictureHeaderTest, NoBytesAtAllIsAnError) {
  const PictureHeader h = PictureHeader::ReadPng(nullptr, 100);
  EXPECT_NE(h.error, "");
  EXPECT_NE(h.Check(8192), "");
}

}  // namespace
}  // namespace vt::render::test
