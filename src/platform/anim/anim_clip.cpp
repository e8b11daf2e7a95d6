// Clip data: parsing with one clear message per fault, and key sampling.
#include "platform/anim/anim_clip.h"

#include <algorithm>
#include <cmath>

#include "platform/anim/animator_system.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"

namespace vt {

// ---------------------------------------------------------------- sampling

namespace {

// Clip times are sums of frame times: a key this close counts as reached.
constexpr float kKeyEps = 1e-5f;

// Index of the last key at or before t; 0 when t is before every key.
size_t KeyAt(const std::vector<AnimKey>& keys, float t) {
  // Finds the first key later than t and steps back one, which needs keys sorted by time. With
  // keys at 0, 0.5 and 1, a t of 0.499995 already yields the key at 0.5 because of the tolerance.
  auto it = std::upper_bound(keys.begin(), keys.end(), t + kKeyEps, [](float v, const AnimKey& k) { return v < k.t; });
  // Stepping back from the first key would wrap the unsigned index, hence the 0.
  return it == keys.begin() ? 0 : static_cast<size_t>(it - keys.begin()) - 1;
}

}  // namespace

// Needs at least one key, which ParseTrack guarantees. The reference points into this track's own
// list and must not outlive it.
const AnimKey& AnimTrack::StepKey(float t) const { return keys[KeyAt(keys, t)]; }

std::array<float, 4> AnimTrack::SampleNumbers(float t) const {
  size_t i = KeyAt(keys, t);
  const AnimKey& a = keys[i];
  // The key's value is returned unblended for stepped tracks, after the last key and before the
  // first. The last test also covers a t that lies just short of a key which the tolerance already
  // counts as reached.
  if (interp == AnimInterp::Step || i + 1 >= keys.size() || t <= a.t) return a.f;
  const AnimKey& b = keys[i + 1];
  float span = b.t - a.t;
  // With keys of 10 at 1 s and 20 at 3 s, t = 1.5 gives u = 0.25 and a value of 12.5. The test on
  // span keeps two keys at one time from dividing by zero.
  float u = span > 0 ? Clamp01((t - a.t) / span) : 1.0f;
  std::array<float, 4> out{};
  for (int d = 0; d < 4; ++d) out[d] = Lerp(a.f[d], b.f[d], u);
  return out;
}

json AnimTrack::SampleJson(float t, bool integral) const {
  // A track that cannot be blended hands back the key's JSON as written; ReadValue stores that
  // JSON for Field keys.
  if (!numeric) return StepKey(t).raw;
  auto v = SampleNumbers(t);
  auto num = [&](float x) -> json {
    // Rounds to the nearest whole number, halves away from zero: 2.5 becomes 3, where a plain cast
    // would cut 2.9 down to 2.
    if (integral) return static_cast<int>(std::lround(x));
    return x;
  };
  // A bare number has dims 0 and a list of one number has dims 1, so the value goes out in the
  // form it was written in.
  if (dims == 0) return num(v[0]);  // written as a bare number
  json a = json::array();
  for (int d = 0; d < dims; ++d) a.push_back(num(v[d]));
  return a;
}

// ---------------------------------------------------------------- parsing

namespace {

// Refuses unknown keys so that a misspelt optional one, such as "lop" for "loop", is reported
// rather than ignored. Callers make sure j is an object first, since the loop reads member names.
void CheckKeys(const json& j, std::initializer_list<const char*> allowed, const std::string& what) {
  for (auto it = j.begin(); it != j.end(); ++it) {
    bool ok = false;
    for (const char* a : allowed) ok |= it.key() == a;
    if (!ok) throw DataError(what + ": unknown key '" + it.key() + "'");
  }
}

float Number(const json& j, const std::string& what) {
  try {
    return ReadFloat(j);
  } catch (const DataError& e) {
    // Puts the place in front of the reader's message, for example "tracks[0].keys[2].t", so the
    // faulty value can be found in the clip.
    throw DataError(what + ": " + e.what());
  }
}

bool ParseProperty(const std::string& s, AnimTrack& tr) {
  // Splits at the first dot: "Light.color.r" gives component "Light" and field "color.r". An empty
  // part on either side makes the name invalid.
  if (auto dot = s.find('.'); dot != std::string::npos) {
    tr.property = AnimProperty::Field;
    tr.component = s.substr(0, dot);
    tr.field = s.substr(dot + 1);
    return !tr.component.empty() && !tr.field.empty();
  }
  // The bare name "Field" is refused, because it would leave the track without a component and
  // field to write to.
  if (!EnumFromName(s, tr.property) || tr.property == AnimProperty::Field) return false;
  return true;
}

// Reads one key's value into `k`; returns the value's dimension (0 for a bare number).
int ReadValue(const json& v, AnimTrack& tr, AnimKey& k, const std::string& what) {
  LoadContext ctx;
  auto numbers = [&](int minDims, int maxDims, bool bareOk) {
    // A bare number fills the first slot and reports dimension 0, which keeps it distinct from a
    // list.
    if (v.is_number() && bareOk) {
      k.f[0] = Number(v, what);
      return 0;
    }
    // The size is checked before the copy below, which writes one slot of the key per element.
    if (!v.is_array() || static_cast<int>(v.size()) < minDims || static_cast<int>(v.size()) > maxDims)
      throw DataError(what + ": expected " + (bareOk ? "a number or " : std::string()) + "a list of " +
                      std::to_string(minDims) + " to " + std::to_string(maxDims) + " numbers, got " + Preview(v));
    for (size_t d = 0; d < v.size(); ++d) k.f[d] = Number(v[d], what);
    return static_cast<int>(v.size());
  };
  switch (tr.property) {
    case AnimProperty::Position:
    case AnimProperty::LocalPosition:
      return numbers(2, 3, false);
    case AnimProperty::Scale:
      return numbers(2, 3, true);
    case AnimProperty::Rotation:
      return numbers(3, 3, true);  // z alone, or all three
    case AnimProperty::Color:
    case AnimProperty::BaseColor: {
      Color c;
      try {
        Codec<Color>::Read(v, c, ctx);
      } catch (const DataError& e) {
        throw DataError(what + ": " + e.what());
      }
      // Whatever form the colour was written in, it is stored as four numbers, so the keys of one
      // colour track may use different forms.
      k.f = {c.r, c.g, c.b, c.a};
      return 4;
    }
    case AnimProperty::Alpha:
    case AnimProperty::PixelateFade:
    case AnimProperty::Saturation:
    case AnimProperty::MetalFade:
      k.f[0] = Number(v, what);
      return 0;
    case AnimProperty::Active:
      if (!v.is_boolean()) throw DataError(what + ": expected true or false, got " + Preview(v));
      k.b = v.get<bool>();
      return 0;
    case AnimProperty::Sprite:
      if (!v.is_string()) throw DataError(what + ": expected a picture path, got " + Preview(v));
      k.s = v.get<std::string>();
      return 0;
    case AnimProperty::Field: {
      // Kept even when the value is numeric, since a later key may turn the whole track into a
      // stepped one that returns this JSON.
      k.raw = v;
      // A list longer than the key's four number slots, or an empty one, is not treated as numeric
      // and is stepped instead.
      bool allNumbers = v.is_array() && !v.empty() && v.size() <= 4 &&
                        std::all_of(v.begin(), v.end(), [](const json& e) { return e.is_number(); });
      if (v.is_number()) {
        k.f[0] = Number(v, what);
        return 0;
      }
      if (allNumbers) {
        for (size_t d = 0; d < v.size(); ++d) k.f[d] = Number(v[d], what);
        return static_cast<int>(v.size());
      }
      return -1;  // stepped as written
    }
  }
  return 0;
}

AnimTrack ParseTrack(const json& j, const std::string& what) {
  if (!j.is_object()) throw DataError(what + ": expected a record");
  CheckKeys(j, {"path", "property", "keys", "interp"}, what);
  AnimTrack tr;
  if (j.contains("path")) {
    if (!j["path"].is_string()) throw DataError(what + ".path: expected a string");
    tr.path = j["path"].get<std::string>();
  }
  // The property has to be settled before the keys are read, because ReadValue picks the expected
  // form from it.
  if (!j.contains("property") || !j["property"].is_string()) throw DataError(what + ": needs a \"property\"");
  std::string prop = j["property"].get<std::string>();
  if (!ParseProperty(prop, tr)) throw DataError(what + ": unknown property '" + prop + "'");
  if (j.contains("interp")) {
    if (!j["interp"].is_string() || !EnumFromName(j["interp"].get<std::string>(), tr.interp))
      throw DataError(what + ".interp: expected \"linear\" or \"step\", got " + Preview(j["interp"]));
  }
  // At least one key is required: sampling indexes the list without a check, and Parse takes the
  // last key's time for the clip's length.
  if (!j.contains("keys") || !j["keys"].is_array() || j["keys"].empty())
    throw DataError(what + ": needs a non-empty \"keys\" list");

  // A starting assumption for Field tracks, withdrawn below at the first key that is not a number
  // or a short list of numbers.
  tr.numeric = tr.property != AnimProperty::Active && tr.property != AnimProperty::Sprite;
  bool first = true;
  for (size_t i = 0; i < j["keys"].size(); ++i) {
    const json& kj = j["keys"][i];
    std::string kw = what + ".keys[" + std::to_string(i) + "]";
    if (!kj.is_object()) throw DataError(kw + ": expected {\"t\": ..., \"v\": ...}");
    CheckKeys(kj, {"t", "v"}, kw);
    if (!kj.contains("t") || !kj.contains("v")) throw DataError(kw + ": needs \"t\" and \"v\"");
    AnimKey k;
    k.t = Number(kj["t"], kw + ".t");
    if (k.t < 0) throw DataError(kw + ".t: a key time cannot be negative");
    int dims = ReadValue(kj["v"], tr, k, kw + ".v");
    // Cleared before the form check, so this key does not fail it. Keys of 1, "on" and [1, 2]
    // therefore load as a stepped track, while 1 followed by [1, 2] is refused at the second key.
    if (dims < 0) tr.numeric = false;
    if (first) {
      tr.dims = dims;
      first = false;
    } else if (dims != tr.dims && tr.numeric) {
      throw DataError(kw + ".v: every key of a track needs the same form as the first");
    }
    tr.keys.push_back(std::move(k));
  }
  // Values without numbers cannot be blended, so a requested "linear" is overridden here.
  if (!tr.numeric) tr.interp = AnimInterp::Step;
  // Sorted after reading, so the messages above count keys in written order. Stability matters for
  // two keys at one time: KeyAt picks the later written, which makes a clean jump.
  std::stable_sort(tr.keys.begin(), tr.keys.end(), [](const AnimKey& a, const AnimKey& b) { return a.t < b.t; });
  return tr;
}

}  // namespace

// A fault throws DataError before anything is returned, so callers do not see a half-read clip.
// Tracks and events are both optional.
std::shared_ptr<const AnimClip> AnimClip::Parse(const json& j, const std::string& path) {
  if (!j.is_object()) throw DataError("expected a clip record");
  CheckKeys(j, {"length", "loop", "tracks", "events"}, "clip");
  auto clip = std::make_shared<AnimClip>();
  clip->path = path;
  if (j.contains("loop")) {
    if (!j["loop"].is_boolean()) throw DataError("loop: expected true or false");
    clip->loop = j["loop"].get<bool>();
  }
  if (j.contains("tracks")) {
    if (!j["tracks"].is_array()) throw DataError("tracks: expected a list");
    for (size_t i = 0; i < j["tracks"].size(); ++i)
      clip->tracks.push_back(ParseTrack(j["tracks"][i], "tracks[" + std::to_string(i) + "]"));
  }
  if (j.contains("events")) {
    if (!j["events"].is_array()) throw DataError("events: expected a list");
    for (size_t i = 0; i < j["events"].size(); ++i) {
      const json& ej = j["events"][i];
      std::string ew = "events[" + std::to_string(i) + "]";
      if (!ej.is_object()) throw DataError(ew + ": expected a record");
      CheckKeys(ej, {"t", "method", "arg"}, ew);
      AnimEvent e;
      if (!ej.contains("t")) throw DataError(ew + ": needs \"t\"");
      e.t = Number(ej["t"], ew + ".t");
      if (e.t < 0) throw DataError(ew + ".t: an event time cannot be negative");
      // An empty method name is refused along with a missing one.
      if (!ej.contains("method") || !ej["method"].is_string() || ej["method"].get<std::string>().empty())
        throw DataError(ew + ": needs a \"method\" name");
      e.method = ej["method"].get<std::string>();
      if (ej.contains("arg")) e.arg = ej["arg"];
      clip->events.push_back(std::move(e));
    }
  }
  // Without a written length the clip lasts until its last key or event.
  float last = 0;
  // The keys are sorted and not empty by now, so the last one holds the track's latest time. A
  // last key at 1.5 s and an event at 2 s give a length of 2.
  for (auto& tr : clip->tracks) last = std::max(last, tr.keys.back().t);
  for (auto& e : clip->events) last = std::max(last, e.t);
  if (j.contains("length")) {
    // A written length wins over the derived one and may be shorter than the last key; events are
    // held to it by the check below.
    clip->length = Number(j["length"], "length");
    if (clip->length < 0) throw DataError("length: cannot be negative");
  } else {
    clip->length = last;
  }
  // Covers the derived length as well: a looping clip whose keys all sit at 0 is refused unless it
  // states a length.
  if (clip->loop && clip->length <= 0) throw DataError("a looping clip needs a length above 0");
  // An event exactly at the length is accepted. This runs before the sort so that the index in the
  // message matches the written list.
  for (size_t i = 0; i < clip->events.size(); ++i)
    if (clip->events[i].t > clip->length)
      throw DataError("events[" + std::to_string(i) + "]: at " + std::to_string(clip->events[i].t) +
                      " s, past the clip's length, it would never fire");
  // Events at the same time keep their written order.
  std::stable_sort(clip->events.begin(), clip->events.end(),
                   [](const AnimEvent& a, const AnimEvent& b) { return a.t < b.t; });
  return clip;
}

// Goes through the world's AnimatorSystem service rather than calling Parse directly; the context
// is passed along unchanged.
std::shared_ptr<const AnimClip> AnimClip::Load(const std::string& path, const std::string& context) {
  return World::Get().Service<AnimatorSystem>().Clip(path, context);
}

// The count is held by the same service, not by the clip class.
int AnimClip::LoadCount(const std::string& path) { return World::Get().Service<AnimatorSystem>().LoadCount(path); }

}  // namespace vt
