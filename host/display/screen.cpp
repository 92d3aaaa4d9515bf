/*
 * Keeps the display's palette and desktop surface and converts parts of the desktop to RGB. A
 * palette change updates the 256-entry table, gives an indexed surface a new table, writes the DAC
 * and then calls the listeners. Scan-out converts desktop pels first and lays the live video over
 * the converted copy, taking the picture from a one-entry cache. Palette changes and scan-out
 * share one recursive lock.
 */
#include "host/display/screen.h"

#include <algorithm>

#include "host/base/machine_base.h"
#include "host/hw/board.h"
#include "host/hw/display.h"

namespace stelo {

const uint32_t kDefaultColours[16] = {
    0x000000,  // 0 black
    0x0000FF,  // 1 blue
    0xFF0000,  // 2 red
    0xFF00FF,  // 3 pink
    0x00FF00,  // 4 green
    0x00FFFF,  // 5 cyan
    0xFFFF00,  // 6 yellow
    0xFFFFFF,  // 7 white
    0x808080,  // 8 dark grey
    0x000080,  // 9 dark blue
    0x800000,  // 10 dark red
    0x800080,  // 11 dark pink
    0x008000,  // 12 dark green
    0x008080,  // 13 dark cyan
    0x808000,  // 14 brown
    0xCCCCCC,  // 15 pale grey
};

bool DisplayMode::valid() const {
  bool colours_ok = colours == 16 || colours == 256 || colours == 32768 || colours == 65536 ||
                    colours == 16777216;
  return colours_ok && width >= 1 && height >= 1 && width <= 4096 && height <= 4096;
}

// Expects a mode that passes valid(): a count such as 1000 would fall through to Rgb888.
PixelFormat DisplayMode::format() const {
  if (colours <= 256) return PixelFormat::Indexed;
  if (colours == 32768) return PixelFormat::Rgb555;
  if (colours == 65536) return PixelFormat::Rgb565;
  return PixelFormat::Rgb888;
}

std::vector<uint32_t> Screen::defaultPalette() {
  std::vector<uint32_t> p(256);
  for (unsigned i = 0; i < 16; ++i) p[i] = kDefaultColours[i];
  static const uint32_t level[6] = {0x00, 0x33, 0x66, 0x99, 0xCC, 0xFF};
  // The index is read as three base-6 digits: i = 43 is 1, 1, 1, so entry 59 holds 0x333333.
  for (unsigned i = 0; i < 216; ++i)
    p[16 + i] = level[i / 36] << 16 | level[(i / 6) % 6] << 8 | level[i % 6];
  for (unsigned i = 0; i < 24; ++i) {
    // The ramp ends at 8 + 230 = 238, so entry 255 is 0xEEEEEE, not white.
    uint32_t g = 0x08 + 10 * i;
    p[232 + i] = g << 16 | g << 8 | g;
  }
  return p;
}

Screen& currentScreen() { return MachineBase::current().service<Screen>(); }

Screen::Screen(DisplayMode mode, CaptureBoard* board, DisplayAdapter* adapter)
    : mode_(mode), board_(board), adapter_(adapter), palette_(std::make_shared<ColourTable>()) {
  palette_->rgb = defaultPalette();
  // The surface's table holds the entries the display shows.
  std::shared_ptr<const ColourTable> shown;
  if (mode_.indexed()) {
    auto t = std::make_shared<ColourTable>();
    // Only the entries the mode shows are copied, so on a 16-colour display colour matching cannot
    // pick an index above 15.
    t->rgb.assign(palette_->rgb.begin(), palette_->rgb.begin() + paletteSize());
    shown = t;
  }
  desktop_ = Surface(int32_t(mode_.width), int32_t(mode_.height), mode_.format(), shown);
  writeDac();
}

unsigned Screen::paletteSize() const {
  if (!mode_.indexed()) return 0;
  return mode_.colours <= 16 ? 16 : 256;
}

void Screen::writeDac() {
  if (!adapter_) return;
  // All 256 entries are written in every mode. Each component keeps its top six bits: 0xCC becomes
  // 0x33.
  for (unsigned i = 0; i < 256; ++i) {
    uint32_t c = palette_->rgb[i];
    adapter_->palette[i] = {uint8_t(((c >> 16) & 0xFF) >> 2), uint8_t(((c >> 8) & 0xFF) >> 2),
                            uint8_t((c & 0xFF) >> 2)};
  }
}

void Screen::setPalette(unsigned first, const std::vector<uint32_t>& entries) {
  std::vector<std::function<void()>> call;
  {
    std::lock_guard<std::recursive_mutex> g(lock_);
    // Entries that would land past 255 are dropped: ten entries from 250 change only 250 to 255.
    for (size_t i = 0; i < entries.size() && first + i < 256; ++i)
      palette_->rgb[first + i] = entries[i] & 0xFFFFFF;
    if (mode_.indexed()) {
      // A new table replaces the old one instead of changing it, so other holders of the old table
      // keep the colours they had.
      auto t = std::make_shared<ColourTable>();
      t->rgb.assign(palette_->rgb.begin(), palette_->rgb.begin() + paletteSize());
      desktop_.setTable(t);
    }
    writeDac();
    for (auto& [id, f] : listeners_) call.push_back(f);
  }
  // Running the copies after the lock is released lets a listener add or remove listeners without
  // disturbing this loop. One removed after the copy was taken is still called this time.
  for (auto& f : call) f();
}

void Screen::resetPalette() { setPalette(0, defaultPalette()); }

int Screen::onPaletteChange(std::function<void()> listener) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  listeners_.emplace_back(nextListener_, std::move(listener));
  // Ids count up from 1 and are not reused after a removal.
  return nextListener_++;
}

void Screen::removeListener(int id) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
}

std::vector<uint32_t> Screen::scanOut(const Rect& asked) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  Rect r = asked.intersect(bounds());
  std::vector<uint32_t> out(size_t(r.width()) * size_t(r.height()));
  if (r.empty()) return out;
  // Row 0 of the result is the rectangle's top row.
  const int32_t firstRaster = int32_t(mode_.height) - r.top;
  // Platform y runs up and raster rows run down: with 768 lines, a rectangle whose top is 100
  // starts at raster row 668.
  for (int32_t y = 0; y < r.height(); ++y) {
    const uint32_t* src = desktop_.row(firstRaster + y) + r.left;
    uint32_t* dst = out.data() + size_t(y) * size_t(r.width());
    for (int32_t x = 0; x < r.width(); ++x) dst[x] = desktop_.toRgb(src[x]);
  }
  composeOverlay(r, out);
  return out;
}

uint32_t Screen::pixel(int32_t x, int32_t y) {
  // Going through scanOut means overlay video is included; a pel off the screen gives an empty
  // result and so 0.
  std::vector<uint32_t> p = scanOut({x, y, x + 1, y + 1});
  return p.empty() ? 0 : p[0];
}

// The caller must have checked board_ and must hold the lock. The returned pointer refers to the
// cache, whose contents the next call may replace.
const std::vector<uint32_t>* Screen::livePicture(uint32_t w, uint32_t h) {
  FrameMemory& fm = board_->frames();
  PictureSource source = fm.currentSource();
  uint32_t number = fm.livePicture();
  Picture& p = picture_;
  // A new picture is rendered only when the source, number or size differs, so repeated scan-outs
  // of a held picture reuse the RGB pels.
  if (!p.valid || !(p.source == source) || p.number != number || p.width != w || p.height != h) {
    std::vector<uint8_t> yuv = FrameMemory::render(source, number, w, h);
    p.rgb = y422ToRgb(yuv.data(), w, h);
    p.source = source;
    p.number = number;
    p.width = w;
    p.height = h;
    p.valid = true;
  }
  return &p.rgb;
}

int32_t Screen::overlayPel() const {
  if (!board_ || !adapter_) return 1;
  const uint32_t divider = board_->synthesiser().divider();
  if (!divider) return 1;
  const uint32_t line = adapter_->horizontalTotal();
  // Adding half the divider rounds to nearest: a line of 1600 over 800 gives 2, and 1000 over 800
  // gives 1.
  return int32_t(std::max<uint32_t>(1, (line + divider / 2) / divider));
}

void Screen::composeOverlay(const Rect& r, std::vector<uint32_t>& out) {
  if (!board_) return;
  const VideoProcessor& vp = board_->vp();
  auto reg16 = [&](uint8_t i) { return int32_t(vp.reg(i) | vp.reg(uint8_t(i + 1)) << 8); };
  uint8_t control = vp.reg(0x92);
  bool monitor = (control & 0x04) && !(control & 0x18);
  if (!monitor) return;
  bool keyed = !(control & 0x01);
  // The window rectangle on the raster, then on the screen (y from the top).
  const int32_t pel = overlayPel();
  // With pel = 2, a left register value of 130 becomes (130 - 30) * 2 = 200 on the screen.
  int32_t left = (reg16(0xB0) - kRasterLeft) * pel, right = (reg16(0xB4) - kRasterLeft) * pel;
  int32_t top = (reg16(0xB8) - kRasterTop) * pel, bottom = (reg16(0xBC) - kRasterTop) * pel;
  uint32_t ww = uint32_t(reg16(0xA4)), wh = uint32_t(reg16(0xA6));
  // This also keeps the scaling below from dividing by a zero width or height.
  if (right <= left || bottom <= top || !ww || !wh) return;
  const int32_t H = int32_t(mode_.height);
  // The same rectangle in platform coordinates, clipped to what was asked.
  Rect video{left, H - bottom, right, H - top};
  // r already lies within the screen, so clipping to it bounds both the desktop reads and the
  // writes to out.
  Rect show = video.intersect(r);
  if (show.empty()) return;
  // Fetched only once something will show, since rendering may be needed.
  const std::vector<uint32_t>& pic = *livePicture(ww, wh);
  const uint32_t keyLow = vp.reg(0x9C);
  const uint32_t key24 = keyLow | uint32_t(vp.reg(0x9D)) << 8 | uint32_t(vp.reg(0x9E)) << 16;
  const bool threeBytes = mode_.format() == PixelFormat::Rgb888;
  const int64_t vw = video.width(), vh = video.height();
  for (int32_t py = show.bottom; py < show.top; ++py) {
    int32_t rasterY = H - 1 - py;
    const uint32_t* dev = desktop_.row(rasterY);
    uint32_t* dst = out.data() + size_t(r.top - 1 - py) * size_t(r.width());
    // Picture row: pels from the rectangle's top edge, scaled.
    uint32_t sy = uint32_t(int64_t(rasterY - top) * wh / vh);
    const uint32_t* picRow = pic.data() + size_t(sy) * ww;
    for (int32_t px = show.left; px < show.right; ++px) {
      if (keyed) {
        uint32_t v = dev[px];
        // The test uses device values, not colours: on a 16-bit display 0x12FC matches a key of
        // 0xFC.
        bool match = threeBytes ? (v & 0xFFFFFF) == key24 : (v & 0xFF) == keyLow;
        if (!match) continue;
      }
      uint32_t sx = uint32_t(int64_t(px - left) * ww / vw);
      dst[px - r.left] = picRow[sx];
    }
  }
}

}  // namespace stelo
