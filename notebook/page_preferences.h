// The Preferences page: the live picture (brightness, saturation, contrast,
// hue) and the board's sound (volumes, bass, treble, mute) on sliders, the
// driver's defaults for all of them, and the live preview.
#pragma once
#include <cstdint>

#include "notebook.h"
#include "page_sliders.h"
#include "platform/window.h"

namespace nb {

struct PreferencesPageState {
  uint16_t keptPicture[4];  // brightness, contrast, saturation, hue
  uint16_t keptAudio[7];    // volume L, R, bass L, R, treble L, R, mute
};
extern PreferencesPageState gPreferencesPage;

// The control ids of the build's dialog 1500.
struct PreferencesPageIds {
  ULONG colourGroup;
  ULONG pictureLabel[4], pictureSlider[4];  // brightness, saturation, contrast, hue
  ULONG audioGroup;
  unsigned audioRows;                   // 4, or the Corvo board's single Volume row
  ULONG audioLabel[4], audioSlider[4];  // left vol, right vol, bass, treble (or volume)
  ULONG mute, preview, defaults, help;
};
const PreferencesPageIds& PreferencesIds();

unsigned PreferencesPagePlaces(const RECTL& page, ControlPlace* places, unsigned max);
void LayoutPreferencesPage(NotebookInstance* instance, HWND page);

}  // namespace nb
