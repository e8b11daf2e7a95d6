// The completed hero's character: the wall of nine rider cards on it, their
// flips in a fixed slot order and the logo roll call.
#pragma once

#include <string>
#include <vector>

#include "belt/character.h"
#include "device/vantor_k_card.h"

namespace vantor {

class VantorKAnimate : public Character {
 public:
  // Seconds between two cards of a wall sequence, and between two logos.
  static constexpr double kGap = 0.1;
  static constexpr double kLogoGap = 0.35;
  // The slots in the order a wall sequence visits them, and the entry of the
  // list each slot takes in the plain sequences: the last four run reversed.
  static constexpr int kSlotOrder[9] = {0, 1, 3, 2, 5, 4, 7, 6, 8};
  static constexpr int kEntryFor[9] = {0, 1, 2, 3, 4, 8, 7, 6, 5};  // by slot
  static constexpr int kLogoOrder[8] = {4, 3, 2, 1, 0, 5, 6, 7};

  std::vector<cardContent> cardList;        // the plain wall sequence's entries
  std::vector<cardContent> cardList1;       // the plain form's entries in the transformation
  std::vector<cardContent> cardList2;       // the super form's wall sequence entries
  std::vector<Ref<VantorKCard>> riderList;  // the nine rider cards, by slot
  Ref<Animator> k1;                         // fired "trigger" while the show is visible
  Ref<Animator> allLogo;                    // fired "alllogo" after the logos have flashed

  void K1();
  void Ani1();
  Routine Ani1s(std::string trigger);
  Routine Ani2s(std::string trigger, std::vector<cardContent> list);
  Routine AniSames(int index, std::string trigger, std::vector<cardContent> list);
  void Fun1(int target, int index, const std::string& trigger, const std::vector<cardContent>& list);
  void Fun1(int target, const std::string& trigger, const std::vector<cardContent>& list);
  Routine ToFlashLogo();

  static void Register(TypeBuilder<VantorKAnimate>& t);

 private:
  // The wall sequence: `sameIndex` < 0 pairs each slot with its own entry.
  Routine Wall(std::string trigger, std::vector<cardContent> list, int sameIndex);
};

}  // namespace vantor
