// Writer and reader of string-root binary object streams. Small on purpose:
// every byte is checked against the record layout in nrbf.h.
#include "platform/storage/nrbf.h"

namespace vt::nrbf {

namespace {

// Turns a UTF-8 string into a framed byte stream and back. The writer appends header, string
// record and end marker to one buffer. The reader takes the same parts in the same order through a
// Cursor, which checks the bytes left before each step, and returns at the first mismatch with a
// reason in the result. No state is shared between calls.
constexpr uint8_t kHeader = 0x00;
constexpr uint8_t kObjectString = 0x06;
constexpr uint8_t kObjectNull = 0x0A;
constexpr uint8_t kMessageEnd = 0x0B;

// The cast to unsigned comes first so that the shifts work on plain bits: 1 goes out as 01 00 00
// 00 and -1 as FF FF FF FF.
void PutI32(std::string& out, int32_t v) {
  auto u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
}

// Reads forward over bytes it does not own, so they must outlive it. pos_ never passes the end,
// which keeps left() from wrapping, and a failed read leaves both pos_ and the output as they
// were.
class Cursor {
 public:
  explicit Cursor(std::string_view b) : b_(b) {}
  size_t left() const { return b_.size() - pos_; }
  size_t pos() const { return pos_; }
  bool Byte(uint8_t& v) {
    if (left() < 1) return false;
    v = static_cast<uint8_t>(b_[pos_++]);
    return true;
  }
  bool I32(int32_t& v) {
    if (left() < 4) return false;
    uint32_t u = 0;
    // Going through uint8_t first prevents sign extension: a char of 0xF0 could otherwise fill the
    // upper bits with ones.
    for (int i = 0; i < 4; ++i) u |= uint32_t(static_cast<uint8_t>(b_[pos_ + i])) << (8 * i);
    pos_ += 4;
    v = static_cast<int32_t>(u);
    return true;
  }
  // Compares n with what is left instead of adding it to pos_, so a huge length cannot overflow.
  // The result is a view into the same bytes, not a copy.
  bool Take(size_t n, std::string_view& out) {
    if (left() < n) return false;
    out = b_.substr(pos_, n);
    pos_ += n;
    return true;
  }

 private:
  std::string_view b_;
  size_t pos_ = 0;
};

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool ValidUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<uint8_t>(s[i]);
    size_t n;
    uint32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      // n counts the continuation bytes and cp starts with the lead byte's payload bits. E2 82 AC
      // gives n = 2 and cp = 0x2, then 0x82, then 0x20AC.
      n = 1, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      n = 2, cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      n = 3, cp = c & 0x07;
    } else {
      return false;
    }
    // The last continuation byte sits at i + n, so it must exist before the loop below reads it.
    if (i + n >= s.size()) return false;
    for (size_t k = 1; k <= n; ++k) {
      auto d = static_cast<uint8_t>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    // Indexed by n, the smallest code point that needs that many continuation bytes. C0 80 decodes
    // to 0, which is below 0x80, and is refused as overlong.
    static constexpr uint32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n + 1;
  }
  return true;
}

StringRoot Invalid(std::string why) { return {RootKind::Invalid, {}, std::move(why)}; }

}  // namespace

std::string EncodeLength(uint32_t n) {
  std::string out;
  // The body runs at least once, so 0 still gives one byte, 00. 300 gives AC 02: the low seven
  // bits 0x2C with the high bit set, then 2.
  do {
    uint8_t b = n & 0x7F;
    n >>= 7;
    if (n) b |= 0x80;
    out.push_back(static_cast<char>(b));
  } while (n);
  return out;
}

std::string WriteStringRoot(std::string_view utf8) {
  std::string out;
  out.reserve(1 + 16 + 1 + 4 + 5 + utf8.size() + 1);
  out.push_back(static_cast<char>(kHeader));
  PutI32(out, 1);   // root id
  PutI32(out, -1);  // header id
  PutI32(out, 1);   // major version
  PutI32(out, 0);   // minor version
  out.push_back(static_cast<char>(kObjectString));
  PutI32(out, 1);  // object id
  out += EncodeLength(static_cast<uint32_t>(utf8.size()));
  out.append(utf8);
  out.push_back(static_cast<char>(kMessageEnd));
  return out;
}

StringRoot ReadStringRoot(std::string_view bytes) {
  Cursor c(bytes);
  uint8_t type = 0;
  int32_t rootId = 0, headerId = 0, major = 0, minor = 0;
  if (!c.Byte(type)) return Invalid("empty stream");
  if (type != kHeader)
    return Invalid("stream does not start with a header record (record type " + std::to_string(type) + ")");
  if (!c.I32(rootId) || !c.I32(headerId) || !c.I32(major) || !c.I32(minor)) return Invalid("header record cut short");
  if (major != 1 || minor != 0)
    return Invalid("unsupported format version " + std::to_string(major) + "." + std::to_string(minor));

  if (!c.Byte(type)) return Invalid("no record after the header");
  StringRoot out;
  if (type == kObjectNull) {
    out.kind = RootKind::Null;
  } else if (type == kObjectString) {
    int32_t objectId = 0;
    if (!c.I32(objectId)) return Invalid("string record cut short");
    if (objectId != rootId) return Invalid("string record is not the root object");
    uint32_t len = 0;
    int shift = 0;
    for (int i = 0;; ++i) {
      uint8_t b = 0;
      if (!c.Byte(b)) return Invalid("string length cut short");
      // The fifth byte may carry only the top four bits of a 32-bit count, and
      // the count must fit a signed 32-bit length.
      if (i == 4 && (b & 0xF8)) return Invalid("string length out of range");
      // The mask above includes the continuation bit, so a fifth byte that gets here ends the loop
      // and no shift goes beyond 28.
      len |= uint32_t(b & 0x7F) << shift;
      shift += 7;
      if (!(b & 0x80)) break;
    }
    if (len > 0x7FFFFFFFu) return Invalid("string length out of range");
    std::string_view value;
    if (!c.Take(len, value))
      return Invalid("string length " + std::to_string(len) + " runs past the end of the stream");
    if (!ValidUtf8(value)) return Invalid("string is not valid UTF-8");
    out.kind = RootKind::String;
    out.value.assign(value);
  } else {
    return Invalid("root record is not a string (record type " + std::to_string(type) + ")");
  }

  // Both root kinds meet here; a null root has no body, so its end record follows at once.
  if (!c.Byte(type)) return Invalid("no message end record");
  if (type != kMessageEnd) return Invalid("expected the message end record, found record type " + std::to_string(type));
  if (c.left() != 0) return Invalid(std::to_string(c.left()) + " bytes after the message end");
  return out;
}

}  // namespace vt::nrbf
