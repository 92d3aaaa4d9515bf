// Capture device lookup: from the logical device name the setup program
// gives to the device number of the board's driver, claiming each driver
// once per process.
#include <cstring>

#include "board.h"
#include "notebook.h"
#include "platform/mciconfig.h"

namespace nb {
namespace {

// Matched on the first 12 characters, so an install name with anything after these still counts as
// known.
constexpr const char* kInstallNames[] = {"ZANDIGVIDSOL", "ZANDIGVIDCRV", "ZANDIGVIDVNT", "ZANDIGVIDDLN"};
constexpr size_t kInstallNameLength = 12;
constexpr size_t kDriverNameLength = 8;

}  // namespace

// Returns the device number, or 0 on failure. A "TV0" name yields its digit at once and claims
// nothing; a "Digitalvideo0" name goes through two MCI queries, first to the install name, then to
// the driver name.
uint32_t FindCaptureDevice(const char* deviceName, char driverName[20], NotebookInstance* instance) {
  gTv0Flag = 0;
  if (!deviceName) return 0;
  if (std::strncmp(deviceName, "TV0", 3) == 0) {
    gTv0Flag = 1;
    // "TV03" gives 3. A character below '0' wraps to a huge number, which the caller's 1 to 8
    // check rejects.
    return uint32_t(int(deviceName[3]) - '0');
  }
  if (std::strncmp(deviceName, "Digitalvideo0", 13) != 0) return 0;

  MCI_SYSINFO_PARMS parms;
  std::memset(&parms, 0, sizeof parms);
  uint8_t names[MCI_QUERY_NAMES_SIZE] = {};
  // Stopping one short of the field leaves a zero byte after the name.
  size_t n = strnlen(deviceName, MCI_NAME_FIELD - 1);
  std::memcpy(names + MCI_QN_LOGICAL_NAME, deviceName, n);
  parms.ulItem = MCI_SYSINFO_QUERY_NAMES;
  parms.pSysInfoParm = names;
  if (mciSendCommand(0, MCI_SYSINFO, MCI_SYSINFO_ITEM, &parms, 0) & 0xFFFF) return 0;

  bool known = false;
  for (const char* install : kInstallNames)
    if (std::memcmp(names + MCI_QN_INSTALL_NAME, install, kInstallNameLength) == 0) known = true;
  if (!known) return 0;

  std::memset(&parms, 0, sizeof parms);
  uint8_t device[MCI_LOGICAL_DEVICE_SIZE] = {};
  std::memcpy(device + MCI_LD_INSTALL_NAME, names + MCI_QN_INSTALL_NAME, MCI_NAME_FIELD);
  parms.ulItem = MCI_SYSINFO_QUERY_DRIVER;
  parms.pSysInfoParm = device;
  if (mciSendCommand(0, MCI_SYSINFO, MCI_SYSINFO_ITEM, &parms, 0) & 0xFFFF) return 0;

  // The field holds 9 bytes and need not end in a NUL.
  char pdd[MCI_PDD_NAME_FIELD + 1] = {};
  std::memcpy(pdd, device + MCI_LD_PDD_NAME, MCI_PDD_NAME_FIELD);
  // Filled before the checks below, so the caller can hold a name even when the result is 0.
  if (driverName) std::memcpy(driverName, pdd, sizeof pdd);

  if (std::strncmp(pdd, instance->boardPrefix, 6) != 0) return 0;
  // A driver already claimed in this process is refused, not handed out twice.
  for (unsigned i = 0; i < gClaimed.count && i < kClaimedRows; ++i)
    if (std::strncmp(gClaimed.rows[i], pdd, kDriverNameLength) == 0) return 0;
  if (std::strlen(pdd) != kDriverNameLength) return 0;
  if (gClaimed.count >= kClaimedRows) return 0;
  std::memcpy(gClaimed.rows[gClaimed.count], pdd, kDriverNameLength);
  gClaimed.rows[gClaimed.count][kDriverNameLength] = 0;
  ++gClaimed.count;
  // With the prefix "VANTA " in positions 0 to 5, the digit is at position 6.
  return uint32_t(int(pdd[6]) - '0');
}

}  // namespace nb
