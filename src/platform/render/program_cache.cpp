// The program cache's file: a magic line, the key (the driver's vendor,
// renderer and version strings and a hash of every shader source), then each
// program's name, binary format, length, checksum and bytes (integers little-endian).
#include "platform/render/program_cache.h"

#include <cstring>

#include "platform/core/log.h"
#include "platform/render/gl_util.h"
#include "platform/render/shader_sources.h"

namespace vt::render {

namespace {

constexpr char kMagic[] = "vantor programs 1\n";
constexpr size_t kMagicBytes = sizeof kMagic - 1;

ProgramCache* inUse = nullptr;

uint64_t Fnv1a(const void* data, size_t n, uint64_t h = 1469598103934665603ull) {
  const auto* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

std::string GlString(GLenum name) {
  const auto* s = reinterpret_cast<const char*>(glGetString(name));
  return s ? s : "";
}

// Which driver and which sources the binaries are for.
std::string Key() {
  uint64_t h = Fnv1a("", 0);
  for (const ShaderSource& s : AllShaderSources()) {
    h = Fnv1a(s.file, std::strlen(s.file) + 1, h);
    h = Fnv1a(s.source, std::strlen(s.source) + 1, h);
  }
  return GlString(GL_VENDOR) + "\n" + GlString(GL_RENDERER) + "\n" + GlString(GL_VERSION) + "\n" + std::to_string(h);
}

void PutU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 0xff);
}
void PutU64(std::string& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out += char((v >> (8 * i)) & 0xff);
}

// Reads from the front of `in`, never past its end.
struct Reader {
  std::string_view in;
  bool ok = true;

  uint64_t Int(int bytes) {
    if (in.size() < size_t(bytes)) return ok = false, 0;
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= uint64_t(uint8_t(in[size_t(i)])) << (8 * i);
    in.remove_prefix(size_t(bytes));
    return v;
  }
  std::string_view Bytes(uint64_t n) {
    if (!ok || in.size() < n) return ok = false, std::string_view();
    std::string_view v = in.substr(0, size_t(n));
    in.remove_prefix(size_t(n));
    return v;
  }
};

}  // namespace

bool ProgramCache::Load(std::string_view bytes, std::string* why) {
  programs_.clear();
  changed_ = false;
  auto fail = [&](const std::string& reason) {
    programs_.clear();
    changed_ = true;  // what is stored is of no use: replace it
    if (why) *why = reason;
    return false;
  };
  if (bytes.empty()) return true;
  if (bytes.size() > kMaxBytes) return fail("larger than " + std::to_string(kMaxBytes) + " bytes");
  Reader r{bytes};
  if (r.Bytes(kMagicBytes) != std::string_view(kMagic, kMagicBytes)) return fail("not a program cache");
  const std::string_view key = r.Bytes(r.Int(4));
  if (!r.ok) return fail("cut short");
  if (key != Key()) return fail("made for another driver or other shaders");
  const uint64_t count = r.Int(4);
  for (uint64_t i = 0; r.ok && i < count; ++i) {
    const std::string_view name = r.Bytes(r.Int(4));
    const auto format = GLenum(r.Int(4));
    const std::string_view data = r.Bytes(r.Int(4));
    const uint64_t sum = r.Int(8);
    if (!r.ok) break;
    if (sum != Fnv1a(data.data(), data.size())) return fail("damaged program " + std::string(name));
    programs_[std::string(name)] = Binary{format, {data.begin(), data.end()}};
  }
  if (!r.ok || !r.in.empty()) return fail(r.ok ? "bytes after the last program" : "cut short");
  return true;
}

std::string ProgramCache::Save() const {
  std::string out(kMagic, kMagicBytes);
  const std::string key = Key();
  PutU32(out, uint32_t(key.size()));
  out += key;
  PutU32(out, uint32_t(programs_.size()));
  for (const auto& [name, b] : programs_) {
    PutU32(out, uint32_t(name.size()));
    out += name;
    PutU32(out, uint32_t(b.format));
    PutU32(out, uint32_t(b.bytes.size()));
    out.append(reinterpret_cast<const char*>(b.bytes.data()), b.bytes.size());
    PutU64(out, Fnv1a(b.bytes.data(), b.bytes.size()));
  }
  return out;
}

GLuint ProgramCache::Build(const char* vertFile, const char* fragFile) {
  const std::string name = std::string(vertFile) + "+" + fragFile;
  if (auto it = programs_.find(name); it != programs_.end()) {
    GLuint p = glCreateProgram();
    glProgramBinary(p, it->second.format, it->second.bytes.data(), GLsizei(it->second.bytes.size()));
    GLint linked = GL_FALSE;
    glGetProgramiv(p, GL_LINK_STATUS, &linked);
    // A refused binary leaves an error behind on some drivers: it is dealt with here.
    while (glGetError() != GL_NO_ERROR) {}
    if (linked == GL_TRUE) {
      ++hits_;
      return p;
    }
    glDeleteProgram(p);
    programs_.erase(it);
    changed_ = true;
    Log::Info("Renderer: the driver refused the kept program " + name + "; compiling it again");
  }
  ++misses_;
  GLuint p = gl::CompileProgram(vertFile, fragFile, true);
  GLint formats = 0, length = 0;
  glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
  if (p && formats > 0) glGetProgramiv(p, GL_PROGRAM_BINARY_LENGTH, &length);
  if (length > 0 && size_t(length) <= kMaxBytes) {
    Binary b;
    b.bytes.resize(size_t(length));
    GLsizei got = 0;
    glGetProgramBinary(p, length, &got, &b.format, b.bytes.data());
    if (got > 0) {
      b.bytes.resize(size_t(got));
      programs_[name] = std::move(b);
      changed_ = true;
    }
  }
  return p;
}

void ProgramCache::Use(ProgramCache* cache) { inUse = cache; }
ProgramCache* ProgramCache::InUse() { return inUse; }

}  // namespace vt::render
