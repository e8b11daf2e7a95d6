// Where clips go by default: the videos folder `xdg-user-dir` names, with
// "Vantor" below it; the home's Videos when none is set.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "platform/video/moment_recorder.h"
#include "support/temp_folder.h"

namespace vt {
namespace {

// Sets an environment variable for the scope, putting the old value back after.
class Env {
 public:
  Env(const char* name, const std::string& value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old, had_ = true;
    setenv(name, value.c_str(), 1);
  }
  ~Env() { had_ ? setenv(name_, old_.c_str(), 1) : unsetenv(name_); }

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

TEST(ClipFolder, TheUsersVideosFolderElseTheHomesVideos) {
  vt::testing::TempFolder home("vantor-home");
  Env h("HOME", home.str());
  Env config("XDG_CONFIG_HOME", home.File("config"));
  // No videos folder set: the tool answers with the home itself.
  EXPECT_EQ(DefaultClipFolder(), home.File("Videos/Vantor"));
  // One set in the user's folder list.
  std::filesystem::create_directories(home / "config");
  home.Put("config/user-dirs.dirs", "XDG_VIDEOS_DIR=\"$HOME/Films et clips\"\n");
  EXPECT_EQ(DefaultClipFolder(), home.File("Films et clips/Vantor"));
}

}  // namespace
}  // namespace vt
