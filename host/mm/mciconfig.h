// The machine's table of installed media devices, for host code and tests.
// The platform's query is in platform/mciconfig.h.
#pragma once
#include <mutex>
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
// The machine's table (a service the machine wires): the rows added.
struct MciDevices {
  std::mutex lock;
  std::vector<MciInstalledDevice> devices;
};
// Adds a row (the install step's "Digitalvideo01", the runner's mciconfig).
void mciInstallDevice(MachineBase& m, MciInstalledDevice device);
// Removes the rows added; the capture drivers' rows stay while they are installed.
void mciClearDevices(MachineBase& m);
// The table: the rows added, in order, then one row for each installed
// capture driver whose logical name no added row has: a driver whose device
// is "SOLST d$" or "VANTA d$" (booted with /N=d) is "Digitalvideo0<d+1>"
// with install name ZANDIGVIDSOL or ZANDIGVIDVNT.
std::vector<MciInstalledDevice> mciDevices(MachineBase& m);
}  // namespace stelo
