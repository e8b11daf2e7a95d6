// Clip decoding with libavformat and libavcodec on a worker thread.
#include "platform/video/video_stream.h"

#include "platform/video/frame_converter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>

namespace vt::video {

namespace {

// The libraries' own chatter (corrupt macroblocks and the like) would bypass
// the platform log; each clip's trouble is reported once, by us.
void QuietLibraries() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

std::string AvError(int err) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(err, buf, sizeof buf);
  return buf;
}

struct FormatCloser {
  void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
struct CodecCloser {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameCloser {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketCloser {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwrCloser {
  void operator()(SwrContext* s) const { swr_free(&s); }
};
using FormatPtr = std::unique_ptr<AVFormatContext, FormatCloser>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecCloser>;
using FramePtr = std::unique_ptr<AVFrame, FrameCloser>;
using PacketPtr = std::unique_ptr<AVPacket, PacketCloser>;

// Opens the file and its best stream of `type`; "" on success, else why not.
std::string OpenStream(const std::string& file, AVMediaType type, FormatPtr& fmt, CodecPtr& codec, int& index,
                       int64_t maxPixels) {
  AVFormatContext* raw = nullptr;
  int err = avformat_open_input(&raw, file.c_str(), nullptr, nullptr);
  if (err < 0) return "cannot be read as a clip (" + AvError(err) + ")";
  fmt.reset(raw);
  // Refuse a picture size before anything reads or sizes a picture from it.
  auto sizeOk = [&](std::string& why) {
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
      const AVCodecParameters* p = fmt->streams[i]->codecpar;
      if (p->codec_type != AVMEDIA_TYPE_VIDEO || (p->width == 0 && p->height == 0)) continue;
      if (p->width < 0 || p->height < 0 || int64_t(p->width) * p->height > maxPixels || p->width > 16384 ||
          p->height > 16384) {
        why = "claims a picture size of " + std::to_string(p->width) + "x" + std::to_string(p->height) + ", refused";
        return false;
      }
    }
    return true;
  };
  std::string why;
  if (!sizeOk(why)) return why;
  err = avformat_find_stream_info(fmt.get(), nullptr);
  if (err < 0) return "has no readable streams (" + AvError(err) + ")";
  const AVCodec* decoder = nullptr;
  index = av_find_best_stream(fmt.get(), type, -1, -1, &decoder, 0);
  if (index < 0 || !decoder) return type == AVMEDIA_TYPE_VIDEO ? "has no picture track we can decode" : "no sound";
  AVStream* st = fmt->streams[index];
  if (!sizeOk(why)) return why;
  if (type == AVMEDIA_TYPE_VIDEO && (st->codecpar->width <= 0 || st->codecpar->height <= 0))
    return "has no picture size";
  codec.reset(avcodec_alloc_context3(decoder));
  if (!codec) return "cannot get a decoder";
  avcodec_parameters_to_context(codec.get(), st->codecpar);
  codec->thread_count = 1;  // the worker is the decoding thread; results stay the same on every machine
  codec->max_pixels = maxPixels;
  codec->pkt_timebase = st->time_base;
  err = avcodec_open2(codec.get(), decoder, nullptr);
  if (err < 0) return "cannot open its decoder (" + AvError(err) + ")";
  return "";
}

// The whole sound track as 48 kHz float stereo; null when there is none or it cannot be read.
std::shared_ptr<const audio::AudioClip> DecodeSound(const std::string& file, const std::string& name, double maxSeconds,
                                                    int64_t maxPixels) {
  FormatPtr fmt;
  CodecPtr codec;
  int index = -1;
  if (!OpenStream(file, AVMEDIA_TYPE_AUDIO, fmt, codec, index, maxPixels).empty()) return nullptr;
  AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
  SwrContext* rawSwr = nullptr;
  if (swr_alloc_set_opts2(&rawSwr, &stereo, AV_SAMPLE_FMT_FLT, audio::kMixRate, &codec->ch_layout, codec->sample_fmt,
                          codec->sample_rate, 0, nullptr) < 0)
    return nullptr;
  std::unique_ptr<SwrContext, SwrCloser> swr(rawSwr);
  if (swr_init(swr.get()) < 0) return nullptr;

  const size_t cap = size_t(maxSeconds * audio::kMixRate) * 2;
  audio::SampleVector samples;
  PacketPtr pkt(av_packet_alloc());
  FramePtr frame(av_frame_alloc());
  auto convert = [&](const AVFrame* f) {
    int room = swr_get_out_samples(swr.get(), f ? f->nb_samples : 0);
    if (room <= 0) return;
    size_t base = samples.size();
    samples.resize(base + size_t(room) * 2);
    uint8_t* out = reinterpret_cast<uint8_t*>(samples.data() + base);
    int got = swr_convert(swr.get(), &out, room, f ? const_cast<const uint8_t**>(f->extended_data) : nullptr,
                          f ? f->nb_samples : 0);
    samples.resize(base + size_t(std::max(got, 0)) * 2);
  };
  auto drain = [&] {
    while (avcodec_receive_frame(codec.get(), frame.get()) == 0) {
      convert(frame.get());
      av_frame_unref(frame.get());
    }
  };
  // A damaged sound track keeps what was read; the pictures report the damage.
  while (samples.size() < cap && av_read_frame(fmt.get(), pkt.get()) >= 0) {
    if (pkt->stream_index == index && avcodec_send_packet(codec.get(), pkt.get()) >= 0) drain();
    av_packet_unref(pkt.get());
  }
  avcodec_send_packet(codec.get(), nullptr);
  drain();
  convert(nullptr);
  if (samples.size() > cap) samples.resize(cap);
  if (samples.empty()) return nullptr;
  return std::make_shared<const audio::AudioClip>(name, std::move(samples), 2);
}

}  // namespace

// ---------------------------------------------------------------- the worker's state

struct VideoStream::Impl {
  FormatPtr fmt;
  CodecPtr codec;
  int index = -1;
  AVRational timeBase{1, 1};
  int64_t startPts = 0;
  int64_t expectedFrames = 0;  // from the header, 0 when not given
  PacketPtr pkt{av_packet_alloc()};
  FramePtr frame{av_frame_alloc()};
  FrameConverter converter;
  bool flushing = false;
  int64_t packetsSent = 0;

  // Next decoded picture into `out`: 1 got one, 0 end of file, -1 broken (why in `why`).
  int Next(VideoFrame& out, const ClipInfo& info, std::string& why);
  bool Convert(const AVFrame* f, VideoFrame& out, const ClipInfo& info, std::string& why);
};

int VideoStream::Impl::Next(VideoFrame& out, const ClipInfo& info, std::string& why) {
  for (;;) {
    int err = avcodec_receive_frame(codec.get(), frame.get());
    if (err == 0) {
      bool ok = Convert(frame.get(), out, info, why);
      int64_t ts = frame->best_effort_timestamp;
      av_frame_unref(frame.get());
      if (!ok) return -1;
      out.pts = ts == AV_NOPTS_VALUE ? 0 : std::max(0.0, double(ts - startPts) * av_q2d(timeBase));
      out.duration = info.frameDuration;
      return 1;
    }
    if (err == AVERROR_EOF) return 0;
    if (err != AVERROR(EAGAIN)) {
      why = "stops decoding (" + AvError(err) + ")";
      return -1;
    }
    if (flushing) return 0;
    // Feed the decoder the next packet of our stream.
    for (;;) {
      err = av_read_frame(fmt.get(), pkt.get());
      if (err == AVERROR_EOF || (err < 0 && avio_feof(fmt->pb))) {
        flushing = true;
        avcodec_send_packet(codec.get(), nullptr);
        break;
      }
      if (err < 0) {
        why = "cannot be read to its end (" + AvError(err) + ")";
        return -1;
      }
      if (pkt->stream_index != index) {
        av_packet_unref(pkt.get());
        continue;
      }
      err = avcodec_send_packet(codec.get(), pkt.get());
      av_packet_unref(pkt.get());
      ++packetsSent;
      if (err < 0 && err != AVERROR(EAGAIN)) {
        why = "stops decoding (" + AvError(err) + ")";
        return -1;
      }
      break;
    }
  }
}

bool VideoStream::Impl::Convert(const AVFrame* f, VideoFrame& out, const ClipInfo& info, std::string& why) {
  if (f->width <= 0 || f->height <= 0 || f->width > info.sourceWidth * 2 || f->height > info.sourceHeight * 2) {
    why = "changes its picture size to " + std::to_string(f->width) + "x" + std::to_string(f->height) + " midway";
    return false;
  }
  if (!converter.Convert(*f, info.width, info.height, info.bt709, out)) {
    why = "has pictures that cannot be converted";
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- the stream

VideoStream::VideoStream(std::string file, StreamLimits limits) : file_(std::move(file)), limits_(limits) {
  QuietLibraries();
  worker_ = std::thread([this] { Run(); });
}

VideoStream::~VideoStream() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

VideoStream::Status VideoStream::status() const {
  std::lock_guard lock(mutex_);
  return status_;
}

VideoStream::Status VideoStream::WaitPrepared() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return status_ != Status::Preparing; });
  return status_;
}

std::string VideoStream::failure() const {
  std::lock_guard lock(mutex_);
  return failure_;
}

bool VideoStream::Drained() const {
  std::lock_guard lock(mutex_);
  return status_ == Status::Failed || (eof_ && queue_.empty());
}

bool VideoStream::Broken() const {
  std::lock_guard lock(mutex_);
  return broken_ || status_ == Status::Failed;
}

int64_t VideoStream::FramesDecoded() const {
  std::lock_guard lock(mutex_);
  return decoded_;
}

bool VideoStream::Advance(double t, bool wait, std::unique_ptr<VideoFrame>& current) {
  std::unique_lock lock(mutex_);
  if (status_ != Status::Ready) return false;
  bool changed = false;
  for (;;) {
    while (!queue_.empty() && queue_.front()->pts <= t + 1e-6) {
      if (current) spare_.push_back(std::move(current));
      current = std::move(queue_.front());
      queue_.pop_front();
      changed = true;
    }
    wake_.notify_one();
    if (!wait || !queue_.empty() || eof_) break;
    changed_.wait(lock, [this] { return !queue_.empty() || eof_; });
  }
  return changed;
}

void VideoStream::Run() {
  auto impl = std::make_unique<Impl>();
  const int64_t maxPixels = int64_t(limits_.absurd) * limits_.absurd;
  auto fail = [this](const std::string& why) {
    std::lock_guard lock(mutex_);
    failure_ = "video: '" + file_ + "' " + why;
    status_ = Status::Failed;
    changed_.notify_all();
  };

  ClipInfo info;
  std::string why = OpenStream(file_, AVMEDIA_TYPE_VIDEO, impl->fmt, impl->codec, impl->index, maxPixels);
  if (!why.empty()) return fail(why);
  AVStream* st = impl->fmt->streams[impl->index];
  impl->timeBase = st->time_base;
  impl->startPts = st->start_time == AV_NOPTS_VALUE ? 0 : st->start_time;
  impl->expectedFrames = st->nb_frames;
  info.sourceWidth = impl->codec->width;
  info.sourceHeight = impl->codec->height;
  FrameConverter::FitInside(info.sourceWidth, info.sourceHeight, limits_.maxWidth, limits_.maxHeight, info.width,
                            info.height);
  AVRational rate = st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate;
  if (rate.num > 0 && rate.den > 0) info.frameDuration = std::clamp(1.0 / av_q2d(rate), 1.0 / 240, 1.0);
  if (st->duration != AV_NOPTS_VALUE && st->duration > 0) info.duration = double(st->duration) * av_q2d(st->time_base);
  info.fullRange = impl->codec->color_range == AVCOL_RANGE_JPEG || impl->codec->pix_fmt == AV_PIX_FMT_YUVJ420P;
  if (impl->codec->colorspace == AVCOL_SPC_BT470BG || impl->codec->colorspace == AVCOL_SPC_SMPTE170M)
    info.bt709 = false;
  else if (impl->codec->colorspace == AVCOL_SPC_UNSPECIFIED)
    info.bt709 = info.sourceHeight >= 720;
  info.sound = DecodeSound(file_, file_, limits_.maxSoundSeconds, maxPixels);

  // Ready means the first picture is in hand.
  auto first = std::make_unique<VideoFrame>();
  int got = impl->Next(*first, info, why);
  if (got <= 0) return fail(got < 0 ? why : "has no pictures");
  info.fullRange = info.fullRange || impl->converter.fullRange();
  {
    std::lock_guard lock(mutex_);
    info_ = info;
    queue_.push_back(std::move(first));
    decoded_ = 1;
    status_ = Status::Ready;
  }
  changed_.notify_all();

  for (;;) {
    std::unique_ptr<VideoFrame> buf;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return quit_ || int(queue_.size()) < limits_.queue; });
      if (quit_) return;
      if (!spare_.empty()) {
        buf = std::move(spare_.back());
        spare_.pop_back();
      }
    }
    if (!buf) buf = std::make_unique<VideoFrame>();
    got = impl->Next(*buf, info, why);
    if (got == 0 && impl->expectedFrames > 0 && decoded_ < impl->expectedFrames)
      got = -1, why = "is cut short after " + std::to_string(decoded_) + " of " + std::to_string(impl->expectedFrames) +
                      " pictures";
    std::lock_guard lock(mutex_);
    if (got > 0) {
      queue_.push_back(std::move(buf));
      ++decoded_;
    } else {
      eof_ = true;
      if (got < 0) {
        broken_ = true;
        failure_ = "video: '" + file_ + "' " + why;
      }
      changed_.notify_all();
      return;
    }
    changed_.notify_all();
  }
}

}  // namespace vt::video
