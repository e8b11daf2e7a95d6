// The moment recorder: while it captures, the last seconds of the scene's
// picture (without the interface pass) and of the mix are kept, already
// encoded, in a bounded ring; a span of them can be written out as an MP4
// clip. The backend that captures installs one with Set; without one (or
// while capturing is off) nothing is kept and writing reports why.
#pragma once

#include <functional>
#include <string>

namespace vt {

struct ClipWriteResult {
  bool ok = false;
  std::string file;     // the clip written, on success
  std::string problem;  // one line saying what went wrong, on failure
  double seconds = 0;   // length of the clip written
};

class MomentRecorder {
 public:
  using Done = std::function<void(const ClipWriteResult&)>;

  virtual ~MomentRecorder() = default;

  // Off frees the ring at once and keeps nothing until switched on again.
  virtual void SetCapturing(bool on) = 0;
  virtual bool Capturing() const = 0;

  // The span held, in the world's clock (Time::time(), seconds since start);
  // false when nothing is held.
  virtual bool Held(double& from, double& to) const = 0;

  // Writes the picture and mix from `from` to `to` (world clock, clamped to
  // what is held) into `file` as MP4, atomically: the file appears whole or
  // not at all. `done` runs on the main thread between frames (at once in
  // the headless runner, whose writes are synchronous).
  virtual void WriteClip(double from, double to, const std::string& file, Done done) = 0;

  // The moment a clip should hold, marked by the toy when one ends (world
  // clock); the runner's `clip` writes it. False until one is marked.
  void SetMoment(double from, double to) {
    momentFrom_ = from;
    momentTo_ = to;
    hasMoment_ = true;
  }
  bool Moment(double& from, double& to) const {
    from = momentFrom_;
    to = momentTo_;
    return hasMoment_;
  }

  // Where the toy's save button writes; "" the user's videos folder
  // (DefaultClipFolder). The runner sets its --clips folder here.
  void SetClipFolder(const std::string& dir) { folder_ = dir; }
  const std::string& ClipFolder() const { return folder_; }

  static MomentRecorder* Get() { return current_; }
  static void Set(MomentRecorder* r) { current_ = r; }

 private:
  inline static MomentRecorder* current_ = nullptr;
  double momentFrom_ = 0, momentTo_ = 0;
  bool hasMoment_ = false;
  std::string folder_;
};

// The folder clips go to: "Vantor" in the user's videos folder, as
// `xdg-user-dir VIDEOS` names it (run directly, no shell), else ~/Videos/Vantor.
std::string DefaultClipFolder();

}  // namespace vt
