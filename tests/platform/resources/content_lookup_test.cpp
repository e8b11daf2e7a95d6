// Where the program finds its content from its own path: an installed
// program's share/vantor first, else the first content/ folder above a build tree.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/resources/resources.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

struct ContentLookup : ::testing::Test {
  fs::path base;
  void SetUp() override {
    std::string t = (fs::temp_directory_path() / "vantor_lookup_XXXXXX").string();
    ASSERT_NE(mkdtemp(t.data()), nullptr);
    base = t;
  }
  void TearDown() override { fs::remove_all(base); }
  // A content folder is one that holds the Main scene.
  void MakeContent(const fs::path& dir) {
    fs::create_directories(dir / "Scenes");
    std::ofstream(dir / "Scenes/Main.json") << R"({"objects": []})";
  }
};

TEST_F(ContentLookup, InstalledShareWinsOverFoldersAboveAndABuildTreeFindsTheNearest) {
  struct Case {
    const char* why;
    std::vector<std::string> contents;  // folders made into content, under base
    std::vector<std::string> plain;     // folders that exist without a Main scene
    std::string exe;
    std::string want;  // "" when nothing is found
  };
  const Case cases[] = {
      {"installed", {"prefix/share/vantor"}, {}, "prefix/bin/vantor", "prefix/share/vantor"},
      {"installed beside a checkout",
       {"prefix/share/vantor", "content"},
       {},
       "prefix/bin/vantor",
       "prefix/share/vantor"},
      {"a build tree", {"src/content"}, {}, "src/build/release/vantor", "src/content"},
      {"the nearest content above", {"content", "src/content"}, {}, "src/build/vantor", "src/content"},
      {"a share folder without the scene", {"content"}, {"prefix/share/vantor/Scenes"}, "prefix/bin/vantor", "content"},
      {"a content folder without the scene", {}, {"src/content/Scenes"}, "src/build/vantor", ""},
  };
  for (const Case& c : cases) {
    fs::remove_all(base);
    fs::create_directories(base);
    for (const auto& d : c.contents) MakeContent(base / d);
    for (const auto& d : c.plain) fs::create_directories(base / d);
    fs::create_directories((base / c.exe).parent_path());
    std::string want = c.want.empty() ? std::string() : (base / c.want).string();
    EXPECT_EQ(Resources::FindContentBeside((base / c.exe).string()), want) << c.why;
  }
}

TEST_F(ContentLookup, ThisTestProgramFindsTheCheckoutsContent) {
  // The test binary lives in a build tree inside the checkout.
  std::string found = Resources::FindOwnContent();
  ASSERT_FALSE(found.empty());
  EXPECT_TRUE(fs::equivalent(found, fs::path(VANTOR_SOURCE_DIR) / "content")) << found;
}

}  // namespace
}  // namespace vt
