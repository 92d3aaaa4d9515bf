// Rectangles and regions in the platform's coordinates: origin at the lower
// left, x to the right, y up. A rectangle includes its left and bottom edges
// and excludes its right and top edges, so (0, 0, 10, 5) is 10 x 5 pels.
#pragma once
#include <pixman.h>

#include <cstdint>
#include <vector>

namespace stelo {

struct Rect {
  int32_t left = 0, bottom = 0, right = 0, top = 0;
  int32_t width() const { return right - left; }
  int32_t height() const { return top - bottom; }
  bool empty() const { return right <= left || top <= bottom; }
  bool contains(int32_t x, int32_t y) const {
    return x >= left && x < right && y >= bottom && y < top;
  }
  Rect intersect(const Rect& o) const;
  bool operator==(const Rect&) const = default;
};

// A set of pels made of rectangles (the clip of a presentation space, the
// visible part of a window). Values; copies are independent.
class Region {
 public:
  Region();
  explicit Region(const Rect& r);
  Region(const Region& o);
  Region& operator=(const Region& o);
  ~Region();

  bool empty() const;
  Rect bounds() const;
  bool contains(int32_t x, int32_t y) const;
  std::vector<Rect> rects() const;

  // Pels counted once.
  int64_t area() const;

  Region& unite(const Region& o);
  Region& intersect(const Region& o);
  Region& subtract(const Region& o);
  Region& unite(const Rect& r) { return unite(Region(r)); }
  Region& intersect(const Rect& r) { return intersect(Region(r)); }
  Region& subtract(const Rect& r) { return subtract(Region(r)); }
  Region& add(const Rect& r) { return unite(r); }
  Region& add(const Region& o) { return unite(o); }
  Region& translate(int32_t dx, int32_t dy);
  Region& offset(int32_t dx, int32_t dy) { return translate(dx, dy); }
  void clear() { *this = Region(); }
  // Same pels.
  bool operator==(const Region& o) const;
  bool sameAs(const Region& o) const { return *this == o; }

  const pixman_region32_t* raw() const { return &r_; }

 private:
  pixman_region32_t r_;
};

}  // namespace stelo
