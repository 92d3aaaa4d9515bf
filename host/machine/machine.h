// The simulated PC and its platform, wired from one configuration, with one
// virtual clock. The Machine creates every device and service when it is
// built (its wiring) and destroys them, newest first, with itself. Nothing in
// the host below this folder includes it: host areas reach their machine
// through MachineBase (host/base/machine_base.h).
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/base/machine_base.h"
#include "host/hw/board.h"
#include "host/hw/pc.h"
#include "host/hw/portbus.h"

namespace stelo {

class Kernel;
class DriverModel;
class Threads;

struct MachineConfig {
  BoardModel board = BoardModel::Solstrand;
  uint16_t portBase = 0x500;
  uint32_t memoryWindow = 0xB8000;  // physical address the board decodes
  uint32_t displayWidth = 1024;
  uint32_t displayHeight = 768;
  uint32_t displayColours = 256;
  // The folder that holds drive C:. Empty: a fresh temporary folder,
  // removed with the machine.
  std::filesystem::path root;
};

class Machine : public MachineBase {
 public:
  explicit Machine(MachineConfig config = {});
  ~Machine() override;

  // The machine platform calls reach (see MachineBase::current()).
  static Machine& current();
  static Machine* currentOrNull();

  const MachineConfig& config() const { return config_; }
  PortBus& ports() { return *ports_; }
  CaptureBoard* board() { return board_; }
  Kernel& kernel() { return *kernel_; }
  DriverModel& drivers() { return *drivers_; }
  const std::filesystem::path& root() const { return root_; }
  // A folder private to this machine for the host's own scratch files.
  std::filesystem::path scratch() const { return scratch_; }

  // The BIOS data area (physical 0x400..0x4FF).
  uint8_t* biosData() { return biosData_; }
  // The adapter region of physical memory (0xA0000..0xFFFFF); what no
  // device drives reads 0xFF. The board's memory window lies in it.
  static constexpr uint32_t kUpperMemoryBase = stelo::kUpperMemoryBase;
  static constexpr uint32_t kUpperMemorySize = stelo::kUpperMemorySize;
  uint8_t* upperMemory() { return upperMemory_.data(); }

  // Whether the machine keeps its logs: the log (and with it the kernel's
  // trace of device IOCtls), the port bus's accesses and the video
  // processor's writes. On from the start, for the tests and
  // scenarios that read them; a speed measurement turns them off.
  void setRecording(bool on);

 private:
  // The PC's own devices beside the capture board: the display adapter's
  // ports and the system board's port 0x61.
  void wirePlatformDevices();

  MachineConfig config_;
  std::filesystem::path root_, scratch_;
  bool ownRoot_ = false;
  uint8_t biosData_[kBiosDataSize] = {};
  std::vector<uint8_t> upperMemory_ = std::vector<uint8_t>(kUpperMemorySize, 0xFF);
  PortBus* ports_ = nullptr;
  CaptureBoard* board_ = nullptr;
  Kernel* kernel_ = nullptr;
  DriverModel* drivers_ = nullptr;
  Threads* threads_ = nullptr;
};

}  // namespace stelo
