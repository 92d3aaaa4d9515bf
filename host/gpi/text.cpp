// Text in the built-in font.
#include <cstring>

#include "host/gpi/draw.h"
#include "host/gpi/font.h"

namespace stelo::gpi {

namespace {

// The glyphs' pels of a text whose baseline starts at (x, y).
Coverage textCoverage(int32_t x, int32_t y, std::string_view text) {
  // Spans collect for the whole string and are painted once by the caller, so clipping can be
  // applied to the text as one shape.
  Coverage c;
  for (char ch : text) {
    const Glyph& g = glyph(static_cast<unsigned char>(ch));
    // Row 0 is the top row. Since y grows upwards, row kBaselineRow lands on the baseline and
    // later rows fall below it.
    for (int32_t r = 0; r < kGlyphRows; ++r) {
      uint8_t bits = g.rows[r];
      for (int32_t k = 0; k < g.width; ++k)
        if (bits & (0x80 >> k)) c.addPoint(x + k, y + kBaselineRow - r);
    }
    x += g.width + kGlyphGap;
  }
  return c;
}

// The rectangle's left and bottom edges are inside, its right and top edges outside, while a span
// includes both its ends. With xLeft 8 and xRight 12, a span from 5 to 20 becomes 8 to 11.
Coverage clipped(const Coverage& c, const RECTL& r) {
  Coverage out;
  for (const Span& s : c.spans()) {
    if (s.y < r.yBottom || s.y >= r.yTop) continue;
    int32_t a = std::max(s.x0, r.xLeft), b = std::min(s.x1, r.xRight - 1);
    if (a <= b) out.add(s.y, a, b);
  }
  return out;
}

// Shared by the three string calls. A null at means the current position; rect may be null unless
// an option needs it. Painting goes from back to front: opaque rectangle, character cell, glyphs.
LONG drawText(HPS hps, const POINTL* at, const RECTL* rect, ULONG options, LONG count, PCCH text) {
  Drawing d;
  if (!d.open(hps)) return GPI_ERROR;
  // A null text is accepted with a count of 0, which draws nothing but still runs the rest.
  if (count < 0 || (count && !text) || ((options & (CHS_OPAQUE | CHS_CLIP)) && !rect))
    return fail<LONG>(PMERR_INV_GRAPHICS_PARM, GPI_ERROR);
  PresentationSpace& ps = *d.ps;
  POINTL p = at ? *at : ps.pos;
  std::string_view s(text ? text : "", size_t(count));
  const int32_t width = textAdvance(s);
  // When d.can is false nothing is painted or recorded, yet the current position still moves
  // below.
  if (d.can) {
    Resolved fg, bg;
    Brush b = d.lineBrush(fg);
    resolveColour(ps, ps.backColour, *d.t.surface, true, bg);
    Brush back;
    back.fg = bg.device;
    if (options & CHS_OPAQUE) {
      Coverage box;
      rasterBox(box, rect->xLeft, rect->yBottom, rect->xRight - 1, rect->yTop - 1, 0, 0);
      // An empty or inverted rectangle paints nothing, though it is not an error.
      if (rect->xRight > rect->xLeft && rect->yTop > rect->yBottom) paint(d.t, box, back);
    }
    if (ps.backMix == BM_OVERPAINT && width > 0) {
      Coverage cell;
      rasterBox(cell, p.x, p.y - kDescender, p.x + width - 1, p.y + kAscender - 1, 0, 0);
      paint(d.t, (options & CHS_CLIP) ? clipped(cell, *rect) : cell, back);
    }
    Coverage glyphs = textCoverage(p.x, p.y, s);
    paint(d.t, (options & CHS_CLIP) ? clipped(glyphs, *rect) : glyphs, b);
    // The record holds the full text and its unclipped cell, even when clipping hid part of it.
    record(ps, d.t, "text", {p.x, p.y, width, kAscender + kDescender}, ps.colour, fg,
           std::string(s));
  }
  ps.pos = {p.x + width, p.y};
  return GPI_OK;
}

}  // namespace

FontInfo fontInfo() { return {kAscender, kDescender, kLineHeight, kAverageWidth, kMaxWidth}; }

int32_t textWidth(std::string_view text) { return textAdvance(text); }

}  // namespace stelo::gpi

using namespace stelo;
using namespace stelo::gpi;

extern "C" {

// A null point must be refused here, because drawText would take it as the current position.
LONG GpiCharStringAt(HPS hps, const POINTL* point, LONG count, PCCH text) {
  if (!point) return fail<LONG>(PMERR_INV_GRAPHICS_PARM, GPI_ERROR);
  return drawText(hps, point, nullptr, 0, count, text);
}

LONG GpiCharString(HPS hps, LONG count, PCCH text) {
  return drawText(hps, nullptr, nullptr, 0, count, text);
}

LONG GpiCharStringPosAt(HPS hps, const POINTL* point, const RECTL* rect, ULONG options, LONG count,
                        PCCH text) {
  if (!point) return fail<LONG>(PMERR_INV_GRAPHICS_PARM, GPI_ERROR);
  return drawText(hps, point, rect, options, count, text);
}

// Corners are relative to the text's start: top left, bottom left, top right, bottom right, then
// the point where following text would start. Entries beyond TXTBOX_COUNT are left untouched.
BOOL32 GpiQueryTextBox(HPS hps, LONG count, PCCH text, LONG points, POINTL* box) {
  if (!findPS(hps)) return 0;
  if (count < 0 || (count && !text) || points < 0 || (points && !box))
    return fail<BOOL32>(PMERR_INV_GRAPHICS_PARM, 0);
  const int32_t w = textAdvance(std::string_view(text ? text : "", size_t(count)));
  const POINTL all[TXTBOX_COUNT] = {
      {0, kAscender - 1}, {0, -kDescender}, {w, kAscender - 1}, {w, -kDescender}, {w, 0}};
  for (LONG i = 0; i < points && i < TXTBOX_COUNT; ++i) box[i] = all[i];
  return 1;
}

BOOL32 GpiQueryFontMetrics(HPS hps, LONG size, FONTMETRICS* metrics) {
  if (!findPS(hps)) return 0;
  if (!metrics || size < 0) return fail<BOOL32>(PMERR_INV_GRAPHICS_PARM, 0);
  FONTMETRICS m{};
  std::strncpy(m.szFacename, "System", sizeof m.szFacename - 1);
  m.lEmHeight = kAscender + kDescender;
  m.lXHeight = 5;
  m.lMaxAscender = kAscender;
  m.lMaxDescender = kDescender;
  m.lLowerCaseAscent = 7;
  m.lLowerCaseDescent = kDescender;
  m.lInternalLeading = 1;
  m.lExternalLeading = kExternalLeading;
  m.lAveCharWidth = kAverageWidth;
  m.lMaxCharInc = kMaxWidth;
  m.lMaxBaselineExt = kAscender + kDescender;
  // A caller with a shorter structure gets just its first size bytes, and nothing is written past
  // them.
  std::memcpy(metrics, &m, std::min(sizeof m, size_t(size)));
  return 1;
}

}  // extern "C"
