/*
 * Makes synthetic pictures, turns them into raw source frames, and judges coded frames in two
 * independent ways. walkFrame steps through a frame's bytes and checks its structure without
 * decoding a pixel, while PeerDecoder has libavcodec decode it to luma. That luma can be scored by
 * lumaPsnr against trueLuma of the same picture. A PeerDecoder carries its decoder's state from
 * one decode call to the next, so delta frames must be fed in stream order.
 */
#include "codec/tests/codec_fixture.h"

#include <cmath>
#include <cstdlib>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include "platform/mmcodec.h"

namespace codectest {

Picture smoothPicture(uint32_t w, uint32_t h, double t) {
  Picture p;
  p.resize(w, h);
  // Each unit of t moves the disc right by 2% of the width: at w = 320, t = 5 puts its centre at
  // 128. Successive t values thus give a sequence with small changes.
  const double cx = w * (0.3 + 0.02 * t), cy = h * 0.5, rad = h * 0.25;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      double base = 40 + 150.0 * x / w + 30.0 * y / h;
      double dx = x - cx, dy = y - cy;
      double d = std::sqrt(dx * dx + dy * dy);
      double disc = d < rad ? 50.0 * (1 - d / rad) : 0;
      double l = std::min(250.0, base + disc);
      p.set(x, y, uint8_t(std::min(255.0, l + 10)), uint8_t(l), uint8_t(std::max(0.0, l - 12)));
    }
  return p;
}

namespace {
// Luma and chroma of an 8-bit RGB pixel, full range.
void toYuv(uint8_t R, uint8_t G, uint8_t B, int& y, int& u, int& v) {
  y = int(std::lround(0.299 * R + 0.587 * G + 0.114 * B));
  u = int(std::lround(-0.169 * R - 0.331 * G + 0.5 * B));
  v = int(std::lround(0.5 * R - 0.419 * G - 0.081 * B));
  y = std::clamp(y, 0, 255);
  // Pure blue gives 0.5 * 255 = 127.5, which rounds to 128, one more than a signed byte holds.
  u = std::clamp(u, -128, 127);
  v = std::clamp(v, -128, 127);
}
}  // namespace

std::vector<uint8_t> encodeFrame(const Picture& p, uint32_t encoding) {
  const size_t n = size_t(p.width) * p.height;
  std::vector<uint8_t> out;
  if (encoding == ENC_RGB565) {
    out.resize(2 * n);
    for (size_t i = 0; i < n; ++i) {
      uint16_t w = uint16_t((p.r[i] >> 3) << 11 | (p.g[i] >> 2) << 5 | p.b[i] >> 3);
      out[2 * i] = uint8_t(w);
      out[2 * i + 1] = uint8_t(w >> 8);
    }
  } else if (encoding == ENC_RGB24) {
    out.resize(3 * n);
    for (size_t i = 0; i < n; ++i) {
      out[3 * i] = p.b[i];
      out[3 * i + 1] = p.g[i];
      out[3 * i + 2] = p.r[i];
    }
  } else if (encoding == ENC_YUV411) {
    out.resize(2 * n);
    // Groups run over the linear index, so the width must be a multiple of 4, or a group would
    // span two rows and the last could read past the picture.
    for (size_t i = 0; i < n; i += 4) {
      int su = 0, sv = 0;
      int ys[4];
      for (int k = 0; k < 4; ++k) {
        int u, v;
        toYuv(p.r[i + k], p.g[i + k], p.b[i + k], ys[k], u, v);
        su += u;
        sv += v;
      }
      uint8_t U = uint8_t(int8_t(su / 4)), V = uint8_t(int8_t(sv / 4));
      for (int k = 0; k < 4; ++k) {
        // Each pixel carries two bits of U and two of V, most significant first. U = -56 is 0xC8,
        // sent as 3, 0, 2, 0 in bits 7-6 of the four odd bytes.
        int sh = 6 - 2 * k;
        out[2 * (i + k)] = uint8_t(ys[k] & 0xFE);
        out[2 * (i + k) + 1] = uint8_t(((U >> sh) & 3) << 6 | ((V >> sh) & 3) << 4);
      }
    }
  } else {
    out.resize(2 * n);
    for (size_t i = 0; i < n; i += 2) {
      int y0, y1, u0, u1, v0, v1;
      toYuv(p.r[i], p.g[i], p.b[i], y0, u0, v0);
      toYuv(p.r[i + 1], p.g[i + 1], p.b[i + 1], y1, u1, v1);
      out[2 * i] = uint8_t(y0);
      out[2 * i + 1] = uint8_t((u0 + u1) / 2 + 128);
      out[2 * i + 2] = uint8_t(y1);
      out[2 * i + 3] = uint8_t((v0 + v1) / 2 + 128);
    }
  }
  return out;
}

std::vector<uint8_t> trueLuma(const Picture& p) {
  const size_t n = size_t(p.width) * p.height;
  std::vector<uint8_t> y(n);
  for (size_t i = 0; i < n; ++i) {
    int yy, u, v;
    toYuv(p.r[i], p.g[i], p.b[i], yy, u, v);
    y[i] = uint8_t(yy);
  }
  return y;
}

WalkResult walkFrame(const uint8_t* d, size_t len, uint32_t nBlocks) {
  WalkResult r;
  size_t i = 0;
  bool persistent = false;
  auto fail = [&](std::string e) {
    r.error = e + " at " + std::to_string(i);
    return r;
  };
  while (i < len) {
    uint8_t c = d[i];
    if (c == 0x73) {
      if (i + 1 != len) return fail("end byte before the end");
      if (r.blocks != nBlocks) return fail("frame covers " + std::to_string(r.blocks) + " blocks");
      r.ok = true;
      return r;
    }
    if (c == 0x70) return fail("modifier in a frame without one");
    if (c == 0x74) {
      if (i + 1 >= len) return fail("short skip");
      r.blocks += d[i + 1];
      ++r.skips;
      i += 2;
      continue;
    }
    // 0x71 applies to the next block only, whereas 0x72 flips a mode that lasts until the next
    // 0x72. The byte after 0x71 is a code byte whatever its value, so 0x73 there does not end the
    // frame.
    bool oneQuad = false;
    if (c == 0x72) {
      persistent = !persistent;
      ++r.toggles;
      ++i;
      continue;
    }
    if (c == 0x71) {
      oneQuad = true;
      ++r.oneQuad;
      ++i;
      if (i >= len) return fail("short block");
      c = d[i];
    }
    if (c >= 0x70 && c <= 0x77) r.codeByteInEscapeRange = true;
    ++i;  // code byte
    const bool perQuad = persistent || oneQuad;
    if (c == 0) ++r.loneZeros;
    if (!perQuad && c != 0) ++i;  // shared chroma
    for (int q = 0; q < 4; ++q) {
      int t = (c >> (6 - 2 * q)) & 3;
      if (t != 0 && perQuad) ++i;
      // Payloads are only counted, never read, so the bounds check can wait until after the loop.
      // Code byte 0x1B holds codes 0, 1, 2, 3: with shared chroma the block takes 1 + 1 + 0 + 1 +
      // 2 + 4 = 9 bytes.
      i += t == 1 ? 1 : t == 2 ? 2 : t == 3 ? 4 : 0;
    }
    if (i > len) return fail("block runs past the end");
    ++r.blocks;
  }
  return fail("no end byte");
}

bool peerDecoderRequired() {
  const char* v = std::getenv("STELO_REQUIRE_PEER");
  return v && std::string(v) == "1";
}

PeerDecoder::PeerDecoder(uint32_t width, uint32_t height) : width_(width), height_(height) {
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_ULTI);
  if (!codec) return;
  AVCodecContext* c = avcodec_alloc_context3(codec);
  c->width = int(width);
  c->height = int(height);
  // Frame threading may hold pictures back, but decode expects one straight after each packet.
  c->thread_count = 1;
  // On failure ctx_ is left unset, which decode reports as false.
  if (avcodec_open2(c, codec, nullptr) < 0) {
    avcodec_free_context(&c);
    return;
  }
  ctx_ = c;
  frame_ = av_frame_alloc();
  packet_ = av_packet_alloc();
}

PeerDecoder::~PeerDecoder() {
  auto* c = static_cast<AVCodecContext*>(ctx_);
  auto* f = static_cast<AVFrame*>(frame_);
  auto* p = static_cast<AVPacket*>(packet_);
  if (f) av_frame_free(&f);
  if (p) av_packet_free(&p);
  if (c) avcodec_free_context(&c);
}

bool PeerDecoder::decode(const uint8_t* data, size_t length, std::vector<uint8_t>& luma) {
  auto* c = static_cast<AVCodecContext*>(ctx_);
  auto* f = static_cast<AVFrame*>(frame_);
  auto* p = static_cast<AVPacket*>(packet_);
  if (!c) return false;
  // libavcodec requires zeroed padding after the data, since its readers may run past the end. The
  // packet only borrows buf and does not free it.
  std::vector<uint8_t> buf(length + AV_INPUT_BUFFER_PADDING_SIZE, 0);
  std::copy(data, data + length, buf.begin());
  p->data = buf.data();
  p->size = int(length);
  if (avcodec_send_packet(c, p) < 0) return false;
  if (avcodec_receive_frame(c, f) < 0) return false;
  luma.resize(size_t(width_) * height_);
  // Rows are copied singly because linesize may exceed the width.
  for (uint32_t y = 0; y < height_; ++y)
    std::copy(f->data[0] + size_t(y) * f->linesize[0], f->data[0] + size_t(y) * f->linesize[0] + width_,
              luma.begin() + size_t(y) * width_);
  av_frame_unref(f);
  return true;
}

double lumaPsnr(const std::vector<uint8_t>& decoded, const std::vector<uint8_t>& source) {
  double se = 0;
  for (size_t i = 0; i < source.size(); ++i) {
    // Source luma is full range and decoded luma video range, so 0 maps to 16 and 255 to 235
    // before comparing.
    const double expect = 16 + source[i] * 219.0 / 255.0;
    double d = decoded[i] - expect;
    se += d * d;
  }
  double mse = se / double(source.size());
  // Identical pictures would divide by zero, so they score a fixed 99.
  return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace codectest
