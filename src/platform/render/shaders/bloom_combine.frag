R"GLSL(#version 300 es
// The blurred levels summed as the grade weighs them, at the quarter level's
// size, scaled by the intensity up to 1 (into ten bits a channel, so a faint
// glow keeps its steps): the full-size grade then reads one bloom picture, not three.
precision highp float;

uniform sampler2D u_bloom0;  // quarter resolution
uniform sampler2D u_bloom1;  // eighth
uniform sampler2D u_bloom2;  // sixteenth: the wide halo
uniform float u_bloomIntensity;  // the part of the intensity applied here, at most 1

in vec2 v_uv;
out vec4 o_color;

void main() {
  vec3 b = texture(u_bloom0, v_uv).rgb * 0.3 + texture(u_bloom1, v_uv).rgb * 0.3 + texture(u_bloom2, v_uv).rgb * 0.4;
  o_color = vec4(b * u_bloomIntensity, 1.0);
}
)GLSL"
