// The toy's shared enumerations and records, with their names for data and traces.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/enum_names.h"
#include "platform/core/json_fwd.h"
#include "platform/core/world.h"

// Engine classes the toy's headers refer to by handle or pointer.
namespace vt {
class EventList;
template <class T>
class RecordFields;
template <class T>
class TypeBuilder;
class Animator;
class AudioSource;
class BoxCollider2D;
class Camera;
class Canvas;
class GraphicRaycaster;
class Image;
class Light2D;
class Physics2DRaycaster;
class PostVolume;
class RectTransform;
class Sequence;
class Slider;
class SpriteMask;
class SpriteRenderer;
class StyledText;
class Text;
class Toggle;
class VideoPlayer;
}  // namespace vt

namespace vantor {

// The engine's vocabulary the toy's declarations use, named one by one.
using vt::Animator;
using vt::AudioSource;
using vt::BoxCollider2D;
using vt::Camera;
using vt::Canvas;
using vt::Color;
using vt::Component;
using vt::EnumFromName;
using vt::EnumName;
using vt::EventList;
using vt::GameObject;
using vt::GraphicRaycaster;
using vt::Image;
using vt::json;
using vt::Light2D;
using vt::Physics2DRaycaster;
using vt::PointerEventData;
using vt::PostVolume;
using vt::RecordFields;
using vt::RectTransform;
using vt::Ref;
using vt::Routine;
using vt::RoutineId;
using vt::Sequence;
using vt::Slider;
using vt::SpriteMask;
using vt::SpriteRenderer;
using vt::StyledText;
using vt::Text;
using vt::Toggle;
using vt::Transform;
using vt::TypeBuilder;
using vt::Vec2;
using vt::Vec3;
using vt::VideoPlayer;

enum class VantorDriverSState : int32_t { Open = 0, Close = 1 };
enum class VantorState : int32_t { None = 0, Slash = 1, Blast = 2, Fs = 3, Ys = 4 };

enum class CardType : int32_t {
  ORVEKRIDE = 0,
  ATTACKRIDE = 1,
  FINAL_ATTACKRIDE = 2,
  FORMRIDE = 3,
  FINAL_FORMRIDE = 4,
  FINAL_ORVEK_ATTACK_FORMRIDE = 5,
};
enum class SoundType : int32_t { Type1 = 0, Type2 = 1, Type3 = 2 };
enum class Target : int32_t { who = 0, bg = 1 };
enum class HenshinEffect : int32_t { e1 = 0, e2 = 1, e3 = 2 };

// A card's override for when a certain character is on screen.
struct Condition {
  Target target = Target::who;  // what content is matched against; only who (the character on screen) ever matches
  std::string content;          // the name of the character this override is for
  std::string _audioName;       // replaces the card's audioName (its voice folder under "Audio/Card/") when not empty
  std::string _videoName;       // replaces the card's videoName (the clip the card plays) when not empty
  std::string _charName;        // replaces the card's charName (the character to turn into) when not empty
  bool isHaveVideo = false;     // copied into the card's HaveVideo
  bool isPlayNameBeforeVideo = false;       // copied into the card's playNameBeforeVideo
  bool iswillPlaySkillSound = false;        // copied into the card's willPlaySkillSound
  bool iswillChangeForm = false;            // copied into the card's willChangeForm
  std::string _finalFormname;               // shown on the overlay's final-form name line when not empty
  SoundType _soundType = SoundType::Type1;  // copied into the card's soundType

  static void Fields(RecordFields<Condition>& f);
};

// Final cards read on the yellow overlay, every other type on the red one.
inline bool IsYellow(CardType t) {
  return t == CardType::FINAL_ATTACKRIDE || t == CardType::FINAL_FORMRIDE || t == CardType::FINAL_ORVEK_ATTACK_FORMRIDE;
}

}  // namespace vantor

VT_ENUM_NAMES(vantor::VantorDriverSState, "Open", "Close");
VT_ENUM_NAMES(vantor::VantorState, "None", "Slash", "Blast", "Fs", "Ys");
VT_ENUM_NAMES(vantor::CardType, "ORVEKRIDE", "ATTACKRIDE", "FINAL_ATTACKRIDE", "FORMRIDE", "FINAL_FORMRIDE",
              "FINAL_ORVEK_ATTACK_FORMRIDE");
VT_ENUM_NAMES(vantor::SoundType, "Type1", "Type2", "Type3");
VT_ENUM_NAMES(vantor::Target, "who", "bg");
VT_ENUM_NAMES(vantor::HenshinEffect, "e1", "e2", "e3");

namespace vantor {
// The type's name as the belt voices it ("FINAL_FORMRIDE") and as the overlay
// shows it ("FINAL FORMRIDE").
inline std::string CardTypeName(CardType t) { return EnumName(t); }
inline std::string CardTypeText(CardType t) {
  std::string s = EnumName(t);
  for (char& c : s)
    if (c == '_') c = ' ';
  return s;
}
}  // namespace vantor
