// Picture decoding with libpng (after a look at the header) straight into GL's
// row order, premultiplication and the mip chain, on worker threads. The web build
// takes the browser's decoded pixels from the content store, on the calling thread.
#include "platform/render/picture_decoder.h"

#ifndef __EMSCRIPTEN__
#include <png.h>
#endif

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "platform/render/picture_header.h"

#ifdef __EMSCRIPTEN__
#include <fstream>

#include "platform/backend/web/web_assets.h"
#endif

namespace vt::render {

namespace {

// One row of the next level of premultiplied RGBA from two rows of this one
// (the same row twice at an odd bottom edge): each texel the mean of 2×2, an odd
// right edge folding in.
void HalveRow(const uint8_t* r0, const uint8_t* r1, int w, uint8_t* o, int nw) {
  // Texels with both neighbours need no clamping; their four channels are
  // summed at once in 16-bit lanes (at most 4 * 255 + 2, no lane overflows).
  const int inner = std::min(nw, w / 2);
  constexpr uint32_t kLow = 0x00ff00ffu, kRound = 0x00020002u;
  for (int x = 0; x < inner; ++x) {
    uint32_t t[4];
    std::memcpy(&t[0], r0 + size_t(x) * 8, 4);
    std::memcpy(&t[1], r0 + size_t(x) * 8 + 4, 4);
    std::memcpy(&t[2], r1 + size_t(x) * 8, 4);
    std::memcpy(&t[3], r1 + size_t(x) * 8 + 4, 4);
    uint32_t lo = kRound, hi = kRound;
    for (uint32_t v : t) lo += v & kLow, hi += (v >> 8) & kLow;
    const uint32_t mean = ((lo >> 2) & kLow) | (((hi >> 2) & kLow) << 8);
    std::memcpy(o + size_t(x) * 4, &mean, 4);
  }
  for (int x = inner; x < nw; ++x) {
    size_t x0 = size_t(std::min(2 * x, w - 1)) * 4, x1 = size_t(std::min(2 * x + 1, w - 1)) * 4;
    for (int k = 0; k < 4; ++k)
      o[size_t(x) * 4 + size_t(k)] = uint8_t((r0[x0 + k] + r0[x1 + k] + r1[x0 + k] + r1[x1 + k] + 2) / 4);
  }
}

// The next level whole. Built here rather than by the driver: a software driver
// builds its mipmap code on first use, a long stall in the frame that needs it.
void Halve(const uint8_t* src, int w, int h, uint8_t* dst, int nw, int nh) {
  for (int y = 0; y < nh; ++y)
    HalveRow(src + size_t(std::min(2 * y, h - 1)) * size_t(w) * 4,
             src + size_t(std::min(2 * y + 1, h - 1)) * size_t(w) * 4, w, dst + size_t(y) * size_t(nw) * 4, nw);
}

// In place, straight to premultiplied alpha: round(c * a / 255) in integers (the
// rounding never meets a tie, 255 being odd), a loop the compiler vectorises.
void Premultiply(uint8_t* p, size_t texels) {
  for (size_t i = 0; i < texels; ++i, p += 4) {
    unsigned a = p[3];
    for (int k = 0; k < 3; ++k) {
      unsigned t = p[k] * a + 128;
      p[k] = uint8_t((t + (t >> 8)) >> 8);
    }
  }
}

// Where each level goes in one buffer, the top level first.
std::vector<PictureLevel> LevelLayout(int w, int h, size_t& total) {
  std::vector<PictureLevel> all{{w, h, 0}};
  total = size_t(w) * size_t(h) * 4;
  while (all.back().w > 1 || all.back().h > 1) {
    PictureLevel next{std::max(1, all.back().w / 2), std::max(1, all.back().h / 2), total};
    total += size_t(next.w) * size_t(next.h) * 4;
    all.push_back(next);
  }
  return all;
}

// The chain holds levels `first` and below as `all` places them (offsets less
// that of level `first`), level `first` made and premultiplied: builds the levels
// below it and keeps those from `skipLevels` (at least `first`) down.
void FinishLevels(PictureBytes& chain, std::vector<PictureLevel> all, size_t first, int skipLevels,
                  DecodedPicture& out) {
  const size_t base = all[first].offset;
  for (size_t l = first + 1; l < all.size(); ++l) {
    const PictureLevel& a = all[l - 1];
    const PictureLevel& b = all[l];
    Halve(chain.data() + a.offset - base, a.w, a.h, chain.data() + b.offset - base, b.w, b.h);
  }
  out.levels.clear();
  // The skipped levels are made too (each level comes from the one above), then dropped.
  const size_t skip = std::max(first, size_t(std::clamp(skipLevels, 0, int(all.size()) - 1)));
  const size_t from = all[skip].offset - base;
  for (size_t l = skip; l < all.size(); ++l) out.levels.push_back({all[l].w, all[l].h, all[l].offset - base - from});
  if (from == 0)
    out.pixels = std::move(chain);
  else
    out.pixels.assign(chain.begin() + std::ptrdiff_t(from), chain.end());
}

// ---------------------------------------------------------------- libpng
#ifndef __EMSCRIPTEN__

// libpng reports faults by longjmp. The functions that call it make nothing with
// a destructor after their setjmp; the buffers come in from their caller.
struct PngRead {
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::FILE* file = nullptr;
  char error[160] = "";
};

void OnPngError(png_structp p, png_const_charp msg) {
  auto* r = static_cast<PngRead*>(png_get_error_ptr(p));
  std::snprintf(r->error, sizeof r->error, "%s", msg ? msg : "unreadable PNG data");
  png_longjmp(p, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}  // ancillary trouble (a colour profile...) changes no pixel

// Reads the header and asks libpng for 8-bit RGBA whatever the file holds.
// False with r.error set when the file is not a readable PNG.
bool ReadPngInfo(PngRead& r, int& w, int& h, bool& opaque, bool& interlaced) {
  if (setjmp(png_jmpbuf(r.png))) return false;
  png_init_io(r.png, r.file);
#if defined(PNG_IGNORE_ADLER32)
  // Each chunk's CRC already guards the compressed bytes; the stream's own sum
  // over the inflated ones would be a second pass over megabytes.
  png_set_option(r.png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
  png_read_info(r.png, r.info);
  png_uint_32 pw = 0, ph = 0;
  int depth = 0, colour = 0;
  int interlace = PNG_INTERLACE_NONE;
  png_get_IHDR(r.png, r.info, &pw, &ph, &depth, &colour, &interlace, nullptr, nullptr);
  interlaced = interlace != PNG_INTERLACE_NONE;
  const bool trns = png_get_valid(r.png, r.info, PNG_INFO_tRNS) != 0;
  opaque = !(colour & PNG_COLOR_MASK_ALPHA) && !trns;
  if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(r.png);
  if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(r.png);
  if (trns) png_set_tRNS_to_alpha(r.png);
  if (depth == 16) png_set_strip_16(r.png);
  if (!(colour & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(r.png);
  if (opaque) png_set_filler(r.png, 0xff, PNG_FILLER_AFTER);
  png_set_interlace_handling(r.png);
  png_read_update_info(r.png, r.info);
  w = int(pw);
  h = int(ph);
  if (png_get_rowbytes(r.png, r.info) != size_t(w) * 4) {
    std::snprintf(r.error, sizeof r.error, "unsupported PNG pixel layout");
    return false;
  }
  return true;
}

// Decodes every row into `rows` (which point wherever the caller wants each row).
bool ReadPngRows(PngRead& r, png_bytep* rows) {
  if (setjmp(png_jmpbuf(r.png))) return false;
  png_read_image(r.png, rows);
  return true;
}

// Reads the rows one by one and keeps only the level below the top. Rows come
// top first and the chain is bottom first: picture row p is chain row h-1-p, and
// each even chain row meets the odd one above it, read just before.
bool ReadPngHalved(PngRead& r, int w, int h, bool opaque, uint8_t* rowA, uint8_t* rowB, uint8_t* below) {
  if (setjmp(png_jmpbuf(r.png))) return false;
  const int nw = std::max(1, w / 2), nh = std::max(1, h / 2);
  uint8_t* above = rowA;
  uint8_t* row = rowB;
  for (int p = 0; p < h; ++p) {
    const int j = h - 1 - p;
    png_read_row(r.png, row, nullptr);
    if (!opaque) Premultiply(row, size_t(w));
    if (j % 2 == 0 && j / 2 < nh) HalveRow(row, j + 1 < h ? above : row, w, below + size_t(j / 2) * size_t(nw) * 4, nw);
    std::swap(above, row);
  }
  return true;
}
#endif  // __EMSCRIPTEN__

}  // namespace

void PrepareLevels(const uint8_t* rgba, int w, int h, int skipLevels, DecodedPicture& out) {
  out.w = w;
  out.h = h;
  size_t total = 0;
  std::vector<PictureLevel> all = LevelLayout(w, h, total);
  PictureBytes chain(total);
  const size_t row = size_t(w) * 4;
  // GL's first row is v = 0, the picture's bottom.
  for (int y = 0; y < h; ++y) std::memcpy(chain.data() + row * size_t(y), rgba + row * size_t(h - 1 - y), row);
  // Premultiplied, so filtering never bleeds the colour of transparent texels.
  Premultiply(chain.data(), size_t(w) * size_t(h));
  FinishLevels(chain, std::move(all), 0, skipLevels, out);
}

#ifdef __EMSCRIPTEN__
// The browser decodes the pictures (web_assets); the file here is a stand-in that holds
// the picture's PNG header, checked as on desktop before any pixel is asked for.
DecodedPicture DecodePictureFile(const std::string& path, int maxSide, int skipLevels) {
  DecodedPicture out;
  uint8_t head[PictureHeader::kPngBytes] = {};
  std::ifstream in(path, std::ios::binary);
  in.read(reinterpret_cast<char*>(head), sizeof head);
  const PictureHeader header = PictureHeader::ReadPng(head, size_t(in.gcount()));
  out.error = in.is_open() ? header.Check(maxSide) : "cannot open it";
  if (!out.error.empty()) return out;
  web::WebAssets* assets = web::WebAssets::Current();
  if (!assets) {
    out.error = "no content store is open";
    return out;
  }
  std::vector<uint8_t> rgba;
  int w = 0, h = 0;
  switch (assets->TakePicture(path, rgba, w, h, out.error)) {
    case web::WebAssets::Answer::Ready:
      out.error.clear();
      PrepareLevels(rgba.data(), w, h, skipLevels, out);
      break;
    case web::WebAssets::Answer::Pending:
      out.pending = true;
      out.w = header.w;
      out.h = header.h;
      break;
    default:
      break;
  }
  return out;
}
#else
DecodedPicture DecodePictureFile(const std::string& path, int maxSide, int skipLevels) {
  DecodedPicture out;
  PngRead r;
  r.file = std::fopen(path.c_str(), "rb");
  if (!r.file) {
    out.error = "cannot open " + path + ": " + std::strerror(errno);
    return out;
  }
  uint8_t head[PictureHeader::kPngBytes];
  const size_t got = std::fread(head, 1, sizeof head, r.file);
  out.error = PictureHeader::ReadPng(head, got).Check(maxSide);
  if (out.error.empty() && std::fseek(r.file, 0, SEEK_SET) != 0) out.error = "cannot read " + path;
  if (out.error.empty()) {
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &r, OnPngError, OnPngWarning);
    if (r.png) r.info = png_create_info_struct(r.png);
    if (!r.info) out.error = "out of memory for the PNG reader";
  }
  int w = 0, h = 0;
  bool opaque = false, interlaced = false;
  if (out.error.empty() && !ReadPngInfo(r, w, h, opaque, interlaced)) out.error = r.error;
  if (out.error.empty()) {
    size_t total = 0;
    std::vector<PictureLevel> all = LevelLayout(w, h, total);
    const size_t row = size_t(w) * 4;
    bool read = false;
    size_t first = 0;
    PictureBytes chain;
    if (skipLevels > 0 && all.size() > 1 && !interlaced) {
      // The top level is never kept: two rows of it at a time are enough.
      first = 1;
      chain.resize(total - all[1].offset);
      PictureBytes rows(row * 2);
      read = ReadPngHalved(r, w, h, opaque, rows.data(), rows.data() + row, chain.data());
    } else {
      chain.resize(total);
      // Rows land bottom first, where GL wants them: no flip afterwards.
      std::vector<png_bytep> rows(static_cast<size_t>(h));
      for (int y = 0; y < h; ++y) rows[size_t(y)] = chain.data() + row * size_t(h - 1 - y);
      read = ReadPngRows(r, rows.data());
      // Premultiplied, so filtering never bleeds the colour of transparent
      // texels; an opaque picture is its own premultiplied form.
      if (read && !opaque) Premultiply(chain.data(), size_t(w) * size_t(h));
    }
    if (read) {
      out.w = w;
      out.h = h;
      FinishLevels(chain, std::move(all), first, skipLevels, out);
    } else {
      out.error = r.error;
    }
  }
  if (r.png) png_destroy_read_struct(&r.png, r.info ? &r.info : nullptr, nullptr);
  std::fclose(r.file);
  return out;
}
#endif

// ---------------------------------------------------------------- the worker

PictureDecoder::PictureDecoder(DecodeFn decode) : decode_(decode ? decode : DecodePictureFile) {}

#if defined(VANTOR_NO_THREADS)

// One thread: a request waits in the queue until RunQueued (the frame loop's turn
// for background work) or a Take decodes it, on the caller's thread.
PictureDecoder::~PictureDecoder() = default;

void PictureDecoder::Request(const std::string& path, int maxSide, int skipLevels) {
  if (results_.count(path)) return;
  for (const Job& j : queue_)
    if (j.path == path) return;
  queue_.push_back({path, maxSide, skipLevels});
}

bool PictureDecoder::Pending(const std::string& path) const {
  return results_.count(path) ||
         std::any_of(queue_.begin(), queue_.end(), [&](const Job& j) { return j.path == path; });
}

DecodedPicture PictureDecoder::Take(const std::string& path, int maxSide, int skipLevels) {
  auto done = results_.find(path);
  if (done != results_.end()) {
    DecodedPicture out = std::move(done->second);
    results_.erase(done);
    finishedOrder_.erase(std::remove(finishedOrder_.begin(), finishedOrder_.end(), path), finishedOrder_.end());
    return out;
  }
  auto it = std::find_if(queue_.begin(), queue_.end(), [&](const Job& j) { return j.path == path; });
  Job job = it != queue_.end() ? *it : Job{path, maxSide, skipLevels};
  if (it != queue_.end()) queue_.erase(it);
  return decode_(job.path, job.maxSide, job.skipLevels);
}

std::vector<std::string> PictureDecoder::Finished() const { return finishedOrder_; }

void PictureDecoder::SetWorkers(int n) { wanted_ = std::clamp(n, 1, kMaxWorkers); }  // one thread all the same

size_t PictureDecoder::RunQueued(size_t maxJobs) {
  size_t n = 0;
  for (; n < maxJobs && !queue_.empty(); ++n) {
    Job job = std::move(queue_.front());
    queue_.pop_front();
    results_[job.path] = decode_(job.path, job.maxSide, job.skipLevels);
    finishedOrder_.push_back(job.path);
  }
  return n;
}

#else

size_t PictureDecoder::RunQueued(size_t) { return 0; }

PictureDecoder::~PictureDecoder() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
    queue_.clear();
  }
  wake_.notify_all();
  for (std::thread& t : workers_) t.join();
}

void PictureDecoder::SetWorkers(int n) {
  std::lock_guard<std::mutex> lock(mutex_);
  wanted_ = std::clamp(n, 1, kMaxWorkers);
}

// One more worker while the queue holds more than the idle ones can take.
void PictureDecoder::StartWorkerLocked() {
  if (int(workers_.size()) >= wanted_) return;
  if (workers_.size() > running_.size() && queue_.size() <= workers_.size() - running_.size()) return;
  workers_.emplace_back(&PictureDecoder::Run, this);
}

bool PictureDecoder::RunningLocked(const std::string& path) const {
  return std::find(running_.begin(), running_.end(), path) != running_.end();
}

void PictureDecoder::Request(const std::string& path, int maxSide, int skipLevels) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (RunningLocked(path) || results_.count(path)) return;
    for (const Job& j : queue_)
      if (j.path == path) return;
    queue_.push_back({path, maxSide, skipLevels});
    StartWorkerLocked();
  }
  wake_.notify_one();
}

bool PictureDecoder::Pending(const std::string& path) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (RunningLocked(path) || results_.count(path)) return true;
  return std::any_of(queue_.begin(), queue_.end(), [&](const Job& j) { return j.path == path; });
}

DecodedPicture PictureDecoder::Take(const std::string& path, int maxSide, int skipLevels) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!RunningLocked(path) && !results_.count(path)) {
    // Needed now: first in line, whether it was queued or not.
    auto it = std::find_if(queue_.begin(), queue_.end(), [&](const Job& j) { return j.path == path; });
    Job job = it != queue_.end() ? *it : Job{path, maxSide, skipLevels};
    if (it != queue_.end()) queue_.erase(it);
    queue_.push_front(job);
    StartWorkerLocked();
    wake_.notify_one();
  }
  done_.wait(lock, [&] { return results_.count(path) > 0; });
  DecodedPicture out = std::move(results_[path]);
  results_.erase(path);
  finishedOrder_.erase(std::remove(finishedOrder_.begin(), finishedOrder_.end(), path), finishedOrder_.end());
  return out;
}

std::vector<std::string> PictureDecoder::Finished() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return finishedOrder_;
}

void PictureDecoder::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return quit_ || !queue_.empty(); });
    if (quit_) return;
    Job job = std::move(queue_.front());
    queue_.pop_front();
    running_.push_back(job.path);
    lock.unlock();
    DecodedPicture d = decode_(job.path, job.maxSide, job.skipLevels);
    lock.lock();
    running_.erase(std::find(running_.begin(), running_.end(), job.path));
    results_[job.path] = std::move(d);
    finishedOrder_.push_back(job.path);
    done_.notify_all();
  }
}

#endif

}  // namespace vt::render
