// The start-up sequence: every step is a delayed call made at the press, and
// every step belongs to the start-up object, so the sequence ends with it (its
// form swapped away mid-run): no later step reaches the next character, and a
// glow already raised comes back down. Steps on the character skip once it has
// left the screen.
#include "startup/start_up.h"

#include "belt/after_images.h"
#include "belt/character.h"
#include "common/belt_state.h"
#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/input/collider_2d.h"
#include "platform/input/pointer_input.h"
#include "platform/render/post_volume.h"
#include "platform/render/sprite_renderer.h"
#include "services/camera_shake.h"
#include "services/sound_manager.h"

namespace vantor {

using namespace vt;

void StartUp::Awake() {
  if (Character* c = gameObject()->GetComponentInParent<Character>()) form_ = Ref<GameObject>(c->gameObject());
  ShowWithItsForm();  // from its first picture on
}

void StartUp::ShowWithItsForm() {
  if (!form_) return;  // a dial of its own stays as its scene made it
  // The device shown in front of the hero covers him, and his dial with him.
  const bool shown = belt::CurChar() == form_.get() && !belt::DeviceInFront();
  if (SpriteRenderer* r = GetComponent<SpriteRenderer>()) r->SetEnabled(shown);
  if (Collider2D* c = GetComponent<Collider2D>()) c->SetEnabled(shown);
}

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
  // Its tweens belong to the volume; the fall, once begun, runs to its end.
  colorAdj = Ref<PostVolume>(belt::Volume());
  if (colorAdj) {
    mine(kBloomUpAt, [](StartUp& s) {
      if (PostVolume* p = s.colorAdj.get()) {
        s.glow_ = DOTween::To(p, &p->bloomThreshold, 0, kBloomUpTime);
        s.glowRaised_ = true;
      }
    });
    mine(kAttackUntil, [](StartUp& s) {
      if (PostVolume* p = s.colorAdj.get()) s.glow_ = DOTween::To(p, &p->bloomThreshold, kBloomRest, kBloomDownTime);
      s.glowRaised_ = false;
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

void StartUp::OnDestroy() {
  if (!glowRaised_) return;
  glow_.Kill();
  if (PostVolume* p = colorAdj.get()) DOTween::To(p, &p->bloomThreshold, kBloomRest, kBloomDownTime);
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
