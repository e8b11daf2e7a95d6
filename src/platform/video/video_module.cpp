// Opening the video module at the first clip, once per process.
#include "platform/video/video_module.h"

#include <dlfcn.h>

#include <atomic>
#include <filesystem>
#include <mutex>

// Defined where the decoder is linked in; null in the program, which opens the module.
extern "C" __attribute__((weak)) int vt_clip_decoder_interface();
extern "C" __attribute__((weak)) vt::video::ClipDecoder* vt_new_clip_decoder();

namespace vt::video {

namespace {

constexpr const char* kModuleFile = "vantor_video.so";

using NewDecoderFn = ClipDecoder* (*)();
using InterfaceFn = int (*)();

struct Module {
  std::once_flag once;
  NewDecoderFn make = nullptr;
  std::string why;  // why there is none, until it has been told once
  std::atomic<bool> opened{false};
  std::mutex mutex;
};

Module& TheModule() {
  static Module m;
  return m;
}

// "" when `path` is a module of this build; else why not.
std::string TryOpen(const std::string& path, Module& m) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* err = dlerror();
    return err ? err : "cannot be opened";
  }
  auto version = reinterpret_cast<InterfaceFn>(dlsym(handle, "vt_clip_decoder_interface"));
  auto make = reinterpret_cast<NewDecoderFn>(dlsym(handle, "vt_new_clip_decoder"));
  if (!version || !make || version() != kClipDecoderInterface) {
    dlclose(handle);
    return "is from another build of the program";
  }
  m.make = make;  // the handle stays open for the rest of the run
  m.opened = true;
  return "";
}

void Find(Module& m) {
  if (vt_new_clip_decoder && vt_clip_decoder_interface && vt_clip_decoder_interface() == kClipDecoderInterface) {
    m.make = vt_new_clip_decoder;
    return;
  }
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  std::string tried;
  for (const std::string& path : VideoModuleCandidates(ec ? std::string() : exe.string())) {
    if (!std::filesystem::exists(path, ec)) continue;
    std::string why = TryOpen(path, m);
    if (why.empty()) return;
    tried += (tried.empty() ? "" : "; ") + path + ": " + why;
  }
  m.why = "video: no video module (" + std::string(kModuleFile) + ")" +
          (tried.empty() ? " beside the program" : ": " + tried) + "; clips are skipped";
}

}  // namespace

std::vector<std::string> VideoModuleCandidates(const std::string& exePath) {
  if (exePath.empty()) return {};
  const std::filesystem::path dir = std::filesystem::path(exePath).parent_path();
  return {(dir / kModuleFile).string(), (dir.parent_path() / "lib" / "vantor" / kModuleFile).string()};
}

std::unique_ptr<ClipDecoder> NewClipDecoder(std::string& why) {
  Module& m = TheModule();
  std::call_once(m.once, [&m] { Find(m); });
  why.clear();
  if (m.make) return std::unique_ptr<ClipDecoder>(m.make());
  std::lock_guard lock(m.mutex);
  why.swap(m.why);  // told once; later clips are skipped without a line each
  return nullptr;
}

bool VideoModuleOpened() { return TheModule().opened; }

}  // namespace vt::video
