// The idle frame of the Main scene in the toy's window (513x912 on the
// benchmark's 1280x1024 virtual display) against the floor: the same window
// drawing one full-screen textured layer a frame, with nothing of the engine.
// Both run in this process in turn (toy, floor, toy, floor...) so machine
// load hits both alike; a frame is the time from one frame's start to the
// next's (events, logic, drawing, presenting), the toy's loop not waiting out
// its 60 Hz frame. The figures are medians over every frame measured.
#include <GLES3/gl3.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "child_process.h"
#include "goal_line.h"
#include "platform/backend/sdl/sdl_window.h"
#include "temp_folder.h"
#include "window_frames.h"
#include "xvfb_display.h"

namespace {

using namespace vt;
using namespace vt::bench;

constexpr double kRatioGoal = 1.3;
constexpr int kRounds = 5;
constexpr int kWarmFrames = 30;  // pictures still arriving, caches filling
constexpr int kFrames = 150;     // measured a round, each side

// Milliseconds between the starts of consecutive frames, the warm-up left out.
std::vector<double> Intervals(const std::vector<FrameStamp>& stamps) {
  std::vector<double> out;
  for (size_t i = kWarmFrames + 1; i < stamps.size(); ++i) out.push_back(stamps[i].ms - stamps[i - 1].ms);
  return out;
}

// ---------------------------------------------------------------- the floor

GLuint Compile(GLenum kind, const char* src) {
  GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  return s;
}

// One window like the toy's, one picture the window's size drawn over it with
// blending each frame, presented; `frames` frame starts stamped.
bool RunFloor(int frames, std::vector<FrameStamp>& stamps, int& w, int& h, std::string& problem) {
  SdlWindow window;
  if (!window.Create()) {
    problem = "the floor's window cannot open";
    return false;
  }
  window.DrawableSize(w, h);
  std::vector<uint8_t> px(size_t(w) * size_t(h) * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
      p[0] = uint8_t(x * 255 / w);
      p[1] = uint8_t(y * 255 / h);
      p[2] = uint8_t((x ^ y) & 0xff);
      p[3] = 255;
    }
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

  GLuint prog = glCreateProgram();
  GLuint vs = Compile(GL_VERTEX_SHADER,
                      "#version 300 es\n"
                      "layout(location=0) in vec2 pos;\n"
                      "out vec2 uv;\n"
                      "void main() { uv = pos * 0.5 + 0.5; gl_Position = vec4(pos, 0.0, 1.0); }\n");
  GLuint fs = Compile(GL_FRAGMENT_SHADER,
                      "#version 300 es\n"
                      "precision mediump float;\n"
                      "in vec2 uv; uniform sampler2D tex; out vec4 color;\n"
                      "void main() { color = texture(tex, uv); }\n");
  glAttachShader(prog, vs);
  glAttachShader(prog, fs);
  glLinkProgram(prog);
  GLint linked = 0;
  glGetProgramiv(prog, GL_LINK_STATUS, &linked);
  if (!linked) {
    problem = "the floor's shader did not link";
    return false;
  }
  const float quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
  GLuint vao = 0, vbo = 0;
  glGenVertexArrays(1, &vao);
  glBindVertexArray(vao);
  glGenBuffers(1, &vbo);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  glUseProgram(prog);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glViewport(0, 0, w, h);

  for (int i = 0; i < frames; ++i) {
    stamps.push_back({SteadyMs(), uint64_t(i + 1)});
    window.PollEvents([](const SDL_Event&) {});
    glClearColor(0.1f, 0.1f, 0.12f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    window.Present();
  }
  glDeleteBuffers(1, &vbo);
  glDeleteVertexArrays(1, &vao);
  glDeleteProgram(prog);
  glDeleteShader(vs);
  glDeleteShader(fs);
  glDeleteTextures(1, &tex);
  window.Destroy();
  return true;
}

// ---------------------------------------------------------------- the row

void BM_IdleFrameMainWindow(benchmark::State& state) {
  const XvfbDisplay& display = XvfbDisplay::Get();
  if (!display.UseHere()) {
    state.SkipWithError(display.problem().c_str());
    return;
  }
  TempFolder logs("vantor-idle-frame");
  std::string logFile = (logs.path() / "toy.log").string();
  std::vector<double> toy, floor;
  int windowW = 0, windowH = 0;  // the size both drew at
  for (auto _ : state) {
    std::vector<FrameStamp> toyStamps, floorStamps;
    // The first frame is presented before the stamps start; one more closes the last interval.
    int status = RunWindowLoop(kWarmFrames + kFrames + 2, logFile, toyStamps);
    if (status != 0 || toyStamps.size() < size_t(kWarmFrames + kFrames)) {
      state.SkipWithError(
          ("the toy's window run failed; see the log lines: " + Tail(vt::testing::ReadAll(logFile))).c_str());
      return;
    }
    std::string problem;
    if (!RunFloor(kWarmFrames + kFrames + 1, floorStamps, windowW, windowH, problem)) {
      state.SkipWithError(problem.c_str());
      return;
    }
    auto t = Intervals(toyStamps), f = Intervals(floorStamps);
    state.SetIterationTime(Median(t) / 1000.0);
    toy.insert(toy.end(), t.begin(), t.end());
    floor.insert(floor.end(), f.begin(), f.end());
  }
  double toyMs = Median(toy), floorMs = Median(floor), ratio = toyMs / floorMs;
  bool pass = ratio <= kRatioGoal;
  state.counters["toy_frame_ms"] = toyMs;
  state.counters["floor_frame_ms"] = floorMs;
  state.counters["toy_over_floor"] = ratio;
  state.counters["goal_ratio"] = kRatioGoal;
  state.counters["window_w"] = windowW;
  state.counters["window_h"] = windowH;
  char label[160];
  std::snprintf(label, sizeof label, "%s: %.2fx the one-layer floor, goal <= %.1fx; medians at %dx%d", Verdict(pass),
                ratio, kRatioGoal, windowW, windowH);
  state.SetLabel(label);
  PrintGoal({"idle frame, Main scene, window at " + std::to_string(windowW) + "x" + std::to_string(windowH),
             Fixed(toyMs, 1, " ms"), Fixed(floorMs, 1, " ms (one full-screen layer)"), Fixed(ratio, 2, "x"), "<= 1.3x",
             pass});
}

}  // namespace

BENCHMARK(BM_IdleFrameMainWindow)->UseManualTime()->Iterations(kRounds)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
