// The capture board's frame memory and its acquisition engine, behind the
// video processor.
//
// The frame memory holds one picture in YUV 4:2:2 ("Y422": rows top to
// bottom, each pixel pair four bytes Y0 U Y1 V, U and V offset by 128),
// packed without gaps: pixel n of the frame lies at bytes 2n and 2n+1.
// Its pictures are in the limited range of the BT.601 matrix: Y 16 (black)
// to 235 (white), U and V 16 to 240; yuvToRgb converts them for a screen.
//
// Registers it follows (written through the video processor; the names are
// videoproc_regs.h's):
//   ACQUIRE (0x80)  acquisition control. ACQUIRE_ON switches the engine on; a
//         write with ACQUIRE_START clear is an acquisition reset (the frame is
//         no longer ready); ACQUIRE_START rising with ACQUIRE_STEPS clear
//         starts an acquisition from the selected input; it completes at once
//         when the picture has sync, else at the first status read after a
//         picture with sync appears (till then the frame memory holds black).
//         ACQUIRE_RESET (0x61) := 0 is an acquisition reset too.
//   CAPTURE_WIDTH, CAPTURE_HEIGHT (0x84, 0x86, pairs)  capture width /
//         interleave - 1 and height - 1; the interleave is INTERLEAVE (0x18)
//         - 1 (at least 1).
//   MEMORY_CONTROL (0x15) MEMORY_ACCESS  the memory window shows frame
//         memory; clear, the window reads 0xFF like the rest of the adapter
//         region.
//   BANK_SELECT (0x16)  the 32 KB bank the window shows.
//   HSCALE (0x54, pair)  the horizontal scale value (10 bits: bits 0-1 in
//         bits 6-7 of the first register, bits 2-9 in the second).
// Status register STATUS (0x64; the board's model, then this one):
//   bits 0-1  while the engine is on: readyBits after an acquisition of a
//             picture with sync (a signal, or the test card), else 0.
//             With the engine off they read as the board's model gives them.
//   bits 2-3  overflow: set while the programmed horizontal scale value
//             exceeds overflowScale (the picture is too wide for the
//             memory's bandwidth).
//
// The picture the board acquires is a deterministic function of its source
// and the frame number (acquisitions since reset), so a test can predict
// every byte with render():
//   - tuner input (2) with a station received: the station's picture; odd
//     picture numbers are a moving scene, even ones a still image with fine
//     detail (one-pixel checkers and lines);
//   - the test card (decoder OUTPUT_TEST_CARD, input + 4): colour bars over a
//     grey ramp, whatever the signal;
//   - another input with a signal: a fixed pattern of that input;
//   - a station that sends a video file (StationFeed): the file's frame
//     (frame number modulo its length), scaled to the size asked;
//   - no signal: black (Y 16, U and V 128), and the frame never gets ready.
//
// The overlay shows the live picture: its number advances every 40 ms of
// virtual time (livePicture); while register 0x39 bit 3 (freeze) is set it
// holds the number it had when the freeze began.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "host/hw/window_view.h"

namespace stelo {

class CaptureBoard;

// The pictures of a station that sends something other than the built-in
// scenes (a video file): picture k at width x height, in Y422.
class StationFeed {
 public:
  virtual ~StationFeed() = default;
  virtual void picture(uint32_t k, uint32_t width, uint32_t height, uint8_t* out) const = 0;
};

struct PictureSource {
  enum Kind : uint8_t { Black, Station, TestCard, Pattern };
  Kind kind = Black;
  uint16_t id = 0;  // Station: picture number; Pattern: input number
  std::shared_ptr<const StationFeed> feed = nullptr;  // Station: its file, if it sends one
  bool moving() const { return kind == Station && (id & 1); }
  bool hasSync() const { return kind != Black; }
  bool operator==(const PictureSource&) const = default;
};

// One limited-range BT.601 pel to 0xRRGGBB.
uint32_t yuvToRgb(uint8_t y, uint8_t u, uint8_t v);
// A Y422 picture to RGB pels, row by row.
std::vector<uint32_t> y422ToRgb(const uint8_t* yuv, uint32_t width, uint32_t height);

class FrameMemory {
 public:
  static constexpr uint32_t kBankSize = 0x8000;
  static constexpr uint32_t kBanks = 64;
  static constexpr uint32_t kSize = kBankSize * kBanks;  // 2 MiB

  explicit FrameMemory(CaptureBoard& board);
  void reset();

  // The video processor's hooks: a register was written; the status register
  // is being read (modelBits: what the board's own model gives).
  void written(uint8_t reg, uint8_t value);
  uint8_t status(uint8_t modelBits);

  // What the memory window shows: view()->bytes points at the 0x8000 bytes
  // the window shows now, the selected bank of frame memory itself (so that a
  // read through the window reads frame memory, and a bank switch moves no
  // bytes), or bytes of 0xFF while MEMORY_ACCESS is clear. The machine maps
  // the window's physical range to it.
  WindowView* view() { return &view_; }

  const uint8_t* data() const { return mem_.data(); }
  // The size of the last acquired frame.
  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }
  uint32_t bytes() const { return width_ * height_ * 2; }
  // Acquisitions since reset; the last frame was number frames() - 1.
  uint32_t frames() const { return frames_; }
  PictureSource lastSource() const { return lastSource_; }
  bool ready() const { return ready_; }
  bool windowVisible() const;
  uint8_t bank() const;

  // The source the board would acquire now.
  PictureSource currentSource() const;
  // The number of the picture the overlay shows now.
  static constexpr uint64_t kPictureUs = 40000;
  uint32_t livePicture() const;
  bool frozen() const { return frozen_; }
  // The picture of a source at a frame number: width x height x 2 bytes.
  static std::vector<uint8_t> render(const PictureSource& source, uint32_t frame, uint32_t width,
                                     uint32_t height);
  // The same picture into `out`, which holds width x height x 2 bytes.
  static void renderInto(const PictureSource& source, uint32_t frame, uint32_t width,
                         uint32_t height, uint8_t* out);

  // Properties a test may set.
  uint8_t readyBits = 0x03;      // the bits 0-1 an acquired frame shows
  uint32_t overflowScale = 600;  // horizontal scale values above this overflow

 private:
  CaptureBoard& board_;
  std::vector<uint8_t> mem_;
  std::vector<uint8_t> hidden_;  // what the window shows while not visible
  WindowView view_;
  bool hiddenWritable_ = false;  // a pointer into hidden_ was handed out since its fill
  uint32_t width_ = 0, height_ = 0, frames_ = 0;
  PictureSource lastSource_{};
  bool ready_ = false;
  bool pending_ = false;  // an acquisition waits for a picture with sync
  uint8_t control_ = 0;  // the last value written to 0x80
  bool frozen_ = false;
  uint32_t frozenPicture_ = 0;

  void acquire();
  void fill(const PictureSource& source);
  void present();
};

}  // namespace stelo
