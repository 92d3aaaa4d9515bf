/*
 * Turns lines, boxes, ellipses and polygons into sets of pels and paints those sets on a surface.
 * Each shape routine appends horizontal spans to a Coverage in whatever order they arise, overlaps
 * included; they are sorted and merged only when read through spans(). paint then moves the spans
 * by the target's origin, cuts them to its clip and mixes in the brush. Because merged spans do
 * not overlap, a pel is reached at most once per clip rectangle, which keeps an XOR from undoing
 * itself.
 */
#include "host/gpi/raster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace stelo::gpi {

namespace {
constexpr double kEps = 1e-9;

// The spans of one row of normalized coverage.
struct RowIndex {
  std::vector<std::pair<int32_t, std::pair<size_t, size_t>>> rows;  // y -> [first, last)
  const std::vector<Span>* spans;
  explicit RowIndex(const std::vector<Span>& s) : spans(&s) {
    for (size_t i = 0; i < s.size();) {
      size_t j = i;
      while (j < s.size() && s[j].y == s[i].y) ++j;
      rows.push_back({s[i].y, {i, j}});
      i = j;
    }
  }
  // A row with no spans gives the empty range {0, 0}, which makes subtractRow keep the whole
  // stretch. The binary search needs rows in rising order, so the spans must be normalized.
  std::pair<size_t, size_t> row(int32_t y) const {
    auto it = std::lower_bound(rows.begin(), rows.end(), y,
                               [](const auto& r, int32_t v) { return r.first < v; });
    if (it == rows.end() || it->first != y) return {0, 0};
    return it->second;
  }
};

// Appends the parts of [x0, x1] that no span of spans[first, last) covers.
void subtractRow(int32_t y, int32_t x0, int32_t x1, const std::vector<Span>& spans,
                 std::pair<size_t, size_t> range, std::vector<Span>& out) {
  // from is the first pel not yet dealt with. Taking 3..4 and 8..12 out of 0..9 emits 0..2, then
  // 5..7, and leaves from at 13, so nothing follows.
  int32_t from = x0;
  for (size_t i = range.first; i < range.second && from <= x1; ++i) {
    const Span& s = spans[i];
    if (s.x1 < from) continue;
    if (s.x0 > x1) break;
    if (s.x0 > from) out.push_back({y, from, s.x0 - 1});
    from = std::max(from, s.x1 + 1);
  }
  if (from <= x1) out.push_back({y, from, x1});
}
}  // namespace

void Coverage::add(int32_t y, int32_t x0, int32_t x1) {
  if (x1 < x0) std::swap(x0, x1);
  spans_.push_back({y, x0, x1});
  normal_ = false;
}

void Coverage::unite(const Coverage& o) {
  spans_.insert(spans_.end(), o.spans_.begin(), o.spans_.end());
  normal_ = false;
}

void Coverage::normalize() const {
  if (normal_) return;
  std::sort(spans_.begin(), spans_.end(),
            [](const Span& a, const Span& b) { return a.y != b.y ? a.y < b.y : a.x0 < b.x0; });
  std::vector<Span> out;
  out.reserve(spans_.size());
  // The + 1 joins spans that merely touch: 0..3, 4..6 and 9..9 become 0..6 and 9..9.
  for (const Span& s : spans_) {
    if (!out.empty() && out.back().y == s.y && s.x0 <= out.back().x1 + 1)
      out.back().x1 = std::max(out.back().x1, s.x1);
    else
      out.push_back(s);
  }
  spans_.swap(out);
  normal_ = true;
}

const std::vector<Span>& Coverage::spans() const {
  normalize();
  return spans_;
}

// The ends of a merged span always border a pel outside; those between count only where the row
// below or above has a gap. A 3 by 3 block yields 8 pels, all but the centre.
Coverage Coverage::boundary() const {
  const std::vector<Span>& s = spans();
  RowIndex index(s);
  Coverage b;
  for (const Span& sp : s) {
    b.add(sp.y, sp.x0, sp.x0);
    b.add(sp.y, sp.x1, sp.x1);
    subtractRow(sp.y, sp.x0, sp.x1, s, index.row(sp.y - 1), b.spans_);
    subtractRow(sp.y, sp.x0, sp.x1, s, index.row(sp.y + 1), b.spans_);
  }
  b.normal_ = false;
  return b;
}

Coverage Coverage::minus(const Coverage& o) const {
  const std::vector<Span>& other = o.spans();
  RowIndex index(other);
  Coverage out;
  for (const Span& sp : spans())
    subtractRow(sp.y, sp.x0, sp.x1, other, index.row(sp.y), out.spans_);
  out.normal_ = false;
  return out;
}

std::vector<int32_t> Coverage::bounds() const {
  const std::vector<Span>& s = spans();
  if (s.empty()) return {};
  int32_t x0 = s[0].x0, x1 = s[0].x1;
  for (const Span& sp : s) {
    x0 = std::min(x0, sp.x0);
    x1 = std::max(x1, sp.x1);
  }
  return {x0, s.front().y, x1, s.back().y};
}

void Coverage::translate(int32_t dx, int32_t dy) {
  for (Span& s : spans_) {
    s.y += dy;
    s.x0 += dx;
    s.x1 += dx;
  }
}

// Steps pel by pel with an integer error term until it meets the far end exactly. Width 4 adds 1
// pel on the lower side and 2 on the upper; a width under 1 counts as 1.
void rasterLine(Coverage& c, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t width) {
  if (width < 1) width = 1;
  // A wide line grows across its major direction only, so its ends stay
  // where they are.
  const int32_t lo = (width - 1) / 2, hi = width / 2;
  int64_t dx = std::llabs(int64_t(x1) - x0), dy = -std::llabs(int64_t(y1) - y0);
  const bool flat = dx >= -dy;
  int32_t sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int64_t err = dx + dy;
  int32_t x = x0, y = y0;
  for (;;) {
    if (flat)
      for (int32_t k = -lo; k <= hi; ++k) c.addPoint(x, y + k);
    else
      c.add(y, x - lo, x + hi);
    if (x == x1 && y == y1) break;
    int64_t e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

// Rows between the corner centres keep the full width. For a box of 0..10 each way with radii of
// 5, row 0 is the single pel 5 and row 1 runs from 2 to 8. Radii are cut to half the side, and one
// under 0.5 gives square corners.
void rasterBox(Coverage& c, int32_t x0, int32_t y0, int32_t x1, int32_t y1, double rx, double ry) {
  if (x1 < x0) std::swap(x0, x1);
  if (y1 < y0) std::swap(y0, y1);
  rx = std::clamp(rx, 0.0, (x1 - x0) / 2.0);
  ry = std::clamp(ry, 0.0, (y1 - y0) / 2.0);
  const bool square = rx < 0.5 || ry < 0.5;
  for (int32_t y = y0; y <= y1; ++y) {
    if (square) {
      c.add(y, x0, x1);
      continue;
    }
    double low = y0 + ry, high = y1 - ry, dy = 0;
    if (y < low)
      dy = low - y;
    else if (y > high)
      dy = y - high;
    double t = 1.0 - (dy / ry) * (dy / ry);
    if (t < -kEps) continue;
    double dx = rx * std::sqrt(std::max(t, 0.0));
    int32_t a = int32_t(std::ceil(x0 + rx - dx - kEps)),
            b = int32_t(std::floor(x1 - rx + dx + kEps));
    if (a <= b) c.add(y, a, b);
  }
}

// With a and b at 5, the row at dy = 3 gives t = 0.64 and dx = 4, so 9 pels; kEps keeps a rounding
// error from dropping dx to 3. A b of 0 gives one row.
void rasterEllipse(Coverage& c, int32_t cx, int32_t cy, double a, double b) {
  a = std::fabs(a);
  b = std::fabs(b);
  int32_t rows = int32_t(std::floor(b + kEps));
  for (int32_t dy = -rows; dy <= rows; ++dy) {
    double t = b > 0 ? 1.0 - (double(dy) / b) * (double(dy) / b) : 1.0;
    if (t < -kEps) continue;
    int32_t dx = int32_t(std::floor(a * std::sqrt(std::max(t, 0.0)) + kEps));
    c.add(cy + dy, cx - dx, cx + dx);
  }
}

void rasterPolygons(Coverage& c, const std::vector<std::vector<PointD>>& figures, bool winding) {
  struct Edge {
    double x0, y0, x1, y1;
    int dir;
  };
  std::vector<Edge> edges;
  double minY = 1e300, maxY = -1e300;
  for (const auto& f : figures) {
    for (size_t i = 0; i < f.size(); ++i) {
      const PointD& p = f[i];
      const PointD& q = f[(i + 1) % f.size()];
      minY = std::min(minY, p.y);
      maxY = std::max(maxY, p.y);
      // Draws the outline itself, so edge pels are in whatever the fill rule says. Horizontal
      // edges come from this alone, as the scan below leaves them out.
      rasterLine(c, int32_t(std::lround(p.x)), int32_t(std::lround(p.y)), int32_t(std::lround(q.x)),
                 int32_t(std::lround(q.y)), 1);
      if (p.y != q.y) edges.push_back({p.x, p.y, q.x, q.y, q.y > p.y ? 1 : -1});
    }
  }
  if (edges.empty()) return;
  std::vector<std::pair<double, int>> xs;
  for (int32_t y = int32_t(std::ceil(minY - kEps)); y <= int32_t(std::floor(maxY + kEps)); ++y) {
    xs.clear();
    for (const Edge& e : edges) {
      double lo = std::min(e.y0, e.y1), hi = std::max(e.y0, e.y1);
      // An edge owns its lower end but not its upper one, so a corner where one edge carries on
      // from another is crossed once, not twice.
      if (y < lo || y >= hi) continue;
      xs.push_back({e.x0 + (y - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0), e.dir});
    }
    std::sort(xs.begin(), xs.end());
    int count = 0;
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
      // Take two nested squares drawn the same way round, with crossings at 0, 2, 6 and 8. The
      // winding count runs 1, 2, 1 and fills 0..8; the alternate rule fills 0..2 and 6..8.
      count = winding ? count + xs[i].second : count + 1;
      bool inside = winding ? count != 0 : (count & 1) != 0;
      if (!inside) continue;
      int32_t a = int32_t(std::ceil(xs[i].first - kEps)),
              b = int32_t(std::floor(xs[i + 1].first + kEps));
      if (a <= b) c.add(y, a, b);
    }
  }
}

bool patternBit(LONG pattern, int32_t x, int32_t y) {
  switch (pattern) {
    case PATSYM_BLANK: return false;
    case PATSYM_HALFTONE: return ((x + y) & 1) == 0;
    case PATSYM_VERT: return (x & 3) == 0;
    default: return true;
  }
}

uint32_t applyMix(LONG mix, uint32_t dst, uint32_t value, uint32_t mask) {
  switch (mix) {
    case FM_XOR: return (dst ^ value) & mask;
    case FM_LEAVEALONE: return dst;
    default: return value;
  }
}

std::vector<Rect> clipRects(const Target& t) {
  Region r = t.clip;
  r.intersect(Rect{0, 0, t.surface->width(), t.surface->height()});
  return r.rects();
}

int64_t paint(const Target& t, const Coverage& c, const Brush& b) {
  if (!t.surface) return 0;
  Surface& s = *t.surface;
  const uint32_t mask = s.deviceMask();
  const std::vector<Rect> clip = clipRects(t);
  const bool solid = b.pattern == PATSYM_SOLID || b.pattern == PATSYM_DEFAULT;
  int64_t painted = 0;
  for (const Span& sp : c.spans()) {
    int32_t y = sp.y + t.originY;
    int64_t x0 = int64_t(sp.x0) + t.originX, x1 = int64_t(sp.x1) + t.originX;
    for (const Rect& r : clip) {
      if (y < r.bottom || y >= r.top) continue;
      int32_t a = int32_t(std::max<int64_t>(x0, r.left)),
              e = int32_t(std::min<int64_t>(x1, r.right - 1));
      if (a > e) continue;
      // y counts from the opposite end to the surface's rows: with a height of 480, y = 0 is row
      // 479.
      uint32_t* row = s.row(s.height() - 1 - y);
      for (int32_t x = a; x <= e; ++x) {
        // The pattern is tied to surface coordinates, not to the shape, so neighbouring shapes
        // painted separately still line up.
        if (solid || patternBit(b.pattern, x, y)) {
          if (b.mix == FM_LEAVEALONE) continue;
          row[x] = applyMix(b.mix, row[x], b.fg, mask);
        } else if (b.backMix == BM_OVERPAINT) {
          row[x] = b.bg & mask;
        } else {
          continue;
        }
        ++painted;
      }
    }
  }
  return painted;
}

}  // namespace stelo::gpi
