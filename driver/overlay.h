// The video processor's overlay: initialisation, window placement and
// scaling, colour and chroma keys, crop, interpolation, sync bits, freeze,
// monitor and colour controls.
#pragma once
#include <cstdint>

namespace drv {

constexpr unsigned kChromaRecordWords = 15;

extern uint16_t gPlacedQFactor;    // Q factor of the last placement, 0 none
extern uint16_t gForcedPlacement;  // set around geometry changes: place even if unchanged
extern uint16_t gCaptureActive;    // set while a capture has the video processor

// The overlay's scaling for a screen this wide: the board's pels are two
// screen pels from 1024 across (the sync-lock clock runs at half the
// display's), one below.
constexpr uint16_t OverlayScaleFor(uint32_t screenWidth) { return screenWidth >= 1024 ? 2 : 1; }
// Scales the overlay for the screen the settings hold; a window placed at
// another scaling is placed again, so the rectangle the video processor has
// always matches the scaling the settings show.
void ScaleOverlayForScreen();

uint16_t InitVideoProcessor();
void PlaceVideoWindow(uint32_t x, uint32_t y, uint32_t width, uint32_t height);
// Places the window and records its position and size in the settings.
void SetVideoWindow(uint32_t x, uint32_t y, uint32_t width, uint32_t height);
void SetWindowSize(uint32_t width, uint32_t height);
void SetCropWindow(uint16_t left, uint16_t top, uint16_t right, uint16_t bottom);
void SetColourKey(uint32_t key);
void SetColourKeyEnable(uint16_t flag);
void SetChromaKeyEnable(uint16_t flag);
void SetMonitor(uint16_t on);
void SetInterlace(uint16_t flag);
void SetInterpolation(uint16_t mode);
void SetVgaSyncBits();
void FreezePicture();
void UnfreezePicture();
void SetBrightness(uint16_t value);
void SetContrast(uint16_t value);
void SetSaturation(uint16_t value);
void ReadChromaKey(uint16_t* record);
void ApplyChromaKey(const uint16_t* record);
void ComputeChromaKey(uint32_t rgb);
uint16_t PackRgb(unsigned rbits, unsigned gbits, unsigned bbits, uint32_t rgb);

void VpUpdate();
void VpLatch();
void WaitRetrace();
void WaitVpStatus(uint8_t mask);

// Scaling (shared with frame capture).
uint16_t ComputeVZoomFactor(uint32_t height);
uint16_t ChooseQFactor(uint32_t width, uint32_t height);
uint16_t SearchQFactor(uint32_t width, uint32_t height);
uint8_t ApplyQFactor(uint32_t qh, uint32_t qv, uint32_t width, uint32_t height);

}  // namespace drv
