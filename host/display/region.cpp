/*
 * Clips rectangles and wraps pixman's 32-bit regions for set operations on pels. Each Region owns
 * one pixman object from constructor to destructor, and the combining methods change it in place
 * and return *this so that calls can be chained. The const_casts drop const from operands that
 * pixman only reads.
 */
#include "host/display/region.h"

#include <algorithm>

namespace stelo {

Rect Rect::intersect(const Rect& o) const {
  Rect r{std::max(left, o.left), std::max(bottom, o.bottom), std::min(right, o.right),
         std::min(top, o.top)};
  // Disjoint inputs give inverted edges; returning {} makes empty results compare equal.
  if (r.empty()) return {};
  return r;
}

// pixman's boxes are (x1, y1) inclusive to (x2, y2) exclusive with y1 < y2;
// the platform's rectangles map onto them with bottom as y1 and top as y2.
Region::Region() { pixman_region32_init(&r_); }

Region::Region(const Rect& r) {
  // An inverted rectangle has a negative width or height, which would become huge as unsigned.
  if (r.empty())
    pixman_region32_init(&r_);
  else
    pixman_region32_init_rect(&r_, r.left, r.bottom, unsigned(r.width()), unsigned(r.height()));
}

Region::Region(const Region& o) {
  // The copy reuses or frees what the destination holds, so it must be initialised first.
  pixman_region32_init(&r_);
  pixman_region32_copy(&r_, const_cast<pixman_region32_t*>(&o.r_));
}

Region& Region::operator=(const Region& o) {
  if (this != &o) pixman_region32_copy(&r_, const_cast<pixman_region32_t*>(&o.r_));
  return *this;
}

Region::~Region() { pixman_region32_fini(&r_); }

bool Region::empty() const {
  return !pixman_region32_not_empty(const_cast<pixman_region32_t*>(&r_));
}

Rect Region::bounds() const {
  if (empty()) return {};
  const pixman_box32_t* b = pixman_region32_extents(const_cast<pixman_region32_t*>(&r_));
  return {b->x1, b->y1, b->x2, b->y2};
}

bool Region::contains(int32_t x, int32_t y) const {
  return pixman_region32_contains_point(const_cast<pixman_region32_t*>(&r_), x, y, nullptr) != 0;
}

std::vector<Rect> Region::rects() const {
  int n = 0;
  // The boxes belong to the region; copying them lets the result outlive later changes.
  const pixman_box32_t* b = pixman_region32_rectangles(const_cast<pixman_region32_t*>(&r_), &n);
  std::vector<Rect> out;
  out.reserve(size_t(n));
  for (int i = 0; i < n; ++i) out.push_back({b[i].x1, b[i].y1, b[i].x2, b[i].y2});
  return out;
}

int64_t Region::area() const {
  int64_t n = 0;
  // pixman's boxes do not overlap, so their areas simply add up. Widening first avoids 32-bit
  // overflow.
  for (const Rect& r : rects()) n += int64_t(r.width()) * r.height();
  return n;
}

Region& Region::unite(const Region& o) {
  // pixman allows the result to be one of the operands.
  pixman_region32_union(&r_, &r_, const_cast<pixman_region32_t*>(&o.r_));
  return *this;
}

Region& Region::intersect(const Region& o) {
  pixman_region32_intersect(&r_, &r_, const_cast<pixman_region32_t*>(&o.r_));
  return *this;
}

Region& Region::subtract(const Region& o) {
  pixman_region32_subtract(&r_, &r_, const_cast<pixman_region32_t*>(&o.r_));
  return *this;
}

Region& Region::translate(int32_t dx, int32_t dy) {
  pixman_region32_translate(&r_, dx, dy);
  return *this;
}

bool Region::operator==(const Region& o) const {
  return pixman_region32_equal(const_cast<pixman_region32_t*>(&r_),
                               const_cast<pixman_region32_t*>(&o.r_)) != 0;
}

}  // namespace stelo
