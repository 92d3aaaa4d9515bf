// The runner's own verb areas (beside the host's, host/machine/scenario_verbs.h),
// each a table in a file of its own. A new area adds its table here.
#pragma once
#include <array>
#include <span>

#include "host/machine/scenario.h"

namespace stelo::runner {

// install (verbs_install.cpp)
std::span<const Verb> installVerbs();
// capture, stream (verbs_capture.cpp)
std::span<const Verb> captureVerbs();
// record (verbs_record.cpp)
std::span<const Verb> recordVerbs();

inline std::array<std::span<const Verb>, 3> runnerVerbAreas() {
  return {installVerbs(), captureVerbs(), recordVerbs()};
}

}  // namespace stelo::runner
