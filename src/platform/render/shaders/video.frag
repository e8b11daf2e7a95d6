R"GLSL(#version 300 es
// A clip's picture from one single-channel texture holding its three planes:
// luma on top (w x h), the two chroma planes side by side beneath it
// (w/2 x h/2 each). Converted to RGB here, so the CPU only copies planes.
precision highp float;

uniform sampler2D u_src;
uniform vec2 u_size;     // the picture's w, h in texels
uniform float u_full;    // 1: full-range levels, 0: studio range
uniform float u_bt709;   // 1: BT.709 matrix, 0: BT.601

in vec2 v_uv;
out vec4 o_color;

// Samples inside one plane's rectangle only, so filtering never bleeds across planes.
float Plane(vec2 uv, vec2 origin, vec2 size, vec2 tex) {
  vec2 p = clamp(uv * size, vec2(0.5), size - 0.5);
  return texture(u_src, (origin + p) / tex).r;
}

void main() {
  vec2 tex = vec2(u_size.x, u_size.y * 1.5);
  vec2 uv = vec2(v_uv.x, 1.0 - v_uv.y);  // the texture's first row is the picture's top
  vec2 half_ = u_size * 0.5;
  float y = Plane(uv, vec2(0.0), u_size, tex);
  float cb = Plane(uv, vec2(0.0, u_size.y), half_, tex) - 0.5;
  float cr = Plane(uv, vec2(half_.x, u_size.y), half_, tex) - 0.5;
  if (u_full < 0.5) {
    y = (y - 16.0 / 255.0) * (255.0 / 219.0);
    cb *= 255.0 / 224.0;
    cr *= 255.0 / 224.0;
  }
  vec3 rgb = u_bt709 > 0.5 ? vec3(y + 1.5748 * cr, y - 0.1873 * cb - 0.4681 * cr, y + 1.8556 * cb)
                           : vec3(y + 1.402 * cr, y - 0.344136 * cb - 0.714136 * cr, y + 1.772 * cb);
  o_color = vec4(clamp(rgb, 0.0, 1.0), 1.0);
}
)GLSL"
