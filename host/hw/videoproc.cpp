#include "host/hw/videoproc.h"

namespace stelo {

void VideoProcessor::reset() {
  regs_.fill(0);
  regs_[REG_SERIAL_BUS] = BUS_CLOCK_OUT | BUS_DATA_OUT;
  index_ = 0;
  retraceReads_ = 0;
  writes_.clear();
}

uint8_t VideoProcessor::read(uint16_t offset) {
  if (offset != kData) return 0xFF;
  uint8_t v = regs_[index_];
  switch (index_) {
    case REG_SERIAL_BUS:
      v &= 0x0F;
      if (bus_) {
        if (bus_->clock()) v |= BUS_CLOCK_IN;
        if (bus_->data()) v |= BUS_DATA_IN | BUS_BIT_IN;
        bus_->sampled();
      }
      break;
    case REG_FREEZE:
      if (v & 0x08) v = uint8_t((v | 0x80) & ~0x40);
      else v = uint8_t((v | 0x40) & ~0x80);
      break;
    case REG_STATUS:
      if (status) v = status();
      break;
    case REG_RETRACE:
      v = uint8_t(v & ~0x02);
      if ((retraceReads_++ / kRetraceReads) & 1) v |= 0x02;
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
  writes_.push_back({index_, value});
  if (index_ == REG_SERIAL_BUS && bus_) bus_->master(value & BUS_CLOCK_OUT, value & BUS_DATA_OUT);
  if (onWrite) onWrite(index_, value);
}

std::vector<VideoProcessor::Write> VideoProcessor::takeWrites() {
  std::vector<Write> out;
  out.swap(writes_);
  return out;
}

}  // namespace stelo
