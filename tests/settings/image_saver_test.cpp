// The background picture across launches: the stored stream, restoring, names
// that must not leave the background folder, and bad files.
#include "settings/image_saver.h"

#include <gtest/gtest.h>

#include "platform/storage/nrbf.h"
#include "settings/change_bg_button.h"
#include "settings/settings_fixture.h"

namespace vantor {

using namespace vt;
namespace {

const char* kScene = R"({"objects":[
  {"name":"Background","components":[{"type":"Image","sprite":"Image/background/City"},{"type":"ImageSaver"}]},
  {"name":"Sky","components":[{"type":"Image","sprite":"Image/background/Sky"},
    {"type":"ChangeBgButton","bgImage":"Background","spriteSaver":"Background"}]},
  {"name":"Dotted","components":[{"type":"Image","sprite":"Image/background/Night.png"},
    {"type":"ChangeBgButton","bgImage":"Background","spriteSaver":"Background"}]}]})";

class ImageSaverTest : public testing::SettingsFixture {
 protected:
  ImageSaverTest() {
    for (const char* n : {"City", "Sky", "Night"}) AddPicture(std::string("Image/background/") + n);
    AddPicture("Image/Secret");  // outside the background folder
  }
  void AddPicture(const std::string& path) {
    auto file = dir() / (path + ".png");
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << "not decoded by these tests";
  }
  static std::string Shown(Launch& l) { return l.Get<Image>("Background")->sprite; }
};

TEST_F(ImageSaverTest, NoFileKeepsTheScenePictureAndQuittingStoresIt) {
  {
    Launch l(*this, kScene);
    EXPECT_EQ(Shown(l), "Image/background/City");
    EXPECT_FALSE(HasFile("imageData.dat"));
    EXPECT_TRUE(log.lines().empty());
  }
  EXPECT_EQ(GetFile("imageData.dat"), nrbf::WriteStringRoot("City"));
}

TEST_F(ImageSaverTest, AButtonPressIsStoredAndComesBackAtTheNextLaunch) {
  {
    Launch l(*this, kScene);
    l.Get<ChangeBgButton>("Sky")->ChangeBackground();
    EXPECT_EQ(Shown(l), "Image/background/Sky");
    EXPECT_EQ(GetFile("imageData.dat"), nrbf::WriteStringRoot("Sky"));
  }
  Launch l(*this, kScene);
  EXPECT_EQ(Shown(l), "Image/background/Sky");
  EXPECT_EQ(l.Get<ImageSaver>("Background")->spriteName, "Sky");
}

TEST_F(ImageSaverTest, ANameIsStoredWithoutItsExtension) {
  Launch l(*this, kScene);
  l.Get<ChangeBgButton>("Dotted")->ChangeBackground();
  EXPECT_EQ(GetFile("imageData.dat"), nrbf::WriteStringRoot("Night"));
  struct Case {
    const char* path;
    const char* name;
  };
  for (const auto& c : std::vector<Case>{
           {"Image/background/Sky.png", "Sky"}, {"Sky", "Sky"}, {"a/b.c.png", "b.c"}, {".hidden", ".hidden"}})
    EXPECT_EQ(ImageSaver::PictureName(c.path), c.name) << c.path;
}

TEST_F(ImageSaverTest, NoPictureAtSaveTimeWritesNothing) {
  PutFile("imageData.dat", nrbf::WriteStringRoot("Sky"));
  {
    Launch l(*this, kScene);
    l.Get<Image>("Background")->SetSprite("");
    l.Get<ImageSaver>("Background")->SaveSprite();
    l.world().Frame();
  }
  EXPECT_EQ(GetFile("imageData.dat"), nrbf::WriteStringRoot("Sky"));
}

TEST_F(ImageSaverTest, StoredNamesThatAreNotAPictureInTheFolder) {
  struct Case {
    std::string name;
  };
  const std::vector<std::string> names = {"Nowhere", "../Secret", "..", "/etc/passwd", "..\\Secret",
                                          "sub/Sky", "Sky/",      "",   "C:Sky",       std::string("Sky\0x", 5)};
  for (const auto& n : names) {
    PutFile("imageData.dat", nrbf::WriteStringRoot(n));
    log.Clear();
    Launch l(*this, kScene);
    EXPECT_EQ(Shown(l), "Image/background/City") << n;
    ASSERT_EQ(log.lines().size(), 1u) << n;
    EXPECT_EQ(log.lines()[0].level, LogLevel::Warning) << n;
    EXPECT_EQ(log.lines()[0].text, "无法加载 Sprite: Image/background/" + n) << n;
  }
}

TEST_F(ImageSaverTest, ANullRootRestoresNothing) {
  std::string nullRoot = nrbf::WriteStringRoot("").substr(0, 17) + "\x0A\x0B";
  ASSERT_EQ(nrbf::ReadStringRoot(nullRoot).kind, nrbf::RootKind::Null);
  PutFile("imageData.dat", nullRoot);
  Launch l(*this, kScene);
  EXPECT_EQ(Shown(l), "Image/background/City");
  EXPECT_EQ(l.Get<ImageSaver>("Background")->spriteName, "");
  EXPECT_TRUE(log.Contains("无法加载 Sprite: Image/background/"));
}

TEST_F(ImageSaverTest, FilesThatCannotBeDecoded) {
  std::string good = nrbf::WriteStringRoot("Sky");
  std::string pastEnd = good;
  pastEnd[22] = 0x40;  // length byte: 64, past the end
  std::string classRoot = good.substr(0, 17) + std::string("\x0C\x02\x00\x00\x00", 5) + "\x0B";
  struct Case {
    const char* what;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"empty", ""},
      {"truncated", good.substr(0, good.size() - 3)},
      {"length past the end", pastEnd},
      {"wrong record type", classRoot},
      {"text", "Sky"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(data() / "imageData.dat.bad");
    PutFile("imageData.dat", c.bytes);
    log.Clear();
    {
      Launch l(*this, kScene);
      EXPECT_EQ(Shown(l), "Image/background/City") << c.what;
      EXPECT_EQ(log.Count(LogLevel::Warning), 1) << c.what;
      EXPECT_TRUE(log.Contains("ImageSaver")) << c.what;
      EXPECT_TRUE(log.Contains("kept as imageData.dat.bad")) << c.what;
    }
    // The damaged file is kept aside; quitting stores the picture on screen, a good stream again.
    EXPECT_EQ(GetFile("imageData.dat.bad"), c.bytes) << c.what;
    EXPECT_EQ(GetFile("imageData.dat"), nrbf::WriteStringRoot("City")) << c.what;
  }
}

// A file that exists but could not be read is not known to be damaged: quitting
// leaves it as it is, and only a picture the user picks replaces it.
TEST_F(ImageSaverTest, AFileThatCannotBeReadIsLeftUntilAPictureIsChosen) {
  const std::string huge(ImageSaver::kMaxFileBytes + 1, '\0');
  PutFile("imageData.dat", huge);
  {
    Launch l(*this, kScene);
    EXPECT_EQ(Shown(l), "Image/background/City");
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    EXPECT_TRUE(log.Contains("left alone until a picture is chosen"));
  }
  EXPECT_EQ(GetFile("imageData.dat"), huge);
  EXPECT_FALSE(HasFile("imageData.dat.bad"));
  {
    Launch l(*this, kScene);
    l.Get<ChangeBgButton>("Sky")->ChangeBackground();
    EXPECT_EQ(GetFile("imageData.dat"), nrbf::WriteStringRoot("Sky"));
  }
  EXPECT_EQ(GetFile("imageData.dat"), nrbf::WriteStringRoot("Sky"));
}

TEST_F(ImageSaverTest, SetAndSaveNewSprite) {
  Launch l(*this, kScene);
  auto* s = l.Get<ImageSaver>("Background");
  s->SetAndSaveNewSprite("");
  EXPECT_FALSE(HasFile("imageData.dat"));
  s->SetAndSaveNewSprite("Image/background/Night");
  EXPECT_EQ(Shown(l), "Image/background/Night");
  EXPECT_EQ(GetFile("imageData.dat"), nrbf::WriteStringRoot("Night"));
}

}  // namespace
}  // namespace vantor
