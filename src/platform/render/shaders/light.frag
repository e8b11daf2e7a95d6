R"GLSL(#version 300 es
// Soft radial glow, added on top of the sprites.
precision highp float;

in vec2 v_uv;
in vec2 v_local;  // -1..1 across the light's square
in vec4 v_color;  // colour times intensity
in vec4 v_mat;

out vec4 o_color;

void main() {
  float f = max(0.0, 1.0 - dot(v_local, v_local));
  o_color = vec4(v_color.rgb * (f * f), 0.0);
}
)GLSL"
