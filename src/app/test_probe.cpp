// The runner's test probe.
#include "app/test_probe.h"

#include <cstdio>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/resources/scene_io.h"
#include "platform/time/random.h"

namespace vt {

void TestProbe::Ping() { Log::Info("TestProbe " + name() + " Ping"); }

void TestProbe::Add(int n) { counter += n; }

void TestProbe::SetLabel(std::string s) {
  label = std::move(s);
  Log::Info("TestProbe " + name() + " label " + label);
}

void TestProbe::Roll() { Log::Info("TestProbe " + name() + " Roll " + std::to_string(Random::Range(0, 1000000))); }

void TestProbe::Spawn() { SceneIO::Instantiate("Prefabs/Test/Blob", &transform()); }

Routine TestProbe::CountUp() {
  for (int i = 0; i < 3; ++i) {
    co_await WaitSeconds{1};
    ++counter;
  }
}

void TestProbe::Rename(std::string n) { gameObject()->SetName(n); }

void TestProbe::Hide() { gameObject()->SetActive(false); }

void TestProbe::Vanish() { Destroy(gameObject()); }

void TestProbe::OnPointerDown(const PointerEventData& e) {
  char buf[96];
  std::snprintf(buf, sizeof buf, " OnPointerDown at %.0f,%.0f world %.2f,%.2f", e.position.x, e.position.y,
                e.worldPosition.x, e.worldPosition.y);
  Log::Info("TestProbe " + name() + buf);
}

void TestProbe::OnPointerClick(const PointerEventData&) {
  ++counter;
  Log::Info("TestProbe " + name() + " OnPointerClick");
}

void TestProbe::OnMouseDown() { Log::Info("TestProbe " + name() + " OnMouseDown"); }

void TestProbe::Register(TypeBuilder<TestProbe>& t) {
  t.Field("counter", &TestProbe::counter)
      .Field("label", &TestProbe::label)
      .Method("Ping", &TestProbe::Ping)
      .Method("Add", &TestProbe::Add)
      .Method("SetLabel", &TestProbe::SetLabel)
      .Method("Roll", &TestProbe::Roll)
      .Method("Spawn", &TestProbe::Spawn)
      .Method("CountUp", &TestProbe::CountUp)
      .Method("Rename", &TestProbe::Rename)
      .Method("Hide", &TestProbe::Hide)
      .Method("Vanish", &TestProbe::Vanish);
}

VT_REGISTER_COMPONENT(TestProbe);

}  // namespace vt
