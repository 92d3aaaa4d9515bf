// Regions as windows use them: the visible part of a window is its
// rectangle less the windows above it, and the same pels compare equal
// however they were built.
#include <gtest/gtest.h>

#include "host/display/region.h"

namespace {

using stelo::Rect;
using stelo::Region;

TEST(Region, HalfOpenRectanglesAndTheirOperations) {
  Region r(Rect{0, 0, 100, 50});
  EXPECT_TRUE(r.contains(0, 0));
  EXPECT_FALSE(r.contains(100, 10));  // the right edge is out
  EXPECT_FALSE(r.contains(10, 50));   // so is the top
  r.subtract(Rect{20, 10, 40, 30});
  EXPECT_EQ(r.area(), 100 * 50 - 20 * 20);
  EXPECT_FALSE(r.contains(20, 10));
  EXPECT_TRUE(r.contains(40, 10));
  // Built another way, the same pels.
  Region s(Rect{0, 0, 20, 50});
  s.add(Rect{40, 0, 100, 50}).add(Rect{20, 0, 40, 10}).add(Rect{20, 30, 40, 50});
  EXPECT_TRUE(r.sameAs(s));
  s.offset(5, 5);
  EXPECT_EQ(s.bounds(), (Rect{5, 5, 105, 55}));
  s.intersect(Rect{0, 0, 10, 10});
  EXPECT_EQ(s.area(), 25);
  s.clear();
  EXPECT_TRUE(s.empty());
  EXPECT_TRUE(Region(Rect{5, 5, 5, 9}).empty());  // an empty rectangle adds nothing
  EXPECT_EQ((Rect{0, 0, 4, 4}).intersect(Rect{5, 5, 9, 9}), Rect{});
}

}  // namespace
