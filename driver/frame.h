// The driver frame: request dispatch, open-handle bookkeeping, start-up
// parameters and the small waiting routines the hardware code uses.
#pragma once
#include <cstdint>

#include "platform/vca.h"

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
// The start-up parameters and settings at their defaults (the banner's
// texts among them).
void SetStartupDefaults();
// The settings part of start-up: the configuration line's arguments (such
// as "/F=C:\ZEPHTV\SOLST.INI"), then the initialisation file they name,
// each checked and put in range as the driver needs them.
void ReadStartupSettings(const char* args);

uint16_t AddOpenHandle(uint32_t number);
uint16_t FindOpenHandle(uint32_t number);
uint16_t IsOpenHandle(uint32_t number);
uint16_t RemoveOpenHandle(uint32_t number);

uint32_t SleepMs(uint32_t milliseconds);
uint16_t YieldIfRequested();

// Status words (the protocol's, platform/vca.h).
enum : uint16_t {
  ST_DONE = VCA_ST_DONE,
  ST_NOT_ACCESSIBLE = VCA_ST_NOT_ACCESSIBLE,
  ST_OUTSIDE = VCA_ST_OUTSIDE,
  ST_REFUSED = VCA_ST_REFUSED,
  ST_UNSUPPORTED = VCA_ST_UNSUPPORTED,
  ST_SIGNAL = VCA_ST_SIGNAL,
  ST_NO_SIGNAL = VCA_ST_NO_SIGNAL,
  ST_TELETEXT_LENGTH = VCA_ST_TELETEXT_LENGTH,
};

// Implemented by the request and hardware code.
void ApplyAllSettings();
uint16_t HandleGenericIoctl(uint32_t packetFar);
void SetMonitor(uint16_t on);
uint32_t IdcEntry(uint32_t packetFar);
void TimerTick();

}  // namespace drv
