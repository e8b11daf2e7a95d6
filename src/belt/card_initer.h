// One entry of the card case; its object's name is its card's name.
#pragma once

#include "common/types.h"

namespace vantor {

class CardIniter : public Component {
 public:
  void InitCard();  // bound in the scene to the entry's button
  static void Register(TypeBuilder<CardIniter>& t);
};

}  // namespace vantor
