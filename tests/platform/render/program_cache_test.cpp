// Programs kept as driver binaries: they come back without a compile, and bytes
// that are damaged, of another driver, or refused by the driver end in programs
// compiled from source, never in a missing one.
#include "platform/render/program_cache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/backend/sdl/sdl_window.h"
#include "platform/core/log.h"
#include "platform/render/gl_util.h"

namespace vt::render {
namespace {

class ProgramCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!window.CreateOffscreen(64, 64)) GTEST_SKIP() << "no offscreen GL context";
  }
  void TearDown() override {
    ProgramCache::Use(nullptr);
    window.Destroy();
  }

  // A program that links and has the sprite shader's transform.
  static void ExpectUsable(GLuint p) {
    ASSERT_NE(p, 0u);
    GLint linked = GL_FALSE;
    glGetProgramiv(p, GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE);
    EXPECT_GE(glGetUniformLocation(p, "u_xform"), 0);
    glDeleteProgram(p);
  }

  // The bytes of a cache that has built the sprite program.
  static std::string SpriteBytes() {
    ProgramCache c;
    EXPECT_TRUE(c.Load(""));
    glDeleteProgram(c.Build("sprite.vert", "sprite.frag"));
    return c.Save();
  }

  SdlWindow window;
};

bool DriverKeepsBinaries() {
  GLint formats = 0;
  glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
  return formats > 0;
}

TEST_F(ProgramCacheTest, KeptProgramsComeBackWithoutACompile) {
  if (!DriverKeepsBinaries()) GTEST_SKIP() << "the driver gives no program binaries";
  ProgramCache first;
  ASSERT_TRUE(first.Load("")) << "nothing saved yet is an empty cache";
  EXPECT_FALSE(first.changed());
  ExpectUsable(first.Build("sprite.vert", "sprite.frag"));
  EXPECT_EQ(first.misses(), 1);
  EXPECT_TRUE(first.changed());

  ProgramCache again;
  std::string why;
  ASSERT_TRUE(again.Load(first.Save(), &why)) << why;
  ProgramCache::Use(&again);
  ExpectUsable(gl::BuildProgram("sprite.vert", "sprite.frag"));
  EXPECT_EQ(again.hits(), 1);
  EXPECT_EQ(again.misses(), 0);
  EXPECT_FALSE(again.changed()) << "nothing new to save";
  // A pair it does not hold is compiled and kept.
  GLuint post = gl::BuildProgram("fullscreen.vert", "post.frag");
  EXPECT_NE(post, 0u);
  glDeleteProgram(post);
  EXPECT_EQ(again.misses(), 1);
  EXPECT_TRUE(again.changed());
  // Without a cache in use, programs are compiled as before.
  ProgramCache::Use(nullptr);
  ExpectUsable(gl::BuildProgram("sprite.vert", "sprite.frag"));
  EXPECT_EQ(again.hits(), 1);
}

TEST_F(ProgramCacheTest, BadBytesAreDroppedAndTheProgramIsCompiled) {
  if (!DriverKeepsBinaries()) GTEST_SKIP() << "the driver gives no program binaries";
  const std::string good = SpriteBytes();
  ASSERT_GT(good.size(), 64u);
  std::string empty;
  {
    ProgramCache c;
    empty = c.Save();
  }
  std::string otherKey = empty;
  otherKey[otherKey.size() - 5] ^= 1;  // the last character of the key: other sources
  std::string flipped = good;
  flipped[good.size() - 20] ^= 0x40;  // inside the program's bytes, before their checksum
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"not a cache", "hello, not a cache at all"},
      {"cut in the header", good.substr(0, 10)},
      {"cut in a program", good.substr(0, good.size() / 2)},
      {"a flipped byte", flipped},
      {"bytes after the end", good + "x"},
      {"another key", otherKey},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramCache cache;
    std::string why;
    EXPECT_FALSE(cache.Load(c.bytes, &why));
    EXPECT_FALSE(why.empty());
    EXPECT_TRUE(cache.changed()) << "the stored bytes are to be replaced";
    ExpectUsable(cache.Build("sprite.vert", "sprite.frag"));
    EXPECT_EQ(cache.hits(), 0);
    EXPECT_EQ(cache.misses(), 1);
  }
}

// FNV-1a, 64 bits: the checksum the file gives each program.
uint64_t Fnv1a(const std::string& s) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
  return h;
}

void PutU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 0xff);
}

TEST_F(ProgramCacheTest, ABinaryTheDriverRefusesIsCompiledAgain) {
  std::string bytes;
  {
    ProgramCache c;
    bytes = c.Save();
  }
  // The header of an empty cache of this driver, then one program whose bytes
  // are whole and checked but mean nothing to the driver.
  bytes.resize(bytes.size() - 4);
  PutU32(bytes, 1);
  const std::string name = "sprite.vert+sprite.frag", junk(300, '\x5a');
  PutU32(bytes, uint32_t(name.size()));
  bytes += name;
  PutU32(bytes, 0x8741);  // a format number the driver does not know
  PutU32(bytes, uint32_t(junk.size()));
  bytes += junk;
  const uint64_t sum = Fnv1a(junk);
  for (int i = 0; i < 8; ++i) bytes += char((sum >> (8 * i)) & 0xff);

  ProgramCache cache;
  std::string why;
  ASSERT_TRUE(cache.Load(bytes, &why)) << why;
  std::vector<std::string> lines;
  int sink = Log::AddSink([&](LogLevel, const std::string& t) { lines.push_back(t); });
  ExpectUsable(cache.Build("sprite.vert", "sprite.frag"));
  Log::RemoveSink(sink);
  EXPECT_EQ(cache.hits(), 0);
  EXPECT_EQ(cache.misses(), 1);
  EXPECT_TRUE(cache.changed());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("refused"), std::string::npos) << lines[0];
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "no error left for the renderer to find";
}

}  // namespace
}  // namespace vt::render
