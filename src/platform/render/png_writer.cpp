// libpng with fixed settings: the bytes depend on the pixels alone.
#include "platform/render/png_writer.h"

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#else
#include <png.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/core/log.h"

namespace vt::render {

#if defined(__EMSCRIPTEN__)

// The browser's own PNG encoder: the pixels through a 2D canvas (opaque ones
// pass unchanged; alpha is kept straight only where it is 255), the file read
// back synchronously from its data address. Returns the byte count, 0 on failure.
EM_JS(int, vt_encode_png, (const uint8_t* rgba, int w, int h, int opaque, uint8_t** out), {
  try {
    var canvas = document.createElement('canvas');
    canvas.width = w;
    canvas.height = h;
    var ctx = canvas.getContext('2d');
    var img = ctx.createImageData(w, h);
    img.data.set(HEAPU8.subarray(rgba, rgba + w * h * 4));
    if (opaque)
      for (var i = 3; i < img.data.length; i += 4) img.data[i] = 255;
    ctx.putImageData(img, 0, 0);
    var text = atob(canvas.toDataURL('image/png').split(',')[1]);
    var p = _malloc(text.length);
    for (var k = 0; k < text.length; ++k) HEAPU8[p + k] = text.charCodeAt(k);
    HEAPU32[out >> 2] = p;
    return text.length;
  } catch (e) {
    return 0;
  }
});

namespace {

bool Encode(std::vector<uint8_t>& out, std::vector<uint8_t>&, const uint8_t* rgba, int w, int h, bool opaque) {
  uint8_t* bytes = nullptr;
  const int n = vt_encode_png(rgba, w, h, opaque ? 1 : 0, &bytes);
  if (n <= 0 || !bytes) return false;
  out.assign(bytes, bytes + n);
  std::free(bytes);
  return true;
}

}  // namespace

#else

namespace {

void AppendBytes(png_structp p, png_bytep data, png_size_t n) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
  out->insert(out->end(), data, data + n);
}

void NoFlush(png_structp) {}

// libpng reports faults by longjmp: nothing with a destructor may be made
// between the setjmp and the end of the write, so the row buffer comes in ready.
bool Encode(std::vector<uint8_t>& out, std::vector<uint8_t>& row, const uint8_t* rgba, int w, int h, bool opaque) {
  png_structp p = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!p) return false;
  png_infop info = png_create_info_struct(p);
  if (!info || setjmp(png_jmpbuf(p))) {
    png_destroy_write_struct(&p, &info);
    return false;
  }
  png_set_write_fn(p, &out, AppendBytes, NoFlush);
  png_set_IHDR(p, info, png_uint_32(w), png_uint_32(h), 8, opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Level 1 with the "up" filter on every row: five times quicker than the
  // defaults on a full-size shot, files a few per cent larger.
  png_set_compression_level(p, 1);
  png_set_filter(p, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
  png_write_info(p, info);
  const size_t stride = size_t(w) * 4;
  for (int y = 0; y < h; ++y) {
    const uint8_t* src = rgba + stride * size_t(y);
    if (opaque) {
      uint8_t* o = row.data();
      for (int x = 0; x < w; ++x, src += 4, o += 3) o[0] = src[0], o[1] = src[1], o[2] = src[2];
      png_write_row(p, row.data());
    } else {
      png_write_row(p, const_cast<png_bytep>(src));
    }
  }
  png_write_end(p, info);
  png_destroy_write_struct(&p, &info);
  return true;
}

}  // namespace

#endif

std::vector<uint8_t> EncodePng(const uint8_t* rgba, int w, int h, bool opaque) {
  std::vector<uint8_t> out;
  if (!rgba || w <= 0 || h <= 0 || w > 1 << 16 || h > 1 << 16) return out;
  std::vector<uint8_t> row(size_t(w) * 3);
  out.reserve(size_t(w) * size_t(h));
  if (!Encode(out, row, rgba, w, h, opaque)) out.clear();
  return out;
}

bool WritePng(const std::string& path, const uint8_t* rgba, int w, int h, bool opaque) {
  std::vector<uint8_t> bytes = EncodePng(rgba, w, h, opaque);
  if (bytes.empty()) {
    Log::Error("Renderer: no pixels to write to " + path);
    return false;
  }
  std::error_code ec;
  auto parent = std::filesystem::path(path).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (f) ok = std::fclose(f) == 0 && ok;
  if (!ok) Log::Error("Renderer: cannot write " + path + ": " + std::strerror(errno));
  return ok;
}

}  // namespace vt::render
