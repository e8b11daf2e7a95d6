// String-root binary object streams: the writer's exact bytes, and the reader
// against hand-made streams, good and bad.
#include "platform/storage/nrbf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vt::nrbf::ReadStringRoot;
using vt::nrbf::RootKind;
using vt::nrbf::WriteStringRoot;

// Bytes from a list of values 0..255.
std::string B(std::initializer_list<int> v) {
  // Appends byte by byte because the streams are full of 0x00, where a plain C string would end;
  // the cast gives values above 127, such as 0xFF, the char with the same bits.
  std::string s;
  for (int b : v) s.push_back(static_cast<char>(b));
  return s;
}

// Seventeen bytes: record type 0, then root id 1, header id -1, major version 1 and minor version
// 0, each a 32-bit little-endian integer.
const std::string kHeader =
    B({0x00, 0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
// Record type 6 and object id 1. The id has to repeat the header's root id; the length prefix and
// the text come next.
const std::string kStringRecordId1 = B({0x06, 0x01, 0x00, 0x00, 0x00});
const std::string kEnd = B({0x0B});

TEST(NrbfWriter, ShortNameByteForByte) {
  std::string expect = kHeader + kStringRecordId1 + B({0x04}) + "City" + kEnd;
  EXPECT_EQ(WriteStringRoot("City"), expect);
  // 17 header + 5 record type and id + 1 length + 4 text + 1 end byte.
  EXPECT_EQ(expect.size(), 28u);
}

TEST(NrbfWriter, TwoHundredByteNameTakesATwoByteLength) {
  std::string name(200, 'a');
  // 200 = 0b1_1001000: low seven bits 0x48 with the high bit set, then 0x01.
  std::string expect = kHeader + kStringRecordId1 + B({0xC8, 0x01}) + name + kEnd;
  EXPECT_EQ(WriteStringRoot(name), expect);
}

TEST(NrbfWriter, NonAsciiNameCountsUtf8Bytes) {
  std::string name = "夜空é";  // 3 + 3 + 2 bytes
  // Guards the literal itself: if the compiler stored it in another encoding, the 0x08 below would
  // be the wrong length.
  ASSERT_EQ(name.size(), 8u);
  std::string expect = kHeader + kStringRecordId1 + B({0x08}) + name + kEnd;
  EXPECT_EQ(WriteStringRoot(name), expect);
}

TEST(NrbfWriter, LengthPrefixAtGroupBoundaries) {
  struct Case {
    uint32_t n;
    std::string bytes;
  };
  // Each length byte carries seven bits, lowest group first, with the high bit set while more
  // follow. So 16383 is 127 + 127 * 128 and fits two bytes, 16384 needs a third, and 0x7FFFFFFF
  // puts 28 bits in four bytes and its last three in 0x07.
  const std::vector<Case> cases = {
      {0, B({0x00})},
      {127, B({0x7F})},
      {128, B({0x80, 0x01})},
      {16383, B({0xFF, 0x7F})},
      {16384, B({0x80, 0x80, 0x01})},
      {0x7FFFFFFF, B({0xFF, 0xFF, 0xFF, 0xFF, 0x07})},
  };
  for (const auto& c : cases) EXPECT_EQ(vt::nrbf::EncodeLength(c.n), c.bytes) << c.n;
}

TEST(NrbfReader, ReadsWhatTheWriterWrites) {
  // The 20000-byte name needs a three-byte length, and the empty one must come back as String, not
  // as Null.
  for (std::string name :
       {std::string("City"), std::string(200, 'z'), std::string("夜空é"), std::string(), std::string(20000, 'q')}) {
    auto r = ReadStringRoot(WriteStringRoot(name));
    ASSERT_EQ(r.kind, RootKind::String) << r.error;
    EXPECT_EQ(r.value, name);
  }
}

TEST(NrbfReader, HandMadeStreams) {
  struct Case {
    const char* what;
    std::string bytes;
    RootKind kind;
    std::string value;
  };
  const std::string hdrRoot7 =
      B({0x00, 0x07, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
  // The six-byte length encodes plain zero, so it is refused for its form and not its value; the
  // one ending in 0x0F decodes to 0xFFFFFFFF, more than a signed 32-bit length can hold. In the
  // UTF-8 cases, 0x28 cannot continue 0xC3, C0 AF spells "/" in two bytes, and ED A0 80 is U+D800.
  const std::vector<Case> cases = {
      {"plain string", kHeader + kStringRecordId1 + B({0x03}) + "Sky" + kEnd, RootKind::String, "Sky"},
      {"another root id", hdrRoot7 + B({0x06, 0x07, 0x00, 0x00, 0x00, 0x05}) + "Night" + kEnd, RootKind::String,
       "Night"},
      {"null root", kHeader + B({0x0A}) + kEnd, RootKind::Null, ""},
      {"empty", "", RootKind::Invalid, ""},
      {"header cut short", kHeader.substr(0, 9), RootKind::Invalid, ""},
      {"header only", kHeader, RootKind::Invalid, ""},
      {"not a header first", B({0x06}) + kHeader.substr(1) + kEnd, RootKind::Invalid, ""},
      {"version 2.0", B({0x00, 0x01, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0, 0, 0, 0, 0, 0, 0}) + B({0x0A}) + kEnd,
       RootKind::Invalid, ""},
      {"class record as root", kHeader + B({0x0C, 0x02, 0x00, 0x00, 0x00}) + kEnd, RootKind::Invalid, ""},
      {"array record as root", kHeader + B({0x11, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}) + kEnd,
       RootKind::Invalid, ""},
      {"length past the end", kHeader + kStringRecordId1 + B({0x10}) + "City" + kEnd, RootKind::Invalid, ""},
      {"huge length past the end", kHeader + kStringRecordId1 + B({0xFF, 0xFF, 0xFF, 0xFF, 0x07}) + "x" + kEnd,
       RootKind::Invalid, ""},
      {"length of six bytes", kHeader + kStringRecordId1 + B({0x80, 0x80, 0x80, 0x80, 0x80, 0x00}) + kEnd,
       RootKind::Invalid, ""},
      {"length over 2^31", kHeader + kStringRecordId1 + B({0xFF, 0xFF, 0xFF, 0xFF, 0x0F}) + kEnd, RootKind::Invalid,
       ""},
      {"length cut short", kHeader + kStringRecordId1 + B({0x80}), RootKind::Invalid, ""},
      {"object id is not the root", kHeader + B({0x06, 0x02, 0x00, 0x00, 0x00, 0x01}) + "a" + kEnd, RootKind::Invalid,
       ""},
      {"no end record", kHeader + kStringRecordId1 + B({0x03}) + "Sky", RootKind::Invalid, ""},
      {"wrong end record", kHeader + kStringRecordId1 + B({0x03}) + "Sky" + B({0x0A}), RootKind::Invalid, ""},
      {"bytes after the end", kHeader + kStringRecordId1 + B({0x03}) + "Sky" + kEnd + B({0x00}), RootKind::Invalid, ""},
      {"invalid UTF-8", kHeader + kStringRecordId1 + B({0x02, 0xC3, 0x28}) + kEnd, RootKind::Invalid, ""},
      {"overlong UTF-8 slash", kHeader + kStringRecordId1 + B({0x02, 0xC0, 0xAF}) + kEnd, RootKind::Invalid, ""},
      {"UTF-8 cut inside a character", kHeader + kStringRecordId1 + B({0x02, 0xE5, 0xA4}) + kEnd, RootKind::Invalid,
       ""},
      {"surrogate in UTF-8", kHeader + kStringRecordId1 + B({0x03, 0xED, 0xA0, 0x80}) + kEnd, RootKind::Invalid, ""},
  };
  for (const auto& c : cases) {
    auto r = ReadStringRoot(c.bytes);
    EXPECT_EQ(r.kind, c.kind) << c.what << ": " << r.error;
    // An Invalid result carries no partly read text.
    EXPECT_EQ(r.value, c.value) << c.what;
    // An error text goes with Invalid alone; a null root is a valid answer without one.
    EXPECT_EQ(r.error.empty(), c.kind != RootKind::Invalid) << c.what;
  }
}

TEST(NrbfReader, EveryTruncationOfAGoodStreamIsRefused) {
  std::string good = WriteStringRoot("Reef");
  // Stops one byte short of the whole stream, so the longest prefix lacks nothing but the end
  // record.
  for (size_t n = 0; n < good.size(); ++n)
    EXPECT_EQ(ReadStringRoot(good.substr(0, n)).kind, RootKind::Invalid) << "first " << n << " bytes";
}

}  // namespace
