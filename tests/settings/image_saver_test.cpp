// The background picture across launches: the stored stream, restoring, names
// that must not leave the background folder, and bad files.
// threaded suite: ImageSaverTest (its writes go through the settings writer)
#include "settings/image_saver.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "platform/storage/nrbf.h"
#include "settings/change_bg_button.h"
#include "settings/settings_fixture.h"

namespace vantor {

using namespace vt;
namespace {

// Both buttons name Background as the image to change and as the saver to store it. Dotted's
// sprite carries an extension on purpose, which must not reach the stored name.
const char* kScene = R"({"objects":[
  {"name":"Background","components":[{"type":"Image","sprite":"Image/background/City"},{"type":"ImageSaver"}]},
  {"name":"Sky","components":[{"type":"Image","sprite":"Image/background/Sky"},
    {"type":"ChangeBgButton","bgImage":"Background","spriteSaver":"Background"}]},
  {"name":"Dotted","components":[{"type":"Image","sprite":"Image/background/Night.png"},
    {"type":"ChangeBgButton","bgImage":"Background","spriteSaver":"Background"}]}]})";

// Fixture with pictures on disk and a scene whose background is City. A Launch going out of scope
// stands for quitting the program, so the inner braces in the tests decide when the file is
// written.
class ImageSaverTest : public testing::SettingsFixture {
 protected:
  ImageSaverTest() {
    for (const char* n : {"City", "Sky", "Night"}) AddPicture(std::string("Image/background/") + n);
    AddPicture("Image/Secret");  // outside the background folder
  }
  // The tests compare sprite paths, not pixels, so it is enough that the file exists. The folders
  // are made first because ofstream does not create them.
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
  // Read after the scope has closed; inside it the file did not exist yet. The stream holds the
  // bare name, without the folder.
  EXPECT_EQ(GetFile("imageData.dat"), nrbf::WriteStringRoot("City"));
}

TEST_F(ImageSaverTest, AButtonPressIsStoredAndComesBackAtTheNextLaunch) {
  {
    Launch l(*this, kScene);
    l.Get<ChangeBgButton>("Sky")->ChangeBackground();
    EXPECT_EQ(Shown(l), "Image/background/Sky");
    // Read while the launch is still open: a press is stored at once and does not wait for
    // quitting.
    EXPECT_EQ(GetFile("imageData.dat"), nrbf::WriteStringRoot("Sky"));
  }
  Launch l(*this, kScene);
  EXPECT_EQ(Shown(l), "Image/background/Sky");
  EXPECT_EQ(l.Get<ImageSaver>("Background")->spriteName, "Sky");
}

// The folder and the last extension are dropped: "a/b.c.png" becomes "b.c". A leading dot does not
// start an extension, so ".hidden" stays whole.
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
    // Clears the restored picture. Neither the explicit save nor the one on quitting may then
    // replace the stored name with an empty one.
    l.Get<Image>("Background")->SetSprite("");
    l.Get<ImageSaver>("Background")->SaveSprite();
    l.world().Frame();
  }
  EXPECT_EQ(GetFile("imageData.dat"), nrbf::WriteStringRoot("Sky"));
}

// A plain name with no picture gets the toy's own line; a name that is not a
// plain name in the folder is refused, and the line says which file held it.
TEST_F(ImageSaverTest, StoredNamesThatAreNotAPictureInTheFolder) {
  struct Case {
    std::string name;
    std::string line;
  };
  auto refused = [](const std::string& quoted) {
    return "ImageSaver: imageData.dat names the picture " + quoted +
           ", which is not a name in Image/background/; the background stays as it is";
  };
  // The first two names pass as plain names and fail at loading, so they get the other line. The
  // rest are refused for a separator, a drive-style colon, a dot name or a zero byte; "sub/Sky"
  // and "Sky/" show that a name need not leave the folder to be refused. The explicit length 5
  // keeps the zero byte and the x after it.
  const std::vector<Case> cases = {
      {"Nowhere", "无法加载 Sprite: Image/background/Nowhere"},
      {"", "无法加载 Sprite: Image/background/"},
      {"../Secret", refused(R"("../Secret")")},
      {"..", refused(R"("..")")},
      {".", refused(R"(".")")},
      {"/etc/passwd", refused(R"("/etc/passwd")")},
      {"..\\Secret", refused(R"("..\\Secret")")},
      {"sub/Sky", refused(R"("sub/Sky")")},
      {"Sky/", refused(R"("Sky/")")},
      {"C:Sky", refused(R"("C:Sky")")},
      {std::string("Sky\0x", 5), refused(R"("Sky\u0000x")")},
  };
  for (const auto& c : cases) {
    // Needed in every round, because the previous launch stored City when it closed.
    PutFile("imageData.dat", nrbf::WriteStringRoot(c.name));
    log.Clear();
    Launch l(*this, kScene);
    EXPECT_EQ(Shown(l), "Image/background/City") << c.name;
    ASSERT_EQ(log.lines().size(), 1u) << c.name;
    EXPECT_EQ(log.lines()[0].level, LogLevel::Warning) << c.name;
    EXPECT_EQ(log.lines()[0].text, c.line) << c.name;
  }
}

TEST_F(ImageSaverTest, ANullRootRestoresNothing) {
  // Keeps the 17-byte stream header and puts a null record (0x0A) and the end record (0x0B) where
  // the string would be. The assertion below confirms that the reader sees a null root and not
  // damage.
  std::string nullRoot = nrbf::WriteStringRoot("").substr(0, 17) + "\x0A\x0B";
  ASSERT_EQ(nrbf::ReadStringRoot(nullRoot).kind, nrbf::RootKind::Null);
  PutFile("imageData.dat", nullRoot);
  Launch l(*this, kScene);
  EXPECT_EQ(Shown(l), "Image/background/City");
  // A null root ends up like an empty stored name, with the same log line.
  EXPECT_EQ(l.Get<ImageSaver>("Background")->spriteName, "");
  EXPECT_TRUE(log.Contains("无法加载 Sprite: Image/background/"));
}

TEST_F(ImageSaverTest, FilesThatCannotBeDecoded) {
  std::string good = nrbf::WriteStringRoot("Sky");
  std::string pastEnd = good;
  // Offset 22 follows the 17-byte header, one byte of record type and four of object id. It held
  // 3, the length of "Sky".
  pastEnd[22] = 0x40;  // length byte: 64, past the end
  // A valid record of a kind that cannot be a string root. The explicit length 5 is needed because
  // the literal contains zero bytes.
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
    // Clears the copy kept in the previous round, which would otherwise be moved to a numbered
    // name.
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

// Damaged files are kept, each one: the newest as imageData.dat.bad.
TEST_F(ImageSaverTest, EveryDamagedFileIsKept) {
  for (const char* bytes : {"first damage", "second damage"}) {
    PutFile("imageData.dat", bytes);
    // Ends with each round: the damaged file is moved aside at the start and City is written on
    // closing. In the second round "first damage" moves on from .bad to .bad.1 to make room.
    Launch l(*this, kScene);
  }
  EXPECT_EQ(GetFile("imageData.dat.bad"), "second damage");
  EXPECT_EQ(GetFile("imageData.dat.bad.1"), "first damage");
  EXPECT_EQ(GetFile("imageData.dat"), nrbf::WriteStringRoot("City"));
}

// A file that exists but could not be read is not known to be damaged: quitting
// leaves it as it is, and only a picture the user picks replaces it (where the
// disk lets it: a directory stays, and the log says so).
TEST_F(ImageSaverTest, AFileThatCannotBeReadIsLeftUntilAPictureIsChosen) {
  namespace fs = std::filesystem;
  // One byte over the limit, the smallest size that is refused.
  const std::string huge(ImageSaver::kMaxFileBytes + 1, '\0');
  struct Case {
    const char* what;
    // A function, because the entry has to be created afresh after the previous case's has been
    // removed.
    std::function<void()> make;
    std::string cause;
    bool writable;
  };
  // Opening a FIFO that has no writer blocks, so the file's type has to be known before it is
  // opened for reading. The directory is not empty, so it cannot simply be removed to make way for
  // a file.
  const std::vector<Case> cases = {
      {"too large", [&] { PutFile("imageData.dat", huge); },
       "is too large (" + std::to_string(huge.size()) + " bytes, more than " +
           std::to_string(ImageSaver::kMaxFileBytes) + ")",
       true},
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo((data() / "imageData.dat").c_str(), 0644), 0); }, "is not a regular file",
       true},
      {"a directory", [&] { fs::create_directories(data() / "imageData.dat" / "inner"); }, "is a directory", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::create_directories(data());
    fs::remove_all(data() / "imageData.dat");
    c.make();
    // Taken before the launch and compared afterwards, to show that quitting did not replace the
    // entry.
    const auto type = fs::symlink_status(data() / "imageData.dat").type();
    log.Clear();
    {
      Launch l(*this, kScene);
      EXPECT_EQ(Shown(l), "Image/background/City");
      ASSERT_EQ(log.lines().size(), 1u);
      EXPECT_EQ(log.lines()[0].text, "ImageSaver: imageData.dat " + c.cause +
                                         "; the background stays as it is and the file is left alone until a picture "
                                         "is chosen");
    }
    EXPECT_EQ(fs::symlink_status(data() / "imageData.dat").type(), type);
    // The content is compared for the regular file alone; reading the FIFO back could block.
    if (type == fs::file_type::regular) {
      EXPECT_EQ(GetFile("imageData.dat"), huge);
    }
    // Moving a file aside is for content that was read and found damaged.
    EXPECT_FALSE(HasFile("imageData.dat.bad"));
    log.Clear();
    {
      Launch l(*this, kScene);
      // The entry still cannot be read in this second launch; the press is what allows it to be
      // replaced.
      l.Get<ChangeBgButton>("Sky")->ChangeBackground();
      EXPECT_EQ(Shown(l), "Image/background/Sky");
    }
    if (c.writable) {
      EXPECT_EQ(GetFile("imageData.dat"), nrbf::WriteStringRoot("Sky"));
    } else {
      EXPECT_EQ(fs::symlink_status(data() / "imageData.dat").type(), type);
      // A directory cannot be written over, so the choice holds for the running program and the
      // log tells that it was not stored.
      EXPECT_TRUE(log.Contains("app data: imageData.dat is a directory; its new content is kept in memory"));
    }
  }
}

TEST_F(ImageSaverTest, SetAndSaveNewSprite) {
  Launch l(*this, kScene);
  auto* s = l.Get<ImageSaver>("Background");
  // An empty path is not stored, so no file appears.
  s->SetAndSaveNewSprite("");
  EXPECT_FALSE(HasFile("imageData.dat"));
  s->SetAndSaveNewSprite("Image/background/Night");
  EXPECT_EQ(Shown(l), "Image/background/Night");
  // Written by the call itself; the launch is still open here.
  EXPECT_EQ(GetFile("imageData.dat"), nrbf::WriteStringRoot("Night"));
}

}  // namespace
}  // namespace vantor
