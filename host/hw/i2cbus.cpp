/*
 * Simulates a two-wire serial bus by turning line levels into bytes for the attached devices. Each
 * change of drive, from master(), the fault switches or sampled(), ends in settle(), which works
 * out the levels and calls onStart(), onStop(), onRise() or onFall(). Rising clocks sample bits;
 * falling clocks call the addressed device and move its data drive, so data is stable while the
 * clock is high. Finished bytes and conditions go to events_, which takeLines() formats as text.
 */
#include "host/hw/i2cbus.h"

#include <algorithm>
#include <cstdio>

namespace stelo {

namespace {
std::string hex2(uint8_t b) {
  char buf[4];
  std::snprintf(buf, sizeof buf, "%02X", b);
  return buf;
}
}  // namespace

// Joins neighbouring bytes of one direction into a line: start C0, writes 27 and E2, then stop
// give "start C0", "write 27 E2", "stop". A read byte without acknowledge adds no "nack" line.
std::vector<std::string> formatI2cEvents(const std::vector<I2cEvent>& events) {
  std::vector<std::string> lines;
  std::string pending;  // a "write ..." or "read ..." line being collected
  I2cEvent::Kind pendingKind = I2cEvent::Stop;
  auto flush = [&] {
    if (!pending.empty()) lines.push_back(pending);
    pending.clear();
  };
  for (const I2cEvent& e : events) {
    switch (e.kind) {
      case I2cEvent::Start:
        flush();
        lines.push_back("start " + hex2(e.byte));
        if (!e.ack) lines.push_back("nack");
        break;
      case I2cEvent::Write:
      case I2cEvent::Read:
        if (pendingKind != e.kind) flush();
        pendingKind = e.kind;
        if (pending.empty()) pending = e.kind == I2cEvent::Write ? "write" : "read";
        pending += ' ';
        pending += hex2(e.byte);
        if (e.kind == I2cEvent::Write && !e.ack) {
          flush();
          lines.push_back("nack");
        }
        break;
      case I2cEvent::Stop:
        flush();
        lines.push_back("stop");
        break;
    }
  }
  // The events may end in the middle of a transaction, so the last group still has to be written
  // out.
  flush();
  return lines;
}

void I2cBus::attach(I2cDevice* device) {
  if (std::find(devices_.begin(), devices_.end(), device) == devices_.end())
    devices_.push_back(device);
}

void I2cBus::detach(I2cDevice* device) {
  std::erase(devices_, device);
  // The rest of a running transaction then goes unanswered: writes get no acknowledge and further
  // bytes read as 0xFF. end() is not called.
  if (device_ == device) device_ = nullptr;
}

void I2cBus::reset() {
  // Levels are set directly rather than through settle(), so returning to idle is not taken for a
  // START or STOP. A device's deaf flag is left alone.
  mScl_ = mSda_ = dSda_ = true;
  stretch_ = 0;
  dataLow_ = dataHigh_ = false;
  scl_ = sda_ = true;
  phase_ = Phase::Idle;
  bit_ = 0;
  shift_ = 0;
  device_ = nullptr;
  events_.clear();
  shown_ = 0;
  for (I2cDevice* d : devices_) d->reset();
}

void I2cBus::master(bool clockReleased, bool dataReleased) {
  // Moving data while the clock is still high would count as a START or STOP. settle() handles one
  // line change per call, hence a call after each step.
  if (!clockReleased && mScl_) {
    // The clock falls first, then the data line moves.
    mScl_ = false;
    settle();
    mSda_ = dataReleased;
    settle();
  } else {
    // Data first, then a rising (or unchanged) clock.
    mSda_ = dataReleased;
    settle();
    mScl_ = clockReleased;
    settle();
  }
}

void I2cBus::sampled() {
  // UINT32_MAX holds the clock until holdClockLow() or reset() changes it. With a count of 2, the
  // second read releases the clock and may trigger onRise().
  if (stretch_ == 0 || stretch_ == UINT32_MAX) return;
  if (--stretch_ == 0) settle();
}

void I2cBus::holdClockLow(uint32_t reads) {
  stretch_ = reads;
  settle();
}

void I2cBus::holdDataLow(bool on) {
  dataLow_ = on;
  // This counts as a real line change: with the clock and data high, pulling data low is seen as a
  // START.
  settle();
}

void I2cBus::stickDataHigh(bool on) {
  dataHigh_ = on;
  settle();
}

std::vector<I2cEvent> I2cBus::takeEvents() {
  std::vector<I2cEvent> out;
  out.swap(events_);
  shown_ = 0;
  return out;
}

std::vector<std::string> I2cBus::takeLines() {
  // Grouping starts anew on each call, so a run of writes split between two calls gives two
  // "write" lines. The events themselves stay in events_.
  std::vector<I2cEvent> fresh(events_.begin() + long(std::min(shown_, events_.size())),
                              events_.end());
  shown_ = events_.size();
  return formatI2cEvents(fresh);
}

void I2cBus::record(I2cEvent::Kind kind, uint8_t byte, bool ack) {
  events_.push_back({kind, byte, ack, now_ ? now_->load() : 0});
}

// Recomputes the line levels and reacts to one change at a time.
void I2cBus::settle() {
  bool scl = mScl_ && stretch_ == 0;
  // A line stuck high wins over every driver that pulls it low.
  bool sda = dataHigh_ || (mSda_ && dSda_ && !dataLow_);
  if (scl != scl_) {
    scl_ = scl;
    if (scl) onRise();
    else onFall();
    // A device changes its drive only while the clock is low: no condition.
    sda_ = dataHigh_ || (mSda_ && dSda_ && !dataLow_);
    return;
  }
  if (sda != sda_) {
    sda_ = sda;
    if (scl_) {
      if (!sda) onStart();
      else onStop();
    }
  }
}

void I2cBus::drive(bool released) { dSda_ = released; }

void I2cBus::onStart() {
  // A read byte that was clocked out whole but never acknowledged.
  if (phase_ == Phase::Read && bit_ >= 8) record(I2cEvent::Read, out_, false);
  if (device_) device_->end();
  device_ = nullptr;
  drive(true);
  phase_ = Phase::Address;
  bit_ = 0;
  shift_ = 0;
}

void I2cBus::onStop() {
  // Without a START before it, a STOP leaves no event.
  if (phase_ == Phase::Idle) return;
  if (phase_ == Phase::Read && bit_ >= 8) record(I2cEvent::Read, out_, false);
  if (device_) device_->end();
  device_ = nullptr;
  drive(true);
  record(I2cEvent::Stop, 0, true);
  phase_ = Phase::Idle;
  bit_ = 0;
}

void I2cBus::onRise() {
  switch (phase_) {
    case Phase::Address:
    case Phase::Write:
      if (bit_ < 8) shift_ = uint8_t((shift_ << 1) | (sda_ ? 1 : 0));
      ++bit_;
      break;
    case Phase::Read:
      if (bit_ == 8) ack_ = !sda_;  // the master's acknowledge
      ++bit_;
      break;
    case Phase::Idle:
    case Phase::Done:
      break;
  }
}

void I2cBus::onFall() {
  switch (phase_) {
    case Phase::Address:
    case Phase::Write:
      if (bit_ == 8) {
        // The byte is in; the device answers on the ninth clock.
        if (phase_ == Phase::Address) {
          read_ = shift_ & 1;
          device_ = nullptr;
          // A deaf device is passed over. If two devices share an address, the last one attached
          // answers.
          for (I2cDevice* d : devices_)
            if (d->address() == (shift_ & 0xFE) && !d->deaf) device_ = d;
          ack_ = device_ != nullptr;
          if (device_) device_->begin(read_);
          record(I2cEvent::Start, shift_, ack_);
        } else {
          ack_ = device_ && device_->write(shift_);
          if (device_ && device_->deaf) ack_ = false;
          record(I2cEvent::Write, shift_, ack_);
        }
        drive(!ack_);
      } else if (bit_ >= 9) {
        drive(true);
        bit_ = 0;
        shift_ = 0;
        if (phase_ == Phase::Address && read_) {
          // Nobody drives the data of an unanswered read: it reads as ones.
          phase_ = Phase::Read;
          // The first bit has to be on the line before the next rising clock, so the byte is
          // fetched and bit 7 driven on this falling edge.
          out_ = device_ && ack_ ? device_->read() : 0xFF;
          drive(out_ & 0x80);
        } else {
          // An unanswered address leads here too; its data bytes are still recorded, without
          // acknowledge.
          phase_ = Phase::Write;
        }
      }
      break;
    case Phase::Read:
      if (bit_ < 8) {
        // bit_ counts the bits already clocked, highest first: with out_ = 0xA0 and bit_ = 1 the
        // mask is 0x40, and the line goes low.
        drive(out_ & (0x80 >> bit_));
      } else if (bit_ == 8) {
        drive(true);  // the master's acknowledge slot
      } else {
        record(I2cEvent::Read, out_, ack_);
        bit_ = 0;
        if (ack_) {
          out_ = device_ ? device_->read() : 0xFF;
          drive(out_ & 0x80);
        } else {
          // Without the master's acknowledge no further byte is fetched, and clocks are ignored
          // until a START or STOP.
          phase_ = Phase::Done;
          drive(true);
        }
      }
      break;
    case Phase::Idle:
    case Phase::Done:
      break;
  }
}

}  // namespace stelo
