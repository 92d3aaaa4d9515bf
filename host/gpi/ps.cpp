// Device contexts, presentation spaces, logical colours and attributes.
#include <strings.h>
#include <algorithm>
#include <cstring>

#include "host/base/machine_base.h"
#include "host/display/screen.h"
#include "host/gpi/state.h"
#include "host/kernel/lasterror.h"

namespace stelo::gpi {

namespace {
// Caps a logical colour table: the highest index a program can load is 4095.
constexpr size_t kMaxTable = 4096;

std::vector<uint32_t> defaultTable() {
  return std::vector<uint32_t>(kDefaultColours, kDefaultColours + 16);
}

bool validMix(LONG m) {
  return m == FM_DEFAULT || m == FM_OVERPAINT || m == FM_XOR || m == FM_LEAVEALONE;
}
bool validPattern(LONG p) {
  return p == PATSYM_DEFAULT || p == PATSYM_VERT || p == PATSYM_SOLID || p == PATSYM_HALFTONE ||
         p == PATSYM_BLANK;
}
bool deviceConstant(LONG c) { return c == CLR_TRUE || c == CLR_FALSE; }
}  // namespace

PresentationSpace* GpiState::ps(HPS h) {
  auto it = pss.find(h);
  return it == pss.end() ? nullptr : &it->second;
}
DeviceContext* GpiState::dc(HDC h) {
  auto it = dcs.find(h);
  return it == dcs.end() ? nullptr : &it->second;
}
Bitmap* GpiState::bitmap(HBITMAP h) {
  auto it = bitmaps.find(h);
  return it == bitmaps.end() ? nullptr : &it->second;
}

GpiState& state() { return MachineBase::current().service<GpiState>(); }

void setError(uint32_t error) { setLastError(MachineBase::current(), error); }

// Works the target out afresh on each call, so a newly selected bitmap is picked up. A missing
// device context, an info context, an empty source or a source that supplies no surface gives
// false.
bool targetOf(PresentationSpace& ps, Target& out) {
  GpiState& st = state();
  TargetSource source;
  {
    std::lock_guard<std::recursive_mutex> g(st.lock);
    DeviceContext* dc = st.dc(ps.dc);
    if (!dc) return false;
    switch (dc->kind) {
      case DeviceContext::Info: return false;
      case DeviceContext::Memory: {
        Bitmap* b = ps.bitmap ? st.bitmap(ps.bitmap) : nullptr;
        out.surface = b ? &b->surface : &ps.scratch;
        out.originX = out.originY = 0;
        out.clip = Region(Rect{0, 0, out.surface->width(), out.surface->height()});
        out.lock = nullptr;
        return true;
      }
      // The source is copied while the lock is held, so the call below still has a working
      // function if another thread erases the device context meanwhile.
      case DeviceContext::Bound: source = dc->source; break;
    }
  }
  // The creator's source is asked outside the graphics lock: it may take
  // locks of its own.
  return source && source(out) && out.surface;
}

// The named constants are matched first, so nothing loaded into the table can change them.
// CLR_DEFAULT is the one case that depends on the background flag. In index mode with the 16-entry
// default table, index 15 is found and 16 is refused.
bool logicalRgb(const PresentationSpace& ps, LONG colour, bool background, uint32_t& rgb) {
  const GpiState& st = state();
  switch (colour) {
    case CLR_BLACK: rgb = 0x000000; return true;
    case CLR_WHITE: rgb = 0xFFFFFF; return true;
    case CLR_BACKGROUND: rgb = st.background; return true;
    case CLR_NEUTRAL: rgb = st.neutral; return true;
    case CLR_DEFAULT: rgb = background ? st.background : st.neutral; return true;
    default: break;
  }
  if (colour < 0) return false;
  if (ps.rgbMode) {
    if (uint32_t(colour) > 0xFFFFFF) return false;
    rgb = uint32_t(colour);
    return true;
  }
  if (size_t(colour) >= ps.table.size()) return false;
  rgb = ps.table[size_t(colour)] & 0xFFFFFF;
  return true;
}

bool resolveColour(const PresentationSpace& ps, LONG colour, const Surface& s, bool background,
                   Resolved& out) {
  if (colour == CLR_TRUE || colour == CLR_FALSE) {
    out.device = colour == CLR_TRUE ? s.deviceMask() : 0;
    out.rgb = s.toRgb(out.device);
    return true;
  }
  uint32_t rgb = 0;
  if (!logicalRgb(ps, colour, background, rgb)) return false;
  // The logical index goes along only in index mode and for a non-negative colour. In RGB mode the
  // number is itself a colour, so -1 is passed to say there is no index.
  out.device = s.resolve(rgb, !ps.rgbMode && colour >= 0 ? colour : -1);
  // Read back from the device value, so on a surface with few colours this can differ from the RGB
  // that was asked for.
  out.rgb = s.toRgb(out.device);
  return true;
}

void record(const PresentationSpace& ps, const Target&, const char* op, std::vector<int32_t> args,
            LONG colour, const Resolved& r, std::string text) {
  GpiState& st = state();
  std::lock_guard<std::recursive_mutex> g(st.lock);
  if (!st.recording) return;
  st.records.push_back({ps.tag, op, std::move(args), colour, r.device, r.rgb, std::move(text)});
}

HDC openTargetDC(TargetSource source, uint32_t tag) {
  GpiState& st = state();
  std::lock_guard<std::recursive_mutex> g(st.lock);
  HDC h = st.newHandle();
  DeviceContext& dc = st.dcs[h];
  dc.kind = DeviceContext::Bound;
  dc.source = std::move(source);
  dc.tag = tag;
  return h;
}

// The handle of the new device context is not returned. dcOf finds it from the PS, and
// GpiDestroyPS erases both together because the context is of the Bound kind.
HPS createTargetPS(TargetSource source, uint32_t tag) {
  HDC dc = openTargetDC(std::move(source), tag);
  return GpiCreatePS(0, dc, nullptr, PU_PELS | GPIA_ASSOC);
}

TargetSource fixedTarget(Surface& surface, int32_t originX, int32_t originY) {
  return fixedTarget(surface, originX, originY,
                     Region(Rect{0, 0, surface.width(), surface.height()}));
}

// The lambda keeps a bare pointer, so the surface must outlive the source and each device context
// that holds a copy of it. The origin and clip are copied and stay fixed.
TargetSource fixedTarget(Surface& surface, int32_t originX, int32_t originY, const Region& clip) {
  Surface* s = &surface;
  return [s, originX, originY, clip](Target& t) {
    t.surface = s;
    t.originX = originX;
    t.originY = originY;
    t.clip = clip;
    t.lock = nullptr;
    return true;
  };
}

// The desktop surface is asked for at each call rather than captured, and the screen's lock is
// handed over for whoever touches the pels. The clip stays as given here, and the screen must
// outlive the source.
TargetSource screenTarget(Screen& screen, int32_t originX, int32_t originY, const Region& clip) {
  Screen* sc = &screen;
  return [sc, originX, originY, clip](Target& t) {
    t.surface = &sc->desktop();
    t.originX = originX;
    t.originY = originY;
    t.clip = clip;
    t.lock = &sc->lock();
    return true;
  };
}

bool dcAlive(HDC hdc) {
  GpiState& st = state();
  std::lock_guard<std::recursive_mutex> g(st.lock);
  return st.dc(hdc) != nullptr;
}

HDC dcOf(HPS hps) {
  GpiState& st = state();
  std::lock_guard<std::recursive_mutex> g(st.lock);
  PresentationSpace* ps = st.ps(hps);
  return ps ? ps->dc : 0;
}

// A PS stores CLR_DEFAULT and the like as constants, not as RGB, so a change here shows the next
// time one of its colours is resolved.
void setDefaultColours(uint32_t background, uint32_t neutral) {
  GpiState& st = state();
  std::lock_guard<std::recursive_mutex> g(st.lock);
  st.background = background & 0xFFFFFF;
  st.neutral = neutral & 0xFFFFFF;
}

// Switching off throws away what was recorded, so takeRecords has to come first. Switching on
// while already on keeps the list.
void setRecording(bool on) {
  GpiState& st = state();
  std::lock_guard<std::recursive_mutex> g(st.lock);
  st.recording = on;
  if (!on) st.records.clear();
}

std::vector<DrawRecord> takeRecords() {
  GpiState& st = state();
  std::lock_guard<std::recursive_mutex> g(st.lock);
  std::vector<DrawRecord> out;
  out.swap(st.records);
  return out;
}

// A PS by handle for an API call, or null with the error set.
PresentationSpace* findPS(HPS hps) {
  // The pointer leads into a std::map node, so adding other presentation spaces does not move it;
  // it dies when GpiDestroyPS erases this one.
  GpiState& st = state();
  std::lock_guard<std::recursive_mutex> g(st.lock);
  PresentationSpace* ps = st.ps(hps);
  if (!ps) setError(PMERR_INV_HPS);
  return ps;
}

}  // namespace stelo::gpi

using namespace stelo;
using namespace stelo::gpi;

extern "C" {

HDC DevOpenDC(uint32_t, LONG type, PCSZ, LONG count, const PCSZ* data, HDC) {
  if (type != OD_INFO && type != OD_MEMORY) return fail<HDC>(PMERR_INV_GRAPHICS_PARM, 0);
  // data[1] is read only if count says it is there. A missing or null name passes, and "display"
  // matches as well as "DISPLAY".
  if (count >= 2 && data && data[1] && strcasecmp(data[1], "DISPLAY") != 0)
    return fail<HDC>(PMERR_INV_HDC, 0);
  GpiState& st = state();
  std::lock_guard<std::recursive_mutex> g(st.lock);
  HDC h = st.newHandle();
  st.dcs[h].kind = type == OD_MEMORY ? DeviceContext::Memory : DeviceContext::Info;
  return h;
}

LONG DevCloseDC(HDC hdc) {
  GpiState& st = state();
  std::lock_guard<std::recursive_mutex> g(st.lock);
  DeviceContext* dc = st.dc(hdc);
  // A device context with a presentation space still on it stays open.
  if (!dc || dc->ps) return fail<LONG>(PMERR_INV_HDC, DEV_ERROR);
  st.dcs.erase(hdc);
  return DEV_OK;
}

BOOL32 DevQueryCaps(HDC hdc, LONG start, LONG count, LONG* array) {
  {
    GpiState& st = state();
    std::lock_guard<std::recursive_mutex> g(st.lock);
    if (!st.dc(hdc)) return fail<BOOL32>(PMERR_INV_HDC, 0);
  }
  // The sum is made in 64 bits, so a huge start and count cannot wrap round and pass. A count of 0
  // needs no array.
  if (start < 0 || count < 0 || int64_t(start) + count > CAPS_COUNT || (count && !array))
    return fail<BOOL32>(PMERR_INV_GRAPHICS_PARM, 0);
  const DisplayMode& mode = currentScreen().mode();
  for (LONG i = 0; i < count; ++i) {
    switch (start + i) {
      case CAPS_WIDTH: array[i] = LONG(mode.width); break;
      case CAPS_HEIGHT: array[i] = LONG(mode.height); break;
      case CAPS_COLORS: array[i] = LONG(mode.colours); break;
      default: break;
    }
  }
  return 1;
}

// Puts a new PS on an existing device context. Only pel units with an association are accepted,
// and the page size is not read.
HPS GpiCreatePS(uint32_t, HDC hdc, const SIZEL*, ULONG options) {
  if ((options & 0x000F) != PU_PELS || !(options & GPIA_ASSOC))
    return fail<HPS>(PMERR_INV_GRAPHICS_PARM, 0);
  GpiState& st = state();
  std::lock_guard<std::recursive_mutex> g(st.lock);
  DeviceContext* dc = st.dc(hdc);
  // A context takes one PS at a time. dc->ps, set below, is what refuses a second one here and
  // what stops DevCloseDC from closing the context.
  if (!dc || dc->ps) return fail<HPS>(PMERR_INV_HDC, 0);
  HPS h = st.newHandle();
  PresentationSpace& ps = st.pss[h];
  ps.dc = hdc;
  ps.tag = dc->tag;
  ps.table = defaultTable();
  const Surface& desk = currentScreen().desktop();
  // The single pel takes the desktop's format and table, so colours on a memory PS without a
  // bitmap resolve as they would on the screen.
  ps.scratch = Surface(1, 1, desk.format(), desk.table());
  dc->ps = h;
  return h;
}

// The links to the PS are cut before it is erased: the bitmap's selectedIn and the context's ps
// would otherwise keep a handle that no longer exists. A memory or info context survives and can
// take another PS.
BOOL32 GpiDestroyPS(HPS hps) {
  GpiState& st = state();
  std::lock_guard<std::recursive_mutex> g(st.lock);
  PresentationSpace* ps = st.ps(hps);
  if (!ps) return fail<BOOL32>(PMERR_INV_HPS, 0);
  if (Bitmap* b = ps->bitmap ? st.bitmap(ps->bitmap) : nullptr) b->selectedIn = 0;
  DeviceContext* dc = st.dc(ps->dc);
  if (dc) {
    dc->ps = 0;
    // A window's device context lives as long as its presentation space.
    if (dc->kind == DeviceContext::Bound) st.dcs.erase(ps->dc);
  }
  st.pss.erase(hps);
  return 1;
}

// Lists from the caller are built in a separate table and stored only at the end, so a refused
// call leaves the PS as it was.
BOOL32 GpiCreateLogColorTable(HPS hps, ULONG options, LONG format, LONG start, LONG count,
                              const LONG* table) {
  PresentationSpace* ps = findPS(hps);
  if (!ps) return 0;
  switch (format) {
    case LCOLF_RGB:
      ps->rgbMode = true;
      ps->table = defaultTable();
      break;
    case LCOLF_DEFAULT:
      ps->rgbMode = false;
      ps->table = defaultTable();
      break;
    case LCOLF_CONSECRGB:
    case LCOLF_INDRGB: {
      if (start < 0 || count < 0 || (count && !table))
        return fail<BOOL32>(PMERR_INV_GRAPHICS_PARM, 0);
      if (format == LCOLF_INDRGB && (count & 1)) return fail<BOOL32>(PMERR_INV_GRAPHICS_PARM, 0);
      // A list adds to the table in use unless a reset is asked for; coming from RGB mode, it
      // starts from the defaults as well.
      std::vector<uint32_t> t = (options & LCOL_RESET) || ps->rgbMode ? defaultTable() : ps->table;
      if (format == LCOLF_CONSECRGB) {
        if (size_t(start) + size_t(count) > kMaxTable)
          return fail<BOOL32>(PMERR_INV_GRAPHICS_PARM, 0);
        // Growing fills the gap with black. From 16 entries, start 20 with count 2 gives 22:
        // entries 16 to 19 are 0, and 20 and 21 take the caller's values.
        if (t.size() < size_t(start) + size_t(count)) t.resize(size_t(start) + size_t(count), 0);
        for (LONG i = 0; i < count; ++i) t[size_t(start + i)] = uint32_t(table[i]) & 0xFFFFFF;
      } else {
        // The list holds pairs of index and RGB. This pass checks each index and grows the table,
        // so the next can write without checks. If an index appears twice, the later pair wins.
        for (LONG i = 0; i < count; i += 2) {
          if (table[i] < 0 || size_t(table[i]) >= kMaxTable)
            return fail<BOOL32>(PMERR_INV_GRAPHICS_PARM, 0);
          if (t.size() <= size_t(table[i])) t.resize(size_t(table[i]) + 1, 0);
        }
        for (LONG i = 0; i < count; i += 2) t[size_t(table[i])] = uint32_t(table[i + 1]) & 0xFFFFFF;
      }
      ps->rgbMode = false;
      ps->table = std::move(t);
      break;
    }
    default: return fail<BOOL32>(PMERR_INV_GRAPHICS_PARM, 0);
  }
  // Colours the new table does not hold go back to their defaults.
  uint32_t rgb = 0;
  // With colour 20 selected, for example, going back to the 16-entry default table makes it
  // CLR_DEFAULT. Only the validity matters here; the RGB is discarded.
  if (!deviceConstant(ps->colour) && !logicalRgb(*ps, ps->colour, false, rgb))
    ps->colour = CLR_DEFAULT;
  if (!deviceConstant(ps->backColour) && !logicalRgb(*ps, ps->backColour, true, rgb))
    ps->backColour = CLR_DEFAULT;
  return 1;
}

// Without LCOLOPT_REALIZED the answer is the logical RGB; with it, the RGB the surface shows for
// that colour. CLR_DEFAULT counts as a foreground colour in both cases.
LONG GpiQueryRGBColor(HPS hps, ULONG options, LONG colour) {
  PresentationSpace* ps = findPS(hps);
  if (!ps) return GPI_ALTERROR;
  if (options & LCOLOPT_REALIZED) {
    Target t;
    const Surface* s = targetOf(*ps, t) ? t.surface : &currentScreen().desktop();
    Resolved r;
    if (!resolveColour(*ps, colour, *s, false, r))
      return fail<LONG>(PMERR_INV_COLOR_ATTR, GPI_ALTERROR);
    return LONG(r.rgb);
  }
  uint32_t rgb = 0;
  if (colour == CLR_FALSE) return 0;
  if (colour == CLR_TRUE) return 0xFFFFFF;
  if (!logicalRgb(*ps, colour, false, rgb)) return fail<LONG>(PMERR_INV_COLOR_ATTR, GPI_ALTERROR);
  return LONG(rgb);
}

LONG GpiQueryRealColors(HPS hps, ULONG, LONG start, LONG count, LONG* array) {
  PresentationSpace* ps = findPS(hps);
  if (!ps) return GPI_ALTERROR;
  if (start < 0 || count < 0 || (count && !array))
    return fail<LONG>(PMERR_INV_GRAPHICS_PARM, GPI_ALTERROR);
  Target t;
  Screen& screen = currentScreen();
  const Surface* s = targetOf(*ps, t) ? t.surface : &screen.desktop();
  std::unique_lock<std::recursive_mutex> g;
  if (t.lock) g = std::unique_lock<std::recursive_mutex>(*t.lock);
  if (s->format() != PixelFormat::Indexed || !s->table()) return 0;
  const std::vector<uint32_t>& table = s->table()->rgb;
  LONG n = 0;
  // With a table of 256, start 250 and count 10 copy 6 entries; a start past the end copies none
  // and answers 0.
  for (; n < count && size_t(start) + size_t(n) < table.size(); ++n)
    array[n] = LONG(table[size_t(start + n)]);
  return n;
}

// The colour is checked against the present table but kept in its logical form, which is why
// GpiCreateLogColorTable has to check it again when the table changes.
BOOL32 GpiSetColor(HPS hps, LONG colour) {
  PresentationSpace* ps = findPS(hps);
  if (!ps) return 0;
  uint32_t rgb = 0;
  if (!deviceConstant(colour) && !logicalRgb(*ps, colour, false, rgb))
    return fail<BOOL32>(PMERR_INV_COLOR_ATTR, 0);
  ps->colour = colour;
  return 1;
}

LONG GpiQueryColor(HPS hps) {
  PresentationSpace* ps = findPS(hps);
  return ps ? ps->colour : CLR_ERROR;
}

BOOL32 GpiSetBackColor(HPS hps, LONG colour) {
  PresentationSpace* ps = findPS(hps);
  if (!ps) return 0;
  uint32_t rgb = 0;
  if (!deviceConstant(colour) && !logicalRgb(*ps, colour, true, rgb))
    return fail<BOOL32>(PMERR_INV_COLOR_ATTR, 0);
  ps->backColour = colour;
  return 1;
}

LONG GpiQueryBackColor(HPS hps) {
  PresentationSpace* ps = findPS(hps);
  return ps ? ps->backColour : CLR_ERROR;
}

// The default is stored as the mix it stands for, so FM_DEFAULT is never what this leaves in the
// PS.
BOOL32 GpiSetMix(HPS hps, LONG mix) {
  PresentationSpace* ps = findPS(hps);
  if (!ps) return 0;
  if (!validMix(mix)) return fail<BOOL32>(PMERR_INV_GRAPHICS_PARM, 0);
  ps->mix = mix == FM_DEFAULT ? FM_OVERPAINT : mix;
  return 1;
}

BOOL32 GpiSetBackMix(HPS hps, LONG mix) {
  PresentationSpace* ps = findPS(hps);
  if (!ps) return 0;
  if (mix != BM_DEFAULT && mix != BM_OVERPAINT && mix != BM_LEAVEALONE)
    return fail<BOOL32>(PMERR_INV_GRAPHICS_PARM, 0);
  ps->backMix = mix == BM_DEFAULT ? BM_LEAVEALONE : mix;
  return 1;
}

BOOL32 GpiSetPattern(HPS hps, LONG symbol) {
  PresentationSpace* ps = findPS(hps);
  if (!ps) return 0;
  if (!validPattern(symbol)) return fail<BOOL32>(PMERR_INV_GRAPHICS_PARM, 0);
  ps->pattern = symbol == PATSYM_DEFAULT ? PATSYM_SOLID : symbol;
  return 1;
}

// The width is 16.16 fixed point: values up to and including 64.0 (0x400000) are accepted, and 0
// selects the normal width.
BOOL32 GpiSetLineWidth(HPS hps, FIXED width) {
  PresentationSpace* ps = findPS(hps);
  if (!ps) return 0;
  if (width < 0 || width > MAKEFIXED(64, 0)) return fail<BOOL32>(PMERR_INV_GRAPHICS_PARM, 0);
  ps->lineWidth = width == 0 ? LINEWIDTH_NORMAL : width;
  return 1;
}

BOOL32 GpiSetArcParams(HPS hps, const ARCPARAMS* params) {
  PresentationSpace* ps = findPS(hps);
  if (!ps) return 0;
  if (!params) return fail<BOOL32>(PMERR_INV_GRAPHICS_PARM, 0);
  ps->arc = *params;
  return 1;
}

// Testing that the last figure has points keeps repeated moves from piling up empty ones: after
// some points and two moves, just one new figure is waiting.
BOOL32 GpiMove(HPS hps, const POINTL* point) {
  PresentationSpace* ps = findPS(hps);
  if (!ps) return 0;
  if (!point) return fail<BOOL32>(PMERR_INV_GRAPHICS_PARM, 0);
  // In an area a move ends the figure; the next line starts another.
  if (ps->inArea && !ps->figures.empty() && !ps->figures.back().empty()) ps->figures.emplace_back();
  ps->pos = *point;
  return 1;
}

BOOL32 GpiQueryCurrentPosition(HPS hps, POINTL* point) {
  PresentationSpace* ps = findPS(hps);
  if (!ps) return 0;
  if (!point) return fail<BOOL32>(PMERR_INV_GRAPHICS_PARM, 0);
  *point = ps->pos;
  return 1;
}

}  // extern "C"
