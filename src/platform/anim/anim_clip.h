// Animation clips: key-framed property tracks and method-call events, read from
// JSON data under content/Anim/ and shared by every animator that plays them.
// The data format is described in src/platform/anim/README.md.
#pragma once

#include <array>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/core/enum_names.h"
#include "platform/core/json_fwd.h"

namespace vt {

// What a track drives on its target object.
enum class AnimProperty : int32_t {
  Position,       // world position
  LocalPosition,  // position relative to the parent
  Scale,          // local scale
  Rotation,       // local Euler angles, degrees
  Color,          // SpriteRenderer::color
  Alpha,          // SpriteRenderer::color.a
  Active,         // the object's own active flag
  Sprite,         // SpriteRenderer::sprite
  PixelateFade,   // SpriteRenderer material parameters
  Saturation,
  MetalFade,
  BaseColor,
  Field,  // any registered field, "Component.field"
};

enum class AnimInterp : int32_t { Linear, Step };

}  // namespace vt

VT_ENUM_NAMES(vt::AnimProperty, "position", "localPosition", "scale", "rotation", "color", "alpha", "active", "sprite",
              "pixelateFade", "saturation", "metalFade", "baseColor", "field");
VT_ENUM_NAMES(vt::AnimInterp, "linear", "step");

namespace vt {

struct AnimKey {
  float t = 0;
  std::array<float, 4> f{};  // numeric values: vector components, colour channels, a scalar in f[0]
  bool b = false;            // active
  std::string s;             // sprite
  json raw;                  // non-numeric values of field tracks
};

struct AnimTrack {
  std::string path;  // object below the animator's own ("" = itself)
  AnimProperty property = AnimProperty::Position;
  std::string component, field;  // for AnimProperty::Field
  AnimInterp interp = AnimInterp::Linear;
  int dims = 1;               // how many of AnimKey::f are used
  bool numeric = true;        // false: values are stepped (active, sprite, non-numeric fields)
  std::vector<AnimKey> keys;  // sorted by t, never empty

  // The key values at time t, blended for linear numeric tracks.
  std::array<float, 4> SampleNumbers(float t) const;
  // The key in force at time t (the last key at or before t, else the first).
  const AnimKey& StepKey(float t) const;
  // A field track's value at time t, as the field's codec reads it; `integral`
  // rounds the numbers (for integer fields).
  json SampleJson(float t, bool integral = false) const;
};

struct AnimEvent {
  float t = 0;
  std::string method;
  json arg;  // null: none
};

class AnimClip {
 public:
  std::string path;
  float length = 0;
  bool loop = false;
  std::vector<AnimTrack> tracks;
  std::vector<AnimEvent> events;  // sorted by t; equal times keep their written order

  // Parses clip data; throws DataError saying what is wrong.
  static std::shared_ptr<const AnimClip> Parse(const json& j, const std::string& path);

  // The clip at a resource path, read once per world and shared. Null (after
  // one log line, on the first request only) when it is missing or malformed.
  // `context` says who asked, for that log line.
  static std::shared_ptr<const AnimClip> Load(const std::string& path, const std::string& context = "");
  // How often the file behind `path` has been read in this world (0, or 1).
  static int LoadCount(const std::string& path);
};

}  // namespace vt
