// The floor for start-up: a bare SDL2 + GLES 3.0 window that clears, presents
// once and exits, with none of the engine. startup_bench compares the toy to it.
// With --report it prints the milliseconds from process start to that first swap.
#include <GLES3/gl3.h>
#include <SDL.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

double NowMs(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Process start on CLOCK_BOOTTIME, from /proc/self/stat field 22 (clock ticks
// since boot, so only 10 ms fine). Negative when it cannot be read.
double ProcessStartBootMs() {
  std::FILE* f = std::fopen("/proc/self/stat", "r");
  if (!f) return -1;
  char buf[1024];
  size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  buf[n] = '\0';
  // The command name (field 2) may hold spaces and parentheses: count from the last ')'.
  const char* p = std::strrchr(buf, ')');
  if (!p) return -1;
  int field = 2;
  for (++p; *p && field < 22; ++p)
    if (*p == ' ') ++field;
  if (field != 22) return -1;
  unsigned long long ticks = std::strtoull(p, nullptr, 10);
  long hz = sysconf(_SC_CLK_TCK);
  return hz > 0 ? double(ticks) * 1e3 / double(hz) : -1;
}

// A parent that wants sub-tick precision hands over its spawn instant on CLOCK_MONOTONIC.
double MsSinceStart() {
  if (const char* t0 = std::getenv("VANTOR_SPAWN_MONO_NS")) {
    char* end = nullptr;
    unsigned long long ns = std::strtoull(t0, &end, 10);
    if (end && *end == '\0' && ns > 0) return NowMs(CLOCK_MONOTONIC) - double(ns) / 1e6;
  }
  double start = ProcessStartBootMs();
  return start >= 0 ? NowMs(CLOCK_BOOTTIME) - start : -1;
}

}  // namespace

int main(int argc, char** argv) {
  bool report = false;
  // Anything else (a benchmark runner's flags) is ignored.
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--report") == 0) report = true;

  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "bare_gles_window: SDL video init failed: %s\n", SDL_GetError());
    return 1;
  }
  // The same framebuffer the toy asks for, so the two start the same driver path.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);

  SDL_Window* window = SDL_CreateWindow("bare_gles_window", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 540, 960,
                                        SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
  if (!window) {
    std::fprintf(stderr, "bare_gles_window: cannot create the window: %s\n", SDL_GetError());
    SDL_Quit();
    return 1;
  }
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (!context) {
    std::fprintf(stderr, "bare_gles_window: cannot create an OpenGL ES 3.0 context: %s\n", SDL_GetError());
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 1;
  }
  SDL_GL_MakeCurrent(window, context);

  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window, &w, &h);
  glViewport(0, 0, w, h);
  glClearColor(0.1f, 0.1f, 0.12f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  SDL_GL_SwapWindow(window);
  double ms = MsSinceStart();

  if (report) {
    if (ms >= 0)
      std::printf("first frame presented after %.3f ms\n", ms);
    else
      std::fprintf(stderr, "bare_gles_window: process start time unavailable\n");
  }
  SDL_GL_DeleteContext(context);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
