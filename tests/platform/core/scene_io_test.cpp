// Scene and template data: building, references, round trip, refusals.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/resources/resources.h"
#include "platform/resources/scene_io.h"
#include "support/temp_folder.h"

namespace vt::scene_io_test {
enum class Mood : int32_t { Calm, Angry, Sleepy };
}
VT_ENUM_NAMES(vt::scene_io_test::Mood, "Calm", "Angry", "Sleepy");

namespace vt {
namespace {
using scene_io_test::Mood;

struct Rule {
  std::string who;
  Mood mood = Mood::Calm;
  std::vector<int> numbers;
  static void Fields(RecordFields<Rule>& f) {
    f.Field("who", &Rule::who).Field("mood", &Rule::mood).Field("numbers", &Rule::numbers);
  }
};

class Holder : public Component {
 public:
  float speed = 1;
  int count = 0;
  bool flag = false;
  std::string label;
  Mood mood = Mood::Calm;
  Mood temper = Mood::Sleepy;  // a default that is not the first value
  Vec3 where;
  Color tint;
  Ref<GameObject> other;
  Ref<Holder> peer;
  std::vector<Rule> rules;
  EventList onDone;
  int pokes = 0;
  std::string awakeSawPeer;

  void Poke() { ++pokes; }
  void SetTemper(Mood m) { temper = m; }
  void Awake() override { awakeSawPeer = peer ? peer->name() : "none"; }

  static void Register(TypeBuilder<Holder>& t) {
    t.Field("speed", &Holder::speed)
        .Field("count", &Holder::count)
        .Field("flag", &Holder::flag)
        .Field("label", &Holder::label)
        .Field("mood", &Holder::mood)
        .Field("temper", &Holder::temper)
        .Field("where", &Holder::where)
        .Field("tint", &Holder::tint)
        .Field("other", &Holder::other)
        .Field("peer", &Holder::peer)
        .Field("rules", &Holder::rules)
        .Field("onDone", &Holder::onDone)
        .Method("Poke", &Holder::Poke)
        .Method("SetTemper", &Holder::SetTemper);
  }
};
VT_REGISTER_COMPONENT(Holder);

const char* kScene = R"({"objects": [
  {"name": "A", "position": [1, 2, 0], "rotation": [0, 0, 45], "components": [
    {"type": "Holder", "speed": 2.5, "count": 3, "flag": true, "label": "hi", "mood": "Angry",
     "where": [1, 2, 3], "tint": "#FF000080", "other": "B/Inner", "peer": {"object": "B"},
     "rules": [{"who": "People", "mood": "Sleepy", "numbers": [1, 2]}],
     "onDone": [{"target": "B", "method": "Holder.Poke"}]}]},
  {"name": "B", "active": true, "components": [{"type": "Holder"}],
   "children": [{"name": "Inner", "active": false}]}
]})";

TEST(SceneIOTest, BuildsFieldsReferencesAndEvents) {
  World w;
  ASSERT_NE(SceneIO::BuildFromText(kScene, "Scenes/T.json", nullptr, true), nullptr);
  auto* a = w.Find("A")->GetComponent<Holder>();
  auto* b = w.Find("B")->GetComponent<Holder>();
  ASSERT_TRUE(a && b);
  EXPECT_FLOAT_EQ(a->speed, 2.5f);
  EXPECT_EQ(a->count, 3);
  EXPECT_TRUE(a->flag);
  EXPECT_EQ(a->mood, Mood::Angry);
  EXPECT_FLOAT_EQ(a->tint.a, 128 / 255.0f);
  EXPECT_EQ(a->other.get(), w.Find("B/Inner"));
  EXPECT_EQ(a->peer.get(), b);
  EXPECT_EQ(a->awakeSawPeer, "B");  // references are resolved before creation steps
  ASSERT_EQ(a->rules.size(), 1u);
  EXPECT_EQ(a->rules[0].mood, Mood::Sleepy);
  EXPECT_EQ(a->rules[0].numbers, (std::vector<int>{1, 2}));
  a->onDone.Invoke();
  EXPECT_EQ(b->pokes, 1);
  EXPECT_FALSE(w.Find("B/Inner")->activeSelf());
}

TEST(SceneIOTest, RoundTripKeepsEverything) {
  json first, second;
  {
    World w;
    SceneIO::BuildFromText(kScene, "Scenes/T.json", nullptr, true);
    first = SceneIO::SaveScene();
  }
  {
    World w;
    ASSERT_NE(SceneIO::BuildFromText(first.dump(), "Scenes/T2.json", nullptr, true), nullptr);
    second = SceneIO::SaveScene();
    EXPECT_EQ(w.Find("A")->GetComponent<Holder>()->peer.get(), w.Find("B")->GetComponent<Holder>());
  }
  EXPECT_EQ(first, second);
}

// A broken file is refused whole, with a message that names file, object and field.
TEST(SceneIOTest, BrokenSceneRefusedWithPreciseMessage) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {R"({"objects": [{"name": "A", "children": [{"name": "Kid", "components": [{"type": "Holder", "speed": "fast"}]}]}]})",
       "Scenes/Bad.json: object 'A/Kid', field 'Holder.speed': expected a number"},
      {R"({"objects": [{"name": "A", "components": [{"type": "Holder", "mood": "Happy"}]}]})",
       "Scenes/Bad.json: object 'A', field 'Holder.mood': unknown value \"Happy\""},
      {R"({"objects": [{"name": "A", "components": [{"type": "Holder", "nope": 1}]}]})",
       "Scenes/Bad.json: object 'A', field 'Holder.nope': no such field"},
      {R"({"objects": [{"name": "A", "components": [{"type": "Nobody"}]}]})",
       "Scenes/Bad.json: object 'A': unknown component type 'Nobody'"},
      {R"({"objects": [{"name": "A", "components": [{"type": "Holder", "other": "Ghost"}]}]})",
       "Scenes/Bad.json: object 'A', field 'Holder.other': no object at path 'Ghost'"},
      {R"({"objects": [{"name": "A", "components": [{"type": "Holder", "onDone": [{"target": "A", "method": "Holder.Nope"}]}]}]})",
       "Scenes/Bad.json: object 'A', field 'Holder.onDone': [0]: Holder has no method 'Nope'"},
      {R"({"objects": [{"name": "A", "components": [{"type": "Holder", "rules": [{"who": 3}]}]}]})",
       "Scenes/Bad.json: object 'A', field 'Holder.rules': [0]: .who: expected a string"},
  };
  for (const Case& c : cases) {
    World w;
    LogCapture log;
    EXPECT_EQ(SceneIO::BuildFromText(c.text, "Scenes/Bad.json", nullptr, true), nullptr);
    ASSERT_EQ(log.Count(LogLevel::Error), 1) << c.text;
    EXPECT_NE(log.lines()[0].text.find(c.message), std::string::npos) << log.lines()[0].text;
    EXPECT_TRUE(w.root()->children().empty()) << "nothing of a refused scene stays";
  }
}

// An enumeration's number with no value behind it loads with a warning naming
// the field and the number; the field keeps its default. A name that is not
// one of its values still refuses the file (above).
TEST(SceneIOTest, EnumNumbersWithNoValueKeepTheDefaultWithAWarning) {
  struct Case {
    const char* fields;  // the Holder's fields in the data
    Mood temper, ruleMood;
    const char* warning;  // part of the one warning, or null for none
  };
  const Case cases[] = {
      {R"("temper": 1)", Mood::Angry, Mood::Calm, nullptr},
      {R"("temper": "Calm")", Mood::Calm, Mood::Calm, nullptr},
      {R"("temper": 3)", Mood::Sleepy, Mood::Calm,
       "Scenes/T.json: object 'A', field 'Holder.temper': unknown value 3 for an enumeration (0 to 2); kept Sleepy"},
      {R"("temper": -1)", Mood::Sleepy, Mood::Calm, "field 'Holder.temper': unknown value -1 "},
      {R"("temper": 99)", Mood::Sleepy, Mood::Calm, "field 'Holder.temper': unknown value 99 "},
      {R"("temper": 4294967296)", Mood::Sleepy, Mood::Calm, "field 'Holder.temper': unknown value 4294967296 "},
      {R"("temper": 18446744073709551615)", Mood::Sleepy, Mood::Calm, "unknown value 18446744073709551615 "},
      {R"("rules": [{"who": "X", "mood": 7}])", Mood::Sleepy, Mood::Calm,
       "field 'Holder.rules': unknown value 7 for an enumeration (0 to 2); kept Calm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    World w;
    LogCapture log;
    std::string text =
        std::string(R"({"objects": [{"name": "A", "components": [{"type": "Holder", )") + c.fields + "}]}]}";
    ASSERT_NE(SceneIO::BuildFromText(text, "Scenes/T.json", nullptr, true), nullptr);
    auto* h = w.Find("A")->GetComponent<Holder>();
    EXPECT_EQ(h->temper, c.temper);
    if (!h->rules.empty()) {
      EXPECT_EQ(h->rules[0].mood, c.ruleMood);
    }
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
    ASSERT_EQ(log.Count(LogLevel::Warning), c.warning ? 1 : 0);
    if (c.warning) {
      EXPECT_NE(log.lines()[0].text.find(c.warning), std::string::npos) << log.lines()[0].text;
    }
  }

  // A method's argument has no default to fall back on: the call is refused.
  World w;
  ASSERT_NE(SceneIO::BuildFromText(R"({"objects": [{"name": "A", "components": [{"type": "Holder"}]}]})",
                                   "Scenes/T.json", nullptr, true),
            nullptr);
  auto* h = w.Find("A")->GetComponent<Holder>();
  LogCapture log;
  EXPECT_FALSE(Registry::Call(*h, "SetTemper", json(5)));
  EXPECT_EQ(h->temper, Mood::Sleepy);
  EXPECT_TRUE(log.Contains("bad argument for SetTemper: unknown value 5 for an enumeration (0 to 2)"));
  EXPECT_TRUE(Registry::Call(*h, "SetTemper", json(0)));
  EXPECT_EQ(h->temper, Mood::Calm);
}

struct ContentDir : ::testing::Test {
  World w;  // the content folder and the file cache below are this world's
  vt::testing::TempFolder dir{"vantor-scene-io"};
  void SetUp() override {
    std::filesystem::create_directories(dir / "Prefabs/Card");
    std::ofstream(dir / "Prefabs/Card/Demo.json")
        << R"({"name": "Demo", "components": [{"type": "Holder", "other": "", "peer": "Face"}],
              "children": [{"name": "Face", "components": [{"type": "Holder"}]}]})";
    std::ofstream(dir / "secret.json") << "{}";
    Resources::SetRoot(dir.string());
  }
};

TEST_F(ContentDir, InstantiateTemplateUnderParentWithItsOwnName) {
  GameObject* pos = w.CreateObject("CardPos");
  std::vector<std::string> created;
  w.observer.onCreate = [&](GameObject* o, const std::string& t) { created.push_back(o->Path() + "<" + t); };
  GameObject* card = Instantiate("Prefabs/Card/Demo", &pos->transform());
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->name(), "Demo");
  EXPECT_EQ(card->Path(), "CardPos/Demo");
  auto* h = card->GetComponent<Holder>();
  EXPECT_EQ(h->other.get(), card);  // "" is the template's own root
  EXPECT_EQ(h->peer->gameObject()->name(), "Face");
  EXPECT_EQ(created, (std::vector<std::string>{"CardPos/Demo<Prefabs/Card/Demo"}));
}

TEST_F(ContentDir, PathsLeavingTheRootAreRefused) {
  for (const char* bad :
       {"../secret", "/etc/passwd", "Prefabs\\Card\\Demo", "Prefabs//Demo", "Prefabs/./Card/Demo", "C:/x", ""}) {
    LogCapture log;
    EXPECT_FALSE(Resources::IsSafePath(bad)) << bad;
    EXPECT_FALSE(Resources::Resolve(bad, ResourceKind::Data).has_value()) << bad;
    EXPECT_EQ(log.Count(LogLevel::Error), 1) << bad;
  }
  EXPECT_TRUE(Resources::Resolve("Prefabs/Card/Demo", ResourceKind::Data).has_value());
}

TEST_F(ContentDir, MissingResourceGivesEmptyResultAndOneWarning) {
  LogCapture log;
  EXPECT_FALSE(Resources::Resolve("Image/Nothing", ResourceKind::Picture).has_value());
  EXPECT_EQ(log.Count(LogLevel::Warning), 1);
  EXPECT_TRUE(log.Contains("Image/Nothing"));
}

}  // namespace
}  // namespace vt

namespace vt {
namespace {

// A template that fails to build, asked for from a scheduled call while the
// world walks its list of calls: nothing of it is freed under the walk.
class Spawner : public Component {
 public:
  int made = 0;
  void SpawnBroken() {
    Instantiate("Prefabs/Card/Broken", nullptr);
    Invoke("Count", 0);
  }
  void Count() { ++made; }
  static void Register(TypeBuilder<Spawner>& t) {
    t.Method("SpawnBroken", &Spawner::SpawnBroken).Method("Count", &Spawner::Count);
  }
};
VT_REGISTER_COMPONENT(Spawner);

TEST_F(ContentDir, BrokenTemplateFromAScheduledCallIsSafe) {
  std::ofstream(dir / "Prefabs/Card/Broken.json")
      << R"({"name": "Broken", "children": [{"name": "Ok"}, {"name": "Bad", "components": [{"type": "Nobody"}]}]})";
  LogCapture log;
  auto* s = w.CreateObject("S")->AddComponent<Spawner>();
  for (int i = 0; i < 3; ++i) s->Invoke("SpawnBroken", 0.1f * float(i));
  w.Step(0.5);
  EXPECT_EQ(s->made, 3);
  EXPECT_EQ(log.Count(LogLevel::Error), 3);
  EXPECT_EQ(w.root()->children().size(), 1u);  // only the spawner
}

}  // namespace
}  // namespace vt
