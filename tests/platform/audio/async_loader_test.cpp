// AsyncLoader: decoding happens off the main thread, delivery only inside PumpCompleted.
// threaded suite: AsyncLoaderTest
#include "platform/audio/async_loader.h"

#include <gtest/gtest.h>

#include <mutex>

#include "audio_test_util.h"

namespace vt::audio {
namespace {

using namespace vt::audio::testing;

// Tests queue loads, wait for the worker with WaitUntilDecoded, then pump and check what the
// callbacks left in a vector. Record builds these callbacks, so path, clip and calling thread can
// be compared afterwards. Some tests decode through real paths in a temporary folder; others pass
// in a load function that yields a known clip, a null or an exception. CountingLoad supplies such
// functions and shares its list of decoded paths with the worker behind a mutex.
struct Delivery {
  std::string path;
  std::shared_ptr<const AudioClip> clip;
  std::thread::id thread;
};

// The callback keeps a reference, so the vector must outlive any pump that may run it. No lock is
// needed, because the pumping thread is also the one that reads the vector.
AsyncLoader::Callback Record(std::vector<Delivery>& into) {
  return [&into](const std::string& path, std::shared_ptr<const AudioClip> clip) {
    into.push_back({path, std::move(clip), std::this_thread::get_id()});
  };
}

TEST(AsyncLoaderTest, DeliversOnlyInsidePumpCompleted) {
  vt::testing::TempFolder dir;
  const std::string path = dir.File("music.wav");
  ASSERT_TRUE(WriteSound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1, Sine(1, 2205, 300, 22050, 0.3)));

  AsyncLoader loader;
  std::vector<Delivery> got;
  EXPECT_EQ(loader.PumpCompleted(), 0);
  loader.Load(path, Record(got));
  // Without this wait the pump below could run before the decode ends and return 0.
  loader.WaitUntilDecoded();
  EXPECT_TRUE(got.empty()) << "decoded, but not delivered before the pump";
  // A decoded load still counts as outstanding until its callback has run.
  EXPECT_EQ(loader.Outstanding(), 1);

  EXPECT_EQ(loader.PumpCompleted(), 1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].path, path);
  ASSERT_TRUE(got[0].clip);
  EXPECT_EQ(got[0].clip->Name(), "music");
  EXPECT_EQ(got[0].clip->Frames(), 4800);  // 0.1 s, resampled to 48 kHz
  EXPECT_EQ(got[0].thread, std::this_thread::get_id());
  EXPECT_EQ(loader.Outstanding(), 0);
  EXPECT_EQ(loader.PumpCompleted(), 0);
  EXPECT_EQ(got.size(), 1u);
}

TEST(AsyncLoaderTest, FailedLoadDeliversNullAndLogsOnTheMainThread) {
  vt::testing::TempFolder dir;
  LogRecorder log;
  AsyncLoader loader;
  std::vector<Delivery> got;
  loader.Load(dir.File("nothing.ogg"), Record(got));
  loader.WaitUntilDecoded();
  EXPECT_EQ(log.Count(), 0) << "the worker must not write the log itself";

  EXPECT_EQ(loader.PumpCompleted(), 1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].clip, nullptr);
  ASSERT_EQ(log.Count(), 1);
  EXPECT_TRUE(log.Contains("nothing.ogg", kLogError));
  EXPECT_EQ(log.Lines()[0].thread, std::this_thread::get_id());
}

TEST(AsyncLoaderTest, ManyLoadsEachArriveOnceWithTheirOwnPath) {
  std::vector<std::string> asked;
  // The clip gets as many frames as its path has letters ("ccc" gives 3), so a clip delivered
  // under another path would show.
  AsyncLoader loader([&](const std::string& path) -> std::shared_ptr<const AudioClip> {
    if (path.find("bad") != std::string::npos) return nullptr;
    return DcClip(0.1f, static_cast<int64_t>(path.size()), path);
  });
  std::vector<Delivery> got;
  const std::vector<std::string> paths = {"a", "bad1", "ccc", "dddd", "bad2", "ffffff"};
  for (const auto& p : paths) loader.Load(p, Record(got));
  loader.WaitUntilDecoded();
  EXPECT_EQ(loader.PumpCompleted(), static_cast<int>(paths.size()));
  ASSERT_EQ(got.size(), paths.size());
  for (size_t i = 0; i < paths.size(); ++i) {
    EXPECT_EQ(got[i].path, paths[i]);  // one worker: finished in request order
    if (paths[i].rfind("bad", 0) == 0) {
      EXPECT_EQ(got[i].clip, nullptr);
    } else {
      ASSERT_TRUE(got[i].clip);
      EXPECT_EQ(got[i].clip->Name(), paths[i]);
      EXPECT_EQ(got[i].clip->Frames(), static_cast<int64_t>(paths[i].size()));
    }
  }
}

TEST(AsyncLoaderTest, CallbackMayRequestTheNextLoad) {
  AsyncLoader loader([](const std::string& path) { return DcClip(0.1f, 10, path); });
  std::vector<Delivery> got;
  // This callback runs inside PumpCompleted and calls back into the same loader, so the pump must
  // not hold a lock that Load needs.
  loader.Load("first", [&](const std::string& path, std::shared_ptr<const AudioClip> clip) {
    got.push_back({path, clip, {}});
    loader.Load("second", Record(got));
  });
  loader.WaitUntilDecoded();
  // Exactly 1, even if the worker finishes "second" while this pump is still running: new requests
  // wait for the next pump.
  EXPECT_EQ(loader.PumpCompleted(), 1);
  loader.WaitUntilDecoded();
  EXPECT_EQ(loader.PumpCompleted(), 1);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1].path, "second");
}

// Decodes through a double that notes each path it was asked for, from the worker.
struct CountingLoad {
  std::mutex mutex;
  std::vector<std::string> asked;
  // The function captures this, so the object must outlive the loader; the tests declare it first
  // for that reason.
  AsyncLoader::LoadFn Fn(int64_t frames) {
    return [this, frames](const std::string& path) -> std::shared_ptr<const AudioClip> {
      {
        std::lock_guard lock(mutex);
        asked.push_back(path);
      }
      AudioLog(kLogWarning, "decoded " + path);
      if (path.rfind("bad", 0) == 0) return nullptr;
      // With frames at 100, "huge" gives 10000 frames, or 80000 bytes, far over the 1700 byte
      // budget used below.
      return DcClip(0.1f, path.rfind("huge", 0) == 0 ? 100 * frames : frames, path);
    };
  }
};

TEST(AsyncLoaderTest, KeptClipsComeAgainInOrderWithoutADecodeWithinTheBudget) {
  LogRecorder log;
  CountingLoad counting;
  const int64_t frames = 100;                              // 800 bytes of stereo floats
  AsyncLoader loader(counting.Fn(frames), 2 * 800 + 100);  // room for two
  std::vector<Delivery> got;
  // The first "a" and "b" are decoded and fill the budget. The second "a" comes from memory and
  // leaves "b" as the oldest, so "c" replaces "b". The next "b" is decoded again and replaces "a".
  // "huge" pushes nothing out, so the last "c" is still kept: ten requests, eight decodes.
  const std::vector<std::string> paths = {"a", "b", "a", "bad", "bad", "c", "b", "huge", "huge", "c"};
  for (const auto& p : paths) loader.Load(p, Record(got));
  loader.WaitUntilDecoded();
  EXPECT_EQ(loader.PumpCompleted(), static_cast<int>(paths.size()));

  ASSERT_EQ(got.size(), paths.size());
  for (size_t i = 0; i < paths.size(); ++i) {
    EXPECT_EQ(got[i].path, paths[i]) << i;  // kept or decoded, in request order
    EXPECT_EQ(got[i].clip == nullptr, paths[i] == "bad") << i;
  }
  // A kept clip is the same samples, not a copy.
  EXPECT_EQ(got[2].clip, got[0].clip);
  EXPECT_EQ(got[9].clip, got[5].clip);
  // Failures are never kept; "c" pushed out "b" (used longest ago); a clip larger than
  // the whole budget is not kept.
  std::lock_guard lock(counting.mutex);
  EXPECT_EQ(counting.asked, (std::vector<std::string>{"a", "b", "bad", "bad", "c", "b", "huge", "huge"}));
  // What a decode said is said again when its clip is handed out from memory.
  int said = 0;
  // One line comes from decoding the first "a", the other from handing out the kept clip.
  for (const auto& l : log.Lines()) said += l.text == "decoded a";
  EXPECT_EQ(said, 2);
}

TEST(AsyncLoaderTest, NoBudgetDecodesEveryLoad) {
  LogRecorder log;
  CountingLoad counting;
  AsyncLoader loader(counting.Fn(10));
  std::vector<Delivery> got;
  for (int i = 0; i < 3; ++i) loader.Load("a", Record(got));
  loader.WaitUntilDecoded();
  EXPECT_EQ(loader.PumpCompleted(), 3);
  std::lock_guard lock(counting.mutex);
  EXPECT_EQ(counting.asked.size(), 3u);
}

TEST(AsyncLoaderTest, ThrowingLoaderIsLoggedNotFatal) {
  LogRecorder log;
  // An exception that left the worker's thread function would end the process, so it has to become
  // a null clip and a log line.
  AsyncLoader loader(
      [](const std::string&) -> std::shared_ptr<const AudioClip> { throw std::runtime_error("disk on fire"); });
  std::vector<Delivery> got;
  loader.Load("x", Record(got));
  loader.WaitUntilDecoded();
  EXPECT_EQ(loader.PumpCompleted(), 1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].clip, nullptr);
  EXPECT_TRUE(log.Contains("disk on fire", kLogError));
}

}  // namespace
}  // namespace vt::audio
