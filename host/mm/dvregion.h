// Region files as the digital-video device reads them: "\REGION\*.RGN"
// under MMBASE, each a stream of bytes in which runs of decimal digits are
// numbers: the default channel, the highest channel, then the frequency of
// channel 0, 1, 2, ... in 10 kHz units. A region's number, as the driver
// takes it, is the position of its file in the sorted listing; the listing
// holds at most kMaxRegionFiles files whose names have at most
// kMaxRegionName characters (the settings notebook's bounds), others are
// not listed.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.h"

namespace stelo {

constexpr size_t kRegionSlots = 256;
constexpr size_t kMaxRegionFiles = 32;
constexpr size_t kMaxRegionName = 23;

struct RegionTable {
  uint32_t defaultChannel = 0;
  uint32_t highestChannel = 0;
  std::vector<uint32_t> frequencies;  // slot k: channel k; at most kRegionSlots

  // The first channel with a frequency (0 when none has one).
  uint32_t lowChannel() const;
  // The file's highest channel, at most the last slot read (0 when none).
  uint32_t highChannel() const;
  // The frequency of a channel, 0 outside the slots read.
  uint32_t frequency(uint32_t channel) const;
};

// "<MMBASE>\REGION" (MMBASE cut at its first ';', trailing '\' removed);
// empty when MMBASE is not set.
std::string regionDirectory();

// The region files of a directory in listing order ("UK.RGN", ...).
std::vector<std::string> listRegionFiles(const std::string& directory);

// The position of a region in the listing: name is the file's name without
// ".RGN", trailing blanks ignored, compared without regard to case; -1 when
// no listed file has it.
int findRegion(const std::vector<std::string>& listing, std::string_view name);

// Reads a region file; the kernel's error code when it cannot be opened.
APIRET readRegionFile(const std::string& path, RegionTable& out);

// The description of a region: "United Kingdom" for UK and the like,
// otherwise the name itself.
std::string regionDescription(std::string_view name);

}  // namespace stelo
