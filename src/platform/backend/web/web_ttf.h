// The browser build's text rasteriser: the few SDL_ttf calls the text code makes
// (font.cpp, text_raster.cpp), on stb_truetype compiled into the page. It is
// synchronous, as the layout's measuring needs, and draws the same pixels in
// every browser. Hinting is not done; synthetic bold and outlines widen the
// glyphs' coverage by whole pixels. Surfaces are always ARGB8888, white or the
// asked colour, with coverage in alpha.
#pragma once

#include <cstdint>

struct SDL_RWops {
  const unsigned char* data = nullptr;
  int size = 0;
};
struct SDL_Color {
  uint8_t r, g, b, a;
};
struct SDL_PixelFormat {
  uint32_t format;
};
struct SDL_Surface {
  SDL_PixelFormat* format;
  int w, h, pitch;
  void* pixels;
};
inline constexpr uint32_t SDL_PIXELFORMAT_ARGB8888 = 0x16362004u;
#define SDL_MUSTLOCK(s) false
inline int SDL_LockSurface(SDL_Surface*) { return 0; }
inline void SDL_UnlockSurface(SDL_Surface*) {}
// Only ARGB8888 is made here, so there is never anything to convert: null.
SDL_Surface* SDL_ConvertSurfaceFormat(SDL_Surface* src, uint32_t format, uint32_t flags);
void SDL_FreeSurface(SDL_Surface* surface);
SDL_RWops* SDL_RWFromConstMem(const void* mem, int size);

struct _TTF_Font;
using TTF_Font = _TTF_Font;
inline constexpr int TTF_HINTING_LIGHT = 1;
inline constexpr int TTF_STYLE_BOLD = 1;

int TTF_Init();
int TTF_WasInit();
const char* TTF_GetError();
// Reads the face straight from `src`'s memory, which must outlive the font; frees `src`.
TTF_Font* TTF_OpenFontIndexRW(SDL_RWops* src, int freesrc, int ptsize, long index);
void TTF_CloseFont(TTF_Font* font);
const char* TTF_FontFaceFamilyName(const TTF_Font* font);
int TTF_GlyphIsProvided32(TTF_Font* font, uint32_t ch);
void TTF_SetFontHinting(TTF_Font* font, int hinting);
void TTF_SetFontStyle(TTF_Font* font, int style);
void TTF_SetFontOutline(TTF_Font* font, int outline);
int TTF_GetFontOutline(const TTF_Font* font);
int TTF_FontAscent(const TTF_Font* font);
int TTF_FontDescent(const TTF_Font* font);
int TTF_FontLineSkip(const TTF_Font* font);
int TTF_GlyphMetrics32(TTF_Font* font, uint32_t ch, int* minx, int* maxx, int* miny, int* maxy, int* advance);
int TTF_SizeUTF8(TTF_Font* font, const char* text, int* w, int* h);
SDL_Surface* TTF_RenderUTF8_Blended(TTF_Font* font, const char* text, SDL_Color fg);
