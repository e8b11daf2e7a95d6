// The app data folder: where it is by default, reads that see writes not yet
// on the disk, writes that fail, and two instances on one folder.
// threaded suite: AppDataFolder
// threaded suite: AppDataTest
// threaded suite: AppDataLock
#include "platform/storage/app_data.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "support/temp_folder.h"

namespace {

// Sets or clears an environment variable for the test's lifetime.
class Env {
 public:
  Env(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~Env() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(AppDataFolder, DefaultFollowsTheUsersDataFolder) {
  struct Case {
    const char* xdg;
    const char* home;
    std::string folder;
  };
  const std::vector<Case> cases = {
      {"/data/me", "/home/me", "/data/me/vantor"},
      {nullptr, "/home/me", "/home/me/.local/share/vantor"},
      {"relative/dir", "/home/me", "/home/me/.local/share/vantor"},  // only an absolute one counts
      {"", "/home/me", "/home/me/.local/share/vantor"},
      {nullptr, nullptr, ""},
  };
  for (const auto& c : cases) {
    Env xdg("XDG_DATA_HOME", c.xdg), home("HOME", c.home);
    EXPECT_EQ(vt::AppData::DefaultFolder(), c.folder) << (c.xdg ? c.xdg : "-") << " " << (c.home ? c.home : "-");
  }
}

constexpr size_t kMax = 1 << 20;

class AppDataTest : public ::testing::Test {
 protected:
  AppDataTest() { data().SetFolder((dir / "sub" / "vantor").string()); }
  vt::AppData& data() { return vt::AppData::Get(); }
  vt::testing::TempFolder dir;
  vt::World world;
  vt::LogCapture log;
};

TEST_F(AppDataTest, FolderIsMadeOnFirstUseAndReadsSeeTheNewestContent) {
  EXPECT_FALSE(data().Exists("a.json"));
  EXPECT_EQ(data().Read("a.json", 100).status, vt::storage::ReadStatus::Missing);
  EXPECT_TRUE(std::filesystem::is_directory(dir / "sub" / "vantor"));
  for (int i = 0; i < 50; ++i) data().WriteSoon("a.json", "v" + std::to_string(i), kMax);
  // Whether or not the writer got to it yet, a read sees the last content handed over.
  EXPECT_TRUE(data().Exists("a.json"));
  EXPECT_EQ(data().Read("a.json", 100).bytes, "v49");
  EXPECT_EQ(data().Read("a.json", 2).status, vt::storage::ReadStatus::TooLarge);
  data().Flush();
  EXPECT_EQ(vt::testing::ReadAll(dir / "sub" / "vantor" / "a.json"), "v49");
  EXPECT_EQ(data().writes(), 50);
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(AppDataTest, AFailedWriteKeepsTheContentInMemoryAndSaysSoOnceAFile) {
  dir.Put("sub", "a file where the folder should be");
  EXPECT_FALSE(data().Write("a.json", "one", kMax));
  data().WriteSoon("b.json", "two", kMax);
  data().Flush();
  EXPECT_FALSE(data().Write("a.json", "three", kMax));
  ASSERT_EQ(log.lines().size(), 2u);
  EXPECT_EQ(log.lines()[0].text,
            "app data: a.json cannot be written (its folder cannot be made: Not a directory); its new content is kept "
            "in memory for this run");
  EXPECT_NE(log.lines()[1].text.find("app data: b.json cannot be written"), std::string::npos);
  EXPECT_TRUE(data().inMemoryOnly());
  EXPECT_EQ(data().Read("a.json", 100).bytes, "three");
  EXPECT_EQ(data().Read("b.json", 100).bytes, "two");
  // Once the folder can be made, the next write lands on the disk.
  std::filesystem::remove(dir / "sub");
  EXPECT_TRUE(data().Write("a.json", "four", kMax));
  EXPECT_EQ(vt::testing::ReadAll(dir / "sub" / "vantor" / "a.json"), "four");
  EXPECT_EQ(log.lines().size(), 2u);
}

// What a failed write says: the file's name and the cause, never only the folder's.
TEST_F(AppDataTest, AFailedWriteNamesTheFileAndTheCause) {
  struct Case {
    const char* what;
    std::function<void(const std::filesystem::path& folder)> make;
    std::string line;
    bool needsNonRoot;
  };
  const std::vector<Case> cases = {
      {"a directory in its place", [](auto& f) { std::filesystem::create_directories(f / "s.json" / "inner"); },
       "app data: s.json is a directory; its new content is kept in memory for this run", false},
      {"a folder that cannot be written",
       [](auto& f) {
         std::filesystem::permissions(f, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
       },
       "app data: s.json cannot be written (Permission denied); its new content is kept in memory for this run", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Root writes any folder: the cases that need a refusal come last and are skipped.
    if (c.needsNonRoot && ::geteuid() == 0) GTEST_SKIP() << "running as root: permissions refuse nothing";
    vt::testing::TempFolder d;
    const auto folder = d / "vantor";
    std::filesystem::create_directories(folder);
    vt::AppData a;
    a.SetFolder(folder.string());
    EXPECT_EQ(a.Read("s.json", 100).status, vt::storage::ReadStatus::Missing);  // takes the lock first
    c.make(folder);
    vt::LogCapture lines;
    EXPECT_FALSE(a.Write("s.json", "{}", kMax));
    a.WriteSoon("s.json", "{} again", kMax);
    a.Flush();
    ASSERT_EQ(lines.lines().size(), 1u);
    EXPECT_EQ(lines.lines()[0].text, c.line);
    EXPECT_EQ(a.Read("s.json", 100).bytes, "{} again");
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
  }
}

// A content the next launch would refuse to read is never written: the old file stays.
TEST_F(AppDataTest, AContentLargerThanItsReadLimitIsNeverWritten) {
  ASSERT_TRUE(data().Write("a.json", "0123456789", 10));
  EXPECT_FALSE(data().Write("a.json", "0123456789+", 10));
  data().WriteSoon("a.json", std::string(2000, 'x'), 10);
  data().Flush();
  EXPECT_EQ(vt::testing::ReadAll(dir / "sub" / "vantor" / "a.json"), "0123456789");
  EXPECT_EQ(data().Read("a.json", 10).bytes, "0123456789");
  ASSERT_EQ(log.lines().size(), 1u);  // once for the file
  EXPECT_EQ(log.lines()[0].text,
            "app data: a.json not written: its new content of 11 bytes is more than the 10 it may hold to be read "
            "back; the previous file is kept");
  EXPECT_TRUE(dir.NamesContaining(".tmp").empty());
  EXPECT_TRUE(data().Write("a.json", "small", 10));
  EXPECT_EQ(vt::testing::ReadAll(dir / "sub" / "vantor" / "a.json"), "small");
}

// The headless runner's writes: done, and any failure logged, before WriteSoon returns.
TEST_F(AppDataTest, SynchronousWritesAreDoneAndReportedWhereAsked) {
  data().SetSynchronous(true);
  data().WriteSoon("a.json", "now", kMax);
  EXPECT_EQ(vt::testing::ReadAll(dir / "sub" / "vantor" / "a.json"), "now");
  std::filesystem::create_directories(dir / "sub" / "vantor" / "b.json");
  data().WriteSoon("b.json", "never", kMax);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].text, "app data: b.json is a directory; its new content is kept in memory for this run");
}

TEST_F(AppDataTest, QuittingFinishesEveryWriteHandedOver) {
  vt::testing::TempFolder other;
  {
    vt::World inner;
    vt::AppData::Get().SetFolder(other.str());
    for (int i = 0; i < 5; ++i)
      vt::AppData::Get().WriteSoon("f" + std::to_string(i), std::string(100000, char('a' + i)), kMax);
  }
  for (int i = 0; i < 5; ++i) EXPECT_EQ(other.Get("f" + std::to_string(i)), std::string(100000, char('a' + i)));
}

// Two instances on one folder: the lock is per open file, so two in one
// process exclude each other as two processes do.
TEST(AppDataLock, ASecondInstanceReadsEverythingAndWritesNothing) {
  vt::testing::TempFolder dir;
  dir.Put("a.json", "stored");
  dir.Put("bad.json", "damaged");
  std::optional<vt::AppData> first;
  first.emplace();
  first->SetFolder(dir.str());
  EXPECT_FALSE(first->readOnly());
  vt::LogCapture log;
  {
    vt::AppData second;
    second.SetFolder(dir.str());
    EXPECT_EQ(second.Read("a.json", 100).bytes, "stored");
    EXPECT_TRUE(second.readOnly());
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].text.find("another instance holds '" + dir.str() + "' (vantor.lock)"), std::string::npos)
        << log.lines()[0].text;
    // Its changes last for its run; the disk keeps the first instance's files.
    EXPECT_FALSE(second.Write("a.json", "second's", kMax));
    second.WriteSoon("c.json", "new", kMax);
    second.Flush();
    std::string why;
    EXPECT_EQ(second.KeepAside("bad.json", why), "");
    EXPECT_EQ(why, "this instance writes no stored file");
    EXPECT_EQ(second.Read("a.json", 100).bytes, "second's");
    EXPECT_TRUE(second.Exists("c.json"));
    EXPECT_EQ(dir.Get("a.json"), "stored");
    EXPECT_EQ(dir.Get("bad.json"), "damaged");
    EXPECT_FALSE(dir.Has("c.json"));
    EXPECT_FALSE(dir.Has("bad.json.bad"));
    EXPECT_TRUE(dir.NamesContaining(".tmp").empty());
    // The first still writes.
    EXPECT_TRUE(first->Write("a.json", "first's", kMax));
    EXPECT_EQ(dir.Get("a.json"), "first's");
  }
  EXPECT_EQ(log.lines().size(), 1u);
  // Once the first quits, the next instance writes.
  first.reset();
  vt::AppData third;
  third.SetFolder(dir.str());
  EXPECT_FALSE(third.readOnly());
  EXPECT_TRUE(third.Write("a.json", "third's", kMax));
  EXPECT_EQ(dir.Get("a.json"), "third's");
  EXPECT_EQ(log.lines().size(), 1u);
}

// A killed writer leaves its temporary file; the instance holding the lock
// removes such files, one without the lock leaves them (they may be a live write's).
TEST(AppDataLock, OnlyTheLockHolderRemovesWhatAKilledWriteLeft) {
  vt::testing::TempFolder dir;
  dir.Put("victim", "keep me");
  const std::vector<std::string> stale = {"settings.json.tmp.Ab12Cd", "imageData.dat.tmp.XXXXXX"};
  const std::vector<std::string> kept = {"settings.json.tmp", "a.tmp.abc", "notes.tmp.Ab12C!", "settings.json",
                                         "settings.json.tmp.Ab12Cd.bad"};
  auto plant = [&] {
    for (auto& n : stale) dir.Put(n, "half a write");
    for (auto& n : kept) dir.Put(n, "mine");
    std::filesystem::create_directories(dir / "dir.tmp.ABCDEF");
    std::filesystem::create_symlink(dir / "victim", dir / "link.tmp.ABCDEF");
  };
  plant();
  vt::AppData first;
  first.SetFolder(dir.str());
  EXPECT_FALSE(first.readOnly());
  for (auto& n : stale) EXPECT_FALSE(dir.Has(n)) << n;
  for (auto& n : kept) EXPECT_EQ(dir.Get(n), "mine") << n;
  EXPECT_TRUE(std::filesystem::is_directory(dir / "dir.tmp.ABCDEF"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.tmp.ABCDEF"));
  EXPECT_EQ(dir.Get("victim"), "keep me");

  for (auto& n : stale) dir.Put(n, "a live write");
  vt::LogCapture log;
  vt::AppData second;
  second.SetFolder(dir.str());
  EXPECT_TRUE(second.readOnly());
  for (auto& n : stale) EXPECT_EQ(dir.Get(n), "a live write") << n;
}

}  // namespace
