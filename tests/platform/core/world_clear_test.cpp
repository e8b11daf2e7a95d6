// Clearing the world: every root object torn down once, in order, while the
// callbacks of the ones going first may destroy, look up or add others.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/registry.h"
#include "platform/core/world.h"

namespace vt {
namespace {

std::vector<std::string>* gGone = nullptr;

class ClearWatcher : public Component {
 public:
  std::string destroyOther;  // a root object this one takes down from its OnDestroy
  std::string lookUp;        // a path it looks up from its OnDestroy
  bool addRoot = false;      // adds a fresh root object from its OnDestroy
  bool foundLookUp = false;
  void OnDestroy() override {
    gGone->push_back(name());
    if (!destroyOther.empty())
      if (GameObject* o = World::Get().Find(destroyOther)) World::Get().Destroy(o);
    if (!lookUp.empty()) foundLookUp = World::Get().Find(lookUp) != nullptr;
    if (addRoot) World::Get().CreateObject("Late");
  }
  static void Register(TypeBuilder<ClearWatcher>&) {}
};
VT_REGISTER_COMPONENT(ClearWatcher);

TEST(WorldClearTest, EveryRootGoesOnceInOrderWhateverTheCallbacksDo) {
  struct Case {
    const char* what;
    std::string destroyOther, lookUp;
    bool addRoot;
    std::vector<std::string> gone;
    bool found;
    size_t left;  // root objects after Clear
  };
  const Case cases[] = {
      {"plain", "", "", false, {"R0", "R1", "R2", "R3"}, false, 0},
      {"the first destroys a later one", "R2", "", false, {"R0", "R2", "R1", "R3"}, false, 0},
      {"the first destroys itself again", "R0", "", false, {"R0", "R1", "R2", "R3"}, false, 0},
      {"the first looks itself up", "", "R0", false, {"R0", "R1", "R2", "R3"}, false, 0},
      {"the first looks up one still there", "", "R3", false, {"R0", "R1", "R2", "R3"}, true, 0},
      {"the first adds a root object", "", "", true, {"R0", "R1", "R2", "R3"}, false, 1},
  };
  for (const Case& c : cases) {
    std::vector<std::string> gone;
    gGone = &gone;
    World w;
    std::vector<ClearWatcher*> ws;
    for (int i = 0; i < 4; ++i) {
      GameObject* o = w.CreateObject("R" + std::to_string(i));
      w.CreateObject("Kid", o);
      ws.push_back(o->AddComponent<ClearWatcher>());
    }
    ws[0]->destroyOther = c.destroyOther;
    ws[0]->lookUp = c.lookUp;
    ws[0]->addRoot = c.addRoot;
    bool* found = &ws[0]->foundLookUp;
    bool foundSeen = false;
    w.observer.onDestroy = [&](GameObject* o) {
      if (o->name() == "R1") foundSeen = *found;
    };
    w.Clear();
    EXPECT_EQ(gone, c.gone) << c.what;
    EXPECT_EQ(foundSeen, c.found) << c.what;
    ASSERT_EQ(w.root()->children().size(), c.left) << c.what;
    if (c.left) {
      EXPECT_EQ(w.root()->children()[0]->name(), "Late");
      EXPECT_EQ(w.root()->children()[0]->parent(), w.root());
    }
    w.observer.onDestroy = nullptr;
  }
  gGone = nullptr;
}

}  // namespace
}  // namespace vt
