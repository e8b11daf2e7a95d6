R"GLSL(#version 300 es
// Writes a mask's shape into the stencil: texels at or below the cutoff are dropped.
precision highp float;

uniform sampler2D u_tex;

in vec2 v_uv;
in vec2 v_local;
in vec4 v_color;
in vec4 v_mat;  // x: alpha cutoff

out vec4 o_color;

void main() {
  if (texture(u_tex, v_uv).a <= v_mat.x) discard;
  o_color = vec4(1.0);
}
)GLSL"
