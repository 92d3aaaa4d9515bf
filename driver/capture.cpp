#include "capture.h"

#include <cstring>

#include "board_io.h"
#include "frame.h"
#include "overlay.h"
#include "platform/devhlp.h"
#include "profile.h"
#include "services.h"
#include "settings.h"
#include "stream.h"
#include "vp_regs.h"

namespace drv {

namespace {

constexpr uint32_t kBank = 0x8000;

struct CaptureState {
  uint32_t totalBytes, fullBanks, remainder;
  uint16_t savedScaleHoriz, savedScaleVert;
  uint8_t savedFreeze, savedInterpolation, savedFill, savedSetup, savedInterleaveMode;
  bool setUp;  // the set-up ran to its end: the frame size is known
  bool saved;  // the values above hold what a capture found, until its end
};
CaptureState gCapture{};

void Write16(uint8_t lowIndex, uint32_t value) {
  VpWrite(lowIndex, uint16_t(value & 0xFF));
  VpWrite(uint8_t(lowIndex + 1), uint16_t((value >> 8) & 0xFF));
}

void SetBits(uint8_t reg, uint8_t set, uint8_t clear) {
  VpWrite(reg, uint16_t((VpRead(reg) & ~clear) | set));
}

// What the capture set-up writes to the four VP_CAPTURE_TIMING registers.
constexpr uint8_t kCaptureTiming[4] = {0x04, 0x0E, 0xFF, 0x03};

void AcquisitionReset() {
  VpWrite(VP_ACQUIRE_RESET, 0);
  VpRead(VP_STATUS);
  VpRead(VP_ACQUIRE);
  VpWrite(VP_ACQUIRE, VP_ACQUIRE_RESET_VALUE);
}

void SelectBank(uint32_t bank) {
  VpWrite(VP_BANK_SELECT, uint16_t(bank & 0xFF));
  VpUpdate();
}

// Moves bytes from the memory window to a linear address through the flat
// selector with interrupts disabled, as one block move (whole 32-bit words and
// the last pixel pair alike). A destination the flat selector does not reach
// gets nothing.
void CopyFromWindow(uint32_t destination, uint32_t bytes) {
  if (bytes == 0) return;
  uint32_t flags = cpu_cli();
  uint8_t* src = cpu_far32(FAR_SEL(gBoardWindow), 0, bytes);
  uint8_t* dst = cpu_far32(gFlatSelector, destination, bytes);
  if (src && dst) std::memcpy(dst, src, bytes);
  cpu_restore_flags(flags);
}

void PlaceFromSettings() {
  const AdapterSettings& s = *gSettings;
  PlaceVideoWindow(s.XPosition, s.YPosition, s.windowWidth, s.windowHeight);
}

bool HaveWindow() { return gMemoryAddress != 0 && gBoardWindow != 0; }

}  // namespace

uint32_t CaptureFrameBytes(uint32_t w, uint32_t h) {
  uint64_t bytes = uint64_t(w) * h * 2;
  return bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(bytes);
}

uint32_t CaptureSetUpBytes() { return gCapture.setUp ? gCapture.totalBytes : 0; }

void StartCapture() {
  AcquisitionReset();
  SetBits(VP_ACQUIRE, VP_ACQUIRE_START, VP_ACQUIRE_STEPS);
}

void SetupCapture(uint16_t mode, uint32_t w, uint32_t h) {
  gCaptureActive = 1;
  gCapture.setUp = false;
  if (!w || !h) return;
  if (gBoard.QFactor == 0) gBoard.QFactor = 50;
  gCapture.totalBytes = CaptureFrameBytes(w, h);
  gCapture.fullBanks = gCapture.totalBytes >> 15;
  // The tail is copied whole, the last pixel pair included.
  gCapture.remainder = gCapture.totalBytes & 0x7FFF;
  AdapterSettings& s = *gSettings;
  // A set-up over one that was not ended (a new registration or a still
  // capture while streaming) keeps what the first one saved: the values now
  // in the registers are the capture's own.
  const bool save = !gCapture.saved;
  if (save) {
    gCapture.savedScaleHoriz = s.ScaleHoriz;
    gCapture.savedScaleVert = s.ScaleVert;
  }
  s.ScaleHoriz = s.ScaleVert = 1;
  s.VZoomFactor = 0;
  if (save) gCapture.savedFill = VpRead(VP_CAPTURE_FILL);
  VpWrite(VP_CAPTURE_MODE, mode);
  WaitRetrace();
  SetBits(VP_CAPTURE_HOLD, VP_HOLD, VP_HOLD_CLEARS);
  AcquisitionReset();
  if (save) gCapture.savedInterleaveMode = VpRead(VP_INTERLEAVE_MODE);
  if (gBoard.QFactor != 100) {
    uint32_t q = gBoard.QFactor;
    ApplyQFactor(q, q, (uint32_t(s.windowWidth) * 100) / q, s.windowHeight);
  }
  if (save) {
    gCapture.savedInterpolation = VpRead(VP_INTERPOLATION);
    gCapture.savedSetup = VpRead(VP_CAPTURE_SETUP);
  }
  VpWrite(VP_INTERPOLATION, gBoard.CaptureInterpolation);
  VpWrite(VP_CAPTURE_SETUP, 4);
  VpWrite(VP_CAPTURE_FILL, 0xFF);
  VpWrite(VP_CAPTURE_FILL + 1, 0xFF);
  const uint8_t freeze = VpRead(VP_FREEZE);
  if (save) gCapture.savedFreeze = freeze;
  gCapture.saved = true;
  VpWrite(VP_FREEZE, uint16_t(freeze & ~VP_FREEZE_CAPTURE_CLEARS));
  VpUpdate();
  uint32_t interleave = gBoard.Interleave ? gBoard.Interleave : 1;
  Write16(VP_CAPTURE_WIDTH, w / interleave - 1);
  Write16(VP_CAPTURE_HEIGHT, h - 1);
  for (unsigned i = 0; i < sizeof kCaptureTiming; ++i)
    VpWrite(uint8_t(VP_CAPTURE_TIMING + i), kCaptureTiming[i]);
  SetBits(VP_CAPTURE_HOLD, 0, VP_HOLD);
  VpUpdate();
  VpLatch();
  gCapture.setUp = true;
  StartCapture();
}

uint16_t ReadCapture(uint32_t linear) {
  // Without a complete set-up there is no frame of a known size to copy.
  if (!gCapture.setUp) return CAPTURE_NOT_READY;
  uint8_t mask = uint8_t(gSettings->CaptureMask);
  if ((VpRead(VP_STATUS) & mask) != mask) return CAPTURE_NOT_READY;
  SetBits(VP_MEMORY_CONTROL, VP_MEMORY_ACCESS, 0);
  CopyFrameOut(linear);
  SetBits(VP_MEMORY_CONTROL, 0, VP_MEMORY_ACCESS);
  return CAPTURE_OK;
}

void EndCapture() {
  // Only a set-up that ran to its end saved registers and scale values.
  const bool restore = gCapture.saved;
  gCapture.setUp = gCapture.saved = false;
  WaitRetrace();
  SetBits(VP_CAPTURE_HOLD, VP_HOLD, VP_HOLD_CLEARS);
  SetBits(VP_ACQUIRE, 0, VP_ACQUIRE_STEPS);
  if (restore) {
    VpWrite(VP_INTERPOLATION, gCapture.savedInterpolation);
    VpWrite(VP_CAPTURE_SETUP, gCapture.savedSetup);
  }
  VpWrite(VP_ACQUIRE, VP_ACQUIRE_IDLE);
  SetBits(VP_MEMORY_CONTROL, 0, VP_MEMORY_ACCESS);
  if (restore) {
    VpWrite(VP_FREEZE, gCapture.savedFreeze);
    VpWrite(VP_CAPTURE_FILL, gCapture.savedFill);
    VpWrite(VP_INTERLEAVE_MODE, gCapture.savedInterleaveMode);
  }
  VpWrite(VP_CAPTURE_MODE, 0);
  VpUpdate();
  SetBits(VP_CAPTURE_HOLD, 0, VP_HOLD);
  gCaptureActive = 0;
  VpUpdate();
  VpLatch();
  AdapterSettings& s = *gSettings;
  if (restore) {
    s.ScaleHoriz = gCapture.savedScaleHoriz;
    s.ScaleVert = gCapture.savedScaleVert;
  }
  const uint16_t savedQAuto = gBoard.QAuto, savedForced = gForcedPlacement;
  gForcedPlacement = 1;
  gBoard.QAuto = 0;
  PlaceFromSettings();
  gForcedPlacement = savedForced;
  gBoard.QAuto = savedQAuto;
}

uint16_t CopyFrameOut(uint32_t d) {
  if (!HaveWindow() || !gCapture.setUp) return 0;
  for (uint32_t i = 0; i < gCapture.fullBanks; ++i) {
    SelectBank(i);
    CopyFromWindow(d, kBank);
    // One bank of frame memory fills one bank's worth of the buffer.
    d += kBank;
  }
  SelectBank(gCapture.fullBanks);
  CopyFromWindow(d, gCapture.remainder);
  SelectBank(0);
  return 0;
}

uint16_t CaptureFrame(uint32_t buffer, uint32_t, uint32_t, uint32_t w, uint32_t h) {
  if (!HaveWindow()) return CAPTURE_OK;
  // An empty frame copies nothing (and never a frame of an earlier size).
  if (w == 0 || h == 0) return CAPTURE_OK;
  const uint64_t size = uint64_t(w) * h * 2;
  if (size > 0xFFFFFFFFu) return CAPTURE_LOCK_FAILED;
  AdapterSettings& s = *gSettings;
  const bool wasFrozen = s.FreezeStatus == 1;
  if (wasFrozen) UnfreezePicture();
  const uint32_t bytes = uint32_t(size);
  // The lock handle lives in the driver's data segment, reached linearly.
  uint32_t handle = 0, global = 0;
  bool locked = false;
  if (VirtToLin(MAKE_FAR(cpu_ds(), kLockHandleOffset), &handle) == 0 &&
      VMLock(buffer, bytes, VMDHL_LOCK_FLAGS, handle) == 0) {
    locked = VMProcessToGlobal(buffer, bytes, 0, &global) == 0;
    if (!locked) VMUnlock(handle);
  }
  SetupCapture(CAPTURE_MODE_STILL, w, h);
  if (!locked) {
    EndCapture();
    if (wasFrozen) FreezePicture();
    return CAPTURE_LOCK_FAILED;
  }
  uint8_t mask = uint8_t(s.CaptureMask);
  WaitVpStatus(mask);
  StartCapture();
  WaitVpStatus(mask);
  WaitVpStatus(mask);
  SetBits(VP_ACQUIRE, 0, VP_ACQUIRE_STEPS);
  SetBits(VP_MEMORY_CONTROL, VP_MEMORY_ACCESS, 0);
  CopyFrameOut(global);
  SetBits(VP_MEMORY_CONTROL, 0, VP_MEMORY_ACCESS);
  // Both are released even when one of them fails.
  bool freed = VMFree(global) == 0;
  bool unlocked = VMUnlock(handle) == 0;
  EndCapture();
  if (wasFrozen) FreezePicture();
  return freed && unlocked ? CAPTURE_OK : CAPTURE_LOCK_FAILED;
}

uint16_t Capture(uint32_t buffer, uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
  uint16_t r = CaptureFrame(buffer, x, y, w, h);
  if constexpr (isVanta()) {
    if (gBoard.QAuto) gBoard.QFactor = 0;
    PlaceFromSettings();
  }
  return r;
}

}  // namespace drv
