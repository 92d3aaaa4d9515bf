// Shared set-up of the codec tests: a machine with the multimedia subsystem
// installed under C:\MMOS2 and MMBASE pointing there, synthetic frames in
// every encoding, and a walker that checks a frame's syntax.
#pragma once
#include <cstdio>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/kernel/kernel.h"
#include "host/machine/machine.h"
#include "host/mm/codeccaller.h"
#include "host/mm/hhp.h"

namespace codectest {

class MachineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    machine = std::make_unique<stelo::Machine>();
    ASSERT_EQ(stelo::installMultimedia(*machine), 0u);
    machine->kernel().setEnv("MMBASE", "C:\\MMOS2;");
  }
  void TearDown() override { machine.reset(); }
  stelo::Faults& faults() { return machine->faults(); }
  stelo::Kernel& kernel() { return machine->kernel(); }
  std::unique_ptr<stelo::Machine> machine;
};

// A picture as 8-bit luma and signed chroma per pixel, from which frames in
// each encoding are made.
struct Picture {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> r, g, b;  // 8-bit RGB per pixel
  void resize(uint32_t w, uint32_t h) {
    width = w;
    height = h;
    r.assign(size_t(w) * h, 0);
    g = r;
    b = r;
  }
  void set(uint32_t x, uint32_t y, uint8_t R, uint8_t G, uint8_t B) {
    size_t i = size_t(y) * width + x;
    r[i] = R;
    g[i] = G;
    b[i] = B;
  }
};

// Smooth test content: gradients and a soft disc that moves with t.
Picture smoothPicture(uint32_t w, uint32_t h, double t);
// The frame bytes of a picture in an encoding (1, 2, 4 or "Y422").
std::vector<uint8_t> encodeFrame(const Picture& p, uint32_t encoding);
// The picture's own luma, full range (BT.601 from its RGB), per pixel in
// raster order: what any encoding of it stands for.
std::vector<uint8_t> trueLuma(const Picture& p);

// Walks one FRAMEPAK frame: every byte accounted for, and the blocks counted.
struct WalkResult {
  bool ok = false;
  std::string error;
  uint32_t blocks = 0;  // blocks the frame covers (skips included)
  uint32_t skips = 0;   // 0x74 escapes
  uint32_t loneZeros = 0;
  uint32_t toggles = 0, oneQuad = 0;
  bool codeByteInEscapeRange = false;
};
WalkResult walkFrame(const uint8_t* data, size_t length, uint32_t nBlocks);

// A decoder outside the system: the Ultimotion decoder of the host's media
// library. Decodes frames in order; returns the luma planes (width x height).
class PeerDecoder {
 public:
  PeerDecoder(uint32_t width, uint32_t height);
  ~PeerDecoder();
  bool available() const { return ctx_ != nullptr; }
  bool decode(const uint8_t* data, size_t length, std::vector<uint8_t>& luma);

 private:
  void* ctx_ = nullptr;
  void* frame_ = nullptr;
  void* packet_ = nullptr;
  uint32_t width_, height_;
};

// Whether the run asks for the peer decoder (STELO_REQUIRE_PEER=1, as the
// full test run sets it): then its absence fails the checks that need it.
bool peerDecoderRequired();

// Opens a test that needs the peer decoder: a media library without one
// skips it, unless the run requires the peer, which fails it.
#define NEED_PEER_DECODER()                                                            \
  do {                                                                                 \
    if (!PeerDecoder(8, 8).available()) {                                              \
      if (peerDecoderRequired())                                                       \
        FAIL() << "no Ultimotion decoder in the media library (STELO_REQUIRE_PEER=1)"; \
      GTEST_SKIP() << "no Ultimotion decoder in the media library";                    \
    }                                                                                  \
  } while (0)

// PSNR of decoded luma, which a decoder gives in studio range, against the
// true full-range luma of the source in that range (16 + 219 Y / 255).
double lumaPsnr(const std::vector<uint8_t>& decoded, const std::vector<uint8_t>& source);

// The luma quality over a sequence of decoded frames: the worst frame must
// reach the floor, and the deltas must not drift away from the first frame.
struct QualityTrack {
  double first = 0, worst = 99, last = 0;
  bool any = false;
  void add(double psnr) {
    if (!any) first = psnr;
    any = true;
    worst = psnr < worst ? psnr : worst;
    last = psnr;
  }
  void check(const char* name, double floor) const {
    std::printf("%-14s first %.2f dB, worst %.2f dB, last %.2f dB\n", name, first, worst, last);
    EXPECT_GE(worst, floor) << name;
    EXPECT_GE(last, first - 3.0) << name << ": no drift over the deltas";
  }
};

}  // namespace codectest
