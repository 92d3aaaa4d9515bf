// ultienc: reads any video the media library reads, converts each frame to
// the chosen encoding, codes it through a compressor's CodecEntry as the
// multimedia subsystem would, and writes an AVI of Ultimotion frames.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include "host/kernel/kernel.h"
#include "host/machine/machine.h"
#include "host/mm/codeccaller.h"

namespace {

struct Options {
  std::string coder = "framepak";
  unsigned long quality = 10000, keyrate = 15, datarate = 0;
  std::string encoding = "y422";
  int width = 0, height = 0;
  long frames = -1;
  std::string input, output;
};

int usage(const char* why) {
  std::fprintf(stderr,
               "ultienc: %s\n"
               "usage: ultienc [--coder framepak|livepak] [--quality N] [--keyrate N]\n"
               "               [--datarate BYTES-PER-SECOND] [--encoding y422|y411|rgb565|rgb24]\n"
               "               [--size WxH] [--frames N] INPUT OUTPUT.avi\n",
               why);
  return 2;
}

bool number(const char* s, unsigned long& out) {
  char* end = nullptr;
  errno = 0;
  out = std::strtoul(s, &end, 10);
  return s[0] != '-' && end && *end == '\0' && end != s && errno == 0;
}

int parse(int argc, char** argv, Options& o) {
  std::vector<std::string> rest;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](const char*& v) {
      if (i + 1 >= argc) return false;
      v = argv[++i];
      return true;
    };
    const char* v = nullptr;
    unsigned long n = 0;
    if (a == "--coder") {
      if (!value(v)) return usage("--coder needs a value");
      o.coder = v;
      if (o.coder != "framepak" && o.coder != "livepak") return usage("unknown coder");
    } else if (a == "--quality" || a == "--keyrate" || a == "--datarate" || a == "--frames") {
      if (!value(v) || !number(v, n)) return usage(("bad value for " + a).c_str());
      if (a == "--quality") o.quality = n;
      if (a == "--keyrate") o.keyrate = n;
      if (a == "--datarate") o.datarate = n;
      if (a == "--frames") o.frames = long(n);
    } else if (a == "--encoding") {
      if (!value(v)) return usage("--encoding needs a value");
      o.encoding = v;
      if (o.encoding != "y422" && o.encoding != "y411" && o.encoding != "rgb565" && o.encoding != "rgb24")
        return usage("unknown encoding");
    } else if (a == "--size") {
      if (!value(v) || std::sscanf(v, "%dx%d", &o.width, &o.height) != 2 || o.width <= 0 || o.height <= 0)
        return usage("--size wants WxH");
    } else if (!a.empty() && a[0] == '-' && a != "-") {
      return usage(("unknown option " + a).c_str());
    } else {
      rest.push_back(a);
    }
  }
  if (rest.size() != 2) return usage("an input and an output are needed");
  o.input = rest[0];
  o.output = rest[1];
  return 0;
}

ULONG encodingCode(const std::string& e) {
  if (e == "rgb565") return ENC_RGB565;
  if (e == "rgb24") return ENC_RGB24;
  if (e == "y411") return ENC_YUV411;
  return ENC_Y422;
}

AVPixelFormat scaledFormat(const std::string& e) {
  if (e == "rgb565") return AV_PIX_FMT_RGB565LE;
  if (e == "rgb24") return AV_PIX_FMT_BGR24;
  if (e == "y411") return AV_PIX_FMT_YUV411P;
  return AV_PIX_FMT_YUYV422;
}

// Packs a planar 4:1:1 picture into two bytes a pixel: luma in bits 7-1 of
// byte 0; bits 7-6 and 5-4 of byte 1 carry two bits of the run's signed U and
// V, the run's first pixel the most significant.
void packY411(const AVFrame* f, int w, int h, uint8_t* out) {
  for (int y = 0; y < h; ++y) {
    const uint8_t* Y = f->data[0] + y * f->linesize[0];
    const uint8_t* U = f->data[1] + y * f->linesize[1];
    const uint8_t* V = f->data[2] + y * f->linesize[2];
    for (int x = 0; x < w; ++x) {
      const int k = x % 4, sh = 6 - 2 * k;
      const uint8_t u = uint8_t(U[x / 4] - 128), v = uint8_t(V[x / 4] - 128);
      *out++ = uint8_t(Y[x] & 0xFE);
      *out++ = uint8_t(((u >> sh) & 3) << 6 | ((v >> sh) & 3) << 4);
    }
  }
}

int fail(const char* what, int code = 1) {
  std::fprintf(stderr, "ultienc: %s\n", what);
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (int rc = parse(argc, argv, o)) return rc;
  av_log_set_level(AV_LOG_ERROR);

  AVFormatContext* in = nullptr;
  if (avformat_open_input(&in, o.input.c_str(), nullptr, nullptr) < 0)
    return fail(("cannot open " + o.input).c_str());
  if (avformat_find_stream_info(in, nullptr) < 0) return fail("cannot read the input's streams");
  const AVCodec* dec = nullptr;
  int vs = av_find_best_stream(in, AVMEDIA_TYPE_VIDEO, -1, -1, &dec, 0);
  if (vs < 0 || !dec) return fail("the input has no video stream that can be decoded");
  AVCodecContext* dctx = avcodec_alloc_context3(dec);
  avcodec_parameters_to_context(dctx, in->streams[vs]->codecpar);
  dctx->thread_count = 1;
  if (avcodec_open2(dctx, dec, nullptr) < 0) return fail("cannot open the input's decoder");

  const int W = o.width ? o.width : dctx->width, H = o.height ? o.height : dctx->height;
  if (W % 8 || H % 8 || W <= 0 || H <= 0) {
    std::fprintf(stderr, "ultienc: the frame size %dx%d is not a multiple of 8 (use --size)\n", W, H);
    avcodec_free_context(&dctx);
    avformat_close_input(&in);
    return 2;
  }
  AVRational rate = av_guess_frame_rate(in, in->streams[vs], nullptr);
  if (rate.num <= 0 || rate.den <= 0) rate = AVRational{25, 1};

  // The platform the coders run on.
  stelo::Machine machine;
  if (stelo::installMultimedia(machine) != 0) return fail("cannot install the multimedia files");
  machine.kernel().setEnv("MMBASE", "C:\\MMOS2;");
  stelo::CodecCaller caller;
  const std::string module = o.coder == "livepak" ? "LIVEPAK" : "FRAMEPAK";
  if (caller.load(module) != 0) return fail(("cannot load the coder " + module).c_str());
  stelo::CodecOpenParams p;
  p.width = ULONG(W);
  p.height = ULONG(H);
  p.encoding = encodingCode(o.encoding);
  p.bitCount = o.encoding == "rgb24" ? 24 : 16;
  p.quality = ULONG(o.quality);
  p.keyFrameRate = ULONG(o.keyrate);
  p.scale = ULONG(rate.den);
  p.rate = ULONG(rate.num);
  if (o.datarate) {
    // A budget of one second's bytes over one second's frames.
    p.constraintInterval = ULONG((rate.num + rate.den - 1) / rate.den);
    p.dataConstraint = ULONG(o.datarate * p.constraintInterval * rate.den / rate.num);
  }
  if (LONG rc = caller.open(p)) {
    std::fprintf(stderr, "ultienc: the coder refused the open (%d)\n", rc);
    return 1;
  }

  AVFormatContext* out = nullptr;
  if (avformat_alloc_output_context2(&out, nullptr, "avi", o.output.c_str()) < 0 || !out)
    return fail("cannot make the AVI");
  AVStream* os = avformat_new_stream(out, nullptr);
  os->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
  os->codecpar->codec_id = AV_CODEC_ID_ULTI;
  os->codecpar->codec_tag = MKTAG('U', 'L', 'T', 'I');
  os->codecpar->width = W;
  os->codecpar->height = H;
  os->codecpar->bits_per_coded_sample = 16;
  os->time_base = av_inv_q(rate);
  os->avg_frame_rate = rate;
  if (!(out->oformat->flags & AVFMT_NOFILE) && avio_open(&out->pb, o.output.c_str(), AVIO_FLAG_WRITE) < 0)
    return fail(("cannot write " + o.output).c_str());
  if (avformat_write_header(out, nullptr) < 0) return fail("cannot write the AVI header");

  const AVPixelFormat fmt = scaledFormat(o.encoding);
  SwsContext* sws = nullptr;
  AVFrame* frame = av_frame_alloc();
  AVFrame* scaled = av_frame_alloc();
  scaled->format = fmt;
  scaled->width = W;
  scaled->height = H;
  av_frame_get_buffer(scaled, 32);
  AVPacket* pkt = av_packet_alloc();
  const size_t bpp = o.encoding == "rgb24" ? 3 : 2;
  std::vector<uint8_t> src(size_t(W) * H * bpp), dst(stelo::CodecCaller::maxFrameBytes(ULONG(W), ULONG(H)));
  long count = 0, keys = 0;
  uint64_t total = 0;
  std::chrono::nanoseconds spent{0};
  int status = 0;

  auto code = [&](AVFrame* f) -> bool {
    sws = sws_getCachedContext(sws, f->width, f->height, AVPixelFormat(f->format), W, H, fmt,
                               SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!sws) return false;
    av_frame_make_writable(scaled);
    sws_scale(sws, f->data, f->linesize, 0, f->height, scaled->data, scaled->linesize);
    if (fmt == AV_PIX_FMT_YUV411P) {
      packY411(scaled, W, H, src.data());
    } else {
      for (int y = 0; y < H; ++y)
        std::memcpy(src.data() + size_t(y) * W * bpp, scaled->data[0] + y * scaled->linesize[0], size_t(W) * bpp);
    }
    ULONG len = ULONG(dst.size()), flags = 0;
    auto t0 = std::chrono::steady_clock::now();
    LONG rc = caller.compress(src.data(), ULONG(src.size()), dst.data(), len, flags);
    spent += std::chrono::steady_clock::now() - t0;
    if (rc != 0) {
      std::fprintf(stderr, "ultienc: frame %ld: the coder answered %d\n", count, rc);
      return false;
    }
    // FRAMEPAK does not report key frames; its schedule is the key rate's.
    bool key = (flags & CDC_FLAG_KEYFRAME) != 0 ||
               (o.coder == "framepak" && (o.keyrate ? count % long(o.keyrate) == 0 : count == 0));
    AVPacket* op = av_packet_alloc();
    av_new_packet(op, int(len));
    std::memcpy(op->data, dst.data(), len);
    op->pts = op->dts = count;
    op->duration = 1;
    op->stream_index = os->index;
    if (key) op->flags |= AV_PKT_FLAG_KEY;
    av_packet_rescale_ts(op, av_inv_q(rate), os->time_base);
    int wr = av_interleaved_write_frame(out, op);
    av_packet_free(&op);
    if (wr < 0) return false;
    ++count;
    keys += key;
    total += len;
    return true;
  };

  bool done = false;
  while (!done && status == 0 && av_read_frame(in, pkt) >= 0) {
    if (pkt->stream_index == vs && avcodec_send_packet(dctx, pkt) >= 0) {
      while (avcodec_receive_frame(dctx, frame) >= 0) {
        if (o.frames >= 0 && count >= o.frames) {
          done = true;
          break;
        }
        if (!code(frame)) status = 1;
        av_frame_unref(frame);
        if (status) break;
      }
    }
    av_packet_unref(pkt);
  }
  if (!done && status == 0) {
    avcodec_send_packet(dctx, nullptr);
    while (avcodec_receive_frame(dctx, frame) >= 0 && (o.frames < 0 || count < o.frames) && status == 0)
      if (!code(frame)) status = 1;
  }
  av_write_trailer(out);
  caller.close();
  caller.unload();

  const double secs = std::chrono::duration<double>(spent).count();
  std::fprintf(stderr,
               "frames %ld, key frames %ld, total bytes %llu, average %.1f bytes a frame\n"
               "compress calls %.3f s, %.1f frames per second\n",
               count, keys, static_cast<unsigned long long>(total), count ? double(total) / count : 0.0,
               secs, secs > 0 ? count / secs : 0.0);

  if (!(out->oformat->flags & AVFMT_NOFILE)) avio_closep(&out->pb);
  avformat_free_context(out);
  sws_freeContext(sws);
  av_frame_free(&frame);
  av_frame_free(&scaled);
  av_packet_free(&pkt);
  avcodec_free_context(&dctx);
  avformat_close_input(&in);
  return status;
}
