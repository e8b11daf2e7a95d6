// Card packs: a clean pack is mounted beside the content; a pack with any
// problem is left out whole with one line per problem naming the file, the
// field and what to set, and the packs around it still load.
#include "platform/resources/card_packs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/render/texture_cache.h"
#include "platform/resources/resources.h"
#include "support/temp_folder.h"

namespace vt {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The first bytes of a PNG of the given size: all the checks read of a picture.
std::string PngHeader(uint32_t w, uint32_t h) {
  // These 8 signature bytes hold no zero byte, so a plain literal is enough here; the chunks below
  // do hold zeros and need an explicit length.
  std::string s = "\x89PNG\r\n\x1a\n";
  // The count of 8 is needed because the text starts with a zero byte, where a plain literal would
  // end at once. 0x0d is 13, the length of the IHDR data: 4 bytes of width, 4 of height and the 5
  // flag bytes below.
  s += std::string("\0\0\0\x0dIHDR", 8);
  // PNG stores numbers with the highest byte first, so 160 becomes 00 00 00 a0.
  for (uint32_t v : {w, h})
    for (int shift = 24; shift >= 0; shift -= 8) s += char((v >> shift) & 0xff);
  // Bit depth 8 and colour type 6 (RGBA), then compression, filter and interlace at 0. With the
  // CRC the result is 33 bytes whatever the width and height, and the byte limit test counts on
  // that.
  s += std::string("\x08\x06\0\0\0", 5);
  s += std::string(4, '\0');  // CRC, not checked by the header reader
  return s;
}

// Makes the parent folders first and replaces a file already there. Binary mode keeps the \r\n of
// the PNG signature as it is, and the temporary stream is closed at the end of its statement, so
// the bytes are on disk before the caller goes on.
void WriteFile(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

// A card as the bundled templates are written, turning into `form`.
json Card(const std::string& name, const std::string& form = "") {
  // This becomes the third entry of the card's components, after the SpriteRenderer and the
  // BoxCollider2D. The tests below edit it as components[2], so the order matters.
  json card = {{"type", "VantorCard"},           {"r42Text", "SPARK"},    {"logo", "Image/Logo/Pellix"},
               {"cardType", "FORMRIDE"},         {"soundType", "Type1"},  {"waitTime", 1.0},
               {"wiilChangeForm", true},         {"henshinEffect", "e1"}, {"AfterHenshin", json::array()},
               {"conditionsList", json::array()}};
  // Without the field the card turns into the form of its own name; the field is therefore left
  // out, not written empty, when the caller gives no form.
  if (!form.empty()) card["form"] = form;
  return {{"name", name},
          {"components",
           {{{"type", "SpriteRenderer"}, {"sprite", "Image/Card/" + name}, {"sortingOrder", 20}},
            {{"type", "BoxCollider2D"}, {"size", {1.6, 2.4}}},
            card}}};
}

// The sprite path repeats the name as folder and file: Form("Spark") asks for
// Image/Character/Spark/Spark, which is one of the pictures MakeSpark writes.
json Form(const std::string& name) {
  return {{"name", name},
          {"components",
           {{{"type", "SpriteRenderer"}, {"sprite", "Image/Character/" + name + "/" + name}},
            {{"type", "Character"}, {"flashTime", 1.0}}}}};
}

// A clean pack "Spark": one form and one card that turns into it, with their pictures.
json SparkPack() {
  // Cards and forms are lists of one, which the tests change through cards[0] and forms[0]. The
  // card names no form, so it depends on the form "Spark" in the same pack: a test that removes or
  // renames that form has to give the card another one.
  return {
      {"name", "Spark"}, {"version", "1.0"}, {"needs", "1.0"}, {"cards", {Card("Spark")}}, {"forms", {Form("Spark")}}};
}

// Gives each test its own temporary data folder with a packs folder inside, and helpers that write
// packs and check them. The member order matters: packs takes its path from data, so data has to
// be declared before it.
struct CardPacksTest : ::testing::Test {
  World world;
  testing::TempFolder data{"vantor-packs"};
  // Named as the app data folder's one is, so the lines read "packs/NAME/...".
  struct PacksDir {
    // Offers the same path() and str() the tests use on a TempFolder, so both kinds of folder are
    // passed to Load and Find alike.
    fs::path p;
    const fs::path& path() const { return p; }
    std::string str() const { return p.string(); }
  } packs{data.path() / "packs"};
  LogCapture log;

  // PacksDir only holds a path, so the folder itself has to be made here.
  void SetUp() override { fs::create_directories(packs.path()); }
  fs::path Pack(const std::string& dir) { return packs.path() / dir; }
  // Writes a pack folder: its pack.json and a picture for each name in `pictures`.
  void MakePack(const std::string& dir, const json& desc, std::vector<std::string> pictures = {}) {
    // Names come without ".png", just as the sprite fields write them. The pictures are headers
    // only, with no pixel data behind them.
    for (auto& p : pictures) WriteFile(Pack(dir) / (p + ".png"), PngHeader(160, 240));
    WriteFile(Pack(dir) / "pack.json", desc.dump(1));
  }
  // Writes exactly three pictures, which with pack.json makes four files; the byte and file limits
  // in TheLimitsAreHeld are worked out from these numbers. SparkBack is an extra: packs with only
  // a front picture load as well.
  void MakeSpark(const std::string& dir, const json& desc) {
    MakePack(dir, desc, {"Image/Card/Spark", "Image/Card/SparkBack", "Image/Character/Spark/Spark"});
  }
  // Checks the folder against the bundled names alone, so what other packs have taken plays no
  // part. The second argument is the label the lines begin with, here "packs/Bad" for the folder
  // Bad, in place of the temporary path.
  std::vector<std::string> Problems(const std::string& dir) {
    return CardPacks::Check(Pack(dir).string(), "packs/" + dir, CardPacks::Bundled());
  }
};

// Puts one problem on each line for the failure messages.
std::string Joined(const std::vector<std::string>& lines) {
  std::string s;
  for (auto& l : lines) s += l + "\n";
  return s;
}

TEST_F(CardPacksTest, ACleanPackIsMountedBesideTheContent) {
  MakeSpark("Spark", SparkPack());
  EXPECT_TRUE(Problems("Spark").empty()) << Joined(Problems("Spark"));
  // The lambda gathers the log only when the assertion fails, since what is streamed into it is
  // not evaluated otherwise.
  ASSERT_EQ(CardPacks::Load({packs.str()}), 1) << Joined([&] {
    std::vector<std::string> l;
    for (auto& x : log.lines()) l.push_back(x.text);
    return l;
  }());
  ASSERT_EQ(CardPacks::Cards().size(), 1u);
  EXPECT_EQ(CardPacks::Cards()[0].name, "Spark");
  EXPECT_EQ(CardPacks::Cards()[0].picture, "Image/Card/Spark");
  EXPECT_EQ(log.Count(LogLevel::Error), 0);
  EXPECT_TRUE(log.Contains("packs/Spark: pack \"Spark\" 1.0 loaded (1 cards, 1 forms)"));

  // The templates are served from memory; the card's picture is fitted to the card's frame.
  auto card = Resources::ReadText("Prefabs/Card/Spark");
  ASSERT_TRUE(card);
  json j = json::parse(*card);
  // Card() writes no size into its SpriteRenderer, so the size found here was put in by loading.
  // The file in the pack is not what is read back.
  EXPECT_EQ(j["components"][0]["size"], json({CardPacks::kCardWidth, CardPacks::kCardHeight}));
  EXPECT_TRUE(Resources::ReadText("Prefabs/Character/Spark"));
  // The pack's files answer resource paths; the bundled content still answers its own.
  auto pic = Resources::Resolve("Image/Character/Spark/Spark", ResourceKind::Picture);
  ASSERT_TRUE(pic);
  // Compares the files themselves and not the path texts, which may be spelt differently for the
  // same file.
  EXPECT_TRUE(fs::equivalent(*pic, Pack("Spark") / "Image/Character/Spark/Spark.png"));
  auto bundled = Resources::Resolve("Image/Card/Pellix", ResourceKind::Picture);
  ASSERT_TRUE(bundled);
  // The bundled picture lies at Image/Card/Pellix.png under the root, so three steps up (Card,
  // Image, root) must give the content root and not the pack's folder.
  EXPECT_EQ(fs::path(*bundled).parent_path().parent_path().parent_path(), fs::path(Resources::Root()));
  // pack.json itself is no resource.
  EXPECT_FALSE(Resources::ReadText("pack", false));
}

// Every case starts from the clean Spark pack, makes one fault and expects exactly one line. An
// edit must therefore not cause a second problem on the way, such as a card whose form has gone.
TEST_F(CardPacksTest, EachClassOfProblemIsNamedWithItsFileFieldAndFix) {
  struct Case {
    const char* why;
    std::function<void(json&)> edit;
    std::string want;  // part of the one line expected
  };
  // In components, 0 is the SpriteRenderer, 1 the BoxCollider2D and 2 the VantorCard. The expected
  // lines name the form, conditions and voice directly under the card (cards[0].voice), but faults
  // in a component's own fields by its index (cards[0].components[2].cardType).
  const Case cases[] = {
      {"no name", [](json& p) { p.erase("name"); }, "packs/Bad/pack.json: name: missing; set it to"},
      {"a version that is none", [](json& p) { p["version"] = "one"; }, "version: \"one\" is not a version"},
      {"a newer toy", [](json& p) { p["needs"] = "9.2"; },
       "needs: the pack needs Vantor 9.2 and this is 1.0; update the toy"},
      {"no cards", [](json& p) { p.erase("cards"); }, "pack.json: cards: missing"},
      {"cards not a list", [](json& p) { p["cards"] = 3; }, "cards: expected a list of cards, got 3"},
      {"a form that is not there", [](json& p) { p["cards"][0] = Card("Spark", "Blazer"); },
       "pack.json: cards[0].form: no form \"Blazer\" (forms in this pack: Spark; bundled: Vantor"},
      {"the card's own form missing", [](json& p) { p.erase("forms"); },
       "cards[0].form: no form \"Spark\" for the card to turn into (it takes the form of its own name unless "
       "\"form\" names one) (forms in this pack: none; bundled: Vantor, VantorK, VantorKSuper, VantorVe, Ambrel, "
       "Corvane, …)"},
      {"a condition's form",
       [](json& p) {
         // The innermost braces are a key and its value, the next make an object of them and the
         // outermost a list of that one object, hence conditionsList[0] in the line.
         p["cards"][0]["components"][2]["conditionsList"] = {{{"_charName", "Nobody"}}};
       },
       "cards[0].conditionsList[0]._charName: no form \"Nobody\""},
      {"a voice that is not there", [](json& p) { p["cards"][0]["components"][2]["voice"] = "Nobody"; },
       "cards[0].voice: no voice lines under \"Audio/Card/Nobody\""},
      {"an unknown component", [](json& p) { p["cards"][0]["components"][0]["type"] = "SpriteRender"; },
       "cards[0].components[0].type: no component \"SpriteRender\""},
      {"a misspelt field", [](json& p) { p["cards"][0]["components"][2]["wiilChangeFrom"] = true; },
       "cards[0].components[2].wiilChangeFrom: VantorCard has no field \"wiilChangeFrom\""},
      {"a value of the wrong kind", [](json& p) { p["cards"][0]["components"][2]["cardType"] = "MEGARIDE"; },
       "cards[0].components[2].cardType: "},
      {"a picture that is not there", [](json& p) { p["forms"][0]["components"][0]["sprite"] = "Image/Nope"; },
       "forms[0].components[0].sprite: no picture \"Image/Nope\" in the pack or the bundled content"},
      {"a name that climbs out", [](json& p) { p["cards"][0]["components"][0]["sprite"] = "../../etc/passwd"; },
       "cards[0].components[0].sprite: \"../../etc/passwd\" is refused (outside the content folder)"},
      {"an absolute name", [](json& p) { p["cards"][0]["components"][2]["logo"] = "/etc/passwd"; },
       "cards[0].components[2].logo: \"/etc/passwd\" is refused"},
      {"an unknown listener",
       [](json& p) {
         // The method is misspelt with a second h. The field is named first and the place in the
         // listener list after it, as "AfterHenshin: [0]:".
         p["cards"][0]["components"][2]["AfterHenshin"] = {{{"target", ""}, {"method", "VantorCard.SetMachh"}}};
       },
       "cards[0].components[2].AfterHenshin: [0]: VantorCard has no method 'SetMachh'"},
      {"a card without a card", [](json& p) { p["cards"][0]["components"].erase(2); },
       "cards[0].components: no VantorCard component"},
      {"a bundled card's name", [](json& p) { p["cards"][0] = Card("Pellix", "Spark"); },
       "cards[0].name: the card \"Pellix\" is already there"},
      {"a bundled form's name",
       [](json& p) {
         // This replaces the pack's only form, so "Spark" is gone and the card has to be pointed
         // at Vantor as well; otherwise its missing form would give a second line.
         p["forms"][0] = Form("Vantor");
         p["cards"][0] = Card("Spark", "Vantor");
       },
       "forms[0].name: the form \"Vantor\" is already there"},
      {"two cards of one name", [](json& p) { p["cards"].push_back(Card("Spark")); },
       "cards[1].name: a second card named \"Spark\" in this pack"},
      {"a name that cannot name files", [](json& p) { p["cards"][0]["name"] = "Sp/ark"; },
       "cards[0].name: \"Sp/ark\" holds '/'"},
  };
  for (const Case& c : cases) {
    // MakeSpark overwrites files but removes none, so each case starts from an empty folder.
    fs::remove_all(Pack("Bad"));
    json p = SparkPack();
    c.edit(p);
    // The three pictures are written whatever the edit changed. One that no field names any more,
    // as after "Image/Nope", is not a problem in itself.
    MakeSpark("Bad", p);
    auto problems = Problems("Bad");
    // Must be an ASSERT, as the next line reads problems[0]. It also ends the test at the first
    // case that fails, so later cases are not reported in that run.
    ASSERT_EQ(problems.size(), 1u) << c.why << "\n" << Joined(problems);
    EXPECT_NE(problems[0].find(c.want), std::string::npos) << c.why << "\n" << problems[0];
  }
}

// Here pack.json starts out right and the fault lies in the folder: each case changes files after
// the clean pack is written. The expected lines name the file at fault, which is pack.json only
// where that file itself is missing or unreadable.
TEST_F(CardPacksTest, FileProblemsNameTheFile) {
  struct Case {
    const char* why;
    std::function<void(const fs::path&)> make;
    std::string want;
  };
  // It has to stay constexpr: the lambda below captures nothing and can use the value only because
  // it is a compile-time constant.
  constexpr int side = render::TextureCache::kMaxPictureSide;
  const Case cases[] = {
      {"no pack.json", [](const fs::path& d) { fs::remove(d / "pack.json"); }, "packs/Bad/pack.json: missing"},
      {"not JSON", [](const fs::path& d) { WriteFile(d / "pack.json", "{\"name\": "); },
       "packs/Bad/pack.json: not valid JSON at byte"},
      {"a number past a double's range",
       [](const fs::path& d) { WriteFile(d / "pack.json", "{\"name\": \"A\", \"version\": -1e400}"); },
       "packs/Bad/pack.json: not readable JSON (number overflow parsing '-1e400'"},
      {"a picture past the engine's limit",
       [](const fs::path& d) { WriteFile(d / "Image/Card/Spark.png", PngHeader(side + 1, 10)); },
       "packs/Bad/Image/Card/Spark.png: the picture cannot be drawn: its size " + std::to_string(side + 1) + "x10"},
      {"a picture that is no PNG", [](const fs::path& d) { WriteFile(d / "Image/Card/Spark.png", "GIF89a"); },
       "packs/Bad/Image/Card/Spark.png: the picture cannot be drawn"},
      {"a file standing in for a bundled one",
       [](const fs::path& d) { WriteFile(d / "Image/Card/Pellix.png", PngHeader(10, 10)); },
       "packs/Bad/Image/Card/Pellix.png: the name \"Image/Card/Pellix\" is taken by the bundled content"},
      {"a link out", [](const fs::path& d) { fs::create_symlink("/etc/hostname", d / "Image/Card/Loose.png"); },
       "packs/Bad/Image/Card/Loose.png: a link; a pack holds its own files only"},
      {"a link to a folder out", [](const fs::path& d) { fs::create_directory_symlink("/etc", d / "Audio"); },
       "packs/Bad/Audio: a link"},
      {"a name no resource can have", [](const fs::path& d) { WriteFile(d / "Image/a:b.png", PngHeader(4, 4)); },
       "packs/Bad/Image/a:b.png: its name cannot be a resource path (a colon in a name)"},
  };
  for (const Case& c : cases) {
    // Clears the extra files and links of the case before. remove_all deletes a link itself and
    // does not follow it, so /etc is not touched by the link cases.
    fs::remove_all(Pack("Bad"));
    MakeSpark("Bad", SparkPack());
    // Runs after MakeSpark so that it can remove or replace what the clean pack wrote.
    c.make(Pack("Bad"));
    auto problems = Problems("Bad");
    ASSERT_EQ(problems.size(), 1u) << c.why << "\n" << Joined(problems);
    EXPECT_NE(problems[0].find(c.want), std::string::npos) << c.why << "\n" << problems[0];
  }
}

TEST_F(CardPacksTest, EveryProblemIsToldAndThePackIsLeftOutWhileOthersLoad) {
  json bad = SparkPack();
  // The pack's name differs from its folder A-Broken on purpose of the checks below: the error
  // lines carry the folder's name.
  bad["name"] = "Broken";
  bad["needs"] = "7.0";
  bad["cards"][0] = Card("Flare", "Blazer");
  bad["forms"][0]["components"][0]["sprite"] = "Image/Nope";
  // No pictures are written, so Image/Card/Flare, the sprite Card() gives the card, is missing
  // along with Image/Nope.
  MakePack("A-Broken", bad);
  MakeSpark("B-Spark", SparkPack());
  // A-Broken comes first in name order, so B-Spark loads although a refused pack went before it.
  EXPECT_EQ(CardPacks::Load({packs.str()}), 1);
  // Four problems (the toy version, the form, the two pictures), four lines, each naming the file.
  int lines = 0;
  for (auto& l : log.lines())
    if (l.level == LogLevel::Error) {
      ++lines;
      // rfind with position 0 can match only at the start of the text, so this asks whether the
      // line begins with the file's name.
      EXPECT_EQ(l.text.rfind("packs/A-Broken/pack.json: ", 0), 0u) << l.text;
    }
  // All Error lines are counted, so the closing "left out" line checked next must be logged at
  // another level; as an error it would make five.
  EXPECT_EQ(lines, 4);
  EXPECT_TRUE(log.Contains("packs/A-Broken: the pack is left out (4 problems above)"));
  ASSERT_EQ(CardPacks::Cards().size(), 1u);
  EXPECT_EQ(CardPacks::Cards()[0].name, "Spark");
  EXPECT_FALSE(Resources::ReadText("Prefabs/Card/Flare", false));
}

TEST_F(CardPacksTest, ACardOfAnEarlierPackIsNotTakenAgain) {
  MakeSpark("A", SparkPack());
  json second = SparkPack();
  // Without this the second pack would also bring a form "Spark" and clash on that too.
  second["forms"] = json::array();
  second["cards"][0] = Card("Spark", "Vantor");  // the same card name, a bundled form
  MakePack("B", second, {"Image/Card/Other"});
  EXPECT_EQ(CardPacks::Load({packs.str()}), 1);
  // Contains asks only whether this line is there, so further lines about pack B would not fail
  // the test.
  EXPECT_TRUE(log.Contains("packs/B/pack.json: cards[0].name: the card \"Spark\" is already there"));
  // A file name the earlier pack holds is refused too: it would never be read.
  fs::remove_all(Pack("B"));
  // With a name of its own the card no longer clashes, which leaves the picture Image/Card/Spark
  // as the only problem.
  second["cards"][0] = Card("Other", "Vantor");
  MakePack("B", second, {"Image/Card/Other", "Image/Card/Spark"});
  // A copy, so the entry added next stays in this test and does not change the bundled names.
  auto taken = CardPacks::Bundled();
  // Enters by hand what pack A holds. The key is the resource path without ".png", and the value
  // is the owner as the line words it after "is taken by".
  taken.files["Image/Card/Spark"] = "the pack packs/A";
  auto problems = CardPacks::Check(Pack("B").string(), "packs/B", taken);
  ASSERT_EQ(problems.size(), 1u) << Joined(problems);
  EXPECT_NE(problems[0].find("is taken by the pack packs/A"), std::string::npos) << problems[0];
}

TEST_F(CardPacksTest, ALinkMadeAfterLoadingIsStillRefused) {
  MakeSpark("Spark", SparkPack());
  ASSERT_EQ(CardPacks::Load({packs.str()}), 1);
  fs::path pic = Pack("Spark") / "Image/Character/Spark/Spark.png";
  // The picture has to go first, as create_symlink fails where something already exists.
  fs::remove(pic);
  fs::create_symlink("/etc/hostname", pic);
  // The pack was clean when it was loaded, so this holds only if the file is looked at again when
  // its path is resolved.
  EXPECT_FALSE(Resources::Resolve("Image/Character/Spark/Spark", ResourceKind::Picture, false));
}

TEST_F(CardPacksTest, TheLimitsAreHeld) {
  // Cards a pack.
  json many = SparkPack();
  many["cards"] = json::array();
  // The <= makes kMaxCards + 1 cards, one too many.
  for (int i = 0; i <= CardPacks::kMaxCards; ++i) {
    // Every card turns into the pack's one form; by default C0 would look for a form "C0" and add
    // a problem of its own.
    json card = Card("C" + std::to_string(i), "Spark");
    // All cards share one picture that MakeSpark writes, so no picture per card is needed.
    card["components"][0]["sprite"] = "Image/Card/Spark";
    many["cards"].push_back(card);
  }
  MakeSpark("Many", many);
  auto problems = Problems("Many");
  ASSERT_EQ(problems.size(), 1u) << Joined(problems);
  EXPECT_NE(problems[0].find("cards: " + std::to_string(CardPacks::kMaxCards + 1) + " cards; a pack holds at most " +
                             std::to_string(CardPacks::kMaxCards)),
            std::string::npos)
      << problems[0];
  // Exactly the limit is fine.
  many["cards"].erase(many["cards"].size() - 1);
  MakeSpark("Many", many);
  EXPECT_TRUE(Problems("Many").empty()) << Joined(Problems("Many"));
  fs::remove_all(Pack("Many"));

  // Bytes a pack: a sparse file one byte past the limit costs no disk.
  MakeSpark("Big", SparkPack());
  { std::ofstream(Pack("Big") / "Audio.ogg"); }
  // Pads the pack to kMaxBytes + 1 in all: what pack.json and the three pictures take is
  // subtracted. Each picture is 33 bytes whatever size it declares, so PngHeader(1, 1) measures
  // the 160x240 ones too, 99 bytes together.
  fs::resize_file(Pack("Big") / "Audio.ogg",
                  CardPacks::kMaxBytes + 1 - fs::file_size(Pack("Big") / "pack.json") - 3 * PngHeader(1, 1).size());
  problems = Problems("Big");
  ASSERT_EQ(problems.size(), 1u) << Joined(problems);
  // Shifting by 20 turns bytes into the MB the line shows.
  EXPECT_NE(problems[0].find("a pack may take at most " + std::to_string(CardPacks::kMaxBytes >> 20) + " MB"),
            std::string::npos)
      << problems[0];
  // One byte less gives exactly kMaxBytes, which is still allowed.
  fs::resize_file(Pack("Big") / "Audio.ogg", fs::file_size(Pack("Big") / "Audio.ogg") - 1);
  EXPECT_TRUE(Problems("Big").empty()) << Joined(Problems("Big"));
  fs::remove_all(Pack("Big"));

  // Forms a pack, files a pack folder and the size of pack.json itself: one past each is one line.
  json forms = SparkPack();
  // The card uses a bundled form, so it does not depend on the list of forms that is about to be
  // refused.
  forms["cards"][0] = Card("Spark", "Vantor");
  // Spark is already in the list, so adding kMaxForms makes one too many. None of the added forms
  // has a picture, yet one line is expected: past the limit the missing pictures are not told one
  // by one.
  for (int i = 0; i < CardPacks::kMaxForms; ++i) forms["forms"].push_back(Form("F" + std::to_string(i)));
  MakeSpark("Forms", forms);
  problems = Problems("Forms");
  ASSERT_EQ(problems.size(), 1u) << Joined(problems);
  EXPECT_NE(problems[0].find("forms: " + std::to_string(CardPacks::kMaxForms + 1) + " forms; a pack holds at most"),
            std::string::npos)
      << problems[0];
  fs::remove_all(Pack("Forms"));
  MakeSpark("Files", SparkPack());
  // The 4 are pack.json and the three pictures. Folders do not count, or notes and Image would
  // push the pack over the limit, and empty files add nothing to its bytes.
  for (int i = 0; i < CardPacks::kMaxFiles - 4; ++i) WriteFile(Pack("Files") / "notes" / std::to_string(i), "");
  EXPECT_TRUE(Problems("Files").empty()) << "exactly the limit";
  WriteFile(Pack("Files") / "notes/one-more", "");
  problems = Problems("Files");
  ASSERT_EQ(problems.size(), 1u) << Joined(problems);
  EXPECT_NE(problems[0].find("packs/Files: more than " + std::to_string(CardPacks::kMaxFiles) + " files"),
            std::string::npos)
      << problems[0];
  fs::remove_all(Pack("Files"));
  MakeSpark("Long", SparkPack());
  { std::ofstream(Pack("Long") / "pack.json", std::ios::app) << std::string(CardPacks::kMaxPackJson, ' '); }
  // Blanks after the JSON leave it valid, so its size is the only thing wrong with it.
  problems = Problems("Long");
  ASSERT_EQ(problems.size(), 1u) << Joined(problems);
  EXPECT_NE(
      problems[0].find("packs/Long/pack.json: larger than " + std::to_string(CardPacks::kMaxPackJson >> 20) + " MB"),
      std::string::npos)
      << problems[0];
  fs::remove_all(Pack("Long"));

  // Packs: those past the limit, in name order, are left out with one line.
  for (int i = 0; i <= CardPacks::kMaxPacks; ++i) {
    char dir[8];
    // The two digits keep name order the same as number order; unpadded, P10 would sort before P2.
    std::snprintf(dir, sizeof dir, "P%02d", i);
    json p = SparkPack();
    // Packs that all brought the form "Spark" would clash with each other, so each has only a
    // card, named after its folder, that turns into a bundled form.
    p["forms"] = json::array();
    p["cards"][0] = Card(dir, "Vantor");
    MakePack(dir, p, {std::string("Image/Card/") + dir});
  }
  EXPECT_EQ(CardPacks::Load({packs.str()}), CardPacks::kMaxPacks);
  EXPECT_TRUE(log.Contains(std::to_string(CardPacks::kMaxPacks + 1) + " packs found; only the first " +
                           std::to_string(CardPacks::kMaxPacks)));
  // The last pack taken has the number kMaxPacks - 1, so P63 stands for a limit of 64: P00 to P64
  // are written and P64 is left out. The name is fixed here and has to change along with the
  // limit.
  EXPECT_EQ(CardPacks::Cards().back().name, "P63");
}

TEST_F(CardPacksTest, PacksComeFromTheDataFolderAndTheCommandLineInNameOrder) {
  testing::TempFolder extra{"vantor-more-packs"};
  // Two empty folders and one that does not exist give an empty list, not a failure.
  auto found = CardPacks::Find({packs.str(), extra.str(), (packs.path() / "missing").string()});
  EXPECT_TRUE(found.empty());
  // Made in the order b, a, so that the order expected below cannot come from the order of
  // creation.
  fs::create_directories(Pack("b"));
  fs::create_directories(Pack("a"));
  // A plain file beside the packs is passed over. The folders made here hold no pack.json and are
  // still found, so finding a pack does not depend on what is in it.
  WriteFile(Pack("not-a-pack.txt"), "x");
  fs::create_directories(extra.path() / "0");
  found = CardPacks::Find({packs.str(), extra.str()});
  ASSERT_EQ(found.size(), 3u);
  // The second of each pair is the label used in the log: the last part of the searched folder and
  // the pack's own name, here "packs/a".
  EXPECT_EQ(found[0].second, fs::path(packs.str()).filename().string() + "/a");
  EXPECT_EQ(found[1].second, fs::path(packs.str()).filename().string() + "/b");
  // "0" sorts before "a" but comes last: names are sorted within each searched folder, and the
  // folders keep the order they were passed in.
  EXPECT_EQ(found[2].second, fs::path(extra.str()).filename().string() + "/0");
}

}  // namespace
}  // namespace vt
