// The rasteriser: shapes become coverage (sets of pels, as spans of rows),
// and coverage is painted onto a target with a brush: colours, mixes and the
// pattern, clipped to the target's region and surface.
#pragma once
#include <cstdint>
#include <vector>

#include "host/gpi/state.h"

namespace stelo::gpi {

struct Span {
  int32_t y, x0, x1;  // x0..x1 included
};

class Coverage {
 public:
  void add(int32_t y, int32_t x0, int32_t x1);
  void addPoint(int32_t x, int32_t y) { add(y, x, x); }
  void unite(const Coverage& o);
  // Sorted by row then x, overlapping and touching spans merged.
  const std::vector<Span>& spans() const;
  bool empty() const { return spans_.empty(); }
  // The pels with a neighbour (left, right, above, below) outside.
  Coverage boundary() const;
  // These pels less o's.
  Coverage minus(const Coverage& o) const;
  // x0 y0 x1 y1 of the pels, or nothing.
  std::vector<int32_t> bounds() const;
  void translate(int32_t dx, int32_t dy);

 private:
  mutable std::vector<Span> spans_;
  mutable bool normal_ = true;
  void normalize() const;
};

// The pels of a line from a to b, both ends included, width pels wide.
void rasterLine(Coverage& c, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t width);
// A filled box, corners included, with corner ellipses of radii rx, ry.
void rasterBox(Coverage& c, int32_t x0, int32_t y0, int32_t x1, int32_t y1, double rx, double ry);
// A filled axis-aligned ellipse about (cx, cy): the pels whose centres lie
// within it ((dx/a)^2 + (dy/b)^2 <= 1).
void rasterEllipse(Coverage& c, int32_t cx, int32_t cy, double a, double b);
// Closed figures filled by the alternate or the winding rule, their edges
// included.
void rasterPolygons(Coverage& c, const std::vector<std::vector<PointD>>& figures, bool winding);

struct Brush {
  uint32_t fg = 0, bg = 0;
  LONG mix = FM_OVERPAINT, backMix = BM_LEAVEALONE;
  LONG pattern = PATSYM_SOLID;
};
// Does the pattern set the pel at (x, y) of the surface?
bool patternBit(LONG pattern, int32_t x, int32_t y);
// Applies a mix of a device value to a pel.
uint32_t applyMix(LONG mix, uint32_t dst, uint32_t value, uint32_t mask);

// Paints coverage given in PS coordinates on the target; the number of pels
// painted.
int64_t paint(const Target& t, const Coverage& c, const Brush& b);
// Calls f(x, y, pel&) for every pel of the rectangle (surface coordinates,
// included ends) that the target may paint.
template <class F>
void forEachPel(const Target& t, int32_t x0, int32_t y0, int32_t x1, int32_t y1, F f);

// The target's clip as rectangles in surface coordinates, cut to the surface.
std::vector<Rect> clipRects(const Target& t);

template <class F>
void forEachPel(const Target& t, int32_t x0, int32_t y0, int32_t x1, int32_t y1, F f) {
  Surface& s = *t.surface;
  Rect want{x0, y0, x1 + 1, y1 + 1};
  for (const Rect& r : clipRects(t)) {
    Rect a = r.intersect(want);
    for (int32_t y = a.bottom; y < a.top; ++y) {
      uint32_t* row = s.row(s.height() - 1 - y);
      for (int32_t x = a.left; x < a.right; ++x) f(x, y, row[x]);
    }
  }
}

}  // namespace stelo::gpi
