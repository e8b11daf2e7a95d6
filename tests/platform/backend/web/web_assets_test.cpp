// The web build's content store, driven natively through a browser double: the manifest
// and its stand-ins, the order of fetches, the hand-over of decoded pictures and sounds,
// and what broken files, refused fetches and bad manifests come to.
#include "platform/backend/web/web_assets.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>

#include "platform/core/log.h"
#include "platform/resources/resources.h"
#include "support/temp_folder.h"

namespace {

using vt::web::WebAssets;
using Answer = WebAssets::Answer;

struct Call {
  std::string what;  // "fetch", "picture", "sound"
  int id;
  std::string url;
  bool keep;
};

class FakeBrowser : public vt::web::AssetBrowser {
 public:
  void Fetch(int id, const std::string& url, bool keep) override { calls.push_back({"fetch", id, url, keep}); }
  void DecodePicture(int id) override { calls.push_back({"picture", id, "", true}); }
  void DecodeSound(int id) override { calls.push_back({"sound", id, "", true}); }
  // The calls of one kind since the last Take, in order.
  std::vector<Call> Take(const std::string& what) {
    std::vector<Call> out, rest;
    for (auto& c : calls) (c.what == what ? out : rest).push_back(c);
    calls = rest;
    return out;
  }
  std::vector<Call> calls;
};

// A PNG's first 33 bytes for a picture of w x h, as hex.
std::string Head(int w, int h) {
  std::string b = "\x89PNG\r\n\x1a\n";
  b += std::string("\0\0\0\x0dIHDR", 8);
  for (int v : {w, h})
    for (int s = 24; s >= 0; s -= 8) b.push_back(char((v >> s) & 0xff));
  b += std::string("\x08\x06\0\0\0", 5) + std::string(4, '\0');  // depth, colour type ..., CRC
  static const char* digits = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : b) hex += {digits[c >> 4], digits[c & 15]};
  return hex;
}

nlohmann::json Picture(const std::string& path, int w, int h, bool first) {
  return {{"path", path + ".png"}, {"url", path + ".webp"}, {"kind", "picture"},
          {"bytes", 100},          {"head", Head(w, h)},    {"first", first}};
}
nlohmann::json Sound(const std::string& path, int64_t frames, int channels) {
  return {{"path", path + ".ogg"}, {"url", path + ".m4a"}, {"kind", "sound"}, {"bytes", 50},
          {"frames", frames},      {"channels", channels}, {"first", false}};
}
nlohmann::json Data(const std::string& path) {
  return {{"path", path}, {"url", path}, {"kind", "data"}, {"bytes", 10}, {"first", true}};
}

class WebAssetsTest : public ::testing::Test {
 protected:
  // Brace lists of one entry would read as that entry: the list is always made an array.
  void Start(std::initializer_list<nlohmann::json> list) { Start(nlohmann::json::array_t(list)); }
  void Start(const nlohmann::json::array_t& files) {
    ASSERT_TRUE(assets.Start(nlohmann::json{{"version", 1}, {"files", files}}.dump()));
  }
  std::string File(const std::string& rel) const { return dir.string() + "/" + rel; }
  static int IdOf(const std::vector<Call>& calls, const std::string& url) {
    for (auto& c : calls)
      if (c.url == url) return c.id;
    ADD_FAILURE() << "never fetched: " << url;
    return -1;
  }

  vt::testing::TempFolder dir{"vantor-webassets"};
  FakeBrowser browser;
  WebAssets assets{dir.string(), browser};
  vt::LogCapture log;
};

TEST_F(WebAssetsTest, StandInsLetTheEngineFindFilesBeforeTheirBytes) {
  Start({Picture("Image/Belt/Body", 864, 252, true),
         Sound("Audio/Music/Morning Patrol", 48000 * 36, 1),
         {{"path", "Video/Vantor0.mp4"}, {"url", "Video/Vantor0.mp4"}, {"kind", "clip"}, {"bytes", 9}},
         Data("Scenes/Main.json")});
  EXPECT_EQ(vt::testing::ReadAll(dir / "Image/Belt/Body.png").size(), 33u) << "the PNG header, for its size";
  EXPECT_TRUE(std::filesystem::is_regular_file(dir / "Audio/Music/Morning Patrol.ogg"));
  EXPECT_TRUE(std::filesystem::is_regular_file(dir / "Video/Vantor0.mp4"));
  EXPECT_FALSE(std::filesystem::exists(dir / "Scenes/Main.json")) << "data appears with its bytes";
  EXPECT_EQ(assets.ClipUrl(File("Video/Vantor0.mp4")), "Video/Vantor0.mp4");
  EXPECT_EQ(assets.ClipUrl(File("Image/Belt/Body.png")), "");
  for (const Call& c : browser.calls) EXPECT_NE(c.url, "Video/Vantor0.mp4") << "clips stream when played";
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(WebAssetsTest, TheFirstFrameComesFirstAndIsReadyWhenItsPicturesAreDecoded) {
  nlohmann::json::array_t files;
  for (int i = 0; i < 8; ++i) files.push_back(Picture("Image/Later" + std::to_string(i), 4, 4, false));
  files.push_back(Picture("Image/background/City", 2, 1, true));
  files.push_back(Data("Scenes/Main.json"));
  std::vector<vt::web::AssetProgress> seen;
  assets.OnProgress([&](const vt::web::AssetProgress& p) { seen.push_back(p); });
  Start(files);
  auto fetches = browser.Take("fetch");
  ASSERT_EQ(fetches.size(), size_t(WebAssets::kMaxInFlight));
  EXPECT_EQ(fetches[0].url, "Image/background/City.webp");
  EXPECT_TRUE(fetches[0].keep);
  EXPECT_EQ(fetches[1].url, "Scenes/Main.json");
  EXPECT_FALSE(fetches[1].keep) << "data is written, not kept in the browser";
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back().firstTotal, 110);
  EXPECT_FALSE(seen.back().firstReady);

  const std::string text = "{\"objects\":[]}";
  assets.OnData(fetches[1].id, reinterpret_cast<const uint8_t*>(text.data()), text.size());
  EXPECT_EQ(vt::testing::ReadAll(dir / "Scenes/Main.json"), text);
  assets.OnFetched(fetches[0].id, 100);
  auto decodes = browser.Take("picture");
  ASSERT_EQ(decodes.size(), 1u) << "only the first frame's picture is decoded ahead";
  EXPECT_EQ(decodes[0].id, fetches[0].id);
  EXPECT_FALSE(seen.back().firstReady) << "fetched is not drawable";
  const uint8_t px[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  assets.OnPicture(fetches[0].id, px, 2, 1);
  EXPECT_TRUE(seen.back().firstReady);
  EXPECT_EQ(seen.back().firstDone, seen.back().firstTotal);
  const size_t reports = seen.size();
  for (auto& f : browser.Take("fetch")) assets.OnFetched(f.id, 100);
  EXPECT_EQ(seen.size(), reports) << "progress is for the first frame only";
  EXPECT_TRUE(browser.Take("picture").empty()) << "later pictures wait until a load asks";
}

TEST_F(WebAssetsTest, APictureIsHandedOverOnceAndDecodedAgainWhenAskedAgain) {
  Start({Picture("Image/UI/Play", 2, 2, false)});
  const std::string file = File("Image/UI/Play.png");
  std::vector<uint8_t> rgba;
  int w = 0, h = 0;
  std::string why;
  EXPECT_EQ(assets.TakePicture(file, rgba, w, h, why), Answer::Pending);
  EXPECT_EQ(why, "it has not arrived yet");
  EXPECT_TRUE(assets.Waiting());
  const int id = browser.Take("fetch").at(0).id;
  assets.OnFetched(id, 100);
  ASSERT_EQ(browser.Take("picture").size(), 1u) << "wanted: decoded as soon as it is here";
  EXPECT_EQ(assets.TakePicture(file, rgba, w, h, why), Answer::Pending);
  EXPECT_EQ(why, "the browser is decoding it");
  std::vector<uint8_t> px(16);
  for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t(i * 9);
  assets.OnPicture(id, px.data(), 2, 2);
  EXPECT_FALSE(assets.Waiting());
  ASSERT_EQ(assets.TakePicture(file, rgba, w, h, why), Answer::Ready);
  EXPECT_EQ(rgba, px);
  EXPECT_EQ(w, 2);
  EXPECT_EQ(h, 2);
  // Handed over: the store keeps no pixels; another ask decodes the kept bytes, no fetch.
  EXPECT_EQ(assets.TakePicture(file, rgba, w, h, why), Answer::Pending);
  EXPECT_TRUE(browser.Take("fetch").empty());
  EXPECT_EQ(browser.Take("picture").size(), 1u);
  EXPECT_EQ(assets.TakePicture(File("Image/UI/Other.png"), rgba, w, h, why), Answer::Unknown);
  // The same file by another spelling of its path is the same entry.
  EXPECT_EQ(assets.TakePicture(dir.string() + "/./Image//UI/Play.png", rgba, w, h, why), Answer::Pending);
  EXPECT_EQ(why, "the browser is decoding it");
}

TEST_F(WebAssetsTest, BrokenServedFilesFailTheirLoadWithTheReason) {
  Start({Picture("Image/A", 4, 4, false), Picture("Image/B", 4, 4, false), Sound("Audio/s", 1000, 1),
         Data("Prefabs/Card/X.json")});
  auto fetches = browser.Take("fetch");
  ASSERT_EQ(fetches.size(), 4u);
  const int a = IdOf(fetches, "Image/A.webp"), b = IdOf(fetches, "Image/B.webp"), s = IdOf(fetches, "Audio/s.m4a"),
            d = IdOf(fetches, "Prefabs/Card/X.json");
  browser.calls.clear();
  assets.OnFailed(a, "cannot fetch it: HTTP 404");
  assets.OnFetched(b, 100);
  assets.OnFetched(s, 50);
  ASSERT_EQ(browser.Take("sound").size(), 1u) << "short sounds are decoded ahead";
  std::vector<uint8_t> px(size_t(3 * 4 * 4));
  assets.OnPicture(b, px.data(), 3, 4);  // another picture than the listed one
  std::vector<float> samples(20000);
  assets.OnSound(s, samples.data(), 20000, 1);  // far longer than listed
  EXPECT_TRUE(log.lines().empty()) << "pictures and sounds are reported by the load that asks";
  assets.OnFailed(d, "cannot fetch it: HTTP 500");
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].text, "web: Prefabs/Card/X.json: cannot fetch it: HTTP 500");

  std::vector<uint8_t> rgba;
  int w = 0, h = 0;
  std::string why;
  EXPECT_EQ(assets.TakePicture(File("Image/A.png"), rgba, w, h, why), Answer::Failed);
  EXPECT_EQ(why, "cannot fetch it: HTTP 404");
  EXPECT_EQ(assets.TakePicture(File("Image/B.png"), rgba, w, h, why), Answer::Failed);
  EXPECT_EQ(why, "the served picture is 3x4, not 4x4");
  std::shared_ptr<const vt::audio::AudioClip> clip;
  EXPECT_EQ(assets.TakeSound(File("Audio/s.ogg"), clip, why), Answer::Failed);
  EXPECT_EQ(why, "the served sound decodes to 20000 frames, not about 1000");
  EXPECT_FALSE(assets.Waiting());
  EXPECT_FALSE(assets.Busy()) << "failed files are settled";
}

TEST_F(WebAssetsTest, SoundsAreFittedToTheDesktopsLengthAndKeptWhenShort) {
  Start({Sound("Audio/skill", 6, 1), Sound("Audio/Music/Neon Drive", WebAssets::kKeptSoundFrames + 1, 2)});
  auto fetches = browser.Take("fetch");
  ASSERT_EQ(fetches.size(), 2u);
  const int shortId = IdOf(fetches, "Audio/skill.m4a"), longId = IdOf(fetches, "Audio/Music/Neon Drive.m4a");
  browser.calls.clear();
  assets.OnFetched(shortId, 50);
  assets.OnFetched(longId, 50);
  auto decodes = browser.Take("sound");
  ASSERT_EQ(decodes.size(), 1u) << "music waits for its load";
  EXPECT_EQ(decodes[0].id, shortId);
  EXPECT_TRUE(assets.Busy());
  const float planar[4] = {0.1f, 0.2f, 0.3f, 0.4f};  // a decoder that lost two frames
  assets.OnSound(shortId, planar, 4, 1);
  EXPECT_FALSE(assets.Busy());
  std::shared_ptr<const vt::audio::AudioClip> clip, again;
  std::string why;
  ASSERT_EQ(assets.TakeSound(File("Audio/skill.ogg"), clip, why), Answer::Ready);
  EXPECT_EQ(clip->Frames(), 6);
  EXPECT_EQ(clip->Channels(), 1);
  EXPECT_EQ(clip->Name(), "skill");
  EXPECT_FLOAT_EQ(clip->Left(3), 0.4f);
  EXPECT_FLOAT_EQ(clip->Left(5), 0.0f);
  ASSERT_EQ(assets.TakeSound(File("Audio/skill.ogg"), again, why), Answer::Ready);
  EXPECT_EQ(again, clip) << "a short sound stays decoded, shared";

  EXPECT_TRUE(WebAssets::SoundNotYet(File("Audio/skill.ogg")) == false) << "no store is current";
  WebAssets::SetCurrent(&assets);
  EXPECT_FALSE(WebAssets::SoundNotYet(File("Audio/skill.ogg")));
  EXPECT_TRUE(WebAssets::SoundNotYet(File("Audio/Music/Neon Drive.ogg")));
  EXPECT_EQ(browser.Take("sound").size(), 1u) << "asking decodes it";
  EXPECT_TRUE(assets.Waiting());
  WebAssets::SetCurrent(nullptr);
}

TEST(WebAssetsFit, SamplesTakeTheDesktopsLengthAndLayout) {
  const float stereo[6] = {1, 2, 3, -1, -2, -3};  // planar: L 1 2 3, R -1 -2 -3
  const float mono[3] = {1, 2, 3};
  struct Case {
    const char* name;
    const float* planar;
    int64_t frames;
    int from;
    int64_t to;
    int toChannels;
    std::vector<float> want;
  } cases[] = {
      {"mono as is", mono, 3, 1, 3, 1, {1, 2, 3}},
      {"mono padded", mono, 3, 1, 5, 1, {1, 2, 3, 0, 0}},
      {"mono trimmed", mono, 3, 1, 2, 1, {1, 2}},
      {"mono to both sides", mono, 3, 1, 3, 2, {1, 1, 2, 2, 3, 3}},
      {"stereo interleaved", stereo, 3, 2, 3, 2, {1, -1, 2, -2, 3, -3}},
      {"stereo trimmed and padded", stereo, 3, 2, 4, 2, {1, -1, 2, -2, 3, -3, 0, 0}},
      {"stereo to its left", stereo, 3, 2, 3, 1, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    auto got = WebAssets::FitSound(c.planar, c.frames, c.from, c.to, c.toChannels);
    EXPECT_EQ(std::vector<float>(got.begin(), got.end()), c.want) << c.name;
  }
}

TEST_F(WebAssetsTest, UnusableManifestEntriesAreLeftOutWithOneLine) {
  nlohmann::json badHead = Picture("Image/C", 1, 1, false);
  badHead["head"] = "89504e47";
  nlohmann::json twice = Picture("Image/A", 1, 1, false);
  Start({{{"path", "../outside.json"}, {"url", "x.json"}, {"kind", "data"}, {"bytes", 1}},
         {{"path", "Scenes/A.json"}, {"url", "https://elsewhere.example/A.json"}, {"kind", "data"}, {"bytes", 1}},
         {{"path", "Scenes/B.json"}, {"url", "/etc/passwd"}, {"kind", "data"}, {"bytes", 1}},
         {{"path", "Scenes/C.json"}, {"url", "Scenes/C.json"}, {"kind", "script"}, {"bytes", 1}},
         badHead,
         Sound("Audio/none", 0, 1),
         Sound("Audio/six", 10, 6),
         7,
         Picture("Image/A", 1, 1, false),
         twice});
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].text,
            "web: the content manifest lists 9 unusable files, left out (first: ../outside.json: its path: outside the "
            "content folder)");
  EXPECT_FALSE(std::filesystem::exists(dir.path().parent_path() / "outside.json"));
  ASSERT_EQ(browser.calls.size(), 1u) << "only the good picture is fetched";
  EXPECT_EQ(browser.calls[0].url, "Image/A.webp");

  for (const std::string text : {"", "not json", "[1, 2]", "{\"files\": 3}"}) {
    log.Clear();
    FakeBrowser other;
    WebAssets fresh(dir.string(), other);
    EXPECT_FALSE(fresh.Start(text)) << text;
    ASSERT_EQ(log.lines().size(), 1u) << text;
    EXPECT_EQ(log.lines()[0].text, "web: the content manifest cannot be read; the toy starts without content");
    EXPECT_TRUE(other.calls.empty());
  }
}

}  // namespace

namespace {

TEST(WebAssetsManifest, TheManifestIsFetchedFirstAndItsLossLetsTheToyStartEmpty) {
  vt::testing::TempFolder dir{"vantor-webassets"};
  vt::LogCapture log;
  for (bool arrives : {true, false}) {
    log.Clear();
    FakeBrowser browser;
    WebAssets assets(dir.string(), browser);
    std::vector<vt::web::AssetProgress> seen;
    assets.OnProgress([&](const vt::web::AssetProgress& p) { seen.push_back(p); });
    assets.StartFetching();
    ASSERT_EQ(browser.calls.size(), 1u);
    EXPECT_EQ(browser.calls[0].url, "manifest.json");
    EXPECT_FALSE(browser.calls[0].keep);
    const int id = browser.calls[0].id;
    browser.calls.clear();
    if (arrives) {
      const std::string text = nlohmann::json{{"files", {Data("Scenes/Main.json")}}}.dump();
      assets.OnData(id, reinterpret_cast<const uint8_t*>(text.data()), text.size());
      ASSERT_EQ(browser.calls.size(), 1u);
      EXPECT_EQ(browser.calls[0].url, "Scenes/Main.json");
      ASSERT_FALSE(seen.empty());
      EXPECT_FALSE(seen.back().firstReady);
      EXPECT_TRUE(log.lines().empty());
    } else {
      assets.OnFailed(id, "cannot fetch it: HTTP 404");
      ASSERT_EQ(log.lines().size(), 1u);
      EXPECT_EQ(log.lines()[0].text,
                "web: cannot fetch the content manifest (cannot fetch it: HTTP 404); the toy starts without content");
      ASSERT_EQ(seen.size(), 1u);
      EXPECT_TRUE(seen[0].firstReady) << "nothing to wait for";
      EXPECT_TRUE(browser.calls.empty());
    }
  }
}

}  // namespace

namespace {

// The web forms are made for the content as it stands: every file of content/ listed
// once, by a path the store accepts, and every sound with the length and channels the
// desktop decodes it to, which is what the page fits the browser's decode to (the trace
// prints sound lengths, and the two builds' traces must agree).
TEST(WebContentManifest, ListsEveryContentFileAndTheDesktopsSoundShapes) {
  const std::filesystem::path source = VANTOR_SOURCE_DIR;
  const std::string text = vt::testing::ReadAll(source / "webcontent" / "manifest.json");
  ASSERT_FALSE(text.empty()) << "tools/content/make-web writes webcontent/manifest.json";
  const nlohmann::json m = nlohmann::json::parse(text);
  std::set<std::string> listed;
  int sounds = 0;
  for (const auto& e : m["files"]) {
    const std::string path = e["path"];
    EXPECT_TRUE(listed.insert(path).second) << path << " listed twice";
    EXPECT_EQ(vt::Resources::PathFault(path), "") << path;
    EXPECT_EQ(vt::Resources::PathFault(e["url"]), "") << e["url"];
    if (e["kind"] != "sound") continue;
    ++sounds;
    auto clip = vt::audio::LoadClip((source / "content" / path).string());
    ASSERT_TRUE(clip) << path;
    EXPECT_EQ(clip->Frames(), e["frames"].get<int64_t>()) << path;
    EXPECT_EQ(clip->Channels(), e["channels"].get<int>()) << path;
  }
  EXPECT_GT(sounds, 0);
  static const std::set<std::string> kServed = {".png", ".ogg", ".wav", ".json", ".ttf", ".ttc", ".mp4", ".webm"};
  for (const auto& f : std::filesystem::recursive_directory_iterator(source / "content")) {
    if (!f.is_regular_file() || !kServed.count(f.path().extension().string())) continue;
    const std::string rel = f.path().lexically_relative(source / "content").string();
    EXPECT_TRUE(listed.count(rel)) << rel << " is not in the manifest: run tools/content/make-web";
  }
}

}  // namespace
