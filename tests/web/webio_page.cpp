// A page that checks the browser facilities in a real browser, one part a visit
// (?part=NAME): the data folder (write, a second tab, read back after a restart,
// a full quota), the Web Audio sink's ring and latency, and the text rasteriser.
// Each check lands in window.webio.checks; document.title becomes "webio: done"
// when the part has finished. webio_browser.py drives the visits.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/audio/audio_log.h"
#include "platform/audio/mixer.h"
#include "platform/backend/web/web_audio_sink.h"
#include "platform/backend/web/web_storage.h"
#include "platform/core/log.h"
#include "platform/storage/app_data.h"
#include "platform/ui/text_raster.h"

namespace {

const char* kFolder = "/home/web_user/.local/share/vantor";
constexpr size_t kMax = 1 << 20;

std::string JsonText(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

void Check(const std::string& name, bool ok, const std::string& detail = "") {
  const std::string js = "window.webio.checks.push({name:" + JsonText(name) + ",ok:" + (ok ? "true" : "false") +
                         ",detail:" + JsonText(detail) + "});";
  emscripten_run_script(js.c_str());
}

void Report(const std::string& key, double value) {
  const std::string js = "window.webio.values[" + JsonText(key) + "]=" + std::to_string(value) + ";";
  emscripten_run_script(js.c_str());
}

void Done() { emscripten_run_script("document.title='webio: done';"); }

// What each stored file holds in these checks: every byte value, in an order
// that depends on the file, so a swapped, cut or re-encoded file shows.
std::string Bytes(const std::string& name, int variant) {
  std::string b = "{\"file\":\"" + name + "\",\"variant\":" + std::to_string(variant) + "}\n";
  for (int i = 0; i < 256 * 3; ++i) b.push_back(static_cast<char>((i * 7 + name.size() * 13 + variant) & 0xFF));
  return b;
}
const char* kFiles[] = {"settings.json", "sizesettings.json", "imageData.dat"};

struct Page {
  std::string part;
  vt::AppData data;
  std::vector<std::string> logs;
  int polls = 0;
  int block = 0, fill = 0;  // the sound part's sizes, 0: the defaults
};
Page* g = nullptr;

bool LogHas(const std::string& part) {
  return std::any_of(g->logs.begin(), g->logs.end(),
                     [&](const std::string& l) { return l.find(part) != std::string::npos; });
}
int LogCount(const std::string& part) {
  return static_cast<int>(std::count_if(g->logs.begin(), g->logs.end(),
                                        [&](const std::string& l) { return l.find(part) != std::string::npos; }));
}

// Calls `then` once every save handed to IndexedDB has finished.
void AfterSaves(void (*then)()) {
  static void (*next)() = nullptr;
  next = then;
  emscripten_async_call(
      [](void*) {
        if (vt::web::StorageStatsNow().busy && ++g->polls < 500) return AfterSaves(next);
        next();
      },
      nullptr, 10);
}

// ---------------------------------------------------------------- the data folder

void WriteFiles(int variant) {
  for (const char* f : kFiles) g->data.Write(f, Bytes(f, variant), kMax);
}

void CheckFiles(const std::string& what, int variant) {
  for (const char* f : kFiles) {
    const auto r = g->data.Read(f, kMax);
    const std::string want = Bytes(f, variant);
    Check(what + ": " + f, r.status == vt::storage::ReadStatus::Ok && r.bytes == want,
          r.status != vt::storage::ReadStatus::Ok
              ? "not read: " + r.error
              : std::to_string(r.bytes.size()) + " bytes, " + (r.bytes == want ? "the same" : "different"));
  }
}

void NoTemporaries(const std::string& what) {
  const std::string js = "(function(){var n=0;FS.readdir('" + std::string(kFolder) +
                         "').forEach(function(f){if(f.indexOf('.tmp')>=0)++n;});return n;})()";
  const int n = emscripten_run_script_int(js.c_str());
  Check(what + ": no temporary file left in the folder", n == 0, std::to_string(n) + " left");
}

void Mounted(void*, vt::web::StorageAccess access) {
  using vt::web::StorageAccess;
  const std::string& part = g->part;
  g->data.SetFolder(kFolder);
  if (part == "write") {
    Check("write: the first tab holds the folder", access == StorageAccess::kWriter,
          vt::web::StorageAccessName(access));
    WriteFiles(1);
    NoTemporaries("write");
    AfterSaves([] {
      const auto st = vt::web::StorageStatsNow();
      Check("write: saved to IndexedDB without failure", st.saves >= 1 && st.failures == 0 && !st.busy,
            std::to_string(st.saves) + " saves, " + std::to_string(st.failures) + " failed");
      CheckFiles("write: read back in the same visit", 1);
      Done();  // the tab stays open, holding the folder, for the second tab
    });
  } else if (part == "second") {
    Check("second: another tab holds the folder", access == StorageAccess::kReadOnly,
          vt::web::StorageAccessName(access));
    CheckFiles("second: reads what the first tab saved", 1);
    const bool wrote = g->data.Write("settings.json", Bytes("settings.json", 2), kMax);
    Check("second: a write stays in this tab's memory", !wrote && g->data.readOnly(),
          wrote ? "written" : "kept in memory");
    const auto r = g->data.Read("settings.json", kMax);
    Check("second: this tab reads its own change", r.bytes == Bytes("settings.json", 2));
    Check("second: one log line says another tab holds the folder", LogCount("another tab holds") == 1,
          std::to_string(LogCount("another tab holds")) + " lines");
    AfterSaves([] {
      Check("second: nothing was saved from this tab", vt::web::StorageStatsNow().saves == 0);
      Done();
    });
  } else if (part == "read") {
    Check("read: the new visit holds the folder", access == StorageAccess::kWriter, vt::web::StorageAccessName(access));
    CheckFiles("read: after a restart, the first tab's files, byte for byte", 1);
    NoTemporaries("read");
    Done();
  } else if (part == "noidb") {
    // The page has made IndexedDB refuse to open, as some private windows do.
    Check("noidb: the folder is kept in memory", access == StorageAccess::kMemory, vt::web::StorageAccessName(access));
    Check("noidb: one log line says the storage cannot be opened", LogCount("cannot be opened") == 1,
          std::to_string(LogCount("cannot be opened")) + " lines");
    WriteFiles(5);
    CheckFiles("noidb: the toy goes on and reads its own files", 5);
    Check("noidb: nothing is handed to IndexedDB", vt::web::StorageStatsNow().saves == 0 && !g->data.readOnly());
    Done();
  } else if (part == "torn") {
    // New content for every file, and the driver closes the tab the moment this says done,
    // while the save is under way.
    WriteFiles(7);
    Check("torn: a save is under way as the tab closes", vt::web::StorageStatsNow().busy);
    Done();
  } else if (part == "whole") {
    // After that: every file from one save, the old one or the new one, byte for byte.
    int variant = 0;
    for (int v : {1, 7})
      if (g->data.Read("settings.json", kMax).bytes == Bytes("settings.json", v)) variant = v;
    Check("whole: settings.json is one save's content, whole", variant != 0);
    if (variant != 0) CheckFiles("whole: every file from that same save", variant);
    Report("variant", variant);
    Done();
  } else if (part == "nolocks") {
    // The page has taken Web Locks away, as an address that is not a secure context does.
    Check("nolocks: the tab writes, as on a file system without locks", access == StorageAccess::kWriter,
          vt::web::StorageAccessName(access));
    Check("nolocks: one log line says a second tab would not be kept out", LogCount("no Web Locks") == 1,
          std::to_string(LogCount("no Web Locks")) + " lines");
    Done();
  } else if (part == "quota") {
    // The page has made every IndexedDB put fail as a full disk does.
    WriteFiles(3);
    AfterSaves([] {
      static int first = 0;
      first = vt::web::StorageStatsNow().failures;
      g->data.Write("settings.json", Bytes("settings.json", 4), kMax);
      AfterSaves([] {
        const auto st = vt::web::StorageStatsNow();
        Check("quota: every save failed and was counted, the later one too",
              first >= 1 && st.failures > first && st.failures == st.saves,
              std::to_string(first) + " then " + std::to_string(st.failures) + " of " + std::to_string(st.saves) +
                  " saves failed");
        Check("quota: one log line for the full storage", LogCount("storage refused") == 1,
              std::to_string(LogCount("storage refused")) + " lines");
        Check("quota: the line names the browser's reason", LogHas("QuotaExceededError"));
        const auto r = g->data.Read("settings.json", kMax);
        Check("quota: the toy goes on with its newest content", r.bytes == Bytes("settings.json", 4));
        Done();
      });
    });
  }
}

// ---------------------------------------------------------------- the sound sink

vt::audio::Mixer* gMixer = nullptr;
vt::web::WebAudioSink* gSink = nullptr;

// The ring on its own, with the processor held off: what is written, refused,
// played and missed adds up, and a dry spell inserts silence without losing mix.
void RingChecks() {
  auto& sink = *gSink;
  emscripten_run_script("Module.vantorAudio.node.onaudioprocess = null;");
  const int rendered = sink.Pump();
  auto s = sink.StatsNow();
  Check("ring: a top-up fills it to its fill", rendered == 1024 && s.fill == 1024 && s.written == 1024,
        std::to_string(rendered) + " rendered, fill " + std::to_string(s.fill));
  Check("ring: the mixer rendered exactly what went in", gMixer->RenderedFrames() == s.written,
        std::to_string(gMixer->RenderedFrames()) + " vs " + std::to_string(s.written));
  Check("ring: a full ring renders nothing more", sink.Pump() == 0 && gMixer->RenderedFrames() == 1024);

  // A ramp written straight in: 1000 frames fit the 2048-frame ring beside the 1024, the rest is refused.
  const int refused = emscripten_run_script_int(
      "(function(){var A=Module.vantorAudio;A.pull(new Float32Array(1024),new Float32Array(1024),1024);"
      "var src=new Float32Array(2*3000);for(var i=0;i<3000;++i){src[2*i]=i+1;src[2*i+1]=-(i+1);}"
      "var before=A.overrunFrames;A.write(src,0,3000);return A.overrunFrames-before;})()");
  s = sink.StatsNow();
  Check("ring: frames beyond its room are refused and counted",
        refused == 3000 - 2048 && s.overrunFrames == refused && s.fill == 2048,
        std::to_string(refused) + " refused, fill " + std::to_string(s.fill));
  // Play 2048 + 512: the last 512 are silence, counted once as one short block.
  const int ok = emscripten_run_script_int(
      "(function(){var A=Module.vantorAudio;var L=new Float32Array(2560),R=new Float32Array(2560);"
      "var got=A.pull(L,R,2560);if(got!=2048)return 0;"
      "for(var i=0;i<2048;++i)if(L[i]!=i+1||R[i]!=-(i+1))return 0;"
      "for(var j=2048;j<2560;++j)if(L[j]!=0||R[j]!=0)return 0;return 1;})()");
  s = sink.StatsNow();
  Check("ring: a dry block plays what there was, then silence", ok == 1);
  Check("ring: the missing frames and the short block are counted", s.underrunFrames == 512 && s.underruns == 1,
        std::to_string(s.underrunFrames) + " frames, " + std::to_string(s.underruns) + " blocks");
  Check("ring: played + in the ring = taken in", s.played + s.fill == s.written,
        std::to_string(s.played) + " + " + std::to_string(s.fill) + " vs " + std::to_string(s.written));
  // After the dry spell the mix goes on from where it stopped: a top-up renders only what is missing.
  const int64_t mixBefore = gMixer->RenderedFrames();
  const int again = sink.Pump();
  Check("ring: after a dry spell the mix resumes without a skip",
        again == 1024 && gMixer->RenderedFrames() == mixBefore + 1024, std::to_string(again) + " rendered");
  emscripten_run_script(
      "(function(){var A=Module.vantorAudio;A.pull(new Float32Array(1024),new Float32Array(1024),1024);"
      "A.underrunFrames=0;A.underruns=0;A.node.onaudioprocess=A.process;})()");
}

double gStart = 0;
int gFill = 0;
bool gTapped = false;

void AudioFrame() {
  gSink->Pump();
  const auto s = gSink->StatsNow();
  const double now = emscripten_get_now();
  if (!s.running) {
    if (now - gStart > 20000) {
      Check("audio: the context runs after a click", false, "still suspended");
      emscripten_cancel_main_loop();
      Done();
    }
    return;
  }
  if (gStart <= 0 || !gTapped) {
    if (gStart <= 0 || now - gStart < 3000) {  // a few seconds of steady play first
      if (gStart <= 0) gStart = now;
      return;
    }
    gSink->MarkTap();
    gTapped = true;
    gStart = now;
    return;
  }
  if (s.tapDelayMs < 0 && now - gStart < 5000) return;
  Check("audio: the context plays at the mixer's rate", s.sampleRate == 48000, std::to_string(s.sampleRate));
  Check("audio: the processor plays from the ring", s.played > 0, std::to_string(s.played) + " frames");
  Check("audio: a tap's first frame was heard", s.tapDelayMs > 0, std::to_string(s.tapDelayMs) + " ms");
  Check("audio: played + in the ring = taken in", s.played + s.fill == s.written);
  Report("tapDelayMs", s.tapDelayMs);
  Report("fillMs", 1000.0 * gFill / 48000);
  Report("blockMs", 1000.0 * s.blockFrames / 48000);
  Report("baseLatencyMs", 1000 * s.baseLatency);
  Report("outputLatencyMs", 1000 * s.outputLatency);
  Report("underrunFrames", static_cast<double>(s.underrunFrames));
  Report("underruns", static_cast<double>(s.underruns));
  Report("playedFrames", static_cast<double>(s.played));
  emscripten_cancel_main_loop();
  Done();
}

// A browser without Web Audio, and one that will not play at the mixer's rate:
// one log line each, the sink stays closed and a top-up renders nothing.
void SilentPart() {
  struct Case {
    const char* name;
    const char* patch;  // run before the sink opens
    const char* says;
  };
  const Case cases[] = {
      {"no Web Audio", "window.AudioContext = undefined; window.webkitAudioContext = undefined;",
       "this browser has no Web Audio"},
      {"another rate",
       "window.AudioContext = class extends window.RealAudioContext {"
       "  constructor(o) { super(Object.assign({}, o, {sampleRate: 44100})); } };",
       "plays at 44100 Hz"},
  };
  emscripten_run_script("window.RealAudioContext = window.AudioContext;");
  vt::audio::Mixer mixer;
  for (const Case& c : cases) {
    emscripten_run_script("window.AudioContext = window.RealAudioContext;");
    emscripten_run_script(c.patch);
    const size_t before = g->logs.size();
    vt::web::WebAudioSink sink;
    const bool open = sink.Open(mixer);
    const bool said =
        std::any_of(g->logs.begin() + static_cast<long>(before), g->logs.end(), [&](const std::string& l) {
          return l.find("running silent") != std::string::npos && l.find(c.says) != std::string::npos;
        });
    Check(std::string("silent: ") + c.name + ": not opened, one log line says why",
          !open && said && g->logs.size() == before + 1, g->logs.size() > before ? g->logs.back() : "no line");
    Check(std::string("silent: ") + c.name + ": a top-up renders nothing",
          sink.Pump() == 0 && !sink.StatsNow().open && mixer.RenderedFrames() == 0);
  }
  Done();
}

void AudioPart() {
  gMixer = new vt::audio::Mixer();
  gSink = new vt::web::WebAudioSink();
  vt::web::WebAudioSink::Options o;
  o.blockFrames = 256;
  o.fillFrames = 1024;
  o.capacityFrames = 2048;
  const bool open = gSink->Open(*gMixer, o);
  Check("ring: the sink opens", open);
  if (!open) return Done();
  if (g->block == 0) RingChecks();  // once, in the visit at the default sizes
  gSink->Close();
  // The real thing, at the default sizes: the driver clicks the page to start the context.
  // At the default sizes unless the page asks for others (?block=N&fill=N).
  vt::web::WebAudioSink::Options real;
  if (g->block > 0) real.blockFrames = g->block;
  if (g->fill > 0) real.fillFrames = g->fill;
  gFill = std::max(real.fillFrames, real.blockFrames);
  Check("audio: opens again at block " + std::to_string(real.blockFrames) + ", fill " + std::to_string(gFill),
        gSink->Open(*gMixer, real));
  gStart = emscripten_get_now();
  emscripten_run_script("window.webio.waitingForClick = true;");
  emscripten_set_main_loop(AudioFrame, 0, 0);
}

// ---------------------------------------------------------------- text

int Coverage(const vt::ui::RasterText& t) {
  int n = 0;
  for (size_t i = 3; i < t.rgba.size(); i += 4) n += t.rgba[i] > 0;
  return n;
}

void TextPart() {
  vt::ui::TextRaster raster("/content");
  vt::ui::TextStyle st;
  st.sizePx = 32;
  st.color = {1.0f, 0.0f, 1.0f, 1.0f};  // whole bytes, so blending cannot round them
  const auto one = raster.Render("Vantor", st);
  const auto m = raster.Measure("Vantor", st);
  Check("text: a run is drawn", !one.Empty() && Coverage(one) > 0,
        std::to_string(one.w) + "x" + std::to_string(one.h) + ", " + std::to_string(Coverage(one)) + " inked pixels");
  Check("text: the raster has the measured size",
        one.w == m.w && one.h == m.h && static_cast<int>(one.rgba.size()) == 4 * one.w * one.h,
        std::to_string(one.w) + "x" + std::to_string(one.h) + " vs " + std::to_string(m.w) + "x" + std::to_string(m.h));
  Check("text: its height is about a line at 32 px", one.h >= 32 && one.h <= 48, std::to_string(one.h));
  Check("text: its width is a few em for six letters", one.w >= 60 && one.w <= 180, std::to_string(one.w));
  Check("text: the baseline lies inside the raster", one.baseline > one.h / 2 && one.baseline < one.h,
        std::to_string(one.baseline));
  bool straight = true;
  for (size_t i = 0; i < one.rgba.size(); i += 4)
    if (one.rgba[i] != 255 || one.rgba[i + 1] != 0 || one.rgba[i + 2] != 255) straight = false;
  Check("text: straight alpha, every pixel carries the text colour", straight);

  const auto twice = raster.Render("VantorVantor", st);
  Check("text: two copies are twice as wide, give or take a pixel of ink", std::abs(twice.w - 2 * one.w) <= 3,
        std::to_string(twice.w) + " vs 2 x " + std::to_string(one.w));

  vt::ui::TextStyle outlined = st;
  outlined.outlinePx = 3;
  const auto out = raster.Render("Vantor", outlined);
  Check("text: an outline grows the raster by itself on every side",
        out.w >= one.w + 6 && out.h >= one.h + 6 && out.w <= one.w + 12 && out.h <= one.h + 12,
        std::to_string(out.w) + "x" + std::to_string(out.h));
  Check("text: an outline inks more pixels", Coverage(out) > Coverage(one));
  // A capital with an accent reaches above the ascent: its outline still adds the full
  // width above it (nothing is cut at the raster's top).
  auto inkRows = [](const vt::ui::RasterText& t) {
    int first = -1, last = -1;
    for (int y = 0; y < t.h; ++y)
      for (int x = 0; x < t.w; ++x)
        if (t.rgba[(static_cast<size_t>(y) * t.w + x) * 4 + 3] > 0) {
          if (first < 0) first = y;
          last = y;
          break;
        }
    return first < 0 ? 0 : last - first + 1;
  };
  const int tallFill = inkRows(raster.Render("\u01fa\u1e4e\u00c5", st));
  const int tallOutlined = inkRows(raster.Render("\u01fa\u1e4e\u00c5", outlined));
  Check("text: an outlined accent keeps its outline above it", tallOutlined >= tallFill + 2 * outlined.outlinePx,
        std::to_string(tallFill) + " inked rows, outlined " + std::to_string(tallOutlined));

  vt::ui::TextStyle wrapped = st;
  wrapped.wrap = true;
  wrapped.maxWidthPx = one.w + 4;
  const auto lines = raster.Measure("Vantor Vantor Vantor", wrapped);
  Check("text: wrapping at one word's width gives three lines", lines.lines.size() == 3 && lines.h > 2 * one.h,
        std::to_string(lines.lines.size()) + " lines, " + std::to_string(lines.h) + " px");

  const auto rich = raster.RenderRich("<b>Van</b>tor", st);
  Check("text: bold is wider than regular", rich.w > one.w, std::to_string(rich.w) + " vs " + std::to_string(one.w));

  vt::ui::TextStyle big = st;
  big.sizePx = 64;
  const auto large = raster.Render("Vantor", big);
  // Sizes for comparing with the desktop's rasteriser (printed by the driver).
  struct Sample {
    const char* key;
    const char* text;
    float px;
    bool bold;
    int outline;
  };
  const Sample samples[] = {{"regular32", "Vantor", 32, false, 0},
                            {"bold32", "Vantor", 32, true, 0},
                            {"outline32", "Vantor", 32, false, 3},
                            {"sentence24", "The quick brown fox jumps over the lazy dog", 24, false, 0},
                            {"label18", "Settings", 18, false, 0},
                            {"boldOutline48", "Henshin! 123", 48, true, 2}};
  for (const Sample& sm : samples) {
    vt::ui::TextStyle ss;
    ss.sizePx = sm.px;
    ss.bold = sm.bold;
    ss.outlinePx = sm.outline;
    const auto t = raster.Render(sm.text, ss);
    Report(std::string(sm.key) + ".w", t.w);
    Report(std::string(sm.key) + ".h", t.h);
    Report(std::string(sm.key) + ".baseline", t.baseline);
    Report(std::string(sm.key) + ".ink", Coverage(t));
  }

  // Chinese comes from the second face of the chain, a face inside a collection file.
  const auto han = raster.Render("\u53d8\u8eab Vantor", st);
  const auto runs = raster.Fonts().Itemize(vt::ui::DecodeUtf8("\u53d8\u8eab Vantor"), false);
  Check("text: Chinese is drawn from the collection's face",
        !han.Empty() && Coverage(han) > Coverage(one) && runs.size() == 2 && runs[0].face == 1 && runs[0].missing == 0,
        std::to_string(runs.size()) + " runs, " + std::to_string(Coverage(han)) + " inked pixels");
  Check("text: the collection's family name is read", raster.Fonts().FamilyName(1).find("WenQuanYi") == 0,
        raster.Fonts().FamilyName(1));
  Check("text: an empty text gives an empty raster", raster.Render("", st).Empty());

  // Broken font files: one log line that says why, nothing drawn, nothing read past the bytes.
  struct Broken {
    const char* name;
    const char* make;  // writes DIR/Fonts/DejaVuSans.ttf
    const char* says;
  };
  const Broken broken[] = {
      {"a file that is not a font", "FS.writeFile(D+'/Fonts/DejaVuSans.ttf','this is not a font file at all');",
       "cannot open font"},
      // Its table directory then points past the end of the file.
      {"a font file cut short",
       "var f=FS.readFile('/content/Fonts/DejaVuSans.ttf');"
       "FS.writeFile(D+'/Fonts/DejaVuSans.ttf',f.subarray(0,f.length>>1));",
       "damaged"},
  };
  int n = 0;
  for (const Broken& b : broken) {
    const std::string dir = "/broken" + std::to_string(n++);
    emscripten_run_script(("var D='" + dir + "';FS.mkdirTree(D+'/Fonts');" + b.make).c_str());
    const size_t before = g->logs.size();
    const auto drawn = vt::ui::TextRaster(dir).Render("Vantor", st);
    const bool said = std::any_of(g->logs.begin() + static_cast<long>(before), g->logs.end(),
                                  [&](const std::string& l) { return l.find(b.says) != std::string::npos; });
    Check(std::string("text: ") + b.name + " is refused with a log line and draws nothing", drawn.Empty() && said,
          std::to_string(g->logs.size() - before) + " lines");
  }

  Check("text: twice the size, about twice the raster",
        std::abs(large.w - 2 * one.w) <= 6 && std::abs(large.h - 2 * one.h) <= 6,
        std::to_string(large.w) + "x" + std::to_string(large.h));
  Done();
}

}  // namespace

int main(int argc, char** argv) {
  g = new Page;
  g->part = argc > 1 ? argv[1] : "";
  if (argc > 3) {
    g->block = std::atoi(argv[2]);
    g->fill = std::atoi(argv[3]);
  }
  vt::Log::AddSink([](vt::LogLevel, const std::string& text) {
    g->logs.push_back(text);
    std::printf("%s\n", text.c_str());
  });
  vt::ui::SetTextLogHook([](int, const std::string& text) { g->logs.push_back(text); });
  vt::audio::SetAudioLogHook([](int, const std::string& text) { g->logs.push_back(text); });
  if (g->part == "write" || g->part == "second" || g->part == "read" || g->part == "quota" || g->part == "noidb" ||
      g->part == "nolocks" || g->part == "torn" || g->part == "whole") {
    vt::web::MountStorage(kFolder, &Mounted, nullptr);
  } else if (g->part == "audio") {
    AudioPart();
  } else if (g->part == "silent") {
    SilentPart();
  } else if (g->part == "text") {
    TextPart();
  } else {
    Check("a known part", false, g->part);
    Done();
  }
  return 0;
}
