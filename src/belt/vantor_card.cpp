// The card's life before and after its transformation: creation with its
// overlay and per-character overrides, the flip, the insertion with the belt's
// reading wait, the fly-out, and its registration.
#include "belt/vantor_card.h"

#include "belt/vantor_driver.h"
#include "belt/vantor_effect.h"
#include "input/axis_constrained_dragger.h"
#include "platform/anim/animator.h"
#include "platform/core/component_log.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/input/pointer_input.h"
#include "platform/render/sprite_renderer.h"
#include "platform/resources/resources.h"
#include "platform/tween/tween.h"
#include "platform/ui/image.h"
#include "platform/ui/styled_text.h"
#include "platform/ui/text.h"
#include "services/sound_manager.h"

namespace vantor {

using namespace vt;

namespace {

void FireLights(const std::string& trigger) {
  if (VantorDriver* d = VantorDriver::instance.get()) Fire(d->lightAnimator, trigger);
}

void SetLabel(const Ref<Text>& label, const std::string& s) {
  if (Text* t = label.get()) t->SetText(s);
}

void SetLabel(const Ref<StyledText>& label, const std::string& s) {
  if (StyledText* t = label.get()) t->SetText(s);
}

}  // namespace

// ---------------------------------------------------------------- creation

void VantorCard::Start() {
  Tip::AddLineWords(lineWords);  // before any of its lines can play
  spriteRenderer = Ref<SpriteRenderer>(GetComponent<SpriteRenderer>());
  VantorDriver* d = VantorDriver::instance.get();
  if (d) {
    // At most one card exists: the previous one goes at once, without a fly-out.
    if (VantorCard* prev = d->curCard.get(); prev && prev != this) Destroy(prev->gameObject());
    d->curCard = Ref<VantorCard>(this);
    vantorEffect = Ref<VantorEffect>(d->OverlayFor(*this));
  } else {
    ComponentLog::Warning(*this, "no belt controller in the scene (add a VantorDriver to the scene file)");
  }
  FillOverlay();
  audioName = videoName = charName = name();
  ChangeName();
}

void VantorCard::FillOverlay() {
  VantorEffect* e = vantorEffect.get();
  if (!e) return;
  const std::string typeText = CardTypeText(cardType);
  SetLabel(e->r3Text, typeText);
  SetLabel(e->r41Text, r41Text);
  SetLabel(e->r51Text, r51Text);
  SetLabel(e->r42Text, r42Text);
  SetLabel(e->r52Text, r52Text);
  SetLabel(e->r53Text, typeText);
  SetLabel(e->r54Text, r54Text);
  SetLabel(e->finalFormname, finalFormname);
  Image* logoImage = e->logo.get();
  if (logoImage) logoImage->SetSprite(logo);
  // Rider and form cards carry no name plate and take the first colour.
  bool plain = cardType == CardType::ORVEKRIDE || cardType == CardType::FORMRIDE;
  if (GameObject* plate = e->logoName.get()) plate->SetActive(!plain);
  if (logoImage) logoImage->SetColor("_BaseColor", plain ? e->logoColor1 : e->logoColor2);
}

void VantorCard::ChangeName() {
  VantorDriver* d = VantorDriver::instance.get();
  GameObject* cur = d ? d->curChar.get() : nullptr;
  if (!cur) return;  // no character on screen: nothing to match
  const std::string who = cur->name();
  for (const Condition& c : conditionsList) {
    if (c.target != Target::who || c.content != who) continue;
    if (!c._audioName.empty()) audioName = c._audioName;
    if (!c._videoName.empty()) videoName = c._videoName;
    if (!c._charName.empty()) charName = c._charName;
    if (!c._finalFormname.empty())
      if (VantorEffect* e = vantorEffect.get()) SetLabel(e->finalFormname, c._finalFormname);
    HaveVideo = c.isHaveVideo;
    playNameBeforeVideo = c.isPlayNameBeforeVideo;
    willPlaySkillSound = c.iswillPlaySkillSound;
    wiilChangeForm = c.iswillChangeForm;
    soundType = c._soundType;
  }
}

// ---------------------------------------------------------------- click and flip

void VantorCard::Click() {
  if (flying_) return;
  if (!isFan) {
    FanPai();
    return;
  }
  if (!isInsert) return;
  VantorDriver* d = VantorDriver::instance.get();
  if (!d || d->vantorDriverSState != VantorDriverSState::Open) return;
  if (d->isShowingZentab)
    d->ZentabDriver();
  else
    Fly();
}

void VantorCard::FanPai() {
  SoundManager::Play("Audio/VantorDriver/fan");
  Ref<VantorCard> self(this);
  Sequence seq = DOTween::Sequence();
  seq.Append(DOLocalRotate(gameObject(), {0, -90, 0}, 0.1f));
  seq.AppendCallback([self] {
    VantorCard* c = self.get();
    if (!c) return;
    // A card without a back picture is left blank, silently.
    std::string back = "Image/Card/" + c->name() + "Back";
    if (!Resources::Resolve(back, ResourceKind::Picture, false)) back.clear();
    if (SpriteRenderer* sr = c->spriteRenderer.get()) sr->sprite = back;
  });
  seq.Append(DOLocalRotate(gameObject(), {0, 0, 0}, 0.1f));
  seq.SetTarget(gameObject());
  isFan = true;
  if (AxisConstrainedDragger* drag = axisConstrainedDragger.get()) drag->SetEnabled(true);
}

// ---------------------------------------------------------------- insertion

void VantorCard::SetIsInsert() {
  isInsert = true;
  SoundManager::Play("Audio/VantorDriver/Insert");
  FireLights("flash");
  if (VantorDriver* d = VantorDriver::instance.get()) {
    VantorCard* cur = d->curCard.get();
    if (VantorEffect* e = d->OverlayFor(cur ? *cur : *this)) e->SetTrigger("InsertRed1");
  }
  if (AxisConstrainedDragger* drag = axisConstrainedDragger.get()) {
    drag->SetEnabled(false);
    drag->canDrag = false;  // the card stays in the belt
  }
  if (waitRoutine_) StopCoroutine(waitRoutine_);
  waitRoutine_ = StartCoroutine(PlayWait());
}

Routine VantorCard::PlayWait() {
  co_await WaitSeconds{0.75};
  SoundManager::Play("Audio/VantorDriver/" + CardTypeName(cardType));
  co_await WaitSeconds{SoundManager::LastLength() - 0.2};
  for (;;) {
    SoundManager::Play("Audio/VantorDriver/wait");
    FireLights("wait");
    co_await WaitSeconds{1.18};
  }
}

// ---------------------------------------------------------------- exit

void VantorCard::Fly() {
  if (SoundManager* s = SoundManager::instance.get()) s->StopSound();
  StopAllCoroutines();
  flying_ = true;
  // A card on its way out is gone for the belt: closing it now must not
  // transform with a card that is about to vanish.
  if (VantorDriver* d = VantorDriver::instance.get(); d && d->curCard.get() == this) d->curCard.reset();
  Ref<GameObject> self(gameObject());
  DOLocalMoveY(gameObject(), 30, 0.5f).OnComplete([self] {
    if (GameObject* o = self.get()) Destroy(o);
  });
  SoundManager::Play("Audio/VantorDriver/fly");
  FireLights("flash");
  if (VantorDriver* d = VantorDriver::instance.get()) {
    if (VantorEffect* e = d->vantorEffectRed.get()) e->SetTrigger("close");
    if (VantorEffect* e = d->vantorEffectYellpw.get()) e->SetTrigger("close");
  }
}

// ---------------------------------------------------------------- frame

void VantorCard::Update() {
  // Clock-up: a press anywhere on screen lands a hit.
  if (canAttack && Input::GetMouseButtonDown(0)) ClockupAttack();
}

// ---------------------------------------------------------------- registration

void VantorCard::Register(TypeBuilder<VantorCard>& t) {
  t.Field("r41Text", &VantorCard::r41Text)
      .Field("r42Text", &VantorCard::r42Text)
      .Field("r51Text", &VantorCard::r51Text)
      .Field("r52Text", &VantorCard::r52Text)
      .Field("r54Text", &VantorCard::r54Text)
      .Field("finalFormname", &VantorCard::finalFormname)
      .Field("logo", &VantorCard::logo)
      .Field("logoYellow", &VantorCard::logoYellow)
      .Field("axisConstrainedDragger", &VantorCard::axisConstrainedDragger)
      .Field("spriteRenderer", &VantorCard::spriteRenderer)
      .Field("isFan", &VantorCard::isFan)
      .Field("isInsert", &VantorCard::isInsert)
      .Field("cardType", &VantorCard::cardType)
      .Field("soundType", &VantorCard::soundType)
      .Field("vantorEffect", &VantorCard::vantorEffect)
      .Field("waitTime", &VantorCard::waitTime)
      .Field("audioName", &VantorCard::audioName)
      .Field("videoName", &VantorCard::videoName)
      .Field("charName", &VantorCard::charName)
      .Field("wiilChangeForm", &VantorCard::wiilChangeForm)
      .Field("HaveVideo", &VantorCard::HaveVideo)
      .Field("playNameBeforeVideo", &VantorCard::playNameBeforeVideo)
      .Field("henshinEffect", &VantorCard::henshinEffect)
      .Field("willPlaySkillSound", &VantorCard::willPlaySkillSound)
      .Field("AfterHenshin", &VantorCard::AfterHenshin)
      .Field("canAttack", &VantorCard::canAttack)
      .Field("cuCnt", &VantorCard::cuCnt)
      .Field("conditionsList", &VantorCard::conditionsList)
      .Field("isFs", &VantorCard::isFs)
      .Field("fs1", &VantorCard::fs1)
      .Field("fs2", &VantorCard::fs2)
      .Field("lineWords", &VantorCard::lineWords)
      .Method("Click", &VantorCard::Click)
      .Method("ChangeName", &VantorCard::ChangeName)
      .Method("FanPai", &VantorCard::FanPai)
      .Method("SetIsInsert", &VantorCard::SetIsInsert)
      .Method("PlayWait", &VantorCard::PlayWait)
      .Method("Fly", &VantorCard::Fly)
      .Method("Henshin", &VantorCard::Henshin)
      .Method("InitChar", &VantorCard::InitChar)
      .Method("JastroCase", &VantorCard::JastroCase)
      .Method("Fun1", &VantorCard::Fun1)
      .Method("CastOff", &VantorCard::CastOff);
  RegisterAttacks(t);
}

VT_REGISTER_COMPONENT(VantorCard);

}  // namespace vantor
