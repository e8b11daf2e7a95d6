// The window run: an SDL2 window with OpenGL ES 3.0, mouse and touch into the
// pointer path, the audio device once the first frame is up, and the frame
// loop on the wall clock. With a script (no --headless) the script plays in
// the window instead, on the headless runner's virtual clock, every frame drawn.
#pragma once

#include <chrono>
#include <functional>

#include "platform/backend/headless/headless_app.h"

namespace vt {

class SdlWindow;
struct StartSteps;
namespace render {
class Renderer;
}

class SdlApp {
 public:
  explicit SdlApp(AppOptions o) : opt_(std::move(o)) {}

  // Runs once log lines reach standard error, before anything is made.
  std::function<void()> onStart;
  // Wires the headless app that plays a script in the window, as the
  // headless run would be wired (mixer, trace, hooks).
  std::function<void(HeadlessApp&)> wireScript;

  // Opens the window and runs until it is closed, --frames N are shown or
  // the script ends. The exit status: 0, 1 when the window, the renderer or
  // the scene could not start, or the script run's own status.
  int Run();

 private:
  int RunScript(SdlWindow& window, render::Renderer& renderer);
  int RunLoop(SdlWindow& window, StartSteps& steps);
  // Starts the renderer at the window's drawable size; false with a log line.
  static bool StartRenderer(SdlWindow& window, render::Renderer& renderer);
  // The same, with the programs kept in the data folder by an earlier start.
  static bool StartWithKeptPrograms(SdlWindow& window, render::Renderer& renderer);

  AppOptions opt_;
};

}  // namespace vt
