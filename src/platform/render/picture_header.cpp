// PNG header reading: the signature and the first chunk, which must be IHDR.
#include "platform/render/picture_header.h"

#include <cstring>

namespace vt::render {
namespace {

uint32_t BigEndian32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

}  // namespace

PictureHeader PictureHeader::ReadPng(const uint8_t* data, size_t size) {
  static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  PictureHeader h;
  if (!data || size < sizeof kSignature || std::memcmp(data, kSignature, sizeof kSignature) != 0) {
    h.error = size == 0 ? "the file is empty" : "not a PNG picture";
    return h;
  }
  if (size < kPngBytes) {
    h.error = "the PNG header is cut short";
    return h;
  }
  const uint8_t* chunk = data + sizeof kSignature;
  if (BigEndian32(chunk) != 13 || std::memcmp(chunk + 4, "IHDR", 4) != 0) {
    h.error = "the PNG does not start with its IHDR header";
    return h;
  }
  const uint32_t w = BigEndian32(chunk + 8), ht = BigEndian32(chunk + 12);
  // PNG sizes are at most 2^31 - 1; anything larger is a broken header.
  if (w == 0 || ht == 0 || w > 0x7fffffffu || ht > 0x7fffffffu) {
    h.error = "the PNG header gives a size of " + std::to_string(w) + "x" + std::to_string(ht);
    return h;
  }
  h.w = int(w);
  h.h = int(ht);
  return h;
}

std::string PictureHeader::Check(int maxSide) const {
  if (!error.empty()) return error;
  if (w <= 0 || h <= 0 || w > maxSide || h > maxSide)
    return "its size " + std::to_string(w) + "x" + std::to_string(h) + " is beyond the limit of " +
           std::to_string(maxSide) + " a side";
  return {};
}

}  // namespace vt::render
