// The measuring interface: how wide a text is and how large a bitmap is, so
// that menus, controls and dialogs lay out. The graphics library supplies
// the real metric; until a machine is given one, a fixed metric stands:
// every character is kCharWidth pels wide and a line kLineHeight pels high,
// and a bitmap's size is what the test or host registered for it (0 x 0
// when unknown).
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

}  // namespace stelo
