R"GLSL(#version 300 es
// Halves the resolution with a 4x4 box made of four bilinear taps.
precision highp float;

uniform sampler2D u_src;
uniform vec2 u_texel;  // one source texel in uv

in vec2 v_uv;
out vec4 o_color;

void main() {
  o_color = 0.25 * (texture(u_src, v_uv + u_texel * vec2(-1.0, -1.0)) +
                    texture(u_src, v_uv + u_texel * vec2(1.0, -1.0)) +
                    texture(u_src, v_uv + u_texel * vec2(-1.0, 1.0)) +
                    texture(u_src, v_uv + u_texel * vec2(1.0, 1.0)));
}
)GLSL"
