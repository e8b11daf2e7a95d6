// Building object trees from JSON scene and template data.
#include "platform/resources/scene_io.h"

#include <algorithm>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/resources/resources.h"

namespace vt {

namespace {

// Parsed template and scene files, by resource path; each world keeps its own.
struct FileCache {
  // The parsed trees are held by shared pointer, so a build that is still reading one keeps it
  // alive when the map is cleared meanwhile.
  std::map<std::string, std::shared_ptr<json>> files;
};
std::map<std::string, std::shared_ptr<json>>& cache() { return World::Get().Service<FileCache>().files; }

// The object limit of one load; each world keeps its own.
struct LoadLimits {
  int maxObjects = SceneIO::kMaxObjectsPerLoad;
};

// Gives the parsed data of a template, from the world's cache when it is there. A failure returns
// null with the reason in `error` and is not cached, so the next call reads the file again. The
// tree returned is the cached one itself, shared with every later build: callers must only read
// it.
std::shared_ptr<json> LoadJson(const std::string& path, std::string& error) {
  auto it = cache().find(path);
  if (it != cache().end()) return it->second;
  std::string refused;
  auto text = Resources::ReadText(path, false, &refused);
  if (!text) {
    // An empty `refused` means that no file was found. Otherwise PathFault is asked again to tell
    // a badly formed path from a good one whose file was refused, such as a folder or a link
    // leading out.
    error = refused.empty()                ? "missing template: " + ShortPath(path)
            : !Resources::IsSafePath(path) ? "refused path: " + ShortPath(path) + " (" + refused + ")"
                                           : "refused template: " + ShortPath(path) + " (" + refused + ")";
    return nullptr;
  }
  // With exceptions turned off, bad JSON comes back as a discarded value, which has to be tested
  // before anything else is asked of it.
  auto j = std::make_shared<json>(json::parse(*text, nullptr, false));
  if (j->is_discarded()) {
    error = path + ".json: not valid JSON";
    return nullptr;
  }
  if (DataDeeperThan(*j)) {
    error = path + ".json: nested deeper than " + std::to_string(kMaxDataDepth) + " levels";
    return nullptr;
  }
  // A scene's list of objects would build as one empty object: a scene is no template.
  if (j->is_object() && j->contains("objects")) {
    error = "refused template: " + path + " (" + path + ".json is a scene, not an object template)";
    return nullptr;
  }
  cache()[path] = j;
  return j;
}

// Path of `o` relative to `top` ("" for top itself).
std::string RelPath(const GameObject* o, const GameObject* top) {
  std::string p;
  // Climbs from `o` and puts each name in front: for C under B under `top`, first "C", then "B/C".
  // If `top` is no ancestor, the climb ends at the object without a parent and its name is
  // included.
  for (const GameObject* c = o; c && c != top; c = c->parent()) p = p.empty() ? c->name() : c->name() + "/" + p;
  return p;
}

// Removes what a failed build left under `host` (its children past `before`).
void DropNewChildren(GameObject* host, size_t before) {
  // The pointers are copied out first because Destroy takes objects off the very list being read.
  // The min keeps the start within the list if `host` now has fewer children than before.
  std::vector<GameObject*> extra(host->children().begin() + std::min(before, host->children().size()),
                                 host->children().end());
  // Gone from the tree at once; freed with the frame's other destroyed objects,
  // so a caller walking the world's lists meanwhile is never left dangling.
  // Last first: each one is then the last child, taken off in constant time.
  for (auto it = extra.rbegin(); it != extra.rend(); ++it) World::Get().Destroy(*it);
}

// Objects nest at most this deep, templates included: far above any real
// scene, and well inside the stack for every walk over the tree.
constexpr int kMaxObjectDepth = 256;

// The templates being expanded, outermost first, to refuse a cycle.
using TemplateChain = std::vector<std::string>;

// For a chain of A and B that meets A again this gives "A -> B -> A".
std::string ChainText(const TemplateChain& chain, const std::string& again) {
  std::string t;
  for (auto& c : chain) t += c + " -> ";
  return t + again;
}

// Builds the objects of one file. Each included template gets a Builder of its own, with its own
// reference root and fixups, while the object count is shared through `made_`. Faults leave as
// exceptions with the half-built tree still in place, so a Builder has to run inside GuardedBuild,
// which clears it away.
class Builder {
 public:
  // Without `made` this is the outermost builder and counts in its own `ownCount_`. That pointer
  // and the two callbacks below refer to this very object, so a Builder must stay where it was
  // constructed.
  Builder(std::string file, bool isScene, TemplateChain chain = {}, int depth = 0, int* made = nullptr)
      : file_(std::move(file)),
        isScene_(isScene),
        chain_(std::move(chain)),
        baseDepth_(depth),
        made_(made ? made : &ownCount_),
        maxObjects_(SceneIO::ObjectLimit()) {
    ctx_.warn = [this](const std::string& text) { Log::Warning(ctx_.where + ": " + text); };
    // A scene looks references up in the whole world, a template only from its own root. So two
    // copies of one template in a scene each find their own parts.
    ctx_.findObject = [this](const std::string& path) -> GameObject* {
      if (isScene_) return World::Get().Find(path);
      if (path.empty() || path == ".") return top_;
      Transform* t = top_->transform().Find(path);
      return t ? t->gameObject() : nullptr;
    };
  }

  // `slot` names the object before its name is known: "objects[2]", "A/children[0]".
  GameObject* Build(const json& j, GameObject* parent, const std::string& parentPath, const std::string& slot,
                    int depth) {
    if (!j.is_object()) throw DataError(file_ + ": object '" + ShortPath(slot) + "' is not a JSON object");
    // `depth` counts within this file and `baseDepth_` adds the levels above it. The test comes
    // before anything is created, so the recursion stops here however the files nest.
    if (baseDepth_ + depth > kMaxObjectDepth)
      throw DataError(file_ + ": object '" + ShortPath(slot) + "': objects nest deeper than " +
                      std::to_string(kMaxObjectDepth) + " levels");
    std::string name = "GameObject";
    if (j.contains("name")) {
      const json& n = j["name"];
      if (!n.is_string())
        throw DataError(file_ + ": object '" + ShortPath(slot) + "', field 'name': expected a string, got " +
                        Preview(n));
      name = n.get<std::string>();
    }
    std::string path = parentPath.empty() ? name : parentPath + "/" + name;
    GameObject* o;
    if (j.contains("template")) {
      // Until the template gives it a name, the object is known by its place.
      if (!j.contains("name")) path = slot;
      if (!j["template"].is_string())
        throw DataError(file_ + ": object '" + ShortPath(path) + "', field 'template': expected a template path, got " +
                        Preview(j["template"]));
      std::string tp = j["template"].get<std::string>();
      // Only templates still being expanded are in the chain. Two siblings may therefore use the
      // same template, while one that includes itself, directly or through others, is refused
      // before its file is loaded again.
      if (std::find(chain_.begin(), chain_.end(), tp) != chain_.end())
        throw DataError(file_ + ": object '" + ShortPath(path) +
                        "': templates include each other: " + ChainText(chain_, tp));
      std::string err;
      auto tj = LoadJson(tp, err);
      if (!tj) throw DataError(file_ + ": object '" + ShortPath(path) + "': " + err);
      // The chain is copied so that this template is on it only for its own contents, not for the
      // siblings that follow.
      TemplateChain chain = chain_;
      chain.push_back(tp);
      // The template's root takes this object's place: its own depth 1 is this depth.
      Builder sub(tp + ".json", false, std::move(chain), baseDepth_ + depth - 1, made_);
      // At depth 3 of a scene the base passed on is 0 + 3 - 1 = 2, so the template's root at its
      // depth 1 counts as 3 again. BuildTop also runs the template's own fixups before the
      // overrides below are applied.
      o = sub.BuildTop(*tj, parent);
      o->SetTemplatePath(tp);
      // The name given beside "template" wins over the template's own, and without one the
      // template's name stays. The path is then rebuilt from the name the object really has.
      if (j.contains("name")) o->InitName(name);
      path = parentPath.empty() ? o->name() : parentPath + "/" + o->name();
    } else {
      // Counted before creation: with a limit of 3 the fourth object throws and is never made. An
      // object with "template" is not counted here, since its root is counted by the inner
      // builder.
      if (++*made_ > maxObjects_)
        throw DataError(file_ + ": object '" + ShortPath(path) + "': one load makes more than " +
                        std::to_string(maxObjects_) + " objects");
      o = World::Get().CreateObject(name, parent);
      // Parents are created before their children, so the first object made here is the template's
      // root, from which its references are looked up.
      if (!top_) top_ = o;
      if (j.contains("components")) {
        if (!j["components"].is_array())
          throw DataError(file_ + ": object '" + ShortPath(path) + "', field 'components': expected a list, got " +
                          Preview(j["components"]));
        for (auto& cj : j["components"]) AddComponent(o, cj, path);
      }
      if (j.contains("children")) {
        if (!j["children"].is_array())
          throw DataError(file_ + ": object '" + ShortPath(path) + "', field 'children': expected a list, got " +
                          Preview(j["children"]));
        size_t i = 0;
        // The index goes into the slot, so an entry that has no name yet can still be told apart
        // in messages, as in "A/children[0]".
        for (auto& ch : j["children"]) Build(ch, o, path, path + "/children[" + std::to_string(i++) + "]", depth + 1);
      }
    }
    // Applied last, so values beside "template" replace those the template set, and absent keys
    // leave them alone. Beside "template" only the name, the transform and "active" are read;
    // components and children come from the template.
    ApplyTransform(o, j, path);
    return o;
  }

  // Builds a whole template tree and then settles its references. `top_` is cleared first so that
  // the new root becomes their base.
  GameObject* BuildTop(const json& j, GameObject* parent) {
    top_ = nullptr;
    GameObject* o = Build(j, parent, "", "root", 1);
    RunFixups();
    return o;
  }

  // Runs the work put off while fields were read, once the objects it may refer to exist. The list
  // is moved out first, so a fixup that adds to `ctx_.fixups` does not change the list being
  // walked.
  void RunFixups() {
    auto f = std::move(ctx_.fixups);
    ctx_.fixups.clear();
    for (auto& fn : f) fn();
  }

  LoadContext ctx_;

 private:
  void ApplyTransform(GameObject* o, const json& j, const std::string& path) {
    // Returns false for an absent key, so the setters below run only for values the data gives and
    // the others keep their present state.
    auto vec = [&](const char* key, Vec3& out) {
      if (!j.contains(key)) return false;
      try {
        Codec<Vec3>::Read(j[key], out, ctx_);
      } catch (const DataError& e) {
        throw DataError(file_ + ": object '" + ShortPath(path) + "', field '" + key + "': " + e.what());
      }
      return true;
    };
    Vec3 v;
    if (vec("position", v)) o->transform().SetLocalPosition(v);
    if (vec("rotation", v)) o->transform().SetLocalEulerAngles(v);
    if (vec("scale", v)) o->transform().SetLocalScale(v);
    if (j.contains("active")) {
      if (!j["active"].is_boolean())
        throw DataError(file_ + ": object '" + ShortPath(path) + "', field 'active': expected a boolean, got " +
                        Preview(j["active"]));
      o->SetActive(j["active"].get<bool>());
    }
  }

  // Adds one component and fills its fields from the data. Each key must be "type", "enabled" or a
  // known field: a misspelt one is a fault that stops the load, not something passed over.
  void AddComponent(GameObject* o, const json& cj, const std::string& path) {
    if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string())
      throw DataError(file_ + ": object '" + ShortPath(path) +
                      "': a component needs a \"type\" naming its component type");
    std::string type = cj["type"].get<std::string>();
    const TypeInfo* t = Registry::Find(type);
    if (!t) throw DataError(file_ + ": object '" + ShortPath(path) + "': unknown component type '" + type + "'");
    Component* c = o->AddComponent(type);
    for (auto it = cj.begin(); it != cj.end(); ++it) {
      const std::string& key = it.key();
      if (key == "type") continue;
      std::string where = file_ + ": object '" + ShortPath(path) + "', field '" + type + "." + key + "'";
      if (key == "enabled") {
        if (!it->is_boolean()) throw DataError(where + ": expected a boolean");
        c->SetEnabled(it->get<bool>());
        continue;
      }
      const FieldInfo* f = t->FindField(key);
      if (!f) throw DataError(where + ": no such field");
      // Set before the read because the `warn` callback puts it in front of its text. A DataError
      // from the reader knows only the value, so the same place is added to it below.
      ctx_.where = where;
      try {
        f->read(*c, *it, ctx_);
      } catch (const DataError& e) {
        throw DataError(where + ": " + e.what());
      }
    }
  }

  std::string file_;
  bool isScene_;
  TemplateChain chain_;
  // Levels above this file's own depth 1; 0 for the outermost file.
  int baseDepth_;
  int ownCount_ = 0;
  int* made_;  // objects made by this load, shared with the builders of included templates
  int maxObjects_;
  GameObject* top_ = nullptr;
};

}  // namespace

namespace {
// Builds under `host` with `build`; on a fault logs one line and takes away
// whatever was made. Every read checks its types first, so the last catch only
// meets a fault no check foresaw, still without taking the toy down.
template <class F>
bool GuardedBuild(const std::string& file, GameObject* host, F&& build) {
  // The caller must have called BeginBuild. On a fault the build is closed here and false
  // returned; on success it stays open and the caller has to call EndBuild itself.
  World& w = World::Get();
  // Children of `host` from this position on count as made by this build, and a fault removes just
  // those.
  size_t before = host->children().size();
  std::string error;
  try {
    build();
  } catch (const DataError& e) {
    error = e.what();
  } catch (const json::exception& e) {
    error = file + ": " + kUnreadableData + " (" + e.what() + ")";
  }
  if (error.empty()) return true;
  Log::Error(error);
  DropNewChildren(host, before);
  w.EndBuild(nullptr);
  return false;
}
}  // namespace

GameObject* SceneIO::BuildFromText(const std::string& text, const std::string& file, GameObject* parent, bool isScene) {
  json j = json::parse(text, nullptr, false);
  if (j.is_discarded()) {
    Log::Error(file + ": not valid JSON");
    return nullptr;
  }
  if (DataDeeperThan(j)) {
    Log::Error(file + ": nested deeper than " + std::to_string(kMaxDataDepth) + " levels");
    return nullptr;
  }
  World& w = World::Get();
  GameObject* host = parent ? parent : w.root();
  w.BeginBuild();
  std::vector<GameObject*> made;
  bool ok = GuardedBuild(file, host, [&] {
    TemplateChain chain;
    // Text from "Prefabs/X.json" puts "Prefabs/X" on the chain, so a template that includes itself
    // is caught at its first include. A bare ".json" would leave an empty name and is not entered.
    if (!isScene && file.size() > 5 && file.ends_with(".json")) chain.push_back(file.substr(0, file.size() - 5));
    Builder b(file, isScene, std::move(chain));
    if (isScene) {
      if (!j.is_object() || !j.contains("objects") || !j["objects"].is_array())
        throw DataError(file + ": a scene needs an \"objects\" list");
      size_t i = 0;
      // One builder serves the whole list, so the object limit covers the scene as a whole. Its
      // fixups wait until the last object is built, which lets an early object refer to a later
      // one.
      for (auto& oj : j["objects"]) made.push_back(b.Build(oj, parent, "", "objects[" + std::to_string(i++) + "]", 1));
      b.RunFixups();
    } else {
      made.push_back(b.BuildTop(j, parent));
    }
  });
  if (!ok) return nullptr;
  w.EndBuild(nullptr);
  // Awakened only after the build is closed, in file order, when every object of the load exists
  // and its references are settled.
  for (GameObject* o : made) w.Awaken(o);
  return made.empty() ? nullptr : made.front();
}

GameObject* SceneIO::Instantiate(const std::string& templatePath, Transform* parent) {
  std::string err;
  auto j = LoadJson(templatePath, err);
  if (!j) {
    Log::Error("Instantiate: " + err);
    return nullptr;
  }
  World& w = World::Get();
  GameObject* p = parent ? parent->gameObject() : nullptr;
  // `p` may be null and is what the builder gets; `host` is the object whose children are counted
  // and, on a fault, removed again.
  GameObject* host = p ? p : w.root();
  w.BeginBuild();
  GameObject* o = nullptr;
  bool ok = GuardedBuild(templatePath + ".json", host, [&] {
    // The chain starts with the template itself, so an include of it further down is seen as a
    // cycle.
    Builder b(templatePath + ".json", false, {templatePath});
    o = b.BuildTop(*j, p);
  });
  if (!ok) return nullptr;
  // Build marks included templates with their path, but the outermost one has no including object,
  // so it is marked here, before the creation is announced and the build closed.
  o->SetTemplatePath(templatePath);
  w.NotifyCreate(o, templatePath);
  w.EndBuild(o);
  return o;
}

bool SceneIO::LoadScene(const std::string& sceneName) {
  std::string path = "Scenes/" + sceneName;
  // Scenes go past the template cache: the file is read and parsed anew at each load. No reason is
  // asked for here, so ReadText logs a refusal itself.
  auto text = Resources::ReadText(path);
  if (!text) {
    Log::Error("cannot load scene " + path);
    return false;
  }
  return BuildFromText(*text, path + ".json", nullptr, true) != nullptr;
}

// Writes an object and everything below it, leaving out values equal to the defaults, such as a
// scale of one or an enabled component. Objects made from a template are written out in full,
// without a "template" key. `root` is handed down unchanged, so all references in the tree share
// one base.
json SceneIO::Save(const GameObject* o, const GameObject* root) {
  SaveContext ctx;
  ctx.pathOf = [root](const GameObject* x) { return RelPath(x, root); };
  json j{{"name", o->name()}};
  if (!o->activeSelf()) j["active"] = false;
  const Transform& t = o->transform();
  if (!(t.localPosition() == Vec3{})) Codec<Vec3>::Write(t.localPosition(), j["position"], ctx);
  Vec3 e = t.localEulerAngles();
  if (!(e == Vec3{})) Codec<Vec3>::Write(e, j["rotation"], ctx);
  if (!(t.localScale() == Vec3::One())) Codec<Vec3>::Write(t.localScale(), j["scale"], ctx);
  json comps = json::array();
  for (auto& c : o->components()) {
    if (c->destroyed() || !c->type()) continue;
    json cj{{"type", c->type()->name}};
    if (!c->enabled()) cj["enabled"] = false;
    // Follows the type up through its bases so that inherited fields are written too.
    for (const TypeInfo* ti = c->type(); ti; ti = ti->base())
      for (auto& f : ti->fields) f.write(*c, cj[f.name], ctx);
    comps.push_back(cj);
  }
  if (!comps.empty()) j["components"] = comps;
  json kids = json::array();
  for (GameObject* ch : o->children()) kids.push_back(Save(ch, root));
  if (!kids.empty()) j["children"] = kids;
  return j;
}

json SceneIO::SaveScene() {
  json objs = json::array();
  GameObject* root = World::Get().root();
  // Paths are taken from the world's root and leave its own name out: B under a top object A is
  // saved as "A/B".
  for (GameObject* o : root->children()) objs.push_back(Save(o, root));
  return json{{"objects", objs}};
}

void SceneIO::ClearCache() {
  // The cache belongs to the world, so without one there is nothing to clear and none may be asked
  // for.
  if (World::Exists()) cache().clear();
}

void SceneIO::SetObjectLimit(int limit) { World::Get().Service<LoadLimits>().maxObjects = std::max(limit, 1); }

int SceneIO::ObjectLimit() { return World::Get().Service<LoadLimits>().maxObjects; }

}  // namespace vt
