/*
 * Draws synthetic pictures into a byte buffer and shows one bank of it through a movable pointer,
 * driven by register writes. written() may start acquire(), which takes the frame size from the
 * video processor, asks currentSource() what to draw and lets fill() render it through
 * renderInto(). Without sync the acquisition stays pending and status() retries it on a later
 * read. present() re-aims view_ and has to run after a change of bank or visibility.
 */
#include "host/hw/framemem.h"

#include <algorithm>

#include "host/hw/board.h"
#include "host/hw/decoder_regs.h"
#include "host/hw/videoproc_regs.h"

namespace stelo {

namespace {

struct Yuv {
  uint8_t y, u, v;
};

constexpr Yuv kBlack{16, 128, 128};

// 75% colour bars: white, yellow, cyan, green, magenta, red, blue, black.
constexpr Yuv kBars[8] = {{180, 128, 128}, {162, 44, 142}, {131, 156, 44}, {112, 72, 58},
                          {84, 184, 198},  {65, 100, 212}, {35, 212, 114}, {16, 128, 128}};

// Wraps instead of saturating, so luma stays in 16 to 235: v = 219 gives 235 and v = 220 gives 16
// again.
uint8_t clampY(uint32_t v) { return uint8_t(16 + v % 220); }

Yuv testCard(uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
  if (y * 3 < h * 2) return kBars[(x * 8) / (w ? w : 1)];
  return {uint8_t(16 + (x * 219) / (w > 1 ? w - 1 : 1)), 128, 128};
}

// Diagonal bands that run with the frame number, and a bright square that
// crosses the picture.
Yuv movingScene(uint16_t id, uint32_t frame, uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
  // The square's corner wraps at the picture's edges, but the square itself is cut off there.
  // Picture 1 at frame 10 in 640x480 puts it at (117, 63).
  uint32_t bx = (frame * 8 + id * 37) % (w ? w : 1), by = (frame * 4 + id * 23) % (h ? h : 1);
  if (x >= bx && x < bx + 32 && y >= by && y < by + 32) return {235, 128, 128};
  uint32_t band = (x + y + frame * 6 + id * 11) % 128;
  return {clampY(band * 2 + id), uint8_t(64 + (x * 128) / (w ? w : 1)),
          uint8_t(64 + (y * 128) / (h ? h : 1) + id)};
}

// Fine detail: one-pixel checkers at the top, lines of period 2, 3 and 4
// below, the colour given by the picture number.
Yuv stillDetail(uint16_t id, uint32_t x, uint32_t y, uint32_t h) {
  uint8_t u = uint8_t(96 + id * 13), v = uint8_t(160 - id * 7);
  // At least 1, so that fewer than four rows cause no division by zero. With h = 481, quarter is
  // 120 and row 480 falls to the default case.
  uint32_t quarter = h / 4 ? h / 4 : 1;
  bool on;
  switch (y / quarter) {
    case 0: on = ((x ^ y) & 1) != 0; break;
    case 1: on = (x % 2) == 0; break;
    case 2: on = (x % 3) == 0; break;
    default: on = (y % 4) < 2; break;
  }
  return {uint8_t(on ? 235 : 16), u, v};
}

// A fixed pattern per input: a luma ramp down the picture, tinted by input.
Yuv inputPattern(uint16_t input, uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
  (void)w;
  return {uint8_t(16 + (y * 219) / (h > 1 ? h - 1 : 1)), uint8_t(128 + 24 * input - (x & 0x1F)),
          uint8_t(128 - 24 * input + (x & 0x1F))};
}

Yuv pixel(const PictureSource& s, uint32_t frame, uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
  switch (s.kind) {
    case PictureSource::TestCard: return testCard(x, y, w, h);
    case PictureSource::Pattern: return inputPattern(s.id, x, y, w, h);
    case PictureSource::Station:
      return s.moving() ? movingScene(s.id, frame, x, y, w, h) : stillDetail(s.id, x, y, h);
    case PictureSource::Black: break;
  }
  return kBlack;
}

}  // namespace

FrameMemory::FrameMemory(CaptureBoard& board)
    : board_(board), mem_(kSize, 0), hidden_(kBankSize, 0xFF), view_{hidden_.data()} {}

void FrameMemory::reset() {
  std::fill(mem_.begin(), mem_.end(), 0);
  width_ = height_ = frames_ = 0;
  lastSource_ = {};
  ready_ = pending_ = false;
  control_ = 0;
  frozen_ = false;
  frozenPicture_ = 0;
  present();
}

uint32_t FrameMemory::livePicture() const {
  return frozen_ ? frozenPicture_ : uint32_t(board_.nowUs() / kPictureUs);
}

uint32_t yuvToRgb(uint8_t y, uint8_t u, uint8_t v) {
  auto clamp8 = [](int c) { return uint32_t(c < 0 ? 0 : c > 255 ? 255 : c); };
  // Fixed point with 8 fraction bits; the 128 rounds. Y 235 with neutral chroma gives (298 * 219 +
  // 128) >> 8 = 255, and Y 16 gives 0.
  int c = 298 * (int(y) - 16) + 128, d = int(u) - 128, e = int(v) - 128;
  return clamp8((c + 409 * e) >> 8) << 16 | clamp8((c - 100 * d - 208 * e) >> 8) << 8 |
         clamp8((c + 516 * d) >> 8);
}

std::vector<uint32_t> y422ToRgb(const uint8_t* yuv, uint32_t w, uint32_t h) {
  std::vector<uint32_t> out(size_t(w) * h);
  const size_t bytes = size_t(w) * h * 2;
  for (size_t n = 0; n < out.size(); ++n) {
    // A pel takes the chroma of its pair.
    size_t pair = n & ~size_t(1);
    // With an odd number of pels the last one has no V byte: for 3 pels, bytes is 6 and V would
    // lie at 7, so neutral 128 stands in.
    uint8_t v = 2 * pair + 3 < bytes ? yuv[2 * pair + 3] : 128;
    out[n] = yuvToRgb(yuv[2 * n], yuv[2 * pair + 1], v);
  }
  return out;
}

std::vector<uint8_t> FrameMemory::render(const PictureSource& source, uint32_t frame, uint32_t w,
                                         uint32_t h) {
  std::vector<uint8_t> out(size_t(w) * h * 2);
  renderInto(source, frame, w, h, out.data());
  return out;
}

void FrameMemory::renderInto(const PictureSource& source, uint32_t frame, uint32_t w, uint32_t h,
                             uint8_t* out) {
  const size_t bytes = size_t(w) * h * 2;
  if (bytes == 0) return;
  if (source.kind == PictureSource::Station && source.feed) {
    source.feed->picture(frame, w, h, out);
    return;
  }
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      size_t n = size_t(y) * w + x;
      Yuv p = pixel(source, frame, x, y, w, h);
      out[2 * n] = p.y;
      // The pair's chroma comes from its first pixel.
      if ((n & 1) == 0) {
        out[2 * n + 1] = p.u;
        if (2 * n + 3 < bytes) out[2 * n + 3] = p.v;
      }
    }
  }
}

PictureSource FrameMemory::currentSource() const {
  if (board_.decoder().reg(decreg::OUTPUT) & decreg::OUTPUT_TEST_CARD)
    return {PictureSource::TestCard, 0, nullptr};
  unsigned input = board_.selectedInput();
  if (!board_.signalOnSelectedInput()) return {PictureSource::Black, 0, nullptr};
  if (input == 2) {
    const Station* st = board_.tuner().station();
    return st ? PictureSource{PictureSource::Station, st->picture, st->feed} : PictureSource{};
  }
  return {PictureSource::Pattern, uint16_t(input), nullptr};
}

void FrameMemory::fill(const PictureSource& source) {
  lastSource_ = source;
  // Every byte of the picture is drawn, straight into the memory.
  renderInto(source, frames_, width_, height_, mem_.data());
  present();
}

void FrameMemory::acquire() {
  const VideoProcessor& vp = board_.vp();
  // Register values 0 to 2 all mean an interleave of 1. A value of 3 with CAPTURE_WIDTH 319 gives
  // (319 + 1) * 2 = 640 pixels.
  uint32_t interleave = vp.reg(vpreg::INTERLEAVE) > 1 ? vp.reg(vpreg::INTERLEAVE) - 1u : 1u;
  uint32_t w = (uint32_t(vp.reg16(vpreg::CAPTURE_WIDTH)) + 1) * interleave;
  uint32_t h = uint32_t(vp.reg16(vpreg::CAPTURE_HEIGHT)) + 1;
  // An oversized frame is cut to fit the memory, width first. The height test needs 64 bits
  // because the product can pass 32, and h stays at least 1 since a row is now at most kSize
  // bytes.
  if (w * 2 > kSize) w = kSize / 2;
  if (uint64_t(w) * h * 2 > kSize) h = kSize / (w * 2);
  width_ = w;
  height_ = h;
  PictureSource source = currentSource();
  if (!source.hasSync()) {
    // Nothing to lock to: the memory shows black until a picture comes.
    fill(source);
    pending_ = true;
    ready_ = false;
    return;
  }
  fill(source);
  ++frames_;
  pending_ = false;
  ready_ = true;
}

void FrameMemory::written(uint8_t reg, uint8_t value) {
  switch (reg) {
    case vpreg::ACQUIRE: {
      using namespace vpreg;
      uint8_t old = control_;
      control_ = value;
      if (!(value & ACQUIRE_START))
        ready_ = pending_ = false;
      else if ((value & ACQUIRE_ON) && !(value & ACQUIRE_STEPS) && !(old & ACQUIRE_START))
        acquire();
      break;
    }
    case vpreg::ACQUIRE_RESET:
      // control_ keeps its START bit here, so the next acquisition needs START written clear and
      // then set again.
      if (value == 0) ready_ = pending_ = false;
      break;
    case vpreg::FREEZE:
      // The number is taken before frozen_ is set, because livePicture() returns the held one
      // afterwards. Repeated requests leave it unchanged.
      if ((value & vpreg::FREEZE_REQUEST) && !frozen_) frozenPicture_ = livePicture();
      frozen_ = (value & vpreg::FREEZE_REQUEST) != 0;
      break;
    case vpreg::MEMORY_CONTROL:
    // present() reads the registers back from the video processor, so the new value must be stored
    // there before this hook is called.
    case vpreg::BANK_SELECT: present(); break;
    default:
      break;
  }
}

uint8_t FrameMemory::status(uint8_t v) {
  // Done before the bits are built, so this same read can report the frame as ready. acquire()
  // reads the size registers afresh, so changes made while waiting count.
  if (pending_ && currentSource().hasSync()) acquire();
  using namespace vpreg;
  if (control_ & ACQUIRE_ON)
    v = uint8_t((v & ~STATUS_SIGNAL) | (ready_ ? (readyBits & STATUS_SIGNAL) : 0));
  const VideoProcessor& vp = board_.vp();
  // A pair of 0x40 and 0x96 gives 1 + 150 * 4 = 601, just above the default overflowScale of 600,
  // and sets the overflow bit.
  uint32_t scale = uint32_t(vp.reg(HSCALE) >> SCALE_LOW_SHIFT) | uint32_t(vp.reg(HSCALE + 1)) << 2;
  v = uint8_t((v & ~STATUS_OVERFLOW) | (scale > overflowScale ? STATUS_OVERFLOW : 0));
  return v;
}

bool FrameMemory::windowVisible() const {
  return (board_.vp().reg(vpreg::MEMORY_CONTROL) & vpreg::MEMORY_ACCESS) != 0;
}
uint8_t FrameMemory::bank() const { return board_.vp().reg(vpreg::BANK_SELECT); }

void FrameMemory::present() {
  const bool wasHidden = view_.bytes == hidden_.data();
  // Noted before handedOut is cleared below: the refill with 0xFF happens only when the window
  // next goes from visible to hidden, perhaps several calls later.
  if (wasHidden && view_.handedOut) hiddenWritable_ = true;
  view_.handedOut = false;
  if (windowVisible()) {
    // Bank numbers wrap at kBanks: 65 shows bank 1, at offset 0x8000.
    view_.bytes = mem_.data() + size_t(bank() % kBanks) * kBankSize;
  } else {
    // Whatever was written through the hidden window is gone (nothing was
    // when no pointer into it was handed out).
    if (!wasHidden && hiddenWritable_) {
      std::fill(hidden_.begin(), hidden_.end(), uint8_t(0xFF));
      hiddenWritable_ = false;
    }
    view_.bytes = hidden_.data();
  }
}

}  // namespace stelo
