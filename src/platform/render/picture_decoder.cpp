// Picture decoding through SDL2_image (after a look at the header), the flip to GL's
// row order, premultiplication and the mip chain, on one worker thread. The web
// build decodes with stb_image on the calling thread (no SDL2 libraries there).
#include "platform/render/picture_decoder.h"

#if defined(__EMSCRIPTEN__)
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_THREAD_LOCALS
#include <stb/stb_image.h>

#include <fstream>
#include <iterator>
#else
#include <SDL.h>
#include <SDL_image.h>
#endif

#include <algorithm>
#include <cstring>

#include "platform/render/picture_header.h"

namespace vt::render {

namespace {

// The next level of premultiplied RGBA: each texel the mean of up to 2×2 (odd
// edges fold in). Built here rather than by the driver: a software driver builds
// its mipmap code on first use, a long stall in the frame that needs it.
void Halve(const uint8_t* src, int w, int h, uint8_t* dst, int nw, int nh) {
  for (int y = 0; y < nh; ++y) {
    const uint8_t* r0 = src + size_t(std::min(2 * y, h - 1)) * size_t(w) * 4;
    const uint8_t* r1 = src + size_t(std::min(2 * y + 1, h - 1)) * size_t(w) * 4;
    uint8_t* o = dst + size_t(y) * size_t(nw) * 4;
    for (int x = 0; x < nw; ++x, o += 4) {
      size_t x0 = size_t(std::min(2 * x, w - 1)) * 4, x1 = size_t(std::min(2 * x + 1, w - 1)) * 4;
      for (int k = 0; k < 4; ++k) o[k] = uint8_t((r0[x0 + k] + r0[x1 + k] + r1[x0 + k] + r1[x1 + k] + 2) / 4);
    }
  }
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

}  // namespace

void PrepareLevels(const uint8_t* rgba, int w, int h, int skipLevels, DecodedPicture& out) {
  out.w = w;
  out.h = h;
  out.levels.clear();
  const size_t row = size_t(w) * 4;
  // Every level's place first, so the chain lives in one buffer.
  std::vector<PictureLevel> all{{w, h, 0}};
  size_t total = row * size_t(h);
  while (all.back().w > 1 || all.back().h > 1) {
    PictureLevel next{std::max(1, all.back().w / 2), std::max(1, all.back().h / 2), total};
    total += size_t(next.w) * size_t(next.h) * 4;
    all.push_back(next);
  }
  const size_t skip = size_t(std::clamp(skipLevels, 0, int(all.size()) - 1));
  // The skipped levels are made too (each level comes from the one above), then dropped.
  std::vector<uint8_t> chain(total);
  // GL's first row is v = 0, the picture's bottom.
  for (int y = 0; y < h; ++y) std::memcpy(chain.data() + row * size_t(y), rgba + row * size_t(h - 1 - y), row);
  // Premultiplied, so filtering never bleeds the colour of transparent texels.
  Premultiply(chain.data(), size_t(w) * size_t(h));
  for (size_t l = 1; l < all.size(); ++l) {
    const PictureLevel& a = all[l - 1];
    const PictureLevel& b = all[l];
    Halve(chain.data() + a.offset, a.w, a.h, chain.data() + b.offset, b.w, b.h);
  }
  if (skip == 0) {
    out.pixels = std::move(chain);
    out.levels = std::move(all);
    return;
  }
  const size_t from = all[skip].offset;
  out.pixels.assign(chain.begin() + std::ptrdiff_t(from), chain.end());
  for (size_t l = skip; l < all.size(); ++l) out.levels.push_back({all[l].w, all[l].h, all[l].offset - from});
}

#if defined(__EMSCRIPTEN__)

DecodedPicture DecodePictureFile(const std::string& path, int maxSide, int skipLevels) {
  DecodedPicture out;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    out.error = "cannot open " + path;
    return out;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  out.error = PictureHeader::ReadPng(bytes.data(), bytes.size()).Check(maxSide);
  if (!out.error.empty()) return out;
  int w = 0, h = 0, n = 0;
  uint8_t* rgba = stbi_load_from_memory(bytes.data(), int(bytes.size()), &w, &h, &n, 4);
  if (!rgba) {
    out.error = stbi_failure_reason() ? stbi_failure_reason() : "cannot be decoded";
    return out;
  }
  bytes = {};
  PrepareLevels(rgba, w, h, skipLevels, out);
  stbi_image_free(rgba);
  return out;
}

#else

DecodedPicture DecodePictureFile(const std::string& path, int maxSide, int skipLevels) {
  DecodedPicture out;
  SDL_RWops* file = SDL_RWFromFile(path.c_str(), "rb");
  if (!file) {
    out.error = SDL_GetError();
    return out;
  }
  uint8_t head[PictureHeader::kPngBytes];
  const size_t got = SDL_RWread(file, head, 1, sizeof head);
  out.error = PictureHeader::ReadPng(head, got).Check(maxSide);
  if (!out.error.empty()) {
    SDL_RWclose(file);
    return out;
  }
  SDL_RWseek(file, 0, RW_SEEK_SET);
  SDL_Surface* raw = IMG_LoadPNG_RW(file);
  SDL_RWclose(file);
  // Most pictures decode as packed RGBA already: use them as they are, so a
  // full-screen picture is not held three times over while it loads.
  SDL_Surface* rgba = raw;
  if (raw && raw->format->format != SDL_PIXELFORMAT_RGBA32) {
    rgba = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
  }
  if (!rgba) {
    out.error = IMG_GetError();
    return out;
  }
  SDL_LockSurface(rgba);
  const uint8_t* pixels = static_cast<const uint8_t*>(rgba->pixels);
  // Surfaces may pad rows; pack them when they do.
  std::vector<uint8_t> packed;
  if (rgba->pitch != rgba->w * 4) {
    packed.resize(size_t(rgba->w) * size_t(rgba->h) * 4);
    for (int y = 0; y < rgba->h; ++y)
      std::memcpy(packed.data() + size_t(y) * size_t(rgba->w) * 4, pixels + size_t(y) * size_t(rgba->pitch),
                  size_t(rgba->w) * 4);
    pixels = packed.data();
  }
  PrepareLevels(pixels, rgba->w, rgba->h, skipLevels, out);
  SDL_UnlockSurface(rgba);
  SDL_FreeSurface(rgba);
  return out;
}

#endif

// ---------------------------------------------------------------- the worker

PictureDecoder::PictureDecoder(DecodeFn decode) : decode_(decode ? decode : DecodePictureFile) {
#if !defined(__EMSCRIPTEN__)
  // Once, here: SDL_image notes its set-up in a shared flag on every first call.
  IMG_Init(IMG_INIT_PNG);
#endif
}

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
  if (worker_.joinable()) worker_.join();
}

void PictureDecoder::Request(const std::string& path, int maxSide, int skipLevels) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (running_ == path || results_.count(path)) return;
    for (const Job& j : queue_)
      if (j.path == path) return;
    queue_.push_back({path, maxSide, skipLevels});
    if (!worker_.joinable()) worker_ = std::thread(&PictureDecoder::Run, this);
  }
  wake_.notify_one();
}

bool PictureDecoder::Pending(const std::string& path) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (running_ == path || results_.count(path)) return true;
  return std::any_of(queue_.begin(), queue_.end(), [&](const Job& j) { return j.path == path; });
}

DecodedPicture PictureDecoder::Take(const std::string& path, int maxSide, int skipLevels) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (running_ != path && !results_.count(path)) {
    // Needed now: first in line, whether it was queued or not.
    auto it = std::find_if(queue_.begin(), queue_.end(), [&](const Job& j) { return j.path == path; });
    Job job = it != queue_.end() ? *it : Job{path, maxSide, skipLevels};
    if (it != queue_.end()) queue_.erase(it);
    queue_.push_front(job);
    if (!worker_.joinable()) worker_ = std::thread(&PictureDecoder::Run, this);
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
    running_ = job.path;
    lock.unlock();
    DecodedPicture d = decode_(job.path, job.maxSide, job.skipLevels);
    lock.lock();
    running_.clear();
    results_[job.path] = std::move(d);
    finishedOrder_.push_back(job.path);
    done_.notify_all();
  }
}

#endif

}  // namespace vt::render
