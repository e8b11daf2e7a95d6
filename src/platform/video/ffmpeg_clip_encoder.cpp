// The clip encoder of the codec module: planar pictures (already converted on
// the GPU) into H.264 Main (libx264), the mix into AAC (FFmpeg's own encoder),
// and clips written by libavformat's MP4 muxer with the index moved to the front.
#include "platform/video/clip_encoder.h"

#include "platform/core/codec_module.h"
#include "platform/video/av_error.h"
#include "platform/video/av_handles.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cstring>
#include <memory>

namespace vt::video {

namespace {

struct OutputCloser {
  void operator()(AVFormatContext* f) const {
    if (f->pb) avio_closep(&f->pb);
    avformat_free_context(f);
  }
};

class FfmpegClipEncoder final : public ClipEncoder {
 public:
  std::string Open(const EncoderSettings& s) override {
    av_log_set_level(AV_LOG_QUIET);
    settings_ = s;
    if (s.width <= 0 || s.height <= 0 || (s.width & 1) || (s.height & 1) || s.fps <= 0 || s.sampleRate <= 0)
      return "the clip size or rate is out of range";
    const AVCodec* h264 = avcodec_find_encoder_by_name("libx264");
    if (!h264) return "this FFmpeg has no libx264 encoder";
    video_.reset(avcodec_alloc_context3(h264));
    AVCodecContext* v = video_.get();
    v->width = s.width;
    v->height = s.height;
    v->time_base = {1, s.fps};
    v->framerate = {s.fps, 1};
    v->pix_fmt = AV_PIX_FMT_YUV420P;
    v->gop_size = s.keyEvery;
    v->keyint_min = s.keyEvery;
    v->max_b_frames = 0;
    v->bit_rate = s.videoBitrate;
    v->rc_max_rate = s.videoBitrate * 3 / 2;
    v->rc_buffer_size = s.videoBitrate * 2;
    // One thread keeps up at this size; more would each hold pictures of their own.
    v->thread_count = 1;
    v->color_range = AVCOL_RANGE_MPEG;
    v->colorspace = AVCOL_SPC_BT709;
    v->color_primaries = AVCOL_PRI_BT709;
    v->color_trc = AVCOL_TRC_BT709;
    v->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // No look-ahead: a picture handed in comes out as a packet at once, so
    // nothing raw waits inside the encoder; a keyframe at every keyEvery-th picture.
    av_opt_set(v->priv_data, "preset", "veryfast", 0);
    av_opt_set(v->priv_data, "tune", "zerolatency", 0);
    av_opt_set(v->priv_data, "profile", "main", 0);
    const std::string x264 =
        "keyint=" + std::to_string(s.keyEvery) + ":min-keyint=" + std::to_string(s.keyEvery) + ":scenecut=0";
    av_opt_set(v->priv_data, "x264-params", x264.c_str(), 0);
    int err = avcodec_open2(v, h264, nullptr);
    if (err < 0) return "the H.264 encoder cannot start (" + AvError(err) + ")";

    const AVCodec* aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!aac) return "this FFmpeg has no AAC encoder";
    audio_.reset(avcodec_alloc_context3(aac));
    AVCodecContext* a = audio_.get();
    a->sample_fmt = AV_SAMPLE_FMT_FLTP;
    a->sample_rate = s.sampleRate;
    av_channel_layout_default(&a->ch_layout, 2);
    a->bit_rate = s.audioBitrate;
    a->time_base = {1, s.sampleRate};
    a->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    err = avcodec_open2(a, aac, nullptr);
    if (err < 0) return "the AAC encoder cannot start (" + AvError(err) + ")";

    picture_.reset(av_frame_alloc());
    picture_->format = AV_PIX_FMT_YUV420P;
    picture_->width = s.width;
    picture_->height = s.height;
    if (av_frame_get_buffer(picture_.get(), 0) < 0) return "no memory for a picture";
    sound_.reset(av_frame_alloc());
    sound_->format = AV_SAMPLE_FMT_FLTP;
    sound_->sample_rate = s.sampleRate;
    sound_->nb_samples = a->frame_size;
    av_channel_layout_copy(&sound_->ch_layout, &a->ch_layout);
    if (av_frame_get_buffer(sound_.get(), 0) < 0) return "no memory for sound";
    packet_.reset(av_packet_alloc());
    return "";
  }

  bool EncodeVideo(const uint8_t* i420, int64_t index, std::vector<EncodedPacket>& out, std::string& why) override {
    if (!video_) return Fail(why, "the encoder is not open");
    if (av_frame_make_writable(picture_.get()) < 0) return Fail(why, "no memory for a picture");
    // The planes come packed; the frame's rows may be padded.
    const int w[3] = {settings_.width, settings_.width / 2, settings_.width / 2};
    const int h[3] = {settings_.height, settings_.height / 2, settings_.height / 2};
    for (int p = 0; p < 3; ++p)
      for (int y = 0; y < h[p]; ++y, i420 += w[p])
        std::memcpy(picture_->data[p] + size_t(y) * size_t(picture_->linesize[p]), i420, size_t(w[p]));
    picture_->pts = index;
    return Drain(video_.get(), picture_.get(), true, out, why);
  }

  bool EncodeAudio(const float* stereo, int frames, std::vector<EncodedPacket>& out, std::string& why) override {
    if (!audio_) return Fail(why, "the encoder is not open");
    const int size = audio_->frame_size;
    while (frames > 0) {
      if (filled_ == 0 && av_frame_make_writable(sound_.get()) < 0) return Fail(why, "no memory for sound");
      auto* l = reinterpret_cast<float*>(sound_->data[0]);
      auto* r = reinterpret_cast<float*>(sound_->data[1]);
      const int take = std::min(frames, size - filled_);
      for (int i = 0; i < take; ++i) {
        l[filled_ + i] = stereo[2 * i];
        r[filled_ + i] = stereo[2 * i + 1];
      }
      stereo += 2 * take;
      frames -= take;
      filled_ += take;
      if (filled_ < size) break;
      sound_->pts = samples_;
      samples_ += size;
      filled_ = 0;
      if (!Drain(audio_.get(), sound_.get(), false, out, why)) return false;
    }
    return true;
  }

  std::string WriteMp4(const std::string& file, const std::vector<const EncodedPacket*>& packets) override {
    if (!video_ || !audio_) return "the encoder is not open";
    auto first = std::find_if(packets.begin(), packets.end(), [](const EncodedPacket* p) { return p->video; });
    if (first == packets.end()) return "no pictures to write";
    const int64_t videoBase = (*first)->pts;
    const int64_t audioBase = videoBase * settings_.sampleRate / settings_.fps;

    // Both tracks in the order of their times, so the muxer interleaves them as it goes.
    struct Item {
      const EncodedPacket* p;
      int64_t pts;  // from the clip's start, in the track's units
      double seconds;
    };
    std::vector<Item> items;
    items.reserve(packets.size());
    for (const EncodedPacket* p : packets) {
      int64_t pts = p->pts - (p->video ? videoBase : audioBase);
      if (pts < 0) continue;  // sound from before the first picture
      items.push_back({p, pts, double(pts) / (p->video ? settings_.fps : settings_.sampleRate)});
    }
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.seconds < b.seconds; });

    AVFormatContext* raw = nullptr;
    int err = avformat_alloc_output_context2(&raw, nullptr, "mp4", file.c_str());
    if (err < 0 || !raw) return "the MP4 writer cannot start (" + AvError(err) + ")";
    std::unique_ptr<AVFormatContext, OutputCloser> oc(raw);
    AVStream* vs = avformat_new_stream(oc.get(), nullptr);
    AVStream* as = avformat_new_stream(oc.get(), nullptr);
    if (!vs || !as || avcodec_parameters_from_context(vs->codecpar, video_.get()) < 0 ||
        avcodec_parameters_from_context(as->codecpar, audio_.get()) < 0)
      return "the MP4 writer cannot describe the tracks";
    vs->time_base = video_->time_base;
    as->time_base = audio_->time_base;
    err = avio_open(&oc->pb, file.c_str(), AVIO_FLAG_WRITE);
    if (err < 0) return "cannot be created (" + AvError(err) + ")";
    AVDictionary* opts = nullptr;
    av_dict_set(&opts, "movflags", "+faststart", 0);
    err = avformat_write_header(oc.get(), &opts);
    av_dict_free(&opts);
    if (err < 0) return "cannot be written (" + AvError(err) + ")";

    PacketPtr pkt(av_packet_alloc());
    for (const Item& it : items) {
      if (av_new_packet(pkt.get(), int(it.p->data.size())) < 0) return "no memory for a packet";
      std::copy(it.p->data.begin(), it.p->data.end(), pkt->data);
      AVStream* st = it.p->video ? vs : as;
      const AVRational from = it.p->video ? video_->time_base : audio_->time_base;
      pkt->pts = pkt->dts = it.pts;
      pkt->duration = it.p->duration;
      pkt->flags = it.p->key ? AV_PKT_FLAG_KEY : 0;
      pkt->stream_index = st->index;
      av_packet_rescale_ts(pkt.get(), from, st->time_base);
      err = av_interleaved_write_frame(oc.get(), pkt.get());
      av_packet_unref(pkt.get());
      if (err < 0) return "cannot be written (" + AvError(err) + ")";
    }
    err = av_write_trailer(oc.get());
    if (err < 0) return "cannot be written (" + AvError(err) + ")";
    if (oc->pb->error < 0) return "cannot be written (" + AvError(oc->pb->error) + ")";
    err = avio_closep(&oc->pb);
    if (err < 0) return "cannot be written (" + AvError(err) + ")";
    return "";
  }

 private:
  static bool Fail(std::string& why, const char* text) {
    why = text;
    return false;
  }

  bool Drain(AVCodecContext* c, AVFrame* frame, bool video, std::vector<EncodedPacket>& out, std::string& why) {
    int err = avcodec_send_frame(c, frame);
    if (err < 0) {
      why = std::string(video ? "H.264" : "AAC") + " encoding failed (" + AvError(err) + ")";
      return false;
    }
    while ((err = avcodec_receive_packet(c, packet_.get())) >= 0) {
      EncodedPacket p;
      p.video = video;
      p.key = (packet_->flags & AV_PKT_FLAG_KEY) != 0;
      p.pts = packet_->pts;
      p.duration = packet_->duration > 0 ? packet_->duration : (video ? 1 : c->frame_size);
      p.data.assign(packet_->data, packet_->data + packet_->size);
      out.push_back(std::move(p));
      av_packet_unref(packet_.get());
    }
    if (err != AVERROR(EAGAIN) && err != AVERROR_EOF) {
      why = std::string(video ? "H.264" : "AAC") + " encoding failed (" + AvError(err) + ")";
      return false;
    }
    return true;
  }

  EncoderSettings settings_;
  CodecPtr video_, audio_;
  FramePtr picture_, sound_;
  PacketPtr packet_;
  int filled_ = 0;       // samples waiting in sound_
  int64_t samples_ = 0;  // samples handed to the AAC encoder
};

}  // namespace

}  // namespace vt::video

extern "C" vt::video::ClipEncoder* vt_new_clip_encoder() { return new vt::video::FfmpegClipEncoder(); }
