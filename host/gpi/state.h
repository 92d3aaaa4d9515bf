// The graphics layer's state of one machine: device contexts, presentation
// spaces and bitmaps by handle, and the record of primitives.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "host/display/surface.h"
#include "host/gpi/gpihost.h"

namespace stelo::gpi {

struct PointD {
  double x, y;
};

struct DeviceContext {
  enum Kind { Info, Memory, Bound } kind = Info;
  TargetSource source;  // Bound
  uint32_t tag = 0;
  HPS ps = 0;
};

struct Bitmap {
  int32_t bitCount = 24;
  Surface surface;
  HPS selectedIn = 0;
};

struct PresentationSpace {
  HDC dc = 0;
  uint32_t tag = 0;
  // Logical colours.
  bool rgbMode = false;
  std::vector<uint32_t> table;  // index mode: RGB of each logical index
  LONG colour = CLR_DEFAULT, backColour = CLR_DEFAULT;
  LONG mix = FM_OVERPAINT, backMix = BM_LEAVEALONE;
  LONG pattern = PATSYM_SOLID;
  FIXED lineWidth = LINEWIDTH_NORMAL;
  ARCPARAMS arc{1, 1, 0, 0};
  POINTL pos{0, 0};
  // An area being built: closed figures of points.
  bool inArea = false;
  ULONG areaOptions = 0;
  std::vector<std::vector<PointD>> figures;
  // A memory PS draws on its bitmap, or on this one pel without one.
  HBITMAP bitmap = 0;
  Surface scratch{1, 1, PixelFormat::Rgb888};
};

class GpiState {
 public:
  std::recursive_mutex lock;
  std::map<HDC, DeviceContext> dcs;
  std::map<HPS, PresentationSpace> pss;
  std::map<HBITMAP, Bitmap> bitmaps;
  uint32_t nextHandle = 0x1001;
  bool recording = false;
  std::vector<DrawRecord> records;
  uint32_t background = 0xFFFFFF, neutral = 0x000000;

  uint32_t newHandle() { return nextHandle++; }
  PresentationSpace* ps(HPS h);
  DeviceContext* dc(HDC h);
  Bitmap* bitmap(HBITMAP h);
};

// The current machine's graphics state.
GpiState& state();
// Sets the calling thread's last error; fail answers the value to return.
void setError(uint32_t error);
template <class T>
T fail(uint32_t error, T result) {
  setError(error);
  return result;
}

// A presentation space by handle for an API call, or null with the error set.
PresentationSpace* findPS(HPS hps);

// Where a presentation space draws now; false when it may draw nothing.
bool targetOf(PresentationSpace& ps, Target& out);

// A resolved colour: the device value on the surface and the RGB it shows.
struct Resolved {
  uint32_t device = 0, rgb = 0;
};
// Resolves a logical colour of the PS for a surface; false for a colour
// that is not in the logical table. background: CLR_DEFAULT as a back colour.
bool resolveColour(const PresentationSpace& ps, LONG colour, const Surface& s, bool background,
                   Resolved& out);
// The RGB of a logical colour (no surface involved); false when invalid.
bool logicalRgb(const PresentationSpace& ps, LONG colour, bool background, uint32_t& rgb);

void record(const PresentationSpace& ps, const Target& t, const char* op, std::vector<int32_t> args,
            LONG colour, const Resolved& r, std::string text = {});

}  // namespace stelo::gpi
