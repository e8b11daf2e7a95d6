// The headless runner's script: one command a line, carried out on a virtual
// clock of exactly 1/60 s per frame. Each line is traced as an `input` event
// once it has been carried out; a line that cannot be carried out stops the run.
//
// A press (tap, press, drag) must be one a user could make: on an object that
// is active and that the pointer routing would hand the press to; any other is
// refused, unless the line is tried (`try tap REF`), which skips it instead.
//
// Pointer commands run their own frames: tap = press frame + release frame,
// press / move / release / up / hold-screen = one frame, drag = press, one move
// a frame over SECONDS, release. call, watch, toggle, slider, shot and clip run none.
// Double quotes group words ("Main Camera"); '#' outside quotes starts a comment.
//
// The commands are one table (script_runner.cpp): a row gives a command's name,
// its arguments (from which its usage line is made) and the member that runs it.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/registry.h"

namespace vt {

class Camera;

// How a runner reaches interface controls; the defaults use the UI layer
// (tests may put doubles in).
struct RunnerHooks {
  // Center of the object's interface rectangle in screen pixels; false when it has none.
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

  // What a script may ask for. Anything beyond is refused as the line's error,
  // so a typo cannot hang a run or eat the machine's memory.
  static constexpr double kMaxSeconds = 4 * 3600.0;       // a wait or a drag: four hours at most
  static constexpr long long kMaxFrames = 4 * 3600 * 60;  // the same as a frame count
  static constexpr double kMaxDistance = 1e6;             // a drag's DX, DY (world units), a screen X, Y (pixels)
  static constexpr size_t kMaxScriptBytes = size_t(32) << 20;
  static constexpr size_t kMaxLineBytes = size_t(64) << 10;
  static constexpr size_t kMaxEcho = 80;  // bytes of script text quoted in an error

  struct Options {
    std::string shotsDir = "shots";
    std::string clipsDir;  // "" the user's videos folder (DefaultClipFolder)
    // Writes a PNG of the current frame; false when it could not.
    std::function<bool(const std::string& file)> shot;
    // True while the next frame must wait for a step outside the run (a
    // browser decoding a picture): Next then runs nothing, and the virtual
    // clock holds. Unset, nothing ever waits.
    std::function<bool()> hold;
    // Called once before a `shot` line in a stepped run: the host asks for what the
    // frame shows (a browser's pictures), and the shot waits on `hold` as a frame does.
    std::function<void()> readyShot;
  };

  // One argument of a line: its text as written (quotes removed) and, for the
  // numeric kinds, the value read and checked.
  struct Arg {
    std::string text;
    bool quoted = false;
    double number = 0;
    long long count = 0;
  };
  struct Command;
  // A line taken apart and checked against its command's row. `command` is
  // null for a blank or comment-only line.
  struct Line {
    const Command* command = nullptr;
    std::vector<Arg> args;
  };

  explicit ScriptRunner(Options o) : opt_(std::move(o)) {}
  ScriptRunner() : ScriptRunner(Options{}) {}

  RunnerHooks hooks;  // this runner's way to the interface controls

  // Runs every line; 0 when all were carried out, else 2 with `error` set to
  // "line N: reason" (or the reason the script as a whole is refused).
  int Run(const std::string& script);
  const std::string& error() const { return error_; }

  // The same run a line at a time, for a host that must go back to its event
  // loop between lines (the web page). Start takes the script (false, with
  // error() set, when it is refused as a whole); each Next carries out one
  // line, or one frame of a `wait` or `frames` line (whose input event comes
  // after its last frame), and returns kMore while anything remains, then
  // Run's status.
  static constexpr int kMore = -1;
  bool Start(std::string script);
  int Next();

  // One line (no newline). False with `reason` set when it cannot be carried out.
  bool RunLine(std::string_view line, std::string& reason);

  // Reads every line as Run would, carrying out none (needs no World): 0, or 2
  // with `error` set as Run sets it for the first line it would refuse before running it.
  static int Check(std::string_view script, std::string& error);
  // Whether any line of the script is the command `command` (bad lines aside).
  static bool Uses(std::string_view script, std::string_view command);
  // Takes one line apart and checks its words against the command table.
  static bool ParseLine(std::string_view line, Line& out, std::string& reason);
  // Each command's usage line, in table order.
  static std::vector<std::string> UsageLines();

  // Finds the object a REF names: "A/B", "@Type" or "@Type:Name".
  GameObject* Resolve(const std::string& ref, std::string& reason) const;
  // Where a tap on the object lands, in screen pixels.
  bool ScreenCenter(GameObject* o, Vec2& screen, std::string& reason) const;

  // Runs whole frames, checking watched fields after each.
  void Frames(long long n);

 private:
  // The frames of a `wait` or `frames` line: run now, or, inside Next, left for
  // the following calls of Next.
  void RunOrDefer(long long n);
  struct Watch {
    Ref<Component> component;
    const FieldInfo* field = nullptr;
    std::string name;  // "Component.field"
    json last;
  };

  // Where a run is in its script: the lines not yet taken and the last one's number.
  bool shotReadied_ = false;  // readyShot has run for the `shot` line next
  struct Cursor {
    std::string_view rest;
    int number = 0;
    bool Open(std::string_view script, std::string& error);
    bool Take(std::string_view& line);
  };
  static std::string LineFault(std::string_view line);

  static const std::vector<Command>& Commands();
  // Splits a script into lines for `each` (text as written, no line end); false
  // with `error` set at the first line refused, by the limits or by `each`.
  static bool ForEachLine(std::string_view script,
                          const std::function<bool(std::string_view line, std::string& reason)>& each,
                          std::string& error);

  // The commands, one member a row.
  bool Wait(const Line& l, std::string& reason);
  bool FrameCount(const Line& l, std::string& reason);
  bool Tap(const Line& l, std::string& reason);
  bool Press(const Line& l, std::string& reason);
  bool Move(const Line& l, std::string& reason);
  bool TapScreen(const Line& l, std::string& reason);
  bool HoldScreen(const Line& l, std::string& reason);
  bool Release(const Line& l, std::string& reason);
  bool Drag(const Line& l, std::string& reason);
  bool CallCommand(const Line& l, std::string& reason);
  bool Toggle(const Line& l, std::string& reason);
  bool Slider(const Line& l, std::string& reason);
  bool WatchCommand(const Line& l, std::string& reason);
  bool ShotCommand(const Line& l, std::string& reason);
  bool ClipCommand(const Line& l, std::string& reason);
  // `try` runs a tap, press or drag, skipping it (with a log line) when the
  // press cannot reach its object; any other refusal still stops the run.
  bool Try(const Line& l, std::string& reason);
  static bool IsPress(const Command& c);

  // Presses at the object's tap point; `release` lifts on the next frame.
  // Refused when the object is inactive or the press there would reach another.
  bool PressAt(const std::string& ref, bool release, std::string& reason);
  bool Reachable(GameObject* o, Vec2 at, std::string& reason);
  void PressScreen(Vec2 at, bool release);
  bool Call(GameObject* o, const std::string& target, const std::string& argText, bool argQuoted, bool hasArg,
            std::string& reason);
  bool AddWatch(GameObject* o, const std::string& target, std::string& reason);
  bool FindComponent(GameObject* o, const std::string& typeName, Component*& out, std::string& reason) const;
  void CheckWatches();
  bool Shot(const std::string& name, std::string& reason);
  // DIR/NAME (with `extension` added unless it ends so), or "" with `reason`
  // set when NAME is empty, absolute or climbs out with "..".
  static std::string InFolder(const std::string& dir, const std::string& name, const char* extension, const char* what,
                              std::string& reason);
  Camera* RequireCamera(std::string& reason) const;

  Options opt_;
  std::string error_;
  std::string script_;  // the script being run a line at a time
  Cursor cursor_;
  bool failed_ = false;
  bool deferFrames_ = false;     // inside Next: wait and frames leave their frames to it
  long long pendingFrames_ = 0;  // frames of the current line still to run
  std::string pendingLine_;      // that line, traced once they have run
  std::vector<Watch> watches_;
  Vec2 pointer_{};  // where the scripted pointer last was
  bool held_ = false;
  bool unreachable_ = false;  // the last press refused was refused as one a user could not make
};

}  // namespace vt
