/*
 * Locks the board's pixel clock to the display's line timing and reads the display's palette DAC.
 * ProgramSyncLock derives or keeps a divider in gBoard, SetPllDivider splits it, and
 * SendPllControl sets the sync polarities, packs the control word and shifts it out through board
 * register 2. The split must precede the packing, which reads gPllN and gPllFlag. While
 * gDacReadIndexPort is 0, the timing and polarity readers return fixed values without touching a
 * port.
 */
#include "pixelclock.h"

#include "board_io.h"
#include "platform/devhlp.h"
#include "profile.h"
#include "settings.h"
#include "stelo/bytes.h"

namespace drv {

// Searched from the top for the first limit not below the divider, so limits must ascend; 65535
// catches what is left.
const SyncLockRow SyncLockTable[kSyncLockRows] = {
    {560, 0, 2, 4}, {899, 0, 2, 2}, {1099, 2, 2, 2},
    {1399, 2, 2, 6}, {1799, 2, 2, 6}, {65535, 2, 2, 6},
};

uint16_t PllControlWord[kPllWordBytes] = {0x00, 0x05, 0xFF, 0x8C, 0xBF, 0x00, 0x00};
uint16_t gPllCount = 1, gPllN = 0, gPllFlag = 0;
uint16_t gDacReadIndexPort = 0;
uint16_t gDacChecked = 0;
uint32_t gScreenPalette[256] = {};

namespace {
constexpr uint16_t kBiosCrtcWord = 0x63;
}  // namespace

uint16_t CrtcIndexPort() {
  const uint8_t* p = cpu_far(MAKE_FAR(BIOS_DATA_SELECTOR, kBiosCrtcWord), 2);
  return p ? stelo::get16(p) : 0;
}

void ProgramSyncLock() {
  uint16_t t = uint16_t(GetVgaHorizontalTotal() + 36);
  if (t > 1200) t = t / 2;
  // A stored divider and its gains are kept unless the divider is 0 or SLAuto is 1. Example: a
  // total register of 95 gives 95 * 8 + 36 = 796, which picks the 899 row: gains 0 and 2,
  // post-divider 2.
  if (gBoard.SLDivider == 0 || gBoard.SLAuto == 1) {
    if (!isVanta() && t < 600) t = uint16_t(gSettings->ScreenWidth + 40);
    gBoard.SLDivider = t;
    for (const SyncLockRow& row : SyncLockTable) {
      if (row.limit >= gBoard.SLDivider) {
        gBoard.SLVCOGain = row.vcoGain;
        gBoard.SLPhDetGain = row.phDetGain;
        gBoard.SLPLLN1 = row.postDivider;
        break;
      }
    }
  }
  SetPllDivider(gBoard.SLDivider);
  SendPllControl();
}

uint16_t PllWritable() { return (gBoard.SLReg1 & 3) == 0; }

void SetPllDivider(uint16_t divider) {
  // Rounds divider / 512 up, so 796 gives count 2 and N 398, and 1344 gives count 3, N 448 and
  // select 1. A divider of 0 wraps to 65535 and gives count 128, so the division cannot be by
  // zero.
  uint16_t count = uint16_t((uint16_t(divider - 1) >> 9) + 1);
  gPllCount = count;
  gPllN = uint16_t(divider / count);
  if (count == 1) gPllFlag = 0;
  else if (count <= 4) gPllFlag = 1;
  uint16_t select = count == 3 ? 1 : count == 4 ? 2 : 0;
  // The divider select is held while the write lock of board register 1 is set.
  if (PllWritable()) WriteBoardReg2(uint16_t((gBoard.SLReg2 & 0x3F) | (select << 6)));
}

void SendPllControl() {
  SetSyncPolarity();
  PllControlWord[0] = gBoard.SLPLLN1 & 7;
  PllControlWord[1] = uint16_t((PllControlWord[1] & ~4) | (gPllFlag ? 4 : 0));
  PllControlWord[2] = gPllN & 0xFF;
  // Bit 3 carries the ninth bit of N: 398 (0x18E) with gains 0 and 2 sends 0x8E, then 0xA8.
  PllControlWord[3] = uint16_t(0x80 | (gBoard.SLPhDetGain & 3) << 4 | ((gPllN >> 8) & 1) << 3 |
                               (gBoard.SLVCOGain & 7));
  ShiftOutPllWord();
}

void ShiftOutPllWord() {
  WriteBoardReg2(uint16_t(gBoard.SLReg2 | 8));  // transfer enable
  for (unsigned byte = 0; byte < kPllWordBytes; ++byte) {
    for (unsigned bit = 0; bit < 8; ++bit) {
      bool one = (PllControlWord[byte] >> bit) & 1;
      bool last = byte == kPllWordBytes - 1 && bit == 7;
      // Data sits in bit 1, lowest bit first, and is set up before bit 0 is pulsed. Bit 2 rises
      // only with the very last bit.
      uint16_t image = uint16_t((gBoard.SLReg2 & ~7) | (one ? 2 : 0) | (last ? 4 : 0));
      WriteBoardReg2(image);
      OutBoardReg2(uint8_t(image | 1));
      OutBoardReg2(uint8_t(image));
    }
  }
}

void SetSyncPolarity() {
  uint8_t v = VpRead(VP_DISPLAY_SYNC);
  uint16_t reg1 = gBoard.SLReg1;
  if (gBoard.SLAuto) {
    if constexpr (isVanta()) {
      gBoard.VSyncVGA = (v & VP_SYNC_VERTICAL) ? 1 : 0;
      gBoard.HSyncVGA = (v & VP_SYNC_HORIZONTAL) ? 1 : 0;
    } else {
      uint16_t p = GetVgaSyncPolarity();
      gBoard.HSyncVGA = p & 1;
      gBoard.VSyncVGA = (p >> 1) & 1;
      v = uint8_t((v & ~VP_SYNC_POLARITIES) | (gBoard.VSyncVGA ? VP_SYNC_VERTICAL : 0) |
                  (gBoard.HSyncVGA ? VP_SYNC_HORIZONTAL : 0));
    }
  } else {
    v = uint8_t((v & ~(VP_SYNC_INTERLACE | VP_SYNC_POLARITIES)) |
                (gBoard.InterlaceVGA ? VP_SYNC_INTERLACE : 0) |
                (gBoard.VSyncVGA ? VP_SYNC_VERTICAL : 0) |
                (gBoard.HSyncVGA ? VP_SYNC_HORIZONTAL : 0));
  }
  reg1 = uint16_t((reg1 & ~0x60) | (gBoard.VSyncVGA ? 0x40 : 0) | (gBoard.HSyncVGA ? 0x20 : 0));
  if constexpr (isVanta()) v |= VP_SYNC_HORIZONTAL;
  VpWrite(VP_DISPLAY_SYNC, v);
  WriteBoardReg1(reg1);
}

uint16_t GetVgaHorizontalTotal() {
  if (!gDacReadIndexPort) return 640;
  uint16_t crtc = CrtcIndexPort();
  cpu_outb(crtc, 0);
  return uint16_t(cpu_inb(uint16_t(crtc + 1)) * 8);
}

uint16_t GetVgaSyncPolarity() {
  if (!gDacReadIndexPort) return 0;
  uint8_t misc = cpu_inb(uint16_t(CrtcIndexPort() - 8));
  return (misc >> 6) & 3;
}

uint16_t LocateDac() {
  if (gDacReadIndexPort) return gDacReadIndexPort;
  // The DAC's mask register reads back what was written, so a returned 0x55 marks a hit; the old
  // mask is put back either way.
  const uint16_t candidates[3] = {uint16_t(CrtcIndexPort() - 14), 0x2EA, 0x3C6};
  for (uint16_t mask : candidates) {
    uint8_t saved = cpu_inb(mask);
    cpu_outb(mask, 0x55);
    uint8_t back = cpu_inb(mask);
    cpu_outb(mask, saved);
    if (back == 0x55) {
      gDacReadIndexPort = uint16_t(mask + 1);
      return gDacReadIndexPort;
    }
  }
  return 0;
}

uint16_t CheckDac() {
  if (gDacChecked) return 1;
  uint16_t index = LocateDac();
  if (!index) return 0;
  uint16_t data = uint16_t(index + 2);
  uint8_t first[3], again[3], next[3];
  cpu_outb(index, 9);
  for (uint8_t& c : first) c = cpu_inb(data);
  cpu_outb(index, 9);
  for (uint8_t& c : again) c = cpu_inb(data);
  for (int i = 0; i < 3; ++i)
    if (first[i] != again[i]) return 0;
  // The index must read 0x0B after entry 9 and 0x0C after entry 10, with interrupts off so that no
  // handler moves it. Equal colours in both entries fail the check; only success is remembered.
  uint32_t flags = cpu_cli();
  uint16_t ok = 0;
  if (cpu_inb(index) == 0x0B) {
    for (uint8_t& c : next) c = cpu_inb(data);
    bool same = next[0] == first[0] && next[1] == first[1] && next[2] == first[2];
    if (!same) ok = cpu_inb(index) == 0x0C;
  }
  gDacChecked = ok;
  cpu_restore_flags(flags);
  return ok;
}

uint32_t ReadDacEntry(uint16_t index) {
  uint16_t port = LocateDac();
  // CheckDac moves the DAC's index, so it has to run before the index is written below.
  if (!CheckDac()) return 0;
  if (index >= 256) return 1;
  cpu_outb(port, uint8_t(index));
  uint32_t r = cpu_inb(uint16_t(port + 2));
  uint32_t g = cpu_inb(uint16_t(port + 2));
  uint32_t b = cpu_inb(uint16_t(port + 2));
  return r << 16 | g << 8 | b;
}

uint32_t GetPaletteColour(uint16_t index) {
  if (index > 255) return 0xFF00FF;
  return gScreenPalette[index] & 0xFFFFFF;
}

}  // namespace drv
