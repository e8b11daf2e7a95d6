// The settings store: its file format, when it writes, and what it does with
// bad files and folders it cannot write.
// threaded suite: SettingsStoreTest
#include "platform/storage/settings_store.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "support/file_size_limit.h"
#include "support/temp_folder.h"

namespace {

using vt::SettingsStore;
using Values = SettingsStore::Values;

TEST(SettingsStoreFormat, SerializesCompactSortedAndKeepsKinds) {
  Values v{{"b", 1.0f}, {"a", int32_t(1)}, {"c", 0.7f}, {"d", -2.5e-7f}, {"q\"uote", int32_t(-3)}};
  std::string text = SettingsStore::Serialize(v);
  EXPECT_EQ(text, R"({"a":1,"b":1.0,"c":0.7,"d":-2.5e-07,"q\"uote":-3})");
  Values back;
  std::vector<std::string> problems;
  ASSERT_TRUE(SettingsStore::Parse(text, back, problems));
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(back, v);  // same kinds, bit-identical floats
}

TEST(SettingsStoreFormat, FloatsReadBackBitForBit) {
  for (float f : {0.1f, 1.0f / 3, 0.7f, 3.4028235e38f, 1.17549435e-38f, 1e-45f, -0.0f, 123456.789f}) {
    Values back;
    std::vector<std::string> problems;
    ASSERT_TRUE(SettingsStore::Parse(SettingsStore::Serialize({{"k", f}}), back, problems));
    ASSERT_TRUE(std::holds_alternative<float>(back["k"]));
    float g = std::get<float>(back["k"]);
    EXPECT_EQ(std::memcmp(&f, &g, sizeof f), 0) << f;
  }
}

TEST(SettingsStoreFormat, BadTextAndBadEntries) {
  struct Case {
    const char* what;
    std::string text;
    bool parses;
    Values kept;
    size_t problems;
  };
  const std::vector<Case> cases = {
      {"empty", "", false, {}, 0},
      {"truncated", R"({"GameVolume":0.)", false, {}, 0},
      {"not JSON", "GameVolume=0.7", false, {}, 0},
      {"an array", "[1,2]", false, {}, 0},
      {"a number", "0.7", false, {}, 0},
      {"NaN literal", R"({"GameVolume":NaN})", false, {}, 0},
      {"empty object", "{}", true, {}, 0},
      {"string value", R"({"GameVolume":"loud","ToggleState":1})", true, {{"ToggleState", int32_t(1)}}, 1},
      {"bool and null", R"({"a":true,"b":null,"c":2})", true, {{"c", int32_t(2)}}, 2},
      {"nested object", R"({"a":{"b":1}})", true, {}, 1},
      {"integer too big", R"({"a":4294967296,"b":-2147483649,"c":2147483647})", true, {{"c", int32_t(2147483647)}}, 2},
      {"float overflow", R"({"a":1e39,"b":-1e300,"c":0.5})", true, {{"c", 0.5f}}, 2},
      // JSON has no infinity: a literal beyond a double's range makes the text unreadable.
      {"infinite number", R"({"a":1e999})", false, {}, 0},
  };
  for (const auto& c : cases) {
    Values out;
    std::vector<std::string> problems;
    bool ok = SettingsStore::Parse(c.text, out, problems);
    EXPECT_EQ(ok, c.parses) << c.what;
    if (!ok) continue;
    EXPECT_EQ(out, c.kept) << c.what;
    EXPECT_EQ(problems.size(), c.problems) << c.what;
  }
}

class SettingsStoreTest : public ::testing::Test {
 protected:
  SettingsStoreTest() { vt::AppData::Get().SetFolder(dir.str()); }
  vt::testing::TempFolder dir;
  vt::World world;  // after dir: torn down first, with its quit-time write
  vt::LogCapture log;
  SettingsStore& store() { return SettingsStore::Get(); }
};

TEST_F(SettingsStoreTest, ValuesKindsAndDefaults) {
  EXPECT_FALSE(store().HasKey("GameVolume"));
  EXPECT_EQ(store().GetFloat("GameVolume", 0.7f), 0.7f);
  store().SetFloat("GameVolume", 0.25f);
  store().SetInt("ToggleState", 1);
  EXPECT_TRUE(store().HasKey("GameVolume"));
  EXPECT_EQ(store().GetFloat("GameVolume", 0.7f), 0.25f);
  EXPECT_EQ(store().GetInt("ToggleState", 9), 1);
  EXPECT_EQ(store().GetFloat("ToggleState", 9), 1.0f);  // an integer read as a float
  EXPECT_EQ(store().GetInt("GameVolume", 9), 9);        // a float is not an integer
  store().DeleteKey("ToggleState");
  EXPECT_FALSE(store().HasKey("ToggleState"));
  EXPECT_EQ(store().GetInt("ToggleState", 4), 4);
}

TEST_F(SettingsStoreTest, NonFiniteFloatIsRefusedAndSaidSo) {
  store().SetFloat("k", 0.5f);
  store().SetFloat("k", std::numeric_limits<float>::quiet_NaN());
  store().SetFloat("k", std::numeric_limits<float>::infinity());
  EXPECT_EQ(store().GetFloat("k"), 0.5f);
  EXPECT_EQ(log.Count(vt::LogLevel::Warning), 2);
}

TEST_F(SettingsStoreTest, WritesAtItsOwnTimeNotEveryFrame) {
  store().SetFloat("GameVolume", 0.3f);
  world.Frame();
  EXPECT_FALSE(dir.Has(SettingsStore::kFileName));  // not yet
  // A slider dragged for 0.4 s: many changes, still one pending write.
  for (int i = 0; i < 24; ++i) {
    store().SetFloat("GameVolume", 0.3f + i * 0.01f);
    world.Frame();
  }
  int writes = vt::AppData::Get().writes();
  EXPECT_EQ(writes, 0);
  world.Step(0.2);  // 0.6 s after the first change
  EXPECT_EQ(vt::AppData::Get().writes(), 1);
  vt::AppData::Get().Flush();  // written off the main thread
  EXPECT_EQ(dir.Get(SettingsStore::kFileName), SettingsStore::Serialize({{"GameVolume", 0.3f + 23 * 0.01f}}));
  world.Step(2);  // nothing changed: nothing written
  EXPECT_EQ(vt::AppData::Get().writes(), 1);
}

TEST_F(SettingsStoreTest, SaveWritesAtOnceAndOnlyWhenSomethingChanged) {
  store().SetInt("ToggleState", 1);
  store().Save();
  EXPECT_EQ(dir.Get(SettingsStore::kFileName), R"({"ToggleState":1})");
  store().Save();
  store().SetInt("ToggleState", 1);  // the same value
  store().Save();
  EXPECT_EQ(vt::AppData::Get().writes(), 1);
}

TEST_F(SettingsStoreTest, CleanQuitWritesPendingChanges) {
  {
    vt::World inner;
    vt::AppData::Get().SetFolder(dir.str());
    SettingsStore::Get().SetFloat("ScaleSliderA", 0.75f);
    inner.Frame();
  }
  EXPECT_EQ(dir.Get(SettingsStore::kFileName), R"({"ScaleSliderA":0.75})");
}

TEST_F(SettingsStoreTest, ReadsTheFileOfAnEarlierRun) {
  dir.Put(SettingsStore::kFileName, R"({"GameVolume":0.2,"LoopToggleState":1,"Junk":"x"})");
  EXPECT_EQ(store().GetFloat("GameVolume"), 0.2f);
  EXPECT_EQ(store().GetInt("LoopToggleState"), 1);
  EXPECT_FALSE(store().HasKey("Junk"));
  EXPECT_EQ(log.Count(vt::LogLevel::Warning), 1);  // the ignored entry, once
}

TEST_F(SettingsStoreTest, UnreadableFileIsKeptAsideAndTheStoreStartsEmpty) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"empty", ""},
      {"truncated", R"({"GameVolume":0.2,"Loop)"},
      {"not JSON", "\x01\x02garbage"},
      {"huge", std::string(SettingsStore::kMaxFileBytes + 1, ' ')},
  };
  for (const auto& c : cases) {
    vt::testing::TempFolder d;
    d.Put(SettingsStore::kFileName, c.bytes);
    vt::LogCapture lines;
    {
      vt::World inner;
      vt::AppData::Get().SetFolder(d.str());
      EXPECT_FALSE(SettingsStore::Get().HasKey("GameVolume")) << c.what;
      EXPECT_EQ(lines.Count(vt::LogLevel::Warning), 1) << c.what;
      SettingsStore::Get().SetInt("ToggleState", 0);
      SettingsStore::Get().Save();
    }
    EXPECT_EQ(d.Get(std::string(SettingsStore::kFileName) + ".bad"), c.bytes) << c.what;
    EXPECT_EQ(d.Get(SettingsStore::kFileName), R"({"ToggleState":0})") << c.what;
  }
}

TEST_F(SettingsStoreTest, FolderThatCannotBeWrittenKeepsValuesInMemoryAndSaysSoOnce) {
  // Under a regular file, the folder can never be made (this holds for root too).
  dir.Put("plainfile", "x");
  vt::World inner;
  vt::AppData::Get().SetFolder((dir / "plainfile" / "vantor").string());
  SettingsStore& s = SettingsStore::Get();
  s.SetInt("ToggleState", 1);
  s.Save();
  s.SetFloat("GameVolume", 0.4f);
  s.Save();
  EXPECT_EQ(log.Count(vt::LogLevel::Warning), 1);
  EXPECT_TRUE(log.Contains("kept in memory"));
  EXPECT_TRUE(vt::AppData::Get().inMemoryOnly());
  EXPECT_EQ(s.GetInt("ToggleState"), 1);
  EXPECT_EQ(s.GetFloat("GameVolume"), 0.4f);
}

TEST_F(SettingsStoreTest, FullDiskLeavesTheOldFileWholeAndKeepsTheNewValuesInMemory) {
  store().SetFloat("GameVolume", 0.9f);
  store().Save();
  std::string before = dir.Get(SettingsStore::kFileName);
  // A file size limit stands in for a full disk: the write fails part way.
  for (int i = 0; i < 200; ++i) store().SetInt("Key" + std::to_string(i), i);
  {
    vt::testing::FileSizeLimit full(64);
    store().Save();
  }
  EXPECT_EQ(dir.Get(SettingsStore::kFileName), before);
  EXPECT_TRUE(dir.NamesContaining(".tmp").empty());
  EXPECT_EQ(log.Count(vt::LogLevel::Warning), 1);
  EXPECT_EQ(store().GetInt("Key199"), 199);
  EXPECT_EQ(vt::AppData::Get().Read(SettingsStore::kFileName, 1 << 20).bytes, SettingsStore::Serialize([] {
              Values v{{"GameVolume", 0.9f}};
              for (int i = 0; i < 200; ++i) v["Key" + std::to_string(i)] = int32_t(i);
              return v;
            }()));
}

}  // namespace
