// The board's serial bus at line level. The master (the video processor's
// serial-bus register) and the devices each drive the clock and data lines
// open-drain; a line is high only while nobody pulls it low. The bus watches
// the line changes as a device would: START (data falls while the clock is
// high), STOP (data rises while the clock is high), a bit on each rising
// clock, an acknowledge on the ninth. A monitor records every transaction.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace stelo {

// A device on the serial bus: a state struct behind these callbacks.
class I2cDevice {
 public:
  virtual ~I2cDevice() = default;
  // The device's address byte with the read bit clear.
  virtual uint8_t address() const = 0;
  virtual void reset() = 0;
  // Addressed after a START; read is the address byte's bit 0.
  virtual void begin(bool read) { (void)read; }
  // A byte from the master; true acknowledges it.
  virtual bool write(uint8_t byte) = 0;
  // The next byte the master clocks in.
  virtual uint8_t read() = 0;
  // The transaction ended (STOP, or a repeated START).
  virtual void end() {}

  // Fault on demand: the device never acknowledges (its address included).
  bool deaf = false;
};

struct I2cEvent {
  enum Kind : uint8_t { Start, Write, Read, Stop };
  Kind kind;
  uint8_t byte;   // Start: the address byte; Write/Read: the data byte
  bool ack;       // Start/Write: the device acknowledged; Read: the master did
  uint64_t timeUs;
};

// One line per event group, as the machine runner prints them:
// "start C0", "write 27 E2 8E 30", "read 40", "nack", "stop".
std::vector<std::string> formatI2cEvents(const std::vector<I2cEvent>& events);

class I2cBus {
 public:
  explicit I2cBus(const std::atomic<uint64_t>* now = nullptr) : now_(now) {}
  void setTime(const std::atomic<uint64_t>* now) { now_ = now; }

  void attach(I2cDevice* device);
  void detach(I2cDevice* device);
  void reset();

  // The master's drive: true releases a line, false pulls it low. Applied as
  // two line changes: a falling clock changes first, a rising clock last.
  void master(bool clockReleased, bool dataReleased);
  bool clock() const { return scl_; }
  bool data() const { return sda_; }
  // The master looked at the lines (one read of the serial-bus register).
  void sampled();

  // Faults on demand.
  void holdClockLow(uint32_t reads);   // a device stretches the clock for that many reads
  void holdDataLow(bool on);           // a device keeps the data line low
  void stickDataHigh(bool on);         // the data line cannot be pulled low

  // The transaction monitor.
  const std::vector<I2cEvent>& events() const { return events_; }
  std::vector<I2cEvent> takeEvents();
  void clearEvents() {
    events_.clear();
    shown_ = 0;
  }
  // Formatted lines of the events since the last call.
  std::vector<std::string> takeLines();

 private:
  enum class Phase { Idle, Address, Write, Read, Done };
  const std::atomic<uint64_t>* now_;
  std::vector<I2cDevice*> devices_;
  bool mScl_ = true, mSda_ = true;   // master drive
  bool dSda_ = true;                 // addressed device's drive
  uint32_t stretch_ = 0;
  bool dataLow_ = false, dataHigh_ = false;
  bool scl_ = true, sda_ = true;     // line levels
  Phase phase_ = Phase::Idle;
  int bit_ = 0;                      // clocks seen in the current byte (9 = acknowledge)
  uint8_t shift_ = 0;
  bool ack_ = false;
  bool read_ = false;
  I2cDevice* device_ = nullptr;
  uint8_t out_ = 0xFF;               // byte being read out
  std::vector<I2cEvent> events_;
  size_t shown_ = 0;

  void settle();
  void onStart();
  void onStop();
  void onRise();
  void onFall();
  void record(I2cEvent::Kind kind, uint8_t byte, bool ack);
  void drive(bool released);
};

}  // namespace stelo
