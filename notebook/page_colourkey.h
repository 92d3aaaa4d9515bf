// The Colour Key page: sixteen key colours in a value set, the default key
// and the live preview through the chosen key.
#pragma once
#include <cstdint>

#include "notebook.h"
#include "page_sliders.h"
#include "platform/window.h"

namespace nb {

struct ColourKeyPageState {
  uint32_t KeyColourPalette[16];  // cell k: colour k of the default colour table (RGB)
  uint32_t realColours[256];      // the display's palette as last queried
  uint32_t keptKey;               // palette index (at most 256 colours) or RGB
  uint32_t chosenColour;          // RGB of the cell last chosen
  uint32_t selectedCell;
};
extern ColourKeyPageState gColourKeyPage;

enum : ULONG {
  kKeyPreview = 1601,
  kKeyDefault = 1602,
  kKeyHelp = 1603,
  kKeyValueSet = 1604,
};
constexpr uint32_t kDefaultKeyCell = 13;

unsigned ColourKeyPagePlaces(const RECTL& page, ControlPlace* places, unsigned max);
void LayoutColourKeyPage(NotebookInstance* instance, HWND page);

}  // namespace nb
