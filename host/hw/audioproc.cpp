#include "host/hw/audioproc.h"

namespace stelo {

void AudioProcessor::reset() {
  state_ = {};
  pos_ = 0;
}

void AudioProcessor::begin(bool) { pos_ = 0; }

bool AudioProcessor::write(uint8_t byte) {
  if (pos_ == 0) {
    sub_ = byte;
  } else {
    // Sub-addresses above the model's register file are not acknowledged.
    if (sub_ >= state_.regs.size()) return false;
    state_.regs[sub_] = byte;
    state_.writes.push_back({sub_, byte});
    ++sub_;
  }
  ++pos_;
  return true;
}

uint8_t AudioProcessor::read() { return state_.regs[sub_ & 0x0F]; }

void LevelDac::reset() {
  state_ = {};
  pos_ = 0;
}

void LevelDac::begin(bool) { pos_ = 0; }

bool LevelDac::write(uint8_t byte) {
  if (pos_++ == 0) {
    sub_ = byte;
    return (byte & 0xF0) == 0xF0 && (byte & 0x0F) < kChannels;
  }
  // Only sub-addresses 0xF0 to 0xF5 name a channel; data after any other is refused.
  if ((sub_ & 0xF0) != 0xF0 || (sub_ & 0x0F) >= kChannels) return false;
  state_.channels[sub_ & 0x0F] = byte & 0x3F;
  ++state_.writes;
  ++sub_;
  return true;
}

}  // namespace stelo
