// Speed of the two Ultimotion compressors through CodecEntry, side by side
// with the media library's msvideo1, cinepak and rpza encoders on the same
// synthetic inputs, single-threaded; and the recording path per frame
// (capture copy, compress, AVI write) against a plain copy of the same bytes.
//
// Only the compress calls are timed. Each run reports frames per second
// (items_per_second), its time per frame as a multiple of a plain copy of the
// same frame measured in the same run (x_copy, with copy_ns; both processor
// time of the running thread, bench/copy_ratio.h), bytes a frame,
// luma PSNR of the decoded frames against the source (every codec decoded by
// the media library and measured the same way), a hash of the output, and for LIVEPAK the code mix,
// for FRAMEPAK the average number of quality passes. Every run builds its own machine, so each
// LIVEPAK run starts in a fresh process state.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include "bench/copy_ratio.h"
#include "codec/framepak/compressor.h"
#include "codec/tests/codec_fixture.h"
#include "codec/tests/livepak_fixture.h"
#include "host/kernel/kernel.h"
#include "host/machine/machine.h"
#include "host/mm/codeccaller.h"
#include "host/mm/lookupfile.h"
#include "tools/common/aviwriter.h"

namespace {

using codectest::Picture;
constexpr int kFrames = 60;

enum Content { kStatic, kPan, kObject, kNoise, kCut };
const char* contentName(Content c) {
  static const char* names[] = {"static", "pan", "object", "noise", "cut"};
  return names[c];
}

// A textured scene that can be panned: smooth bands and a checker of soft
// squares, so every block has some detail.
void texture(Picture& p, double dx) {
  for (uint32_t y = 0; y < p.height; ++y)
    for (uint32_t x = 0; x < p.width; ++x) {
      const double u = x + dx, v = y;
      const double l = 110 + 60 * std::sin(u / 23.0) * std::cos(v / 17.0) + 25 * std::sin((u + v) / 5.0);
      const uint8_t L = uint8_t(std::clamp(l, 0.0, 255.0));
      p.set(x, y, uint8_t(std::clamp(l + 30 * std::sin(u / 40.0), 0.0, 255.0)), L,
            uint8_t(std::clamp(l - 30 * std::cos(v / 31.0), 0.0, 255.0)));
    }
}

Picture makePicture(Content c, uint32_t w, uint32_t h, int f) {
  Picture p;
  p.resize(w, h);
  switch (c) {
    case kStatic: return codectest::smoothPicture(w, h, 0);
    case kObject: return codectest::smoothPicture(w, h, f * 1.0);
    case kPan: texture(p, f * 2.0); return p;
    case kNoise: {
      std::mt19937 rng(1234u + uint32_t(f));
      for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) p.set(x, y, uint8_t(rng()), uint8_t(rng()), uint8_t(rng()));
      return p;
    }
    case kCut:
      if (f < kFrames / 2) return codectest::smoothPicture(w, h, f * 1.0);
      texture(p, f * 2.0);
      return p;
  }
  return p;
}

const std::vector<Picture>& suite(Content c, uint32_t w, uint32_t h) {
  static std::map<std::tuple<int, uint32_t, uint32_t>, std::vector<Picture>> cache;
  auto& v = cache[{int(c), w, h}];
  if (v.empty())
    for (int f = 0; f < kFrames; ++f) v.push_back(makePicture(c, w, h, f));
  return v;
}

uint64_t fnv(uint64_t h, const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
  return h;
}

// Full-range luma of 8-bit RGB.
double luma(double r, double g, double b) { return 0.299 * r + 0.587 * g + 0.114 * b; }

// Decodes the packets with the media library's decoder and gives the mean
// luma PSNR against the pictures, both measured from RGB.
double decodedPsnr(AVCodecID id, uint32_t w, uint32_t h, const std::vector<std::vector<uint8_t>>& packets,
                   const std::vector<Picture>& pics, AVPixelFormat hintFormat = AV_PIX_FMT_NONE) {
  const AVCodec* dec = avcodec_find_decoder(id);
  if (!dec) return 0;
  AVCodecContext* c = avcodec_alloc_context3(dec);
  c->width = int(w);
  c->height = int(h);
  c->thread_count = 1;
  if (hintFormat != AV_PIX_FMT_NONE) c->pix_fmt = hintFormat;
  if (id == AV_CODEC_ID_MSVIDEO1 || id == AV_CODEC_ID_RPZA) c->bits_per_coded_sample = 16;
  if (avcodec_open2(c, dec, nullptr) < 0) {
    avcodec_free_context(&c);
    return 0;
  }
  AVFrame* fr = av_frame_alloc();
  AVPacket* p = av_packet_alloc();
  std::vector<uint8_t> rgb(size_t(w) * h * 3);
  SwsContext* sws = nullptr;
  double sum = 0;
  int n = 0;
  for (size_t i = 0; i < packets.size() && i < pics.size(); ++i) {
    std::vector<uint8_t> buf(packets[i].size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    std::memcpy(buf.data(), packets[i].data(), packets[i].size());
    p->data = buf.data();
    p->size = int(packets[i].size());
    if (avcodec_send_packet(c, p) < 0 || avcodec_receive_frame(c, fr) < 0) break;
    sws = sws_getCachedContext(sws, fr->width, fr->height, AVPixelFormat(fr->format), int(w), int(h),
                               AV_PIX_FMT_RGB24, SWS_POINT, nullptr, nullptr, nullptr);
    uint8_t* dst[1] = {rgb.data()};
    int stride[1] = {int(w) * 3};
    sws_scale(sws, fr->data, fr->linesize, 0, fr->height, dst, stride);
    double se = 0;
    const Picture& pic = pics[i];
    for (size_t k = 0; k < size_t(w) * h; ++k) {
      const double d = luma(rgb[3 * k], rgb[3 * k + 1], rgb[3 * k + 2]) - luma(pic.r[k], pic.g[k], pic.b[k]);
      se += d * d;
    }
    const double mse = se / (double(w) * h);
    sum += mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
    ++n;
    av_frame_unref(fr);
  }
  sws_freeContext(sws);
  av_packet_free(&p);
  av_frame_free(&fr);
  avcodec_free_context(&c);
  return n ? sum / n : 0;
}

using bench::LoopTimer;

// The platform the coders run on, with its files installed.
struct Platform {
  stelo::Machine machine;
  Platform() {
    stelo::installMultimedia(machine);
    machine.kernel().setEnv("MMBASE", "C:\\MMOS2;");
    stelo::installLookupFile(machine);
  }
};

// The output of every coder case's first pass, hashed: a speed change must
// not change the bitstream. The hashes of a known-good build stand in
// golden_hashes.txt; STELO_BENCH_UPDATE_GOLDEN=1 writes the file anew.
struct GoldenHashes {
  std::map<std::string, uint32_t> want, seen;
  GoldenHashes() {
    std::ifstream in(BENCH_GOLDEN);
    std::string name;
    uint32_t hash;
    while (in >> name >> std::hex >> hash) want[name] = hash;
  }
  ~GoldenHashes() {
    if (!std::getenv("STELO_BENCH_UPDATE_GOLDEN")) return;
    std::ofstream out(BENCH_GOLDEN);
    for (auto& [name, hash] : seen) out << name << " " << std::hex << hash << "\n";
  }
  // False when the case has a golden hash and this one differs.
  bool check(const std::string& name, uint32_t hash) {
    seen[name] = hash;
    auto it = want.find(name);
    return it == want.end() || it->second == hash || std::getenv("STELO_BENCH_UPDATE_GOLDEN");
  }
};
GoldenHashes& goldenHashes() {
  static GoldenHashes g;
  return g;
}

struct UltiCase {
  std::string name;
  const char* coder;  // "FRAMEPAK" or "LIVEPAK"
  ULONG encoding;
  const char* encodingName;
  Content content;
  uint32_t w, h;
  ULONG quality;
  ULONG budgetDivisor;  // FRAMEPAK: bytes a frame N / divisor, 0 unconstrained
};

void BM_Ultimotion(benchmark::State& state, UltiCase u) {
  Platform platform;
  const auto& pics = suite(u.content, u.w, u.h);
  std::vector<std::vector<uint8_t>> frames;
  for (const Picture& p : pics) frames.push_back(codectest::encodeFrame(p, u.encoding));
  stelo::CodecOpenParams params;
  params.width = u.w;
  params.height = u.h;
  params.encoding = u.encoding;
  params.bitCount = u.encoding == ENC_RGB24 ? 24 : 16;
  params.quality = u.quality;
  params.keyFrameRate = 15;
  if (u.budgetDivisor) {
    params.constraintInterval = 15;
    params.dataConstraint = u.w * u.h / u.budgetDivisor * 15;
  }
  stelo::CodecCaller caller;
  if (caller.load(u.coder) != 0) {
    state.SkipWithError("cannot load the coder");
    return;
  }
  // The open, timed on its own: LIVEPAK reads the lookup file and builds its
  // comparison table, FRAMEPAK allocates its planes.
  const auto t0 = std::chrono::steady_clock::now();
  if (caller.open(params) != 0) {
    state.SkipWithError("the coder refused the open");
    return;
  }
  const double openMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  std::vector<uint8_t> dst(stelo::CodecCaller::maxFrameBytes(u.w, u.h));
  // The first pass over the suite, coded once before the timing by a coder
  // fresh in a fresh machine: its bytes give the size, quality and hash.
  std::vector<std::vector<uint8_t>> firstPass;
  for (const std::vector<uint8_t>& src : frames) {
    ULONG len = ULONG(dst.size()), flags = 0;
    if (caller.compress(src.data(), ULONG(src.size()), dst.data(), len, flags) != 0) {
      state.SkipWithError("compress failed");
      return;
    }
    firstPass.emplace_back(dst.begin(), dst.begin() + len);
  }
  caller.close();
  if (caller.open(params) != 0) {
    state.SkipWithError("the coder refused the second open");
    return;
  }
  size_t i = 0;
  uint64_t checksum = 0;
  const LoopTimer timer;
  for (auto _ : state) {
    const std::vector<uint8_t>& src = frames[i % frames.size()];
    ULONG len = ULONG(dst.size()), flags = 0;
    if (caller.compress(src.data(), ULONG(src.size()), dst.data(), len, flags) != 0) {
      state.SkipWithError("compress failed");
      break;
    }
    checksum += len + dst[len / 2];
    benchmark::DoNotOptimize(checksum);
    ++i;
  }
  timer.report(state, int64_t(i), frames.front().size());
  caller.close();
  caller.unload();
  state.SetItemsProcessed(int64_t(i));
  state.counters["open_ms"] = openMs;
  if (firstPass.empty()) return;
  double bytes = 0;
  uint64_t hash = 0xCBF29CE484222325ull;
  for (const auto& f : firstPass) {
    bytes += double(f.size());
    hash = fnv(hash, f.data(), f.size());
  }
  state.counters["bytes_per_frame"] = bytes / double(firstPass.size());
  state.counters["psnr_y"] = decodedPsnr(AV_CODEC_ID_ULTI, u.w, u.h, firstPass, pics);
  const uint32_t hash32 = uint32_t(hash ^ (hash >> 32));
  state.counters["hash32"] = double(hash32);
  if (!goldenHashes().check(u.name, hash32)) state.SkipWithError("the bitstream differs from the golden hash");
  if (std::strcmp(u.coder, "LIVEPAK") == 0) {
    double codes[4] = {};
    double total = 0;
    for (const auto& f : firstPass) {
      codectest::LiveWalk w = codectest::walkLiveFrame(f.data(), f.size(), u.w / 8 * u.h / 8);
      for (int t = 0; t < 4; ++t) codes[t] += w.codes[t];
      codes[0] += 4.0 * (w.blocks - (w.codes[0] + w.codes[1] + w.codes[2] + w.codes[3]) / 4);
    }
    for (double c : codes) total += c;
    for (int t = 0; t < 4; ++t) state.counters["code" + std::to_string(t) + "_share"] = total ? codes[t] / total : 0;
  } else {
    // The quality passes, from the same coding run directly (not timed).
    MMVIDEOOPEN vo{sizeof(MMVIDEOOPEN), params.quality, params.keyFrameRate, 1, 15, params.dataConstraint,
                   params.constraintInterval};
    if (framepak::Compressor_Init(u.w, u.h, &vo, u.encoding) == framepak::INIT_OK) {
      double passes = 0;
      for (const auto& src : frames) {
        ULONG len = 0;
        framepak::Compressor_CompressFrame(src.data(), dst.data(), ULONG(dst.size()), 0, &len);
        passes += framepak::CompressorState().ulLastPasses;
      }
      framepak::Compressor_End();
      state.counters["passes"] = passes / double(frames.size());
    }
  }
}

struct PeerCase {
  const char* encoder;
  AVCodecID id;
  AVPixelFormat format;
  Content content;
  uint32_t w, h;
};

void BM_PeerEncoder(benchmark::State& state, PeerCase pc) {
  const AVCodec* enc = avcodec_find_encoder_by_name(pc.encoder);
  if (!enc) {
    state.SkipWithError("encoder not in the media library");
    return;
  }
  AVCodecContext* c = avcodec_alloc_context3(enc);
  c->width = int(pc.w);
  c->height = int(pc.h);
  c->pix_fmt = pc.format;
  c->time_base = AVRational{1, 15};
  c->gop_size = 15;
  c->thread_count = 1;
  if (avcodec_open2(c, enc, nullptr) < 0) {
    avcodec_free_context(&c);
    state.SkipWithError("cannot open the encoder");
    return;
  }
  const auto& pics = suite(pc.content, pc.w, pc.h);
  std::vector<AVFrame*> frames;
  SwsContext* sws = sws_getContext(int(pc.w), int(pc.h), AV_PIX_FMT_RGB24, int(pc.w), int(pc.h), pc.format,
                                   SWS_POINT, nullptr, nullptr, nullptr);
  std::vector<uint8_t> rgb(size_t(pc.w) * pc.h * 3);
  for (const Picture& p : pics) {
    for (size_t k = 0; k < size_t(pc.w) * pc.h; ++k) {
      rgb[3 * k] = p.r[k];
      rgb[3 * k + 1] = p.g[k];
      rgb[3 * k + 2] = p.b[k];
    }
    AVFrame* f = av_frame_alloc();
    f->format = pc.format;
    f->width = int(pc.w);
    f->height = int(pc.h);
    av_frame_get_buffer(f, 32);
    const uint8_t* srcp[1] = {rgb.data()};
    int stride[1] = {int(pc.w) * 3};
    sws_scale(sws, srcp, stride, 0, int(pc.h), f->data, f->linesize);
    frames.push_back(f);
  }
  sws_freeContext(sws);
  AVPacket* pkt = av_packet_alloc();
  std::vector<std::vector<uint8_t>> firstPass;
  int64_t i = 0;
  LoopTimer timer;
  for (auto _ : state) {
    AVFrame* f = frames[size_t(i) % frames.size()];
    f->pts = i;
    if (avcodec_send_frame(c, f) < 0 || avcodec_receive_packet(c, pkt) < 0) {
      state.SkipWithError("the encoder failed");
      break;
    }
    if (firstPass.size() < frames.size()) {
      state.PauseTiming();
      firstPass.emplace_back(pkt->data, pkt->data + pkt->size);
      state.ResumeTiming();
    }
    av_packet_unref(pkt);
    ++i;
  }
  // Only the first pass's packets were kept, outside the timing.
  timer.report(state, i, size_t(av_image_get_buffer_size(pc.format, int(pc.w), int(pc.h), 1)));
  state.SetItemsProcessed(i);
  double bytes = 0;
  for (const auto& f : firstPass) bytes += double(f.size());
  if (!firstPass.empty()) {
    state.counters["bytes_per_frame"] = bytes / double(firstPass.size());
    state.counters["psnr_y"] = decodedPsnr(pc.id, pc.w, pc.h, firstPass, pics, pc.format);
  }
  av_packet_free(&pkt);
  for (AVFrame* f : frames) av_frame_free(&f);
  avcodec_free_context(&c);
}

// The recording path per frame: the capture copy out of the board's frame
// memory into a stream buffer, LIVEPAK's compress, the AVI write.
void BM_RecordPath(benchmark::State& state, uint32_t w, uint32_t h) {
  Platform platform;
  const auto& pics = suite(kObject, w, h);
  std::vector<std::vector<uint8_t>> board;
  for (const Picture& p : pics) board.push_back(codectest::encodeFrame(p, ENC_Y422));
  stelo::CodecCaller caller;
  stelo::CodecOpenParams params;
  params.width = w;
  params.height = h;
  if (caller.load("LIVEPAK") != 0 || caller.open(params) != 0) {
    state.SkipWithError("cannot open LIVEPAK");
    return;
  }
  const std::string path = (std::filesystem::temp_directory_path() / "codec_bench_record.avi").string();
  stelo::AviWriter avi;
  if (!avi.open(path, int(w), int(h), 15, 1)) {
    state.SkipWithError("cannot write the AVI");
    return;
  }
  std::vector<uint8_t> streamBuffer(size_t(w) * h * 2), dst(stelo::CodecCaller::maxFrameBytes(w, h));
  size_t i = 0;
  const LoopTimer timer;
  for (auto _ : state) {
    std::memcpy(streamBuffer.data(), board[i % board.size()].data(), streamBuffer.size());
    ULONG len = ULONG(dst.size()), flags = 0;
    caller.compress(streamBuffer.data(), ULONG(streamBuffer.size()), dst.data(), len, flags);
    avi.writeFrame(dst.data(), len, flags & CDC_FLAG_KEYFRAME);
    ++i;
  }
  timer.report(state, int64_t(i), streamBuffer.size());
  avi.close();
  caller.close();
  std::filesystem::remove(path);
  state.SetItemsProcessed(int64_t(i));
  state.SetBytesProcessed(int64_t(i * streamBuffer.size()));
}

void BM_MemoryCopy(benchmark::State& state, uint32_t w, uint32_t h) {
  std::vector<uint8_t> a(size_t(w) * h * 2, 0x5A), b(a.size());
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size());
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(int64_t(state.iterations() * a.size()));
}

void registerAll() {
  const std::pair<uint32_t, uint32_t> sizes[] = {{320, 240}, {640, 480}};
  const Content contents[] = {kStatic, kPan, kObject, kNoise, kCut};
  struct Enc {
    ULONG code;
    const char* name;
  };
  const Enc liveEncodings[] = {{ENC_Y422, "y422"}, {ENC_RGB565, "rgb565"}, {ENC_YUV411, "y411"}};
  const Enc frameEncodings[] = {
      {ENC_Y422, "y422"}, {ENC_RGB565, "rgb565"}, {ENC_YUV411, "y411"}, {ENC_RGB24, "rgb24"}};
  for (auto [w, h] : sizes) {
    const std::string sz = std::to_string(w) + "x" + std::to_string(h);
    for (Content c : contents) {
      // Every encoding on the pan, Y422 on every content.
      for (const Enc& e : liveEncodings) {
        if (c != kPan && e.code != ENC_Y422) continue;
      {
        std::string name = "LIVEPAK/" + sz + "/" + e.name + "/" + contentName(c);
        benchmark::RegisterBenchmark(name.c_str(), BM_Ultimotion,
                                     UltiCase{name, "LIVEPAK", e.code, e.name, c, w, h, 10000, 0});
      }
      }
      for (const Enc& e : frameEncodings) {
        if (c != kPan && e.code != ENC_Y422) continue;
      {
        std::string name = "FRAMEPAK/" + sz + "/" + e.name + "/" + contentName(c) + "/unconstrained";
        benchmark::RegisterBenchmark(name.c_str(), BM_Ultimotion,
                                     UltiCase{name, "FRAMEPAK", e.code, e.name, c, w, h, 10000, 0});
      }
      }
      if (c == kPan || c == kObject) {
        for (ULONG div : {8u, 24u}) {
          std::string name = "FRAMEPAK/" + sz + "/y422/" + contentName(c) + "/budget_N_over_" + std::to_string(div);
          benchmark::RegisterBenchmark(name.c_str(), BM_Ultimotion,
                                       UltiCase{name, "FRAMEPAK", ENC_Y422, "y422", c, w, h, 10000, div});
        }
        const PeerCase peers[] = {
            {"msvideo1", AV_CODEC_ID_MSVIDEO1, AV_PIX_FMT_RGB555LE, c, w, h},
            {"cinepak", AV_CODEC_ID_CINEPAK, AV_PIX_FMT_RGB24, c, w, h},
            {"rpza", AV_CODEC_ID_RPZA, AV_PIX_FMT_RGB555LE, c, w, h},
        };
        for (const PeerCase& pc : peers)
          benchmark::RegisterBenchmark((std::string("peer_") + pc.encoder + "/" + sz + "/" + contentName(c)).c_str(),
                                       BM_PeerEncoder, pc);
      }
    }
    benchmark::RegisterBenchmark(("record_path/" + sz).c_str(), BM_RecordPath, w, h);
    benchmark::RegisterBenchmark(("memory_copy/" + sz).c_str(), BM_MemoryCopy, w, h);
  }
}

}  // namespace

int main(int argc, char** argv) {
  setenv("STELO_MODULE_DIR", BENCH_MODULE_DIR, 0);
  av_log_set_level(AV_LOG_ERROR);
  registerAll();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
