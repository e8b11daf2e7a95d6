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
  std::vector<Ref<ZentabButton>> zentabbuttons;  // the nine rider buttons, in device order
  std::vector<Ref<ZentabButton>> readyList;      // riders pressed since the last F or C operation
  std::vector<Ref<GameObject>> PosList;          // character seats; cleared on every swap
  Ref<ZentabButton> vantorButton;                // the hero's own button
  Ref<ZentabButton> fButton;                     // the F operation button
  Ref<ZentabButton> cButton;                     // the C operation button
  static inline Ref<Zentab> instance;
  ZentabState zentabState = ZentabState::BeforeInsert;  // where the device is in its run
  std::string zentabCardPre;                            // resource path of the card prefab made on each showing
  Ref<GameObject> zentabCard;                           // the card made on this showing
  Ref<AxisConstrainedDragger> card;                     // that card's dragger
  Ref<AxisConstrainedDragger> zentabDrag;               // drags the device into the belt
  Ref<BoxCollider2D> boxCollider2;                      // takes the device's grab while it is grabbable
  Ref<GameObject> cardPos;                              // parent of the card made on showing
  Ref<SpriteRenderer> zentab0;                          // the device face, faded in on entry
  Ref<GameObject> zentabPos;                            // the belt seat; docked while it is the device's parent
  Ref<GameObject> vantorDriverMain;                     // the belt body, moved aside while the device is in
  Ref<GameObject> vantorDriverLeft;                     // the belt's left half
  Ref<GameObject> vantorDriverRight;                    // the belt's right half
  Ref<GameObject> vantorDriverCenter;                   // the belt's centre piece
  bool isInbelt = false;                                // the device sits in the belt
  Ref<GameObject> smallBelt;                            // the small belt picture, hidden while the device is in
  Ref<Animator> InBeltLightAni;                         // fired "press" on a press in the belt
  Ref<Animator> InBeltLightAni1;                        // second light, same trigger
  Ref<Animator> EnterLight;                             // fired "enter" on entry
  Ref<Animator> InitLight;                              // fired "init"
  Ref<Animator> sss;                                    // fired "sss" on entry
  std::string Keffect1;                                 // resource path of the effect made at the seat on a press
  Ref<VantorKAnimate> vantorK;                          // the rider card show, made while in the belt
  bool isSuper = false;                                 // the hero's current form is the super one
  Ref<Animator> vkbg;                                   // the card show's background, fired "open"/"close"

  // ---- controller
  void Awake() override;
  void OnEnable() override;
  // The device's own body is held (taken to be pushed into the belt).
  void OnPointerDown(const PointerEventData&) override { bodyHeld_ = true; }
  void OnPointerUp(const PointerEventData&) override { bodyHeld_ = false; }
  bool BodyHeld() const { return bodyHeld_; }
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
  bool isVkbg = false;  // vkbg is open
  // Counts the showings and closings: a tween callback left by an earlier one
  // finds a newer number and does nothing.
  uint32_t showing_ = 0;
  bool bodyHeld_ = false;

  void DestroyAllChildren(GameObject* parent);
  Routine HenshinOpening();
  void OpenBelt();
  bool Docked() const;
  void SetGrabbable(bool on);
  ZentabButton* Rider(int i) const;
  // The live rider buttons in index order and, when asked, the hero button last.
  std::vector<ZentabButton*> Riders(bool withHero = false) const;
  // Riders by index (missing ones skipped).
  std::vector<ZentabButton*> Pick(std::initializer_list<int> indices) const;
};

}  // namespace vantor

VT_ENUM_NAMES(vantor::ZentabState, "BeforeHenshin", "AfterHenshin", "Wait", "Henshining", "BeforeInsert");
