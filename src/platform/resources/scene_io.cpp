// Building object trees from JSON scene and template data.
#include "platform/resources/scene_io.h"

#include <map>
#include <memory>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/resources/resources.h"

namespace vt {

namespace {

// Parsed template and scene files, by resource path; each world keeps its own.
struct FileCache {
  std::map<std::string, std::shared_ptr<json>> files;
};
std::map<std::string, std::shared_ptr<json>>& cache() { return World::Get().Service<FileCache>().files; }

std::shared_ptr<json> LoadJson(const std::string& path, std::string& error) {
  auto it = cache().find(path);
  if (it != cache().end()) return it->second;
  auto text = Resources::ReadText(path, false);
  if (!text) {
    error = Resources::IsSafePath(path) ? "missing template: " + path : "refused path: " + path;
    return nullptr;
  }
  auto j = std::make_shared<json>(json::parse(*text, nullptr, false));
  if (j->is_discarded()) {
    error = path + ".json: not valid JSON";
    return nullptr;
  }
  cache()[path] = j;
  return j;
}

// Path of `o` relative to `top` ("" for top itself).
std::string RelPath(const GameObject* o, const GameObject* top) {
  std::string p;
  for (const GameObject* c = o; c && c != top; c = c->parent()) p = p.empty() ? c->name() : c->name() + "/" + p;
  return p;
}

// Removes what a failed build left under `host` (its children past `before`).
void DropNewChildren(GameObject* host, size_t before) {
  std::vector<GameObject*> extra(host->children().begin() + std::min(before, host->children().size()),
                                 host->children().end());
  // Gone from the tree at once; freed with the frame's other destroyed objects,
  // so a caller walking the world's lists meanwhile is never left dangling.
  for (GameObject* o : extra) World::Get().Destroy(o);
}

class Builder {
 public:
  Builder(std::string file, GameObject* top, bool isScene) : file_(std::move(file)), isScene_(isScene) {
    ctx_.findObject = [this](const std::string& path) -> GameObject* {
      if (isScene_) return World::Get().Find(path);
      if (path.empty() || path == ".") return top_;
      Transform* t = top_->transform().Find(path);
      return t ? t->gameObject() : nullptr;
    };
    (void)top;
  }

  GameObject* Build(const json& j, GameObject* parent, const std::string& parentPath) {
    if (!j.is_object()) throw DataError(file_ + ": object under '" + parentPath + "' is not a JSON object");
    std::string name = j.value("name", std::string("GameObject"));
    if (!j.value("name", json()).is_string() && j.contains("name"))
      throw DataError(file_ + ": object under '" + parentPath + "': name must be a string");
    std::string path = parentPath.empty() ? name : parentPath + "/" + name;
    GameObject* o;
    if (j.contains("template")) {
      if (!j["template"].is_string()) throw DataError(file_ + ": object '" + path + "': template must be a string");
      std::string tp = j["template"].get<std::string>();
      std::string err;
      auto tj = LoadJson(tp, err);
      if (!tj) throw DataError(file_ + ": object '" + path + "': " + err);
      Builder sub(tp + ".json", nullptr, false);
      o = sub.BuildTop(*tj, parent);
      o->SetTemplatePath(tp);
      if (j.contains("name")) o->InitName(name);
      path = parentPath.empty() ? o->name() : parentPath + "/" + o->name();
    } else {
      o = World::Get().CreateObject(name, parent);
      if (!top_) top_ = o;
      if (j.contains("components")) {
        if (!j["components"].is_array()) throw DataError(file_ + ": object '" + path + "': components must be a list");
        for (auto& cj : j["components"]) AddComponent(o, cj, path);
      }
      if (j.contains("children")) {
        if (!j["children"].is_array()) throw DataError(file_ + ": object '" + path + "': children must be a list");
        for (auto& ch : j["children"]) Build(ch, o, path);
      }
    }
    ApplyTransform(o, j, path);
    return o;
  }

  GameObject* BuildTop(const json& j, GameObject* parent) {
    top_ = nullptr;
    GameObject* o = Build(j, parent, "");
    RunFixups();
    return o;
  }

  void RunFixups() {
    auto f = std::move(ctx_.fixups);
    ctx_.fixups.clear();
    for (auto& fn : f) fn();
  }

  LoadContext ctx_;

 private:
  void ApplyTransform(GameObject* o, const json& j, const std::string& path) {
    auto vec = [&](const char* key, Vec3& out) {
      if (!j.contains(key)) return false;
      try {
        Codec<Vec3>::Read(j[key], out, ctx_);
      } catch (const DataError& e) {
        throw DataError(file_ + ": object '" + path + "', field '" + key + "': " + e.what());
      }
      return true;
    };
    Vec3 v;
    if (vec("position", v)) o->transform().SetLocalPosition(v);
    if (vec("rotation", v)) o->transform().SetLocalEulerAngles(v);
    if (vec("scale", v)) o->transform().SetLocalScale(v);
    if (j.contains("active")) {
      if (!j["active"].is_boolean()) throw DataError(file_ + ": object '" + path + "', field 'active': expected a boolean");
      o->SetActive(j["active"].get<bool>());
    }
  }

  void AddComponent(GameObject* o, const json& cj, const std::string& path) {
    if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string())
      throw DataError(file_ + ": object '" + path + "': a component needs a \"type\"");
    std::string type = cj["type"].get<std::string>();
    const TypeInfo* t = Registry::Find(type);
    if (!t) throw DataError(file_ + ": object '" + path + "': unknown component type '" + type + "'");
    Component* c = o->AddComponent(type);
    for (auto it = cj.begin(); it != cj.end(); ++it) {
      const std::string& key = it.key();
      if (key == "type") continue;
      std::string where = file_ + ": object '" + path + "', field '" + type + "." + key + "'";
      if (key == "enabled") {
        if (!it->is_boolean()) throw DataError(where + ": expected a boolean");
        c->SetEnabled(it->get<bool>());
        continue;
      }
      const FieldInfo* f = t->FindField(key);
      if (!f) throw DataError(where + ": no such field");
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
  GameObject* top_ = nullptr;
};

}  // namespace

GameObject* SceneIO::BuildFromText(const std::string& text, const std::string& file, GameObject* parent,
                                   bool isScene) {
  json j = json::parse(text, nullptr, false);
  if (j.is_discarded()) {
    Log::Error(file + ": not valid JSON");
    return nullptr;
  }
  World& w = World::Get();
  GameObject* host = parent ? parent : w.root();
  size_t before = host->children().size();
  w.BeginBuild();
  std::vector<GameObject*> made;
  try {
    Builder b(file, nullptr, isScene);
    if (isScene) {
      if (!j.is_object() || !j.contains("objects") || !j["objects"].is_array())
        throw DataError(file + ": a scene needs an \"objects\" list");
      for (auto& oj : j["objects"]) made.push_back(b.Build(oj, parent, ""));
      b.RunFixups();
    } else {
      made.push_back(b.BuildTop(j, parent));
    }
  } catch (const DataError& e) {
    Log::Error(e.what());
    DropNewChildren(host, before);
    w.EndBuild(nullptr);
    return nullptr;
  }
  w.EndBuild(nullptr);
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
  GameObject* host = p ? p : w.root();
  size_t before = host->children().size();
  w.BeginBuild();
  GameObject* o = nullptr;
  try {
    Builder b(templatePath + ".json", nullptr, false);
    o = b.BuildTop(*j, p);
  } catch (const DataError& e) {
    Log::Error(e.what());
    DropNewChildren(host, before);
    w.EndBuild(nullptr);
    return nullptr;
  }
  o->SetTemplatePath(templatePath);
  w.NotifyCreate(o, templatePath);
  w.EndBuild(o);
  return o;
}

bool SceneIO::LoadScene(const std::string& sceneName) {
  std::string path = "Scenes/" + sceneName;
  auto text = Resources::ReadText(path);
  if (!text) {
    Log::Error("cannot load scene " + path);
    return false;
  }
  return BuildFromText(*text, path + ".json", nullptr, true) != nullptr;
}

json SceneIO::Save(const GameObject* o, const GameObject* root) {
  SaveContext ctx;
  ctx.pathOf = [root](const GameObject* x) { return RelPath(x, root); };
  json j{{"name", o->name()}};
  if (!o->activeSelf()) j["active"] = false;
  const Transform& t = o->transform();
  if (!(t.localPosition() == Vec3{})) j["position"] = Codec<Vec3>::Write(t.localPosition(), ctx);
  Vec3 e = t.localEulerAngles();
  if (!(e == Vec3{})) j["rotation"] = Codec<Vec3>::Write(e, ctx);
  if (!(t.localScale() == Vec3::One())) j["scale"] = Codec<Vec3>::Write(t.localScale(), ctx);
  json comps = json::array();
  for (auto& c : o->components()) {
    if (c->destroyed() || !c->type()) continue;
    json cj{{"type", c->type()->name}};
    if (!c->enabled()) cj["enabled"] = false;
    for (const TypeInfo* ti = c->type(); ti; ti = ti->base())
      for (auto& f : ti->fields) cj[f.name] = f.write(*c, ctx);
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
  for (GameObject* o : root->children()) objs.push_back(Save(o, root));
  return json{{"objects", objs}};
}

void SceneIO::ClearCache() {
  if (World::Exists()) cache().clear();
}

}  // namespace vt
