// Lines, boxes, areas, arcs and fills.
#include <cmath>

#include "host/gpi/draw.h"

namespace stelo::gpi {

namespace {
constexpr double kPi = 3.14159265358979323846;

// The line width is 16.16 fixed point, and adding 0x8000 before the shift rounds it to the nearest
// whole pel: 0x17FFF gives 1, 0x18000 (1.5) gives 2. A zero or negative width still draws one pel.
int32_t widthOf(const PresentationSpace& ps) {
  return std::max<int32_t>(1, (ps.lineWidth + 0x8000) >> 16);
}

// A boundary drawn with the line width.
Coverage thicken(const Coverage& c, int32_t width) {
  if (width <= 1) return c;
  Coverage out;
  // An even width cannot be centred, so the odd pel goes to the right and to the higher y. With
  // width 4, lo is 1 and hi is 2: a span on row 10 from x 5 to 8 covers rows 9 to 12 from x 4 to
  // 10.
  const int32_t lo = (width - 1) / 2, hi = width / 2;
  for (const Span& s : c.spans())
    for (int32_t k = -lo; k <= hi; ++k) out.add(s.y + k, s.x0 - lo, s.x1 + hi);
  return out;
}

// Maps the unit circle through the matrix (lP lR / lS lQ), scales it by m and moves it to the
// centre. 0 degrees lands at (lP, lS) and 90 degrees at (lR, lQ) from the centre, for m = 1.
PointD arcPoint(const PresentationSpace& ps, double cx, double cy, double m, double degrees) {
  double t = degrees * kPi / 180.0;
  const ARCPARAMS& a = ps.arc;
  return {cx + m * (a.lP * std::cos(t) + a.lR * std::sin(t)),
          cy + m * (a.lS * std::cos(t) + a.lQ * std::sin(t))};
}

// An upper bound, not the exact radius: no point of the arc lies farther from the centre than this
// sum, so a step count derived from it errs towards more points.
double arcRadius(const PresentationSpace& ps, double m) {
  const ARCPARAMS& a = ps.arc;
  return m * (std::fabs(double(a.lP)) + std::fabs(double(a.lQ)) + std::fabs(double(a.lR)) +
              std::fabs(double(a.lS)));
}

// Points along an arc, about one a pel, both ends included.
std::vector<PointD> arcPoints(const PresentationSpace& ps, double cx, double cy, double m,
                              double start, double sweep) {
  double radius = arcRadius(ps, m);
  // With lP = lQ = 10, the others 0, m = 1 and a sweep of 360, the bound is 20 and n is 252. The
  // minimum of 4 means that even a zero sweep yields five points, so callers may use back()
  // unchecked.
  int n = std::max(4, int(std::ceil(std::fabs(sweep) * kPi / 180.0 * radius * 2)));
  n = std::min(n, 1 << 16);
  std::vector<PointD> out;
  out.reserve(size_t(n) + 1);
  // Each angle is computed afresh from i, so rounding errors do not add up along the arc. A
  // negative sweep runs the other way.
  for (int i = 0; i <= n; ++i) out.push_back(arcPoint(ps, cx, cy, m, start + sweep * i / n));
  return out;
}

POINTL rounded(const PointD& p) { return {LONG(std::lround(p.x)), LONG(std::lround(p.y))}; }

// The open figure of an area, started at the current position.
std::vector<PointD>& openFigure(PresentationSpace& ps) {
  // The last figure is the open one, and an empty one means that a figure is about to start. Only
  // then is the current position added, so callers must come here before they move ps.pos.
  if (ps.figures.empty()) ps.figures.emplace_back();
  std::vector<PointD>& f = ps.figures.back();
  if (f.empty()) f.push_back({double(ps.pos.x), double(ps.pos.y)});
  return f;
}

// A closed figure of its own.
void addClosedFigure(PresentationSpace& ps, std::vector<PointD> points) {
  // An empty last figure is the placeholder of an earlier closed figure and is replaced. The new
  // placeholder keeps later lines from extending this shape: after two boxes the list holds box,
  // box, empty.
  if (!ps.figures.empty() && ps.figures.back().empty()) ps.figures.pop_back();
  ps.figures.push_back(std::move(points));
  ps.figures.emplace_back();
}

// The outline of a box or ellipse (filled coverage c) as asked by control.
LONG drawShape(Drawing& d, LONG control, const Coverage& c, const char* op) {
  if (control != DRO_FILL && control != DRO_OUTLINE && control != DRO_OUTLINEFILL)
    return fail<LONG>(PMERR_INV_GRAPHICS_PARM, GPI_ERROR);
  if (!d.can) return GPI_OK;
  Coverage edge = thicken(c.boundary(), widthOf(*d.ps));
  if (control != DRO_OUTLINE) {
    Resolved fg;
    Brush b = d.areaBrush(fg);
    // With both outline and fill, the edge pels are left out of the inside so that each pel is
    // painted once. A mix that combines with what is there, such as exclusive or, would show a
    // second pass.
    Coverage inside = control == DRO_FILL ? c : c.minus(edge);
    paint(d.t, inside, b);
    record(*d.ps, d.t, op, c.bounds(), d.ps->colour, fg);
  }
  if (control != DRO_FILL) {
    Resolved fg;
    paint(d.t, edge, d.lineBrush(fg));
    record(*d.ps, d.t, op, c.bounds(), d.ps->colour, fg);
  }
  return GPI_OK;
}
}  // namespace

// True with can false is a normal result: the PS exists but nothing may be painted. Callers then
// must not build brushes, which dereference t.surface. The lock, if the target has one, is held
// until the Drawing is destroyed.
bool Drawing::open(HPS hps) {
  ps = findPS(hps);
  if (!ps) return false;
  can = targetOf(*ps, t);
  if (can && t.lock) lock = std::unique_lock<std::recursive_mutex>(*t.lock);
  return true;
}

Brush Drawing::lineBrush(Resolved& fg) {
  resolveColour(*ps, ps->colour, *t.surface, false, fg);
  Brush b;
  b.fg = fg.device;
  b.mix = ps->mix;
  return b;
}

Brush Drawing::areaBrush(Resolved& fg) {
  Resolved bg;
  resolveColour(*ps, ps->colour, *t.surface, false, fg);
  resolveColour(*ps, ps->backColour, *t.surface, true, bg);
  Brush b;
  b.fg = fg.device;
  b.bg = bg.device;
  b.mix = ps->mix;
  b.backMix = ps->backMix;
  b.pattern = ps->pattern;
  return b;
}

void Drawing::lines(const Coverage& c, const char* op) {
  if (!can) return;
  Resolved fg;
  // The brush is made first because lineBrush fills fg, which the record then reads.
  paint(t, c, lineBrush(fg));
  record(*ps, t, op, c.bounds(), ps->colour, fg);
}

namespace {
// Fills with a colour resolved by resolve(ps, surface, out).
template <class Resolve>
bool fill(HPS hps, const RECTL& r, LONG colour, Resolve resolve) {
  Drawing d;
  if (!d.open(hps)) return false;
  // An empty or inverted rectangle succeeds without its colour being looked at.
  if (!d.can || r.xRight <= r.xLeft || r.yTop <= r.yBottom) return true;
  Resolved fg;
  if (!resolve(*d.ps, *d.t.surface, fg)) return fail<bool>(PMERR_INV_COLOR_ATTR, false);
  // Only the part on the surface matters; the rest is cut before the spans.
  Rect want = Rect{r.xLeft, r.yBottom, r.xRight, r.yTop}.intersect(
      Rect{-d.t.originX, -d.t.originY, d.t.surface->width() - d.t.originX,
           d.t.surface->height() - d.t.originY});
  Coverage c;
  // Spans include their last pel while the rectangle excludes its right side, hence the minus one.
  // The surface limits are in PS coordinates: origin 10 and width 100 leave x from -10 to 89.
  for (int32_t y = want.bottom; y < want.top; ++y) c.add(y, want.left, want.right - 1);
  Brush b;
  b.fg = fg.device;
  paint(d.t, c, b);
  // The record keeps the whole rectangle asked for, not the part cut to the surface, with its far
  // corner made inclusive.
  record(*d.ps, d.t, "fill", {r.xLeft, r.yBottom, r.xRight - 1, r.yTop - 1}, colour, fg);
  return true;
}
}  // namespace

bool fillRect(HPS hps, const RECTL& r, LONG colour) {
  return fill(hps, r, colour,
              [colour](const PresentationSpace& ps, const Surface& s, Resolved& out) {
                return resolveColour(ps, colour, s, false, out);
              });
}

bool fillRectRgb(HPS hps, const RECTL& r, uint32_t rgb) {
  return fill(hps, r, LONG(rgb & 0xFFFFFF),
              [rgb](const PresentationSpace&, const Surface& s, Resolved& out) {
                out.device = s.resolve(rgb & 0xFFFFFF);
                // The recorded colour is read back from the device value, so it is what the
                // surface shows rather than what was asked for.
                out.rgb = s.toRgb(out.device);
                return true;
              });
}

}  // namespace stelo::gpi

using namespace stelo;
using namespace stelo::gpi;

extern "C" {

LONG GpiLine(HPS hps, const POINTL* end) {
  Drawing d;
  if (!d.open(hps)) return GPI_ERROR;
  if (!end) return fail<LONG>(PMERR_INV_GRAPHICS_PARM, GPI_ERROR);
  if (d.ps->inArea) {
    openFigure(*d.ps).push_back({double(end->x), double(end->y)});
  } else {
    Coverage c;
    rasterLine(c, d.ps->pos.x, d.ps->pos.y, end->x, end->y, widthOf(*d.ps));
    d.lines(c, "line");
  }
  // The position moves even when nothing could be painted, so the next line starts where the
  // program expects.
  d.ps->pos = *end;
  return GPI_OK;
}

LONG GpiPolyLine(HPS hps, LONG count, const POINTL* points) {
  Drawing d;
  if (!d.open(hps)) return GPI_ERROR;
  if (count < 0 || (count && !points)) return fail<LONG>(PMERR_INV_GRAPHICS_PARM, GPI_ERROR);
  // Leaves before the last point is read below, which does not exist for a count of 0.
  if (count == 0) return GPI_OK;
  if (d.ps->inArea) {
    std::vector<PointD>& f = openFigure(*d.ps);
    for (LONG i = 0; i < count; ++i) f.push_back({double(points[i].x), double(points[i].y)});
  } else {
    // One coverage for all segments, so that a joint is painted once.
    Coverage c;
    POINTL from = d.ps->pos;
    for (LONG i = 0; i < count; ++i) {
      rasterLine(c, from.x, from.y, points[i].x, points[i].y, widthOf(*d.ps));
      from = points[i];
    }
    d.lines(c, "line");
  }
  d.ps->pos = points[count - 1];
  return GPI_OK;
}

LONG GpiBox(HPS hps, LONG control, const POINTL* corner, LONG hround, LONG vround) {
  Drawing d;
  if (!d.open(hps)) return GPI_ERROR;
  if (!corner || hround < 0 || vround < 0) return fail<LONG>(PMERR_INV_GRAPHICS_PARM, GPI_ERROR);
  const POINTL a = d.ps->pos, b = *corner;
  if (d.ps->inArea) {
    addClosedFigure(*d.ps, {{double(a.x), double(a.y)},
                            {double(b.x), double(a.y)},
                            {double(b.x), double(b.y)},
                            {double(a.x), double(b.y)}});
    return GPI_OK;
  }
  Coverage c;
  // The rounding arguments are full axes, halved here to radii; dividing by 2.0 keeps the half of
  // an odd value, so 5 gives 2.5.
  rasterBox(c, a.x, a.y, b.x, b.y, hround / 2.0, vround / 2.0);
  return drawShape(d, control, c, "box");
}

BOOL32 GpiBeginArea(HPS hps, ULONG options) {
  PresentationSpace* ps = findPS(hps);
  if (!ps) return 0;
  if (ps->inArea) return fail<BOOL32>(PMERR_ALREADY_IN_AREA, 0);
  ps->inArea = true;
  ps->areaOptions = options;
  ps->figures.clear();
  return 1;
}

LONG GpiEndArea(HPS hps) {
  Drawing d;
  if (!d.open(hps)) return GPI_ERROR;
  PresentationSpace& ps = *d.ps;
  if (!ps.inArea) return fail<LONG>(PMERR_NOT_IN_AREA, GPI_ERROR);
  // The area is ended and its figures are taken before the target is checked, so an area that
  // cannot be painted still closes.
  ps.inArea = false;
  std::vector<std::vector<PointD>> figures;
  // Drops placeholders and lone points, which enclose nothing.
  for (auto& f : ps.figures)
    if (f.size() >= 2) figures.push_back(std::move(f));
  ps.figures.clear();
  if (!d.can || figures.empty()) return GPI_OK;
  Coverage fill;
  rasterPolygons(fill, figures, (ps.areaOptions & BA_WINDING) != 0);
  Coverage edges;
  if (ps.areaOptions & BA_BOUNDARY) {
    for (const auto& f : figures)
      for (size_t i = 0; i < f.size(); ++i) {
        // The modulo joins the last point to the first, so an open figure gets its closing edge
        // too.
        POINTL p = rounded(f[i]), q = rounded(f[(i + 1) % f.size()]);
        rasterLine(edges, p.x, p.y, q.x, q.y, widthOf(ps));
      }
    // As in drawShape, boundary pels leave the fill so that the mix applies to them once.
    fill = fill.minus(edges);
  }
  Resolved fg;
  paint(d.t, fill, d.areaBrush(fg));
  record(ps, d.t, "area", fill.bounds(), ps.colour, fg);
  if (!edges.empty()) d.lines(edges, "area");
  return GPI_OK;
}

LONG GpiFullArc(HPS hps, LONG control, FIXED multiplier) {
  Drawing d;
  if (!d.open(hps)) return GPI_ERROR;
  if (multiplier < 0) return fail<LONG>(PMERR_INV_GRAPHICS_PARM, GPI_ERROR);
  const double m = multiplier / 65536.0;
  const double cx = d.ps->pos.x, cy = d.ps->pos.y;
  if (d.ps->inArea) {
    std::vector<PointD> ring = arcPoints(*d.ps, cx, cy, m, 0, 360);
    // A full turn ends where it began, and the figure closes itself, so the repeated point goes.
    ring.pop_back();
    addClosedFigure(*d.ps, std::move(ring));
    return GPI_OK;
  }
  Coverage c;
  const ARCPARAMS& a = d.ps->arc;
  // Without lR and lS the axes lie along x and y, and the half axes are simply lP and lQ times m.
  // Otherwise the ellipse is skewed or tilted and is filled as a polygon.
  if (a.lR == 0 && a.lS == 0) {
    rasterEllipse(c, d.ps->pos.x, d.ps->pos.y, a.lP * m, a.lQ * m);
  } else {
    std::vector<PointD> ring = arcPoints(*d.ps, cx, cy, m, 0, 360);
    rasterPolygons(c, {ring}, false);
  }
  return drawShape(d, control, c, "arc");
}

BOOL32 GpiPartialArc(HPS hps, const POINTL* centre, FIXED multiplier, FIXED start, FIXED sweep) {
  Drawing d;
  if (!d.open(hps)) return 0;
  if (!centre || multiplier < 0) return fail<BOOL32>(PMERR_INV_GRAPHICS_PARM, 0);
  std::vector<PointD> pts = arcPoints(*d.ps, centre->x, centre->y, multiplier / 65536.0,
                                      start / 65536.0, sweep / 65536.0);
  if (d.ps->inArea) {
    std::vector<PointD>& f = openFigure(*d.ps);
    f.insert(f.end(), pts.begin(), pts.end());
  } else {
    Coverage c;
    // Starting from the current position draws a line to the arc's first point before the arc
    // itself.
    POINTL from = d.ps->pos;
    for (const PointD& p : pts) {
      POINTL q = rounded(p);
      rasterLine(c, from.x, from.y, q.x, q.y, widthOf(*d.ps));
      from = q;
    }
    d.lines(c, "arc");
  }
  // With lP = lQ = 10, multiplier 1, centre (0, 0), start 0 and sweep 90, the position ends at (0,
  // 10).
  d.ps->pos = rounded(pts.back());
  return 1;
}

}  // extern "C"
