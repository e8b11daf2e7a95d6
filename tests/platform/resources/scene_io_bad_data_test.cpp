// Broken scene and template data: every fault gives one line naming the file,
// the object and the field, and nothing of the refused piece stays. Cycles,
// deep nesting, runaway object counts and links out of the content folder
// are refused the same way, never with a crash.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/resources/resources.h"
#include "platform/resources/scene_io.h"

namespace vt {
namespace {

class BadDataProbe : public Component {
 public:
  float speed = 0;
  int count = 0;
  bool flag = false;
  Vec3 where;
  Ref<GameObject> other;
  Ref<BadDataProbe> peer;
  EventList onPing;
  void Ping() {}
  static void Register(TypeBuilder<BadDataProbe>& t) {
    t.Field("speed", &BadDataProbe::speed)
        .Field("count", &BadDataProbe::count)
        .Field("flag", &BadDataProbe::flag)
        .Field("where", &BadDataProbe::where)
        .Field("other", &BadDataProbe::other)
        .Field("peer", &BadDataProbe::peer)
        .Field("onPing", &BadDataProbe::onPing)
        .Method("Ping", &BadDataProbe::Ping);
  }
};
VT_REGISTER_COMPONENT(BadDataProbe);

struct Case {
  const char* text;
  const char* message;  // part of the one error line
};

// A refused text logs exactly one error holding `message` and leaves nothing.
void ExpectRefused(const Case& c, bool isScene, const char* file) {
  // A world of its own, reading the same content folder as the caller's.
  std::string root = World::Exists() ? Resources::Root() : std::string();
  World w;
  if (!root.empty()) Resources::SetRoot(root);
  LogCapture log;
  EXPECT_EQ(SceneIO::BuildFromText(c.text, file, nullptr, isScene), nullptr) << c.text;
  ASSERT_EQ(log.Count(LogLevel::Error), 1) << c.text;
  EXPECT_NE(log.lines()[0].text.find(c.message), std::string::npos) << log.lines()[0].text;
  EXPECT_TRUE(w.root()->children().empty()) << c.text;
}

TEST(SceneBadDataTest, ValuesOfTheWrongTypeAreRefusedWithFileObjectAndField) {
  const Case cases[] = {
      {R"({"objects": [{"name": 5}]})", "Scenes/Bad.json: object 'objects[0]', field 'name': expected a string, got 5"},
      {R"({"objects": [{"name": null}]})", "object 'objects[0]', field 'name': expected a string, got null"},
      {R"({"objects": [{"name": ["A"]}]})", "object 'objects[0]', field 'name': expected a string, got [\"A\"]"},
      {R"({"objects": [{"name": {"x": 1}}]})", "object 'objects[0]', field 'name': expected a string, got {\"x\":1}"},
      {R"({"objects": [{"name": "A"}, {"name": "B", "children": [{"name": "K"}, {"name": true}]}]})",
       "object 'B/children[1]', field 'name': expected a string, got true"},
      {R"({"objects": [3]})", "Scenes/Bad.json: object 'objects[0]' is not a JSON object"},
      {R"({"objects": [{"name": "A", "template": 7}]})",
       "object 'A', field 'template': expected a template path, got 7"},
      {R"({"objects": [{"name": "A", "components": 5}]})", "object 'A', field 'components': expected a list, got 5"},
      {R"({"objects": [{"name": "A", "children": {"name": "K"}}]})", "object 'A', field 'children': expected a list"},
      {R"({"objects": [{"name": "A", "active": "yes"}]})",
       "object 'A', field 'active': expected a boolean, got \"yes\""},
      {R"({"objects": [{"name": "A", "position": [1, "2"]}]})", "object 'A', field 'position': expected a number"},
      {R"({"objects": [{"name": "A", "components": [{"type": 3}]}]})", "object 'A': a component needs a \"type\""},
      {R"({"objects": [{"name": "A", "components": [{"type": "BadDataProbe", "peer": {"object": "A", "component": 5}}]}]})",
       "object 'A', field 'BadDataProbe.peer': \"component\" must be a component type name, got 5"},
      {R"({"objects": [{"name": "A", "components": [{"type": "BadDataProbe", "peer": {"object": "A", "component": null}}]}]})",
       "field 'BadDataProbe.peer': \"component\" must be a component type name, got null"},
      {R"({"objects": [{"name": "A", "components": [{"type": "BadDataProbe", "peer": {"object": 9}}]}]})",
       "field 'BadDataProbe.peer': expected an object path"},
      {R"({"objects": [{"name": "A", "components": [{"type": "BadDataProbe", "speed": 1e300}]}]})",
       "field 'BadDataProbe.speed': number out of range"},
      {R"({"objects": [{"name": "A", "components": [{"type": "BadDataProbe", "count": 4294967296}]}]})",
       "field 'BadDataProbe.count': integer out of range"},
      {R"({"objects": [{"name": "A", "components": [{"type": "BadDataProbe", "count": -3000000000}]}]})",
       "field 'BadDataProbe.count': integer out of range"},
      {R"({"objects": [{"name": "A", "components": [{"type": "BadDataProbe", "flag": [[[true]]]}]}]})",
       "field 'BadDataProbe.flag': expected a boolean, got [[[true]]]"},
      {R"({"objects": [{"name": "A", "components": [{"type": "BadDataProbe", "flag": [[[[[true]]]]]}]}]})",
       "field 'BadDataProbe.flag': expected a boolean, got a list of 1 value"},
      {R"({"objects": [{"name": "A", "components": [{"type": "BadDataProbe", "where": {"x": 1}}]}]})",
       "field 'BadDataProbe.where': expected [x, y, z]"},
      {R"({"objects": [{"name": "A", "components": [{"type": "BadDataProbe", "onPing": [{"target": 5, "method": "BadDataProbe.Ping"}]}]}]})",
       "field 'BadDataProbe.onPing': expected an object path"},
      {R"({"objects": [{"name": "A", "components": [{"type": "BadDataProbe", "onPing": [{"target": "A", "method": 1}]}]}]})",
       "field 'BadDataProbe.onPing': [0]: expected {\"target\": path"},
      {R"({"objects": {"name": "A"}})", "Scenes/Bad.json: a scene needs an \"objects\" list"},
      {R"([1, 2])", "Scenes/Bad.json: a scene needs an \"objects\" list"},
  };
  for (const Case& c : cases) ExpectRefused(c, true, "Scenes/Bad.json");
}

TEST(SceneBadDataTest, TemplateTextWithAWrongTypeNamesItsOwnRoot) {
  const Case cases[] = {
      {R"({"name": 5})", "Prefabs/Bad.json: object 'root', field 'name': expected a string, got 5"},
      {R"({"name": "T", "children": [{"name": []}]})", "Prefabs/Bad.json: object 'T/children[0]', field 'name'"},
      {R"({"name": "T", "components": [{"type": "BadDataProbe", "peer": {"object": "", "component": []}}]})",
       "object 'T', field 'BadDataProbe.peer': \"component\" must be a component type name, got []"},
      {R"("just text")", "Prefabs/Bad.json: object 'root' is not a JSON object"},
  };
  for (const Case& c : cases) ExpectRefused(c, false, "Prefabs/Bad.json");
}

// Long values are shown short: a message never carries a whole file.
TEST(SceneBadDataTest, MessagesShowLongValuesShort) {
  std::string longName(5000, 'x');
  std::string wide = "[1";
  for (int i = 0; i < 4000; ++i) wide += ",1";
  wide += "]";
  const std::string texts[] = {
      R"({"objects": [{"name": "A", "components": [{"type": "BadDataProbe", "speed": ")" + longName + R"("}]}]})",
      R"({"objects": [{"name": "A", "components": [{"type": "BadDataProbe", "speed": )" + wide + "}]}]}",
  };
  for (const std::string& t : texts) {
    World w;
    LogCapture log;
    EXPECT_EQ(SceneIO::BuildFromText(t, "Scenes/Bad.json", nullptr, true), nullptr);
    ASSERT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_LT(log.lines()[0].text.size(), 300u) << log.lines()[0].text.substr(0, 300);
    EXPECT_NE(log.lines()[0].text.find("field 'BadDataProbe.speed'"), std::string::npos);
  }
}

// `levels` objects each the only child of the one before.
std::string Chain(int levels) {
  std::string s = R"({"objects": [)";
  for (int i = 0; i < levels; ++i) s += R"({"name": "n", "children": [)";
  for (int i = 0; i < levels; ++i) s += "]}";
  return s + "]}";
}

TEST(SceneBadDataTest, NestingIsLimitedFarAboveRealScenesWithoutOverflowingTheStack) {
  {
    World w;
    LogCapture log;
    ASSERT_NE(SceneIO::BuildFromText(Chain(250), "Scenes/Deep.json", nullptr, true), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
    GameObject* o = w.root();
    int depth = 0;
    while (!o->children().empty()) o = o->children()[0], ++depth;
    EXPECT_EQ(depth, 250);
  }
  const Case cases[] = {
      // The objects' own limit: 300 levels are 600 levels of JSON, under the data limit.
      {nullptr, "objects nest deeper than 256 levels"},
      // Far past both: refused before anything walks the tree.
      {nullptr, "Scenes/Deep.json: nested deeper than 1000 levels"},
  };
  const int levels[] = {300, 50000};
  for (int i = 0; i < 2; ++i) {
    std::string text = Chain(levels[i]);
    ExpectRefused({text.c_str(), cases[i].message}, true, "Scenes/Deep.json");
  }
  // Deep values inside a field are refused the same way.
  std::string deepArg =
      R"({"objects": [{"name": "A", "components": [{"type": "BadDataProbe", "onPing": [{"target": "A", "method": "BadDataProbe.Ping", "arg": )" +
      std::string(50000, '[') + std::string(50000, ']') + "}]}]}]}";
  ExpectRefused({deepArg.c_str(), "Scenes/Deep.json: nested deeper than 1000 levels"}, true, "Scenes/Deep.json");
}

// ---------------------------------------------------------------- files

struct BadContentDir : ::testing::Test {
  std::filesystem::path base =
      std::filesystem::temp_directory_path() / ("vantor_bad_content_" + std::to_string(getpid()));
  std::filesystem::path dir = base / "content";
  void SetUp() override {
    std::filesystem::remove_all(base);
    std::filesystem::create_directories(dir / "Prefabs");
    std::filesystem::create_directories(dir / "Scenes");
  }
  void TearDown() override { std::filesystem::remove_all(base); }
  void Write(const std::string& rel, const std::string& text) { std::ofstream(dir / rel) << text; }
  // Instantiates `path`; expects a refusal with one error line holding `message`.
  void ExpectTemplateRefused(const std::string& path, const std::string& message) {
    World w;
    Resources::SetRoot(dir.string());  // each world reads its own content folder
    LogCapture log;
    EXPECT_EQ(Instantiate(path), nullptr) << path;
    ASSERT_EQ(log.Count(LogLevel::Error), 1) << path;
    EXPECT_NE(log.lines()[0].text.find(message), std::string::npos) << log.lines()[0].text;
    EXPECT_TRUE(w.root()->children().empty()) << path;
  }
};

TEST_F(BadContentDir, TemplateCyclesAreRefusedWithOneLineNamingTheChain) {
  Write("Prefabs/Self.json", R"({"name": "Self", "children": [{"template": "Prefabs/Self"}]})");
  Write("Prefabs/A.json", R"({"name": "A", "children": [{"name": "Kid"}, {"template": "Prefabs/B"}]})");
  Write("Prefabs/B.json", R"({"name": "B", "children": [{"template": "Prefabs/C"}]})");
  Write("Prefabs/C.json", R"({"name": "C", "children": [{"template": "Prefabs/A"}]})");
  Write("Prefabs/Twice.json",
        R"({"name": "Twice", "children": [{"template": "Prefabs/Leaf"}, {"template": "Prefabs/Leaf"}]})");
  Write("Prefabs/Leaf.json", R"({"name": "Leaf"})");
  struct T {
    const char* path;
    const char* message;
  };
  const T cases[] = {
      {"Prefabs/Self",
       "Prefabs/Self.json: object 'Self/children[0]': templates include each other: Prefabs/Self -> Prefabs/Self"},
      {"Prefabs/A",
       "Prefabs/C.json: object 'C/children[0]': templates include each other: Prefabs/A -> Prefabs/B -> Prefabs/C -> "
       "Prefabs/A"},
      {"Prefabs/B", "templates include each other: Prefabs/B -> Prefabs/C -> Prefabs/A -> Prefabs/B"},
  };
  for (const T& c : cases) ExpectTemplateRefused(c.path, c.message);

  // The same template twice side by side is no cycle.
  World w;
  Resources::SetRoot(dir.string());  // each world reads its own content folder
  LogCapture log;
  GameObject* t = Instantiate("Prefabs/Twice");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->children().size(), 2u);
  EXPECT_EQ(log.Count(LogLevel::Error), 0);

  // A scene that includes a cycle names the chain from the scene's first template.
  ExpectRefused({R"({"objects": [{"template": "Prefabs/B"}]})",
                 "templates include each other: Prefabs/B -> Prefabs/C -> Prefabs/A -> Prefabs/B"},
                true, "Scenes/Cycle.json");
}

TEST_F(BadContentDir, BadTemplateFilesAreRefusedAndTheNextLoadStillWorks) {
  Write("Prefabs/Num.json", R"({"name": 12})");
  Write("Prefabs/Arr.json",
        R"({"name": "Arr", "components": [{"type": "BadDataProbe", "peer": {"object": "", "component": {"t": 1}}}]})");
  Write("Prefabs/Inner.json", R"({"name": null})");
  Write("Prefabs/Outer.json", R"({"name": "Outer", "children": [{"template": "Prefabs/Inner"}]})");
  Write("Prefabs/Good.json", R"({"name": "Good"})");
  ExpectTemplateRefused("Prefabs/Num", "Prefabs/Num.json: object 'root', field 'name': expected a string, got 12");
  ExpectTemplateRefused("Prefabs/Arr",
                        "Prefabs/Arr.json: object 'Arr', field 'BadDataProbe.peer': \"component\" must be");
  ExpectTemplateRefused("Prefabs/Outer",
                        "Prefabs/Inner.json: object 'root', field 'name': expected a string, got null");
  World w;
  Resources::SetRoot(dir.string());  // each world reads its own content folder
  EXPECT_NE(Instantiate("Prefabs/Good"), nullptr);
}

TEST_F(BadContentDir, TemplateChainsCountTowardsTheNestingLimit) {
  // L0 includes L1 includes ... L299: each file is shallow, the tree is not.
  for (int i = 0; i < 300; ++i)
    Write("Prefabs/L" + std::to_string(i) + ".json",
          i + 1 < 300 ? R"({"name": "L", "children": [{"template": "Prefabs/L)" + std::to_string(i + 1) + R"("}]})"
                      : std::string(R"({"name": "L"})"));
  ExpectTemplateRefused("Prefabs/L0", "objects nest deeper than 256 levels");
  World w;
  Resources::SetRoot(dir.string());                 // each world reads its own content folder
  EXPECT_NE(Instantiate("Prefabs/L100"), nullptr);  // 200 levels are fine
}

TEST_F(BadContentDir, TemplatesThatMultiplyAreStoppedAtTheObjectLimit) {
  // Each level includes the next one four times: M0 makes 1 + 4 + 16 + 64 + 256 = 341 objects.
  for (int i = 0; i < 4; ++i) {
    std::string kid = R"({"template": "Prefabs/M)" + std::to_string(i + 1) + R"("})";
    Write("Prefabs/M" + std::to_string(i) + ".json",
          R"({"name": "M", "children": [)" + kid + "," + kid + "," + kid + "," + kid + "]}");
  }
  Write("Prefabs/M4.json", R"({"name": "M"})");
  {
    World w;
    Resources::SetRoot(dir.string());  // each world reads its own content folder
    SceneIO::SetObjectLimit(340);
    LogCapture log;
    EXPECT_EQ(Instantiate("Prefabs/M0"), nullptr);
    ASSERT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_NE(log.lines()[0].text.find("one load makes more than 340 objects"), std::string::npos)
        << log.lines()[0].text;
    EXPECT_TRUE(w.root()->children().empty());

    // Exactly at the limit loads, and every load counts from zero again.
    SceneIO::SetObjectLimit(341);
    EXPECT_NE(Instantiate("Prefabs/M0"), nullptr);
    EXPECT_NE(Instantiate("Prefabs/M0"), nullptr);
    // A scene's objects share one count.
    size_t before = w.root()->children().size();
    EXPECT_EQ(SceneIO::BuildFromText(R"({"objects": [{"template": "Prefabs/M0"}, {"template": "Prefabs/M0"}]})",
                                     "Scenes/Twice.json", nullptr, true),
              nullptr);
    EXPECT_TRUE(log.Contains("one load makes more than 341 objects"));
    EXPECT_EQ(w.root()->children().size(), before);
  }
  // The limit belonged to that world: the next starts at the default.
  World w;
  EXPECT_EQ(SceneIO::ObjectLimit(), SceneIO::kMaxObjectsPerLoad);
}

TEST_F(BadContentDir, LinksLeadingOutOfTheContentFolderAreRefused) {
  std::ofstream(base / "outside.json") << R"({"name": "Outside"})";
  std::ofstream(base / "outside_scene.json") << R"({"objects": [{"name": "Outside"}]})";
  std::filesystem::create_symlink(base / "outside.json", dir / "Prefabs/Out.json");
  std::filesystem::create_symlink(base / "outside_scene.json", dir / "Scenes/Out.json");
  std::filesystem::create_directories(base / "elsewhere");
  std::ofstream(base / "elsewhere/Far.json") << R"({"name": "Far"})";
  std::filesystem::create_directory_symlink(base / "elsewhere", dir / "Prefabs/Dir");
  // A link that stays inside the folder is an ordinary file.
  Write("Prefabs/Real.json", R"({"name": "Real"})");
  std::filesystem::create_symlink(dir / "Prefabs/Real.json", dir / "Prefabs/Alias.json");

  for (const char* p : {"Prefabs/Out", "Prefabs/Dir/Far"})
    ExpectTemplateRefused(p, "refused template: " + std::string(p) + " (a link leads out of the content folder)");
  {
    World w;
    Resources::SetRoot(dir.string());  // each world reads its own content folder
    LogCapture log;
    EXPECT_FALSE(SceneIO::LoadScene("Out"));
    EXPECT_TRUE(log.Contains("refused resource path outside the content folder: \"Scenes/Out\""));
    EXPECT_EQ(w.Find("Outside"), nullptr);
  }
  World w;
  Resources::SetRoot(dir.string());  // each world reads its own content folder
  GameObject* a = Instantiate("Prefabs/Alias");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->name(), "Real");
}

// Something in the content folder that is no file is never opened, and the
// message says what it is instead of taking it for a link out.
TEST_F(BadContentDir, ThingsThatAreNoRegularFileAreRefusedSayingWhatTheyAre) {
  ASSERT_EQ(mkfifo((dir / "Prefabs/Pipe.json").c_str(), 0600), 0);
  std::filesystem::create_directories(dir / "Prefabs/Folder.json");
  std::filesystem::create_symlink("/dev/null", dir / "Prefabs/Null.json");
  int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::string sockPath = (dir / "Prefabs/Sock.json").string();
  ASSERT_LT(sockPath.size(), sizeof addr.sun_path);
  sockPath.copy(addr.sun_path, sockPath.size());
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  struct T {
    const char* path;
    const char* what;
  };
  const T cases[] = {
      {"Prefabs/Pipe", "a FIFO"},
      {"Prefabs/Folder", "a folder"},
      {"Prefabs/Null", "a device"},
      {"Prefabs/Sock", "a socket"},
  };
  for (const T& c : cases) {
    std::string p = c.path;
    ExpectTemplateRefused(
        p, "Instantiate: refused template: " + p + " (" + p + ".json is " + c.what + ", not a regular file)");
  }
  close(sock);

  // A sound tries its kinds in turn: one that is no file gives way to the next,
  // and is named when no other is there.
  World w;
  Resources::SetRoot(dir.string());  // each world reads its own content folder
  std::filesystem::create_directories(dir / "Audio");
  ASSERT_EQ(mkfifo((dir / "Audio/Both.ogg").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo((dir / "Audio/Pipe.ogg").c_str(), 0600), 0);
  Write("Audio/Both.wav", "RIFF");
  LogCapture log;
  EXPECT_EQ(Resources::Resolve("Audio/Both", ResourceKind::Sound), (dir / "Audio/Both.wav").string());
  EXPECT_TRUE(log.lines().empty());
  EXPECT_FALSE(Resources::Resolve("Audio/Pipe", ResourceKind::Sound).has_value());
  ASSERT_EQ(log.Count(LogLevel::Error), 1);
  EXPECT_EQ(log.lines()[0].text, "refused resource path \"Audio/Pipe\": Audio/Pipe.ogg is a FIFO, not a regular file");
  EXPECT_EQ(log.Count(LogLevel::Warning), 0);
}

// Names read from data (a card's form, a template's name) become paths: a name
// that cannot be a file name is refused saying what is wrong with it.
TEST_F(BadContentDir, NamesThatCannotBeFileNamesSayWhatIsWrong) {
  std::string deep = "Prefabs";
  for (int i = 0; i < 300; ++i) deep += "/a";
  struct T {
    std::string path;
    std::string message;  // part of the one error line
  };
  const T cases[] = {
      {"Prefabs/Character/", "refused path: Prefabs/Character/ (empty name)"},
      {"Prefabs//People", "refused path: Prefabs//People (empty name)"},
      {"Prefabs/Character/" + std::string(5000, 'x'), "(name too long (5000 characters))"},
      {"Prefabs/Character/" + std::string(256, 'x'), "(name too long (256 characters))"},
      {deep, "(path too long (" + std::to_string(deep.size()) + " characters))"},
      {"Prefabs/../secret", "refused path: Prefabs/../secret (outside the content folder)"},
      // The longest name a file can have is only missing.
      {"Prefabs/Character/" + std::string(255, 'x'), "missing template: Prefabs/Character/xxx"},
  };
  for (const T& c : cases) {
    SCOPED_TRACE(c.message);
    World w;
    Resources::SetRoot(dir.string());  // each world reads its own content folder
    LogCapture log;
    EXPECT_EQ(Instantiate(c.path), nullptr);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, LogLevel::Error);
    EXPECT_NE(log.lines()[0].text.find(c.message), std::string::npos) << log.lines()[0].text.substr(0, 300);
    EXPECT_LT(log.lines()[0].text.size(), 300u) << "a message never carries a whole name";
  }
  // Resolve says the same where no caller takes the reason.
  World w;
  Resources::SetRoot(dir.string());  // each world reads its own content folder
  LogCapture log;
  EXPECT_FALSE(Resources::Resolve("Audio/", ResourceKind::Sound).has_value());
  EXPECT_FALSE(Resources::Resolve("Audio/" + std::string(300, 'y'), ResourceKind::Sound).has_value());
  ASSERT_EQ(log.Count(LogLevel::Error), 2);
  EXPECT_EQ(log.lines()[0].text, "refused resource path \"Audio/\": empty name");
  EXPECT_NE(log.lines()[1].text.find("\": name too long (300 characters)"), std::string::npos) << log.lines()[1].text;
}

// A scene named where a template belongs would build as one empty object.
TEST_F(BadContentDir, AScenePassedAsATemplateIsRefused) {
  Write("Scenes/Level.json", R"({"objects": [{"name": "Floor"}, {"name": "Wall"}]})");
  ExpectTemplateRefused("Scenes/Level",
                        "Instantiate: refused template: Scenes/Level (Scenes/Level.json is a scene, not an object "
                        "template)");
  World w;
  Resources::SetRoot(dir.string());  // each world reads its own content folder
  ExpectRefused({R"({"objects": [{"name": "A", "template": "Scenes/Level"}]})",
                 "Scenes/Outer.json: object 'A': refused template: Scenes/Level (Scenes/Level.json is a scene"},
                true, "Scenes/Outer.json");
  // The same file still loads as the scene it is.
  ASSERT_TRUE(SceneIO::LoadScene("Level"));
  EXPECT_NE(w.Find("Wall"), nullptr);
}

}  // namespace
}  // namespace vt
