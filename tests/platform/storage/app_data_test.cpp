// The app data folder: where it is by default, reads that see writes not yet
// on the disk, and writes that fail.
// threaded suite: AppDataFolder
// threaded suite: AppDataTest
#include "platform/storage/app_data.h"

#include <gtest/gtest.h>
#include <stdlib.h>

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

class AppDataTest : public ::testing::Test {
 protected:
  AppDataTest() { data().SetFolder((dir / "sub" / "vantor").string()); }
  vt::AppData& data() { return vt::AppData::Get(); }
  vt::testing::TempFolder dir;
  vt::World world;
  vt::LogCapture log;
};

TEST_F(AppDataTest, FolderIsMadeOnFirstWriteAndReadsSeeTheNewestContent) {
  EXPECT_FALSE(data().Exists("a.json"));
  EXPECT_EQ(data().Read("a.json", 100).status, vt::storage::ReadStatus::Missing);
  for (int i = 0; i < 50; ++i) data().WriteSoon("a.json", "v" + std::to_string(i));
  // Whether or not the writer got to it yet, a read sees the last content handed over.
  EXPECT_TRUE(data().Exists("a.json"));
  EXPECT_EQ(data().Read("a.json", 100).bytes, "v49");
  EXPECT_EQ(data().Read("a.json", 2).status, vt::storage::ReadStatus::TooLarge);
  data().Flush();
  EXPECT_EQ(vt::testing::ReadAll(dir / "sub" / "vantor" / "a.json"), "v49");
  EXPECT_EQ(data().writes(), 50);
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(AppDataTest, AFailedWriteKeepsTheContentInMemoryAndSaysSoOnce) {
  dir.Put("sub", "a file where the folder should be");
  EXPECT_FALSE(data().Write("a.json", "one"));
  data().WriteSoon("b.json", "two");
  data().Flush();
  EXPECT_FALSE(data().Write("a.json", "three"));
  EXPECT_EQ(log.Count(vt::LogLevel::Warning), 1);
  EXPECT_TRUE(data().inMemoryOnly());
  EXPECT_EQ(data().Read("a.json", 100).bytes, "three");
  EXPECT_EQ(data().Read("b.json", 100).bytes, "two");
  // Once the folder can be made, the next write lands on the disk.
  std::filesystem::remove(dir / "sub");
  EXPECT_TRUE(data().Write("a.json", "four"));
  EXPECT_EQ(vt::testing::ReadAll(dir / "sub" / "vantor" / "a.json"), "four");
  EXPECT_EQ(log.Count(vt::LogLevel::Warning), 1);
}

TEST_F(AppDataTest, QuittingFinishesEveryWriteHandedOver) {
  vt::testing::TempFolder other;
  {
    vt::World inner;
    vt::AppData::Get().SetFolder(other.str());
    for (int i = 0; i < 5; ++i)
      vt::AppData::Get().WriteSoon("f" + std::to_string(i), std::string(100000, char('a' + i)));
  }
  for (int i = 0; i < 5; ++i) EXPECT_EQ(other.Get("f" + std::to_string(i)), std::string(100000, char('a' + i)));
}

}  // namespace
