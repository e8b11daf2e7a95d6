// The renderer's GLSL ES 3.00 sources, embedded from shaders/*.vert|*.frag at build time.
#pragma once

#include <span>

namespace vt::render {

struct ShaderSource {
  const char* file;    // name under src/platform/render/shaders/
  const char* source;  // starts with "#version 300 es"
};

// Every shader the renderer compiles, in no particular order.
std::span<const ShaderSource> AllShaderSources();

// The source of one file by name, or nullptr.
const char* FindShaderSource(const char* file);

}  // namespace vt::render
