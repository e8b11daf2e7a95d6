// Resource path resolution under the content root.
#include "platform/resources/resources.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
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
  std::vector<Resources::Mount> mounts;
};

std::vector<Resources::Mount>& mounts() {
  static std::vector<Resources::Mount> none;  // no world: nothing is mounted
  if (!World::Exists()) {
    none.clear();
    return none;
  }
  return World::Get().Service<ResourceRoot>().mounts;
}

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

// The fault of paths that climb out of the root; its message keeps its own form.
constexpr const char* kOutside = "outside the content folder";

// What a path that is no regular file is, for messages.
std::string KindOfFile(fs::file_type t) {
  switch (t) {
    case fs::file_type::directory:
      return "a folder";
    case fs::file_type::fifo:
      return "a FIFO";
    case fs::file_type::socket:
      return "a socket";
    case fs::file_type::block:
    case fs::file_type::character:
      return "a device";
    default:
      return "no file it can read";
  }
}

// A file is inside the root when its real path, links resolved, lies below
// the root's real path: a link that leads out is refused like "..".
bool InsideFolder(const std::string& file, const std::string& root) {
  if (root.empty()) return false;
  std::error_code ec;
  fs::path real = fs::canonical(file, ec);
  if (ec) return false;
  const std::string& r = real.native();
  return r.size() > root.size() && r.compare(0, root.size(), root) == 0 &&
         (root.back() == '/' || r[root.size()] == '/');
}
bool InsideRoot(const std::string& file) { return InsideFolder(file, RealRoot()); }

// The first mount with a regular file for `path` of this kind, and that file.
std::optional<std::pair<const Resources::Mount*, std::string>> MountedFile(const std::string& path, ResourceKind kind) {
  if (path == "pack") return std::nullopt;  // a pack's own description is no resource
  for (const Resources::Mount& m : mounts())
    for (const char* ext : Extensions(kind)) {
      std::string f = m.folder + "/" + path + ext;
      std::error_code ec;
      // Links were refused when the pack was checked; one made since stays refused here.
      if (fs::symlink_status(f, ec).type() == fs::file_type::regular && InsideFolder(f, m.folder))
        return std::make_pair(&m, f);
    }
  return std::nullopt;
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

std::string Resources::PathFault(const std::string& path) {
  if (path.empty()) return "empty name";
  if (path[0] == '/') return kOutside;
  // Name by name, so the message names the part that is wrong.
  size_t start = 0;
  for (;;) {
    size_t slash = path.find('/', start);
    size_t end = slash == std::string::npos ? path.size() : slash;
    std::string_view seg(path.data() + start, end - start);
    if (seg.empty()) return "empty name";
    if (seg == "..") return kOutside;
    if (seg == ".") return "\".\" is not a name";
    if (seg.size() > kMaxName) return "name too long (" + std::to_string(seg.size()) + " characters)";
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  if (path.size() > kMaxPath) return "path too long (" + std::to_string(path.size()) + " characters)";
  for (char c : path) {
    if (c == '\0') return "a NUL character in a name";
    if (c == '\\') return "a backslash in a name";
    if (c == ':') return "a colon in a name";
  }
  return {};
}

std::optional<std::string> Resources::Resolve(const std::string& path, ResourceKind kind, bool warn,
                                              std::string* refused) {
  // A caller that takes the reason says it in its own line.
  auto refuse = [&](const std::string& why, const std::string& message) {
    if (refused)
      *refused = why;
    else
      Log::Error(message);
    return std::nullopt;
  };
  if (refused) refused->clear();
  if (std::string fault = PathFault(path); !fault.empty()) {
    if (fault == kOutside)
      return refuse(fault, "refused resource path outside the content folder: \"" + ShortPath(path) + "\"");
    return refuse(fault, "refused resource path \"" + ShortPath(path) + "\": " + fault);
  }
  // A candidate that is there but no file (a FIFO, a folder, a device) is
  // never opened; it is what the message names when no other one is found.
  std::string notAFile, what;
  for (const char* ext : Extensions(kind)) {
    std::string f = rootDir() + "/" + path + ext;
    std::error_code ec;
    fs::file_type type = fs::status(f, ec).type();
    if (type == fs::file_type::regular) {
      if (!InsideRoot(f))
        return refuse("a link leads out of the content folder", "refused resource path outside the content folder: \"" +
                                                                    ShortPath(path) + "\" (a link leads out of it)");
      return f;
    }
    if (notAFile.empty() && type != fs::file_type::not_found && type != fs::file_type::none) {
      notAFile = path + ext;
      what = KindOfFile(type);
    }
  }
  if (!notAFile.empty()) {
    std::string why = ShortPath(notAFile) + " is " + what + ", not a regular file";
    return refuse(why, "refused resource path \"" + ShortPath(path) + "\": " + why);
  }
  if (auto mounted = MountedFile(path, kind)) return mounted->second;
  if (warn) Log::Warning("missing resource: " + path);
  return std::nullopt;
}

std::optional<std::string> Resources::ReadText(const std::string& path, bool warn, std::string* refused) {
  if (refused) refused->clear();
  std::string why;
  auto f = Resolve(path, ResourceKind::Data, false, &why);
  if (!f && why.empty())
    for (const Mount& m : mounts())
      if (auto it = m.texts.find(path); it != m.texts.end()) return it->second;
  if (!f) {
    // Told the way the caller asked: in `refused`, else in the log.
    if (refused)
      *refused = why;
    else if (!why.empty())
      Resolve(path, ResourceKind::Data, warn);
    if (why.empty() && warn) Log::Warning("missing resource: " + path);
    return std::nullopt;
  }
  std::ifstream in(*f, std::ios::binary);
  if (!in) {
    Log::Error("cannot read " + *f);
    return std::nullopt;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void Resources::AddMount(Mount m) {
  if (!World::Exists()) {
    Log::Error("Resources::AddMount(\"" + m.name + "\"): there is no world to mount the pack in");
    return;
  }
  mounts().push_back(std::move(m));
}
void Resources::ClearMounts() { mounts().clear(); }
const std::vector<Resources::Mount>& Resources::Mounts() { return mounts(); }

const Resources::Mount* Resources::MountOf(const std::string& path, ResourceKind kind) {
  if (!IsSafePath(path)) return nullptr;
  if (kind == ResourceKind::Data)
    for (const Mount& m : mounts())
      if (m.texts.count(path)) return &m;
  auto f = MountedFile(path, kind);
  return f ? f->first : nullptr;
}

}  // namespace vt
