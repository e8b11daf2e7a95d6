R"GLSL(#version 300 es
// Sprites whose material does nothing (no dissolve, saturation 1, no metal):
// the texture times the vertex colour, premultiplied; the same pixels as the
// full material gives them (its explicit gradients too, as a software
// rasteriser picks mip levels differently without them), for a fraction of the work.
precision highp float;

uniform sampler2D u_tex;

in vec2 v_uv;
in vec4 v_color;

out vec4 o_color;

void main() {
  vec4 c = textureGrad(u_tex, v_uv, dFdx(v_uv), dFdy(v_uv)) * vec4(v_color.rgb * v_color.a, v_color.a);
  o_color = vec4(max(c.rgb, vec3(0.0)), c.a);
}
)GLSL"
