// The resource root and resolution of resource paths ("Audio/VantorDriver/open")
// to files by kind. Paths that try to leave the root are refused, never opened.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vt {

enum class ResourceKind : int32_t { Picture, Sound, Video, Data };

// The root belongs to the current world: each world starts at the content
// found beside the executable (FindOwnContent) and keeps what SetRoot gives it.
class Resources {
 public:
  static void SetRoot(const std::string& dir);
  static const std::string& Root();

  // The content folder that belongs with the program at `exePath`:
  // <its folder>/../share/vantor for an installed program, else the first
  // ancestor of its folder that holds content/ (a build tree). A folder counts
  // when it holds Scenes/Main.json. Empty when there is none.
  static std::string FindContentBeside(const std::string& exePath);
  // The same for this process's own executable (looked up once); empty where
  // it cannot be read.
  static const std::string& FindOwnContent();

  // Why a resource path is refused before any file is looked at ("empty name",
  // "name too long (300 characters)", "outside the content folder", ...); empty
  // for a safe one. Refused: empty names, names of more than kMaxName
  // characters, paths of more than kMaxPath, "..", ".", absolute paths,
  // backslashes, colons and NUL.
  static std::string PathFault(const std::string& path);
  static bool IsSafePath(const std::string& path) { return PathFault(path).empty(); }
  static constexpr size_t kMaxName = 255;  // what a file name can hold
  static constexpr size_t kMaxPath = 512;

  // The file behind a resource path, trying the kind's extensions in order.
  // A refused path logs an error, or when the caller takes the reason in
  // `refused` leaves the line to it: the PathFault, "a link leads out of the
  // content folder", "X.json is a FIFO, not a regular file". A missing one
  // leaves `refused` empty and logs one warning when `warn`.
  static std::optional<std::string> Resolve(const std::string& path, ResourceKind kind, bool warn = true,
                                            std::string* refused = nullptr);

  // Whole text of a data resource (templates, scenes, clips), as Resolve finds it.
  static std::optional<std::string> ReadText(const std::string& path, bool warn = true, std::string* refused = nullptr);

  // A card pack mounted beside the content: its files answer resource paths the
  // content folder does not have (the pack's checker refuses a file that would
  // stand in for one the content has), and its templates are data held in memory.
  struct Mount {
    std::string name;                          // for messages
    std::string folder;                        // the pack folder, links resolved
    std::map<std::string, std::string> texts;  // resource path -> template JSON
  };
  // The current world's mounts, searched in the order they were added.
  static void AddMount(Mount m);
  static void ClearMounts();
  static const std::vector<Mount>& Mounts();
  // Which mount holds `path` (a file of it or a template); null when none does.
  static const Mount* MountOf(const std::string& path, ResourceKind kind);
};

}  // namespace vt
