/*
 * Decodes a video file into Y422 frames held in memory and hands them out scaled to the size
 * asked. load() uses the FFmpeg libraries to open the file, feeds packets to the decoder and
 * converts each frame as it comes out, failing as a whole on any decoding error. picture() later
 * scales a stored frame through the same convert() and keeps the last result. That cache is shared
 * between callers and guarded by a mutex, while the frames are only read after loading.
 */
#include "host/hw/videoclip.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

namespace stelo {

namespace {

// Frees what the decoder holds when the load ends, however it ends.
struct Decoder {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  SwsContext* scaler = nullptr;
  // The members start null and the library's free functions accept null, so a load that stops
  // halfway can still end here.
  ~Decoder() {
    sws_freeContext(scaler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
  }
};

// The YUVJ formats mean full range by themselves, whatever the frame's range field says. For other
// formats that field decides, and an unstated range counts as limited.
bool fullRange(const AVFrame* f) {
  switch (f->format) {
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUVJ422P:
    case AV_PIX_FMT_YUVJ444P:
    case AV_PIX_FMT_YUVJ440P: return true;
    default: return f->color_range == AVCOL_RANGE_JPEG;
  }
}

// The scaler's matrix for the file's stated colour space (BT.601 unless it
// says otherwise).
int matrixOf(const AVFrame* f) {
  switch (f->colorspace) {
    case AVCOL_SPC_BT709: return SWS_CS_ITU709;
    case AVCOL_SPC_FCC: return SWS_CS_FCC;
    case AVCOL_SPC_SMPTE240M: return SWS_CS_SMPTE240M;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL: return SWS_CS_BT2020;
    default: return SWS_CS_ITU601;
  }
}

// Converts between one size and format and Y422 at another size; both ends
// are set to the frame memory's range unless the source says otherwise.
bool convert(SwsContext*& ctx, const uint8_t* const src[], const int srcStride[], int sw, int sh,
             AVPixelFormat sf, bool srcFull, int srcMatrix, uint8_t* dst, int dw, int dh) {
  // Reuses the context while size and format stay the same and otherwise replaces it. The context
  // is passed by reference so that the caller frees the current one.
  ctx = sws_getCachedContext(ctx, sw, sh, sf, dw, dh, AV_PIX_FMT_YUYV422, SWS_BILINEAR, nullptr,
                             nullptr, nullptr);
  if (!ctx) return false;
  // The zero after the target matrix selects limited range. Brightness 0 with contrast and
  // saturation at 1 << 16, which is 1.0 in 16.16 fixed point, leaves the picture's levels
  // unadjusted.
  sws_setColorspaceDetails(ctx, sws_getCoefficients(srcMatrix), srcFull ? 1 : 0,
                           sws_getCoefficients(SWS_CS_ITU601), 0, 0, 1 << 16, 1 << 16);
  uint8_t* planes[4] = {dst, nullptr, nullptr, nullptr};
  // Y422 is packed in a single plane at two bytes per pel.
  int strides[4] = {dw * 2, 0, 0, 0};
  // The scaler returns the number of rows written, so a short picture counts as failure.
  return sws_scale(ctx, src, srcStride, 0, sh, planes, strides) == dh;
}

}  // namespace

std::shared_ptr<VideoClip> VideoClip::load(const std::string& path, std::string& error) {
  // Failures are reported by the caller, naming the file.
  av_log_set_level(AV_LOG_QUIET);
  Decoder d;
  auto fail = [&](const char* what) {
    error = "cannot " + std::string(what) + " video file " + path;
    return nullptr;
  };
  if (avformat_open_input(&d.format, path.c_str(), nullptr, nullptr) < 0) return fail("open");
  if (avformat_find_stream_info(d.format, nullptr) < 0) return fail("read");
  const AVCodec* codec = nullptr;
  int stream = av_find_best_stream(d.format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
  if (stream < 0 || !codec) return fail("find a video stream in");
  d.codec = avcodec_alloc_context3(codec);
  if (!d.codec || avcodec_parameters_to_context(d.codec, d.format->streams[stream]->codecpar) < 0)
    return fail("decode");
  d.codec->thread_count = 1;
  if (avcodec_open2(d.codec, codec, nullptr) < 0) return fail("decode");
  d.packet = av_packet_alloc();
  d.frame = av_frame_alloc();
  if (!d.packet || !d.frame) return fail("decode");

  auto clip = std::make_shared<VideoClip>();
  bool bad = false;
  // One packet may yield no frame or several, so this drains the decoder until it wants more input
  // (EAGAIN) or has ended (EOF).
  auto take = [&]() {
    while (clip->frames_.size() < kMaxFrames) {
      int r = avcodec_receive_frame(d.codec, d.frame);
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return;
      if (r < 0) {
        bad = true;
        return;
      }
      AVFrame* f = d.frame;
      if (clip->frames_.empty()) {
        // The first frame fixes the clip's size, and later frames of another size are scaled to
        // it. An odd width is rounded down, 641 to 640, because Y422 shares colour between two
        // pels.
        clip->width_ = uint32_t(f->width < 2 ? 2 : f->width & ~1);
        clip->height_ = uint32_t(f->height);
      }
      if (f->width <= 0 || f->height <= 0 || clip->height_ == 0) {
        bad = true;
        return;
      }
      std::vector<uint8_t> y422(size_t(clip->width_) * clip->height_ * 2);
      if (!convert(d.scaler, f->data, f->linesize, f->width, f->height, AVPixelFormat(f->format),
                   fullRange(f), matrixOf(f), y422.data(), int(clip->width_), int(clip->height_))) {
        bad = true;
        return;
      }
      clip->frames_.push_back(std::move(y422));
      av_frame_unref(f);
    }
  };
  while (!bad && clip->frames_.size() < kMaxFrames && av_read_frame(d.format, d.packet) >= 0) {
    if (d.packet->stream_index == stream) {
      // take() empties the decoder after each packet, so there is room for the next. It stops
      // early only on an error or a full clip, and both end this loop.
      if (avcodec_send_packet(d.codec, d.packet) < 0)
        bad = true;
      else
        take();
    }
    // Packets of other streams, such as sound, must be released as well before the next read.
    av_packet_unref(d.packet);
  }
  // A null packet starts draining: decoders that reorder frames hold some back until the end.
  if (!bad && clip->frames_.size() < kMaxFrames && avcodec_send_packet(d.codec, nullptr) >= 0)
    take();
  if (bad || clip->frames_.empty()) return fail("decode");
  return clip;
}

void VideoClip::picture(uint32_t k, uint32_t w, uint32_t h, uint8_t* out) const {
  const size_t bytes = size_t(w) * h * 2;
  // Held through the final copy, since another caller could otherwise replace the cached picture
  // while it is being read.
  std::lock_guard<std::mutex> g(lock_);
  // Reducing k first lets repeats of a looping clip match the cache. The division is sound because
  // load() never returns a clip without frames.
  k %= frameCount();
  // Width and height are compared as well as the byte count, since 320x200 and 200x320 need
  // equally many bytes.
  if (cached_.size() != bytes || cachedK_ != k || cachedW_ != w || cachedH_ != h) {
    // The scaler writes whole pel pairs: scale to an even width, then keep w.
    uint32_t even = (w + 1) & ~1u;
    std::vector<uint8_t> scaled(size_t(even) * h * 2);
    const std::vector<uint8_t>& src = frame(k);
    const uint8_t* planes[4] = {src.data(), nullptr, nullptr, nullptr};
    int strides[4] = {int(width_ * 2), 0, 0, 0};
    SwsContext* ctx = nullptr;
    bool ok = convert(ctx, planes, strides, int(width_), int(height_), AV_PIX_FMT_YUYV422, false,
                      SWS_CS_ITU601, scaled.data(), int(even), int(h));
    sws_freeContext(ctx);
    // Fills the picture with limited-range black, luma 16 and chroma 128, which is what remains if
    // the scaling fails.
    cached_.assign(bytes, 0);
    for (size_t i = 0; i < bytes; i += 2) {
      cached_[i] = 16;
      cached_[i + 1] = 128;
    }
    // Rows differ in length when w is odd: for w = 5 a scaled row has 12 bytes, of which 10 are
    // kept.
    if (ok)
      for (uint32_t y = 0; y < h; ++y)
        std::memcpy(cached_.data() + size_t(y) * w * 2, scaled.data() + size_t(y) * even * 2,
                    size_t(w) * 2);
    cachedK_ = k;
    cachedW_ = w;
    cachedH_ = h;
  }
  std::memcpy(out, cached_.data(), bytes);
}

}  // namespace stelo
