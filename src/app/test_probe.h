// A small component for the runner's own test scene: it logs what reaches it
// and counts clicks, so scripts can check the input path and the trace.
#pragma once

#include "platform/core/registry.h"

namespace vt {

class TestProbe : public Component {
 public:
  int counter = 0;    // a plain count: clicks, Add and CountUp add to it
  std::string label;  // free text for scripts to set and check (SetLabel logs it)

  void Ping();      // logs one line
  void Add(int n);  // counter += n
  void SetLabel(std::string s);
  void Roll();        // logs a random number (seed checks)
  void Spawn();       // creates Prefabs/Test/Blob under this object
  Routine CountUp();  // counter += 1 each second, three times
  void Rename(std::string n);
  void Hide();    // deactivates this object
  void Vanish();  // destroys this object

  void OnPointerDown(const PointerEventData& e) override;
  void OnPointerClick(const PointerEventData& e) override;
  void OnMouseDown() override;

  static void Register(TypeBuilder<TestProbe>& t);
};

}  // namespace vt
