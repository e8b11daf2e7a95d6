// The toy's window in this process, on the benchmark's virtual display, with
// the instant each frame starts recorded: the real window backend (its frame
// loop, or a script played in the window), wired as the program wires it.
// The program's log lines go to a file instead of the benchmark's output.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/app_setup.h"
#include "platform/backend/sdl/sdl_app.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "temp_folder.h"

namespace vt::bench {

struct FrameStamp {
  double ms;       // steady clock, milliseconds
  uint64_t frame;  // the world's frame count as the frame starts
};

inline double SteadyMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Standard error into `file` while it lives.
class StderrTo {
 public:
  explicit StderrTo(const std::string& file) {
    std::fflush(stderr);
    saved_ = dup(2);
    int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) {
      dup2(fd, 2);
      close(fd);
    }
  }
  ~StderrTo() {
    std::fflush(stderr);
    if (saved_ >= 0) {
      dup2(saved_, 2);
      close(saved_);
    }
  }

 private:
  int saved_ = -1;
};

inline AppOptions WindowOptions(const std::string& dataDir) {
  AppOptions opt;
  opt.scene = "Main";
  opt.content = VANTOR_SOURCE_DIR "/content";
  opt.dataDir = dataDir;
  opt.seed = 3;
  return opt;
}

// The plain window loop on the Main scene for `frames` frames. From the frame
// after the first one presented, each frame's start is stamped and the loop no
// longer waits out the rest of a 60 Hz frame, so the stamps measure the work.
// Returns the program's exit status.
inline int RunWindowLoop(int frames, const std::string& logFile, std::vector<FrameStamp>& stamps) {
  AppOptions opt = WindowOptions(RunFolder());
  opt.frames = frames;
  SdlApp app(opt);
  int sink = -1;
  app.onStart = [&] {
    RouteLayerLogs();
    sink = Log::AddSink([&](LogLevel, const std::string& text) {
      if (text.rfind("first frame presented", 0) != 0 || !World::Exists()) return;
      World& w = World::Get();
      w.targetFrameRate = 1000000;
      w.AddPhase(FramePhase::Input, [&](float) { stamps.push_back({SteadyMs(), World::Get().frameCount()}); });
    });
  };
  int status = 0;
  {
    StderrTo quiet(logFile);
    status = app.Run();
  }
  Log::RemoveSink(sink);
  return status;
}

// A script played in the window (as `vantor --script FILE` without
// --headless), every frame's start stamped. Returns the run's exit status.
inline int RunWindowScript(const std::string& script, const std::string& dataDir, const std::string& shots,
                           const std::string& trace, const std::string& logFile, std::vector<FrameStamp>& stamps) {
  AppOptions opt = WindowOptions(dataDir);
  opt.script = script;
  opt.shots = shots;
  opt.trace = trace;
  SdlApp app(opt);
  app.onStart = RouteLayerLogs;
  app.wireScript = [&](HeadlessApp& headless) {
    WireHeadless(headless);
    auto ready = headless.onWorldReady;
    headless.onWorldReady = [&, ready](const AppOptions& o) {
      if (ready) ready(o);
      World::Get().AddPhase(FramePhase::Input, [&](float) {
        stamps.push_back({SteadyMs(), World::Get().frameCount()});
      });
    };
  };
  StderrTo quiet(logFile);
  return app.Run();
}

}  // namespace vt::bench
