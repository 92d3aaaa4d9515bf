/*
 * Receives the system's calls into the driver and routes them to the request and hardware code.
 * The image at the end ties the data segment to four code entries; the strategy entry passes each
 * packet to DispatchRequest and stores the returned status in it. Opens and closes maintain a
 * count, which decides when the board is set up and quieted, and a table of handle numbers. The
 * packet being served is kept in a global because SleepMs blocks on it.
 */
#include "frame.h"

#include "audio.h"
#include "platform/devhlp.h"
#include "services.h"
#include "stelo/bytes.h"
#include "stelo/export.h"

namespace drv {

// Bytes after the listed ones start as zero. The two entry offsets must agree with those in kCode.
uint8_t gDataSegment[kDataSegmentSize] = {
    // next header
    0xFF, 0xFF, 0xFF, 0xFF,
    // attribute 0xC980: character device, inter-driver entry, open/close, level 3
    0x80, 0xC9,
    // strategy and inter-driver entry offsets
    uint8_t(kStrategyOffset), uint8_t(kStrategyOffset >> 8), uint8_t(kIdcOffset),
    uint8_t(kIdcOffset >> 8),
    // device name, replaced at start-up
    'V', 'C', 'A', ' ', 'D', 'D', ' ', '$',
    // reserved
    0, 0, 0, 0, 0, 0, 0, 0,
    // capabilities: init complete
    0x10, 0x00, 0x00, 0x00};

uint32_t gCurrentPacket = 0;
uint16_t gStartupFlag = 0;
uint16_t gOpenCount = 0;
// Slot 0 is never handed out, so index 0 can mean "not found" and 19 handles fit. A stored 0 marks
// a free slot.
uint32_t OpenHandleTable[kOpenHandleSlots] = {};
uint32_t gYieldFlagPtr = 0;

namespace {

uint8_t* packetBytes(uint32_t far, uint32_t length) { return cpu_far(far, length); }

uint32_t StrategyEntry(uint32_t packetFar) {
  uint16_t status = DispatchRequest(packetFar);
  // The status is dropped if the packet header cannot be reached.
  if (uint8_t* p = packetBytes(packetFar, RP_HEADER_SIZE)) stelo::put16(p + RP_STATUS, status);
  return 0;
}

uint32_t InterruptEntry(uint32_t) {
  EOI(gInterruptLevel);
  return 1;  // claimed
}

uint32_t TimerEntry(uint32_t) {
  TimerTick();
  return 0;
}

uint32_t IdcCodeEntry(uint32_t packetFar) { return IdcEntry(packetFar); }

constexpr DriverCodeEntry kCode[] = {
    {kStrategyOffset, StrategyEntry},
    {kIdcOffset, IdcCodeEntry},
    {kInterruptOffset, InterruptEntry},
    {kTimerOffset, TimerEntry},
};

constexpr DriverImage kImage{gDataSegment, kDataSegmentSize, kCode, sizeof kCode / sizeof kCode[0],
                             0x2000};

}  // namespace

uint16_t DispatchRequest(uint32_t packetFar) {
  // Set before any handler runs, because handlers may sleep and SleepMs needs this packet.
  gCurrentPacket = packetFar;
  uint8_t* p = packetBytes(packetFar, RP_HEADER_SIZE);
  if (!p) return ST_REFUSED;
  switch (p[RP_COMMAND]) {
    case CMD_INIT: {
      gStartupFlag = 1;
      uint16_t status = InitDriver(packetFar);
      gStartupFlag = 0;
      return status;
    }
    case CMD_READ:
    case CMD_INPUT_FLUSH:
    case CMD_WRITE:
    case CMD_WRITE_VERIFY:
    case CMD_OUTPUT_FLUSH:
      return ST_DONE;
    case CMD_OPEN: {
      uint8_t* q = packetBytes(packetFar, RP_OPEN_SIZE);
      if (!q) return ST_REFUSED;
      // Only the first open programs the board, and it does so before the count rises; further
      // opens leave the running picture alone.
      if (gOpenCount == 0) ApplyAllSettings();
      ++gOpenCount;
      AddOpenHandle(stelo::get16(q + RP_OPEN_SFN));
      return ST_DONE;
    }
    case CMD_CLOSE: {
      uint8_t* q = packetBytes(packetFar, RP_OPEN_SIZE);
      if (!q) return ST_REFUSED;
      // A close with no open outstanding leaves the count at 0.
      if (gOpenCount > 0) {
        --gOpenCount;
        if (gOpenCount == 0) {
          SetMonitor(0);
          SetAudioSwitch(1);
        }
      }
      // Runs whatever the count was, so a close that finds the count at 0 still clears its table
      // entry.
      RemoveOpenHandle(stelo::get16(q + RP_OPEN_SFN));
      return ST_DONE;
    }
    case CMD_IOCTL: {
      // The reachable length must extend through the file number, beyond the category byte tested
      // next.
      uint8_t* q = packetBytes(packetFar, RP_IOCTL_SFN + 2);
      if (!q) return ST_REFUSED;
      if (q[RP_IOCTL_CATEGORY] != VCA_IOCTL_CATEGORY) return ST_REFUSED;
      return HandleGenericIoctl(packetFar);
    }
    case CMD_INIT_COMPLETE:
      return ST_DONE;
    default:
      return ST_REFUSED;
  }
}

uint16_t FindOpenHandle(uint32_t number) {
  for (uint16_t i = 1; i < kOpenHandleSlots; ++i)
    if (OpenHandleTable[i] == number) return i;
  return 0;
}

uint16_t IsOpenHandle(uint32_t number) { return FindOpenHandle(number) ? 1 : 0; }

// Adding a number twice returns its existing slot, so one close removes it however often it was
// opened. Returns 0 when no slot is free.
uint16_t AddOpenHandle(uint32_t number) {
  if (uint16_t slot = FindOpenHandle(number)) return slot;
  for (uint16_t i = 1; i < kOpenHandleSlots; ++i) {
    if (OpenHandleTable[i] == 0) {
      OpenHandleTable[i] = number;
      return i;
    }
  }
  return 0;
}

uint16_t RemoveOpenHandle(uint32_t number) {
  uint16_t slot = FindOpenHandle(number);
  OpenHandleTable[slot] = 0;  // slot 0 absorbs a number that is in no slot
  return slot;
}

uint32_t SleepMs(uint32_t milliseconds) { return ProcBlock(gCurrentPacket, milliseconds, 0); }

// Fetches the flag's address once and caches it; a failed query returns 0 and is tried again on
// the next call. A return of 1 means the flag could be looked up, not that a yield took place.
uint16_t YieldIfRequested() {
  if (gYieldFlagPtr == 0) {
    uint32_t far = 0;
    if (GetDOSVar(DOSVAR_YIELD_FLAG, &far) != 0) return 0;
    gYieldFlagPtr = far;
  }
  uint8_t* flag = cpu_far(gYieldFlagPtr, 1);
  if (flag && *flag) Yield();
  return 1;
}

}  // namespace drv

// The image is static and constant, so the caller has nothing to release.
STELO_EXPORT const DriverImage* DriverImageQuery(void) { return &drv::kImage; }
