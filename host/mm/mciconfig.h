// The machine's table of installed media devices, for host code and tests.
// The platform's query is in platform/mciconfig.h.
#pragma once
#include <string>
#include <vector>

#include "platform/mciconfig.h"

namespace stelo {
class MachineBase;
struct MciInstalledDevice {
  std::string logicalName;  // "Digitalvideo02"
  std::string installName;  // "ZANDIGVIDVNT"
  std::string pddName;      // "VANTA 1$"; up to 9 bytes reach the caller's field
};
void mciInstallDevice(MachineBase& m, MciInstalledDevice device);
void mciClearDevices(MachineBase& m);
const std::vector<MciInstalledDevice>& mciDevices(MachineBase& m);
}  // namespace stelo
