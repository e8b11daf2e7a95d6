// The first bytes of PNG files made up in tests: a signature and an IHDR chunk with a
// correct CRC, so a decoder takes the size it gives at its word.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vt::render::test {

inline uint32_t Crc32(const uint8_t* p, size_t n) {
  uint32_t c = 0xffffffffu;
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
  }
  return ~c;
}

inline void PutBigEndian(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

// Signature and IHDR of an 8-bit RGBA picture of w×h, `chunkLength` as the chunk's
// length field and `type` as its type, then `padding` zero bytes (no image data).
inline std::vector<uint8_t> PngHeader(uint32_t w, uint32_t h, size_t padding = 0, uint32_t chunkLength = 13,
                                      const char* type = "IHDR") {
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  PutBigEndian(out, chunkLength);
  const size_t typeAt = out.size();
  out.insert(out.end(), type, type + 4);
  PutBigEndian(out, w);
  PutBigEndian(out, h);
  out.insert(out.end(), {8, 6, 0, 0, 0});  // depth, RGBA, deflate, no filter variant, not interlaced
  PutBigEndian(out, Crc32(out.data() + typeAt, out.size() - typeAt));
  out.resize(out.size() + padding, 0);
  return out;
}

}  // namespace vt::render::test
