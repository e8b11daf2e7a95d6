// The size a picture file says it has, read from its first bytes without decoding it,
// so a file claiming a huge size is refused before any pixel memory is asked for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vt::render {

struct PictureHeader {
  // Signature, then the IHDR chunk's length, type, 13 bytes of data and CRC.
  static constexpr size_t kPngBytes = 33;

  int w = 0, h = 0;
  std::string error;  // why the header could not be read; empty when it was

  // Reads a PNG header from the start of a file (kPngBytes are enough; fewer is an error).
  static PictureHeader ReadPng(const uint8_t* data, size_t size);

  // Why this picture cannot be loaded when a side may be at most `maxSide` texels: the
  // header's own error, or a size out of range. Empty when it can be loaded.
  std::string Check(int maxSide) const;
};

}  // namespace vt::render
