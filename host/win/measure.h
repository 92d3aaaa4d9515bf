// The measuring interface: how wide a text is and how large a bitmap is, so
// that menus, controls and dialogs lay out. The graphics library's system
// font and bitmaps give the real metric (GpiMeasurer, what a machine uses);
// a fixed metric (FixedMeasurer) stands where a test wants numbers that
// never move: every character kCharWidth pels wide, a line kLineHeight
// high, bitmap sizes as the test registers them (0 x 0 when unknown).
#pragma once
#include <cstdint>
#include <map>
#include <string_view>

#include "platform/window.h"

namespace stelo {

class Measurer {
 public:
  virtual ~Measurer() = default;
  // The extent of one line of text in the system font.
  virtual SIZEL textExtent(std::string_view text) = 0;
  // The height of a line of text (ascent plus descent) in the system font.
  virtual LONG lineHeight() = 0;
  // A bitmap's width and height in pels; 0 x 0 for a handle that is no bitmap.
  virtual SIZEL bitmapSize(HBITMAP bitmap) = 0;
};

class FixedMeasurer : public Measurer {
 public:
  static constexpr LONG kCharWidth = 8;
  static constexpr LONG kLineHeight = 16;
  SIZEL textExtent(std::string_view text) override {
    LONG n = 0;
    for (char c : text)
      if (c != '~') ++n;  // the mnemonic marker takes no room
    return {n * kCharWidth, kLineHeight};
  }
  LONG lineHeight() override { return kLineHeight; }
  SIZEL bitmapSize(HBITMAP bitmap) override {
    auto it = bitmaps_.find(bitmap);
    return it == bitmaps_.end() ? SIZEL{0, 0} : it->second;
  }
  void setBitmapSize(HBITMAP bitmap, SIZEL size) { bitmaps_[bitmap] = size; }

 private:
  std::map<HBITMAP, SIZEL> bitmaps_;
};

// The graphics library's metric: its system font and its bitmaps.
class GpiMeasurer : public Measurer {
 public:
  SIZEL textExtent(std::string_view text) override;
  LONG lineHeight() override;
  SIZEL bitmapSize(HBITMAP bitmap) override;
};

}  // namespace stelo
