// The Cropping page: the four crop values the driver keeps as board
// variables.
#pragma once
#include <cstdint>

#include "notebook.h"
#include "pagekit.h"

namespace nb {

struct CropRow {
  const char* variable;  // class 1
  ULONG bar;
  int32_t low, high;
  uint32_t byDefault;  // what the Default button writes
};
// In the order the refresh reads them and Default writes them.
inline constexpr CropRow kCropRows[] = {
    {"CROPTOP", 1304, 0, 100, 30},
    {"CROPLEFT", 1303, 0, 100, 40},
    {"CROPRIGHT", 1302, 500, 1000, 800},
    {"CROPBOTTOM", 1301, 400, 800, 640},
};

// The page's controls for the page rectangle (width w, height h); 0 when max is short; the count
// (12).
unsigned CropPagePlaces(const RECTL& page, ControlPlace* places, unsigned max);

void LayoutCropPage(NotebookInstance* instance, HWND page);

}  // namespace nb
