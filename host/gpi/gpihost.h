// The graphics layer's interface to the host above it (the window system)
// and to tests: presentation spaces bound to a surface by their creator,
// the window system's fills and bitmap draws, text measuring, and the
// record of every primitive.
//
// gpi knows no windows. Whoever makes a presentation space for a window
// hands it a target: the surface, where the presentation space's origin
// lies on it and the region it may paint (surface coordinates, origin lower
// left). The target is asked for again at each primitive, so a window that
// moves or is uncovered paints where it is now.
#pragma once
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "host/display/region.h"
#include "host/display/screen.h"
#include "host/display/surface.h"
#include "platform/gpi.h"

namespace stelo::gpi {

struct Target {
  Surface* surface = nullptr;
  int32_t originX = 0, originY = 0;      // the PS's (0, 0) on the surface
  Region clip;                           // where it may paint (surface coordinates)
  std::recursive_mutex* lock = nullptr;  // held while drawing (the screen's)
};
using TargetSource = std::function<bool(Target&)>;

// A device context whose drawing goes to the target (false: nothing may be
// painted now). tag names the drawer in the record (a window handle).
HDC openTargetDC(TargetSource source, uint32_t tag);
// A presentation space on it at once, as GpiCreatePS(PU_PELS | GPIA_ASSOC).
HPS createTargetPS(TargetSource source, uint32_t tag);
// A fixed target on a surface: all of it, or a clip region.
TargetSource fixedTarget(Surface& surface, int32_t originX = 0, int32_t originY = 0);
TargetSource fixedTarget(Surface& surface, int32_t originX, int32_t originY, const Region& clip);
// The screen's desktop surface, drawn under the screen's lock.
TargetSource screenTarget(Screen& screen, int32_t originX, int32_t originY, const Region& clip);

// The device context of a presentation space (0 for none).
HDC dcOf(HPS hps);
// Whether a device context is (still) open.
bool dcAlive(HDC hdc);
// Fills a rectangle (left and bottom included, right and top excluded) with
// a logical colour of the PS, overpainting; fillRectRgb with an RGB colour
// whatever the PS's colour mode.
bool fillRect(HPS hps, const RECTL& rect, LONG colour);
bool fillRectRgb(HPS hps, const RECTL& rect, uint32_t rgb);
// Draws a bitmap: its source rectangle (bitmap coordinates, null: all of it;
// clipped to the bitmap) at dest's lower left, or stretched onto dest with
// stretch set. 1-bit bitmaps draw set bits in fg and clear bits in bg, or in
// the PS's colour and back colour with imageAttrs. Pels map by their centres.
bool drawBitmap(HPS hps, HBITMAP hbm, const RECTL* source, const RECTL& dest, bool stretch, LONG fg,
                LONG bg, bool imageAttrs);
// A bitmap from the bytes of a bitmap file (platform/gpi.h), stretched to
// cx x cy when both are given; 0 when the bytes are no bitmap file this
// layer takes (every length is checked against size).
HBITMAP bitmapFromFile(const uint8_t* bytes, size_t size, int32_t cx = 0, int32_t cy = 0);
// The bytes of a bitmap file of a bitmap, in its own depth and colours;
// empty for an unknown handle.
std::string bitmapFile(HBITMAP hbm);
// A bitmap's size and bit count; false for an unknown handle.
bool bitmapSize(HBITMAP hbm, int32_t& cx, int32_t& cy, int32_t* bitCount = nullptr);

// Text measuring (the window system lays out with these).
struct FontInfo {
  int32_t ascent, descent, lineHeight, averageWidth, maxWidth;
};
FontInfo fontInfo();
int32_t textWidth(std::string_view text);

// The colours CLR_BACKGROUND and CLR_NEUTRAL stand for (0xRRGGBB); the
// window system sets them from its system colours.
void setDefaultColours(uint32_t background, uint32_t neutral);

// The record of primitives, kept while it is on.
struct DrawRecord {
  uint32_t tag;    // the drawer (window handle) the DC was given
  std::string op;  // "line", "box", "area", "arc", "fill", "text", "bitmap", "blt"
  std::vector<int32_t>
      args;          // surface coordinates: the bounds drawn (x0 y0 x1 y1), or as the op says
  LONG colour;       // the logical colour
  uint32_t device;   // its device value
  uint32_t rgb;      // the colour that shows
  std::string text;  // text drawn
};
void setRecording(bool on);
std::vector<DrawRecord> takeRecords();

}  // namespace stelo::gpi
