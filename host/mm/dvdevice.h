// The digital-video devices of the current machine, for host code and
// tests: the state behind mciSendString and the command messages. Programs
// use host/mm/mci.h.
//
// Every command string and message is logged as "mci" with its return code
// and reply. Each command fails on demand: "mci.open", "mci.close",
// "mci.connector", "mci.settuner", "mci.status", "mci.info", "mci.window",
// "mci.put", "mci.set", "mci.acquire" for the strings (and "mci.open" for
// the open message too), "mci.sysinfo", "mci.audio" and "mci.image" for the
// other messages; a fault's code 1 answers MCIERR_DRIVER, any other code is
// answered as it is.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/mci.h"

namespace stelo {

class MachineBase;

// The machine's digital-video devices: the open aliases and the boards they
// share (a service the machine wires).
class DigitalVideoDevices {
 public:
  DigitalVideoDevices();
  ~DigitalVideoDevices();
  struct State;
  State& state() { return *state_; }

 private:
  std::unique_ptr<State> state_;
};

// One open alias, as `show mci` lists it.
struct DvAliasState {
  std::string alias;
  std::string device;  // the logical name it was opened with
  USHORT id = 0;
  std::string region;   // the region selected for it, "" for none
  HWND monitor = 0;     // the monitor window, 0 for the desktop
  HWND callback = 0;    // the callback window given at open
  bool active = false;  // acquired
  bool shareable = false;
  // Where its board shows the picture (screen pels, y from the top), once a
  // destination was put.
  bool haveDestination = false;
  int x = 0, y = 0, cx = 0, cy = 0;
};
std::vector<DvAliasState> digitalVideoAliases(MachineBase& m);

// A test's look at each command string as it arrives, before the device
// runs it (to post a semaphore at a chosen command, say): called on the
// sending thread under the machine's gate. A code it answers is the
// command's, with no reply, and the device does not run it. An empty hook
// removes it.
using DigitalVideoCommandHook = std::function<std::optional<ULONG>(const std::string&)>;
void setDigitalVideoCommandHook(MachineBase& m, DigitalVideoCommandHook hook);

// The command messages the device answers (mciSendCommand passes them on):
// open, audio levels, image, and the system information quantity.
ULONG digitalVideoCommand(USHORT deviceId, USHORT message, ULONG flags, PVOID params,
                          USHORT userParm);

}  // namespace stelo
