// The card's road before its transformation: creation with its overlay and
// per-character overrides, the flip, the insertion with the belt's reading
// wait, and the fly-out.
#include "belt/card_road.h"

#include "belt/vantor_card.h"
#include "belt/vantor_driver.h"
#include "belt/vantor_effect.h"
#include "input/axis_constrained_dragger.h"
#include "platform/anim/animator.h"
#include "platform/core/component_log.h"
#include "platform/render/sprite_renderer.h"
#include "platform/resources/resources.h"
#include "platform/tween/tween.h"
#include "platform/ui/image.h"
#include "platform/ui/styled_text.h"
#include "platform/ui/text.h"
#include "services/sound_manager.h"
#include "services/tip.h"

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

void CardRoad::Start() {
  VantorCard& c = card_;
  Tip::AddLineWords(c.lineWords);  // before any of its lines can play
  c.spriteRenderer = Ref<SpriteRenderer>(c.GetComponent<SpriteRenderer>());
  VantorDriver* d = VantorDriver::instance.get();
  if (d) {
    // At most one card exists: the previous one goes at once, without a fly-out.
    if (VantorCard* prev = d->curCard.get(); prev && prev != &c) Destroy(prev->gameObject());
    d->curCard = Ref<VantorCard>(&c);
    c.vantorEffect = Ref<VantorEffect>(d->OverlayFor(c));
  } else {
    ComponentLog::Warning(c, "no belt controller in the scene (add a VantorDriver to the scene file)");
  }
  FillOverlay();
  c.audioName = c.videoName = c.charName = c.name();
  if (!c.form.empty()) c.charName = c.form;
  if (!c.voice.empty()) c.audioName = c.voice;
  ApplyConditions();
  NameForm();
}

void CardRoad::FillOverlay() {
  const VantorCard& c = card_;
  VantorEffect* e = c.vantorEffect.get();
  if (!e) return;
  const std::string typeText = CardTypeText(c.cardType);
  SetLabel(e->r3Text, typeText);
  SetLabel(e->r41Text, c.r41Text);
  SetLabel(e->r51Text, c.r51Text);
  SetLabel(e->r42Text, c.r42Text);
  SetLabel(e->r52Text, c.r52Text);
  SetLabel(e->r53Text, typeText);
  SetLabel(e->r54Text, c.r54Text);
  SetLabel(e->finalFormname, c.finalFormname);
  Image* logoImage = e->logo.get();
  if (logoImage) logoImage->SetSprite(c.logo);
  // Rider and form cards carry no name plate and take the first colour.
  bool plain = c.cardType == CardType::ORVEKRIDE || c.cardType == CardType::FORMRIDE;
  if (GameObject* plate = e->logoName.get()) plate->SetActive(!plain);
  if (logoImage) logoImage->SetColor("_BaseColor", plain ? e->logoColor1 : e->logoColor2);
}

void CardRoad::NameForm() {
  const VantorCard& c = card_;
  VantorEffect* e = c.vantorEffect.get();
  if (!e) return;
  VantorDriver* d = VantorDriver::instance.get();
  GameObject* cur = d ? d->curChar.get() : nullptr;
  const FormTitle* onScreen = cur ? e->TitleOf(cur->name()) : nullptr;
  // An attack or a finish is the on-screen rider's own, whoever's card it is.
  if (!c.willChangeForm && onScreen && !onScreen->rider.empty()) SetLabel(e->r42Text, onScreen->rider);
  const FormTitle* left = c.willChangeForm ? e->TitleOf(c.charName) : onScreen;
  SetLabel(e->formName, left && !left->title.empty() ? left->title : c.r42Text);
}

void CardRoad::ApplyConditions() {
  VantorCard& card = card_;
  VantorDriver* d = VantorDriver::instance.get();
  GameObject* cur = d ? d->curChar.get() : nullptr;
  if (!cur) return;  // no character on screen: nothing to match
  const std::string who = cur->name();
  for (const Condition& c : card.conditionsList) {
    if (c.target != Target::who || c.content != who) continue;
    if (!c._audioName.empty()) card.audioName = c._audioName;
    if (!c._videoName.empty()) card.videoName = c._videoName;
    if (!c._charName.empty()) card.charName = c._charName;
    if (!c._finalFormname.empty())
      if (VantorEffect* e = card.vantorEffect.get()) SetLabel(e->finalFormname, c._finalFormname);
    card.HaveVideo = c.isHaveVideo;
    card.playNameBeforeVideo = c.isPlayNameBeforeVideo;
    card.willPlaySkillSound = c.iswillPlaySkillSound;
    card.willChangeForm = c.iswillChangeForm;
    card.soundType = c._soundType;
  }
}

// ---------------------------------------------------------------- click and flip

void CardRoad::Click() {
  if (flying_) return;
  if (!card_.isFan) {
    Flip();
    return;
  }
  if (!card_.isInsert) return;
  VantorDriver* d = VantorDriver::instance.get();
  if (!d || d->vantorDriverSState != VantorDriverSState::Open) return;
  if (d->isShowingZentab)
    d->ZentabDriver();
  else
    FlyOut();
}

void CardRoad::Flip() {
  SoundManager::Play("Audio/VantorDriver/fan");
  GameObject* o = card_.gameObject();
  Ref<VantorCard> self(&card_);
  Sequence seq = DOTween::Sequence();
  seq.Append(DOLocalRotate(o, {0, -90, 0}, 0.1f));
  seq.AppendCallback([self] {
    VantorCard* c = self.get();
    if (!c) return;
    // A card without a back picture is left blank, silently.
    std::string back = "Image/Card/" + c->name() + "Back";
    if (!Resources::Resolve(back, ResourceKind::Picture, false)) back.clear();
    if (SpriteRenderer* sr = c->spriteRenderer.get()) sr->sprite = back;
  });
  seq.Append(DOLocalRotate(o, {0, 0, 0}, 0.1f));
  seq.SetTarget(o);
  card_.isFan = true;
  if (AxisConstrainedDragger* drag = card_.axisConstrainedDragger.get()) drag->SetEnabled(true);
}

// ---------------------------------------------------------------- insertion

void CardRoad::Insert() {
  card_.isInsert = true;
  SoundManager::Play("Audio/VantorDriver/Insert");
  FireLights("flash");
  if (VantorDriver* d = VantorDriver::instance.get()) {
    VantorCard* cur = d->curCard.get();
    if (VantorEffect* e = d->OverlayFor(cur ? *cur : card_)) e->SetTrigger("InsertRed1");
  }
  if (AxisConstrainedDragger* drag = card_.axisConstrainedDragger.get()) {
    drag->SetEnabled(false);
    drag->canDrag = false;  // the card stays in the belt
  }
  if (waitRoutine_) card_.StopCoroutine(waitRoutine_);
  waitRoutine_ = card_.StartCoroutine(ReadingWait());
}

Routine CardRoad::ReadingWait() {
  co_await WaitSeconds{0.75};
  SoundManager::Play("Audio/VantorDriver/" + CardTypeName(card_.cardType));
  co_await WaitSeconds{SoundManager::LastLength() - 0.2};
  for (;;) {
    SoundManager::Play("Audio/VantorDriver/wait");
    FireLights("wait");
    co_await WaitSeconds{1.18};
  }
}

// ---------------------------------------------------------------- exit

void CardRoad::FlyOut() {
  if (SoundManager* s = SoundManager::instance.get()) s->StopSound();
  card_.StopAllCoroutines();
  flying_ = true;
  // A card on its way out is gone for the belt: closing it now must not
  // transform with a card that is about to vanish.
  if (VantorDriver* d = VantorDriver::instance.get(); d && d->curCard.get() == &card_) d->curCard.reset();
  Ref<GameObject> self(card_.gameObject());
  DOLocalMoveY(card_.gameObject(), 30, 0.5f).OnComplete([self] {
    if (GameObject* o = self.get()) Destroy(o);
  });
  SoundManager::Play("Audio/VantorDriver/fly");
  FireLights("flash");
  if (VantorDriver* d = VantorDriver::instance.get()) {
    if (VantorEffect* e = d->vantorEffectRed.get()) e->SetTrigger("close");
    if (VantorEffect* e = d->vantorEffectYellow.get()) e->SetTrigger("close");
  }
}

}  // namespace vantor
