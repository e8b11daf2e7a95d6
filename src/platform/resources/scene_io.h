// Scenes and object templates as JSON: building object trees from data,
// creating templates by resource path, and writing trees back out.
//
// An object: {"name", "active", "position", "rotation" (Euler degrees), "scale",
//   "components": [{"type": "Name", "enabled": bool, <field>: <value>, ...}],
//   "children": [...]}  or  {"template": "Prefabs/X", <name/transform overrides>}.
// References are object paths: from the scene root in a scene, from the
// template's own root in a template ("" is the root itself).
#pragma once

#include <string>

#include "platform/core/registry.h"

namespace vt {

class SceneIO {
 public:
  // Creates "Prefabs/..." under parent (the scene root when null). Runs every
  // creation step inside the call. Null, with one log line, on failure.
  static GameObject* Instantiate(const std::string& templatePath, Transform* parent = nullptr);

  // Loads "Scenes/<name>" into the world. A file with an error is refused
  // whole, with a message naming the file, the object and the field.
  static bool LoadScene(const std::string& sceneName);

  // Builds one tree from JSON text (tests, tools). `file` names it in messages.
  static GameObject* BuildFromText(const std::string& text, const std::string& file, GameObject* parent, bool isScene);

  // The data form of an object tree (references as paths relative to `root`).
  static json Save(const GameObject* o, const GameObject* root);
  static json SaveScene();

  // Forgets the current world's parsed files (a test that rewrites a template);
  // the cache ends with its world anyway.
  static void ClearCache();

  // One load (a scene, or a template with all it includes) makes at most this
  // many objects, so templates that each include several others cannot
  // multiply past the machine's memory.
  static constexpr int kMaxObjectsPerLoad = 250000;
  // The current world's limit (a test of the limit sets a small one); a new
  // world starts at kMaxObjectsPerLoad. A limit below 1 is taken as 1.
  static void SetObjectLimit(int limit);
  static int ObjectLimit();
};

// Convenience for components: Instantiate(path, parent).
inline GameObject* Instantiate(const std::string& templatePath, Transform* parent = nullptr) {
  return SceneIO::Instantiate(templatePath, parent);
}

}  // namespace vt
