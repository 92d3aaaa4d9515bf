/*
 * Models a teletext chip as sixteen registers and a set of page memories behind serial-bus
 * callbacks. The first byte of a write transaction sets the register pointer and later bytes fill
 * registers. A touched page request is carried out only in end(), once the transaction's registers
 * are all in, and fill() then writes the page that read() streams out.
 */
#include "host/hw/teletext.h"

#include <cstdio>
#include <cstring>

namespace stelo {

void TeletextDecoder::reset() {
  state_ = {};
  for (Slot& s : state_.slots) {
    s.memory[25][8] = S0_SEARCHING;
    s.memory[25][9] = S1_NOT_FOUND;
  }
  pointer_ = 0;
}

void TeletextDecoder::begin(bool read) {
  first_ = !read;
  wroteRequest_ = false;
}

bool TeletextDecoder::write(uint8_t byte) {
  if (first_) {
    pointer_ = byte & 0x0F;
    first_ = false;
    return true;
  }
  if (pointer_ == REG_PAGE_REQUEST) wroteRequest_ = true;
  state_.regs[pointer_ & 0x0F] = byte;
  pointer_ = uint8_t((pointer_ + 1) & 0x0F);
  return true;
}

uint8_t TeletextDecoder::read() {
  if ((pointer_ & 0x0F) != REG_DATA) {
    uint8_t v = state_.regs[pointer_ & 0x0F];
    pointer_ = uint8_t((pointer_ + 1) & 0x0F);
    return v;
  }
  // pointer_ stays on the data register, so repeated reads walk through the page memory by
  // advancing the stored column and row instead.
  if (state_.regs[REG_MODE] & 0x40) return idByte;
  uint8_t& slot = state_.regs[8];
  uint8_t& row = state_.regs[9];
  uint8_t& col = state_.regs[10];
  uint8_t v = state_.slots[slot % kSlots].memory[row % kRows][col % kColumns];
  if (++col >= kColumns) {
    col = 0;
    row = uint8_t((row + 1) % kRows);
  }
  return v;
}

void TeletextDecoder::end() {
  if (wroteRequest_) request();
  wroteRequest_ = false;
}

void TeletextDecoder::request() {
  const uint8_t* r = state_.regs.data();
  Slot& slot = state_.slots[(r[REG_PAGE_REQUEST] >> 4) & 3];
  // With this bit clear the slot is let go: page becomes -1, but its memory keeps the old text.
  if (!(r[3] & 0x08)) {
    slot.page = -1;
    return;
  }
  ++state_.requests;
  // Registers 3 to 5 holding 0x09, 2 and 5 give 1 * 100 + 2 * 10 + 5 = page 125.
  slot.page = (r[3] & 7) * 100 + (r[4] & 0x0F) * 10 + (r[5] & 0x0F);
  slot.found = false;
  for (auto& row : slot.memory) row.fill(' ');
  slot.memory[25][8] = S0_SEARCHING;
  slot.memory[25][9] = S1_NOT_FOUND;
  const Station* st = receiving ? receiving() : nullptr;
  if (st && st->teletext) fill(slot, *st);
}

void TeletextDecoder::fill(Slot& slot, const Station& station) {
  char line[kColumns + 1];
  std::snprintf(line, sizeof line, "P%03d STATION %-5u TELETEXT", slot.page % 1000,
                unsigned(station.frequency));
  // Copied without the terminating zero, so the rest of the row keeps the spaces request() put
  // there.
  std::memcpy(slot.memory[0].data(), line, std::strlen(line));
  for (unsigned row = 1; row < 25; ++row) {
    std::snprintf(line, sizeof line, "PAGE %03d ROW %02u", slot.page % 1000, row);
    std::memcpy(slot.memory[row].data(), line, std::strlen(line));
  }
  slot.memory[25][8] = 0;
  slot.memory[25][9] = 0;
  slot.found = true;
}

}  // namespace stelo
