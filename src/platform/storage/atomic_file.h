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

// Error texts of reads and writes say what is wrong with the file in words
// that follow its name: "is a directory", "cannot be read (Permission denied)".

// Replaces `path` with `bytes`. On failure `error` says why and the old file
// is untouched.
bool WriteFileAtomic(const std::string& path, std::string_view bytes, std::string* error = nullptr);

enum class ReadStatus { Ok, Missing, TooLarge, Failed };

struct ReadResult {
  ReadStatus status = ReadStatus::Failed;
  std::string bytes;
  std::string error;  // for Missing, TooLarge and Failed
};

// Reads the whole file, refusing one larger than `maxBytes`.
ReadResult ReadFileWhole(const std::string& path, size_t maxBytes);

// Keeps a damaged file aside under a name of its own: `path` becomes
// PATH.bad; earlier copies move on to PATH.bad.1, PATH.bad.2 ... and the
// oldest beyond `copies` in all is dropped, so PATH.bad is always the newest.
// No copy is ever written over. False with `error` set when `path` stays.
bool KeepAside(const std::string& path, int copies, std::string* error = nullptr);

// Removes what writes killed part way left in `dir`: regular files named
// NAME.tmp.XXXXXX. Only safe while no other writer uses the folder.
void RemoveStaleTemporaries(const std::string& dir);

// Creates the folder and its parents; false with `error` set when it cannot.
bool MakeFolders(const std::string& dir, std::string* error = nullptr);

}  // namespace vt::storage
