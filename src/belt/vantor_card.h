// A card: chosen from the case, flipped, pushed into the belt, read aloud,
// transformed with, and flown out. The transformation lives in
// vantor_card_henshin.cpp, the attack effects in vantor_card_attack.cpp.
#pragma once

#include "common/types.h"
#include "platform/core/event_list.h"
#include "services/tip.h"

namespace vt {
class SpriteRenderer;
}

namespace vantor {

class AxisConstrainedDragger;
class VantorEffect;

class VantorCard : public Component {
 public:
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
  bool isFan = false;
  bool isInsert = false;
  CardType cardType = CardType::ORVEKRIDE;
  SoundType soundType = SoundType::Type1;
  Ref<VantorEffect> vantorEffect;
  float waitTime = 0;
  std::string audioName;
  std::string videoName;
  std::string charName;
  bool wiilChangeForm = false;
  bool HaveVideo = false;
  bool playNameBeforeVideo = false;
  HenshinEffect henshinEffect = HenshinEffect::e1;
  bool willPlaySkillSound = false;
  EventList AfterHenshin;
  bool canAttack = false;
  int cuCnt = 1;
  std::vector<Condition> conditionsList;
  bool isFs = false;
  Ref<GameObject> fs1;
  Ref<GameObject> fs2;
  // The words of this card's voice lines, by sound path, for captions.
  std::vector<LineWords> lineWords;

  // ---- lifecycle (vantor_card.cpp) ----
  void Start() override;  // the creation step: the card first becomes active
  void Update() override;
  // A press, not a release: the release that ends the push into the belt
  // must not count as the click that flies the card out again.
  void OnMouseDown() override { Click(); }
  void Click();
  void ChangeName();
  void FanPai();
  void SetIsInsert();
  Routine PlayWait();
  void Fly();

  // ---- transformation (vantor_card_henshin.cpp) ----
  Routine Henshin();
  void InitChar();
  void JastroCase();
  void Fun1();
  void CastOff();

  // ---- attack effects (vantor_card_attack.cpp) ----
  void SetSlash();
  void SetBlast();
  void SetNone();
  void SetFs();
  void SetYs();
  void SetAacorvane();
  void SetMetal();
  void HyperClockUp();
  void SetMach();
  void SetClockup();
  void ClockupAttack();
  // One wave of after-images of `target`: `countPerSide` copies of
  // `copyTemplate` made as its children at once, each setting off `interval`
  // seconds after the one before, travelling `firstDistance` + i x
  // `extraDistance` along world x in direction `dir` (-1 left, +1 right) while
  // it fades out over `moveTime`, then removed. Not tied to any card, so the
  // start-up sequence makes its rows with the same call.
  static void SpawnSide(Ref<GameObject> target, const std::string& copyTemplate, int countPerSide, float firstDistance,
                        float extraDistance, float interval, float moveTime, float dir);
  // The waves' shape: eight copies 2, 4, ... 16 units out, 0.02 s apart; the
  // clock-up's (and the start-up sequence's) travel faster than the dash's.
  struct Wave {
    int countPerSide;
    float firstDistance, extraDistance, interval, moveTime;
  };
  static constexpr Wave kMachWave{8, 2, 2, 0.02f, 0.25f};
  static constexpr Wave kClockupWave{8, 2, 2, 0.02f, 0.15f};
  static constexpr const char* kAfterImageTemplate = "Prefabs/Character/Clock";
  // ---- end of attack effects ----

  static void Register(TypeBuilder<VantorCard>& t);

 private:
  void FillOverlay();
  static void RegisterAttacks(TypeBuilder<VantorCard>& t);  // vantor_card_attack.cpp

  RoutineId waitRoutine_ = 0;  // the reading wait, so a second insertion does not double it
  bool flying_ = false;        // clicks are ignored during the fly-out
  bool videoShown_ = false;    // the last transformation played its clip (no skill sound after it)
};

}  // namespace vantor
