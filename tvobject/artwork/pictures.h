// The television window's pictures and pointers, drawn by NIVO's own code
// (pictures.cpp) at the sizes the window loads them.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/resource.h"

namespace art {
// The bitmap file of the picture (RT_BITMAP) or pointer (RT_POINTER) id;
// false when NIVO has none of that id.
bool TvPicture(ULONG type, ULONG id, std::vector<uint8_t>& out);
}  // namespace art
