// Crash-safe file replacement with POSIX calls (temp + fsync + rename + fsync of the folder).
#include "platform/storage/atomic_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace vt::storage {

namespace {

std::string CannotBe(const char* done, int err) {
  return std::string("cannot be ") + done + " (" + std::strerror(err) + ")";
}
std::string TooLargeText(size_t size, size_t maxBytes) {
  return "is too large (" + std::to_string(size) + " bytes, more than " + std::to_string(maxBytes) + ")";
}

bool WriteAll(int fd, std::string_view bytes, int& err) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      return false;
    }
    p += n;
    left -= size_t(n);
  }
  return true;
}

std::string FolderOf(const std::string& path) {
  std::filesystem::path p(path);
  auto parent = p.parent_path();
  return parent.empty() ? std::string(".") : parent.string();
}

}  // namespace

bool WriteFileAtomic(const std::string& path, std::string_view bytes, std::string* error) {
  // A temporary name of this write's own, made with O_EXCL: it never follows a
  // link planted beside the target nor reuses an existing file, and two writers
  // of one target (two instances on one data folder) never share one, so each
  // rename puts a whole file in place.
  std::string tmp = path + ".tmp.XXXXXX";
  auto fail = [&](int err) {
    if (error) *error = CannotBe("written", err);
    ::unlink(tmp.c_str());
    return false;
  };
  int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) {
    if (error) *error = CannotBe("written", errno);
    return false;
  }
  int err = 0;
  // mkostemp makes the file private; stored files keep the mode they always had.
  if (::fchmod(fd, 0644) != 0 || !WriteAll(fd, bytes, err)) {
    err = err ? err : errno;
    ::close(fd);
    return fail(err);
  }
  if (::fsync(fd) != 0) {
    err = errno;
    ::close(fd);
    return fail(err);
  }
  if (::close(fd) != 0) return fail(errno);
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    err = errno;
    fail(err);
    // A folder where the file belongs is the one cause worth its own words.
    if (error && err == EISDIR) *error = "is a directory";
    return false;
  }
  // The rename itself is durable only once the folder's entry is on the disk.
  int dfd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

ReadResult ReadFileWhole(const std::string& path, size_t maxBytes) {
  ReadResult r;
  // O_NONBLOCK: opening a FIFO (or a link to one) put where a stored file
  // belongs must not wait for a writer that never comes. Reads of a regular
  // file ignore the flag.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    // No file, or no folder on the way to it: either way nothing is stored there.
    bool missing = errno == ENOENT || errno == ENOTDIR;
    r.status = missing ? ReadStatus::Missing : ReadStatus::Failed;
    r.error = missing ? std::string("does not exist") : CannotBe("read", errno);
    return r;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    r.error = CannotBe("read", errno);
    ::close(fd);
    return r;
  }
  if (!S_ISREG(st.st_mode)) {
    r.error = S_ISDIR(st.st_mode) ? "is a directory" : "is not a regular file";
    ::close(fd);
    return r;
  }
  if (st.st_size < 0 || size_t(st.st_size) > maxBytes) {
    r.status = ReadStatus::TooLarge;
    r.error = TooLargeText(size_t(st.st_size), maxBytes);
    ::close(fd);
    return r;
  }
  r.bytes.resize(size_t(st.st_size));
  size_t got = 0;
  // Read to the end even if the file grew since fstat, but never past the cap.
  char buf[4096];
  for (;;) {
    ssize_t n =
        got < r.bytes.size() ? ::read(fd, r.bytes.data() + got, r.bytes.size() - got) : ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      r.error = CannotBe("read", errno);
      ::close(fd);
      return r;
    }
    if (n == 0) break;
    if (got < r.bytes.size()) {
      got += size_t(n);
    } else {
      if (r.bytes.size() + size_t(n) > maxBytes) {
        r.status = ReadStatus::TooLarge;
        r.error = TooLargeText(r.bytes.size() + size_t(n), maxBytes);
        ::close(fd);
        return r;
      }
      r.bytes.append(buf, size_t(n));
      got += size_t(n);
    }
  }
  r.bytes.resize(got);
  ::close(fd);
  r.status = ReadStatus::Ok;
  return r;
}

namespace {

// Renames without ever replacing `to`; where the file system cannot say so in
// one call, a hard link does the same for a plain file.
bool MoveNoReplace(const std::string& from, const std::string& to, int& err) {
#if defined(__EMSCRIPTEN__)
  // The web's file system has neither renameat2 nor hard links, and belongs to
  // this page alone: nothing can make `to` between the look and the rename.
  struct stat st {};
  if (::lstat(to.c_str(), &st) == 0) {
    err = EEXIST;
    return false;
  }
  if (::rename(from.c_str(), to.c_str()) == 0) return true;
  err = errno;
  return false;
#else
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  err = errno;
  if (err != EINVAL && err != ENOSYS) return false;
#endif
  if (::link(from.c_str(), to.c_str()) != 0) {
    err = errno;
    return false;
  }
  ::unlink(from.c_str());
  return true;
}

}  // namespace

bool KeepAside(const std::string& path, int copies, std::string* error) {
  if (copies < 1) copies = 1;
  auto copy = [&](int i) { return i == 0 ? path + ".bad" : path + ".bad." + std::to_string(i); };
  // The oldest goes to make room; a folder planted in its place stays, and
  // then no copy moves on (none is written over) and `path` stays too.
  const std::string oldest = copy(copies - 1);
  struct stat st {};
  if (::lstat(oldest.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) ::unlink(oldest.c_str());
  int err = 0;
  for (int i = copies - 2; i >= 0; --i) MoveNoReplace(copy(i), copy(i + 1), err);
  if (!MoveNoReplace(path, copy(0), err)) {
    if (error) *error = std::strerror(err);
    return false;
  }
  return true;
}

void RemoveStaleTemporaries(const std::string& dir) {
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator(dir, ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec)) {
    // NAME.tmp.XXXXXX, as WriteFileAtomic makes them.
    const std::string name = it->path().filename().string();
    constexpr size_t kSuffix = 11;  // ".tmp." and six letters or digits
    if (name.size() <= kSuffix || name.compare(name.size() - kSuffix, 5, ".tmp.") != 0) continue;
    bool random = true;
    for (size_t i = name.size() - 6; i < name.size(); ++i) random &= std::isalnum((unsigned char)name[i]) != 0;
    if (!random || it->symlink_status(ec).type() != std::filesystem::file_type::regular) continue;
    ::unlink(it->path().c_str());
  }
}

bool MakeFolders(const std::string& dir, std::string* error) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    if (error) *error = ec.message();
    return false;
  }
  if (!std::filesystem::is_directory(dir, ec)) {
    if (error) *error = "not a folder";
    return false;
  }
  return true;
}

}  // namespace vt::storage
