// What a process's resident memory is made of, from /proc/PID/smaps: resident
// kilobytes summed by kind of mapping (LLVM, the GL driver, other libraries,
// files of content, the heap, anonymous memory...) and the largest mappings.
// The software GL driver keeps texture storage in ordinary allocations, so it
// shows in the heap and anonymous maps together with decoded pictures and buffers.
#pragma once

#include <sys/types.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace vt::bench {

struct MemoryPicture {
  double rssMb = 0;
  std::vector<std::pair<std::string, double>> kinds;    // MB by kind, largest first
  std::vector<std::pair<std::string, double>> largest;  // the largest mappings, MB
};

inline std::string MappingKind(const std::string& path) {
  auto has = [&](const char* s) { return path.find(s) != std::string::npos; };
  if (path.empty()) return "anonymous maps (blocks allocated alone, threads' malloc arenas, thread stacks)";
  if (path == "[heap]") return "heap (the main malloc arena: GL texture storage, pictures, buffers...)";
  if (has("libLLVM")) return "LLVM (shader compiler of the software GL driver)";
  if (has("/dri/") || has("libgallium") || has("swrast") || has("_mesa") || has("libglapi")) return "GL driver (Mesa)";
  if (has("libavcodec") || has("libavformat") || has("libavutil") || has("libswscale") || has("libswresample"))
    return "video libraries";
  if (has(".ttf") || has(".otf") || has(".ttc") || has("/content/")) return "content files (fonts...)";
  if (has("/dev/shm") || has("memfd:") || has("SYSV") || has("(deleted)")) return "shared memory";
  if (has(".so")) return "other libraries";
  if (path[0] == '[') return "other (" + path + ")";
  return "other files";
}

// Empty (rssMb 0) when the process is gone or its map cannot be read.
inline MemoryPicture ReadMemoryPicture(pid_t pid, size_t largestCount = 8) {
  MemoryPicture pic;
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps");
  if (!in) return pic;
  std::map<std::string, double> kinds;
  std::map<std::string, double> byPath;  // the same file's mappings together
  std::string line, path, range;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    // A mapping's head: "start-end perms offset dev inode [path]"; its fields start with a capital.
    bool head = std::isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') < line.find(' ');
    if (head) {
      std::istringstream s(line);
      std::string perms, offset, dev, inode;
      s >> range >> perms >> offset >> dev >> inode;
      std::getline(s, path);
      path.erase(0, path.find_first_not_of(' '));
      continue;
    }
    if (line.rfind("Rss:", 0) == 0) {
      double kb = std::strtod(line.c_str() + 4, nullptr);
      double mb = kb / 1024.0;
      pic.rssMb += mb;
      kinds[MappingKind(path)] += mb;
      // Files by name; each anonymous block alone, by its address range. glibc
      // puts a thread's malloc arena at a 64 MiB boundary.
      std::string name = path;
      if (path.empty()) {
        unsigned long long start = std::strtoull(range.c_str(), nullptr, 16);
        name = "anonymous " + range + (start % (64ull << 20) == 0 ? " (a thread's malloc arena)" : "");
      }
      byPath[name] += mb;
    }
  }
  for (auto& k : kinds) pic.kinds.emplace_back(k.first, k.second);
  for (auto& p : byPath) pic.largest.emplace_back(p.first, p.second);
  auto bigger = [](const auto& a, const auto& b) { return a.second > b.second; };
  std::sort(pic.kinds.begin(), pic.kinds.end(), bigger);
  std::sort(pic.largest.begin(), pic.largest.end(), bigger);
  if (pic.largest.size() > largestCount) pic.largest.resize(largestCount);
  return pic;
}

inline void PrintMemoryPicture(const MemoryPicture& pic, const char* title) {
  std::printf("%s: %.1f MB resident\n", title, pic.rssMb);
  for (const auto& [kind, mb] : pic.kinds)
    if (mb >= 0.5) std::printf("  %7.1f MB  %s\n", mb, kind.c_str());
  std::printf("  largest mappings:\n");
  for (const auto& [path, mb] : pic.largest) std::printf("  %7.1f MB  %s\n", mb, path.c_str());
}

}  // namespace vt::bench
