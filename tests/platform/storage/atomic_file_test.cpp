// Atomic replacement: a writer killed at any instant leaves the old or the new
// file, never a torn one; reads refuse what is too large or not a plain file.
// threaded suite: AtomicFileWriters
#include "platform/storage/atomic_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/storage/settings_store.h"
#include "support/file_size_limit.h"
#include "support/temp_folder.h"

namespace {

using vt::storage::KeepAside;
using vt::storage::ReadFileWhole;
using vt::storage::ReadStatus;
using vt::storage::WriteFileAtomic;

TEST(AtomicFile, ReplacesAndReadsBack) {
  vt::testing::TempFolder dir;
  std::string path = (dir / "f.json").string();
  ASSERT_TRUE(WriteFileAtomic(path, "first"));
  ASSERT_TRUE(WriteFileAtomic(path, "second, longer"));
  auto r = ReadFileWhole(path, 100);
  EXPECT_EQ(r.status, ReadStatus::Ok);
  EXPECT_EQ(r.bytes, "second, longer");
  EXPECT_TRUE(dir.NamesContaining(".tmp").empty());
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST(AtomicFile, ReadStatuses) {
  vt::testing::TempFolder dir;
  dir.Put("ten", "0123456789");
  dir.Put("empty", "");
  struct Case {
    std::string path;
    size_t cap;
    ReadStatus status;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {(dir / "ten").string(), 10, ReadStatus::Ok, "0123456789"},
      {(dir / "ten").string(), 9, ReadStatus::TooLarge, ""},
      {(dir / "empty").string(), 9, ReadStatus::Ok, ""},
      {(dir / "missing").string(), 9, ReadStatus::Missing, ""},
      {dir.str(), 9, ReadStatus::Failed, ""},                          // a folder is not a file
      {(dir / "ten" / "below").string(), 9, ReadStatus::Missing, ""},  // a file in place of a folder
  };
  for (const auto& c : cases) {
    auto r = ReadFileWhole(c.path, c.cap);
    EXPECT_EQ(r.status, c.status) << c.path << " " << c.cap;
    EXPECT_EQ(r.bytes, c.bytes) << c.path;
    EXPECT_EQ(r.error.empty(), c.status == ReadStatus::Ok) << c.path;
  }
}

TEST(AtomicFile, FailedWriteLeavesTheOldFile) {
  vt::testing::TempFolder dir;
  std::string path = (dir / "f").string();
  ASSERT_TRUE(WriteFileAtomic(path, "old"));
  // A file size limit stands in for a full disk: the write fails part way.
  std::string error;
  bool wrote;
  {
    vt::testing::FileSizeLimit full(2);
    wrote = WriteFileAtomic(path, "new, and longer than the limit", &error);
  }
  EXPECT_FALSE(wrote);
  EXPECT_EQ(error, "cannot be written (File too large)");
  EXPECT_EQ(dir.Get("f"), "old");
  EXPECT_TRUE(dir.NamesContaining(".tmp").empty());
}

// Links planted beside the target, at the name a temporary file once had or at
// the target itself, are never written through: the file they lead to keeps
// its bytes, and the target becomes a plain file of its own.
TEST(AtomicFile, PlantedLinksAreNeverWrittenThrough) {
  vt::testing::TempFolder dir;
  dir.Put("victim", "keep me");
  const std::string victim = dir.File("victim");
  for (const char* planted : {"f.tmp", "f"}) {
    SCOPED_TRACE(planted);
    std::filesystem::remove(dir / "f.tmp");
    std::filesystem::remove(dir / "f");
    std::filesystem::create_symlink(victim, dir / planted);
    ASSERT_TRUE(WriteFileAtomic(dir.File("f"), "new"));
    EXPECT_EQ(dir.Get("victim"), "keep me");
    EXPECT_FALSE(std::filesystem::is_symlink(dir / "f"));
    EXPECT_EQ(dir.Get("f"), "new");
  }
}

// A FIFO (or a link to one) where a stored file belongs is refused at once,
// instead of blocking the start until some writer opens it.
TEST(AtomicFile, AFifoIsRefusedWithoutWaiting) {
  vt::testing::TempFolder dir;
  const std::string fifo = dir.File("settings.json");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  std::filesystem::create_symlink(fifo, dir / "link.json");
  for (const std::string& path : {fifo, dir.File("link.json")}) {
    auto read = std::async(std::launch::async, [path] { return ReadFileWhole(path, 100); });
    if (read.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      // Free the blocked reader so the test can end, then fail.
      int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) ::close(fd);
      read.wait();
      ADD_FAILURE() << path << ": the read blocked on the FIFO";
      continue;
    }
    auto r = read.get();
    EXPECT_EQ(r.status, ReadStatus::Failed) << path;
    EXPECT_EQ(r.error, "is not a regular file") << path;
  }
}

// What a refused read or write says follows the file's name: "settings.json is a directory".
TEST(AtomicFile, ErrorsSayWhatIsWrongWithTheFile) {
  vt::testing::TempFolder dir;
  std::filesystem::create_directories(dir / "folder.json" / "inner");
  dir.Put("big.json", "0123456789");
  dir.Put("locked.json", "{}");
  std::filesystem::permissions(dir / "locked.json", std::filesystem::perms::none);
  auto read = [&](const char* name) { return ReadFileWhole(dir.File(name), 9).error; };
  auto write = [&](const char* name) {
    std::string error;
    EXPECT_FALSE(WriteFileAtomic(dir.File(name), "{}", &error)) << name;
    return error;
  };
  EXPECT_EQ(read("folder.json"), "is a directory");
  EXPECT_EQ(read("big.json"), "is too large (10 bytes, more than 9)");
  EXPECT_EQ(read("missing.json"), "does not exist");
  EXPECT_EQ(write("folder.json"), "is a directory");
  EXPECT_TRUE(std::filesystem::is_directory(dir / "folder.json" / "inner"));
  EXPECT_TRUE(dir.NamesContaining(".tmp").empty());
  if (::geteuid() == 0) GTEST_SKIP() << "running as root: permissions refuse nothing";
  EXPECT_EQ(read("locked.json"), "cannot be read (Permission denied)");
  std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  EXPECT_EQ(write("new.json"), "cannot be written (Permission denied)");
  std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all);
}

// Every damaged copy is kept, newest as NAME.bad, up to the bound; none is
// ever written over, not even when something planted blocks the row.
TEST(AtomicFile, KeepAsideKeepsTheNewestCopiesUpToTheBound) {
  vt::testing::TempFolder dir;
  const std::string path = dir.File("s.json");
  auto copy = [&](int i) { return i == 0 ? std::string("s.json.bad") : "s.json.bad." + std::to_string(i); };
  for (int n = 0; n < 13; ++n) {
    dir.Put("s.json", "copy " + std::to_string(n));
    ASSERT_TRUE(KeepAside(path, 10)) << n;
    EXPECT_FALSE(dir.Has("s.json"));
  }
  for (int i = 0; i < 10; ++i) EXPECT_EQ(dir.Get(copy(i)), "copy " + std::to_string(12 - i)) << copy(i);
  EXPECT_FALSE(dir.Has(copy(10)));

  // A folder where the oldest copy goes: nothing moves and the file stays.
  std::filesystem::remove(dir / copy(9));
  std::filesystem::create_directories(dir / copy(9) / "inner");
  dir.Put("s.json", "newest");
  std::string error;
  EXPECT_FALSE(KeepAside(path, 10, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(dir.Get("s.json"), "newest");
  for (int i = 0; i < 9; ++i) EXPECT_EQ(dir.Get(copy(i)), "copy " + std::to_string(12 - i)) << copy(i);

  // A link planted as a copy is moved as a link; what it leads to is untouched.
  vt::testing::TempFolder other;
  dir.Clear();
  other.Put("victim", "keep me");
  std::filesystem::create_symlink(other / "victim", dir / "s.json.bad");
  dir.Put("s.json", "damaged");
  ASSERT_TRUE(KeepAside(path, 10));
  EXPECT_EQ(dir.Get("s.json.bad"), "damaged");
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "s.json.bad.1"));
  EXPECT_EQ(other.Get("victim"), "keep me");
}

// Two writers of one target (two instances on one data folder) never tear it:
// every read while they run sees one of their whole files.
TEST(AtomicFileWriters, TwoWritersNeverTearTheFile) {
  vt::testing::TempFolder dir;
  const std::string path = dir.File("sizesettings.json");
  const std::string a = R"({"sizeA":0.9,"sizeB":1.0})", b = R"({"sizeA":0.25,"sizeB":1.125,"more":true})";
  ASSERT_TRUE(WriteFileAtomic(path, a));
  std::atomic<int> failures{0};
  auto writer = [&](const std::string& bytes) {
    for (int i = 0; i < 300; ++i)
      if (!WriteFileAtomic(path, bytes)) ++failures;
  };
  std::thread wa(writer, a), wb(writer, b);
  int reads = 0, torn = 0;
  for (; reads < 2000; ++reads) {
    auto r = ReadFileWhole(path, 1000);
    if (r.status != ReadStatus::Ok || (r.bytes != a && r.bytes != b)) ++torn;
  }
  wa.join();
  wb.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(torn, 0) << "of " << reads << " reads";
  EXPECT_TRUE(dir.NamesContaining(".tmp").empty());
}

// A child saves three different settings files in turn, as fast as it can,
// telling the parent after each save; it is killed at a random instant after
// 0, 1 or 2 of them. The file it leaves must parse and be the last save it
// finished or the one it was making, never an older one nor a torn one.
TEST(AtomicFile, KillDuringSavingLeavesTheLastOrTheNextSaveWhole) {
  vt::testing::TempFolder dir;
  std::string path = (dir / vt::SettingsStore::kFileName).string();
  vt::SettingsStore::Values first;
  std::vector<vt::SettingsStore::Values> values(3);
  for (int i = 0; i < 2000; ++i) {
    first["Key" + std::to_string(i)] = int32_t(-i);
    values[0]["Key" + std::to_string(i)] = int32_t(i);
    values[1]["Key" + std::to_string(i)] = float(i) + 0.5f;
    values[2]["Key" + std::to_string(i)] = float(i) + 0.25f;
  }
  const std::string before = vt::SettingsStore::Serialize(first);
  std::vector<std::string> texts;
  for (auto& v : values) texts.push_back(vt::SettingsStore::Serialize(v));
  // Save n writes texts[n % 3]; "save -1" is what was there before the child.
  auto saved = [&](long n) -> const std::string& { return n < 0 ? before : texts[size_t(n % 3)]; };

  std::mt19937 rng(12345);
  std::uniform_int_distribution<int> delayUs(0, 5000);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_TRUE(WriteFileAtomic(path, before));
    int done[2];
    ASSERT_EQ(pipe(done), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(done[0]);
      for (long n = 0;; ++n) {
        WriteFileAtomic(path, saved(n));
        const char one = 1;
        if (write(done[1], &one, 1) != 1) _exit(1);
      }
    }
    close(done[1]);
    // Wait for the round's number of finished saves (the child's own pace decides when).
    long finished = 0;
    const long wanted = round % 3;
    char buf[256];
    while (finished < wanted) {
      ssize_t n = read(done[0], buf, 1);
      ASSERT_EQ(n, 1) << "the child stopped saving";
      ++finished;
    }
    // The instant of the kill, picked at random within the next saves: what the
    // test varies, not a wait for anything.
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    for (ssize_t n; (n = read(done[0], buf, sizeof buf)) > 0;) finished += n;
    close(done[0]);

    auto r = ReadFileWhole(path, 1 << 22);
    ASSERT_EQ(r.status, ReadStatus::Ok);
    vt::SettingsStore::Values back;
    std::vector<std::string> problems;
    ASSERT_TRUE(vt::SettingsStore::Parse(r.bytes, back, problems)) << "torn file";
    // The save it finished last, or the one it was making (renamed before it could tell).
    EXPECT_TRUE(r.bytes == saved(finished - 1) || r.bytes == saved(finished))
        << finished << " saves finished; the file is none of the two it can be";
  }
}

}  // namespace
