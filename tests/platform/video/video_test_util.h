// Small clip files for the video tests: raw YUV4MPEG pictures whose luma tells
// which picture is on show, broken files of each kind, and a cut-down copy of
// one of the toy's own clips.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vt::testing {

// Picture i has luma 20 + 30 * i (full range), so the picture on show can be read back.
inline uint8_t LumaOf(int picture) { return uint8_t(20 + 30 * picture); }

inline void WriteFile(const std::filesystem::path& p, const std::string& bytes) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

inline std::string Y4m(int w, int h, int pictures, int fps) {
  std::string out = "YUV4MPEG2 W" + std::to_string(w) + " H" + std::to_string(h) + " F" + std::to_string(fps) +
                    ":1 Ip A1:1 C420jpeg XCOLORRANGE=FULL\n";
  size_t luma = size_t(w) * h, chroma = size_t((w + 1) / 2) * ((h + 1) / 2);
  for (int i = 0; i < pictures; ++i) {
    out += "FRAME\n";
    out.append(luma, char(LumaOf(i)));
    out.append(2 * chroma, char(128));
  }
  return out;
}

// One of the committed clips (2.6 s, 720x1280, with sound).
inline std::filesystem::path RealClip() {
  return std::filesystem::path(VANTOR_SOURCE_DIR) / "content/Video/Kpellix.mp4";
}

inline std::string ReadBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The first `fraction` of the real clip's bytes: its index is whole (it comes
// first), its pictures stop part way.
inline std::string TruncatedClip(double fraction) {
  std::string all = ReadBytes(RealClip());
  return all.substr(0, size_t(all.size() * fraction));
}

}  // namespace vt::testing
