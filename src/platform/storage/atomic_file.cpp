// Crash-safe file replacement with POSIX calls (temp + fsync + rename + fsync of the folder).
#include "platform/storage/atomic_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace vt::storage {

namespace {

std::string ErrnoText(const char* what, int err) { return std::string(what) + ": " + std::strerror(err); }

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
  auto fail = [&](const char* what, int err) {
    if (error) *error = ErrnoText(what, err);
    ::unlink(tmp.c_str());
    return false;
  };
  int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) {
    if (error) *error = ErrnoText("open", errno);
    return false;
  }
  int err = 0;
  // mkostemp makes the file private; stored files keep the mode they always had.
  if (::fchmod(fd, 0644) != 0 || !WriteAll(fd, bytes, err)) {
    err = err ? err : errno;
    ::close(fd);
    return fail("write", err);
  }
  if (::fsync(fd) != 0) {
    err = errno;
    ::close(fd);
    return fail("fsync", err);
  }
  if (::close(fd) != 0) return fail("close", errno);
  if (::rename(tmp.c_str(), path.c_str()) != 0) return fail("rename", errno);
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
    r.status = errno == ENOENT || errno == ENOTDIR ? ReadStatus::Missing : ReadStatus::Failed;
    r.error = ErrnoText("open", errno);
    return r;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    r.error = ErrnoText("stat", errno);
    ::close(fd);
    return r;
  }
  if (!S_ISREG(st.st_mode)) {
    r.error = S_ISDIR(st.st_mode) ? "not a file" : "not a regular file";
    ::close(fd);
    return r;
  }
  if (st.st_size < 0 || size_t(st.st_size) > maxBytes) {
    r.status = ReadStatus::TooLarge;
    r.error = "file of " + std::to_string(st.st_size) + " bytes, more than " + std::to_string(maxBytes);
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
      r.error = ErrnoText("read", errno);
      ::close(fd);
      return r;
    }
    if (n == 0) break;
    if (got < r.bytes.size()) {
      got += size_t(n);
    } else {
      if (r.bytes.size() + size_t(n) > maxBytes) {
        r.status = ReadStatus::TooLarge;
        r.error = "file grew past " + std::to_string(maxBytes) + " bytes";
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
