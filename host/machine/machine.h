// The simulated PC and its platform, wired from one configuration, with one
// virtual clock. Everything a deliverable calls reaches the current machine.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/hw/board.h"
#include "host/hw/portbus.h"
#include "host/machine/clock.h"
#include "host/machine/log.h"

namespace stelo {

class Kernel;
class DriverModel;
class HostDisplay;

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

class Machine {
 public:
  explicit Machine(MachineConfig config = {});
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // The machine platform calls reach: the most recently built one alive.
  static Machine& current();
  static Machine* currentOrNull();

  const MachineConfig& config() const { return config_; }
  Clock& clock() { return clock_; }
  Log& log() { return log_; }
  Faults& faults() { return faults_; }
  PortBus& ports() { return ports_; }
  CaptureBoard* board() { return board_.get(); }
  Kernel& kernel() { return *kernel_; }
  DriverModel& drivers() { return *drivers_; }
  const std::filesystem::path& root() const { return root_; }
  // A folder private to this machine for the host's own scratch files.
  std::filesystem::path scratch() const { return scratch_; }

  // The BIOS data area (physical 0x400..0x4FF).
  uint8_t* biosData() { return biosData_; }
  // The adapter region of physical memory (0xA0000..0xFFFFF); what no
  // device drives reads 0xFF. The board's memory window lies in it.
  static constexpr uint32_t kUpperMemoryBase = 0xA0000;
  static constexpr uint32_t kUpperMemorySize = 0x60000;
  uint8_t* upperMemory() { return upperMemory_.data(); }

 private:
  // The PC's own devices beside the capture board (display adapter ports,
  // the system board's port 0x61); defined with those device models.
  void attachPlatformDevices();

 private:
  MachineConfig config_;
  Clock clock_;
  Log log_;
  Faults faults_;
  PortBus ports_;
  std::unique_ptr<CaptureBoard> board_;
  std::unique_ptr<Kernel> kernel_;
  std::unique_ptr<DriverModel> drivers_;
  std::filesystem::path root_, scratch_;
  bool ownRoot_ = false;
  uint8_t biosData_[256] = {};
  std::vector<uint8_t> upperMemory_ = std::vector<uint8_t>(kUpperMemorySize, 0xFF);
  Machine* previous_ = nullptr;
  std::vector<std::unique_ptr<PortDevice>> platformDevices_;

 public:
  std::vector<std::unique_ptr<PortDevice>>& platformDevices() { return platformDevices_; }
};

}  // namespace stelo
