R"GLSL(#version 300 es
// Nine-tap Gaussian along one axis, folded into five bilinear taps.
precision highp float;

uniform sampler2D u_src;
uniform vec2 u_step;  // one texel along the blur axis, in uv

in vec2 v_uv;
out vec4 o_color;

void main() {
  vec4 c = texture(u_src, v_uv) * 0.2270270270;
  c += texture(u_src, v_uv + u_step * 1.3846153846) * 0.3162162162;
  c += texture(u_src, v_uv - u_step * 1.3846153846) * 0.3162162162;
  c += texture(u_src, v_uv + u_step * 3.2307692308) * 0.0702702703;
  c += texture(u_src, v_uv - u_step * 3.2307692308) * 0.0702702703;
  o_color = c;
}
)GLSL"
