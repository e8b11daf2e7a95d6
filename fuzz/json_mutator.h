// A structure-aware mutator for the JSON fuzz targets. Byte-level changes
// rarely keep a file valid JSON, and almost never turn a string into a list
// or nest a value a thousand levels deep; this one parses the input, changes
// one value as data (swaps its type, wraps it, nests it deeply, copies another
// part over it, renames or drops a key, multiplies a list) and writes it back.
// Inputs that do not parse fall back to libFuzzer's own byte mutations.
//
// Include it in exactly one translation unit of a target: it defines
// LLVMFuzzerCustomMutator. A target may list words of its own format in
// kTargetWords before including it (otherwise none are added).
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace vantor_fuzz {

using json = nlohmann::json;

// Keys and strings the loaders give meaning to.
inline const std::vector<std::string>& Words() {
  static const std::vector<std::string> w = {"name",
                                             "template",
                                             "children",
                                             "components",
                                             "type",
                                             "enabled",
                                             "active",
                                             "position",
                                             "rotation",
                                             "scale",
                                             "objects",
                                             "component",
                                             "object",
                                             "target",
                                             "method",
                                             "arg",
                                             "tracks",
                                             "events",
                                             "length",
                                             "loop",
                                             "keys",
                                             "t",
                                             "v",
                                             "path",
                                             "property",
                                             "interp",
                                             "linear",
                                             "step",
                                             "field",
                                             "",
                                             "/",
                                             "..",
                                             "Prefabs/Fuzz/A",
                                             "Prefabs/Fuzz/B",
                                             "Button.Press",
                                             "Button",
                                             "Animator",
                                             "SpriteRenderer",
                                             "AudioSource",
                                             "AxisConstrainedDragger.CheckBoundaryEvents",
                                             "localPosition",
                                             "color",
                                             "alpha",
                                             "sprite",
                                             "#FF00FF80",
                                             "onClick",
                                             "Main Camera",
                                             "Canvas",
                                             "RectTransform",
                                             "Image",
                                             "Text"};
  return w;
}

// Values nested deeper than this are never built as values here: copying and
// writing them recurses in the library.
constexpr int kMaxBuiltDepth = 1500;
inline const char* const kDeepMarker = "@@vantor-fuzz-deep@@";

inline bool DeeperThan(const json& j, int limit) {
  std::vector<std::pair<const json*, int>> todo{{&j, 1}};
  while (!todo.empty()) {
    auto [v, d] = todo.back();
    todo.pop_back();
    if (d > limit) return true;
    if (v->is_structured())
      for (auto& e : *v)
        if (e.is_structured()) todo.push_back({&e, d + 1});
  }
  return false;
}

class Mutator {
 public:
  explicit Mutator(unsigned seed) : rng_(seed) {}

  int deepLevels = 0;  // > 0: the marker string stands for this much nesting
  bool deepAsChildren = false;

  // Changes `doc` in place.
  void Mutate(json& doc) {
    std::vector<json*> nodes;
    Collect(doc, nodes);
    json* n = nodes[Pick(nodes.size())];
    switch (Pick(10)) {
      case 0:
      case 1:
        *n = OtherType(*n);
        break;
      case 2:
        Wrap(*n, 1 + static_cast<int>(Pick(6)));
        break;
      case 3: {
        // Deep: below, near and far above every limit. Past what the library
        // itself can write without deep recursion, a marker is written here and
        // the nesting spliced in as text.
        static const int depths[] = {200, 260, 520, 600, 1100, 7000};
        int d = depths[Pick(6)];
        if (d <= kMaxBuiltDepth) {
          Wrap(*n, d);
        } else {
          *n = kDeepMarker;
          deepLevels = d;
          deepAsChildren = d <= 600 && Pick(2) == 0;  // about 25 bytes a level: kept inside the input size
        }
        break;
      }
      case 4:
        *n = *nodes[Pick(nodes.size())];
        break;  // a copy of another part (may include itself)
      case 5:
        RenameKey(*n);
        break;
      case 6:
        DropPart(*n);
        break;
      case 7:
        Multiply(*n);
        break;
      case 8:
        Include(*n);
        break;
      default:
        *n = Scalar();
        break;
    }
  }

 private:
  size_t Pick(size_t n) { return n ? std::uniform_int_distribution<size_t>(0, n - 1)(rng_) : 0; }

  static void Collect(json& j, std::vector<json*>& out) {
    // Without recursion: inputs may already be deep.
    std::vector<json*> todo{&j};
    while (!todo.empty() && out.size() < 100000) {
      json* v = todo.back();
      todo.pop_back();
      out.push_back(v);
      if (v->is_structured())
        for (auto& e : *v) todo.push_back(&e);
    }
  }

  json Scalar() {
    switch (Pick(12)) {
      case 0:
        return nullptr;
      case 1:
        return Pick(2) == 0;
      case 2:
        return static_cast<int64_t>(Pick(2000)) - 1000;
      case 3:
        return 1e300;
      case 4:
        return -4294967296LL;
      case 5:
        return 4294967296ULL;
      case 6:
        return 0.5;
      case 7:
        return std::string(Pick(2) ? 300 : 70000, 'x');
      case 8:
        return json::array();
      case 9:
        return json::object();
      default:
        return Words()[Pick(Words().size())];
    }
  }

  // A value of another kind, built from the old one where that makes sense.
  json OtherType(const json& v) {
    switch (Pick(6)) {
      case 0:
        return json::array({v});
      case 1:
        return json{{Words()[Pick(Words().size())], v}};
      case 2:
        return v.is_string() ? json(static_cast<int64_t>(v.get_ref<const std::string&>().size())) : json(v.dump());
      case 3:
        return v.is_structured() ? json(v.size()) : json::array();
      default:
        return Scalar();
    }
  }

  // Makes an object (or a new child of one) include a template: the fuzz
  // target's own files, which may close a cycle, or one the input names.
  void Include(json& n) {
    static const char* const own[] = {"Prefabs/Fuzz/A", "Prefabs/Fuzz/B"};
    std::string path = own[Pick(2)];
    if (!n.is_object()) {
      n = json{{"template", path}};
      return;
    }
    if (Pick(2) == 0) {
      n["template"] = path;
    } else {
      json& kids = n["children"];
      if (!kids.is_array()) kids = json::array();
      kids.push_back(json{{"template", path}});
    }
  }

  void Wrap(json& n, int levels) {
    json v = std::move(n);
    bool asChildren = Pick(2) == 0;
    for (int i = 0; i < levels; ++i) {
      if (asChildren)
        v = json{{"name", "n"}, {"children", json::array({std::move(v)})}};
      else
        v = json::array({std::move(v)});
    }
    n = std::move(v);
  }

  void RenameKey(json& n) {
    if (!n.is_object() || n.empty()) {
      n = json{{Words()[Pick(Words().size())], std::move(n)}};
      return;
    }
    auto it = n.begin();
    std::advance(it, static_cast<long>(Pick(n.size())));
    json v = std::move(it.value());
    std::string key = it.key();
    n.erase(key);
    n[Words()[Pick(Words().size())]] = std::move(v);
  }

  void DropPart(json& n) {
    if (n.is_object() && !n.empty()) {
      auto it = n.begin();
      std::advance(it, static_cast<long>(Pick(n.size())));
      n.erase(it);
    } else if (n.is_array() && !n.empty()) {
      n.erase(n.begin() + static_cast<long>(Pick(n.size())));
    } else {
      n = nullptr;
    }
  }

  void Multiply(json& n) {
    if (!n.is_array() || n.empty()) {
      n = json::array({n, n});
      return;
    }
    json e = n[Pick(n.size())];
    size_t times = Pick(3) == 0 ? 300 : 1 + Pick(4);
    for (size_t i = 0; i < times; ++i) n.push_back(e);
  }

  std::mt19937 rng_;
};

}  // namespace vantor_fuzz

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
  using vantor_fuzz::json;
  json doc = json::parse(data, data + size, nullptr, false);
  // One in four rounds, every input that is not JSON, and inputs already too
  // deep to copy or write safely stay byte-level.
  if (doc.is_discarded() || seed % 4 == 0 || vantor_fuzz::DeeperThan(doc, vantor_fuzz::kMaxBuiltDepth / 2))
    return LLVMFuzzerMutate(data, size, maxSize);
  vantor_fuzz::Mutator m(seed);
  int rounds = 1 + static_cast<int>(seed % 3);
  for (int i = 0; i < rounds && m.deepLevels == 0; ++i) m.Mutate(doc);
  std::string out = doc.dump(-1, ' ', false, json::error_handler_t::replace);
  if (m.deepLevels > 0) {
    std::string marker = std::string("\"") + vantor_fuzz::kDeepMarker + "\"";
    size_t at = out.find(marker);
    if (at != std::string::npos) {
      std::string open, close;
      const char* o = m.deepAsChildren ? "{\"name\":\"n\",\"children\":[" : "[";
      const char* c = m.deepAsChildren ? "]}" : "]";
      for (int i = 0; i < m.deepLevels; ++i) open += o, close += c;
      out.replace(at, marker.size(), open + "0" + close);
    }
  }
  if (out.size() > maxSize) return LLVMFuzzerMutate(data, size, maxSize);
  std::memcpy(data, out.data(), out.size());
  return out.size();
}
