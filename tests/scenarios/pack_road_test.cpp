// The sample card pack through the real binary: its cards on a page of their
// own in the card case, the form card's road into the pack's form, the attack
// card's after-images; and `--check-pack` on the sample and on a broken copy.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "scenarios/run_vantor.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using vt::testing::ReadAll;
using vt::testing::RunVantor;

const char* kSample = VANTOR_SOURCE_DIR "/examples/packs";

TEST(PackRoadTest, TheSamplePacksCardsGoThroughTheirRoad) {
  vt::testing::TempFolder shots("vantor-pack-road");
  std::string script = ReadAll(VANTOR_SOURCE_DIR "/tests/scenarios/scripts/pack_road.txt");
  auto run =
      RunVantor(script, "--seed 3 --packs '" + std::string(kSample) + "' --shots '" + shots.string() + "'", "Main");
  ASSERT_EQ(run.status, 0) << run.err;
  for (auto& e : run.Of("log")) EXPECT_NE(e["level"], "error") << e.dump();
  EXPECT_GE(run.Find({{"ev", "log"}, {"text", "packs/Ember: pack \"Ember\" 1.0 loaded (2 cards, 1 forms)"}}), 0);

  // The road in order, each step found after the one before.
  const json steps[] = {
      {{"ev", "create"}, {"template", "Prefabs/Card/Ember"}},
      {{"ev", "sound"}, {"path", "Audio/VantorDriver/FORMRIDE"}},
      {{"ev", "sound"}, {"path", "Audio/Card/Ember/type1"}},
      {{"ev", "create"}, {"template", "Prefabs/Character/Ember"}},
      {{"ev", "create"}, {"template", "Prefabs/Card/Cinder"}},
      {{"ev", "sound"}, {"path", "Audio/VantorDriver/ATTACKRIDE"}},
      {{"ev", "sound"}, {"path", "Audio/Card/Cinder/type2"}},
      {{"ev", "create"}, {"template", "Prefabs/Character/Clock"}},
  };
  int at = 0;
  for (const json& s : steps) {
    int found = run.Find(s, at);
    ASSERT_GE(found, 0) << "missing after event " << at << ": " << s.dump();
    at = found + 1;
  }
  // The pack's voices are its own files, not silence.
  for (const char* path : {"Audio/Card/Ember/type1", "Audio/Card/Cinder/type2"}) {
    int i = run.Find({{"ev", "sound"}, {"path", path}});
    ASSERT_GE(i, 0) << path;
    EXPECT_GT(run.events[i]["length"].get<double>(), 0.5) << path;
  }
  // The form card swapped the character; the attack card kept it and made two waves of eight.
  const int formAt = run.Find({{"ev", "create"}, {"template", "Prefabs/Character/Ember"}});
  EXPECT_EQ(run.Find({{"ev", "create"}, {"template", "Prefabs/Character/Cinder"}}), -1);
  int images = 0;
  for (auto& e : run.Of("create")) images += e["template"] == "Prefabs/Character/Clock";
  EXPECT_EQ(images, 16);
  EXPECT_GE(formAt, 0);
  for (const char* name : {"1-pack-page", "2-pack-dissolve", "3-pack-form", "4-pack-after-images"})
    EXPECT_TRUE(fs::exists(shots.path() / (std::string(name) + ".png"))) << name;
}

TEST(PackRoadTest, WithoutPacksTheCaseKeepsItsOnePage) {
  auto run = RunVantor("wait 0.1\ncall Canvas/TessilPanel CardCasePages.NextPage\n", "", "Main");
  ASSERT_EQ(run.status, 0) << run.err;
  for (auto& e : run.Of("log")) EXPECT_EQ(e["text"].get<std::string>().find("pack"), std::string::npos) << e.dump();
  // No entry of a second page is there to tap.
  auto tap = RunVantor("wait 0.1\ntap @CardIniter:Ember\n", "", "Main");
  EXPECT_EQ(tap.status, 2);
}

// Runs `vantor --check-pack DIR`; its exit status and standard output.
std::pair<int, std::string> CheckPack(const fs::path& dir) {
  vt::testing::TempFolder out("vantor-check-pack");
  std::string cmd = "'" + std::string(vt::testing::VantorBinPath()) + "' --check-pack '" + dir.string() +
                    "' --content '" VANTOR_SOURCE_DIR "/content' >'" + (out.path() / "out").string() + "' 2>&1";
  int raw = std::system(cmd.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadAll(out.path() / "out")};
}

TEST(PackRoadTest, CheckPackTellsEveryProblemAndExitsOneWhenThereAreAny) {
  auto [clean, said] = CheckPack(fs::path(kSample) / "Ember");
  EXPECT_EQ(clean, 0) << said;
  EXPECT_EQ(said, "Ember: the pack is clean\n");

  vt::testing::TempFolder copy("vantor-broken-pack");
  fs::copy(fs::path(kSample) / "Ember", copy.path() / "Ember", fs::copy_options::recursive);
  json p = json::parse(ReadAll(copy.path() / "Ember/pack.json"));
  p["cards"][0]["components"][2]["form"] = "Blazer";
  p["cards"][1]["components"][0]["sprite"] = "../Outside";
  p.erase("needs");
  std::ofstream(copy.path() / "Ember/pack.json") << p.dump(1);
  fs::create_symlink("/etc/hostname", copy.path() / "Ember/Image/Card/Loose.png");
  auto [status, lines] = CheckPack(copy.path() / "Ember");
  EXPECT_EQ(status, 1);
  for (const char* part :
       {"Ember/Image/Card/Loose.png: a link", "Ember/pack.json: needs: missing",
        "Ember/pack.json: cards[0].form: no form \"Blazer\" (forms in this pack: Ember; bundled: Vantor",
        "Ember/pack.json: cards[1].components[0].sprite: \"../Outside\" is refused", "Ember: 4 problems\n"})
    EXPECT_NE(lines.find(part), std::string::npos) << part << "\n" << lines;
}

}  // namespace
