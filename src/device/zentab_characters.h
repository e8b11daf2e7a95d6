// The characters the completion device puts on screen: the completed forms and
// the swap into them, the riders summoned beside the hero, the card wall on the
// completed hero and the background behind it.
#pragma once

#include <string>

#include "common/types.h"

namespace vantor {

class Zentab;

class ZentabCharacters {
 public:
  explicit ZentabCharacters(Zentab& z) : z_(z) {}
  ZentabCharacters(const ZentabCharacters&) = delete;
  ZentabCharacters& operator=(const ZentabCharacters&) = delete;

  void InitChar(std::string names);
  void ClearChar();
  Routine HenshinComplete();
  void SpawnChar();
  void CardAnimation();
  void SuperChar();
  void CloseVKBG();

 private:
  Zentab& z_;
};

}  // namespace vantor
