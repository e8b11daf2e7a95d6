// Clip playback cost: process CPU time (every thread: our decoding worker and,
// offscreen, the software GL driver) to decode and show one 720x1280 picture,
// beside the ffmpeg command decoding the same clip to nothing in the same run;
// the two ways to turn YUV into colour (our shader against libswscale to RGBA);
// and the memory a playing clip adds.
#include <GLES3/gl3.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio_source.h"
#include "platform/backend/sdl/sdl_window.h"
#include "platform/core/world.h"
#include "platform/render/renderer.h"
#include "platform/resources/resources.h"
#include "platform/video/video_player.h"
#include "platform/video/video_stream.h"

namespace {

using namespace vt;
using namespace vt::render;

constexpr double kRatioGoal = 1.3;
constexpr double kMemoryGoalMb = 30;

std::string Clip() { return std::string(VANTOR_SOURCE_DIR) + "/content/Video/VantorFinal.mp4"; }

double ProcessCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

double RssMb() {
  std::ifstream in("/proc/self/statm");
  long pages = 0, resident = 0;
  in >> pages >> resident;
  return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

struct Env {
  SdlWindow window;
  Renderer renderer;
  bool ok = false;
  Env() { ok = window.CreateOffscreen(540, 960) && renderer.Init(); }
};
// Kept to the end of the process: tearing the driver down at exit only adds noise.
Env& GetEnv() {
  static Env* env = new Env();
  return *env;
}

FrameDraws ClipFrame(const video::VideoFrame& f, uint64_t serial) {
  FrameDraws d;
  d.camera.orthoSize = 9.6f;
  d.videos.push_back({.source = 1, .serial = serial, .w = f.w, .h = f.h, .planes = f.data.data(), .bt709 = true});
  return d;
}

struct Figures {
  double oursMsPerFrame = 0;    // decode and show
  double decodeMsPerFrame = 0;  // decode alone
  double uploadMsPerFrame = 0;  // decode and upload the planes
  double emptyMsPerFrame = 0;   // a frame with nothing in it: what any frame costs the software driver
  double ffmpegMsPerFrame = 0;
  int frames = 0;  // pictures in the clip
} figures;

enum class Show { None, Upload, Draw };

// The renderer's upload of one picture's planes, alone: what showing costs the
// CPU where a GPU does the drawing.
void UploadPlanes(const video::VideoFrame& f) {
  static GLuint tex = 0;
  if (!tex) {
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, f.w, f.h * 3 / 2, 0, GL_RED, GL_UNSIGNED_BYTE, nullptr);
  }
  glBindTexture(GL_TEXTURE_2D, tex);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, f.w, f.h, GL_RED, GL_UNSIGNED_BYTE, f.Y());
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, f.h, f.w / 2, f.h / 2, GL_RED, GL_UNSIGNED_BYTE, f.U());
  glTexSubImage2D(GL_TEXTURE_2D, 0, f.w / 2, f.h, f.w / 2, f.h / 2, GL_RED, GL_UNSIGNED_BYTE, f.V());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glFinish();
}

// One pass over the whole clip; returns pictures shown.
int PlayThrough(Show show) {
  Env& env = GetEnv();
  video::VideoStream s(Clip());
  if (s.WaitPrepared() != video::VideoStream::Status::Ready) return 0;
  std::unique_ptr<video::VideoFrame> cur;
  int shown = 0;
  for (double t = 0; !s.Drained(); t += s.info().frameDuration) {
    if (!s.Advance(t, true, cur) || !cur) continue;
    ++shown;
    if (show == Show::Upload) UploadPlanes(*cur);
    if (show == Show::Draw) {
      env.renderer.Render(ClipFrame(*cur, uint64_t(shown)), 0, 0);
      glFinish();
    }
  }
  return shown;
}

void Decode(benchmark::State& state, Show show) {
  if (show != Show::None && !GetEnv().ok) {
    state.SkipWithError("no offscreen OpenGL ES 3 context");
    return;
  }
  double cpu = 0;
  int frames = 0;
  for (auto _ : state) {
    double c0 = ProcessCpuSeconds();
    frames += PlayThrough(show);
    cpu += ProcessCpuSeconds() - c0;
  }
  double ms = frames ? cpu * 1000 / frames : 0;
  figures.frames = frames / int(state.iterations());
  state.counters["cpu_ms_per_frame"] = ms;
  (show == Show::Draw     ? figures.oursMsPerFrame
   : show == Show::Upload ? figures.uploadMsPerFrame
                          : figures.decodeMsPerFrame) = ms;
}
void BM_DecodeOnly(benchmark::State& state) { Decode(state, Show::None); }
void BM_DecodeAndUpload(benchmark::State& state) { Decode(state, Show::Upload); }

void BM_EmptyFrame(benchmark::State& state) {
  Env& env = GetEnv();
  if (!env.ok) {
    state.SkipWithError("no offscreen OpenGL ES 3 context");
    return;
  }
  FrameDraws d;
  d.camera.orthoSize = 9.6f;
  double c0 = ProcessCpuSeconds();
  for (auto _ : state) {
    env.renderer.Render(d, 0, 0);
    glFinish();
  }
  figures.emptyMsPerFrame = (ProcessCpuSeconds() - c0) * 1000 / double(state.iterations());
  state.counters["cpu_ms_per_frame"] = figures.emptyMsPerFrame;
}
void BM_DecodeAndShow(benchmark::State& state) { Decode(state, Show::Draw); }

// The ffmpeg command decoding the same clip (pictures and sound) to nothing.
void BM_FfmpegNullDecode(benchmark::State& state) {
  double cpu = 0;
  int frames = 0;
  for (auto _ : state) {
    rusage before{}, after{};
    getrusage(RUSAGE_CHILDREN, &before);
    pid_t pid = fork();
    if (pid == 0) {
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      execlp("ffmpeg", "ffmpeg", "-nostdin", "-threads", "1", "-i", Clip().c_str(), "-f", "null", "-",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the ffmpeg command failed");
      return;
    }
    getrusage(RUSAGE_CHILDREN, &after);
    auto sec = [](const timeval& tv) { return double(tv.tv_sec) + double(tv.tv_usec) * 1e-6; };
    cpu += sec(after.ru_utime) - sec(before.ru_utime) + sec(after.ru_stime) - sec(before.ru_stime);
    frames += figures.frames;
  }
  if (figures.frames == 0) {
    state.SkipWithError("run after BM_DecodeOnly, which counts the clip's pictures");
    return;
  }
  figures.ffmpegMsPerFrame = cpu * 1000 / frames;
  state.counters["cpu_ms_per_frame"] = figures.ffmpegMsPerFrame;
  if (figures.decodeMsPerFrame > 0) {
    state.counters["decode_over_ffmpeg"] = figures.decodeMsPerFrame / figures.ffmpegMsPerFrame;
    state.counters["decode_goal_met"] = figures.decodeMsPerFrame / figures.ffmpegMsPerFrame <= kRatioGoal;
  }
  if (figures.uploadMsPerFrame > 0) {
    state.counters["decode_upload_over_ffmpeg"] = figures.uploadMsPerFrame / figures.ffmpegMsPerFrame;
    state.counters["decode_upload_goal_met"] = figures.uploadMsPerFrame / figures.ffmpegMsPerFrame <= kRatioGoal;
  }
  // Decoding plus what showing the picture adds to a frame (upload and the clip pass).
  if (figures.oursMsPerFrame > 0) {
    double ours = figures.oursMsPerFrame - figures.emptyMsPerFrame;
    state.counters["decode_show_ms"] = ours;
    state.counters["decode_show_over_ffmpeg"] = ours / figures.ffmpegMsPerFrame;
  }
}

// ---------------------------------------------------------------- YUV to colour, two ways

struct Picture {
  std::unique_ptr<video::VideoFrame> frame;
  Picture() {
    video::VideoStream s(Clip());
    if (s.WaitPrepared() == video::VideoStream::Status::Ready) s.Advance(1.0, true, frame);
  }
};
Picture& OnePicture() {
  static Picture p;
  return p;
}

// Planes straight into the single-channel texture; the shader converts.
void BM_ShowByShader(benchmark::State& state) {
  Env& env = GetEnv();
  video::VideoFrame* f = OnePicture().frame.get();
  if (!env.ok || !f) {
    state.SkipWithError("no context or no picture");
    return;
  }
  uint64_t serial = 0;
  double c0 = ProcessCpuSeconds();
  for (auto _ : state) {
    env.renderer.Render(ClipFrame(*f, ++serial), 0, 0);
    glFinish();
  }
  state.counters["cpu_ms_per_frame"] = (ProcessCpuSeconds() - c0) * 1000 / double(state.iterations());
}

// libswscale to RGBA on the CPU, then an RGBA texture drawn as a full-screen quad.
void BM_ShowBySwscale(benchmark::State& state) {
  Env& env = GetEnv();
  video::VideoFrame* f = OnePicture().frame.get();
  if (!env.ok || !f) {
    state.SkipWithError("no context or no picture");
    return;
  }
  SwsContext* sws = sws_getContext(f->w, f->h, AV_PIX_FMT_YUV420P, f->w, f->h, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr,
                                   nullptr, nullptr);
  std::vector<uint8_t> rgba(size_t(f->w) * f->h * 4);
  TextureId tex = env.renderer.CreateTexture(f->w, f->h, rgba.data());
  FrameDraws d;
  d.camera.orthoSize = 9.6f;
  d.ui.push_back({.tex = tex, .rect = {0, 0, 1080, 1920}});
  const uint8_t* src[3] = {f->Y(), f->U(), f->V()};
  const int srcStride[3] = {f->w, f->w / 2, f->w / 2};
  uint8_t* dst[1] = {rgba.data()};
  const int dstStride[1] = {f->w * 4};
  double c0 = ProcessCpuSeconds();
  for (auto _ : state) {
    sws_scale(sws, src, srcStride, 0, f->h, dst, dstStride);
    env.renderer.UpdateTexture(tex, f->w, f->h, rgba.data());
    env.renderer.Render(d, 0, 0);
    glFinish();
  }
  state.counters["cpu_ms_per_frame"] = (ProcessCpuSeconds() - c0) * 1000 / double(state.iterations());
  env.renderer.DestroyTexture(tex);
  sws_freeContext(sws);
}

// ---------------------------------------------------------------- memory

// A player in a world plays the clip through, drawn every frame; the resident
// memory at its highest, against before the player existed.
void BM_MemoryWhilePlaying(benchmark::State& state) {
  Env& env = GetEnv();
  if (!env.ok) {
    state.SkipWithError("no offscreen OpenGL ES 3 context");
    return;
  }
  double added = 0;
  for (auto _ : state) {
    World world;
    // The root and the audio system belong to the world.
    Resources::SetRoot(std::string(VANTOR_SOURCE_DIR) + "/content");
    AudioSystem::Get().deterministicLoads = true;
    env.renderer.Render(FrameDraws{}, 0, 0);
    double before = RssMb(), peak = before;
    {
      GameObject* o = world.CreateObject("Video");
      auto* p = o->AddComponent<VideoPlayer>();
      p->SetClip(VideoClip::Load("Video/VantorFinal"));
      p->Play();
      world.Frame();
      for (int i = 0; i < 400 && p->isPlaying(); ++i) {
        world.Frame();
        if (const video::VideoFrame* f = p->currentFrame()) env.renderer.Render(ClipFrame(*f, p->frameSerial()), 0, 0);
        glFinish();
        peak = std::max(peak, RssMb());
      }
      // The sound the mixer kept: one voice of the clip's length.
    }
    added = std::max(added, peak - before);
    world.Clear();
  }
  state.counters["rss_added_mb"] = added;
  state.counters["goal_met"] = added <= kMemoryGoalMb;
}

BENCHMARK(BM_DecodeOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_DecodeAndUpload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeAndShow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FfmpegNullDecode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ShowByShader)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ShowBySwscale)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MemoryWhilePlaying)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
