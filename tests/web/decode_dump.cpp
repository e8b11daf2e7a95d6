// The desktop's decode of one file, for the browser checks to compare with:
//   vantor_decode_dump picture FILE OUT   "W H\n" and the first level's premultiplied RGBA, bottom row first
//   vantor_decode_dump sound FILE OUT     "FRAMES CHANNELS\n" and the interleaved float samples
#include <cstdio>
#include <fstream>
#include <string>

#include "platform/audio/audio_clip.h"
#include "platform/render/picture_decoder.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: vantor_decode_dump picture|sound FILE OUT\n");
    return 2;
  }
  const std::string kind = argv[1], file = argv[2];
  std::ofstream out(argv[3], std::ios::binary);
  if (kind == "picture") {
    vt::render::DecodedPicture d = vt::render::DecodePictureFile(file, 4096, 0);
    if (!d.ok()) {
      std::fprintf(stderr, "vantor_decode_dump: %s: %s\n", file.c_str(), d.error.c_str());
      return 1;
    }
    out << d.w << ' ' << d.h << '\n';
    out.write(reinterpret_cast<const char*>(d.pixels.data()), std::streamsize(size_t(d.w) * size_t(d.h) * 4));
  } else if (kind == "sound") {
    auto clip = vt::audio::LoadClip(file);
    if (!clip) return 1;
    out << clip->Frames() << ' ' << clip->Channels() << '\n';
    out.write(reinterpret_cast<const char*>(clip->Samples()),
              std::streamsize(size_t(clip->Frames()) * size_t(clip->Channels()) * sizeof(float)));
  } else {
    std::fprintf(stderr, "vantor_decode_dump: unknown kind '%s'\n", kind.c_str());
    return 2;
  }
  return out ? 0 : 1;
}
