// PNG files read back by SDL_image, a decoder other than the program's own, so
// tests can check what the program writes and reads against it.
#pragma once

#include <SDL.h>
#include <SDL_image.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace vt::testing {

// Straight RGBA rows from the top, as the file decodes; empty when it does not.
inline std::vector<uint8_t> ReadPngRgba(const std::string& path, int& w, int& h) {
  std::vector<uint8_t> out;
  SDL_Surface* raw = IMG_Load(path.c_str());
  if (!raw) return out;
  SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(raw);
  if (!s) return out;
  w = s->w;
  h = s->h;
  out.resize(size_t(w) * size_t(h) * 4);
  for (int y = 0; y < h; ++y)
    std::memcpy(&out[size_t(y) * size_t(w) * 4], static_cast<uint8_t*>(s->pixels) + size_t(y) * size_t(s->pitch),
                size_t(w) * 4);
  SDL_FreeSurface(s);
  return out;
}

}  // namespace vt::testing
