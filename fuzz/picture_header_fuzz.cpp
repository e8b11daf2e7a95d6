// The picture header check on any bytes: it reads at most the header, gives a size only
// for a readable PNG header, and refuses every size beyond the limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/render/picture_header.h"

namespace {

void Expect(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using vt::render::PictureHeader;
  // Exactly the bytes given, so the sanitizer sees any read past them.
  std::vector<uint8_t> bytes(data, data + size);
  const PictureHeader h = PictureHeader::ReadPng(bytes.data(), bytes.size());
  for (int maxSide : {1, 2048, 8192}) {
    const std::string why = h.Check(maxSide);
    if (!h.error.empty()) {
      Expect(why == h.error && h.w == 0 && h.h == 0);
      continue;
    }
    Expect(size >= PictureHeader::kPngBytes && std::memcmp(data + 12, "IHDR", 4) == 0);
    Expect(h.w > 0 && h.h > 0);
    Expect(why.empty() == (h.w <= maxSide && h.h <= maxSide));
  }
  return 0;
}
