// Atomic replacement: a writer killed at any instant leaves the old or the new
// file, never a torn one; reads refuse what is too large.
#include "platform/storage/atomic_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "platform/storage/settings_store.h"
#include "platform/storage/temp_folder.h"

namespace {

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
  EXPECT_FALSE(dir.Has("f.json.tmp"));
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
  std::filesystem::create_directories(dir / "f.tmp" / "x");  // the temporary name is taken by a folder
  std::string error;
  EXPECT_FALSE(WriteFileAtomic(path, "new", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(dir.Get("f"), "old");
}

// A child saves two different settings files in turn, as fast as it can, and
// is killed at a random instant; the file it leaves must parse and be one of the two.
TEST(AtomicFile, KillDuringSavingNeverLeavesATornFile) {
  vt::testing::TempFolder dir;
  std::string path = (dir / vt::SettingsStore::kFileName).string();
  vt::SettingsStore::Values a, b;
  for (int i = 0; i < 2000; ++i) {
    a["Key" + std::to_string(i)] = int32_t(i);
    b["Key" + std::to_string(i)] = float(i) + 0.5f;
  }
  const std::string textA = vt::SettingsStore::Serialize(a), textB = vt::SettingsStore::Serialize(b);
  ASSERT_TRUE(WriteFileAtomic(path, textA));

  std::mt19937 rng(12345);
  std::uniform_int_distribution<int> delayUs(200, 20000);
  int seenA = 0, seenB = 0;
  for (int round = 0; round < 40; ++round) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (uint64_t n = 0;; ++n) WriteFileAtomic(path, n % 2 ? textA : textB);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    auto r = ReadFileWhole(path, 1 << 22);
    ASSERT_EQ(r.status, ReadStatus::Ok) << "round " << round;
    vt::SettingsStore::Values back;
    std::vector<std::string> problems;
    ASSERT_TRUE(vt::SettingsStore::Parse(r.bytes, back, problems)) << "round " << round << ": torn file";
    ASSERT_TRUE(r.bytes == textA || r.bytes == textB) << "round " << round;
    (r.bytes == textA ? seenA : seenB)++;
  }
  // The kills landed at different points of the loop, not always before the first rename.
  EXPECT_GT(seenA + seenB, 0);
  EXPECT_GT(seenB, 0);
}

}  // namespace
