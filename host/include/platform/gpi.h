// The graphics programming interface as programs and libraries call it:
// device contexts, presentation spaces, colour tables, drawing, bitmaps and
// text. Values of the constants are the host's own; the names follow the
// platform. Coordinates are pels, origin at the lower left of the
// presentation space, y up.
//
// Conventions:
//  - Points are pel centres. GpiLine and GpiPolyLine include both end points;
//    GpiBox includes both corners. RECTL rectangles include their left and
//    bottom edges and exclude their right and top edges.
//  - Colours are logical: an index into the logical colour table (index
//    mode, the default) or 0xRRGGBB (RGB mode, after LCOLF_RGB), or one of
//    the negative CLR_ constants in either mode. They are resolved for the
//    surface drawn on at each primitive: on a
//    palette display a logical index i whose logical colour equals palette
//    entry i paints i itself, any other colour the nearest entry (lowest
//    index on ties).
//  - Failures answer GPI_ERROR (FALSE, 0 handles) or GPI_ALTERROR (-1) and
//    set the thread's last error (WinGetLastError).
#pragma once
#include <cstdint>

#include "platform/dos.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t LONG;
typedef LONG FIXED;  // 16.16 fixed point
typedef uint32_t HPS;
typedef uint32_t HDC;
typedef uint32_t HBITMAP;
typedef const char* PCCH;

typedef struct {
  LONG x, y;
} POINTL;
typedef struct {
  LONG xLeft, yBottom, xRight, yTop;
} RECTL;
typedef struct {
  LONG cx, cy;
} SIZEL;
// The unit arc: x = P cos t + R sin t, y = S cos t + Q sin t.
typedef struct {
  LONG lP, lQ, lR, lS;
} ARCPARAMS;

#define MAKEFIXED(i, f) ((FIXED)(((LONG)(i) << 16) | (f)))

enum { GPI_ERROR = 0, GPI_OK = 1, GPI_ALTERROR = -1 };

// Error ids of the graphics calls (WinGetLastError).
enum {
  PMERR_INV_HPS = 0x1301,
  PMERR_INV_HDC = 0x1302,
  PMERR_INV_COLOR_ATTR = 0x1303,
  PMERR_INV_HBITMAP = 0x1304,
  PMERR_INV_INFO_TABLE = 0x1305,
  PMERR_INV_GRAPHICS_PARM = 0x1306,
  PMERR_BITMAP_IS_SELECTED = 0x1307,
  PMERR_RESOURCE_NOT_FOUND = 0x1308,
  PMERR_ALREADY_IN_AREA = 0x1309,
  PMERR_NOT_IN_AREA = 0x130A,
  PMERR_INV_BITMAP_DATA = 0x130B,
};
#define HBM_ERROR ((HBITMAP)0xFFFFFFFFu)

// ---- Device contexts ----
enum { OD_INFO = 1, OD_MEMORY = 2 };
// DevQueryCaps items.
enum { CAPS_WIDTH = 0, CAPS_HEIGHT = 1, CAPS_COLORS = 2, CAPS_COUNT = 3 };
enum { DEV_ERROR = 0, DEV_OK = 1 };

// data: count pointers to texts, the second of which names the device
// driver ("DISPLAY"; absent or null means the display too). token "*".
HDC DevOpenDC(uint32_t hab, LONG type, PCSZ token, LONG count, const PCSZ* data, HDC compatible);
LONG DevCloseDC(HDC hdc);
BOOL32 DevQueryCaps(HDC hdc, LONG start, LONG count, LONG* array);

// ---- Presentation spaces ----
enum {
  PU_PELS = 0x0008,
  GPIF_SHORT = 0x0100,
  GPIT_NORMAL = 0x0000,
  GPIT_MICRO = 0x1000,
  GPIA_NOASSOC = 0x0000,
  GPIA_ASSOC = 0x4000,
};
// Only pels are units; GPIA_ASSOC with a device context is required.
HPS GpiCreatePS(uint32_t hab, HDC hdc, const SIZEL* size, ULONG options);
BOOL32 GpiDestroyPS(HPS hps);

// ---- Colours ----
enum {
  CLR_ERROR = -255,
  CLR_TRUE = -7,        // every bit of the device value set
  CLR_FALSE = -6,       // device value 0
  CLR_NEUTRAL = -5,     // the default foreground: black
  CLR_BACKGROUND = -4,  // the default background: the window colour, white
  CLR_DEFAULT = -3,     // the attribute's default (neutral, or background)
  CLR_WHITE = -2,
  CLR_BLACK = -1,
  // The default colour table (the display's default palette, entries 0-15).
  CLR_BLUE = 1,
  CLR_RED = 2,
  CLR_PINK = 3,
  CLR_GREEN = 4,
  CLR_CYAN = 5,
  CLR_YELLOW = 6,
  CLR_DARKGRAY = 8,
  CLR_DARKBLUE = 9,
  CLR_DARKRED = 10,
  CLR_DARKPINK = 11,
  CLR_DARKGREEN = 12,
  CLR_DARKCYAN = 13,
  CLR_BROWN = 14,
  CLR_PALEGRAY = 15,
};
enum { LCOL_RESET = 0x0001 };
enum { LCOLF_DEFAULT = 0, LCOLF_INDRGB = 1, LCOLF_CONSECRGB = 2, LCOLF_RGB = 3 };
enum { LCOLOPT_REALIZED = 0x0001 };

// LCOLF_CONSECRGB: table[0..count) are the RGB colours of logical indexes
// start.. ; LCOLF_INDRGB: pairs (index, RGB); LCOLF_RGB: RGB mode;
// LCOLF_DEFAULT: the default table. LCOL_RESET starts from the default
// table; the table holds at most 4096 entries.
BOOL32 GpiCreateLogColorTable(HPS hps, ULONG options, LONG format, LONG start, LONG count,
                              const LONG* table);
// The RGB colour of a logical colour; LCOLOPT_REALIZED: the colour it paints.
LONG GpiQueryRGBColor(HPS hps, ULONG options, LONG colour);
// The colours the surface can show (the palette), from start: the number
// stored, 0 on a direct-colour surface, GPI_ALTERROR for bad arguments.
LONG GpiQueryRealColors(HPS hps, ULONG options, LONG start, LONG count, LONG* array);

// ---- Attributes ----
enum { FM_DEFAULT = 0, FM_OVERPAINT = 2, FM_XOR = 4, FM_LEAVEALONE = 5 };
enum { BM_DEFAULT = 0, BM_OVERPAINT = 2, BM_LEAVEALONE = 5 };
// Patterns: 8 x 8 cells aligned to the surface; set bits take the colour,
// clear bits the back colour (with BM_OVERPAINT) or nothing.
enum {
  PATSYM_DEFAULT = 0,
  PATSYM_VERT = 9,
  PATSYM_SOLID = 16,
  PATSYM_HALFTONE = 17,
  PATSYM_BLANK = 64
};
#define LINEWIDTH_NORMAL MAKEFIXED(1, 0)
#define LINEWIDTH_THICK MAKEFIXED(2, 0)

// The colour and back colour serve lines, areas, text and images alike.
BOOL32 GpiSetColor(HPS hps, LONG colour);
LONG GpiQueryColor(HPS hps);
BOOL32 GpiSetBackColor(HPS hps, LONG colour);
LONG GpiQueryBackColor(HPS hps);
BOOL32 GpiSetMix(HPS hps, LONG mix);
BOOL32 GpiSetBackMix(HPS hps, LONG mix);
BOOL32 GpiSetPattern(HPS hps, LONG symbol);
// Cosmetic line width in pels (16.16; LINEWIDTH_NORMAL or _THICK).
BOOL32 GpiSetLineWidth(HPS hps, FIXED width);
BOOL32 GpiSetArcParams(HPS hps, const ARCPARAMS* params);

// ---- Lines, boxes, arcs and areas ----
enum { DRO_FILL = 1, DRO_OUTLINE = 2, DRO_OUTLINEFILL = 3 };
enum { BA_NOBOUNDARY = 0, BA_BOUNDARY = 0x0001, BA_ALTERNATE = 0, BA_WINDING = 0x0002 };

BOOL32 GpiMove(HPS hps, const POINTL* point);
BOOL32 GpiQueryCurrentPosition(HPS hps, POINTL* point);
LONG GpiLine(HPS hps, const POINTL* end);
LONG GpiPolyLine(HPS hps, LONG count, const POINTL* points);
// A box from the current position to the corner; hround and vround are the
// full axes of the corner ellipses (0: square corners).
LONG GpiBox(HPS hps, LONG control, const POINTL* corner, LONG hround, LONG vround);
// Areas: the lines and arcs between these form closed figures (each GpiMove
// starts a new one), filled with the pattern; BA_BOUNDARY draws their edges.
BOOL32 GpiBeginArea(HPS hps, ULONG options);
LONG GpiEndArea(HPS hps);
// A full ellipse of the arc parameters times multiplier about the current
// position.
LONG GpiFullArc(HPS hps, LONG control, FIXED multiplier);
// A line from the current position to the arc's start, then the arc from
// start sweeping counter-clockwise by sweep (degrees, 16.16); the current
// position ends at the arc's end.
BOOL32 GpiPartialArc(HPS hps, const POINTL* centre, FIXED multiplier, FIXED start, FIXED sweep);

// ---- Bitmaps ----
// The bitmap information header: 64 bytes, little-endian, of which the
// first cbFix (16 to 64) are given:
//   +0 cbFix  +4 cx  +8 cy  +12 cPlanes (1)  +14 cBitCount (1, 4, 8, 24)
//   +16 ulCompression (0)  +20 cbImage  +24 cxResolution  +28 cyResolution
//   +32 cclrUsed  +36 cclrImportant  +40 usUnits  +42 usReserved
//   +44 usRecording  +46 usRendering  +48 cSize1  +52 cSize2
//   +56 ulColorEncoding  +60 ulIdentifier
// A bitmap information record is the header followed at cbFix by the colour
// table: for 1, 4 and 8 bits, cclrUsed (or 2^cBitCount) entries of four
// bytes blue, green, red, 0. Bits are rows bottom row first, each row
// padded to 32 bits; 24-bit pels are blue, green, red.
//
// A bitmap file: "BM", the 32-bit file size, two 16-bit hot-spot words, the
// 32-bit offset of the bits; at byte 14 the information record; the bits.
enum { BITMAPINFOHEADER2_SIZE = 64, BITMAPFILEHEADER2_SIZE = 14 };
typedef struct {
  ULONG cbFix;
  ULONG cx;
  ULONG cy;
  USHORT cPlanes;
  USHORT cBitCount;
  ULONG ulCompression;
  ULONG cbImage;
  ULONG cxResolution;
  ULONG cyResolution;
  ULONG cclrUsed;
  ULONG cclrImportant;
  USHORT usUnits;
  USHORT usReserved;
  USHORT usRecording;
  USHORT usRendering;
  ULONG cSize1;
  ULONG cSize2;
  ULONG ulColorEncoding;
  ULONG ulIdentifier;
} BITMAPINFOHEADER2;
enum { CBM_INIT = 0x0004 };
enum { BFT_BMAP = 0x4D42 };

// header and info are read as the bytes above.
HBITMAP GpiCreateBitmap(HPS hps, const void* header, ULONG options, const BYTE* bits,
                        const void* info);
BOOL32 GpiDeleteBitmap(HBITMAP hbm);
// Selects a bitmap into a memory presentation space (0 deselects); answers
// the bitmap selected before (0 for none) or HBM_ERROR.
HBITMAP GpiSetBitmap(HPS hps, HBITMAP hbm);
// Rows start.. of the selected bitmap from bits in info's format: the rows
// set (at most those the bitmap has), GPI_ALTERROR on error.
LONG GpiSetBitmapBits(HPS hps, LONG start, LONG scans, const BYTE* bits, const void* info);
// Rows start.. into bits in the format info asks (cbFix, cBitCount); fills
// info's cx, cy and colour table. Answers the rows given.
LONG GpiQueryBitmapBits(HPS hps, LONG start, LONG scans, BYTE* bits, void* info);
// Fills the first cbFix bytes of header (cbFix set by the caller).
BOOL32 GpiQueryBitmapInfoHeader(HBITMAP hbm, void* header);
// Bitmap resource id of a module's resource table (RT_BITMAP), stretched to
// cx x cy when both are given.
HBITMAP GpiLoadBitmap(HPS hps, HMODULE module, ULONG id, LONG cx, LONG cy);

enum {
  ROP_ZERO = 0x00,
  ROP_SRCAND = 0x88,
  ROP_SRCCOPY = 0xCC,
  ROP_SRCPAINT = 0xEE,
  ROP_SRCINVERT = 0x66,
  ROP_NOTSRCCOPY = 0x33,
  ROP_DSTINVERT = 0x55,
  ROP_PATCOPY = 0xF0,
  ROP_ONE = 0xFF,
};
enum { BBO_OR = 0, BBO_AND = 1, BBO_IGNORE = 2 };
// points: target lower left (included) and upper right (excluded), then the
// source lower left (3 points), or the source rectangle too (4 points: the
// source is stretched onto the target). The raster operation combines
// pattern (0xF0), source (0xCC) and target (0xAA) bit by bit. Answers the
// number of pels drawn (GPI_ALTERROR on error).
LONG GpiBitBlt(HPS target, HPS source, LONG count, const POINTL* points, LONG rop, ULONG options);

// ---- Text ----
// The text font is built in; its metrics never change.
typedef struct {
  char szFacename[32];
  LONG lEmHeight;
  LONG lXHeight;
  LONG lMaxAscender;
  LONG lMaxDescender;
  LONG lLowerCaseAscent;
  LONG lLowerCaseDescent;
  LONG lInternalLeading;
  LONG lExternalLeading;
  LONG lAveCharWidth;
  LONG lMaxCharInc;
  LONG lMaxBaselineExt;
} FONTMETRICS;
enum {
  TXTBOX_TOPLEFT = 0,
  TXTBOX_BOTTOMLEFT = 1,
  TXTBOX_TOPRIGHT = 2,
  TXTBOX_BOTTOMRIGHT = 3,
  TXTBOX_CONCAT = 4,
  TXTBOX_COUNT = 5
};
enum { CHS_OPAQUE = 0x0001, CHS_CLIP = 0x0008 };

// Text on the baseline from the point (GpiCharString: the current
// position), in the colour; with BM_OVERPAINT its cell box in the back
// colour. The current position moves to the end of the text.
LONG GpiCharStringAt(HPS hps, const POINTL* point, LONG count, PCCH text);
LONG GpiCharString(HPS hps, LONG count, PCCH text);
// As GpiCharStringAt; CHS_OPAQUE first fills rect with the back colour,
// CHS_CLIP clips the text to rect.
LONG GpiCharStringPosAt(HPS hps, const POINTL* point, const RECTL* rect, ULONG options, LONG count,
                        PCCH text);
// The text's box relative to its start point (count of points: 5).
BOOL32 GpiQueryTextBox(HPS hps, LONG count, PCCH text, LONG points, POINTL* box);
BOOL32 GpiQueryFontMetrics(HPS hps, LONG size, FONTMETRICS* metrics);

#ifdef __cplusplus
}
#endif
