// The screen: the display mode, the desktop surface that windows paint into,
// the display's palette, and scan-out (screenshots, the viewer), which turns
// device values into RGB and keys the capture board's live video in.
//
// Display modes: W x H with 16 or 256 colours (indexed, the palette), 32768
// (5-5-5), 65536 (5-6-5) or 16777216 colours (0xRRGGBB).
//
// The palette: 256 entries of 8-bit RGB. By default entries 0-15 hold the
// sixteen colours of the default colour table (kDefaultColours), 16-231 a
// 6 x 6 x 6 colour cube (index 16 + 36 r + 6 g + b, levels 0x00, 0x33, 0x66,
// 0x99, 0xCC, 0xFF) and 232-255 a grey ramp (0x08 + 10 i). A 16-colour
// display uses entries 0-15. Every change is written to the display
// adapter's DAC (each component >> 2), so the DAC, screenshots and
// GpiQueryRealColors agree; listeners hear of each change.
//
// The overlay. Live video never enters the desktop surface: scan-out
// composes it, as the board does on the monitor cable. It reads these
// video-processor registers:
//   0x92        overlay control: the monitor is on while bit 2 is set and
//               bits 3-4 are clear (4 on, 0x18 off); bit 0 set = colour key
//               off, the whole rectangle shows video.
//   0xB0/B1, 0xB4/B5, 0xB8/B9, 0xBC/BD
//               the window rectangle on the board's raster: left, right, top,
//               bottom (low byte, high byte). The raster's origin lies at
//               kRasterLeft, kRasterTop: board x = screen x / P + 30, board
//               y = pels from the top of the screen / P + 40, which is where
//               the driver's default XOffset (128), YOffset (128), CropLeft
//               (30) and CropTop (40) put a window it is given. The rectangle
//               is clipped to the screen; an empty or inverted one shows
//               nothing.
//               P, the screen pels a board pel spans (overlayPel): the board
//               counts its raster at its sync-lock clock, whose pels a
//               display line the synthesiser's divider gives (the
//               synthesiser's latched word), so P is the display's line
//               (the CRT controller's horizontal total) over that divider,
//               rounded, at least 1; 1 while no word is latched. The board
//               keeps its pels square: lines are counted P at a time too. So
//               a driver that halves its divider for a display line above
//               1200 pels (a screen 1024 or more pels wide) halves the
//               rectangle it writes as well, and the video covers it whole.
//   0xA4/A5, 0xA6/A7
//               the window size: the picture has this resolution and is
//               stretched (nearest pel) onto the rectangle; 0 shows nothing.
//   0x9C, 0x9D, 0x9E
//               the colour key: on 16- and 256-colour and 16-bit displays a pel
//               is keyed when the low byte of its device value equals 0x9C;
//               on 24-bit displays when its blue, green and red bytes equal
//               0x9C, 0x9D and 0x9E.
//   0x39 bit 3  freeze: the picture holds (FrameMemory::livePicture).
// The picture is the frame memory's picture of the selected source
// (FrameMemory::currentSource, FrameMemory::render) at the live picture
// number, converted to RGB as the frame memory's range says (yuvToRgb).
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/display/region.h"
#include "host/display/surface.h"
#include "host/hw/framemem.h"

namespace stelo {

class CaptureBoard;
class DisplayAdapter;

struct DisplayMode {
  uint32_t width = 1024, height = 768, colours = 256;
  bool valid() const;
  PixelFormat format() const;
  bool indexed() const { return colours <= 256; }
};

// The default colour table's sixteen colours, 0xRRGGBB.
extern const uint32_t kDefaultColours[16];

class Screen {
 public:
  static constexpr int32_t kRasterLeft = 30, kRasterTop = 40;
  // The screen pels one pel of the board's raster spans (see above).
  int32_t overlayPel() const;

  // The board and the adapter may be absent.
  Screen(DisplayMode mode, CaptureBoard* board, DisplayAdapter* adapter);

  const DisplayMode& mode() const { return mode_; }
  Surface& desktop() { return desktop_; }
  Rect bounds() const { return {0, 0, int32_t(mode_.width), int32_t(mode_.height)}; }
  // Drawing into the desktop and scan-out take this lock.
  std::recursive_mutex& lock() { return lock_; }

  // The palette (entries 0xRRGGBB).
  uint32_t paletteEntry(unsigned i) const { return palette_->rgb[i & 0xFF]; }
  const std::vector<uint32_t>& palette() const { return palette_->rgb; }
  // The number of entries the display shows (16 or 256; 0 on direct colour).
  unsigned paletteSize() const;
  void setPalette(unsigned first, const std::vector<uint32_t>& entries);
  void resetPalette();
  static std::vector<uint32_t> defaultPalette();
  // Called after each palette change.
  int onPaletteChange(std::function<void()> listener);
  void removeListener(int id);

  // Scan-out of a rectangle (platform coordinates, clipped to the screen):
  // RGB pels, top row first.
  std::vector<uint32_t> scanOut(const Rect& r);
  uint32_t pixel(int32_t x, int32_t y);

 private:
  DisplayMode mode_;
  CaptureBoard* board_;
  DisplayAdapter* adapter_;
  std::shared_ptr<ColourTable> palette_;
  Surface desktop_;
  std::recursive_mutex lock_;
  std::vector<std::pair<int, std::function<void()>>> listeners_;
  int nextListener_ = 1;

  // The last picture the overlay showed, as RGB.
  struct Picture {
    bool valid = false;
    PictureSource source;
    uint32_t number = 0, width = 0, height = 0;
    std::vector<uint32_t> rgb;
  } picture_;

  void writeDac();
  void composeOverlay(const Rect& r, std::vector<uint32_t>& out);
  const std::vector<uint32_t>* livePicture(uint32_t w, uint32_t h);
};

// The current machine's screen (a service of the machine).
Screen& currentScreen();

// The bytes of a PNG file of RGB pels (top row first); false when there is
// nothing to encode.
bool encodePng(const std::vector<uint32_t>& rgb, uint32_t width, uint32_t height, std::string& out);
// The pels (0xRRGGBB, top row first) of a PNG file's bytes, whatever its
// colour type and depth (alpha dropped); false for bytes that are no PNG.
bool decodePng(const std::string& png, std::vector<uint32_t>& rgb, uint32_t& width,
               uint32_t& height);
// CRC-32 (as zlib computes it) of the pels as R, G, B bytes, top row first.
uint32_t rgbCrc32(const std::vector<uint32_t>& rgb);

}  // namespace stelo
