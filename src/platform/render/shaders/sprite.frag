R"GLSL(#version 300 es
// The one sprite material: pixel dissolve, saturation and a metal sheen on top
// of the texture times the vertex colour. Output is premultiplied alpha.
precision highp float;

uniform sampler2D u_tex;

in vec2 v_uv;
in vec2 v_local;
in vec4 v_color;
in vec4 v_mat;

out vec4 o_color;

float Hash12(vec2 p) {
  vec3 p3 = fract(vec3(p.xyx) * 0.1031);
  p3 += dot(p3, p3.yzx + 33.33);
  return fract((p3.x + p3.y) * p3.z);
}

void main() {
  float fade = clamp(v_mat.x, 0.0, 1.0);
  // Gradients of the smooth uv keep mip selection sane inside the quantised blocks.
  vec2 dx = dFdx(v_uv);
  vec2 dy = dFdy(v_uv);
  vec2 uv = v_uv;
  float keep = 1.0;
  if (fade > 0.0) {
    vec2 texSize = vec2(textureSize(u_tex, 0));
    // Blocks grow with the fade up to an eighth of the sprite; they vanish in a
    // random order that reshuffles as they grow, the last ones exactly at 1.
    float block = floor(1.0 + fade * max(v_mat.w, 8.0) / 8.0);
    vec2 cell = floor(v_uv * texSize / block);
    uv = (cell + 0.5) * block / texSize;
    float n = Hash12(mod(cell, 4096.0) + vec2(block * 7.0, block * 13.0));
    float erode = smoothstep(0.2, 1.0, fade);
    keep = (n >= erode ? 1.0 : 0.0) * (1.0 - 0.4 * fade);
  }

  vec4 c = textureGrad(u_tex, uv, dx, dy);
  c *= vec4(v_color.rgb * v_color.a, v_color.a);

  float lum = dot(c.rgb, vec3(0.2126, 0.7152, 0.0722));
  c.rgb = max(mix(vec3(lum), c.rgb, v_mat.y), vec3(0.0));

  float metal = clamp(v_mat.z, 0.0, 1.0);
  if (metal > 0.0) {
    float straightLum = lum / max(c.a, 1e-4);
    vec3 steel = vec3(0.60, 0.68, 0.80) * (0.30 + 0.80 * straightLum);
    float d = v_local.x + v_local.y - 1.1;
    float band = exp(-d * d / 0.008) + 0.45 * exp(-(d + 0.45) * (d + 0.45) / 0.002);
    vec3 sheen = min(steel + band * vec3(0.95, 0.97, 1.0), vec3(1.0)) * c.a;
    c.rgb = mix(c.rgb, sheen, metal);
  }

  o_color = c * keep;
}
)GLSL"
