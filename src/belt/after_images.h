// Copies of a character's picture that move and fade: the card's clones and
// dashes and the start-up sequence's rows are all made of them.
#pragma once

#include <string>

#include "common/types.h"

namespace vt {
class Tween;
}

namespace vantor {

// The waves' shape: eight copies 2, 4, ... 16 units out, 0.02 s apart; the
// clock-up's (and the start-up sequence's) travel faster than the dash's.
struct Wave {
  int countPerSide;
  float firstDistance, extraDistance, interval, moveTime;
};
inline constexpr Wave kMachWave{8, 2, 2, 0.02f, 0.25f};
inline constexpr Wave kClockupWave{8, 2, 2, 0.02f, 0.15f};
inline constexpr const char* kAfterImageTemplate = "Prefabs/Character/Clock";

// A copy of `source`'s picture made from `templatePath` as its child; null
// when the template is missing (the loader has named it).
GameObject* CopyOf(GameObject* source, const std::string& templatePath);

// Moves `o` by `dx` along world x from wherever it is when the move starts, so
// a copy that waits for its turn still travels its own distance. Dies with `o`.
vt::Tween MoveWorldXBy(GameObject* o, float dx, float duration);

// One wave of after-images of `target`: `countPerSide` copies of
// `copyTemplate` made as its children at once, each setting off `interval`
// seconds after the one before, travelling `firstDistance` + i x
// `extraDistance` along world x in direction `dir` (-1 left, +1 right) while
// it fades out over `moveTime`, then removed.
void SpawnSide(Ref<GameObject> target, const std::string& copyTemplate, int countPerSide, float firstDistance,
               float extraDistance, float interval, float moveTime, float dir);

}  // namespace vantor
