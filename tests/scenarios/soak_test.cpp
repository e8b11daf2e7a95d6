// The monkey soak: a seeded stream of random taps, drags, calls and waits over
// the whole Main scene, through the real binary. In the test run it is small;
// scripts/soak runs it long (VANTOR_SOAK_EVENTS, VANTOR_SOAK_SEED) and reports
// the peak memory the run had reached after 1,000, 10,000, 100,000... events.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <thread>
#include <vector>

#include "platform/backend/headless/script_runner.h"
#include "scenarios/monkey.h"
#include "scenarios/run_vantor.h"

extern char** environ;

namespace vt::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const char* kContent = VANTOR_SOURCE_DIR "/content";

std::string Megabytes(long kb) {
  char b[32];
  std::snprintf(b, sizeof b, "%.1f MB", kb / 1024.0);
  return b;
}

long EnvNumber(const char* name, long fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::strtol(v, nullptr, 10) : fallback;
}

// The process's resident high-water mark so far, from /proc; 0 when it cannot be read.
long PeakResidentKb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return 0;
}

// Counts the `input` events the running binary has written to its trace so far:
// reads what was added since the last call, whole lines only.
struct TraceFollower {
  std::string path;
  std::streamoff offset = 0;
  std::string partial;
  long inputs = 0;

  void Poll() {
    std::ifstream in(path, std::ios::binary);
    if (!in) return;
    in.seekg(offset);
    std::string more((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    offset += std::streamoff(more.size());
    partial += more;
    size_t start = 0;
    for (size_t nl; (nl = partial.find('\n', start)) != std::string::npos; start = nl + 1)
      if (std::string_view(partial).substr(start, nl - start).find(",\"ev\":\"input\",") != std::string_view::npos)
        ++inputs;
    partial.erase(0, start);
  }
};

// What one run of the binary did, counted from its trace as it is read.
struct SoakRun {
  int status = -1;
  std::string err;
  long peakKb = 0;  // the process's peak resident memory over the whole run
  // {events carried out, the peak resident memory by then}, for each checkpoint the
  // run passed before its end.
  std::vector<std::pair<long, long>> checkpointsKb;
  int inputs = 0;
  long frames = 0;
  std::map<std::string, int> counts;  // "card", "insert", "change", "sound", "tried", "skipped", "error"
  std::string firstError;
};

SoakRun RunSoak(const std::string& script, uint32_t seed, const std::vector<long>& checkpoints = {}) {
  SoakRun r;
  const char* bin = VantorBinPath();
  if (!bin) {
    ADD_FAILURE() << "VANTOR_BIN is not set (run through ctest)";
    return r;
  }
  static int counter = 0;
  fs::path dir =
      fs::path(::testing::TempDir()) / ("vantor_soak_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
  fs::create_directories(dir);
  const std::string scriptFile = (dir / "script.txt").string(), trace = (dir / "trace.jsonl").string(),
                    errFile = (dir / "err").string();
  std::ofstream(scriptFile, std::ios::binary) << script;
  // A data folder of the run's own: stored settings from another run (or a
  // soak running beside it) would change what this one does.
  std::vector<std::string> args = {bin,          "--headless",
                                   "--script",   scriptFile,
                                   "--scene",    "Main",
                                   "--seed",     std::to_string(seed),
                                   "--content",  VANTOR_SOURCE_DIR "/content",
                                   "--trace",    trace,
                                   "--data-dir", (dir / "data").string()};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, bin, &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) {
    ADD_FAILURE() << "could not start " << bin;
    return r;
  }
  // While it runs, the trace tells how far it has got: the high-water mark is read
  // as each checkpoint is passed (a few lines late at most, the trace being buffered).
  int raw = 0;
  rusage use{};
  TraceFollower follower;
  follower.path = trace;
  size_t next = 0;
  pid_t ended = 0;
  while ((ended = wait4(pid, &raw, WNOHANG, &use)) == 0 || (ended < 0 && errno == EINTR)) {
    if (next < checkpoints.size()) {
      follower.Poll();
      while (next < checkpoints.size() && follower.inputs >= checkpoints[next]) {
        if (long kb = PeakResidentKb(pid)) r.checkpointsKb.push_back({checkpoints[next], kb});
        ++next;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (ended != pid) {
    ADD_FAILURE() << "lost the run of " << bin << ": " << std::strerror(errno);
    return r;
  }
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.peakKb = use.ru_maxrss;
  r.err = ReadAll(errFile);

  std::ifstream in(trace, std::ios::binary);
  for (std::string line; std::getline(in, line);) {
    json e = json::parse(line, nullptr, false);
    if (e.is_discarded()) {
      ADD_FAILURE() << "not JSON: " << line.substr(0, 200);
      break;
    }
    const std::string ev = e.value("ev", "");
    r.frames = e.value("frame", 0L);
    if (ev == "input") ++r.inputs;
    if (ev == "input" && e.value("line", "").rfind("try ", 0) == 0) ++r.counts["tried"];
    if (ev == "create" && e.value("template", "").rfind("Prefabs/Card/", 0) == 0) ++r.counts["card"];
    if (ev == "create" && e.value("template", "").rfind("Prefabs/Character/", 0) == 0) ++r.counts["change"];
    if (ev == "sound") ++r.counts["sound"];
    if (ev == "sound" && e.value("path", "") == "Audio/VantorDriver/Insert") ++r.counts["insert"];
    if (ev == "log" && e.value("text", "").rfind("try: skipped ", 0) == 0) ++r.counts["skipped"];
    if (ev == "log" && e.value("level", "") == "error") {
      if (!r.counts["error"]++) r.firstError = e.value("text", "");
    }
  }
  fs::remove_all(dir);
  return r;
}

TEST(MonkeySoak, TargetsComeFromTheWholeScene) {
  MonkeyTargets t = ReadMonkeyTargets(kContent);
  // The scene's own objects, its controls and every bound call in its event lists.
  EXPECT_GE(t.objects.size(), 100u);
  EXPECT_NE(std::find(t.objects.begin(), t.objects.end(), "Belt/Rig/Main/CardPos"), t.objects.end());
  EXPECT_EQ(std::find(t.objects.begin(), t.objects.end(), "CharPos/People"), t.objects.end())
      << "a template's copy can be destroyed by the toy";
  EXPECT_NE(std::find(t.draggers.begin(), t.draggers.end(), "Belt/Rig/Main/Sides/Left"), t.draggers.end());
  EXPECT_NE(std::find(t.toggles.begin(), t.toggles.end(), "Canvas/SettingsPanel/VideoToggle"), t.toggles.end());
  EXPECT_GE(t.cardIcons.size(), 20u);
  std::set<std::string> methods;
  for (auto& [target, method] : t.calls) methods.insert(method);
  // From the event lists, and from the overlays' clip events.
  for (const char* m : {"CardIniter.InitCard", "UIManager.TogglePanel", "VantorDriver.CloseDriver",
                        "VantorDriver.OpenDriver", "VantorEffect.CheckPos"})
    EXPECT_TRUE(methods.count(m)) << m;
  EXPECT_NE(std::find(t.calls.begin(), t.calls.end(),
                      std::pair<std::string, std::string>{"Canvas/RedHolder/RedOverlay", "VantorEffect.CheckPos"}),
            t.calls.end());
}

TEST(MonkeySoak, ScriptIsSeededValidAndCoversTheScene) {
  MonkeyTargets t = ReadMonkeyTargets(kContent);
  ASSERT_FALSE(t.objects.empty());
  const std::string a = MonkeyScript(t, 7, 5000);
  EXPECT_EQ(a, MonkeyScript(t, 7, 5000));
  EXPECT_NE(a, MonkeyScript(t, 8, 5000));
  std::string error;
  ASSERT_EQ(ScriptRunner::Check(a, error), 0) << error;

  // Exactly the events asked for, each of the commands it uses, every bound call.
  std::istringstream in(a);
  int events = 0;
  std::map<std::string, int> commands;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    ++events;
    if (line.rfind("try ", 0) == 0) {
      line = line.substr(4);
      ++commands["try"];
      EXPECT_TRUE(line.rfind("tap ", 0) == 0 || line.rfind("press ", 0) == 0 || line.rfind("drag ", 0) == 0) << line;
    }
    ++commands[line.substr(0, line.find(' '))];
  }
  EXPECT_EQ(events, 5000);
  for (const char* c : {"tap", "press", "move", "release", "up", "drag", "tap-screen", "hold-screen", "call", "toggle",
                        "wait", "frames"})
    EXPECT_GT(commands[c], 0) << c;
  // Every press on an object is tried: one the toy has hidden or covered by then is skipped.
  EXPECT_EQ(commands["try"], commands["tap"] + commands["press"] + commands["drag"]);
  for (auto& [target, method] : t.calls)
    EXPECT_NE(a.find("call " + target + " " + method + "\n"), std::string::npos) << method;
  for (const std::string& icon : t.cardIcons) EXPECT_NE(a.find("tap " + icon + "\n"), std::string::npos) << icon;
}

TEST(MonkeySoak, EveryLineOverTheMainSceneIsCarriedOut) {
  const long events = EnvNumber("VANTOR_SOAK_EVENTS", 400);
  const uint32_t seed = uint32_t(EnvNumber("VANTOR_SOAK_SEED", 1));
  MonkeyTargets t = ReadMonkeyTargets(kContent);
  ASSERT_FALSE(t.objects.empty());
  const std::string script = MonkeyScript(t, seed, int(events));

  // The peak memory after a thousand events, after ten thousand, and so on: a run
  // whose memory levels off shows the same figure from one checkpoint to the next.
  std::vector<long> checkpoints;
  for (long n = 1000; n < events; n *= 10) checkpoints.push_back(n);
  SoakRun run = RunSoak(script, seed, checkpoints);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.find("runtime error"), std::string::npos) << run.err;
  EXPECT_EQ(run.inputs, events) << "every line carried out";
  EXPECT_EQ(run.counts["error"], 0) << run.firstError;
  // The monkey reaches the belt's road: cards made, pushed in and read, forms changed.
  EXPECT_GT(run.counts["card"], 0);
  EXPECT_GT(run.counts["insert"], 0);
  EXPECT_GT(run.counts["change"], 0);
  // Many objects it names are hidden most of the time, so many presses are
  // skipped; the rest reach what they name.
  EXPECT_GT(run.counts["tried"], run.counts["skipped"]);

  std::printf(
      "soak: seed %u, %d events carried out over %ld frames (%d of %d presses skipped); %d cards made, %d "
      "inserted, %d changes, %d sounds\n",
      seed, run.inputs, run.frames, run.counts["skipped"], run.counts["tried"], run.counts["card"],
      run.counts["insert"], run.counts["change"], run.counts["sound"]);
  std::string peaks;
  for (auto& [at, kb] : run.checkpointsKb) peaks += Megabytes(kb) + " after " + std::to_string(at) + " events, ";
  std::printf("soak: peak resident memory %s%s after all %ld\n", peaks.c_str(), Megabytes(run.peakKb).c_str(), events);
  // From each checkpoint to the end of the run: what a memory that levels off keeps near 0.
  for (auto& [at, kb] : run.checkpointsKb)
    std::printf("soak: from %ld events to all %ld: %+.1f%%\n", at, events, 100.0 * (run.peakKb - kb) / kb);
}

}  // namespace
}  // namespace vt::testing
