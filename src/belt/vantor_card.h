// A card: chosen from the case, flipped, pushed into the belt, read aloud,
// transformed with, and flown out. The component holds what scene data sets
// and the operations it calls by name; the work is done by its road
// (card_road.h), its transformation (card_henshin.h) and its attack effects
// (card_attacks.h).
#pragma once

#include "belt/card_attacks.h"
#include "belt/card_henshin.h"
#include "belt/card_road.h"
#include "common/types.h"
#include "platform/core/event_list.h"
#include "services/tip.h"

namespace vantor {

class AxisConstrainedDragger;
class VantorEffect;

class VantorCard : public Component {
 public:
  // ---- what scene data sets ----
  std::string r41Text = "ORVEK RIDER";
  std::string r42Text = "VANTOR";
  std::string r51Text;
  std::string r52Text;
  std::string r54Text;
  std::string finalFormname;
  std::string logo;        // sprite resource path
  std::string logoYellow;  // sprite resource path
  Ref<AxisConstrainedDragger> axisConstrainedDragger;
  Ref<SpriteRenderer> spriteRenderer;
  bool isFan = false;     // flipped face up
  bool isInsert = false;  // pushed into the belt
  CardType cardType = CardType::ORVEKRIDE;
  SoundType soundType = SoundType::Type1;
  Ref<VantorEffect> vantorEffect;
  float waitTime = 0;
  std::string audioName;
  std::string videoName;
  std::string charName;
  // A card from a pack may turn into a form and speak with voice lines that are
  // not of its own name (a bundled form, a bundled card's lines under
  // "Audio/Card/"); empty keeps the own name, as every bundled card does.
  std::string form;
  std::string voice;
  bool willChangeForm = false;  // "wiilChangeForm" in data
  bool HaveVideo = false;
  bool playNameBeforeVideo = false;
  HenshinEffect henshinEffect = HenshinEffect::e1;
  bool willPlaySkillSound = false;
  EventList AfterHenshin;
  bool canAttack = false;  // the clock-up's taps strike
  int cuCnt = 1;           // the next strike's sound, 1 to 6
  std::vector<Condition> conditionsList;
  bool isFs = false;  // the clones are out
  Ref<GameObject> fs1;
  Ref<GameObject> fs2;
  // The words of this card's voice lines, by sound path, for captions.
  std::vector<LineWords> lineWords;

  // ---- lifecycle ----
  void Start() override { road_.Start(); }  // the creation step: the card first becomes active
  void Update() override { attacks_.Update(); }
  // A press, not a release: the release that ends the push into the belt
  // must not count as the click that flies the card out again.
  void OnMouseDown() override { Click(); }

  // ---- the road ----
  void Click() { road_.Click(); }
  void ChangeName() { road_.ApplyConditions(); }
  void FanPai() { road_.Flip(); }
  void SetIsInsert() { road_.Insert(); }
  Routine PlayWait() { return road_.ReadingWait(); }
  void Fly() { road_.FlyOut(); }

  // ---- the transformation ----
  Routine Henshin() { return henshin_.Play(); }
  void InitChar() { henshin_.Change(); }
  void JastroCase() { henshin_.KeepSameJastroForm(); }
  void Fun1() { henshin_.UnmaskCurChar(); }
  void CastOff() { henshin_.CastOff(); }

  // ---- attack effects ----
  void SetSlash() { CardAttacks::SetMode(VantorState::Slash); }
  void SetBlast() { CardAttacks::SetMode(VantorState::Blast); }
  void SetNone() { CardAttacks::SetMode(VantorState::None); }
  void SetFs() { attacks_.Clones(); }
  void SetYs() { attacks_.Invisibility(); }
  void SetAacorvane() { attacks_.ShowCorvanePart(); }
  void SetMetal() { attacks_.MetalSkin(); }
  void HyperClockUp() { attacks_.HyperClockUp(); }
  void SetMach() { attacks_.MachDash(); }
  void SetClockup() { attacks_.ClockUp(); }
  void ClockupAttack() { attacks_.Strike(); }

  static void Register(TypeBuilder<VantorCard>& t);

 private:
  CardRoad road_{*this};
  CardHenshin henshin_{*this};
  CardAttacks attacks_{*this};
};

}  // namespace vantor
