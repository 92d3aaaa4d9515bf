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

// The page's controls for a page of width w and height h; the count (12).
unsigned CropLayout(LONG w, LONG h, Place places[12]);

void LayoutCropPage(NotebookInstance* instance, HWND page);

}  // namespace nb
