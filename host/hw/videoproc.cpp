/*
 * Models an indexed register file in which a few registers have live behaviour. A write to the
 * index port selects the register that data accesses then use, and the index does not advance.
 * Reads start from the stored value and overlay line levels, handshake or status bits without
 * storing them back.
 */
#include "host/hw/videoproc.h"

namespace stelo {

using namespace vpreg;

void VideoProcessor::reset() {
  regs_.fill(0);
  regs_[SERIAL_BUS] = BUS_CLOCK | BUS_DATA;
  index_ = 0;
  retraceReads_ = 0;
  writes_.clear();
}

uint8_t VideoProcessor::read(uint16_t offset) {
  if (offset != kData) return 0xFF;
  uint8_t v = regs_[index_];
  switch (index_) {
    case SERIAL_BUS:
      v &= 0x0F;  // bits 0-3 read back as written; 4-6 are the lines
      if (bus_) {
        if (bus_->clock()) v |= BUS_CLOCK_IN;
        if (bus_->data()) v |= BUS_DATA_IN | BUS_BIT_IN;
        // Comes after the levels are taken, so a clock held for three samples shows low on three
        // reads.
        bus_->sampled();
      }
      break;
    case FREEZE:
      if (v & FREEZE_REQUEST)
        v = uint8_t((v | FREEZE_FROZEN) & ~FREEZE_RUNNING);
      else
        v = uint8_t((v | FREEZE_RUNNING) & ~FREEZE_FROZEN);
      break;
    case STATUS:
      if (status) v = status();
      break;
    case RETRACE:
      v = uint8_t(v & ~RETRACE_ACTIVE);
      // Reads 0 to 7 after a reset give the bit clear, 8 to 15 set.
      if ((retraceReads_++ / kRetraceReads) & 1) v |= RETRACE_ACTIVE;
      break;
    default:
      break;
  }
  return v;
}

void VideoProcessor::write(uint16_t offset, uint8_t value) {
  if (offset == kIndex) {
    index_ = value;
    return;
  }
  if (offset != kData) return;
  regs_[index_] = value;
  if (recording_) writes_.push_back({index_, value});
  if (index_ == SERIAL_BUS && bus_) bus_->master(value & BUS_CLOCK, value & BUS_DATA);
  // Called last, so a handler that looks at the registers finds the new value.
  if (onWrite) onWrite(index_, value);
}

std::vector<VideoProcessor::Write> VideoProcessor::takeWrites() {
  std::vector<Write> out;
  out.swap(writes_);
  return out;
}

}  // namespace stelo
