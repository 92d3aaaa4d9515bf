// The kernel of the simulated machine as host code and tests see it. Programs
// and libraries reach it through platform/dos.h; drivers through
// platform/devhlp.h.
#pragma once
#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "host/kernel/files.h"
#include "host/kernel/memory.h"
#include "platform/dos.h"

namespace stelo {

class MachineBase;

// A device the platform itself provides (not a loaded driver), such as the
// system's "OEMHLP$": it answers IOCtls over the program's packets and
// returns a driver status word (0x0100 done).
class HostDevice {
 public:
  virtual ~HostDevice() = default;
  virtual uint16_t ioctl(uint8_t category, uint8_t function, uint8_t* param, uint32_t paramLength,
                         uint8_t* data, uint32_t dataLength) = 0;
};

// A device of a loaded driver, as the kernel sees it (the driver model in
// host/devkit implements it): it takes request packets whose bytes lie in
// kernel memory and stores a status word in them.
class DriverDevice {
 public:
  virtual ~DriverDevice() = default;
  // The device name of the driver's header (8 bytes, blanks kept).
  virtual std::string deviceName() const = 0;
  // Sends the packet at the far address to the driver's strategy entry and
  // returns the status word it stored.
  virtual uint16_t strategy(uint32_t packetFar) = 0;
};

// The driver model the kernel opens devices through.
class DriverDevices {
 public:
  virtual ~DriverDevices() = default;
  // The installed device of that name (without regard to case), or null.
  virtual DriverDevice* findDevice(std::string_view name) = 0;
};

// Where the kernel finds the PC's memory: the BIOS data area (physical
// 0x400, 256 bytes) and the adapter region (0xA0000..0xFFFFF), and the
// machine's scratch folder (its private copies of modules, what programs
// hand back).
struct KernelSetup {
  uint8_t* biosData = nullptr;
  uint8_t* upperMemory = nullptr;
  std::filesystem::path scratchFolder;
};

// A far-callable piece of code: the kernel's driver-service entry, a stream
// handler's report entry, a driver's entry points.
using FarCode = std::function<uint32_t(void*)>;

class Kernel {
 public:
  Kernel(MachineBase& m, const KernelSetup& setup);
  ~Kernel();

  FileSystem& files() { return files_; }
  Memory& memory() { return memory_; }

  // A program the system runs inside the machine (the multimedia setup
  // program): a new program number whose current directory starts as its
  // starter's. Its end frees the memory it still holds and forgets its
  // directory and frees the modules it loaded, as a process's end does.
  Memory::Owner startProgram();
  void endProgram(Memory::Owner program);

  // Environment.
  void setEnv(std::string name, std::string value);
  void unsetEnv(const std::string& name);
  const char* env(const std::string& name) const;
  // Every variable, names upper case (what a started program inherits).
  const std::map<std::string, std::string>& environment() const { return env_; }

  // Console: bytes written to handles 1 and 2 as they are (NULs kept).
  const std::string& console() const { return console_; }
  std::string takeConsole();
  // Keyboard: bytes that reads of handle 0 take. With auto-Enter, a read of
  // an empty queue finds one Enter press (CR LF) instead of the end.
  void typeKeys(std::string_view bytes);
  void setAutoEnter(bool on) { autoEnter_ = on; }
  size_t keyboardBytesRead() const { return keysRead_; }
  size_t enterPressesSupplied() const { return autoEnters_; }

  // Far code: register a callable and get the far pointer that calls it.
  uint32_t registerFarCode(FarCode code);
  void unregisterFarCode(uint32_t far);
  uint32_t farCall(uint32_t far, void* argument);

  // Interrupt flag and the timer context.
  bool interruptsEnabled() const { return interruptsEnabled_; }
  // A driver changes the flag around every port access: both are inline.
  uint32_t cli() {
    const uint32_t flags = interruptsEnabled_ ? 0x0200 : 0;
    interruptsEnabled_ = false;
    return flags;
  }
  void restoreFlags(uint32_t flags) {
    interruptsEnabled_ = (flags & 0x0200) != 0;
    if (interruptsEnabled_ && !pendingTimer_.empty()) runPendingTimers();
  }
  // Runs fn in the timer context now when interrupts are enabled, else once they are.
  void raiseTimer(std::function<void()> fn);
  bool inTimerContext() const { return timerDepth_ > 0; }

  // Handles: an open file (which the handle owns: it is closed with the
  // handle), a device (of a loaded driver or of the platform) or a directory
  // search.
  struct FileHandle {
    struct Closer {
      void operator()(FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<FILE, Closer> file;
    std::string platformPath;
    bool canRead = false, canWrite = false;
  };
  struct DeviceHandle {
    std::string name;
    DriverDevice* driver = nullptr;    // a loaded driver's device, or
    HostDevice* hostDevice = nullptr;  // one the platform provides
    uint16_t sfn = 0;                  // the system file number the driver sees
  };
  struct SearchHandle {
    std::string pattern;
    std::vector<FileSystem::Entry> found;
    size_t next = 0;
  };
  using Handle = std::variant<FileHandle, DeviceHandle, SearchHandle>;
  Handle* handle(HFILE h);
  // The handle when it is of kind T, else null.
  template <class T>
  T* handleOf(HFILE h) {
    Handle* any = handle(h);
    return any ? std::get_if<T>(any) : nullptr;
  }
  HFILE addHandle(Handle h);
  void removeHandle(HFILE h);

  // A generic IOCtl on a device handle, as DosDevIOCtl sends it: the return
  // code, and the status word the device answered (0 when the request
  // reached no device).
  struct IoctlReply {
    APIRET rc = NO_ERROR;
    uint16_t status = 0;
  };
  IoctlReply deviceIoctl(HFILE device, ULONG category, ULONG function, PVOID param, ULONG paramMax,
                         ULONG* paramLength, PVOID data, ULONG dataMax, ULONG* dataLength);

  // The driver model whose devices DosOpen finds (set when the machine is wired).
  void setDriverDevices(DriverDevices* devices) { driverDevices_ = devices; }
  DriverDevices* driverDevices() const { return driverDevices_; }

  // Kernel memory for request packets: a selector over a fresh block.
  struct KernelBuffer {
    uint32_t linear = 0;
    uint16_t sel = 0;
    uint32_t far() const { return uint32_t(sel) << 16; }
  };
  KernelBuffer kernelBuffer(uint32_t size);
  void releaseBuffer(const KernelBuffer& b);
  // Sends a request packet to a device through a kernel buffer and copies
  // the packet back; returns the status word.
  uint16_t sendRequest(DriverDevice& device, std::vector<uint8_t>& packet);

  // Devices of the platform, found by DosOpen by name (case-insensitive).
  void registerHostDevice(std::string name, std::unique_ptr<HostDevice> device);
  HostDevice* hostDevice(std::string_view name);

  // Modules by platform name.
  struct Module {
    std::string name;       // upper-case base name, e.g. FRAMEPAK
    std::string platformPath;
    std::filesystem::path hostCopy;
    void* dl = nullptr;
    int refs = 0;
  };
  // Loads a module by platform name or path. Each machine loads its own
  // copy, so two machines never share a module's globals. Loads, frees and
  // look-ups may come from any thread; they take their turns.
  APIRET loadModule(std::string_view name, HMODULE& out);
  // A fresh private instance (a driver loaded by a second configuration line).
  APIRET loadModuleInstance(std::string_view name, HMODULE& out);
  // The module of a handle (its entry stays while the machine lives; only
  // its reference count changes), or null.
  Module* module(HMODULE h);
  void* symbol(HMODULE h, const char* name);
  APIRET freeModule(HMODULE h);
  // The first handle of a loaded module by its base name, or by its
  // platform path when byPath (any case), or 0.
  HMODULE loadedModule(std::string_view name, bool byPath = false);
  // Where built modules are found: STELO_MODULE_DIR, else the build's folder.
  static std::filesystem::path moduleDirectory();

  // The information segment, kept equal to the virtual clock.
  uint16_t infoSegSelector() const { return infoSel_; }
  // The time-critical yield flag byte (GetDOSVar 8) and its far pointer.
  uint8_t& yieldFlag() { return *yieldFlag_; }
  uint32_t yieldFlagFar() const { return yieldFar_; }

  // The kernel's flat data selector (base 0, 4 GiB); the host's choice.
  uint16_t flatSelector() const { return flatSel_; }

  MachineBase& machine() { return m_; }
  // Every DosDevIOCtl a device answered: the device's name, the request,
  // the status word and the two packets as the call left them. The trace
  // keeps the latest kIoctlTraceSize; ioctlCount() counts them all.
  struct IoctlRecord {
    std::string device;
    uint8_t category = 0, function = 0;
    uint16_t status = 0;
    std::vector<uint8_t> param, data;
  };
  static constexpr size_t kIoctlTraceSize = 4096;
  void recordIoctl(IoctlRecord record);
  uint64_t ioctlCount() const { return ioctlCount_; }
  // The records after the first `count` (those still kept).
  std::vector<IoctlRecord> ioctlsSince(uint64_t count) const;
  uint16_t nextSfn() { return ++sfn_; }
  // The machine's folder for the kernel's own files.
  const std::filesystem::path& scratchFolder() const { return scratchFolder_; }
  uint32_t nextProgramSerial() { return ++programSerial_; }

 private:
  MachineBase& m_;
  DriverDevices* driverDevices_ = nullptr;
  FileSystem files_;
  Memory memory_;
  std::map<std::string, std::string> env_;
  std::string console_;
  std::deque<uint8_t> keys_;
  bool autoEnter_ = false;
  size_t keysRead_ = 0, autoEnters_ = 0;
  std::map<uint32_t, FarCode> farCode_;
  uint16_t farCodeNext_ = 0;
  bool interruptsEnabled_ = true;
  std::vector<std::function<void()>> pendingTimer_;
  int timerDepth_ = 0;
  std::map<HFILE, Handle> handles_;
  std::vector<std::pair<std::string, std::unique_ptr<HostDevice>>> hostDevices_;
  HFILE nextHandle_ = 3;
  std::recursive_mutex modulesLock_;  // modules_, nextModule_, moduleInstance_
  std::map<HMODULE, Module> modules_;
  // The loads each program made and has not freed (a program's end frees them).
  std::multimap<Memory::Owner, HMODULE> programModules_;
  HMODULE nextModule_ = 1;
  std::deque<IoctlRecord> ioctls_;
  uint64_t ioctlCount_ = 0;
  uint32_t moduleInstance_ = 0;
  std::filesystem::path scratchFolder_, moduleFolder_;
  uint32_t programSerial_ = 0;
  uint16_t infoSel_ = 0;
  uint32_t infoLinear_ = 0;
  uint8_t* yieldFlag_ = nullptr;
  uint32_t yieldFar_ = 0;
  uint16_t flatSel_ = 0x0150;
  uint16_t sfn_ = 0x20;
  void runPendingTimers();
  void updateInfoSeg();
 public:
  APIRET readKeyboard(uint8_t* buffer, ULONG length, ULONG* actual);
  void writeConsole(std::string_view bytes) { console_.append(bytes); }
};

}  // namespace stelo
