/*
 * Simulates the decoder as 256 byte registers behind an index and a data port. Data writes are
 * stored, logged and reported through onWrite, and move the index on; data reads leave it where it
 * is.
 */
#include "host/hw/decoder.h"

#include "host/hw/decoder_regs.h"

namespace stelo {

void VideoDecoder::reset() {
  regs_.fill(0);
  index_ = 0;
  writes_.clear();
}

uint8_t VideoDecoder::read(uint16_t offset) {
  if (!present) return 0xFF;
  if (offset != kData) return 0xFF;
  uint8_t v = regs_[index_];
  if (index_ == decreg::STATUS) {
    // The decoder has locked to the selected input.
    bool locked = signalOnSelectedInput ? signalOnSelectedInput() : false;
    // The lock bit is computed on each read and not stored, so reg() does not show it.
    v = uint8_t((v & ~decreg::STATUS_LOCK) | (locked ? decreg::STATUS_LOCK : 0));
  }
  return v;
}

void VideoDecoder::write(uint16_t offset, uint8_t value) {
  if (!present) return;
  if (offset == kIndex) {
    index_ = value;
  } else if (offset == kData) {
    regs_[index_] = value;
    writes_.push_back({index_, value});
    // Saved because the index has moved on before onWrite runs; after 255 it wraps to 0.
    uint8_t reg = index_;
    ++index_;  // the index moves on after each data write
    if (onWrite) onWrite(reg, value);
  }
}

std::vector<VideoDecoder::Write> VideoDecoder::takeWrites() {
  std::vector<Write> out;
  out.swap(writes_);
  return out;
}

}  // namespace stelo
