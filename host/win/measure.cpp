/*
 * Takes layout sizes from the graphics library's font and bitmaps, measuring text without its '~'
 * markers and answering 0 x 0 when a bitmap query fails.
 */
#include "host/win/measure.h"

#include "host/gpi/gpihost.h"

namespace stelo {

SIZEL GpiMeasurer::textExtent(std::string_view text) {
  std::string shown;
  for (char c : text)
    if (c != '~') shown += c;  // the mnemonic marker takes no room
  return {gpi::textWidth(shown), gpi::fontInfo().lineHeight};
}

LONG GpiMeasurer::lineHeight() { return gpi::fontInfo().lineHeight; }

SIZEL GpiMeasurer::bitmapSize(HBITMAP bitmap) {
  int32_t cx = 0, cy = 0;
  if (!gpi::bitmapSize(bitmap, cx, cy)) return {0, 0};
  return {cx, cy};
}

}  // namespace stelo
