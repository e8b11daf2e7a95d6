// Small GL helpers for the renderer: programs and offscreen targets.
#pragma once

#include <GLES3/gl3.h>

#include <string>

namespace vt::render::gl {

// One program of two embedded shader files: through the program cache in use
// (see ProgramCache) when there is one, else compiled and linked. Logs the
// driver's message and returns 0 on failure.
GLuint BuildProgram(const char* vertFile, const char* fragFile);
// Compiles and links one program; `retrievable` asks the driver to keep its binary.
GLuint CompileProgram(const char* vertFile, const char* fragFile, bool retrievable);

// A colour texture with an optional depth-stencil buffer behind one framebuffer.
struct RenderTarget {
  GLuint fbo = 0, color = 0, depthStencil = 0;
  int w = 0, h = 0;

  // `fine`: ten bits a colour channel (RGB10_A2) instead of eight, for sums of faint values.
  bool Create(int width, int height, bool withStencil, const char* name, bool fine = false);
  void Destroy();
  void Bind() const;  // as the draw target, with a full viewport
};

// Logs and clears pending GL errors; true when there were none.
bool CheckErrors(const char* where);

}  // namespace vt::render::gl
