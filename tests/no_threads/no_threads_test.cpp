// The single-threaded path (VANTOR_NO_THREADS, the web build's), built natively:
// the storage writer and the sound loader work on the calling thread, where a
// thread of theirs would have been woken, and hand over their results at the
// same points as the threaded build: writes land in the order asked, loads are
// delivered by PumpCompleted in the order asked.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <thread>

#include "platform/audio/async_loader.h"
#include "platform/audio/audio_test_util.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/storage/app_data.h"
#include "support/temp_folder.h"

#ifndef VANTOR_NO_THREADS
#error "these tests are for the single-threaded path: build them with VANTOR_NO_THREADS"
#endif

namespace {

using vt::audio::AsyncLoader;
using vt::audio::AudioClip;

struct Delivery {
  std::string path;
  std::shared_ptr<const AudioClip> clip;
};

TEST(NoThreadsSoundLoader, DecodesInsideLoadAndDeliversInOrderAtThePump) {
  const auto main = std::this_thread::get_id();
  std::vector<std::string> decoded;
  AsyncLoader loader(
      [&](const std::string& path) -> std::shared_ptr<const AudioClip> {
        EXPECT_EQ(std::this_thread::get_id(), main);
        decoded.push_back(path);
        if (path == "broken") throw std::runtime_error("damaged header");
        if (path == "missing") return nullptr;
        return vt::audio::testing::DcClip(0.25f, 100 + static_cast<int64_t>(path.size()), path);
      },
      1 << 20);
  vt::audio::testing::LogRecorder log;
  std::vector<Delivery> got;
  auto record = [&](const std::string& path, std::shared_ptr<const AudioClip> clip) {
    got.push_back({path, std::move(clip)});
  };

  const std::vector<std::string> paths = {"intro", "broken", "missing", "theme"};
  for (size_t i = 0; i < paths.size(); ++i) {
    loader.Load(paths[i], record);
    EXPECT_EQ(decoded.size(), i + 1) << "decoded when asked: " << paths[i];
  }
  EXPECT_TRUE(got.empty()) << "delivered only by the pump";
  EXPECT_EQ(log.Count(), 0) << "the failure is said at the pump, as the worker's would be";
  EXPECT_EQ(loader.Outstanding(), 4);
  loader.WaitUntilDecoded();  // nothing to wait for: returns at once

  EXPECT_EQ(loader.PumpCompleted(), 4);
  ASSERT_EQ(got.size(), 4u);
  for (size_t i = 0; i < paths.size(); ++i) EXPECT_EQ(got[i].path, paths[i]);
  ASSERT_TRUE(got[0].clip);
  EXPECT_EQ(got[0].clip->Frames(), 105);
  EXPECT_EQ(got[1].clip, nullptr);
  EXPECT_EQ(got[2].clip, nullptr);
  ASSERT_TRUE(got[3].clip);
  EXPECT_EQ(got[3].clip->Name(), "theme");
  EXPECT_TRUE(log.Contains("audio: loading 'broken' failed: damaged header", vt::audio::kLogError));
  EXPECT_EQ(loader.Outstanding(), 0);

  // A kept file comes again without a decode; a load asked inside a callback
  // waits for the next pump, as it does behind a worker.
  got.clear();
  loader.Load("intro", [&](const std::string& path, std::shared_ptr<const AudioClip> clip) {
    got.push_back({path, clip});
    loader.Load("outro", record);
  });
  EXPECT_EQ(loader.PumpCompleted(), 1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(decoded.size(), 5u) << "intro was kept; outro decoded inside the callback's Load";
  EXPECT_EQ(decoded.back(), "outro");
  EXPECT_EQ(got[0].clip->Frames(), 105);
  EXPECT_EQ(loader.Outstanding(), 1);
  EXPECT_EQ(loader.PumpCompleted(), 1);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1].path, "outro");
}

TEST(NoThreadsSoundLoader, PendingLoadsAreGoneWithTheLoader) {
  bool called = false;
  {
    AsyncLoader loader([](const std::string& p) { return vt::audio::testing::DcClip(0.1f, 10, p); });
    loader.Load("a", [&](const std::string&, std::shared_ptr<const AudioClip>) { called = true; });
  }
  EXPECT_FALSE(called) << "a load not pumped is dropped without its callback";
}

// The web build's files come over the network: a load whose file is not there yet holds
// its place in line, and those after it wait with it, so callbacks keep the loads' order.
bool musicHere = false;
bool NotYet(const std::string& path) { return path == "music" && !musicHere; }

TEST(NoThreadsSoundLoader, ALoadWhoseFileIsNotThereYetHoldsTheLineUntilAPumpFindsIt) {
  std::vector<std::string> decoded;
  AsyncLoader loader([&](const std::string& path) {
    decoded.push_back(path);
    return vt::audio::testing::DcClip(0.5f, 10, path);
  });
  std::vector<std::string> got;
  auto record = [&](const std::string& path, std::shared_ptr<const AudioClip> clip) {
    EXPECT_TRUE(clip) << path;
    got.push_back(path);
  };
  musicHere = false;
  AsyncLoader::SetNotYet(&NotYet);
  for (const char* p : {"tap", "music", "voice"}) loader.Load(p, record);
  EXPECT_EQ(decoded, std::vector<std::string>{"tap"});
  loader.WaitUntilDecoded();  // returns: nothing decodes meanwhile without threads
  EXPECT_EQ(loader.PumpCompleted(), 1);
  EXPECT_EQ(got, std::vector<std::string>{"tap"});
  EXPECT_EQ(loader.Outstanding(), 2);
  EXPECT_EQ(loader.PumpCompleted(), 0) << "still not there";
  musicHere = true;
  EXPECT_EQ(loader.PumpCompleted(), 2);
  EXPECT_EQ(got, (std::vector<std::string>{"tap", "music", "voice"}));
  EXPECT_EQ(loader.Outstanding(), 0);
  AsyncLoader::SetNotYet(nullptr);
}

constexpr size_t kMax = 1 << 20;

class NoThreadsAppData : public ::testing::Test {
 protected:
  NoThreadsAppData() { data().SetFolder(folder().string()); }
  vt::AppData& data() { return vt::AppData::Get(); }
  std::filesystem::path folder() const { return dir / "vantor"; }
  vt::testing::TempFolder dir;
  vt::World world;
  vt::LogCapture log;
};

TEST_F(NoThreadsAppData, EachWriteIsOnTheDiskWhenWriteSoonReturns) {
  const std::vector<std::pair<std::string, std::string>> writes = {
      {"settings.json", "{\"a\":1}"}, {"sizesettings.json", "[1]"}, {"settings.json", "{\"a\":2}"}};
  for (const auto& [name, bytes] : writes) {
    data().WriteSoon(name, bytes, kMax);
    EXPECT_EQ(vt::testing::ReadAll(folder() / name), bytes) << name;
  }
  EXPECT_EQ(vt::testing::ReadAll(folder() / "settings.json"), "{\"a\":2}") << "the later write wins";
  EXPECT_TRUE(dir.NamesContaining(".tmp").empty());
  EXPECT_EQ(data().writes(), 3);
  EXPECT_FALSE(data().inMemoryOnly());
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(NoThreadsAppData, AFailedWriteIsSaidAtTheWriteAndKeptInMemory) {
  std::filesystem::create_directories(folder() / "settings.json" / "inner");
  data().WriteSoon("settings.json", "first", kMax);
  ASSERT_EQ(log.lines().size(), 1u) << "said before WriteSoon returns, no pump needed";
  EXPECT_EQ(log.lines()[0].text,
            "app data: settings.json is a directory; its new content is kept in memory for this run");
  data().WriteSoon("settings.json", "second", kMax);
  EXPECT_EQ(log.lines().size(), 1u) << "once a file";
  EXPECT_EQ(data().Read("settings.json", 100).bytes, "second");
  EXPECT_TRUE(data().inMemoryOnly());
  // The other files still go to the disk, in order.
  EXPECT_TRUE(data().Write("imageData.dat", "bytes", kMax));
  EXPECT_EQ(vt::testing::ReadAll(folder() / "imageData.dat"), "bytes");
}

}  // namespace
