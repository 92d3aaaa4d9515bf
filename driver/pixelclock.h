// The VGA-locked pixel clock: the host display's timing (CRT controller,
// miscellaneous output), the synthesiser behind board register 2, and the
// driver's access to the display's palette DAC.
#pragma once
#include <cstdint>

namespace drv {

struct SyncLockRow {
  uint16_t limit, vcoGain, phDetGain, postDivider;
};
constexpr unsigned kSyncLockRows = 6;
extern const SyncLockRow SyncLockTable[kSyncLockRows];

constexpr unsigned kPllWordBytes = 7;
extern uint16_t PllControlWord[kPllWordBytes];
extern uint16_t gPllCount, gPllN, gPllFlag;

// The display adapter, found once.
extern uint16_t gDacReadIndexPort;  // 0 = none located
extern uint16_t gDacChecked;        // CheckDac succeeded
// The palette of the last screen-information request, 0x00RRGGBB each.
extern uint32_t gScreenPalette[256];

void ProgramSyncLock();
void SetPllDivider(uint16_t divider);
void SendPllControl();
void ShiftOutPllWord();
void SetSyncPolarity();
uint16_t PllWritable();
uint16_t CrtcIndexPort();
uint16_t GetVgaHorizontalTotal();
uint16_t GetVgaSyncPolarity();
uint16_t LocateDac();
uint16_t CheckDac();
uint32_t ReadDacEntry(uint16_t index);
uint32_t GetPaletteColour(uint16_t index);

}  // namespace drv
