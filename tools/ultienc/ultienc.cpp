// ultienc: reads any video the media library reads, converts each frame to
// the chosen encoding, codes it through a compressor's CodecEntry as the
// multimedia subsystem would, and writes an AVI of Ultimotion frames.
#include <malloc.h>

#include <time.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include "host/kernel/kernel.h"
#include "host/machine/machine.h"
#include "host/mm/codeccaller.h"
#include "host/mm/lookupfile.h"
#include "stelo/picture_range.h"
#include "tools/common/aviwriter.h"
#include "tools/ultienc/pack422.h"
#include "tools/ultienc/y4mfile.h"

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

// The coders' layout of an encoding.
ultienc::Layout layoutOf(const std::string& e) {
  if (e == "rgb565") return ultienc::Layout::kRgb565;
  if (e == "rgb24") return ultienc::Layout::kBgr24;
  if (e == "y411") return ultienc::Layout::kY411;
  return ultienc::Layout::kY422;
}

// The scaler's output for a layout. 5-6-5 is made from 24-bit RGB by
// dropping the low bits (see reduceTo565), so the scaler gives 24 bits; 4:1:1
// is made from packed 4:2:2 (pack422.h).
AVPixelFormat scaledFormat(ultienc::Layout l) {
  return l == ultienc::Layout::kRgb565 || l == ultienc::Layout::kBgr24 ? AV_PIX_FMT_BGR24
                                                                       : AV_PIX_FMT_YUYV422;
}

// 24-bit pixels (blue, green, red) to 5-6-5 words, low byte first, by
// dropping the low bits of each: the reduction the coders' own 24-bit input
// makes, which their 5-6-5 tables expect. (The scaler's own 5-6-5 output is
// dithered and rounded, and comes out brighter in the coders' tables: a
// studio mid-grey by a 6-bit step.)
void reduceTo565(const uint8_t* bgr, size_t pixels, uint8_t* out) {
  for (size_t i = 0; i < pixels; ++i, bgr += 3, out += 2) {
    const uint8_t b = bgr[0], g = bgr[1], r = bgr[2];
    out[0] = uint8_t((g >> 2 & 7) << 5 | b >> 3);
    out[1] = uint8_t((r & 0xF8) | g >> 5);
  }
}

// Every frame into the coders' layout, range and matrix: full range with
// the BT.601 matrix (see host/include/stelo/picture_range.h), whatever the
// input's format, range and matrix. Planar 4:2:2 and 4:2:0 of the frame
// size in that matrix are packed by pack422.h; anything else goes through
// the scaler, which converts the range from YUV to YUV but not the matrix,
// so an input of another matrix goes through RGB first. Contexts are made
// again only when the input changes.
class FrameConverter {
 public:
  FrameConverter(int w, int h, ultienc::Layout layout)
      : w_(w), h_(h), dst_(scaledFormat(layout)), layout_(layout) {}
  ~FrameConverter() {
    sws_freeContext(direct_);
    sws_freeContext(fromRgb_);
    av_frame_free(&rgb_);
  }
  // The bytes of a converted frame.
  size_t frameBytes() const {
    return size_t(w_) * size_t(h_) * (layout_ == ultienc::Layout::kBgr24 ? 3 : 2);
  }
  // Converts f into out, frameBytes() long.
  bool convert(const AVFrame* f, uint8_t* out) {
    if (!prepare(f)) return false;
    const int stride = int(frameBytes() / size_t(h_));
    if (packs_) {
      const ultienc::Planes in{f->data[0],     f->data[1],     f->data[2],
                               f->linesize[0], f->linesize[1], f->linesize[2]};
      ultienc::packFrame(in, *packs_, out, stride, size_t(w_ / 2), size_t(h_), !full_, layout_);
      return true;
    }
    // 5-6-5 through 24-bit, then reduced.
    const bool reduces = layout_ == ultienc::Layout::kRgb565;
    if (reduces) bgr24_.resize(size_t(w_) * size_t(h_) * 3);
    uint8_t* const planes[4] = {reduces ? bgr24_.data() : out, nullptr, nullptr, nullptr};
    const int strides[4] = {reduces ? w_ * 3 : stride, 0, 0, 0};
    const bool scaled =
        viaRgb_ ? sws_scale(direct_, f->data, f->linesize, 0, f->height, rgb_->data,
                            rgb_->linesize) == h_ &&
                      sws_scale(fromRgb_, rgb_->data, rgb_->linesize, 0, h_, planes, strides) == h_
                : sws_scale(direct_, f->data, f->linesize, 0, f->height, planes, strides) == h_;
    if (scaled && layout_ == ultienc::Layout::kY411)
      ultienc::y411FromY422(out, size_t(w_ / 4) * size_t(h_));
    if (scaled && reduces) reduceTo565(bgr24_.data(), size_t(w_) * size_t(h_), out);
    return scaled;
  }

 private:
  static int swsSpace(AVColorSpace s) {
    switch (s) {
      case AVCOL_SPC_BT709: return SWS_CS_ITU709;
      case AVCOL_SPC_FCC: return SWS_CS_FCC;
      case AVCOL_SPC_SMPTE240M: return SWS_CS_SMPTE240M;
      case AVCOL_SPC_BT2020_NCL:
      case AVCOL_SPC_BT2020_CL: return SWS_CS_BT2020;
      default: return SWS_CS_ITU601;  // BT.601 (470BG, 170M), and an input that states none
    }
  }
  static bool fullRange(const AVFrame* f) {
    const AVPixelFormat fmt = AVPixelFormat(f->format);
    return f->color_range == AVCOL_RANGE_JPEG || fmt == AV_PIX_FMT_YUVJ420P ||
           fmt == AV_PIX_FMT_YUVJ422P || fmt == AV_PIX_FMT_YUVJ444P || fmt == AV_PIX_FMT_YUVJ440P ||
           fmt == AV_PIX_FMT_YUVJ411P;
  }
  static bool isYuv(AVPixelFormat fmt) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(fmt);
    return d && !(d->flags & AV_PIX_FMT_FLAG_RGB) && d->nb_components >= 3;
  }
  bool prepare(const AVFrame* f) {
    const int space = swsSpace(f->colorspace);
    const bool full = fullRange(f);
    if ((direct_ || packs_) && f->width == inW_ && f->height == inH_ && f->format == inFormat_ &&
        space == space_ && full == full_ && f->chroma_location == siting_)
      return true;
    inW_ = f->width;
    inH_ = f->height;
    inFormat_ = f->format;
    space_ = space;
    full_ = full;
    siting_ = f->chroma_location;
    const AVPixelFormat src = AVPixelFormat(f->format);
    // 4:2:2 and 4:2:0 planar input of the frame size in the coders' matrix
    // needs no scaler: its samples go into the coders' layout through the
    // range tables in one pass, 4:2:0 chroma brought to every row on the way
    // by the filter of its siting (pack422.h). 4:2:0 sited elsewhere than
    // centred between its rows or on the upper one is left to the scaler.
    packs_.reset();
    if (inW_ == w_ && inH_ == h_ && space == SWS_CS_ITU601) {
      if (src == AV_PIX_FMT_YUV422P || src == AV_PIX_FMT_YUVJ422P) packs_ = ultienc::Chroma::k422;
      if (src == AV_PIX_FMT_YUV420P || src == AV_PIX_FMT_YUVJ420P) {
        switch (siting_) {
          case AVCHROMA_LOC_UNSPECIFIED:
          case AVCHROMA_LOC_LEFT:
          case AVCHROMA_LOC_CENTER: packs_ = ultienc::Chroma::k420Centred; break;
          case AVCHROMA_LOC_TOPLEFT:
          case AVCHROMA_LOC_TOP: packs_ = ultienc::Chroma::k420Upper; break;
          default: break;
        }
      }
    }
    if (packs_) return true;
    viaRgb_ = isYuv(src) && isYuv(dst_) && space != SWS_CS_ITU601;
    const AVPixelFormat first = viaRgb_ ? AV_PIX_FMT_RGB24 : dst_;
    sws_freeContext(direct_);
    direct_ = makeScaler(inW_, inH_, src, full, first, SWS_BICUBIC | SWS_ACCURATE_RND);
    if (!direct_ || !setRanges(direct_, space, full, first)) return false;
    if (viaRgb_ && !fromRgb_) {
      rgb_ = av_frame_alloc();
      if (!rgb_) return false;
      rgb_->format = AV_PIX_FMT_RGB24;
      rgb_->width = w_;
      rgb_->height = h_;
      if (av_frame_get_buffer(rgb_, 32) < 0) return false;
      fromRgb_ = makeScaler(w_, h_, AV_PIX_FMT_RGB24, true, dst_, SWS_POINT | SWS_ACCURATE_RND);
      if (!fromRgb_ || !setRanges(fromRgb_, SWS_CS_ITU601, true, dst_)) return false;
    }
    return true;
  }
  // A scaler told both ranges before it is set up: one set up without them
  // may take a path that copies the samples unchanged (4:2:2 planar to packed
  // of the same size does).
  SwsContext* makeScaler(int w, int h, AVPixelFormat in, bool inFull, AVPixelFormat out,
                         int flags) const {
    SwsContext* c = sws_alloc_context();
    if (!c) return nullptr;
    const bool set =
        av_opt_set_int(c, "srcw", w, 0) >= 0 && av_opt_set_int(c, "srch", h, 0) >= 0 &&
        av_opt_set_int(c, "src_format", in, 0) >= 0 && av_opt_set_int(c, "dstw", w_, 0) >= 0 &&
        av_opt_set_int(c, "dsth", h_, 0) >= 0 && av_opt_set_int(c, "dst_format", out, 0) >= 0 &&
        av_opt_set_int(c, "sws_flags", flags, 0) >= 0 &&
        av_opt_set_int(c, "src_range", inFull ? 1 : 0, 0) >= 0 &&
        av_opt_set_int(c, "dst_range", 1, 0) >= 0;
    if (!set || sws_init_context(c, nullptr, nullptr) < 0) {
      sws_freeContext(c);
      return nullptr;
    }
    return c;
  }
  // The input's matrix and range, the coders' BT.601 full range out.
  static bool setRanges(SwsContext* c, int space, bool full, AVPixelFormat) {
    const int* coefficients = sws_getCoefficients(space);
    return sws_setColorspaceDetails(c, coefficients, full ? 1 : 0,
                                    sws_getCoefficients(SWS_CS_ITU601), 1, 0, 1 << 16,
                                    1 << 16) >= 0;
  }

  const int w_, h_;
  const AVPixelFormat dst_;
  const ultienc::Layout layout_;
  std::vector<uint8_t> bgr24_;     // the scaler's 24 bits, for 5-6-5
  SwsContext* direct_ = nullptr;   // input to the coders' layout, or to RGB
  SwsContext* fromRgb_ = nullptr;  // RGB to the coders' layout
  AVFrame* rgb_ = nullptr;
  bool viaRgb_ = false;
  std::optional<ultienc::Chroma> packs_;  // packed by pack422.h, without a scaler
  int inW_ = 0, inH_ = 0, inFormat_ = -1, space_ = -1;
  AVChromaLocation siting_ = AVCHROMA_LOC_UNSPECIFIED;
  bool full_ = false;
};

int fail(const std::string& what, int code = 1) {
  std::fprintf(stderr, "ultienc: %s\n", what.c_str());
  return code;
}

// Owners of the media library's objects, so that every way out frees them.
struct InputCloser {
  void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct DecoderFree {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
using Input = std::unique_ptr<AVFormatContext, InputCloser>;
using Decoder = std::unique_ptr<AVCodecContext, DecoderFree>;
using Frame = std::unique_ptr<AVFrame, FrameFree>;
using Packet = std::unique_ptr<AVPacket, PacketFree>;

// The media library's picture format for a y4m stream's sample layout.
AVPixelFormat y4mFormat(ultienc::Y4mChroma c) {
  switch (c) {
    case ultienc::Y4mChroma::k420: return AV_PIX_FMT_YUV420P;
    case ultienc::Y4mChroma::k422: return AV_PIX_FMT_YUV422P;
    case ultienc::Y4mChroma::k444: return AV_PIX_FMT_YUV444P;
    case ultienc::Y4mChroma::k411: return AV_PIX_FMT_YUV411P;
    case ultienc::Y4mChroma::kMono: return AV_PIX_FMT_GRAY8;
  }
  return AV_PIX_FMT_NONE;
}

// A y4m input that is a regular file, read in place: each frame's planes are
// handed to the conversion where they lie in the file's mapping, instead of
// being copied into a packet and a frame by the media library. The media
// library has opened the same file and read its header: its picture (size,
// format, range) must be the one this reader sees, or the file is left to the
// media library. The frames are the ones the media library gives.
class InPlaceY4m {
 public:
  // Whether the input, opened by the media library as `in` and decoded by
  // `dctx`, is a y4m file this reader can take.
  static bool candidate(const std::string& input, const AVFormatContext* in,
                        const AVCodecContext* dctx) {
    const char* protocol = avio_find_protocol_name(input.c_str());
    return std::strcmp(in->iformat->name, "yuv4mpegpipe") == 0 &&
           dctx->codec_id == AV_CODEC_ID_RAWVIDEO && protocol &&
           std::strcmp(protocol, "file") == 0 && input != "-" && input.rfind("file:", 0) != 0;
  }

  // Maps the file and reads its header; false leaves the input to the
  // media library.
  bool open(const std::string& input, const AVCodecContext* dctx) {
    if (!mapping_.open(input.c_str())) return false;
    size_t n = ultienc::kY4mHeaderMax;
    const uint8_t* head = mapping_.view(0, n);
    const char* why = nullptr;
    if (!head || !ultienc::parseY4mHeader(head, n, stream_, why)) return false;
    const AVColorRange range = stream_.range == ultienc::Y4mStream::kFull ? AVCOL_RANGE_JPEG
                               : stream_.range == ultienc::Y4mStream::kLimited
                                   ? AVCOL_RANGE_MPEG
                                   : AVCOL_RANGE_UNSPECIFIED;
    if (int(stream_.width) != dctx->width || int(stream_.height) != dctx->height ||
        y4mFormat(stream_.chroma) != dctx->pix_fmt || range != dctx->color_range)
      return false;
    mapping_.leastWindow(ultienc::kY4mFrameLineMax + stream_.frameBytes);
    frame_.reset(av_frame_alloc());
    if (!frame_) return false;
    AVFrame* f = frame_.get();
    f->format = dctx->pix_fmt;
    f->width = dctx->width;
    f->height = dctx->height;
    f->color_range = dctx->color_range;
    f->colorspace = dctx->colorspace;
    f->color_primaries = dctx->color_primaries;
    f->color_trc = dctx->color_trc;
    f->chroma_location = dctx->chroma_sample_location;
    f->sample_aspect_ratio = dctx->sample_aspect_ratio;
    for (int i = 0; i < stream_.planes; ++i) f->linesize[i] = int(stream_.rowBytes[i]);
    at_ = stream_.headerBytes;
    return true;
  }

  // The next frame, its planes in the mapping until the next call; nullptr
  // at the end of the frames, with why set if the file ends otherwise than
  // after a whole frame (the frames before are the media library's too), and
  // failed set if the file could not be read there.
  AVFrame* next(std::string& why, bool& failed) {
    size_t n = ultienc::kY4mFrameLineMax + stream_.frameBytes;
    const uint8_t* p = mapping_.view(at_, n);
    if (!p && n) {
      why = "cannot map the input at byte " + std::to_string(at_);
      failed = true;
      return nullptr;
    }
    size_t planes = 0, next = 0;
    switch (ultienc::locateY4mFrame(p, n, stream_, planes, next)) {
      case ultienc::Y4mFrame::kFrame: break;
      case ultienc::Y4mFrame::kEnd: return nullptr;
      case ultienc::Y4mFrame::kCutShort:
        why = "the input ends inside a frame (at byte " + std::to_string(at_) +
              "); that frame is left out";
        return nullptr;
      case ultienc::Y4mFrame::kNotAFrame:
        why = "the input has no frame at byte " + std::to_string(at_) + "; the rest is left out";
        return nullptr;
    }
    AVFrame* f = frame_.get();
    const uint8_t* plane = p + planes;
    for (int i = 0; i < stream_.planes; ++i) {
      f->data[i] = const_cast<uint8_t*>(plane);
      plane += stream_.planeBytes[i];
    }
    at_ += next;
    return f;
  }

 private:
  ultienc::Y4mMapping mapping_;
  ultienc::Y4mStream stream_;
  Frame frame_;  // holds no buffer: its planes point into the mapping
  size_t at_ = 0;
};

// The encodings each coder takes.
bool coderTakes(const std::string& coder, const std::string& encoding) {
  return coder == "framepak" || encoding != "rgb24";
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (int rc = parse(argc, argv, o)) return rc;
  if (!coderTakes(o.coder, o.encoding)) return usage("livepak codes y422, y411 and rgb565");
  av_log_set_level(AV_LOG_ERROR);
  // The media library allocates every packet it reads anew. Kept on the heap
  // and not given back at each free, a frame's packet takes the memory the
  // last one left instead of a fresh mapping to fault in and unmap again.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);

  Input in;
  {
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, o.input.c_str(), nullptr, nullptr) < 0) return fail("cannot open " + o.input);
    in.reset(raw);
  }
  if (avformat_find_stream_info(in.get(), nullptr) < 0) return fail("cannot read the input's streams");
  const AVCodec* dec = nullptr;
  int vs = av_find_best_stream(in.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &dec, 0);
  if (vs < 0 || !dec) return fail("the input has no video stream that can be decoded");
  Decoder dctx(avcodec_alloc_context3(dec));
  if (!dctx || avcodec_parameters_to_context(dctx.get(), in->streams[vs]->codecpar) < 0)
    return fail("cannot set up the input's decoder");
  dctx->thread_count = 1;
  if (avcodec_open2(dctx.get(), dec, nullptr) < 0) return fail("cannot open the input's decoder");

  const int W = o.width ? o.width : dctx->width, H = o.height ? o.height : dctx->height;
  if (W % 8 || H % 8 || W <= 0 || H <= 0) {
    std::fprintf(stderr, "ultienc: the frame size %dx%d is not a multiple of 8 (use --size)\n", W, H);
    return 2;
  }
  AVRational rate = av_guess_frame_rate(in.get(), in->streams[vs], nullptr);
  if (rate.num <= 0 || rate.den <= 0) rate = AVRational{25, 1};

  // The platform the coders run on, with the multimedia files and the
  // real-time coder's lookup file installed under MMBASE.
  stelo::Machine machine;
  if (stelo::installMultimedia(machine) != 0) return fail("cannot install the multimedia files");
  machine.kernel().setEnv("MMBASE", "C:\\MMOS2;");
  if (stelo::installLookupFile(machine) != 0) return fail("cannot install the lookup file");
  stelo::CodecCaller caller;
  const std::string module = o.coder == "livepak" ? "LIVEPAK" : "FRAMEPAK";
  if (caller.load(module) != 0) return fail("cannot load the coder " + module);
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
  if (LONG rc = caller.open(p)) return fail("the coder refused the open (" + std::to_string(rc) + ")");
  // Nobody reads the machine's log here: a line kept for every frame would
  // only grow with the input.
  machine.setRecording(false);

  stelo::AviWriter avi;
  if (!avi.open(o.output, W, H, rate.num, rate.den)) return fail(avi.error());

  // Every frame is read, decoded and converted into buffers made once: the
  // packing or the scaler writes the coders' layout straight into the source
  // buffer.
  FrameConverter converter(W, H, layoutOf(o.encoding));
  Frame frame(av_frame_alloc());
  Packet pkt(av_packet_alloc());
  if (!frame || !pkt) return fail("out of memory");
  std::vector<uint8_t> src(converter.frameBytes()),
      dst(stelo::CodecCaller::maxFrameBytes(ULONG(W), ULONG(H)));
  long count = 0, keys = 0;
  // Processor time in the compress calls, in the conversion and in the
  // muxer; the rest of the loop's time is reading and decoding the input.
  // (The program's one thread, its system time included, so that the split
  // holds on a busy machine too.)
  using Nanos = long long;
  auto now = [] {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return Nanos(t.tv_sec) * 1000000000LL + t.tv_nsec;
  };
  Nanos spent = 0, converting = 0, muxing = 0;
  const Nanos started = now();
  int status = 0;

  auto code = [&](AVFrame* f) -> bool {
    const Nanos c0 = now();
    if (!converter.convert(f, src.data())) return false;
    ULONG len = ULONG(dst.size()), flags = 0;
    const Nanos t0 = now();
    converting += t0 - c0;
    LONG rc = caller.compress(src.data(), ULONG(src.size()), dst.data(), len, flags);
    const Nanos t1 = now();
    spent += t1 - t0;
    if (rc != 0) {
      std::fprintf(stderr, "ultienc: frame %ld: the coder answered %d\n", count, rc);
      return false;
    }
    // FRAMEPAK does not report key frames; its schedule is the key rate's.
    bool key = (flags & CDC_FLAG_KEYFRAME) != 0 ||
               (o.coder == "framepak" && (o.keyrate ? count % long(o.keyrate) == 0 : count == 0));
    const bool written = avi.writeFrame(dst.data(), len, key);
    muxing += now() - t1;
    if (!written) {
      std::fprintf(stderr, "ultienc: %s\n", avi.error().c_str());
      return false;
    }
    ++count;
    keys += key;
    return true;
  };

  // A y4m file is read in place; its mapping is set up inside the loop's
  // time (its pages are brought in by the reads it counts).
  InPlaceY4m inPlace;
  const bool mapped =
      InPlaceY4m::candidate(o.input, in.get(), dctx.get()) && inPlace.open(o.input, dctx.get());
  bool done = false;
  if (mapped) {
    std::string why;
    bool failed = false;
    while (status == 0 && (o.frames < 0 || count < o.frames)) {
      AVFrame* f = inPlace.next(why, failed);
      if (!f) break;
      if (!code(f)) status = 1;
    }
    if (failed) status = 1;
    if (!why.empty()) std::fprintf(stderr, "ultienc: %s: %s\n", o.input.c_str(), why.c_str());
    done = true;
  }
  while (!done && status == 0 && av_read_frame(in.get(), pkt.get()) >= 0) {
    if (pkt->stream_index == vs && avcodec_send_packet(dctx.get(), pkt.get()) >= 0) {
      while (avcodec_receive_frame(dctx.get(), frame.get()) >= 0) {
        if (o.frames >= 0 && count >= o.frames) {
          done = true;
          av_frame_unref(frame.get());
          break;
        }
        if (!code(frame.get())) status = 1;
        av_frame_unref(frame.get());
        if (status) break;
      }
    }
    av_packet_unref(pkt.get());
  }
  if (!done && status == 0) {
    avcodec_send_packet(dctx.get(), nullptr);
    while (status == 0 && (o.frames < 0 || count < o.frames) && avcodec_receive_frame(dctx.get(), frame.get()) >= 0) {
      if (!code(frame.get())) status = 1;
      av_frame_unref(frame.get());
    }
  }
  if (!avi.close()) {
    std::fprintf(stderr, "ultienc: %s\n", avi.error().c_str());
    status = 1;
  }
  caller.close();
  caller.unload();

  auto seconds = [](Nanos n) { return double(n) / 1e9; };
  const double secs = seconds(spent), total = seconds(now() - started);
  const double perFrame = count ? 1e6 / double(count) : 0.0;
  const double reading = total - secs - seconds(converting) - seconds(muxing);
  std::fprintf(
      stderr,
      "frames %ld, key frames %ld, total bytes %llu, average %.1f bytes a frame\n"
      "compress calls %.3f s, %.1f frames per second\n"
      "whole loop %.3f s, %.1f frames per second; per frame: compress %.1f us, read and decode "
      "%.1f us, convert %.1f us, mux %.1f us\n"
      "input %s\n",
      count, keys, static_cast<unsigned long long>(avi.bytes()),
      count ? double(avi.bytes()) / double(count) : 0.0, secs,
      secs > 0 ? double(count) / secs : 0.0, total, total > 0 ? double(count) / total : 0.0,
      secs * perFrame, reading * perFrame, seconds(converting) * perFrame,
      seconds(muxing) * perFrame,
      mapped ? "read in place (y4m file mapped)" : "read through the media library");
  return status;
}
