R"GLSL(#version 300 es
// Puts the finished design-resolution picture on the window, opaque. When the
// window is smaller, four bilinear taps spread over one window pixel's
// footprint average the picture down, so thin lines do not shimmer.
precision highp float;

uniform sampler2D u_src;
uniform vec2 u_step;  // a quarter of one window pixel, in picture uv; zero when not shrinking

in vec2 v_uv;
out vec4 o_color;

void main() {
  vec3 c = texture(u_src, v_uv + vec2(-u_step.x, -u_step.y)).rgb + texture(u_src, v_uv + vec2(u_step.x, -u_step.y)).rgb +
           texture(u_src, v_uv + vec2(-u_step.x, u_step.y)).rgb + texture(u_src, v_uv + vec2(u_step.x, u_step.y)).rgb;
  o_color = vec4(c * 0.25, 1.0);
}
)GLSL"
