// The content store in a real browser: the page fetches the staged content by its
// manifest, then loads pictures and sounds through the engine's own web paths
// (DecodePictureFile, LoadClip) and posts what it got to the check's server, which
// compares it with the desktop's decode (tests/web/assets_check). Broken, missing and
// refused files are asked for among good ones; every log line is posted too.
#include <emscripten/emscripten.h>

#include <string>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_log.h"
#include "platform/backend/web/web_assets.h"
#include "platform/core/log.h"
#include "platform/render/picture_decoder.h"

namespace {

struct Ask {
  const char* name;  // what the result is posted as
  const char* path;  // under the content root
  bool picture;
};

// Good, bad, and good again: a failure must leave the store working.
const Ask kAsks[] = {
    {"png", "Image/Check/BodyPng.png", true},        // the PNG itself, decoded by the browser
    {"webp", "Image/Belt/Body.png", true},           // its web form
    {"ogg", "Audio/Check/SkillOgg.ogg", false},      // the Vorbis file itself
    {"m4a", "Audio/skill.ogg", false},               // its web form
    {"missing", "Image/Check/Missing.png", true},    // 404
    {"corrupt", "Image/Check/Corrupt.png", true},    // bytes that are no picture
    {"refused", "Image/Check/Refused.png", true},    // the connection is dropped
    {"badsound", "Audio/Check/Corrupt.ogg", false},  // bytes that are no sound
    {"after", "Image/UI/Play.png", true},            // a good one after the bad
    {"music", "Audio/Music/Neon Drive.ogg", false},  // long: decoded only when asked
};

const std::string kRoot = "/content";
vt::web::WebAssets* assets = nullptr;
std::string logText, progressText;
size_t next = 0;
int ticks = 0;
double started = 0, settled = -1;  // ms from start until nothing was on its way ahead

void Post(const std::string& name, const void* data, size_t size) {
  EM_ASM(
      {
        var body = HEAPU8.slice($1, $1 + $2);
        fetch('result/' + UTF8ToString($0), {method : 'POST', body : body});
      },
      name.c_str(), data, size);
}
void Post(const std::string& name, const std::string& text) { Post(name, text.data(), text.size()); }

void Tick(void*);

// One ask at a time; true when it is answered (posted).
bool Answer(const Ask& a) {
  const std::string file = kRoot + "/" + a.path;
  if (a.picture) {
    vt::render::DecodedPicture d = vt::render::DecodePictureFile(file, 4096, 0);
    if (d.pending) return false;
    if (!d.ok()) {
      Post(a.name, "error: " + d.error);
      return true;
    }
    std::string body = std::to_string(d.w) + " " + std::to_string(d.h) + "\n";
    body.append(reinterpret_cast<const char*>(d.pixels.data()), size_t(d.w) * size_t(d.h) * 4);
    Post(a.name, body);
    return true;
  }
  if (vt::web::WebAssets::SoundNotYet(file)) return false;
  auto clip = vt::audio::LoadClip(file);
  if (!clip) {
    Post(a.name, std::string("error: no clip"));
    return true;
  }
  std::string body = std::to_string(clip->Frames()) + " " + std::to_string(clip->Channels()) + "\n";
  body.append(reinterpret_cast<const char*>(clip->Samples()),
              size_t(clip->Frames()) * size_t(clip->Channels()) * sizeof(float));
  Post(a.name, body);
  return true;
}

void Tick(void*) {
  ++ticks;
  const bool ready = assets->Progress().firstReady;
  if (settled < 0 && ready && !assets->Busy()) settled = emscripten_get_now() - started;
  if (ready && next < std::size(kAsks) && Answer(kAsks[next])) ++next;
  if ((next == std::size(kAsks) && settled >= 0) || ticks > 6000) {
    Post("log", logText);
    Post("progress", progressText);
    Post("settled", std::to_string(settled));
    Post("done", next == std::size(kAsks) ? std::string("ok") : "timed out at " + std::string(kAsks[next].name));
    return;
  }
  emscripten_async_call(Tick, nullptr, 10);
}

}  // namespace

int main() {
  started = emscripten_get_now();
  vt::Log::AddSink([](vt::LogLevel, const std::string& text) { logText += text + "\n"; });
  vt::audio::SetAudioLogHook([](int, const std::string& text) { logText += text + "\n"; });
  assets = &vt::web::OpenContent(kRoot, "content/", [](const vt::web::AssetProgress& p) {
    progressText += std::to_string(p.firstDone) + " " + std::to_string(p.firstTotal) + " " +
                    (p.firstReady ? "ready " : "loading ") + std::to_string(emscripten_get_now() - started) + "\n";
  });
  emscripten_async_call(Tick, nullptr, 10);
  return 0;
}
