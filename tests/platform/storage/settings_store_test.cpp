// The settings store: its file format, when it writes, and what it does with
// bad files and folders it cannot write.
// threaded suite: SettingsStoreTest
#include "platform/storage/settings_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "support/file_size_limit.h"
#include "support/temp_folder.h"

namespace {

using vt::SettingsStore;
using Values = SettingsStore::Values;

TEST(SettingsStoreFormat, SerializesCompactSortedAndKeepsKinds) {
  // Given out of order so that the sorting shows, with whole numbers of both kinds and a key that
  // needs escaping.
  Values v{{"b", 1.0f}, {"a", int32_t(1)}, {"c", 0.7f}, {"d", -2.5e-7f}, {"q\"uote", int32_t(-3)}};
  std::string text = SettingsStore::Serialize(v);
  // The float 1.0f keeps its ".0": written as a bare 1 it would read back as an integer. 0.7f
  // comes out in the short form that yields the same float, not as its longer double value.
  EXPECT_EQ(text, R"({"a":1,"b":1.0,"c":0.7,"d":-2.5e-07,"q\"uote":-3})");
  Values back;
  std::vector<std::string> problems;
  ASSERT_TRUE(SettingsStore::Parse(text, back, problems));
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(back, v);  // same kinds, bit-identical floats
}

TEST(SettingsStoreFormat, FloatsReadBackBitForBit) {
  // Includes the ends of the range: the largest float, the smallest normal one, the smallest
  // subnormal (1e-45f) and negative zero.
  for (float f : {0.1f, 1.0f / 3, 0.7f, 3.4028235e38f, 1.17549435e-38f, 1e-45f, -0.0f, 123456.789f}) {
    Values back;
    std::vector<std::string> problems;
    ASSERT_TRUE(SettingsStore::Parse(SettingsStore::Serialize({{"k", f}}), back, problems));
    ASSERT_TRUE(std::holds_alternative<float>(back["k"]));
    float g = std::get<float>(back["k"]);
    // Compares bits because == would accept 0.0f for -0.0f.
    EXPECT_EQ(std::memcmp(&f, &g, sizeof f), 0) << f;
  }
}

TEST(SettingsStoreFormat, BadTextAndBadEntries) {
  // Two grades of failure: text that is not a JSON object fails the whole parse, while an unusable
  // entry inside an object is dropped and adds one problem, and its neighbours are kept.
  struct Case {
    const char* what;
    std::string text;
    bool parses;
    Values kept;
    size_t problems;
  };
  // The numeric limits are those of int32_t and float: 4294967296 is 2^32 and -2147483649 is one
  // below the minimum, while 2147483647 just fits. 1e39 is a valid double but exceeds the largest
  // float, about 3.4e38, so it costs one entry and not the file.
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
    // After a failed parse, the contents of the two outputs are not checked.
    if (!ok) continue;
    EXPECT_EQ(out, c.kept) << c.what;
    EXPECT_EQ(problems.size(), c.problems) << c.what;
  }
}

class SettingsStoreTest : public ::testing::Test {
 protected:
  // Runs once the members exist, so the folder is set with the world already up and before a test
  // first touches the store.
  SettingsStoreTest() { vt::AppData::Get().SetFolder(dir.str()); }
  vt::testing::TempFolder dir;
  vt::World world;  // after dir: torn down first, with its quit-time write
  // Declared last, so it starts capturing after the world is made and stops before the world's
  // teardown.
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
  // One warning for each refused call; the 0.5 set earlier survives both.
  EXPECT_EQ(log.Count(vt::LogLevel::Warning), 2);
}

TEST_F(SettingsStoreTest, WritesAtItsOwnTimeNotEveryFrame) {
  store().SetFloat("GameVolume", 0.3f);
  world.Frame();
  EXPECT_FALSE(dir.Has(SettingsStore::kFileName));  // not yet
  // A slider dragged for 0.4 s: many changes, still one pending write.
  for (int i = 0; i < 24; ++i) {
    // Ends at 0.3 + 23 * 0.01 = 0.53, the value the file must hold.
    store().SetFloat("GameVolume", 0.3f + i * 0.01f);
    world.Frame();
  }
  int writes = vt::AppData::Get().writes();
  EXPECT_EQ(writes, 0);
  // 25 frames at 60 per second are about 0.42 s, so this step ends near 0.62 s. The wait counts
  // from the first change: counted anew from each one, a long drag would keep putting the write
  // off.
  world.Step(0.2);  // 0.6 s after the first change
  EXPECT_EQ(vt::AppData::Get().writes(), 1);
  vt::AppData::Get().Flush();  // written off the main thread
  // Repeats the loop's own expression so that the expected float is rounded in the same way.
  EXPECT_EQ(dir.Get(SettingsStore::kFileName), SettingsStore::Serialize({{"GameVolume", 0.3f + 23 * 0.01f}}));
  world.Step(2);  // nothing changed: nothing written
  EXPECT_EQ(vt::AppData::Get().writes(), 1);
}

TEST_F(SettingsStoreTest, SaveWritesAtOnceAndOnlyWhenSomethingChanged) {
  store().SetInt("ToggleState", 1);
  store().Save();
  // Read without a Flush: when Save returns, the file is already in place.
  EXPECT_EQ(dir.Get(SettingsStore::kFileName), R"({"ToggleState":1})");
  store().Save();
  store().SetInt("ToggleState", 1);  // the same value
  store().Save();
  // Three saves, one write: the second had nothing new, and setting an equal value does not count
  // as a change.
  EXPECT_EQ(vt::AppData::Get().writes(), 1);
}

TEST_F(SettingsStoreTest, CleanQuitWritesPendingChanges) {
  {
    vt::World inner;
    // Set again because a new world has been made, as Launch does below.
    vt::AppData::Get().SetFolder(dir.str());
    SettingsStore::Get().SetFloat("ScaleSliderA", 0.75f);
    // One frame is too short for the timed write, so the file checked after this block comes from
    // the inner world's teardown.
    inner.Frame();
  }
  EXPECT_EQ(dir.Get(SettingsStore::kFileName), R"({"ScaleSliderA":0.75})");
}

TEST_F(SettingsStoreTest, ReadsTheFileOfAnEarlierRun) {
  // Put in place after the fixture has set the folder and still found, since the file is not read
  // before the store is first used.
  dir.Put(SettingsStore::kFileName, R"({"GameVolume":0.2,"LoopToggleState":1,"Junk":"x"})");
  EXPECT_EQ(store().GetFloat("GameVolume"), 0.2f);
  EXPECT_EQ(store().GetInt("LoopToggleState"), 1);
  EXPECT_FALSE(store().HasKey("Junk"));
  EXPECT_EQ(log.Count(vt::LogLevel::Warning), 1);  // the ignored entry, once
}

// One run of the toy on a folder: its own world, the store's ticks, a clean quit.
void Launch(const vt::testing::TempFolder& d, const std::function<void(SettingsStore&, vt::World&)>& body) {
  // Destroyed when Launch returns, after body has run, so a pending change reaches the disk by
  // then. Tests that look at the files do so after the call.
  vt::World inner;
  vt::AppData::Get().SetFolder(d.str());
  body(SettingsStore::Get(), inner);
}

// What the toy does at every start: a default stored for a key it did not find.
void StoreTheDefaults(SettingsStore& s, vt::World& w) {
  // With the key missing, this stores 0.7; with it present, it sets the value already held, which
  // is no change.
  s.SetFloat("GameVolume", s.GetFloat("GameVolume", 0.7f));
  // Well past the store's delay, so the timed write gets its chance before the quit does.
  w.Step(2);
}

TEST_F(SettingsStoreTest, AFileReadAndFoundDamagedIsKeptAsideAndTheStoreStartsEmpty) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"empty", ""},
      {"truncated", R"({"GameVolume":0.2,"Loop)"},
      {"not JSON", "\x01\x02garbage"},
      {"an array", "[0.2]"},
  };
  for (const auto& c : cases) {
    // A fresh folder for each case, so one case's .bad file cannot shift the name of the next.
    vt::testing::TempFolder d;
    d.Put(SettingsStore::kFileName, c.bytes);
    vt::LogCapture lines;
    Launch(d, [&](SettingsStore& s, vt::World& w) {
      // This first query loads the file, so the log line can be expected right after it.
      EXPECT_FALSE(s.HasKey("GameVolume")) << c.what;
      // Inside the lambda a failed ASSERT leaves just the lambda; the checks after Launch still
      // run.
      ASSERT_EQ(lines.lines().size(), 1u) << c.what;
      EXPECT_EQ(lines.lines()[0].text,
                "settings store: settings.json is not a JSON object; starting with no stored values, the old file is "
                "kept as settings.json.bad")
          << c.what;
      StoreTheDefaults(s, w);
    });
    EXPECT_EQ(d.Get("settings.json.bad"), c.bytes) << c.what;
    EXPECT_EQ(d.Get(SettingsStore::kFileName), R"({"GameVolume":0.7})") << c.what;
  }
}

TEST_F(SettingsStoreTest, EveryDamagedFileIsKept) {
  // Each run finds new damage over the good file of the run before. The newest copy takes the
  // plain .bad name and older ones move up: "first damage" goes from .bad to .bad.1 to .bad.2.
  for (const char* bytes : {"first damage", "second damage", "third damage"}) {
    dir.Put(SettingsStore::kFileName, bytes);
    Launch(dir, StoreTheDefaults);
  }
  EXPECT_EQ(dir.Get("settings.json.bad"), "third damage");
  EXPECT_EQ(dir.Get("settings.json.bad.1"), "second damage");
  EXPECT_EQ(dir.Get("settings.json.bad.2"), "first damage");
  EXPECT_EQ(dir.Get(SettingsStore::kFileName), R"({"GameVolume":0.7})");
}

// A file that exists but could not be read is not known to be bad: the store
// starts empty, the defaults stored at start do not replace it, and only a
// setting the user changes does (when the disk lets it).
TEST_F(SettingsStoreTest, AFileThatCouldNotBeReadIsLeftUntilASettingChanges) {
  namespace fs = std::filesystem;
  // One byte over the limit, the smallest size that must be refused.
  const std::string huge(SettingsStore::kMaxFileBytes + 1, ' ');
  struct Case {
    const char* what;
    std::function<void(const vt::testing::TempFolder&)> make;
    std::string cause;
    bool writable;  // may a changed setting replace it?
    bool needsNonRoot = false;
  };
  // What decides whether a changed setting gets through is whether a new file can take the name. A
  // link, a FIFO or a file without permissions can be replaced from its folder; a directory with
  // something in it cannot. Reading a FIFO in the ordinary way would also wait for a writer and
  // hang the run.
  const std::vector<Case> cases = {
      {"a directory", [](auto& d) { fs::create_directories(d / "settings.json" / "inner"); }, "is a directory", false},
      {"a link to a directory",
       [](auto& d) {
         fs::create_directories(d / "elsewhere");
         fs::create_directory_symlink(d / "elsewhere", d / "settings.json");
       },
       "is a directory", true},
      {"a FIFO", [](auto& d) { ASSERT_EQ(::mkfifo(d.File("settings.json").c_str(), 0644), 0); },
       "is not a regular file", true},
      {"too large", [&](auto& d) { d.Put("settings.json", huge); },
       "is too large (" + std::to_string(huge.size()) + " bytes, more than " +
           std::to_string(SettingsStore::kMaxFileBytes) + ")",
       true},
      {"unreadable",
       [](auto& d) {
         d.Put("settings.json", R"({"GameVolume":0.1})");
         fs::permissions(d / "settings.json", fs::perms::none);
       },
       "cannot be read (Permission denied)", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Skipping ends the whole test, not one case, so the case that needs it stands last, after the
    // others have been checked.
    if (c.needsNonRoot && ::geteuid() == 0) GTEST_SKIP() << "running as root: permissions refuse nothing";
    vt::testing::TempFolder d;
    c.make(d);
    // symlink_status does not follow links, so a link replaced by a real directory would show as a
    // different type.
    auto before = fs::symlink_status(d / "settings.json").type();
    vt::LogCapture lines;
    Launch(d, [&](SettingsStore& s, vt::World& w) {
      EXPECT_FALSE(s.HasKey("GameVolume"));
      StoreTheDefaults(s, w);
    });
    // Storing the default, the two seconds and the quit add no line of their own.
    ASSERT_EQ(lines.lines().size(), 1u);
    EXPECT_EQ(lines.lines()[0].text, "settings store: settings.json " + c.cause +
                                         "; starting with no stored values, the file is left as it is until a setting "
                                         "changes");
    EXPECT_EQ(fs::symlink_status(d / "settings.json").type(), before);
    EXPECT_FALSE(d.Has("settings.json.bad"));
    // Made a std::string because comparing two char pointers would compare addresses. An unchanged
    // type does not prove unchanged content, hence the check of the bytes.
    if (c.what == std::string("too large")) {
      EXPECT_EQ(d.Get("settings.json"), huge);
    }

    // The next run: the user moves the volume.
    lines.Clear();
    // The same obstacle is met again. Storing 0.7 for a missing key does not release the file;
    // changing the held 0.7 to 0.25 does.
    Launch(d, [&](SettingsStore& s, vt::World& w) {
      StoreTheDefaults(s, w);
      s.SetFloat("GameVolume", 0.25f);
      w.Step(1);
    });
    if (c.writable) {
      EXPECT_EQ(d.Get("settings.json"), R"({"GameVolume":0.25})");
      // The link or FIFO itself has been replaced, not written through.
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(d / "settings.json")));
    } else {
      EXPECT_EQ(fs::symlink_status(d / "settings.json").type(), before);
      EXPECT_TRUE(lines.Contains("app data: settings.json is a directory; its new content is kept in memory"));
    }
  }
}

// A key so large that the file could not be read back: the write is refused
// with one line and the previous file stays, readable at the next launch.
TEST_F(SettingsStoreTest, AFileTooLargeToReadBackIsNeverWritten) {
  Launch(dir, [](SettingsStore& s, vt::World&) {
    s.SetFloat("GameVolume", 0.4f);
    s.Save();
  });
  const std::string before = dir.Get(SettingsStore::kFileName);
  vt::LogCapture lines;
  const std::string key(2'000'000, 'k');
  Launch(dir, [&](SettingsStore& s, vt::World& w) {
    s.SetInt(key, 1);
    s.Save();
    // A further change after the refusal: neither the timed write nor the quit may touch the file
    // or repeat the message.
    s.SetFloat("GameVolume", 0.5f);
    w.Step(1);
  });
  EXPECT_EQ(dir.Get(SettingsStore::kFileName), before);
  // The size at the moment of Save, when the volume was still 0.4.
  const size_t refused = SettingsStore::Serialize({{"GameVolume", 0.4f}, {key, int32_t(1)}}).size();
  // Makes sure the key really is too large, should the limit ever be raised.
  ASSERT_GT(refused, SettingsStore::kMaxFileBytes);
  ASSERT_EQ(lines.lines().size(), 1u);
  EXPECT_EQ(lines.lines()[0].text, "app data: settings.json not written: its new content of " +
                                       std::to_string(refused) + " bytes is more than the " +
                                       std::to_string(SettingsStore::kMaxFileBytes) +
                                       " it may hold to be read back; the previous file is kept");
  lines.Clear();
  // A third run reads the old value without a warning, so the kept file is whole.
  Launch(dir, [](SettingsStore& s, vt::World&) { EXPECT_EQ(s.GetFloat("GameVolume"), 0.4f); });
  EXPECT_TRUE(lines.lines().empty());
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
  // Both saves fail, but the second adds no warning.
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
    // Limited to this block, so the checks below run without it. 64 bytes hold the old one-entry
    // file but not the 201 entries now in the store.
    vt::testing::FileSizeLimit full(64);
    store().Save();
  }
  EXPECT_EQ(dir.Get(SettingsStore::kFileName), before);
  // The half-written temporary file must not stay behind.
  EXPECT_TRUE(dir.NamesContaining(".tmp").empty());
  EXPECT_EQ(log.Count(vt::LogLevel::Warning), 1);
  EXPECT_EQ(store().GetInt("Key199"), 199);
  // Reading through AppData gives the new content held in memory, although the file on disk is
  // still the old one. The lambda rebuilds all 201 values, since Serialize sorts them whatever the
  // order of insertion.
  EXPECT_EQ(vt::AppData::Get().Read(SettingsStore::kFileName, 1 << 20).bytes, SettingsStore::Serialize([] {
              Values v{{"GameVolume", 0.9f}};
              for (int i = 0; i < 200; ++i) v["Key" + std::to_string(i)] = int32_t(i);
              return v;
            }()));
}

}  // namespace
