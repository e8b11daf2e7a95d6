// The fields of the toy's shared records, as data files spell them.
#include "common/types.h"

#include "platform/core/codec.h"

namespace vantor {

void Condition::Fields(RecordFields<Condition>& f) {
  f.Field("target", &Condition::target)
      .Field("content", &Condition::content)
      .Field("_audioName", &Condition::_audioName)
      .Field("_videoName", &Condition::_videoName)
      .Field("_charName", &Condition::_charName)
      .Field("isHaveVideo", &Condition::isHaveVideo)
      .Field("isPlayNameBeforeVideo", &Condition::isPlayNameBeforeVideo)
      .Field("iswillPlaySkillSound", &Condition::iswillPlaySkillSound)
      .Field("iswillChangeForm", &Condition::iswillChangeForm)
      .Field("_finalFormname", &Condition::_finalFormname)
      .Field("_soundType", &Condition::_soundType);
}

}  // namespace vantor
