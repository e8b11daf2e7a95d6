// Every embedded shader passes glslangValidator as GLSL ES 3.00, and the
// embedded set matches the shader files on disk.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "platform/render/shader_sources.h"
#include "support/temp_folder.h"

namespace vt::render {
namespace {

namespace fs = std::filesystem;

struct Result {
  int status = -1;
  std::string output;
};

// Writes the source under its own name (the extension picks the stage) and validates it.
Result Validate(const std::string& file, const std::string& source) {
  vt::testing::TempFolder dir("vantor-glsl");
  fs::path path = dir / file;
  std::ofstream(path) << source;
  std::string cmd = "glslangValidator " + path.string() + " 2>&1";
  Result r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[512];
  while (fgets(buf, sizeof buf, p)) r.output += buf;
  int rc = pclose(p);
  r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return r;
}

TEST(ShaderValidation, EveryShaderIsValidGlslEs300) {
  ASSERT_FALSE(AllShaderSources().empty());
  for (const ShaderSource& s : AllShaderSources()) {
    SCOPED_TRACE(s.file);
    std::string src = s.source;
    EXPECT_EQ(src.rfind("#version 300 es\n", 0), 0u) << "must start with the ES 3.00 version line";
    Result r = Validate(s.file, src);
    EXPECT_EQ(r.status, 0) << r.output;
  }
}

TEST(ShaderValidation, ValidatorRejectsWhatEs300Lacks) {
  // Guards the check above: the validator must really hold shaders to ES 3.00.
  const char* es31Only =
      "#version 300 es\nprecision highp float;\nlayout(binding = 0) uniform sampler2D t;\n"
      "out vec4 o;\nvoid main() { o = texture(t, vec2(0)); }\n";
  EXPECT_NE(Validate("bad_binding.frag", es31Only).status, 0);
  const char* broken = "#version 300 es\nprecision highp float;\nout vec4 o;\nvoid main() { o = vec3(1); }\n";
  EXPECT_NE(Validate("bad_type.frag", broken).status, 0);
}

TEST(ShaderValidation, EmbeddedSetMatchesFilesOnDisk) {
  std::set<std::string> embedded, onDisk;
  for (const ShaderSource& s : AllShaderSources()) embedded.insert(s.file);
  fs::path dir = fs::path(VANTOR_SOURCE_DIR) / "src/platform/render/shaders";
  for (const auto& e : fs::directory_iterator(dir)) {
    auto ext = e.path().extension();
    if (ext == ".vert" || ext == ".frag") onDisk.insert(e.path().filename().string());
  }
  EXPECT_EQ(embedded, onDisk);
  EXPECT_NE(FindShaderSource("sprite.frag"), nullptr);
  EXPECT_EQ(FindShaderSource("nope.frag"), nullptr);
}

}  // namespace
}  // namespace vt::render
