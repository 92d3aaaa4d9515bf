/*
 * Drives the teletext decoder with short transfers over the serial bus and tracks in TeletextSlots
 * which page each slot was asked for. A request records its page there, and the status check and
 * page read look the slot up by page, so the request has to come first. Detection ends by running
 * the initialisation sequence again.
 */
#include "teletext.h"

#include "board_io.h"
#include "frame.h"

namespace drv {

uint16_t TeletextSlots[kTeletextSlots] = {kSlotFree, kSlotFree, kSlotFree, kSlotFree};

namespace {
constexpr uint8_t kAbsentByte = 0x7F;

uint16_t Write2(uint8_t reg, uint8_t value) {
  uint8_t bytes[2] = {reg, value};
  return I2cWrite(kTeletextAddress, 2, bytes);
}

int SlotOf(uint16_t page) {
  for (unsigned s = 0; s < kTeletextSlots; ++s)
    if (TeletextSlots[s] == page) return int(s);
  return -1;
}
}  // namespace

void InitTeletext() {
  Write2(0x00, 0x00);
  Write2(0x01, 0x54);
  Write2(0x00, 0x01);
  Write2(0x01, 0x54);
  Write2(0x00, 0x00);
  // The other nine bytes are zero.
  uint8_t clear[10] = {0x02};
  I2cWrite(kTeletextAddress, sizeof clear, clear);
  for (uint8_t r = 5; r <= 11; ++r) Write2(r, 0x00);
}

uint16_t DetectTeletext() {
  if (!gHardwarePresent) return 0;
  uint16_t err = Write2(0x00, 0x01);
  err |= Write2(0x0D, 0x40);
  uint8_t reg = 0x0B, id = 0;
  // Errors are ORed together, so one failed transfer among these three is enough to answer 0.
  err |= I2cWriteRead(kTeletextAddress, 1, &reg, 1, &id);
  Write2(0x0D, 0x00);
  InitTeletext();
  if (err || id == kAbsentByte) return 0;  // a failed transfer reads nothing
  return id;
}

uint16_t RequestTeletextPage(uint16_t page, uint16_t slot) {
  if (slot >= kTeletextSlots) return ST_REFUSED;
  // Dropping the page's earlier slot keeps it in one slot at most, so SlotOf has a single match.
  for (uint16_t& s : TeletextSlots)
    if (s == page) s = kSlotFree;
  TeletextSlots[slot] = page;
  // Page 123 in slot 2 sends 0x20, 0x19, 0x12, 0x13 after the register.
  uint8_t bytes[10] = {0x02,
                       uint8_t(slot << 4),
                       uint8_t(0x18 | (page / 100)),
                       uint8_t(0x10 | ((page % 100) / 10)),
                       uint8_t(0x10 | (page % 10)),
                       0, 0, 0, 0, 0};
  return I2cWrite(kTeletextAddress, sizeof bytes, bytes);
}

// Answers 4 when no slot holds the page.
uint16_t IsTeletextPageFound(uint16_t page) {
  int slot = SlotOf(page);
  if (slot < 0) return 4;
  uint8_t where[4] = {0x08, uint8_t(slot), 25, 8};
  uint8_t status[2] = {0, 0};
  I2cWriteRead(kTeletextAddress, 4, where, 2, status);
  return (!(status[1] & 0x20) && !(status[0] & 0x10)) ? 1 : 0;
}

uint16_t ReadTeletextPage(uint16_t page, uint16_t position, uint16_t count, uint8_t* buffer) {
  int slot = SlotOf(page);
  if (slot < 0) return 0;
  // Position 85 becomes 2 and 5.
  uint8_t where[4] = {0x08, uint8_t(slot), uint8_t(position / 40), uint8_t(position % 40)};
  I2cWriteRead(kTeletextAddress, 4, where, count, buffer);
  return 2;
}

}  // namespace drv
