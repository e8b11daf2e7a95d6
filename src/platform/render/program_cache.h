// Linked GL programs kept as the driver's own binaries between runs, so a start
// skips the GLSL compiler: on a software driver the first compile alone costs a
// tenth of the start. The bytes belong to one driver and one set of shader
// sources; bytes of another, or damaged ones, are dropped and every program
// compiles from source, as is one whose binary the driver refuses.
#pragma once

#include <GLES3/gl3.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vt::render {

class ProgramCache {
 public:
  // Larger bytes are refused when read back.
  static constexpr size_t kMaxBytes = size_t(16) << 20;

  // Bytes saved by an earlier run; needs a current GL context. False, with the
  // cache left empty and `why` set, when they are damaged or of another driver
  // or other sources. Empty bytes (nothing saved yet) are an empty cache.
  bool Load(std::string_view bytes, std::string* why = nullptr);
  // Every program kept, for a later Load; needs a current GL context.
  std::string Save() const;
  // True once a program was compiled and kept (or dropped) since Load.
  bool changed() const { return changed_; }
  int hits() const { return hits_; }
  int misses() const { return misses_; }

  // The program of these two shader files: from its binary when the cache holds
  // one the driver takes, else compiled (and kept). 0 when it does not compile.
  GLuint Build(const char* vertFile, const char* fragFile);

  // While set, gl::BuildProgram goes through `cache` (nullptr: straight from source).
  static void Use(ProgramCache* cache);
  static ProgramCache* InUse();

 private:
  struct Binary {
    GLenum format = 0;
    std::vector<uint8_t> bytes;
  };
  std::map<std::string, Binary> programs_;  // by "vert+frag"
  bool changed_ = false;
  int hits_ = 0, misses_ = 0;
};

}  // namespace vt::render
