// The teletext decoder on the board's serial bus (address 0x22): four
// acquisition slots, page requests, page status and page memory reads.
#pragma once
#include <cstdint>

namespace drv {

constexpr uint8_t kTeletextAddress = 0x22;
constexpr unsigned kTeletextSlots = 4;
constexpr uint16_t kSlotFree = 0xFFFF;
extern uint16_t TeletextSlots[kTeletextSlots];  // requested page, kSlotFree when free

void InitTeletext();
uint16_t DetectTeletext();
// The serial-bus error word; 0x8103 for a slot past the table.
uint16_t RequestTeletextPage(uint16_t page, uint16_t slot);
uint16_t IsTeletextPageFound(uint16_t page);
uint16_t ReadTeletextPage(uint16_t page, uint16_t position, uint16_t count, uint8_t* buffer);

}  // namespace drv
