// Shortest round-trip digits by trying each precision in turn.
#include "platform/core/float_text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace vt {

namespace {

template <class T>
T ReadDecimal(const char* s);
template <>
float ReadDecimal<float>(const char* s) {
  return std::strtof(s, nullptr);
}
template <>
double ReadDecimal<double>(const char* s) {
  return std::strtod(s, nullptr);
}

// `digits` x 10^`scale` as text with no decimal point, so the locale's point
// never matters.
std::string Plain(bool negative, const std::string& digits, long long scale) {
  return (negative ? "-" : "") + digits + "e" + std::to_string(scale);
}

template <class T>
bool ReadsBackAs(T v, uint64_t digits, long long scale) {
  return ReadDecimal<T>(Plain(false, std::to_string(digits), scale).c_str()) == v;
}

// The nearest `precision`-digit decimal to `v` (> 0) from printf: its digits
// and its exponent in scientific form. Any character between the first digit
// and the rest (the point, whatever the locale) is skipped.
void Nearest(double v, int precision, uint64_t& digits, int& exponent) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*e", precision - 1, v);
  digits = 0;
  const char* p = buf;
  for (; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') digits = digits * 10 + uint64_t(*p - '0');
  exponent = *p ? std::atoi(p + 1) : 0;
}

// The shortest digits of finite `v` > 0: `v` reads back from `digits` x 10^`scale`.
// Of the decimals with the fewest digits that read back, the nearest to `v`.
template <class T>
void Shortest(T v, uint64_t& digits, long long& scale) {
  constexpr int kMaxDigits = std::numeric_limits<T>::max_digits10;
  for (int precision = 1; precision <= kMaxDigits; ++precision) {
    uint64_t n = 0;
    int exponent = 0;
    Nearest(double(v), precision, n, exponent);
    const long long s = exponent - precision + 1;
    if (ReadsBackAs(v, n, s) || precision == kMaxDigits) {
      digits = n;
      scale = s;
      return;
    }
    // The nearest lies outside the values that read back as `v`. At a power of
    // two that range reaches twice as far up as down, so a nearest below `v`
    // can miss it while the next decimal up lies inside. Nothing else can: a
    // nearest above that misses leaves the one below further off, on the
    // shorter side.
    if (ReadsBackAs(v, n + 1, s)) {
      digits = n + 1;
      scale = s;
      return;
    }
  }
}

template <class T>
std::string Format(T v) {
  const bool negative = std::signbit(v);
  if (std::isnan(v)) return negative ? "-nan" : "nan";
  if (std::isinf(v)) return negative ? "-inf" : "inf";
  if (v == 0) return negative ? "-0" : "0";
  uint64_t n = 0;
  long long scale = 0;
  Shortest(std::fabs(v), n, scale);
  while (n % 10 == 0) {
    n /= 10;
    ++scale;
  }
  const std::string d = std::to_string(n);
  const long long count = static_cast<long long>(d.size());
  const long long exponent = scale + count - 1;

  std::string sci = d.substr(0, 1);
  if (count > 1) sci += "." + d.substr(1);
  char tail[32];
  std::snprintf(tail, sizeof tail, "e%c%02lld", exponent < 0 ? '-' : '+', exponent < 0 ? -exponent : exponent);
  sci += tail;

  std::string fixed;
  if (scale >= 0) {
    // A whole number: its exact value, which reads back as `v` like the
    // shortest digits padded with zeros, and has as many characters.
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.0f", double(std::fabs(v)));
    fixed = buf;
  } else if (exponent >= 0) {
    fixed = d.substr(0, size_t(exponent + 1)) + "." + d.substr(size_t(exponent + 1));
  } else {
    fixed = "0." + std::string(size_t(-exponent - 1), '0') + d;
  }
  return (negative ? "-" : "") + (fixed.size() <= sci.size() ? fixed : sci);
}

template <class T>
bool Parse(std::string_view text, T& out) {
  size_t i = 0;
  const size_t end = text.size();
  const auto isDigit = [&](size_t at) { return at < end && text[at] >= '0' && text[at] <= '9'; };
  const bool negative = i < end && text[i] == '-';
  if (negative) ++i;
  std::string digits;
  long long fraction = 0;
  for (; isDigit(i); ++i) digits += text[i];
  bool any = !digits.empty();
  if (i < end && text[i] == '.') {
    for (++i; isDigit(i); ++i, ++fraction) digits += text[i];
    any = any || fraction > 0;
  }
  if (!any) return false;
  long long exponent = 0;
  if (i < end && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    const bool down = i < end && text[i] == '-';
    if (i < end && (text[i] == '-' || text[i] == '+')) ++i;
    if (!isDigit(i)) return false;
    // Far past any range already; held there so it cannot overflow.
    constexpr long long kCap = 1000000000;
    for (; isDigit(i); ++i) exponent = std::min(kCap, exponent * 10 + (text[i] - '0'));
    if (down) exponent = -exponent;
  }
  if (i != end) return false;

  const size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) {
    out = negative ? -T(0) : T(0);
    return true;
  }
  const size_t last = digits.find_last_not_of('0');
  const long long scale = exponent - fraction + static_cast<long long>(digits.size() - 1 - last);
  const T v = ReadDecimal<T>(Plain(negative, digits.substr(first, last + 1 - first), scale).c_str());
  if (std::isinf(v) || v == 0) return false;  // out of range
  out = v;
  return true;
}

}  // namespace

std::string FloatText(float v) { return Format(v); }
std::string FloatText(double v) { return Format(v); }
bool ParseFloatText(std::string_view text, double& out) { return Parse(text, out); }
bool ParseFloatText(std::string_view text, float& out) { return Parse(text, out); }

}  // namespace vt
