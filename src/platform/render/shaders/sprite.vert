R"GLSL(#version 300 es
// Sprites, masks, lights and interface quads share this vertex layout; the
// material parameters travel per vertex so that sprites with different values
// still batch into one draw.
layout(location = 0) in vec2 a_pos;    // world units (design pixels for the interface)
layout(location = 1) in vec2 a_uv;     // texture offset already applied
layout(location = 2) in vec2 a_local;  // 0..1 across the quad (lights: -1..1)
layout(location = 3) in vec4 a_color;  // straight alpha, base colour folded in
layout(location = 4) in vec4 a_mat;    // pixelateFade, saturation, metalFade, sprite span in texels

uniform vec4 u_xform;  // xy: scale, zw: offset, world to clip space

out vec2 v_uv;
out vec2 v_local;
out vec4 v_color;
out vec4 v_mat;

void main() {
  v_uv = a_uv;
  v_local = a_local;
  v_color = a_color;
  v_mat = a_mat;
  gl_Position = vec4(a_pos * u_xform.xy + u_xform.zw, 0.0, 1.0);
}
)GLSL"
