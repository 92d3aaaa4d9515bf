// The driver frame: request dispatch, open-handle bookkeeping, start-up
// parameters and the small waiting routines the hardware code uses.
#pragma once
#include <cstdint>

namespace drv {

// ---- Frame state ----
extern uint32_t gCurrentPacket;   // far pointer to the request being served
extern uint16_t gStartupFlag;     // 1 while the init request runs
extern uint16_t gOpenCount;
constexpr unsigned kOpenHandleSlots = 20;
extern uint32_t OpenHandleTable[kOpenHandleSlots];
extern uint32_t gYieldFlagPtr;    // far pointer to the kernel's yield flag, 0 until fetched

// ---- Start-up parameters ----
extern uint16_t gDeviceNumber;
extern uint16_t gInterruptLevel;
extern uint16_t gPortBase;
extern uint16_t gDmaChannel;
extern uint32_t gMemoryAddress;
constexpr unsigned kIniNameSize = 200;
constexpr unsigned kDriverTextSize = 40;
extern char gIniName[kIniNameSize];
extern char gDriverText[kDriverTextSize];
extern uint16_t gForceInstall;
extern uint16_t gHardwarePresent;
extern uint16_t gFlatSelector;     // the kernel's flat data selector
extern uint16_t gHeaderSelector;   // reserved for the stream interface's buffer headers
extern uint32_t gBoardWindow;      // far pointer selector:0 of the board's memory window
extern uint32_t gInfoSeg;          // far pointer to the global information segment

// The data segment; the device header stands at its start.
constexpr unsigned kDataSegmentSize = 0x0400;
extern uint8_t gDataSegment[kDataSegmentSize];

uint16_t DispatchRequest(uint32_t packetFar);
uint16_t InitDriver(uint32_t packetFar);

uint16_t AddOpenHandle(uint32_t number);
uint16_t FindOpenHandle(uint32_t number);
uint16_t IsOpenHandle(uint32_t number);
uint16_t RemoveOpenHandle(uint32_t number);

uint32_t SleepMs(uint32_t milliseconds);
uint16_t YieldIfRequested();

// Status words.
enum : uint16_t {
  ST_DONE = 0x0100,
  ST_NOT_ACCESSIBLE = 0x8101,
  ST_OUTSIDE = 0x8102,
  ST_REFUSED = 0x8103,
  ST_UNSUPPORTED = 0x8104,
  ST_SIGNAL = 0x810A,
  ST_NO_SIGNAL = 0x810B,
  ST_TELETEXT_LENGTH = 0x810C,
};

// Implemented by the request and hardware code.
void ApplyAllSettings();
uint16_t HandleGenericIoctl(uint32_t packetFar);
void SetMonitor(uint16_t on);
uint32_t IdcEntry(uint32_t packetFar);
void TimerTick();

}  // namespace drv
