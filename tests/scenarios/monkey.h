// A seeded monkey for the headless runner: random taps, drags, calls and waits
// over a whole scene, written as a runner script. Its targets come from the
// scene file itself (every object, every control, every call bound in an event
// list or in a clip event of the scene's animators); now and
// then it walks the belt's road a step further, so cards are really chosen,
// inserted and read between the random presses.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/registry.h"

namespace vt::testing {

struct MonkeyTargets {
  std::vector<std::string> objects;   // every object the scene file holds, by path
  std::vector<std::string> controls;  // objects a user presses: buttons, toggles, sliders, draggers, hit areas
  std::vector<std::string> draggers;  // objects that follow a drag
  std::vector<std::string> toggles;
  std::vector<std::string> sliders;
  std::vector<std::pair<std::string, std::string>> calls;  // every bound {target, "Component.Method"}
  std::vector<std::pair<std::string, std::string>> clips;  // {animator's object, clip path} its triggers play
  std::vector<std::string> cardIcons;                      // buttons whose click makes a card (the road's choice)
  std::string device;                                      // the completion device, when the scene has one
};

namespace monkey_detail {

inline void CollectCalls(const nlohmann::json& v, std::set<std::pair<std::string, std::string>>& out) {
  if (v.is_object()) {
    if (v.contains("target") && v.contains("method") && v["target"].is_string() && v["method"].is_string() &&
        !v["target"].get<std::string>().empty())
      out.insert({v["target"].get<std::string>(), v["method"].get<std::string>()});
    for (auto& [k, x] : v.items()) CollectCalls(x, out);
  } else if (v.is_array()) {
    for (auto& x : v) CollectCalls(x, out);
  }
}

inline bool HasComponent(const nlohmann::json& o, const char* type) {
  for (const auto& c : o.value("components", nlohmann::json::array()))
    if (c.is_object() && c.value("type", "") == type) return true;
  return false;
}

// The device moves itself between parents (docked, undocked), so paths into it
// do not last a run: it and its buttons are named by component and name, and
// calls bound to it are rewritten the same way (`moved`: scene path -> name).
inline void WalkDevice(const nlohmann::json& o, const std::string& path, bool top, MonkeyTargets& t,
                       std::map<std::string, std::string>& moved,
                       std::set<std::pair<std::string, std::string>>& calls) {
  const std::string name = o["name"].get<std::string>();
  std::string ref;
  if (top)
    ref = t.device = "@Zentab:" + name;
  else if (HasComponent(o, "ZentabButton"))
    ref = "@ZentabButton:" + name;
  if (!ref.empty()) {
    moved[path] = ref;
    t.objects.push_back(ref);
    t.controls.push_back(ref);
    if (top) t.draggers.push_back(ref);
  }
  CollectCalls(o.value("components", nlohmann::json::array()), calls);
  for (const auto& c : o.value("children", nlohmann::json::array()))
    if (c.is_object() && c.contains("name") && c["name"].is_string())
      WalkDevice(c, path + "/" + c["name"].get<std::string>(), false, t, moved, calls);
}

inline void Walk(const nlohmann::json& o, const std::string& parent, MonkeyTargets& t,
                 std::set<std::pair<std::string, std::string>>& calls, std::map<std::string, std::string>& moved) {
  if (!o.is_object() || !o.contains("name") || !o["name"].is_string()) return;
  const std::string path = parent.empty() ? o["name"].get<std::string>() : parent + "/" + o["name"].get<std::string>();
  if (HasComponent(o, "Zentab")) return WalkDevice(o, path, true, t, moved, calls);
  // A copy of a template can be destroyed by the toy (the character on a change):
  // the monkey only names objects the scene itself keeps.
  if (o.contains("template")) return;
  // A self-removing effect goes: its path doesn't last a run either.
  if (HasComponent(o, "DestoryEffect")) return;
  t.objects.push_back(path);
  bool control = false;
  for (const auto& c : o.value("components", nlohmann::json::array())) {
    const std::string type = c.value("type", "");
    if (type == "Button" || type == "BoxCollider2D" || type == "CircleCollider2D") control = true;
    if (type == "Toggle") control = true, t.toggles.push_back(path);
    if (type == "Slider") control = true, t.sliders.push_back(path);
    if (type.find("Dragger") != std::string::npos) control = true, t.draggers.push_back(path);
    if (type == "Animator") {
      for (const auto& tr : c.value("triggers", nlohmann::json::array()))
        if (tr.is_object() && tr.contains("clip") && tr["clip"].is_string())
          t.clips.push_back({path, tr["clip"].get<std::string>()});
      if (c.contains("defaultClip") && c["defaultClip"].is_string() && !c["defaultClip"].get<std::string>().empty())
        t.clips.push_back({path, c["defaultClip"].get<std::string>()});
    }
    if (type == "Button")
      for (const auto& e : c.value("onClick", nlohmann::json::array()))
        if (e.value("method", "") == "CardIniter.InitCard") t.cardIcons.push_back(path);
  }
  if (control) t.controls.push_back(path);
  CollectCalls(o.value("components", nlohmann::json::array()), calls);
  for (const auto& c : o.value("children", nlohmann::json::array())) Walk(c, path, t, calls, moved);
}

// A small, fixed generator: the same seed gives the same script everywhere.
struct Rng {
  uint64_t s;
  // The seed is mixed first, so nearby seeds do not give shifted copies of one stream.
  explicit Rng(uint32_t seed) : s(Mix(0xD1B54A32D192ED03ull ^ seed)) {}
  static uint64_t Mix(uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  uint32_t Next() {
    s += 0x9E3779B97F4A7C15ull;
    return uint32_t(Mix(s) >> 32);
  }
  size_t Below(size_t n) { return n ? Next() % n : 0; }
  double Unit() { return (Next() >> 8) * (1.0 / 16777216.0); }
  double Range(double lo, double hi) { return lo + (hi - lo) * Unit(); }
  bool Chance(double p) { return Unit() < p; }
  template <class T>
  const T& Pick(const std::vector<T>& v) {
    return v[Below(v.size())];
  }
};

inline std::string Num(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.2f", v);
  return b;
}

// A reference as one word: quoted when the name has spaces.
inline std::string Word(const std::string& ref) { return ref.find(' ') == std::string::npos ? ref : "\"" + ref + "\""; }

}  // namespace monkey_detail

// Reads the targets from a scene file under `contentRoot`; empty when it cannot be read.
inline MonkeyTargets ReadMonkeyTargets(const std::string& contentRoot, const std::string& scene = "Main") {
  MonkeyTargets t;
  auto read = [&](const std::string& resource) {
    std::ifstream in(contentRoot + "/" + resource + ".json", std::ios::binary);
    return nlohmann::json::parse(in, nullptr, false);
  };
  nlohmann::json root = read("Scenes/" + scene);
  if (root.is_discarded() || !root.is_object()) return t;
  std::set<std::pair<std::string, std::string>> calls;
  std::map<std::string, std::string> moved;               // scene path -> lasting reference, for the device
  std::map<std::string, std::vector<std::string>> types;  // object path -> its component types
  std::function<void(const nlohmann::json&, const std::string&)> typesOf = [&](const nlohmann::json& o,
                                                                               const std::string& parent) {
    if (!o.is_object() || !o.contains("name") || !o["name"].is_string()) return;
    std::string path = parent.empty() ? o["name"].get<std::string>() : parent + "/" + o["name"].get<std::string>();
    for (const auto& c : o.value("components", nlohmann::json::array())) types[path].push_back(c.value("type", ""));
    for (const auto& c : o.value("children", nlohmann::json::array())) typesOf(c, path);
  };
  for (const auto& o : root.value("objects", nlohmann::json::array())) {
    monkey_detail::Walk(o, "", t, calls, moved);
    typesOf(o, "");
  }
  // A clip event names a bare method, run on the animator's own object: the
  // component that registers it is the one to call.
  for (const auto& [object, clip] : t.clips) {
    nlohmann::json c = read(clip);
    if (!c.is_object()) continue;
    for (const auto& e : c.value("events", nlohmann::json::array())) {
      if (!e.is_object() || !e.contains("method") || !e["method"].is_string()) continue;
      for (const std::string& type : types[object]) {
        const TypeInfo* info = Registry::Find(type);
        if (info && info->FindMethod(e["method"].get<std::string>()))
          calls.insert({object, type + "." + e["method"].get<std::string>()});
      }
    }
  }
  for (const auto& call : calls) {
    const std::string& target = call.first;
    const std::string& method = call.second;
    auto m = moved.find(target);
    if (m != moved.end())
      t.calls.push_back({m->second, method});
    else if (std::none_of(moved.begin(), moved.end(),
                          [&](const auto& kv) { return target.rfind(kv.first + "/", 0) == 0; }))
      t.calls.push_back({target, method});
  }
  return t;
}

// `events` script lines from `seed`. Each line is one event; every REF names an
// object the scene keeps, so a sound toy carries out every line (a tried press
// that cannot reach its object by then is carried out as skipped).
inline std::string MonkeyScript(const MonkeyTargets& t, uint32_t seed, int events) {
  using namespace monkey_detail;
  Rng r(seed);
  std::ostringstream out;
  out << "# monkey, seed " << seed << ", " << events << " events\n";
  // The belt's road, a step at a time: put the belt on, pull it open, open the
  // card case, choose a card, flip it, push it into the slot, close the belt.
  const std::string left = "@LinkedDragger3Objects:Left";
  size_t road = 0;
  auto roadStep = [&]() -> std::string {
    switch (road++ % 14) {
      case 0:
        return "tap SetBelt";
      case 1:
      case 9:
        // A shown device keeps cards out of the belt and the character as he is until it is closed.
        return t.device.empty() ? "frames 1" : "call " + t.device + " Zentab.CloseZentab";
      case 2:
        return "drag " + left + " " + Num(r.Range(-3.5, -2.5)) + " 0 " + Num(r.Range(0.2, 0.5));
      case 4:
        return "tap Canvas/TessilIcon";
      case 6:
        return t.cardIcons.empty() ? "frames 1" : "tap " + r.Pick(t.cardIcons);
      case 8:
        return "tap Belt/Rig/Main/CardPos";
      case 10:
        return "drag Belt/Rig/Main/CardPos 0 " + Num(r.Range(-3.5, -2.5)) + " " + Num(r.Range(0.2, 0.5));
      case 11:
        return "wait " + Num(r.Range(1.5, 2.5));
      case 12:
        return "drag " + left + " " + Num(r.Range(2.5, 3.5)) + " 0 " + Num(r.Range(0.2, 0.5));
      case 13:
        return "wait " + Num(r.Range(2.5, 3.5));
      default:
        return "wait " + Num(r.Range(0.2, 0.6));
    }
  };
  int written = 0;
  size_t calls = 0, callStart = r.Below(t.calls.size());
  auto line = [&](const std::string& l) {
    // Written before the run, the script cannot know what will be shown or
    // covered by then: a press the runner finds unreachable is skipped, not a fault.
    const bool press = l.rfind("tap ", 0) == 0 || l.rfind("press ", 0) == 0 || l.rfind("drag ", 0) == 0;
    out << (press ? "try " : "") << l << "\n";
    ++written;
  };
  while (written < events) {
    if (r.Chance(0.5)) {
      line(roadStep());
      continue;
    }
    double p = r.Unit();
    if (p < 0.22) {
      line("tap " + r.Pick(t.objects));
    } else if (p < 0.34 && !t.controls.empty()) {
      line("tap " + r.Pick(t.controls));
    } else if (p < 0.46 && !t.calls.empty()) {
      // In turn from a seeded start, so a long run makes every bound call.
      const auto& [target, method] = t.calls[(callStart + calls++) % t.calls.size()];
      line("call " + Word(target) + " " + method);
    } else if (p < 0.56 && !t.draggers.empty()) {
      line("drag " + Word(r.Pick(t.draggers)) + " " + Num(r.Range(-5, 5)) + " " + Num(r.Range(-1, 1)) + " " +
           Num(r.Range(0, 0.6)));
    } else if (p < 0.61) {
      line("drag " + Word(r.Pick(t.objects)) + " " + Num(r.Range(-8, 8)) + " " + Num(r.Range(-8, 8)) + " " +
           Num(r.Range(0, 0.4)));
    } else if (p < 0.68) {
      // Mostly on the screen, sometimes just off its edges.
      line("tap-screen " + Num(r.Range(-40, 1120)) + " " + Num(r.Range(-40, 1960)));
    } else if (p < 0.72 && written + 3 <= events) {
      // A press that wanders and lifts elsewhere.
      line("press " + r.Pick(t.objects));
      line("move " + r.Pick(t.objects));
      line(r.Chance(0.5) ? "release" : "up");
    } else if (p < 0.74 && written + 2 <= events) {
      line("hold-screen " + Num(r.Range(0, 1080)) + " " + Num(r.Range(0, 1920)));
      line("up");
    } else if (p < 0.78 && !t.toggles.empty()) {
      line("toggle " + Word(r.Pick(t.toggles)) + (r.Chance(0.5) ? " on" : " off"));
    } else if (p < 0.80 && !t.sliders.empty()) {
      line("slider " + Word(r.Pick(t.sliders)) + " " + Num(r.Unit()));
    } else if (p < 0.94) {
      line("wait " + Num(r.Chance(0.9) ? r.Range(0, 0.8) : r.Range(0.8, 4)));
    } else {
      line("frames " + std::to_string(1 + r.Below(10)));
    }
  }
  return out.str();
}

}  // namespace vt::testing
