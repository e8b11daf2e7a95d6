// The headless runner's script: one command a line, carried out on a virtual
// clock of exactly 1/60 s per frame. Each line is traced as an `input` event
// once it has been carried out; a line that cannot be carried out stops the run.
//
// Pointer commands run their own frames: tap = press frame + release frame,
// press / move / release / up / hold-screen = one frame, drag = press, one move
// a frame over SECONDS, release. call, watch, toggle, slider and shot run none.
// Double quotes group words ("Main Camera"); '#' outside quotes starts a comment.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/registry.h"

namespace vt {

class Camera;

// How a runner reaches interface controls; the defaults use the UI layer
// (tests may put doubles in).
struct RunnerHooks {
  // Centre of the object's interface rectangle in screen pixels; false when it has none.
  std::function<bool(GameObject*, Vec2& screen)> interfaceCenter = DefaultInterfaceCenter;
  // Sets a toggle / slider as a user would (listeners run); false with `error` set otherwise.
  std::function<bool(GameObject*, bool on, std::string& error)> setToggle = DefaultSetToggle;
  std::function<bool(GameObject*, float value, std::string& error)> setSlider = DefaultSetSlider;

  static bool DefaultInterfaceCenter(GameObject* o, Vec2& screen);
  static bool DefaultSetToggle(GameObject* o, bool on, std::string& error);
  static bool DefaultSetSlider(GameObject* o, float value, std::string& error);
};

class ScriptRunner {
 public:
  static constexpr float kFrameSeconds = 1.0f / 60.0f;

  struct Options {
    std::string shotsDir = "shots";
    // Writes a PNG of the current frame; false when it could not.
    std::function<bool(const std::string& file)> shot;
  };

  explicit ScriptRunner(Options o) : opt_(std::move(o)) {}
  ScriptRunner() : ScriptRunner(Options{}) {}

  RunnerHooks hooks;  // this runner's way to the interface controls

  // Runs every line; 0 when all were carried out, else 2 with `error` set to
  // "line N: reason".
  int Run(const std::string& script);
  const std::string& error() const { return error_; }

  // One line (no newline). False with `reason` set when it cannot be carried out.
  bool RunLine(const std::string& line, std::string& reason);

  // Finds the object a REF names: "A/B", "@Type" or "@Type:Name".
  GameObject* Resolve(const std::string& ref, std::string& reason) const;
  // Where a tap on the object lands, in screen pixels.
  bool ScreenCenter(GameObject* o, Vec2& screen, std::string& reason) const;

  // Runs whole frames, checking watched fields after each.
  void Frames(int n);

 private:
  struct Token {
    std::string text;
    size_t start = 0;  // offset in the comment-free line
    bool quoted = false;
  };
  struct Watch {
    Ref<Component> component;
    const FieldInfo* field = nullptr;
    std::string name;  // "Component.field"
    json last;
  };

  static bool Tokenize(const std::string& line, std::vector<Token>& out, std::string& body, std::string& reason);
  bool Call(GameObject* o, const std::string& target, const std::string& argText, bool argQuoted, bool hasArg,
            std::string& reason);
  bool AddWatch(GameObject* o, const std::string& target, std::string& reason);
  bool FindComponent(GameObject* o, const std::string& typeName, Component*& out, std::string& reason) const;
  void CheckWatches();
  bool Shot(const std::string& name, std::string& reason);
  Camera* RequireCamera(std::string& reason) const;

  Options opt_;
  std::string error_;
  std::vector<Watch> watches_;
  Vec2 pointer_{};  // where the scripted pointer last was
  bool held_ = false;
};

}  // namespace vt
