// Float text: the shortest round-trip digits, written the same way in every
// build, and the strict reader the runner and the files rely on. Where the
// standard library has floating-point to_chars/from_chars, they are the
// reference; elsewhere the written forms below still hold.
#include "platform/core/float_text.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <type_traits>

namespace vt {
namespace {

template <class T>
auto Bits(T v) {
  std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t> b;
  std::memcpy(&b, &v, sizeof v);
  return b;
}

template <class T>
T FromBits(uint64_t bits) {
  T v;
  if constexpr (sizeof(T) == 4) {
    const auto b = static_cast<uint32_t>(bits >> 32);
    std::memcpy(&v, &b, sizeof v);
  } else {
    std::memcpy(&v, &bits, sizeof v);
  }
  return v;
}

#if defined(__cpp_lib_to_chars)
constexpr bool kHasReference = true;
template <class T>
std::string Reference(T v) {
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}
// What the callers accepted with from_chars: the whole text, a finite value.
template <class T>
bool ReferenceParse(const std::string& s, T& out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size() && std::isfinite(out);
}
#else
constexpr bool kHasReference = false;
template <class T>
std::string Reference(T) {
  return {};
}
template <class T>
bool ReferenceParse(const std::string&, T&) {
  return false;
}
#endif

// The forms the settings files and the trace hold, in every build.
TEST(FloatTextTest, WritesTheFormsStoredFilesHold) {
  struct Case {
    float v;
    const char* text;
  };
  const Case cases[] = {
      {0.0f, "0"},
      {-0.0f, "-0"},
      {1.0f, "1"},
      {-2.5f, "-2.5"},
      {0.1f, "0.1"},
      {0.3f, "0.3"},
      {1.0f / 3.0f, "0.33333334"},
      {1e-5f, "1e-05"},
      {0.001f, "0.001"},
      {1e10f, "1e+10"},
      {16777216.0f, "16777216"},
      {16777217.0f, "16777216"},  // not a float: rounds to its neighbour
      {123456792.0f, "123456792"},
      {std::numeric_limits<float>::max(), "3.4028235e+38"},
      {std::numeric_limits<float>::denorm_min(), "1e-45"},
      {std::numeric_limits<float>::infinity(), "inf"},
      {-std::numeric_limits<float>::infinity(), "-inf"},
      {std::numeric_limits<float>::quiet_NaN(), "nan"},
  };
  for (const auto& c : cases) EXPECT_EQ(FloatText(c.v), c.text) << "bits " << Bits(c.v);
  EXPECT_EQ(FloatText(0.1), "0.1");
  EXPECT_EQ(FloatText(1.0 / 3.0), "0.3333333333333333");
  EXPECT_EQ(FloatText(std::numeric_limits<double>::denorm_min()), "5e-324");
}

// Values where the digits are hardest to get right: powers of two (where the
// values that read back reach further up than down), the edges of the range,
// values needing every digit, and the switch between plain and exponent form.
TEST(FloatTextTest, EdgeValuesMatchTheReference) {
  if (!kHasReference) GTEST_SKIP() << "no floating-point to_chars here";
  const float floats[] = {0.0f,
                          -0.0f,
                          1.0f,
                          0.1f,
                          1.0f / 3.0f,
                          2.0f / 3.0f,
                          16777216.0f,
                          16777218.0f,
                          8589973504.0f,
                          1e8f,
                          1e9f,
                          123456789.0f,
                          1234567.9f,
                          100.0f,
                          1e15f,
                          12300000000.0f,
                          0.0001f,
                          0.00012345f,
                          1e-10f,
                          -7.5e-3f,
                          std::numeric_limits<float>::max(),
                          std::numeric_limits<float>::min(),
                          std::numeric_limits<float>::denorm_min(),
                          std::numeric_limits<float>::lowest(),
                          std::nextafter(std::numeric_limits<float>::min(), 0.0f),
                          std::ldexp(1.0f, -96),
                          std::ldexp(1.0f, 87),
                          std::ldexp(1.0f, 90),  // the nearest digits miss: one up
                          std::nextafter(1.0f, 2.0f),
                          std::nextafter(1.0f, 0.0f),
                          9.999999e-5f,
                          99999.99f,
                          999999.94f,
                          std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::quiet_NaN(),
                          -std::numeric_limits<float>::quiet_NaN()};
  for (float v : floats) EXPECT_EQ(FloatText(v), Reference(v)) << "bits " << Bits(v);
  const double doubles[] = {0.0,
                            -0.0,
                            1.0,
                            0.1,
                            1.0 / 3.0,
                            1e23,
                            9007199254740993.0,
                            123456789012345678.0,
                            1e22,
                            5e-324,
                            1e-300,
                            std::numeric_limits<double>::max(),
                            std::numeric_limits<double>::min(),
                            std::numeric_limits<double>::lowest(),
                            std::ldexp(1.0, -1017),
                            std::ldexp(1.0, -957),  // the nearest digits miss: one up
                            std::nextafter(1.0, 2.0),
                            0.30000000000000004,
                            1e-5,
                            1e21,
                            1e16,
                            123.456,
                            -4.9e-7,
                            std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN()};
  for (double v : doubles) EXPECT_EQ(FloatText(v), Reference(v)) << "bits " << Bits(v);
}

// Every power of two in each type: the one place where the nearest digits
// can fail to read back while a neighbour does.
template <class T>
void CheckPowersOfTwo() {
  for (int e = std::numeric_limits<T>::min_exponent - std::numeric_limits<T>::digits;
       e < std::numeric_limits<T>::max_exponent; ++e) {
    const T v = std::ldexp(T(1), e);
    const std::string text = FloatText(v);
    T back = 0;
    ASSERT_TRUE(ParseFloatText(text, back)) << text;
    EXPECT_EQ(Bits(back), Bits(v)) << text;
    if (kHasReference) {
      EXPECT_EQ(text, Reference(v)) << "2^" << e;
    }
  }
}
TEST(FloatTextTest, PowersOfTwoReadBackAndMatchTheReference) {
  CheckPowersOfTwo<float>();
  CheckPowersOfTwo<double>();
}

// Random bit patterns (a fixed seed): every finite value reads back to the
// same bits, and the text is no longer than the reference's (and, here, the
// same text).
template <class T>
void CheckRandom(int count) {
  std::mt19937_64 rng(20261226);
  for (int i = 0; i < count; ++i) {
    const T v = FromBits<T>(rng());
    if (!std::isfinite(v)) continue;
    const std::string text = FloatText(v);
    T back = 0;
    ASSERT_TRUE(ParseFloatText(text, back)) << text;
    ASSERT_EQ(Bits(back), Bits(v)) << text;
    if (kHasReference) {
      const std::string ref = Reference(v);
      ASSERT_LE(text.size(), ref.size()) << text << " vs " << ref;
      ASSERT_EQ(text, ref);
    }
  }
}
TEST(FloatTextTest, RandomValuesReadBackAndMatchTheReference) {
  CheckRandom<float>(100000);
  CheckRandom<double>(50000);
}

// The reader accepts exactly what the callers accepted before: the whole
// text, a finite value, nothing else; on refusal the target keeps its value.
template <class T>
void CheckParse(const std::string& s, bool accepted) {
  const T before = T(-7.25);
  T got = before;
  const bool ok = ParseFloatText(s, got);
  EXPECT_EQ(ok, accepted) << "'" << s << "'";
  if (!ok) {
    EXPECT_EQ(Bits(got), Bits(before)) << "'" << s << "'";
  }
  if (kHasReference) {
    T ref = 0;
    EXPECT_EQ(ok, ReferenceParse(s, ref)) << "'" << s << "'";
    if (ok) {
      EXPECT_EQ(Bits(got), Bits(ref)) << "'" << s << "'";
    }
  }
}
TEST(FloatTextTest, ReaderAcceptsTheDecimalFormsAndRefusesTheRest) {
  struct Case {
    const char* text;
    bool asDouble;
    bool asFloat;
  };
  const Case cases[] = {
      {"0", true, true},
      {"-0", true, true},
      {"1", true, true},
      {"-2.5", true, true},
      {".5", true, true},
      {"5.", true, true},
      {"-.5", true, true},
      {"1.5e3", true, true},
      {"1E5", true, true},
      {"2e+2", true, true},
      {"00012.500", true, true},
      {"1e0000000000000000000000005", true, true},
      {"0.000000000000000000000000000000000000000000001401298464324817", true, true},
      {"3.4028235e+38", true, true},
      {"3.4028236e38", true, false},  // beyond a float, not a double
      {"1e39", true, false},
      {"1e-46", true, false},   // rounds to zero as a float
      {"4e-320", true, false},  // a denormal double
      {"0e99999", true, true},
      {"1e400", false, false},
      {"1e-400", false, false},
      {"1e-99999999999999999999", false, false},
      {"1e99999999999999999999", false, false},
      {"1.7976931348623159e308", false, false},
      {"", false, false},
      {"-", false, false},
      {".", false, false},
      {"-.", false, false},
      {"1e", false, false},
      {"1e+", false, false},
      {"1e-", false, false},
      {"1e+-5", false, false},
      {"e5", false, false},
      {"+1", false, false},
      {"--1", false, false},
      {" 1", false, false},
      {"1 ", false, false},
      {"1.2.3", false, false},
      {"1,5", false, false},
      {"0x1p3", false, false},
      {"0x10", false, false},
      {"nan", false, false},
      {"-nan", false, false},
      {"inf", false, false},
      {"-infinity", false, false},
      {"1_0", false, false},
  };
  for (const auto& c : cases) {
    CheckParse<double>(c.text, c.asDouble);
    CheckParse<float>(c.text, c.asFloat);
  }
}

// Short random texts from the characters numbers are made of (a fixed seed):
// accepted and read exactly as the reference reads them.
template <class T>
void CheckReadLikeTheReference(const std::string& s) {
  T got = 0, ref = 0;
  const bool ok = ParseFloatText(s, got);
  ASSERT_EQ(ok, ReferenceParse(s, ref)) << "'" << s << "'";
  if (ok) {
    ASSERT_EQ(Bits(got), Bits(ref)) << "'" << s << "'";
  }
}
TEST(FloatTextTest, RandomTextsAreReadLikeTheReference) {
  if (!kHasReference) GTEST_SKIP() << "no floating-point from_chars here";
  const char alphabet[] = "0123456789.-+eE x";
  std::mt19937 rng(5);
  for (int i = 0; i < 20000; ++i) {
    std::string s(rng() % 9, ' ');
    for (char& ch : s) ch = alphabet[rng() % (sizeof alphabet - 1)];
    ASSERT_NO_FATAL_FAILURE(CheckReadLikeTheReference<double>(s));
    ASSERT_NO_FATAL_FAILURE(CheckReadLikeTheReference<float>(s));
  }
}

}  // namespace
}  // namespace vt
