// Diagnostics of the resource calls, for host code and tests. The
// platform's calls are in platform/resource.h.
#pragma once
#include <cstddef>

#include "platform/resource.h"

namespace stelo {
struct ResourceStats {
  // Resources handed out and not yet released.
  static size_t outstanding();
};
}  // namespace stelo
