R"GLSL(#version 300 es
// A grabbed picture turned into the encoder's planar 4:2:0 layout on the GPU:
// each texel of this target packs four bytes of the planes Y (w x h), then U
// and V (w/2 x h/2 each), laid end to end with the picture's top row first,
// so the read-back is the encoder's frame as it stands and a quarter of
// the RGBA one's size. BT.709, studio range.
precision highp float;
precision highp int;

uniform sampler2D u_src;  // the picture, w x h, rows from the bottom
uniform ivec2 u_size;     // w, h (both even, w a multiple of 4)

out vec4 o_color;

float Sample(int at) {
  int w = u_size.x, h = u_size.y;
  int luma = w * h, chroma = luma / 4;
  vec2 size = vec2(u_size);
  if (at < luma) {
    int x = at % w, y = at / w;
    vec3 c = texture(u_src, vec2(float(x) + 0.5, float(h - 1 - y) + 0.5) / size).rgb;
    return (16.0 + 219.0 * dot(c, vec3(0.2126, 0.7152, 0.0722))) / 255.0;
  }
  at -= luma;
  bool v = at >= chroma;
  if (v) at -= chroma;
  int cx = at % (w / 2), cy = at / (w / 2);
  // The middle of the 2x2 block: linear filtering averages its four pixels.
  vec3 c = texture(u_src, vec2(float(2 * cx + 1), float(h - 2 * cy - 1)) / size).rgb;
  float d = v ? dot(c, vec3(0.5, -0.4542, -0.0458)) : dot(c, vec3(-0.1146, -0.3854, 0.5));
  return (128.0 + 224.0 * d) / 255.0;
}

void main() {
  int texel = int(gl_FragCoord.y) * (u_size.x / 4) + int(gl_FragCoord.x);
  int at = texel * 4;
  o_color = vec4(Sample(at), Sample(at + 1), Sample(at + 2), Sample(at + 3));
}
)GLSL"
