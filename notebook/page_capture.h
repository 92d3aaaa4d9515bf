// The Capture page: the live picture's controls again (its own copy of the
// values), the decoder's capture colour controls, the live preview and a
// still image captured from the board through the interface library as
// Y422, converted to a 24-bit bitmap and drawn stretched into its frame.
#pragma once
#include <cstdint>

#include "notebook.h"
#include "page_sliders.h"
#include "platform/gpi.h"
#include "platform/window.h"

namespace nb {

// ---- The still image's conversion: Y422 rows, top first, to BGR24 rows,
// bottom first, without padding. Integer arithmetic only. ----

struct ChromaOffset {
  int32_t red;   // (V - 128) * 361 >> 8, in -181..179
  int32_t blue;  // (U - 128) * 456 >> 8, in -228..226
};
// The two offsets a pixel pair's chroma gives both its pixels.
ChromaOffset ChromaOffsets(uint8_t u, uint8_t v);
// One pixel: B, G, R into bgr[0..2], nothing beyond.
void YuvPixelToBgr(uint8_t y, ChromaOffset offset, uint8_t* bgr);
// height rows of width pixels (width even) from yuv (2 x width bytes a row)
// into bgr (3 x width bytes a row): the first row of yuv is the last of bgr.
void YuvToBgr24(uint32_t height, uint32_t width, uint8_t* bgr, const uint8_t* yuv);

// The size a still frame of frameWidth x frameHeight pels is captured at:
// each side rounded down to a multiple of 8, then both divided by the
// smallest n that lets the frame's 2 x W x H bytes be described in the
// capture call's 16-bit size (each quotient again a multiple of 8). 0 x 0
// when a side is under 8 pels: there is nothing to capture.
struct StillSize {
  uint16_t width, height;
};
StillSize StillCaptureSize(LONG frameWidth, LONG frameHeight);

// The platform's 64-byte bitmap header for a converted still of w x h.
BITMAPINFOHEADER2 StillBitmapHeader(uint32_t width, uint32_t height);

// ---- Page state, once per process ----

struct StillImage {
  HBITMAP bitmap;
  HDC dc;
  HPS ps;
  uint8_t* pixels;  // the converted image, 3 x width x height bytes
  uint32_t width, height;
};

struct CapturePageState {
  uint16_t capturePicture[4];  // brightness, contrast, saturation, hue
  uint16_t captureColour[3];   // capture brightness, saturation, contrast (slider terms)
  int16_t captureOrigin[2];    // screen x, y (from the top) of the live frame
  uint32_t firstPaint;
  HWND owner;  // the page window the still image belongs to
  StillImage still;
};
extern CapturePageState gCapturePage;

// The control ids of the build's dialog 1700.
struct CapturePageIds {
  ULONG colourGroup;
  ULONG pictureLabel[4], pictureSlider[4],
      pictureField[4];  // brightness, saturation, contrast, hue
  ULONG captureGroup;
  ULONG captureLabel[3], captureSlider[3], captureField[3];  // brightness, saturation, contrast
  ULONG liveFrame, stillFrame, help, defaults, capture;
  bool captureColour;  // whether the capture colour controls exist
};
const CapturePageIds& CaptureIds();

// A memory device context for "DISPLAY" with a micro presentation space in
// pels associated with it (page size 1 x 1); 0 when either cannot be made
// (then *dc is 0 too).
HPS CreateMemoryPS(HAB anchor, HDC* dc);

// Releases a still image: its presentation space, device context, bitmap
// and pixel buffer. Safe on an empty one.
void ReleaseStillImage(StillImage* still);

// Takes a still image of the live frame's screen position into the page's
// still frame. The previous image stays when the driver refuses the
// capture; a failed allocation or bitmap call leaves none. 0 always.
ULONG CaptureStillImage(NotebookInstance* instance, HWND page);

// Where the page's controls go for a page rectangle (page coordinates);
// the number of places filled (at most max).
unsigned CapturePagePlaces(const RECTL& page, ControlPlace* places, unsigned max);
void LayoutCapturePage(NotebookInstance* instance, HWND page);

}  // namespace nb
