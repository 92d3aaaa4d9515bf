// The television window at the boundary the platform sees: the media-control
// log, the profile's bytes, the windows, beeps and the screen's pels.
#include <gtest/gtest.h>

#include "host/gpi/gpihost.h"
#include "tvobject/tests/tvrig.h"

using tvtest::TvRig;

namespace {

TEST(TvWindow, Debug) {
  TvRig r;
  ASSERT_NE(r.open(), 0u);
  TVWINDATA* d = r.data();
  ASSERT_NE(d, nullptr);
  EXPECT_NE(d->digitStrip, 0u);
  EXPECT_NE(d->itemPictures[0], 0u);
  HMODULE mod = 0;
  EXPECT_EQ(DosQueryModuleHandle(tvtest::kModulePath, &mod), 0u);
  ULONG size = 0;
  EXPECT_EQ(DosQueryResourceSize(mod, RT_BITMAP, 624, &size), 0u);
  EXPECT_GT(size, 0u);
  printf("ps %u\n", d->ps);
  PVOID data = nullptr;
  DosGetResource(mod, RT_BITMAP, 624, &data);
  HBITMAP b = stelo::gpi::bitmapFromFile(static_cast<const uint8_t*>(data), size, 128, 24);
  printf("bitmap %u size %u\n", b, size);
  for (int i = 0; i < 40; ++i) printf("%02X ", static_cast<const uint8_t*>(data)[i]);
  printf("\n");
}

}  // namespace
