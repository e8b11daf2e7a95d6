// The completion device controller: its states, showing, docking and closing
// the device, the character swaps it makes, the F and C operations, its seat
// in the belt with the completed-form transformations, and its light shows.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "common/types.h"

namespace vt {
class Animator;
class BoxCollider2D;
class SpriteRenderer;
}  // namespace vt

namespace vantor {

class AxisConstrainedDragger;
class VantorKAnimate;
class ZentabButton;

enum class ZentabState : int32_t { BeforeHenshin = 0, AfterHenshin = 1, Wait = 2, Henshining = 3, BeforeInsert = 4 };

class Zentab : public Component {
 public:
  std::vector<Ref<ZentabButton>> zentabbuttons;
  std::vector<Ref<ZentabButton>> readyList;
  std::vector<Ref<GameObject>> PosList;
  Ref<ZentabButton> vantorButton;
  Ref<ZentabButton> fButton;
  Ref<ZentabButton> cButton;
  static inline Ref<Zentab> instance;
  ZentabState zentabState = ZentabState::BeforeInsert;
  std::string zentabCardPre;
  Ref<GameObject> zentabCard;
  Ref<AxisConstrainedDragger> card;
  Ref<AxisConstrainedDragger> zentabDrag;
  Ref<BoxCollider2D> boxCollider2;
  Ref<GameObject> cardPos;
  Ref<SpriteRenderer> zentab0;
  Ref<GameObject> zentabPos;
  Ref<GameObject> vantorDriverMain;
  Ref<GameObject> vantorDriverLeft;
  Ref<GameObject> vantorDriverRight;
  Ref<GameObject> vantorDriverCenter;
  bool isInbelt = false;
  Ref<GameObject> smallBelt;
  Ref<Animator> InBeltLightAni;
  Ref<Animator> InBeltLightAni1;
  Ref<Animator> EnterLight;
  Ref<Animator> InitLight;
  Ref<Animator> sss;
  std::string Keffect1;
  Ref<VantorKAnimate> vantorK;
  bool isSuper = false;
  Ref<Animator> vkbg;

  // ---- controller
  void Awake() override;
  void OnEnable() override;
  void CloseZentab();
  void ChangeSize();
  void Enter();
  void Check();
  void CloseVKBG();
  void InitChar(std::string names);
  void ClearChar();

  // ---- the F and C buttons
  void Cbutton();
  Routine Fbutton();

  // ---- the seat in the belt and the transformations
  Routine Henshin();
  void VideoInBelt();
  void InBelt();
  void InBeltAnimate();
  void ReadyToPut();
  Routine HenshenComplete();
  Routine ReadySuper();
  void SpawnChar();
  void CardAnimation();
  void SuperChar();

  // ---- light shows
  Routine EnterAnimate();
  Routine WaitAnimate();
  Routine HenshinAnimate();
  Routine SuperHenshinAnimate();
  Routine InitAnimates();

  bool vkbgOpen() const { return isVkbg; }
  // The rider buttons' wall number by object name (any other name: 0).
  static int RiderIndex(const std::string& name);
  // The riders in the order the super roll call lights them.
  static constexpr int kRollCall[9] = {6, 1, 3, 5, 2, 4, 0, 8, 7};

  static void Register(TypeBuilder<Zentab>& t);

 private:
  bool isVkbg = false;
  // Counts the showings and closings: a tween callback left by an earlier one
  // finds a newer number and does nothing.
  uint32_t showing_ = 0;

  void DestroyAllChildren(GameObject* parent);
  Routine HenshinOpening();
  void OpenBelt();
  bool Docked() const;
  ZentabButton* Rider(int i) const;
  // The live rider buttons in index order and, when asked, the hero button last.
  std::vector<ZentabButton*> Riders(bool withHero = false) const;
  // Riders by index (missing ones skipped).
  std::vector<ZentabButton*> Pick(std::initializer_list<int> indices) const;
};

}  // namespace vantor

VT_ENUM_NAMES(vantor::ZentabState, "BeforeHenshin", "AfterHenshin", "Wait", "Henshining", "BeforeInsert");
