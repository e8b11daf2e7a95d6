R"GLSL(#version 300 es
// Bright pass with a soft knee, fused with a 4x4 box downsample.
precision highp float;

uniform sampler2D u_src;
uniform vec2 u_texel;      // one source texel in uv
uniform float u_threshold;

in vec2 v_uv;
out vec4 o_color;

void main() {
  vec3 s = texture(u_src, v_uv + u_texel * vec2(-1.0, -1.0)).rgb +
           texture(u_src, v_uv + u_texel * vec2(1.0, -1.0)).rgb +
           texture(u_src, v_uv + u_texel * vec2(-1.0, 1.0)).rgb +
           texture(u_src, v_uv + u_texel * vec2(1.0, 1.0)).rgb;
  s *= 0.25;
  float br = max(s.r, max(s.g, s.b));
  float knee = u_threshold * 0.5;
  float soft = clamp(br - u_threshold + knee, 0.0, 2.0 * knee);
  soft = soft * soft / (4.0 * knee + 1e-5);
  float contrib = max(soft, br - u_threshold) / max(br, 1e-5);
  o_color = vec4(s * contrib, 1.0);
}
)GLSL"
