// Resource path resolution under the content root.
#include "platform/resources/resources.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/world.h"

namespace vt {

namespace fs = std::filesystem;

namespace {
// Where a world looks until it is told otherwise: the content beside the executable.
std::string DefaultRoot() {
  const std::string& found = Resources::FindOwnContent();
  return found.empty() ? "content" : found;
}

bool HoldsContent(const fs::path& dir) {
  std::error_code ec;
  return fs::is_regular_file(dir / "Scenes/Main.json", ec);
}

// Each world has its own root.
struct ResourceRoot {
  std::string dir = DefaultRoot();
};

const std::string& rootDir() {
  if (World::Exists()) return World::Get().Service<ResourceRoot>().dir;
  static const std::string fallback = DefaultRoot();  // no world: nothing can change it
  return fallback;
}

const std::vector<const char*>& Extensions(ResourceKind k) {
  static const std::vector<const char*> pic{".png"}, snd{".ogg", ".wav"}, vid{".webm", ".mp4"}, dat{".json"};
  switch (k) {
    case ResourceKind::Picture:
      return pic;
    case ResourceKind::Sound:
      return snd;
    case ResourceKind::Video:
      return vid;
    case ResourceKind::Data:
      return dat;
  }
  return dat;
}

// The root with every link resolved, remembered per root.
const std::string& RealRoot() {
  static std::string forRoot, real;
  if (forRoot != rootDir() || real.empty()) {
    forRoot = rootDir();
    std::error_code ec;
    fs::path p = fs::canonical(forRoot, ec);
    real = ec ? std::string() : p.string();
  }
  return real;
}

// A file is inside the root when its real path, links resolved, lies below
// the root's real path: a link that leads out is refused like "..".
bool InsideRoot(const std::string& file) {
  const std::string& root = RealRoot();
  if (root.empty()) return false;
  std::error_code ec;
  fs::path real = fs::canonical(file, ec);
  if (ec) return false;
  const std::string& r = real.native();
  return r.size() > root.size() && r.compare(0, root.size(), root) == 0 &&
         (root.back() == '/' || r[root.size()] == '/');
}
}  // namespace

void Resources::SetRoot(const std::string& dir) {
  if (!World::Exists()) {
    Log::Error("Resources::SetRoot(\"" + dir +
               "\"): there is no world to set the content folder of; make the World first");
    return;
  }
  World::Get().Service<ResourceRoot>().dir = dir;
}
const std::string& Resources::Root() { return rootDir(); }

std::string Resources::FindContentBeside(const std::string& exePath) {
  if (exePath.empty()) return {};
  fs::path dir = fs::path(exePath).parent_path();
  // An installed program: PREFIX/bin/vantor beside PREFIX/share/vantor.
  fs::path shared = (dir / ".." / "share" / "vantor").lexically_normal();
  if (HoldsContent(shared)) return shared.string();
  // A build tree: the first folder above the program that holds content/.
  for (fs::path d = dir; !d.empty(); d = d.parent_path()) {
    if (HoldsContent(d / "content")) return (d / "content").string();
    if (d == d.parent_path()) break;
  }
  return {};
}

const std::string& Resources::FindOwnContent() {
  // Looked up once: the executable does not move while it runs.
  static const std::string found = [] {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : FindContentBeside(exe.string());
  }();
  return found;
}

bool Resources::IsSafePath(const std::string& path) {
  if (path.empty() || path.size() > 512) return false;
  if (path[0] == '/') return false;
  for (char c : path)
    if (c == '\0' || c == '\\' || c == ':') return false;
  size_t start = 0;
  for (;;) {
    size_t slash = path.find('/', start);
    std::string seg = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (seg.empty() || seg == "." || seg == "..") return false;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return true;
}

std::optional<std::string> Resources::Resolve(const std::string& path, ResourceKind kind, bool warn) {
  if (!IsSafePath(path)) {
    Log::Error("refused resource path outside the content folder: \"" + path + "\"");
    return std::nullopt;
  }
  for (const char* ext : Extensions(kind)) {
    std::string f = rootDir() + "/" + path + ext;
    std::error_code ec;
    if (!fs::is_regular_file(f, ec)) continue;
    if (!InsideRoot(f)) {
      Log::Error("refused resource path outside the content folder: \"" + path + "\" (a link leads out of it)");
      return std::nullopt;
    }
    return f;
  }
  if (warn) Log::Warning("missing resource: " + path);
  return std::nullopt;
}

std::optional<std::string> Resources::ReadText(const std::string& path, bool warn) {
  auto f = Resolve(path, ResourceKind::Data, warn);
  if (!f) return std::nullopt;
  std::ifstream in(*f, std::ios::binary);
  if (!in) {
    Log::Error("cannot read " + *f);
    return std::nullopt;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace vt
