// The simulated PC's I/O port bus. Devices claim port ranges; an unclaimed
// port reads 0xFF and ignores writes. Every access is logged with its virtual
// time, so tests and scenarios can read what the driver did.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace stelo {

// A device on the port bus, in the style of a hardware model: a state struct
// behind these callbacks, a reset, and properties a test can set.
class PortDevice {
 public:
  virtual ~PortDevice() = default;
  virtual void reset() = 0;
  virtual uint8_t read(uint16_t port) = 0;
  virtual void write(uint16_t port, uint8_t value) = 0;
};

class PortBus {
 public:
  struct Access {
    uint64_t timeUs;
    uint16_t port;
    bool write;
    uint8_t value;
  };
  explicit PortBus(const std::atomic<uint64_t>* now) : now_(now) {}

  void claim(uint16_t first, uint16_t last, PortDevice* device);
  void release(PortDevice* device);
  // A driver makes an access for every register it touches: without a hook
  // or a log to keep, both are a look-up and the device's call, inline.
  uint8_t in(uint16_t port) {
    if (traced_) return inTraced(port);
    PortDevice* d = find(port);
    return d ? d->read(port) : 0xFF;
  }
  void out(uint16_t port, uint8_t value) {
    if (traced_) return outTraced(port, value);
    if (PortDevice* d = find(port)) d->write(port, value);
  }

  const std::vector<Access>& log() const { return log_; }
  void clearLog() { log_.clear(); }
  // Ports whose accesses are not kept in the log (the bus-delay port, say).
  void setQuiet(uint16_t port, bool quiet);
  // Off: no access is kept in the log (a speed measurement).
  void setRecording(bool on) {
    recording_ = on;
    traced_ = recording_ || hook_;
  }
  // Runs before every access (a test uses it to inject a timer tick at a chosen access).
  void setHook(std::function<void(const Access&)> hook) {
    hook_ = std::move(hook);
    traced_ = recording_ || hook_;
  }

 private:
  struct Range {
    uint16_t first, last;
    PortDevice* device;
  };
  const std::atomic<uint64_t>* now_;
  std::vector<Range> ranges_;
  std::vector<Access> log_;
  std::vector<uint16_t> quiet_;
  bool recording_ = true;
  bool traced_ = true;  // a hook or a log: accesses go the traced way
  std::function<void(const Access&)> hook_;
  // Each port's claim (its place in ranges_, plus one; 0 none) and each
  // such place's device, made from the claims; both held in the bus itself,
  // so that an access finds its device in two loads from the bus.
  std::array<uint8_t, 0x10000> owner_{};
  std::array<PortDevice*, 0x100> claimant_{};
  void mapPorts();
  uint8_t inTraced(uint16_t port);
  void outTraced(uint16_t port, uint8_t value);
  // Both run at every access: inline.
  PortDevice* find(uint16_t port) const {
    if (uint8_t k = owner_[port]) return claimant_[k];
    return findPastTable(port);
  }
  PortDevice* findPastTable(uint16_t port) const;
  void record(uint16_t port, bool write, uint8_t value) {
    if (recording_) recordAccess(port, write, value);
  }
  void recordAccess(uint16_t port, bool write, uint8_t value);
};

std::string formatAccess(const PortBus::Access& a);

}  // namespace stelo
