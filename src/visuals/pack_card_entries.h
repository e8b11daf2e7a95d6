// The cards of loaded card packs in the card case: after the bundled entries,
// on pages of the same grid, with a page mark for each page added.
#pragma once

#include "common/types.h"

namespace vantor {

class PackCardEntries : public Component {
 public:
  Ref<GameObject> cardCase;  // the card-case panel, with its CardCasePages

  void Start() override;
  // Adds an entry for every pack card of the world that the case does not hold yet.
  void AddEntries();

  static void Register(TypeBuilder<PackCardEntries>& t);
};

}  // namespace vantor
