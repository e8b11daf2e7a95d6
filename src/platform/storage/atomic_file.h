// Whole-file reads and crash-safe whole-file writes: a write goes to a temporary
// file beside the target, is flushed to the disk, renamed over the target and
// the folder is flushed too, so after a kill or power loss at any instant the
// target holds either its old or its new content, never a torn or empty one.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vt::storage {

// Replaces `path` with `bytes`. On failure `error` says why (errno text) and
// the old file is untouched.
bool WriteFileAtomic(const std::string& path, std::string_view bytes, std::string* error = nullptr);

enum class ReadStatus { Ok, Missing, TooLarge, Failed };

struct ReadResult {
  ReadStatus status = ReadStatus::Failed;
  std::string bytes;
  std::string error;  // for TooLarge and Failed
};

// Reads the whole file, refusing one larger than `maxBytes`.
ReadResult ReadFileWhole(const std::string& path, size_t maxBytes);

// Creates the folder and its parents; false with `error` set when it cannot.
bool MakeFolders(const std::string& dir, std::string* error = nullptr);

}  // namespace vt::storage
