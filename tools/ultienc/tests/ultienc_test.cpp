// ultienc end to end: the built program codes a generated clip with either
// coder and each encoding, and the AVI it writes is read back and decoded by
// the media library and compared with the clip itself; black, grey and white
// in either range come back at their studio levels; bad arguments and inputs
// end with the documented exit codes (in the sanitizer build, a leak on any
// way out changes the code).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <type_traits>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

namespace {

namespace fs = std::filesystem;

constexpr int W = 64, H = 48, kFrames = 12;

// The clip's luma, studio range as a y4m file carries it unless it says
// otherwise: a gradient with a bright square moving right.
uint8_t lumaAt(int x, int y, int f) {
  int v = 40 + 2 * x + y;
  if (x >= 8 + 3 * f && x < 24 + 3 * f && y >= 16 && y < 32) v += 60;
  return uint8_t(std::min(v, 235));
}

class UltiencTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("ultienc_test_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    input = (dir / "in.y4m").string();
    std::ofstream y4m(input, std::ios::binary);
    y4m << "YUV4MPEG2 W" << W << " H" << H << " F15:1 Ip A1:1 C420jpeg\n";
    for (int f = 0; f < kFrames; ++f) {
      y4m << "FRAME\n";
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) y4m.put(char(lumaAt(x, y, f)));
      for (int i = 0; i < 2 * (W / 2) * (H / 2); ++i) y4m.put(char(i % 7 + 125));
    }
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // pipeFrom: a file the program reads through a pipe on its standard input.
  int run(const std::string& args, std::string* err = nullptr, const std::string& pipeFrom = "") {
    const std::string errFile = (dir / "stderr.txt").string();
    // In the sanitizer build a leak ends the program with 99.
    const std::string cmd = (pipeFrom.empty() ? "" : "cat " + pipeFrom + " | ") +
                            "ASAN_OPTIONS=exitcode=99 " + std::string(ULTIENC_PATH) + " " + args +
                            " 2>" + errFile;
    const int rc = std::system(cmd.c_str());
    if (err) {
      std::ifstream e(errFile);
      err->assign(std::istreambuf_iterator<char>(e), {});
    }
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }
  fs::path dir;
  std::string input;
};

struct ReadBack {
  int frames = 0, keys = 0;
  double worstPsnr = 99;
  bool ok = false;
};

// Reads the AVI and decodes every frame; each frame's luma goes to check
// (frame number, luma plane, its stride), or the whole frame (frame number,
// the frame).
template <class Check>
bool decodeAll(const std::string& path, ReadBack& r, Check check) {
  AVFormatContext* in = nullptr;
  if (avformat_open_input(&in, path.c_str(), nullptr, nullptr) < 0) return false;
  const AVCodec* dec = avcodec_find_decoder(AV_CODEC_ID_ULTI);
  AVCodecContext* c = dec ? avcodec_alloc_context3(dec) : nullptr;
  AVPacket* p = av_packet_alloc();
  AVFrame* fr = av_frame_alloc();
  bool good = avformat_find_stream_info(in, nullptr) >= 0 && in->nb_streams == 1 && c &&
              in->streams[0]->codecpar->codec_id == AV_CODEC_ID_ULTI &&
              in->streams[0]->codecpar->width == W && in->streams[0]->codecpar->height == H;
  if (good) {
    c->width = W;
    c->height = H;
    good = avcodec_open2(c, dec, nullptr) >= 0;
  }
  while (good && av_read_frame(in, p) >= 0) {
    if (p->flags & AV_PKT_FLAG_KEY) ++r.keys;
    if (avcodec_send_packet(c, p) < 0 || avcodec_receive_frame(c, fr) < 0) {
      good = false;
    } else {
      if constexpr (std::is_invocable_v<Check, int, const AVFrame*>)
        check(r.frames, static_cast<const AVFrame*>(fr));
      else
        check(r.frames, fr->data[0], fr->linesize[0]);
      ++r.frames;
      av_frame_unref(fr);
    }
    av_packet_unref(p);
  }
  r.ok = good;
  av_frame_free(&fr);
  av_packet_free(&p);
  avcodec_free_context(&c);
  avformat_close_input(&in);
  return good;
}

// The clip decoded, its luma compared with the clip's own: the decoder gives
// studio range, and so does the clip.
ReadBack readBack(const std::string& path) {
  ReadBack r;
  decodeAll(path, r, [&](int f, const uint8_t* luma, int stride) {
    double se = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const double d = luma[y * stride + x] - double(lumaAt(x, y, f));
        se += d * d;
      }
    const double mse = se / (W * H);
    r.worstPsnr = std::min(r.worstPsnr, mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse));
  });
  return r;
}

// A y4m of flat frames, one for each luma level, chroma neutral; fullRange
// says so in the header.
void writeFlatClip(const std::string& path, const std::vector<int>& levels, bool fullRange,
                   bool c422 = false) {
  std::ofstream y4m(path, std::ios::binary);
  y4m << "YUV4MPEG2 W" << W << " H" << H << " F15:1 Ip A1:1 " << (c422 ? "C422" : "C420jpeg")
      << (fullRange ? " XCOLORRANGE=FULL" : "") << "\n";
  for (int level : levels) {
    y4m << "FRAME\n";
    y4m << std::string(size_t(W) * H, char(level))
        << std::string(size_t(W / 2) * (c422 ? H : H / 2) * 2, char(128));
  }
}

TEST_F(UltiencTest, CodesAClipWithEitherCoder) {
  struct Case {
    const char* args;
    int frames, keys;
    double floor;
  } cases[] = {
      // Floors a little below what this build measures; luma handed over in
      // the wrong range costs about 10 dB.
      {"--coder livepak --encoding y422 --keyrate 5", kFrames, 3, 39.0},
      {"--coder livepak --encoding y411 --keyrate 0", kFrames, 1, 39.0},
      // 5-6-5 is 24-bit with the low bits dropped, as the coders' tables
      // expect: the clip's gradient shows bands a dither would hide.
      {"--coder livepak --encoding rgb565 --keyrate 6", kFrames, 2, 37.5},
      {"--coder livepak --encoding y422 --quality 0 --frames 7", 7, 1, 31.5},
      {"--coder framepak --encoding y422 --keyrate 4", kFrames, 3, 42.5},
      {"--coder framepak --encoding rgb24 --datarate 20000", kFrames, 1, 40.0},
  };
  for (const Case& c : cases) {
    const std::string out = (dir / "out.avi").string();
    std::string err;
    ASSERT_EQ(run(std::string(c.args) + " " + input + " " + out, &err), 0) << c.args << "\n" << err;
    EXPECT_NE(err.find("frames " + std::to_string(c.frames) + ", key frames " + std::to_string(c.keys)),
              std::string::npos)
        << c.args << "\n" << err;
    ReadBack r = readBack(out);
    EXPECT_TRUE(r.ok) << c.args;
    EXPECT_EQ(r.frames, c.frames) << c.args;
    EXPECT_EQ(r.keys, c.keys) << c.args;
    EXPECT_GE(r.worstPsnr, c.floor) << c.args;
    std::printf("%-55s worst luma PSNR %.2f dB\n", c.args, r.worstPsnr);
    fs::remove(out);
  }
}

// Black, mid-grey and white of a studio-range clip and of a full-range one
// come back from every coder and encoding at studio 16, 128 and 235: the
// input is brought to the coders' range, whatever range it states.
TEST_F(UltiencTest, BlackGreyAndWhiteComeBackAtStudioLevels) {
  const std::string studio = (dir / "studio.y4m").string(), full = (dir / "full.y4m").string();
  writeFlatClip(studio, {16, 128, 235}, false);
  writeFlatClip(full, {0, 128, 255}, true);
  // 4:2:2 planar of the frame size, packed without the scaler: a plain
  // repacking would keep studio range.
  const std::string studio422 = (dir / "studio422.y4m").string();
  const std::string full422 = (dir / "full422.y4m").string();
  writeFlatClip(studio422, {16, 128, 235}, false, true);
  writeFlatClip(full422, {0, 128, 255}, true, true);
  const int want[3] = {16, 128, 235};
  const char* coders[] = {"--coder livepak --encoding y422",   "--coder livepak --encoding y411",
                          "--coder livepak --encoding rgb565", "--coder framepak --encoding y422",
                          "--coder framepak --encoding y411",  "--coder framepak --encoding rgb565",
                          "--coder framepak --encoding rgb24"};
  for (const std::string& clip : {studio, full, studio422, full422})
    for (const char* args : coders) {
      const std::string out = (dir / "levels.avi").string();
      std::string err;
      ASSERT_EQ(run(std::string(args) + " --keyrate 1 " + clip + " " + out, &err), 0)
          << args << "\n"
          << err;
      ReadBack r;
      const bool ok = decodeAll(out, r, [&](int f, const uint8_t* luma, int stride) {
        int lo = 255, hi = 0;
        double sum = 0;
        for (int y = 0; y < H; ++y)
          for (int x = 0; x < W; ++x) {
            const int v = luma[y * stride + x];
            lo = std::min(lo, v);
            hi = std::max(hi, v);
            sum += v;
          }
        const double mean = sum / (W * H);
        EXPECT_NEAR(mean, want[f], 4.0) << args << " " << clip << " frame " << f;
        EXPECT_LE(hi - lo, 8) << args << " " << clip << " frame " << f;
      });
      EXPECT_TRUE(ok) << args;
      EXPECT_EQ(r.frames, 3) << args;
      fs::remove(out);
    }
}

// Every decoded frame's planes, end to end.
std::vector<std::vector<uint8_t>> decodedPictures(const std::string& path) {
  std::vector<std::vector<uint8_t>> pictures;
  ReadBack r;
  decodeAll(path, r, [&](int, const AVFrame* f) {
    std::vector<uint8_t>& pic = pictures.emplace_back();
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(AVPixelFormat(f->format));
    for (int i = 0; i < 3 && d; ++i) {
      const int w = i ? AV_CEIL_RSHIFT(f->width, d->log2_chroma_w) : f->width;
      const int h = i ? AV_CEIL_RSHIFT(f->height, d->log2_chroma_h) : f->height;
      for (int y = 0; y < h; ++y)
        pic.insert(pic.end(), f->data[i] + y * f->linesize[i], f->data[i] + y * f->linesize[i] + w);
    }
  });
  if (!r.ok) pictures.clear();
  return pictures;
}

// The decoded chroma of the picture's middle block (U, V).
std::pair<int, int> middleChroma(const std::vector<uint8_t>& pic) {
  const size_t cw = W / 4, ch = H / 4, at = (ch / 2) * cw + cw / 2;
  return {pic[size_t(W) * H + at], pic[size_t(W) * H + cw * ch + at]};
}

// 4:2:0 chroma reaches the coders brought to every row by the filter of its
// siting: the clip codes to the very frames of a 4:2:2 clip holding the
// chroma the filter gives, and to other frames than the 4:2:2 clips of the
// other siting's filter or of U and V swapped (so the pattern tells them
// apart). A flat chroma comes back on the side of neutral it was on.
TEST_F(UltiencTest, FourTwoZeroChromaIsBroughtToEveryRowByItsSiting) {
  enum Siting { kCentred, kUpper };
  // Chroma rows that change from row to row, unlike in U and V, and along
  // the row too; luma a gradient.
  auto chroma = [](int plane, int x, int k) {
    return plane ? 128 + (k * 53 + x * 7) % 89 - 44 : 128 + (k * 37 + x * 11) % 97 - 48;
  };
  // Output row r's chroma by a siting's filter, chroma rows past the edges
  // taken as the edge row.
  auto upsampled = [&](int plane, int x, int r, Siting siting) {
    auto at = [&](int k) { return chroma(plane, x, std::clamp(k, 0, H / 2 - 1)); };
    const int k = r / 2;
    if (siting == kCentred)
      return r % 2 ? (3 * at(k) + at(k + 1) + 2) >> 2 : (3 * at(k) + at(k - 1) + 2) >> 2;
    return r % 2 ? (at(k) + at(k + 1) + 1) >> 1 : at(k);
  };
  auto writeClip = [&](const std::string& path, const std::string& tags, bool c420, auto chromaAt) {
    std::ofstream y4m(path, std::ios::binary);
    y4m << "YUV4MPEG2 W" << W << " H" << H << " F15:1 Ip A1:1" << tags << "\n";
    for (int f = 0; f < 2; ++f) {
      y4m << "FRAME\n";
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) y4m.put(char(lumaAt(x, y, f)));
      for (int plane = 0; plane < 2; ++plane)
        for (int r = 0; r < (c420 ? H / 2 : H); ++r)
          for (int x = 0; x < W / 2; ++x) y4m.put(char(chromaAt(plane, x, r)));
    }
  };
  struct Case {
    const char* name;
    const char* tags;  // the 4:2:0 clip's sample layout and range
    Siting siting;
  } cases[] = {
      {"jpeg", " C420jpeg", kCentred}, {"mpeg2", " C420mpeg2 XCOLORRANGE=LIMITED", kCentred},
      {"unstated", "", kCentred},      {"full", " C420jpeg XCOLORRANGE=FULL", kCentred},
      {"paldv", " C420paldv", kUpper},
  };
  for (const char* args : {"--coder livepak --encoding y422 --keyrate 1",
                           "--coder livepak --encoding y411 --keyrate 1",
                           "--coder livepak --encoding rgb565 --keyrate 1",
                           "--coder framepak --encoding y422 --keyrate 1"})
    for (const Case& c : cases) {
      const std::string range =
          std::string(c.tags).find("FULL") != std::string::npos ? " XCOLORRANGE=FULL" : "";
      auto code = [&](const std::string& name, const std::string& tags, bool c420, auto chromaAt) {
        const std::string clip = (dir / (name + ".y4m")).string(),
                          out = (dir / (name + ".avi")).string();
        writeClip(clip, tags, c420, chromaAt);
        std::string err;
        EXPECT_EQ(run(std::string(args) + " " + clip + " " + out, &err), 0) << err;
        return decodedPictures(out);
      };
      const auto got = code("c420", c.tags, true, chroma);
      auto as422 = [&](Siting siting, bool swapped) {
        return code("c422", " C422" + range, false, [&](int plane, int x, int r) {
          return upsampled(swapped ? 1 - plane : plane, x, r, siting);
        });
      };
      ASSERT_EQ(got.size(), 2u) << c.name << " " << args;
      EXPECT_TRUE(got == as422(c.siting, false)) << c.name << " " << args;
      EXPECT_FALSE(got == as422(c.siting == kCentred ? kUpper : kCentred, false))
          << c.name << " " << args;
      EXPECT_FALSE(got == as422(c.siting, true)) << c.name << " " << args;
      // U well above neutral, V well below.
      const auto flat =
          code("flat", c.tags, true, [](int plane, int, int) { return plane ? 70 : 190; });
      ASSERT_EQ(flat.size(), 2u) << c.name << " " << args;
      const auto [u, v] = middleChroma(flat[0]);
      EXPECT_GT(u, 150) << c.name << " " << args;
      EXPECT_LT(v, 106) << c.name << " " << args;
    }
}

// The AVI's frames as they were written.
std::vector<std::vector<uint8_t>> readPackets(const std::string& path) {
  std::vector<std::vector<uint8_t>> frames;
  AVFormatContext* in = nullptr;
  if (avformat_open_input(&in, path.c_str(), nullptr, nullptr) < 0) return frames;
  AVPacket* p = av_packet_alloc();
  while (p && av_read_frame(in, p) >= 0) {
    frames.emplace_back(p->data, p->data + p->size);
    av_packet_unref(p);
  }
  av_packet_free(&p);
  avformat_close_input(&in);
  return frames;
}

// FRAMEPAK reduces 24-bit pixels to 5-6-5 by dropping low bits before its
// tables see them; ultienc's 5-6-5 is made the same way, so both encodings
// give the same frames. A dithered or rounded 5-6-5 codes brighter.
TEST_F(UltiencTest, FiveSixFiveIsTheReductionOfTwentyFourBit) {
  const std::string studio422 = (dir / "studio422.y4m").string();
  writeFlatClip(studio422, {16, 128, 235}, false, true);
  for (const std::string& clip : {input, studio422}) {
    std::vector<std::vector<uint8_t>> frames[2];
    const char* encodings[2] = {"rgb565", "rgb24"};
    for (int e = 0; e < 2; ++e) {
      const std::string out = (dir / (std::string(encodings[e]) + ".avi")).string();
      std::string err;
      ASSERT_EQ(
          run(std::string("--coder framepak --encoding ") + encodings[e] + " " + clip + " " + out,
              &err),
          0)
          << err;
      frames[e] = readPackets(out);
    }
    ASSERT_FALSE(frames[0].empty()) << clip;
    EXPECT_TRUE(frames[0] == frames[1]) << clip;
  }
}

// A y4m file is read in place, anything else (here the same bytes through a
// pipe) by the media library: both give the same AVI bytes and exit code,
// whatever the layout, range, frame lines and damage of the file, for a cut
// by frame count and a scaled size too. Damage the file's reader sees is
// named.
TEST_F(UltiencTest, AFileReadInPlaceCodesAsThroughTheMediaLibrary) {
  auto frames = [](const std::string& header, int count, size_t frameBytes,
                   const std::string& line = "FRAME\n") {
    std::string y4m = header;
    for (int f = 0; f < count; ++f) {
      y4m += line;
      for (size_t i = 0; i < frameBytes; ++i)
        y4m += char(16 + (i * 7 + size_t(f) * 13 + i / W * 3) % 220);
    }
    return y4m;
  };
  const size_t f422 = size_t(W) * H * 2, f420 = size_t(W) * H * 3 / 2;
  const std::string h422 = "YUV4MPEG2 W64 H48 F15:1 Ip A1:1 C422";
  const std::string good = frames(h422 + " XCOLORRANGE=LIMITED\n", 6, f422);
  std::string fourthLineBad = good;
  size_t fourth = 0;
  for (int i = 0; i < 4; ++i) fourth = fourthLineBad.find("FRAME\n", fourth + 1);
  fourthLineBad[fourth + 4] = 'X';
  struct Input {
    const char* name;
    std::string bytes;
    const char* says;  // what the in-place reader names, if anything
    int whole;         // the frames before what it names
  } inputs[] = {
      {"limited422", good, nullptr, 6},
      {"full422", frames(h422 + " XCOLORRANGE=FULL\n", 6, f422), nullptr, 6},
      {"unstated422", frames(h422 + "\n", 5, f422), nullptr, 5},
      {"jpeg420", frames("YUV4MPEG2 W64 H48 F25:1 C420jpeg XCOLORRANGE=FULL\n", 5, f420), nullptr,
       5},
      {"mpeg2420", frames("YUV4MPEG2 W64 H48 F25:1 C420mpeg2\n", 4, f420), nullptr, 4},
      {"paldv420", frames("YUV4MPEG2 W64 H48 F25:1 C420paldv XCOLORRANGE=LIMITED\n", 4, f420),
       nullptr, 4},
      {"plain444", frames("YUV4MPEG2 W64 H48 F25:1 C444\n", 4, size_t(W) * H * 3), nullptr, 4},
      {"mono", frames("YUV4MPEG2 W64 H48 F25:1 Cmono\n", 4, size_t(W) * H), nullptr, 4},
      {"params", frames(h422 + "\n", 5, f422, "FRAME Ib XA=" + std::string(60, 'x') + "\n"),
       nullptr, 5},
      {"lastCutShort", good.substr(0, good.size() - 1000), "ends inside a frame", 5},
      {"lastLineCut", good + "FRAM", "ends inside a frame", 6},
      {"notAFrame", fourthLineBad, "has no frame at byte", 3},
      {"lineTooLong", frames(h422 + "\n", 3, f422, "FRAME X" + std::string(90, 'x') + "\n"),
       "has no frame at byte", 0},
      // Says four times the pixels its frames carry.
      {"lyingSize",
       frames("YUV4MPEG2 W128 H96 F15:1 C422\n", 1, f422) + good.substr(good.find("FRAME")),
       "has no frame at byte", 1},
      {"headerOnly", h422 + "\n", nullptr, 0},
  };
  struct Args {
    const char* args;
    int frames;  // the cut, or -1
  } argSets[] = {{"--coder livepak --encoding y422 --keyrate 4", -1},
                 {"--coder livepak --encoding y411 --frames 3", 3},
                 {"--coder framepak --encoding rgb565 --size 32x24 --frames 2", 2}};
  auto readFile = [](const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  };
  for (const Input& in : inputs) {
    const std::string clip = (dir / (std::string(in.name) + ".y4m")).string();
    std::ofstream(clip, std::ios::binary) << in.bytes;
    for (const auto& [args, cut] : argSets) {
      const std::string mappedOut = (dir / "mapped.avi").string(),
                        pipedOut = (dir / "piped.avi").string();
      std::string mappedErr, pipedErr;
      const int mappedRc = run(std::string(args) + " " + clip + " " + mappedOut, &mappedErr);
      const int pipedRc = run(std::string(args) + " pipe:0 " + pipedOut, &pipedErr, clip);
      EXPECT_EQ(mappedRc, 0) << in.name << " " << args << "\n" << mappedErr;
      EXPECT_EQ(pipedRc, mappedRc) << in.name << " " << args << "\n" << pipedErr;
      EXPECT_NE(mappedErr.find("input read in place"), std::string::npos) << in.name << "\n"
                                                                          << mappedErr;
      EXPECT_NE(pipedErr.find("input read through the media library"), std::string::npos)
          << in.name << "\n"
          << pipedErr;
      if (in.says && (cut < 0 || cut > in.whole))
        EXPECT_NE(mappedErr.find(in.says), std::string::npos) << in.name << "\n" << mappedErr;
      else
        EXPECT_EQ(mappedErr.find("ultienc:"), std::string::npos) << in.name << "\n" << mappedErr;
      const std::string mapped = readFile(mappedOut), piped = readFile(pipedOut);
      EXPECT_FALSE(mapped.empty()) << in.name << " " << args;
      EXPECT_TRUE(mapped == piped) << in.name << " " << args << ": the AVIs differ";
      fs::remove(mappedOut);
      fs::remove(pipedOut);
    }
  }
}

TEST_F(UltiencTest, RefusalsEndWithTheirExitCodes) {
  const std::string out = (dir / "out.avi").string();
  struct Case {
    std::string args;
    int exitCode;
    const char* says;
  } cases[] = {
      {"--coder livepak --encoding rgb24 " + input + " " + out, 2, "livepak codes"},
      {"--coder other " + input + " " + out, 2, "unknown coder"},
      {"--size 60x48 " + input + " " + out, 2, "not a multiple of 8"},
      {"--coder livepak --size 1024x48 " + input + " " + out, 1, "refused the open (-1)"},
      {(dir / "missing.y4m").string() + " " + out, 1, "cannot open"},
      {"--coder livepak " + input + " " + (dir / "no" / "such" / "dir.avi").string(), 1, "cannot write"},
      {input, 2, "an input and an output"},
  };
  for (const Case& c : cases) {
    std::string err;
    EXPECT_EQ(run(c.args, &err), c.exitCode) << c.args << "\n" << err;
    EXPECT_NE(err.find(c.says), std::string::npos) << c.args << "\n" << err;
    EXPECT_EQ(err.find("LeakSanitizer"), std::string::npos) << c.args << "\n" << err;
  }
}

}  // namespace
