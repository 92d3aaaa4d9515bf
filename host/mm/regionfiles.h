// The region files the multimedia installer puts under MMBASE\REGION: one
// per broadcasting region, made from the published television channel
// plans, in the format the device and the settings notebook read (the
// default channel, the highest channel, then one picture-carrier frequency
// per channel from channel 0, 10 kHz units, 0 where the plan has no channel).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace stelo {

class MachineBase;

struct RegionPlan {
  const char* name;  // file name without ".RGN"
  uint32_t defaultChannel;
  std::vector<uint32_t> frequencies;  // slot k: channel k
  uint32_t highestChannel() const {
    return frequencies.empty() ? 0 : uint32_t(frequencies.size() - 1);
  }
};

// UK, CCIR, USA, AUS and JAPAN.
const std::vector<RegionPlan>& regionPlans();

// The file's text: the numbers, one a line, CR LF.
std::string regionFileText(const RegionPlan& plan);

// Writes <base>\REGION\<name>.RGN for every plan. Returns 0 or the kernel's
// error code.
uint32_t installRegionFiles(MachineBase& m, std::string_view platformBase);

}  // namespace stelo
