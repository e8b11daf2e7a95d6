// The card's registration: its fields and operations under the names scene
// data, traces and stored files use.
#include "belt/vantor_card.h"

#include "belt/vantor_effect.h"
#include "input/axis_constrained_dragger.h"
#include "platform/core/registry.h"
#include "platform/render/sprite_renderer.h"

namespace vantor {

// Binds each name to a member by pointer, so a member can be renamed in C++ while its string stays
// as stored data spells it. Changing a string instead cuts off the data that uses the old
// spelling. The methods are thin forwarders declared in the header: Click, FanPai and Fly go to
// the card's road, Henshin and CastOff to its transformation, SetFs and SetClockup to its attack
// effects.
void VantorCard::Register(TypeBuilder<VantorCard>& t) {
  // Running state is listed beside the authored settings: isFan, isInsert, canAttack, cuCnt, isFs
  // and the two clone references change while the card is in use. A new field that data must reach
  // needs its own entry here, under a name not yet taken.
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
      .Field("form", &VantorCard::form)
      .Field("voice", &VantorCard::voice)
      .Field("wiilChangeForm", &VantorCard::willChangeForm)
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
      .Method("CastOff", &VantorCard::CastOff)
      .Method("SetSlash", &VantorCard::SetSlash)
      .Method("SetBlast", &VantorCard::SetBlast)
      .Method("SetNone", &VantorCard::SetNone)
      .Method("SetFs", &VantorCard::SetFs)
      .Method("SetYs", &VantorCard::SetYs)
      .Method("SetAacorvane", &VantorCard::SetAacorvane)
      .Method("SetMetal", &VantorCard::SetMetal)
      .Method("HyperClockUp", &VantorCard::HyperClockUp)
      .Method("SetMach", &VantorCard::SetMach)
      .Method("SetClockup", &VantorCard::SetClockup)
      .Method("ClockupAttack", &VantorCard::ClockupAttack);
}

// Stands at namespace scope, outside any function, so no other code in this file has to call
// Register by hand.
VT_REGISTER_COMPONENT(VantorCard);

}  // namespace vantor
