// The start-up sequence: every step is a delayed call made at the press.
// Steps that act on the start-up object die with it; the bloom steps belong
// to the belt's post-processing volume, so the glow always comes back down;
// steps on the character skip once it has left the screen.
#include "startup/start_up.h"

#include "belt/after_images.h"
#include "common/belt_state.h"
#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/input/pointer_input.h"
#include "platform/render/post_volume.h"
#include "platform/render/sprite_renderer.h"
#include "platform/tween/tween.h"
#include "services/camera_shake.h"
#include "services/sound_manager.h"

namespace vantor {

using namespace vt;

void StartUp::Press() {
  if (isStartUp || !belt::IsClosed()) return;
  isStartUp = true;
  SoundManager::Play("Audio/StartUp");

  GameObject* ch = belt::CurChar();
  target = Ref<GameObject>(ch);
  sr = Ref<SpriteRenderer>(ch ? ch->GetComponent<SpriteRenderer>() : nullptr);
  copyTemplate = kAfterImageTemplate;
  if (!ch) Log::Warning("StartUp '" + name() + "': no character on screen; the sequence runs without one");

  Ref<StartUp> self(this);
  auto mine = [self](float at, std::function<void(StartUp&)> step) {
    DOTween::DelayedCall(at, [self, step] {
      if (StartUp* s = self.get()) step(*s);
    }).SetTarget(self.get());
  };

  // The glow: up to threshold 0 at 2.8 s, back to 0.9 at the end of the window.
  colorAdj = Ref<PostVolume>(belt::Volume());
  if (PostVolume* v = colorAdj.get()) {
    Ref<PostVolume> vol = colorAdj;
    DOTween::DelayedCall(kBloomUpAt, [vol] {
      if (PostVolume* p = vol.get()) DOTween::To(p, &p->bloomThreshold, 0, kBloomUpTime);
    }).SetTarget(v);
    DOTween::DelayedCall(kAttackUntil, [vol] {
      if (PostVolume* p = vol.get()) DOTween::To(p, &p->bloomThreshold, kBloomRest, kBloomDownTime);
    });
  } else {
    Log::Warning("StartUp '" + name() + "': the belt has no post-processing volume; the sequence runs without bloom");
  }

  // The attack window and its rows.
  mine(kAttackFrom, [](StartUp& s) { s.canAttack = true; });
  const Wave w = kClockupWave;
  for (const Row& row : kRows) {
    mine(row.at, [row, w](StartUp& s) {
      if (row.sound) SoundManager::Play("Audio/move");
      SpawnSide(s.target, s.copyTemplate, w.countPerSide, w.firstDistance, w.extraDistance, w.interval, w.moveTime,
                row.dir);
    });
  }
  mine(kAttackUntil, [](StartUp& s) { s.canAttack = false; });

  // The closing dissolve, and the plain picture once more at the end.
  mine(kDissolveAt, [](StartUp& s) { s.Dissolve(); });
  mine(kEndAt, [](StartUp& s) {
    if (SpriteRenderer* r = s.sr.get()) r->sprite = kPicture;
  });

  gameObject()->SetName(kName);
  if (ch) ch->SetName(kName);
}

void StartUp::Dissolve() {
  SpriteRenderer* r = sr.get();
  if (!r) return;  // the character has gone
  Ref<StartUp> self(this);
  Ref<SpriteRenderer> view = sr;
  DOTween::To(r, &r->material.pixelateFade, kDissolveDepth, kDissolveHalf).OnComplete([self, view] {
    SpriteRenderer* v = view.get();
    if (!v) return;
    v->sprite = kPicture;
    if (StartUp* s = self.get()) Fire(s->GetComponent<Animator>(), "back");
    DOTween::To(v, &v->material.pixelateFade, 0, kDissolveHalf);
  });
}

void StartUp::Update() {
  if (canAttack && Input::GetMouseButtonDown(0)) {
    SoundManager::Play("Audio/attack1");
    CameraShake::Request(0.1f, 0.05f);
  }
}

void StartUp::Register(TypeBuilder<StartUp>& t) {
  t.Field("isStartUp", &StartUp::isStartUp).Field("canAttack", &StartUp::canAttack).Method("Press", &StartUp::Press);
}

VT_REGISTER_COMPONENT(StartUp);

}  // namespace vantor
