// One drawing call's presentation space, target and brushes.
#pragma once
#include <mutex>

#include "host/gpi/raster.h"

namespace stelo::gpi {

struct Drawing {
  PresentationSpace* ps = nullptr;
  Target t;
  bool can = false;  // the target may be painted now
  std::unique_lock<std::recursive_mutex> lock;

  // False (with the error set) for an unknown PS.
  bool open(HPS hps);
  // The colour with the mix (lines, text); resolved colour in fg.
  Brush lineBrush(Resolved& fg);
  // Colour, back colour, mixes and pattern (areas).
  Brush areaBrush(Resolved& fg);
  // Paints line coverage and records it.
  void lines(const Coverage& c, const char* op);
};

}  // namespace stelo::gpi
