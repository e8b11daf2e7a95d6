// The draggers' settings as scene data sees them: a value set in the data lands
// in its own member and in no other, every field the data leaves out keeps what
// a dragger made in code has, and saving writes back what was read (a name
// bound to the wrong member shows up here).
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "drag_test_util.h"
#include "input/axis_constrained_dragger.h"
#include "input/linked_drag_controller_2d.h"
#include "input/linked_dragger_3_objects.h"
#include "platform/resources/scene_io.h"

namespace vantor::testing {

using namespace vt;
namespace {

struct FieldRow {
  const char* type;
  const char* field;
  json inData;  // a value other than the construction's, as scene data spells it
  std::function<json(Component&)> member;
};

template <class T, class M>
std::function<json(Component&)> Read(M T::*m) {
  return [m](Component& c) { return json(static_cast<T&>(c).*m); };
}
template <class T>
std::function<json(Component&)> ReadName(typename T::Axis T::*m) {
  return [m](Component& c) { return json(EnumName(static_cast<T&>(c).*m)); };
}

using Axis = AxisConstrainedDragger;
using Side = LinkedDragController2D;
using Belt = LinkedDragger3Objects;

const std::vector<FieldRow>& Rows() {
  static const std::vector<FieldRow> rows = {
      {"AxisConstrainedDragger", "moveAxis", "Y", ReadName<Axis>(&Axis::moveAxis)},
      {"AxisConstrainedDragger", "resetOnRelease", false, Read(&Axis::resetOnRelease)},
      {"AxisConstrainedDragger", "smoothReset", false, Read(&Axis::smoothReset)},
      {"AxisConstrainedDragger", "resetSpeed", 8, Read(&Axis::resetSpeed)},
      {"AxisConstrainedDragger", "dragSpeed", 2, Read(&Axis::dragSpeed)},
      {"AxisConstrainedDragger", "reverseDirection", true, Read(&Axis::reverseDirection)},
      {"AxisConstrainedDragger", "useLocalRange", true, Read(&Axis::useLocalRange)},
      {"AxisConstrainedDragger", "min", -1, Read(&Axis::min)},
      {"AxisConstrainedDragger", "max", 3, Read(&Axis::max)},
      {"AxisConstrainedDragger", "canDrag", false, Read(&Axis::canDrag)},
      {"AxisConstrainedDragger", "haveDrag", true, Read(&Axis::haveDrag)},
      {"AxisConstrainedDragger", "isDragging", true, Read(&Axis::isDragging)},
      {"LinkedDragController2D", "dragSpeed", 0.5, Read(&Side::dragSpeed)},
      {"LinkedDragController2D", "minDistance", -1, Read(&Side::minDistance)},
      {"LinkedDragController2D", "maxDistance", 4, Read(&Side::maxDistance)},
      {"LinkedDragController2D", "minRotation", -10, Read(&Side::minRotation)},
      {"LinkedDragController2D", "maxRotation", 20, Read(&Side::maxRotation)},
      {"LinkedDragController2D", "reverseRotation", true, Read(&Side::reverseRotation)},
      {"LinkedDragger3Objects", "dragSpeed", 1.5, Read(&Belt::dragSpeed)},
      {"LinkedDragger3Objects", "minDistance", -7.15, Read(&Belt::minDistance)},
      {"LinkedDragger3Objects", "maxDistance", -2, Read(&Belt::maxDistance)},
      {"LinkedDragger3Objects", "isLeft", true, Read(&Belt::isLeft)},
      {"LinkedDragger3Objects", "reverseRotation", true, Read(&Belt::reverseRotation)},
      {"LinkedDragger3Objects", "minRotation", 5, Read(&Belt::minRotation)},
      {"LinkedDragger3Objects", "maxRotation", 45, Read(&Belt::maxRotation)},
      {"LinkedDragger3Objects", "wasAtMin", true, Read(&Belt::wasAtMin)},
      {"LinkedDragger3Objects", "wasAtMax", true, Read(&Belt::wasAtMax)},
      {"LinkedDragger3Objects", "currentDrag", "Right",
       [](Component& c) { return json(EnumName(static_cast<Belt&>(c).currentDrag)); }},
  };
  return rows;
}

// Numbers compare as floats (the members are floats); everything else exactly.
bool Same(const json& a, const json& b) {
  if (a.is_number() && b.is_number()) return std::fabs(a.get<double>() - b.get<double>()) < 1e-5;
  return a == b;
}

class DraggerFieldsTest : public DragFixture {
 protected:
  // One object carrying `type` with `fields` set, built from scene data; its saved component.
  Component* Build(const std::string& type, const json& fields, json& saved) {
    json comp = fields;
    comp["type"] = type;
    json scene = {{"objects", json::array({{{"name", "D"}, {"components", json::array({comp})}}})}};
    GameObject* top = SceneIO::BuildFromText(scene.dump(), "Scenes/Fields.json", nullptr, true);
    if (!top) return nullptr;
    GameObject* o = w.Find("D");
    Component* c = o ? o->GetComponent(type) : nullptr;
    if (c) saved = SceneIO::Save(o, w.root())["components"][0];
    return c;
  }
  void Remove() {
    if (GameObject* o = w.Find("D")) w.Destroy(o);
    w.Frame();
  }
};

TEST_F(DraggerFieldsTest, AValueInTheDataLandsInItsOwnMemberOnly) {
  for (const FieldRow& set : Rows()) {
    SCOPED_TRACE(std::string(set.type) + "." + set.field);
    // The same dragger made in code: what every field left out of the data keeps.
    GameObject* made = w.CreateObject("Made");
    Component* code = made->AddComponent(set.type);
    ASSERT_NE(code, nullptr);
    ASSERT_FALSE(Same(set.member(*code), set.inData)) << "the row's value is the construction's";
    json saved;
    Component* c = Build(set.type, {{set.field, set.inData}}, saved);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(Same(set.member(*c), set.inData)) << "read " << set.member(*c);
    EXPECT_TRUE(Same(saved[set.field], set.inData)) << "saved " << saved[set.field];
    for (const FieldRow& other : Rows()) {
      if (std::string(other.type) != set.type || &other == &set) continue;
      EXPECT_TRUE(Same(other.member(*c), other.member(*code))) << other.field << " moved to " << other.member(*c);
      EXPECT_TRUE(Same(saved[other.field], other.member(*c))) << other.field << " saves as " << saved[other.field];
    }
    w.Destroy(made);
    Remove();
  }
}

}  // namespace
}  // namespace vantor::testing
