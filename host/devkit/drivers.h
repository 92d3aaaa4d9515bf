// The kernel's driver model: loading a driver from a configuration line,
// the init request, strategy requests and the driver services by number.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/kernel/kernel.h"
#include "platform/devhlp.h"
#include "platform/dos.h"

namespace stelo {

class MachineBase;
class DriverModel;
class PortBus;

// What a driver's code reaches at every port access and every change of the
// interrupt flag (host/devkit/cpu.cpp): found once for the length of a call
// into the driver rather than at each access, and made the thread's call
// context (MachineBase::callContext) for the call: the processor operations
// use it only while it is, that is while the thread's machine has not
// changed since; otherwise they look the machine's services up as any call
// does.
struct DriverCallContext {
  Kernel* kernel = nullptr;
  PortBus* ports = nullptr;
};
class DriverCallScope {
 public:
  DriverCallScope(MachineBase& m, Kernel& kernel);
  ~DriverCallScope();
  DriverCallScope(const DriverCallScope&) = delete;
  DriverCallScope& operator=(const DriverCallScope&) = delete;

 private:
  DriverCallContext previous_;
  void* previousContext_;
};

class DeviceDriver : public DriverDevice {
 public:
  explicit DeviceDriver(DriverModel& model) : model_(model) {}

  std::string fileName;      // as on the configuration line
  std::string arguments;     // the text after DEVICE=, handed to init
  HMODULE module = 0;
  const DriverImage* image = nullptr;
  uint16_t codeSel = 0, dataSel = 0;
  uint16_t irq = 0;          // level set by SetIRQ, 0 none
  uint32_t irqHandler = 0;   // code offset
  bool installed = false;
  uint16_t codeEnd = 0, dataEnd = 0;
  int timerId = 0;           // the clock's timer for TickCount, 0 none
  uint16_t timerHandler = 0;
  uint32_t timerTicks = 0;
  std::vector<uint16_t> selectors;  // selectors the driver was given

  // The device name from the header (8 bytes, blanks kept).
  std::string deviceName() const override;
  uint16_t strategy(uint32_t packetFar) override;
  uint16_t attribute() const;
  uint32_t capabilities() const;
  DriverCodeFn code(uint16_t offset) const;
  DriverModel& model() const { return model_; }

 private:
  DriverModel& model_;
};

class DriverModel : public DriverDevices {
 public:
  DriverModel(MachineBase& m, Kernel& kernel);
  ~DriverModel() override;

  // Loads a driver from the text after "DEVICE=" (its file name, then the
  // options) and sends it the init request. Returns the driver, kept
  // whether or not it installed (installed tells).
  DeviceDriver* load(std::string_view configLine);
  const std::vector<std::unique_ptr<DeviceDriver>>& drivers() const { return drivers_; }
  DeviceDriver* findDevice(std::string_view name) override;

  // Sends a request packet (its bytes in kernel memory) to a driver's
  // strategy entry and returns the status word it stored.
  uint16_t strategy(DeviceDriver& d, std::vector<uint8_t>& packet);
  uint16_t strategyAt(DeviceDriver& d, uint32_t packetFar);

  // The far pointer of the driver-service entry.
  uint32_t devHlpFar() const { return devHlpFar_; }
  // The driver whose code is running (for cpu_cs / cpu_ds and services).
  DeviceDriver* running() const { return running_; }
  // Runs a driver's code entry with that driver as the running one.
  uint32_t call(DeviceDriver& d, uint16_t offset, uint32_t argument);

  // Kernel memory for packets: a selector over a fresh block.
  using KernelBuffer = Kernel::KernelBuffer;
  KernelBuffer kernelBuffer(uint32_t size) { return k_.kernelBuffer(size); }
  void releaseBuffer(const KernelBuffer& b) { k_.releaseBuffer(b); }

  uint32_t devHlp(DevHlpRegs& r);
  // A tick of the driver's timer: the handler runs in timer context.
  void timerTick(DeviceDriver& d, uint16_t handler);
  // The tick period of the kernel's timer, in microseconds (the host's choice).
  static constexpr uint32_t kTickUs = 31250;

 private:
  MachineBase& m_;
  Kernel& k_;
  std::vector<std::unique_ptr<DeviceDriver>> drivers_;
  uint32_t devHlpFar_ = 0;
  DeviceDriver* running_ = nullptr;
  uint32_t processBlock(DevHlpRegs& r);
};

}  // namespace stelo
