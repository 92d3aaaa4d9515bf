// The television window's resources as data: the toolbar (menu 1000), its
// keys (accelerator table 1000), the popup menu 1110, help table 900, the
// dialogs 7000, 2050 and 2000, the pictures and the pointers. Each is made
// at its first use and kept while the library is loaded, so the module's
// resource table (resources.cpp) can point at them whatever order the
// library's objects are made in.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/resource.h"

const std::vector<uint8_t>& TvWindowResource(ULONG type, ULONG id);

#define TV_WINDOW_RESOURCE(type, id) \
  { type, id, ULONG(TvWindowResource(type, id).size()), TvWindowResource(type, id).data() }

// Every one of them, for the resource table.
#define TV_WINDOW_RESOURCES                                                       \
  TV_WINDOW_RESOURCE(RT_MENU, 1000), TV_WINDOW_RESOURCE(RT_ACCELTABLE, 1000),     \
      TV_WINDOW_RESOURCE(RT_MENU, 1110), TV_WINDOW_RESOURCE(RT_HELPTABLE, 900),   \
      TV_WINDOW_RESOURCE(RT_DIALOG, 7000), TV_WINDOW_RESOURCE(RT_DIALOG, 2050),   \
      TV_WINDOW_RESOURCE(RT_DIALOG, 2000), TV_WINDOW_RESOURCE(RT_POINTER, 1001),  \
      TV_WINDOW_RESOURCE(RT_POINTER, 1007), TV_WINDOW_RESOURCE(RT_POINTER, 1008), \
      TV_WINDOW_RESOURCE(RT_POINTER, 1009), TV_WINDOW_RESOURCE(RT_BITMAP, 609),   \
      TV_WINDOW_RESOURCE(RT_BITMAP, 611), TV_WINDOW_RESOURCE(RT_BITMAP, 612),     \
      TV_WINDOW_RESOURCE(RT_BITMAP, 613), TV_WINDOW_RESOURCE(RT_BITMAP, 614),     \
      TV_WINDOW_RESOURCE(RT_BITMAP, 615), TV_WINDOW_RESOURCE(RT_BITMAP, 621),     \
      TV_WINDOW_RESOURCE(RT_BITMAP, 622), TV_WINDOW_RESOURCE(RT_BITMAP, 624),     \
      TV_WINDOW_RESOURCE(RT_BITMAP, 625), TV_WINDOW_RESOURCE(RT_BITMAP, 626),     \
      TV_WINDOW_RESOURCE(RT_BITMAP, 627), TV_WINDOW_RESOURCE(RT_BITMAP, 628),     \
      TV_WINDOW_RESOURCE(RT_BITMAP, 700), TV_WINDOW_RESOURCE(RT_BITMAP, 701),     \
      TV_WINDOW_RESOURCE(RT_BITMAP, 702), TV_WINDOW_RESOURCE(RT_BITMAP, 703),     \
      TV_WINDOW_RESOURCE(RT_BITMAP, 704), TV_WINDOW_RESOURCE(RT_BITMAP, 705),     \
      TV_WINDOW_RESOURCE(RT_BITMAP, 706), TV_WINDOW_RESOURCE(RT_BITMAP, 708),     \
      TV_WINDOW_RESOURCE(RT_BITMAP, 709), TV_WINDOW_RESOURCE(RT_BITMAP, 710),     \
      TV_WINDOW_RESOURCE(RT_BITMAP, 711)
