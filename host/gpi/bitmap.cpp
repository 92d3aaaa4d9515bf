// Bitmaps: creation from the information header, bits in and out, selection
// into memory presentation spaces, blits, draws and resources.
#include <algorithm>
#include <cstring>

#include "host/base/machine_base.h"
#include "host/gpi/draw.h"
#include "host/gpi/fault_points.h"
#include "host/kernel/kernel.h"
#include "host/kernel/resources.h"
#include "platform/resource.h"
#include "stelo/bytes.h"

namespace stelo::gpi {

namespace {

// Translates between packed bits, as information records and bitmap files lay them out, and the
// surfaces that bitmaps are kept in, and builds the bitmap calls on that. Headers pass through
// readFormat; makeBitmap and setBits then produce a bitmap, and addBitmap stores it in the shared
// GpiState under a new handle. GpiSetBitmap ties a bitmap to a memory presentation space, which
// the calls that set and query bits need. Drawing and blitting convert source pels to the target's
// device values first. Row 0 of the bits is y 0 of the surface throughout.
static_assert(sizeof(BITMAPINFOHEADER2) == BITMAPINFOHEADER2_SIZE);

constexpr uint32_t kMaxSide = 16384;
// A second bound beside the side limit: 16384 x 4096 just fits, while 16384 x 16384 would be four
// times too many.
constexpr uint64_t kMaxPels = uint64_t(1) << 26;

// The format of bits as an information record describes them.
struct Format {
  // cbFix is the header's own length, and so also the offset of the colour table that follows it.
  uint32_t cbFix = 0, cx = 0, cy = 0;
  uint16_t planes = 0, bitCount = 0;
  std::vector<uint32_t> colours;  // RGB; 1, 4 and 8 bits
};

bool validBitCount(uint32_t b) { return b == 1 || b == 4 || b == 8 || b == 24; }

uint32_t strideOf(uint32_t cx, uint32_t bitCount) {
  // Rows are padded to a multiple of four bytes: 7 pels of 24 bits are 168 bits, (168 + 31) / 32 =
  // 6 words, 24 bytes. The product is taken in 64 bits so that a large cx does not wrap.
  return uint32_t(((uint64_t(cx) * bitCount + 31) / 32) * 4);
}

std::vector<uint32_t> defaultColours(uint32_t bitCount) {
  switch (bitCount) {
    case 1: return {0x000000, 0xFFFFFF};
    case 4: return std::vector<uint32_t>(kDefaultColours, kDefaultColours + 16);
    case 8: return Screen::defaultPalette();
    default: return {};
  }
}

// Reads a header (and with table, its colour table) from at most avail
// bytes; false when it does not describe bits this layer takes.
bool readFormat(const uint8_t* p, size_t avail, bool table, Format& f) {
  // 16 bytes reach just to the end of the bit count, the last field that has to be present.
  if (!p || avail < 16) return false;
  f.cbFix = get32(p);
  if (f.cbFix < 16 || f.cbFix > BITMAPINFOHEADER2_SIZE || f.cbFix > avail) return false;
  f.cx = get32(p + 4);
  f.cy = get32(p + 8);
  f.planes = get16(p + 12);
  f.bitCount = get16(p + 14);
  if (f.planes != 1 || !validBitCount(f.bitCount)) return false;
  // Fields beyond the first 16 bytes are read only when cbFix says the header contains them;
  // shorter headers count as uncompressed.
  if (f.cbFix >= 20 && get32(p + 16) != 0) return false;  // compressed bits are not taken
  f.colours.clear();
  // Success with no colours: callers must cope with an empty table, which also is what 24-bit
  // formats give.
  if (!table || f.bitCount > 8) return true;
  uint32_t n = 1u << f.bitCount;
  // A header long enough may announce a shorter table. Zero, or a count above what the depth can
  // index, means the full 2, 16 or 256 entries.
  if (f.cbFix >= 36) {
    uint32_t used = get32(p + 32);
    if (used && used < n) n = used;
  }
  if (uint64_t(f.cbFix) + 4ull * n > avail) return false;
  // Entries are four bytes, blue first; the fourth is ignored.
  const uint8_t* t = p + f.cbFix;
  for (uint32_t i = 0; i < n; ++i)
    f.colours.push_back(uint32_t(t[4 * i + 2]) << 16 | uint32_t(t[4 * i + 1]) << 8 | t[4 * i]);
  return true;
}

// The leftmost pel sits in the highest bits: at 1 bit, x 10 is bit 5 of byte 1; at 4 bits, an even
// x is the high half. The result is below 2^bitCount, which setBits relies on to index its map.
uint32_t readPel(const uint8_t* row, uint32_t x, uint32_t bitCount) {
  switch (bitCount) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4: return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF;
    case 8: return row[x];
    default: return uint32_t(row[3 * x + 2]) << 16 | uint32_t(row[3 * x + 1]) << 8 | row[3 * x];
  }
}

// The inverse of readPel. At 1 and 4 bits it changes only the pel's own bits and keeps its
// neighbours in the byte, so pels can be written in any order.
void writePel(uint8_t* row, uint32_t x, uint32_t bitCount, uint32_t v) {
  switch (bitCount) {
    case 1: {
      uint8_t bit = uint8_t(0x80 >> (x & 7));
      row[x >> 3] = uint8_t(v & 1 ? row[x >> 3] | bit : row[x >> 3] & ~bit);
      break;
    }
    case 4: {
      uint8_t shift = (x & 1) ? 0 : 4;
      row[x >> 1] = uint8_t((row[x >> 1] & ~(0xF << shift)) | ((v & 0xF) << shift));
      break;
    }
    case 8: row[x] = uint8_t(v); break;
    default:
      row[3 * x] = uint8_t(v);
      row[3 * x + 1] = uint8_t(v >> 8);
      row[3 * x + 2] = uint8_t(v >> 16);
  }
}

Bitmap makeBitmap(uint32_t cx, uint32_t cy, uint32_t bitCount, std::vector<uint32_t> colours) {
  Bitmap b;
  b.bitCount = int32_t(bitCount);
  if (bitCount == 24) {
    b.surface = Surface(int32_t(cx), int32_t(cy), PixelFormat::Rgb888);
  } else {
    auto t = std::make_shared<ColourTable>();
    t->rgb = std::move(colours);
    // Exactly one entry for each index the depth can hold, missing ones black. The two entries of
    // a 1-bit bitmap are also how GpiBitBlt recognises a monochrome source.
    t->rgb.resize(size_t(1) << bitCount, 0);
    b.surface = Surface(int32_t(cx), int32_t(cy), PixelFormat::Indexed, t);
  }
  return b;
}

// Rows start.. of bits in format f into the bitmap: the rows set.
LONG setBits(Bitmap& b, LONG start, LONG scans, const uint8_t* bits, const Format& f) {
  const uint32_t cx = uint32_t(b.surface.width()), cy = uint32_t(b.surface.height());
  if (start < 0 || scans < 0 || (scans && !bits))
    return fail<LONG>(PMERR_INV_GRAPHICS_PARM, GPI_ALTERROR);
  // Starting above the last row is no error, merely nothing to set. Otherwise the count is cut at
  // the top: start 10 with 100 scans on 48 rows sets 38.
  if (uint32_t(start) >= cy) return 0;
  LONG lines = LONG(std::min<uint64_t>(uint64_t(scans), cy - uint32_t(start)));
  // The row length follows the bitmap's width and the depth of the bits, so callers must pass rows
  // as wide as the bitmap.
  const uint32_t stride = strideOf(cx, f.bitCount);
  // An indexed source maps each index once.
  std::vector<uint32_t> map;
  if (f.bitCount <= 8) {
    // Bits without a table get the default colours for their depth; indexes past a short table
    // count as black.
    std::vector<uint32_t> colours = f.colours.empty() ? defaultColours(f.bitCount) : f.colours;
    map.resize(size_t(1) << f.bitCount, 0);
    for (size_t i = 0; i < map.size(); ++i)
      map[i] = b.surface.resolve(i < colours.size() ? colours[i] : 0, int32_t(i));
  }
  for (LONG r = 0; r < lines; ++r) {
    const uint8_t* row = bits + size_t(r) * stride;
    int32_t y = start + r;
    for (uint32_t x = 0; x < cx; ++x) {
      uint32_t v = readPel(row, x, f.bitCount);
      b.surface.set(int32_t(x), y, f.bitCount <= 8 ? map[v] : b.surface.resolve(v));
    }
  }
  return lines;
}

// The information record at p (header and colour table), trusted to be as
// long as it says, as the platform's callers pass it.
bool callerFormat(const void* info, Format& f) {
  const auto* p = static_cast<const uint8_t*>(info);
  if (!p) return false;
  uint32_t cbFix = get32(p);
  // 4 * 256 is the largest colour table, so the check on the available length never turns down a
  // record here; the limits on cbFix, depth and compression still apply.
  return readFormat(p, size_t(cbFix) + 4 * 256, true, f);
}

Bitmap* selectedBitmap(HPS hps, PresentationSpace*& ps) {
  ps = findPS(hps);
  if (!ps) return nullptr;
  GpiState& st = state();
  std::lock_guard<std::recursive_mutex> g(st.lock);
  // No bitmap selected and a handle no longer known end alike, in null with PMERR_INV_HBITMAP.
  Bitmap* b = ps->bitmap ? st.bitmap(ps->bitmap) : nullptr;
  if (!b) setError(PMERR_INV_HBITMAP);
  return b;
}

// Takes the bitmap by value and moves it into the state, which owns it from then on; the handle is
// made and entered under one lock.
HBITMAP addBitmap(Bitmap b) {
  GpiState& st = state();
  std::lock_guard<std::recursive_mutex> g(st.lock);
  HBITMAP h = st.newHandle();
  st.bitmaps.emplace(h, std::move(b));
  return h;
}

// The source pel for a target pel: nearest by centres when stretched.
int32_t mapPel(int32_t d, int32_t d0, int32_t dn, int32_t s0, int32_t sn, bool stretch) {
  if (!stretch) return s0 + (d - d0);
  // Takes the source pel under the target pel's centre. Four pels from two read 0, 0, 1, 1; two
  // pels from four read 1 and 3. For d within the target the result stays within the source span;
  // dn must be positive.
  return s0 + int32_t(((2 * int64_t(d - d0) + 1) * sn) / (2 * int64_t(dn)));
}

uint32_t ternaryRop(uint32_t rop, uint32_t p, uint32_t s, uint32_t d) {
  uint32_t out = 0;
  // Each set bit i of rop turns on one combination of pattern (4), source (2) and destination (1),
  // for all 32 bits at once. 0xCC has bits 2, 3, 6 and 7, exactly those with source set, so it
  // copies the source.
  for (uint32_t i = 0; i < 8; ++i) {
    if (!((rop >> i) & 1)) continue;
    out |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  }
  return out;
}

}  // namespace

// Builds a bitmap from a whole file image, scaled to cx by cy when both are positive and otherwise
// at the file's size. Returns 0 on bad data without setting an error itself; GpiLoadBitmap does
// that.
HBITMAP bitmapFromFile(const uint8_t* p, size_t size, int32_t cx, int32_t cy) {
  // Every length in the file is checked against the file's own.
  Format f;
  // The size test has to come first: it keeps the reads inside the file and the subtraction from
  // wrapping.
  if (!p || size < BITMAPFILEHEADER2_SIZE || get16(p) != BFT_BMAP ||
      !readFormat(p + BITMAPFILEHEADER2_SIZE, size - BITMAPFILEHEADER2_SIZE, true, f))
    return 0;
  const uint32_t offBits = get32(p + 10);
  // The sum is in 64 bits, so a huge offset cannot wrap to a small one. Once it passes, the rows
  // setBits reads all lie inside the file.
  if (!f.cx || !f.cy || f.cx > kMaxSide || f.cy > kMaxSide ||
      uint64_t(offBits) + uint64_t(strideOf(f.cx, f.bitCount)) * f.cy > size)
    return 0;
  Bitmap b = makeBitmap(f.cx, f.cy, f.bitCount,
                        f.colours.empty() ? defaultColours(f.bitCount) : f.colours);
  setBits(b, 0, LONG(f.cy), p + offBits, f);
  if (cx > 0 && cy > 0 && (uint32_t(cx) != f.cx || uint32_t(cy) != f.cy)) {
    if (uint32_t(cx) > kMaxSide || uint32_t(cy) > kMaxSide) return 0;
    // The scaled copy gets the same depth and colour table, so device values move across without
    // conversion.
    Bitmap sized = makeBitmap(uint32_t(cx), uint32_t(cy), f.bitCount,
                              b.surface.table() ? b.surface.table()->rgb : std::vector<uint32_t>{});
    for (int32_t y = 0; y < cy; ++y)
      for (int32_t x = 0; x < cx; ++x)
        sized.surface.set(x, y,
                          b.surface.at(mapPel(x, 0, cx, 0, int32_t(f.cx), true),
                                       mapPel(y, 0, cy, 0, int32_t(f.cy), true)));
    return addBitmap(std::move(sized));
  }
  return addBitmap(std::move(b));
}

// Lays out file header, information header, colour table and rows, in a form bitmapFromFile reads
// back; an unknown handle gives an empty string.
std::string bitmapFile(HBITMAP hbm) {
  GpiState& st = state();
  std::lock_guard<std::recursive_mutex> g(st.lock);
  Bitmap* b = st.bitmap(hbm);
  if (!b) return {};
  const Surface& s = b->surface;
  const uint32_t cx = uint32_t(s.width()), cy = uint32_t(s.height()), bits = uint32_t(b->bitCount);
  const uint32_t colours = bits <= 8 ? (1u << bits) : 0, stride = strideOf(cx, bits);
  const uint32_t offBits = BITMAPFILEHEADER2_SIZE + BITMAPINFOHEADER2_SIZE + 4 * colours;
  // Starts out all zero, which leaves the compression field, the fourth byte of each colour and
  // the row padding at zero.
  std::string file(offBits + size_t(stride) * cy, '\0');
  auto* p = reinterpret_cast<uint8_t*>(file.data());
  put16(p, BFT_BMAP);
  put32(p + 2, uint32_t(file.size()));
  put32(p + 10, offBits);
  uint8_t* h = p + BITMAPFILEHEADER2_SIZE;
  put32(h, BITMAPINFOHEADER2_SIZE);
  put32(h + 4, cx);
  put32(h + 8, cy);
  put16(h + 12, 1);
  put16(h + 14, uint16_t(bits));
  put32(h + 20, stride * cy);
  for (uint32_t i = 0; i < colours; ++i) {
    uint32_t c = s.table()->rgb[i];
    uint8_t* e = h + BITMAPINFOHEADER2_SIZE + 4 * i;
    e[0] = uint8_t(c);
    e[1] = uint8_t(c >> 8);
    e[2] = uint8_t(c >> 16);
  }
  for (uint32_t y = 0; y < cy; ++y) {
    uint8_t* row = p + offBits + size_t(y) * stride;
    for (uint32_t x = 0; x < cx; ++x) writePel(row, x, bits, s.at(int32_t(x), int32_t(y)));
  }
  return file;
}

// On an unknown handle returns false and leaves the outputs as they were; bitCount may be null.
bool bitmapSize(HBITMAP hbm, int32_t& cx, int32_t& cy, int32_t* bitCount) {
  GpiState& st = state();
  std::lock_guard<std::recursive_mutex> g(st.lock);
  Bitmap* b = st.bitmap(hbm);
  if (!b) return false;
  cx = b->surface.width();
  cy = b->surface.height();
  if (bitCount) *bitCount = b->bitCount;
  return true;
}

bool drawBitmap(HPS hps, HBITMAP hbm, const RECTL* source, const RECTL& dest, bool stretch, LONG fg,
                LONG bg, bool imageAttrs) {
  Drawing d;
  if (!d.open(hps)) return false;
  GpiState& st = state();
  Bitmap* b;
  {
    std::lock_guard<std::recursive_mutex> g(st.lock);
    b = st.bitmap(hbm);
  }
  if (!b) return fail<bool>(PMERR_INV_HBITMAP, false);
  const Surface& src = b->surface;
  // Without a source rectangle the whole bitmap is drawn.
  RECTL s = source ? *source : RECTL{0, 0, src.width(), src.height()};
  // Nothing to draw counts as success. The handle was checked before, so a bad one is reported
  // even when the target cannot be drawn on.
  if (!d.can || s.xRight <= s.xLeft || s.yTop <= s.yBottom) return true;
  RECTL t = dest;
  // Unstretched, only the lower left corner of dest counts; the size is the source's.
  if (!stretch) {
    t.xRight = t.xLeft + (s.xRight - s.xLeft);
    t.yTop = t.yBottom + (s.yTop - s.yBottom);
  }
  if (t.xRight <= t.xLeft || t.yTop <= t.yBottom) return true;
  Surface& dst = *d.t.surface;
  Resolved fgc, bgc;
  bool mono = b->bitCount == 1;
  if (mono) {
    // Monochrome bitmaps bring no colours of their own: set pels take the foreground and clear
    // ones the background, from the presentation space or from the arguments.
    LONG f = imageAttrs ? d.ps->colour : fg, k = imageAttrs ? d.ps->backColour : bg;
    if (!resolveColour(*d.ps, f, dst, false, fgc) || !resolveColour(*d.ps, k, dst, true, bgc))
      return fail<bool>(PMERR_INV_COLOR_ATTR, false);
  }
  ColourConverter convert(src, dst);
  const int32_t tw = t.xRight - t.xLeft, th = t.yTop - t.yBottom;
  const int32_t sw = s.xRight - s.xLeft, sh = s.yTop - s.yBottom;
  // The corners handed over are inclusive surface coordinates, hence the -1 and the added origin.
  // The callback takes the origin off again before mapping to a source pel.
  forEachPel(d.t, t.xLeft + d.t.originX, t.yBottom + d.t.originY, t.xRight - 1 + d.t.originX,
             t.yTop - 1 + d.t.originY, [&](int32_t x, int32_t y, uint32_t& pel) {
               int32_t px = x - d.t.originX, py = y - d.t.originY;
               int32_t sx = mapPel(px, t.xLeft, tw, s.xLeft, sw, stretch);
               int32_t sy = mapPel(py, t.yBottom, th, s.yBottom, sh, stretch);
               // A source rectangle beyond the bitmap reads nothing there.
               if (sx < 0 || sy < 0 || sx >= src.width() || sy >= src.height()) return;
               uint32_t v = src.at(sx, sy);
               pel = mono ? (v ? fgc.device : bgc.device) : convert(v);
             });
  Resolved shown;
  shown.device = fgc.device;
  shown.rgb = fgc.rgb;
  record(*d.ps, d.t, "bitmap",
         {t.xLeft, t.yBottom, t.xRight - 1, t.yTop - 1, s.xLeft, s.yBottom, s.xRight - 1,
          s.yTop - 1, LONG(hbm)},
         mono ? fg : 0, shown);
  return true;
}

}  // namespace stelo::gpi

using namespace stelo;
using namespace stelo::gpi;

extern "C" {

HBITMAP GpiCreateBitmap(HPS hps, const void* header, ULONG options, const BYTE* bits,
                        const void* info) {
  if (!findPS(hps)) return 0;
  // A fault set for this point makes the call fail with its code before the header is looked at.
  if (uint32_t code = MachineBase::current().faults().check("gpi.GpiCreateBitmap"))
    return fail<HBITMAP>(code, 0);
  Format h;
  if (!readFormat(static_cast<const uint8_t*>(header), BITMAPINFOHEADER2_SIZE, false, h))
    return fail<HBITMAP>(PMERR_INV_INFO_TABLE, 0);
  if (!h.cx || !h.cy || h.cx > kMaxSide || h.cy > kMaxSide || uint64_t(h.cx) * h.cy > kMaxPels)
    return fail<HBITMAP>(PMERR_INV_INFO_TABLE, 0);
  Format in;
  bool haveInfo = info && callerFormat(info, in);
  // An information record is optional, but a bad one fails the call even when no initial bits are
  // asked for.
  if (info && !haveInfo) return fail<HBITMAP>(PMERR_INV_INFO_TABLE, 0);
  std::vector<uint32_t> colours = defaultColours(h.bitCount);
  // A bitmap of the same depth as its initial bits takes their colours.
  if (haveInfo && in.bitCount == h.bitCount && !in.colours.empty()) colours = in.colours;
  Bitmap b = makeBitmap(h.cx, h.cy, h.bitCount, colours);
  if (options & CBM_INIT) {
    if (!haveInfo || !bits) return fail<HBITMAP>(PMERR_INV_INFO_TABLE, 0);
    setBits(b, 0, LONG(h.cy), bits, in);
  }
  return addBitmap(std::move(b));
}

BOOL32 GpiDeleteBitmap(HBITMAP hbm) {
  GpiState& st = state();
  std::lock_guard<std::recursive_mutex> g(st.lock);
  Bitmap* b = st.bitmap(hbm);
  if (!b) return fail<BOOL32>(PMERR_INV_HBITMAP, 0);
  // Selection and removal happen under the same lock, so the bitmap cannot become selected between
  // this test and the erase.
  if (b->selectedIn) return fail<BOOL32>(PMERR_BITMAP_IS_SELECTED, 0);
  st.bitmaps.erase(hbm);
  return 1;
}

// Selects hbm, or nothing when it is 0, and returns the bitmap selected before. The checks all
// precede the first change, so a refused call leaves the old selection in place.
HBITMAP GpiSetBitmap(HPS hps, HBITMAP hbm) {
  PresentationSpace* ps = findPS(hps);
  if (!ps) return HBM_ERROR;
  GpiState& st = state();
  std::lock_guard<std::recursive_mutex> g(st.lock);
  DeviceContext* dc = st.dc(ps->dc);
  if (!dc || dc->kind != DeviceContext::Memory) return fail<HBITMAP>(PMERR_INV_HDC, HBM_ERROR);
  Bitmap* b = hbm ? st.bitmap(hbm) : nullptr;
  if (hbm && !b) return fail<HBITMAP>(PMERR_INV_HBITMAP, HBM_ERROR);
  // A bitmap belongs to one presentation space at a time; selecting it again where it already is
  // stays allowed.
  if (b && b->selectedIn && b->selectedIn != hps)
    return fail<HBITMAP>(PMERR_BITMAP_IS_SELECTED, HBM_ERROR);
  HBITMAP previous = ps->bitmap;
  // The old bitmap is released before the new one is marked. When both are the same, the reverse
  // order would leave it selected but marked free.
  if (Bitmap* old = previous ? st.bitmap(previous) : nullptr) old->selectedIn = 0;
  ps->bitmap = hbm;
  if (b) b->selectedIn = hps;
  return previous;
}

LONG GpiSetBitmapBits(HPS hps, LONG start, LONG scans, const BYTE* bits, const void* info) {
  PresentationSpace* ps = nullptr;
  Bitmap* b = selectedBitmap(hps, ps);
  if (!b) return GPI_ALTERROR;
  Format f;
  if (!callerFormat(info, f)) return fail<LONG>(PMERR_INV_INFO_TABLE, GPI_ALTERROR);
  return setBits(*b, start, scans, bits, f);
}

LONG GpiQueryBitmapBits(HPS hps, LONG start, LONG scans, BYTE* bits, void* info) {
  PresentationSpace* ps = nullptr;
  Bitmap* b = selectedBitmap(hps, ps);
  if (!b) return GPI_ALTERROR;
  auto* p = static_cast<uint8_t*>(info);
  Format f;
  // Only the header is input, naming the depth wanted; the colour table behind it is output, so it
  // is not read.
  if (!p || !readFormat(p, BITMAPINFOHEADER2_SIZE, false, f))
    return fail<LONG>(PMERR_INV_INFO_TABLE, GPI_ALTERROR);
  if (start < 0 || scans < 0 || (scans && !bits))
    return fail<LONG>(PMERR_INV_GRAPHICS_PARM, GPI_ALTERROR);
  const Surface& s = b->surface;
  const uint32_t cx = uint32_t(s.width()), cy = uint32_t(s.height());
  // Size and colours are filled in before the start row is tested, so the caller gets them even
  // when no rows are returned.
  put32(p + 4, cx);
  put32(p + 8, cy);
  std::vector<uint32_t> colours;
  if (f.bitCount <= 8) {
    // At the bitmap's own depth its own colours go out; at another indexed depth the default ones
    // do, and the pels are converted to them below.
    colours = f.bitCount == uint32_t(b->bitCount) ? s.table()->rgb : defaultColours(f.bitCount);
    for (size_t i = 0; i < colours.size(); ++i) {
      // The table goes right behind the caller's header, which needs room for all entries: 1024
      // bytes at 8 bits.
      uint8_t* e = p + f.cbFix + 4 * i;
      e[0] = uint8_t(colours[i]);
      e[1] = uint8_t(colours[i] >> 8);
      e[2] = uint8_t(colours[i] >> 16);
      e[3] = 0;
    }
    // Zero stands for a full table, matching what was just written and how readFormat reads it.
    if (f.cbFix >= 36) put32(p + 32, 0);
  }
  if (uint32_t(start) >= cy) return 0;
  LONG lines = LONG(std::min<uint64_t>(uint64_t(scans), cy - uint32_t(start)));
  const uint32_t stride = strideOf(cx, f.bitCount);
  auto table = std::make_shared<ColourTable>();
  table->rgb = colours;
  // This one-pel surface only tells the converter the target's format and table; no pel is drawn
  // on it.
  Surface out(1, 1, f.bitCount <= 8 ? PixelFormat::Indexed : PixelFormat::Rgb888, table);
  ColourConverter convert(s, out);
  for (LONG r = 0; r < lines; ++r) {
    uint8_t* row = bits + size_t(r) * stride;
    // Clears the padding at the row's end too, which writePel does not reach.
    std::memset(row, 0, stride);
    for (uint32_t x = 0; x < cx; ++x)
      writePel(row, x, f.bitCount, convert(s.at(int32_t(x), start + r)));
  }
  return lines;
}

BOOL32 GpiQueryBitmapInfoHeader(HBITMAP hbm, void* header) {
  auto* p = static_cast<uint8_t*>(header);
  int32_t cx = 0, cy = 0, bitCount = 0;
  if (!bitmapSize(hbm, cx, cy, &bitCount)) return fail<BOOL32>(PMERR_INV_HBITMAP, 0);
  if (!p) return fail<BOOL32>(PMERR_INV_GRAPHICS_PARM, 0);
  uint32_t cbFix = get32(p);
  if (cbFix < 16 || cbFix > BITMAPINFOHEADER2_SIZE) return fail<BOOL32>(PMERR_INV_INFO_TABLE, 0);
  // Built at full size and then cut to the length the caller's header gives, so a 16-byte header
  // receives just size, planes and bit count and nothing past its end is written.
  uint8_t full[BITMAPINFOHEADER2_SIZE] = {};
  put32(full, cbFix);
  put32(full + 4, uint32_t(cx));
  put32(full + 8, uint32_t(cy));
  put16(full + 12, 1);
  put16(full + 14, uint16_t(bitCount));
  put32(full + 20, strideOf(uint32_t(cx), uint32_t(bitCount)) * uint32_t(cy));
  std::memcpy(p, full, cbFix);
  return 1;
}

HBITMAP GpiLoadBitmap(HPS hps, HMODULE module, ULONG id, LONG cx, LONG cy) {
  if (!findPS(hps)) return 0;
  if (cx < 0 || cy < 0 || cx > LONG(kMaxSide) || cy > LONG(kMaxSide))
    return fail<HBITMAP>(PMERR_INV_GRAPHICS_PARM, 0);
  APIRET err = 0;
  const RESOURCEENTRY* e =
      findResource(MachineBase::current().service<Kernel>(), module, RT_BITMAP, id, err);
  if (!e || !e->pData) return fail<HBITMAP>(PMERR_RESOURCE_NOT_FOUND, 0);
  // Tested after the lookup, so a missing resource still reports its own error.
  if (uint32_t code = MachineBase::current().faults().check("gpi.GpiLoadBitmap"))
    return fail<HBITMAP>(code, 0);
  HBITMAP h = bitmapFromFile(static_cast<const uint8_t*>(e->pData), e->cb, cx, cy);
  return h ? h : fail<HBITMAP>(PMERR_INV_BITMAP_DATA, 0);
}

LONG GpiBitBlt(HPS target, HPS source, LONG count, const POINTL* points, LONG rop, ULONG) {
  Drawing d;
  if (!d.open(target)) return GPI_ALTERROR;
  if ((count != 3 && count != 4) || !points || rop < 0 || rop > 0xFF)
    return fail<LONG>(PMERR_INV_GRAPHICS_PARM, GPI_ALTERROR);
  const uint32_t r = uint32_t(rop);
  // An operand matters only if flipping its bit in the index changes some result bit. For 0xCC,
  // shifting by 2 differs under 0x33, so the source is used; shifting by 4 agrees under 0x0F, so
  // the pattern is not.
  const bool usesSource = ((r >> 2) ^ r) & 0x33, usesPattern = ((r >> 4) ^ r) & 0x0F;
  const POINTL t0 = points[0], t1 = points[1], s0 = points[2];
  const int32_t tw = t1.x - t0.x, th = t1.y - t0.y;
  const int32_t sw = count == 4 ? points[3].x - s0.x : tw,
                sh = count == 4 ? points[3].y - s0.y : th;
  const bool stretch = count == 4 && (sw != tw || sh != th);
  if (tw <= 0 || th <= 0 || sw <= 0 || sh <= 0) return 0;
  // The source pels, read (and converted) before anything is written, so a
  // blit within one surface reads what was there.
  Target st;
  std::vector<int64_t> pels;  // -1: nothing there
  // The source handle is looked up only when the operation uses it, so a plain pattern fill works
  // without one.
  if (usesSource) {
    PresentationSpace* sps = findPS(source);
    if (!sps) return GPI_ALTERROR;
    if (!targetOf(*sps, st)) return 0;
    if (!d.can) return 0;
    std::unique_lock<std::recursive_mutex> g;
    // A source sharing the target's lock is not locked again; another one stays locked only while
    // its pels are copied.
    if (st.lock && st.lock != d.t.lock) g = std::unique_lock<std::recursive_mutex>(*st.lock);
    const Surface& ss = *st.surface;
    ColourConverter convert(ss, *d.t.surface);
    Resolved fg, bg;
    const bool mono =
        ss.format() == PixelFormat::Indexed && ss.table() && ss.table()->rgb.size() == 2;
    if (mono) {
      resolveColour(*d.ps, d.ps->colour, *d.t.surface, false, fg);
      resolveColour(*d.ps, d.ps->backColour, *d.t.surface, true, bg);
    }
    // 64-bit elements keep -1 apart from every 32-bit device value. Pels mapped outside the source
    // keep it, and the target is left unchanged there.
    pels.assign(size_t(tw) * size_t(th), -1);
    for (int32_t y = 0; y < th; ++y)
      for (int32_t x = 0; x < tw; ++x) {
        int32_t sx = mapPel(x, 0, tw, s0.x, sw, stretch) + st.originX;
        int32_t sy = mapPel(y, 0, th, s0.y, sh, stretch) + st.originY;
        if (sx < 0 || sy < 0 || sx >= ss.width() || sy >= ss.height()) continue;
        uint32_t v = ss.at(sx, sy);
        pels[size_t(y) * size_t(tw) + size_t(x)] = mono ? (v ? fg.device : bg.device) : convert(v);
      }
  }
  if (!d.can) return 0;
  Resolved fg, bg;
  if (usesPattern) {
    resolveColour(*d.ps, d.ps->colour, *d.t.surface, false, fg);
    resolveColour(*d.ps, d.ps->backColour, *d.t.surface, true, bg);
  }
  // The complements in ternaryRop set bits beyond the surface's depth; the mask takes them off
  // before the pel is stored.
  const uint32_t mask = d.t.surface->deviceMask();
  LONG drawn = 0;
  forEachPel(
      d.t, t0.x + d.t.originX, t0.y + d.t.originY, t1.x - 1 + d.t.originX, t1.y - 1 + d.t.originY,
      [&](int32_t x, int32_t y, uint32_t& pel) {
        uint32_t s = 0;
        if (usesSource) {
          int64_t v =
              pels[size_t(y - d.t.originY - t0.y) * size_t(tw) + size_t(x - d.t.originX - t0.x)];
          if (v < 0) return;
          s = uint32_t(v);
        }
        // The pattern is looked up by surface position, not by offset in the blit, so it runs on
        // unbroken across adjoining blits.
        uint32_t p = usesPattern ? (patternBit(d.ps->pattern, x, y) ? fg.device : bg.device) : 0;
        pel = ternaryRop(r, p, s, pel) & mask;
        // Counts the pels written, so those with no source pel are not in the result.
        ++drawn;
      });
  record(*d.ps, d.t, "blt", {t0.x, t0.y, t1.x - 1, t1.y - 1, s0.x, s0.y, rop}, d.ps->colour, fg);
  return drawn;
}

}  // extern "C"
