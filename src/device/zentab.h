// The completion device: the one component the scene sets and calls by name.
// It shows and closes the device; the rest of the work is done by the helpers
// it owns: its states and buttons, its seat in the belt, its light shows, and
// the characters it puts on screen.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "common/types.h"
#include "device/zentab_characters.h"
#include "device/zentab_lights.h"
#include "device/zentab_seat.h"
#include "device/zentab_states.h"

namespace vt {
class Animator;
class BoxCollider2D;
class SpriteRenderer;
}  // namespace vt

namespace vantor {

class AxisConstrainedDragger;
class VantorKAnimate;
class ZentabButton;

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

  void Awake() override;
  void OnEnable() override;
  // The device's own body is held (taken to be pushed into the belt).
  void OnPointerDown(const PointerEventData&) override { seat_.Hold(true); }
  void OnPointerUp(const PointerEventData&) override { seat_.Hold(false); }
  bool BodyHeld() const { return seat_.Held(); }
  void CloseZentab();

  // ---- the states and buttons (ZentabStates)
  void Enter();
  void Check();
  Routine Henshin();
  void Cbutton();
  Routine Fbutton();

  // ---- the seat in the belt (ZentabSeat)
  void ChangeSize();
  void ReadyToPut();
  void InBelt();
  void InBeltAnimate();
  void VideoInBelt();

  // ---- the light shows (ZentabLights)
  Routine EnterAnimate();
  Routine WaitAnimate();
  Routine HenshinAnimate();
  Routine SuperHenshinAnimate();
  Routine InitAnimates();
  Routine ReadySuper();

  // ---- the characters (ZentabCharacters)
  void InitChar(std::string names);
  void ClearChar();
  Routine HenshinComplete();
  void SpawnChar();
  void CardAnimation();
  void SuperChar();
  void CloseVKBG();
  bool vkbgOpen() const { return isVkbg; }

  // ---- the buttons, as the helpers read them
  // The rider buttons' wall number by object name (any other name: 0).
  static int RiderIndex(const std::string& name);
  ZentabButton* Rider(int i) const;
  // The live rider buttons in index order and, when asked, the hero button last.
  std::vector<ZentabButton*> Riders(bool withHero = false) const;
  // Riders by index (missing ones skipped).
  std::vector<ZentabButton*> Pick(std::initializer_list<int> indices) const;

  // Docking and the grab, for the helpers that move or lock the device.
  ZentabSeat& seat() { return seat_; }

  static void Register(TypeBuilder<Zentab>& t);

 private:
  friend class ZentabCharacters;  // opens and closes vkbg
  bool isVkbg = false;            // vkbg is open

  ZentabStates states_{*this};
  ZentabSeat seat_{*this};
  ZentabLights lights_{*this};
  ZentabCharacters characters_{*this};
};

}  // namespace vantor
