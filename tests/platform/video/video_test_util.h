// Small clip files for the video tests: raw YUV4MPEG pictures whose luma tells
// which picture is on show, clips encoded here by the FFmpeg libraries we link,
// broken files of each kind, and a cut-down copy of one of the toy's own clips.
#pragma once

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vt::testing {

// Picture i has luma 20 + 30 * i (full range), so the picture on show can be read back.
inline uint8_t LumaOf(int picture) { return uint8_t(20 + 30 * picture); }

inline void WriteFile(const std::filesystem::path& p, const std::string& bytes) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

inline std::string Y4m(int w, int h, int pictures, int fps) {
  std::string out = "YUV4MPEG2 W" + std::to_string(w) + " H" + std::to_string(h) + " F" + std::to_string(fps) +
                    ":1 Ip A1:1 C420jpeg XCOLORRANGE=FULL\n";
  size_t luma = size_t(w) * h, chroma = size_t((w + 1) / 2) * ((h + 1) / 2);
  for (int i = 0; i < pictures; ++i) {
    out += "FRAME\n";
    out.append(luma, char(LumaOf(i)));
    out.append(2 * chroma, char(128));
  }
  return out;
}

// The chroma of every encoded picture: far from grey and from each other, so
// swapped or shifted planes show.
constexpr uint8_t kClipU = 90, kClipV = 170;

// `pictures` flat pictures of w x h at `fps` (picture i has luma LumaOf(i) and
// chroma kClipU / kClipV; `pixFmt` 8-bit planar YUV), encoded by `encoder` from `pixFmt` at its best
// quality into an MP4 file. "" when written, else why not.
inline std::string EncodeClip(const std::filesystem::path& file, const char* encoder, AVPixelFormat pixFmt, int w,
                              int h, int pictures, int fps) {
  const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(pixFmt);
  if (!desc || desc->nb_components != 3 || !(desc->flags & AV_PIX_FMT_FLAG_PLANAR) ||
      (desc->flags & AV_PIX_FMT_FLAG_RGB) || desc->comp[0].depth != 8)
    return "EncodeClip writes 8-bit YUV pictures only";
  const AVCodec* codec = avcodec_find_encoder_by_name(encoder);
  if (!codec) return std::string("this FFmpeg has no encoder ") + encoder;
  AVFormatContext* fmt = nullptr;
  if (avformat_alloc_output_context2(&fmt, nullptr, "mp4", file.c_str()) < 0) return "no MP4 muxer";
  AVCodecContext* enc = avcodec_alloc_context3(codec);
  AVFrame* frame = av_frame_alloc();
  AVPacket* pkt = av_packet_alloc();
  std::string why;
  auto check = [&](int err, const char* what) {
    if (err < 0 && why.empty()) why = std::string(what) + " failed (" + std::to_string(err) + ")";
    return err >= 0;
  };
  enc->width = w;
  enc->height = h;
  enc->pix_fmt = pixFmt;
  enc->time_base = {1, fps};
  enc->framerate = {fps, 1};
  enc->gop_size = pictures;
  enc->max_b_frames = 0;
  enc->thread_count = 1;
  enc->flags |= AV_CODEC_FLAG_QSCALE;
  enc->global_quality = FF_QP2LAMBDA * 2;
  av_opt_set(enc->priv_data, "qp", "0", 0);  // lossless where the encoder has it
  if (fmt->oformat->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  AVStream* st = avformat_new_stream(fmt, nullptr);
  if (check(avcodec_open2(enc, codec, nullptr), "opening the encoder") &&
      check(avcodec_parameters_from_context(st->codecpar, enc), "copying the parameters") &&
      check(avio_open(&fmt->pb, file.c_str(), AVIO_FLAG_WRITE), "opening the file") &&
      check(avformat_write_header(fmt, nullptr), "writing the header")) {
    st->time_base = fmt->streams[0]->time_base;
    auto drain = [&] {
      while (avcodec_receive_packet(enc, pkt) == 0) {
        // Without a duration the last picture falls outside the file's edit list.
        if (pkt->duration == 0) pkt->duration = 1;
        av_packet_rescale_ts(pkt, enc->time_base, st->time_base);
        pkt->stream_index = st->index;
        check(av_interleaved_write_frame(fmt, pkt), "writing a packet");
      }
    };
    frame->width = w;
    frame->height = h;
    frame->format = pixFmt;
    for (int i = 0; i < pictures && why.empty(); ++i) {
      if (!check(av_frame_get_buffer(frame, 0), "allocating a picture")) break;
      const uint8_t fill[3] = {LumaOf(i), kClipU, kClipV};
      const int chromaW = AV_CEIL_RSHIFT(w, desc->log2_chroma_w), chromaH = AV_CEIL_RSHIFT(h, desc->log2_chroma_h);
      for (int p = 0; p < 3; ++p)
        for (int y = 0; y < (p ? chromaH : h); ++y)
          std::memset(frame->data[p] + size_t(y) * frame->linesize[p], fill[p], p ? chromaW : w);
      frame->pts = i;
      if (check(avcodec_send_frame(enc, frame), "encoding a picture")) drain();
      av_frame_unref(frame);
      frame->width = w;
      frame->height = h;
      frame->format = pixFmt;
    }
    avcodec_send_frame(enc, nullptr);
    drain();
    check(av_write_trailer(fmt), "writing the trailer");
  }
  if (fmt->pb) avio_closep(&fmt->pb);
  av_packet_free(&pkt);
  av_frame_free(&frame);
  avcodec_free_context(&enc);
  avformat_free_context(fmt);
  return why;
}

// One of the committed clips (2.6 s, 720x1280, with sound).
inline std::filesystem::path RealClip() {
  return std::filesystem::path(VANTOR_SOURCE_DIR) / "content/Video/Kpellix.mp4";
}

inline std::string ReadBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The first `fraction` of the real clip's bytes: its index is whole (it comes
// first), its pictures stop part way.
inline std::string TruncatedClip(double fraction) {
  std::string all = ReadBytes(RealClip());
  return all.substr(0, size_t(all.size() * fraction));
}

}  // namespace vt::testing
