// The channel plans behind the installed region files (see regionfiles.h).
// Each plan lists its bands: channels first..last at first frequency plus
// step per channel (picture carriers, 10 kHz units).
//
//   UK     System I, UHF 21-68 at 471.25 MHz + 8 MHz a channel.
//   CCIR   Western Europe, System B/G: VHF band I E2-E4 (48.25, 55.25,
//          62.25 MHz), band III E5-E12 at 175.25 MHz + 7 MHz, UHF 21-69 at
//          471.25 MHz + 8 MHz.
//   USA    System M broadcast plan: 2-4 at 55.25 MHz + 6 MHz, 5-6 at
//          77.25 MHz + 6 MHz, 7-13 at 175.25 MHz + 6 MHz, UHF 14-69 at
//          471.25 MHz + 6 MHz.
//   AUS    System B/G: VHF 0 (46.25), 1 (57.25), 2 (64.25), 3 (86.25),
//          4-5 at 95.25 MHz + 7 MHz, 6-9 at 175.25 MHz + 7 MHz, 10-12 at
//          209.25 MHz + 7 MHz, UHF 28-69 at 527.25 MHz + 7 MHz. The
//          lettered channels 5A and 9A have no number of their own and are
//          not in the file.
//   JAPAN  System M (Japan): VHF 1-3 at 91.25 MHz + 6 MHz, 4-7 at
//          171.25 MHz + 6 MHz, 8-12 at 193.25 MHz + 6 MHz, UHF 13-62 at
//          471.25 MHz + 6 MHz.
#include "host/mm/regionfiles.h"

#include "host/base/machine_base.h"
#include "host/kernel/files.h"
#include "host/kernel/kernel.h"
#include "platform/dos.h"

namespace stelo {
namespace {

struct Band {
  uint32_t first, last, frequency, step;
};

RegionPlan plan(const char* name, uint32_t defaultChannel, std::initializer_list<Band> bands) {
  RegionPlan p{name, defaultChannel, {}};
  for (const Band& b : bands) {
    if (p.frequencies.size() <= b.last) p.frequencies.resize(b.last + 1, 0);
    for (uint32_t ch = b.first; ch <= b.last; ++ch)
      p.frequencies[ch] = b.frequency + b.step * (ch - b.first);
  }
  return p;
}

}  // namespace

const std::vector<RegionPlan>& regionPlans() {
  static const std::vector<RegionPlan> plans = {
      plan("UK", 21, {{21, 68, 47125, 800}}),
      plan("CCIR", 2, {{2, 4, 4825, 700}, {5, 12, 17525, 700}, {21, 69, 47125, 800}}),
      plan("USA", 2,
           {{2, 4, 5525, 600}, {5, 6, 7725, 600}, {7, 13, 17525, 600}, {14, 69, 47125, 600}}),
      plan("AUS", 2,
           {{0, 0, 4625, 0},
            {1, 1, 5725, 0},
            {2, 2, 6425, 0},
            {3, 3, 8625, 0},
            {4, 5, 9525, 700},
            {6, 9, 17525, 700},
            {10, 12, 20925, 700},
            {28, 69, 52725, 700}}),
      plan("JAPAN", 1,
           {{1, 3, 9125, 600}, {4, 7, 17125, 600}, {8, 12, 19325, 600}, {13, 62, 47125, 600}}),
  };
  return plans;
}

std::string regionFileText(const RegionPlan& p) {
  std::string text =
      std::to_string(p.defaultChannel) + "\r\n" + std::to_string(p.highestChannel()) + "\r\n";
  for (uint32_t f : p.frequencies) text += std::to_string(f) + "\r\n";
  return text;
}

uint32_t installRegionFiles(MachineBase& m, std::string_view platformBase) {
  FileSystem& files = m.service<Kernel>().files();
  std::string dir = std::string(platformBase) + "\\REGION";
  if (uint32_t rc = files.makeDirectories(dir)) return rc;
  for (const RegionPlan& p : regionPlans())
    if (uint32_t rc = files.writeFile(dir + "\\" + p.name + ".RGN", regionFileText(p))) return rc;
  return NO_ERROR;
}

}  // namespace stelo
