// The kernel's driver services, called by number through the entry point
// that the init request handed over.
#pragma once
#include <cstdint>

#include "platform/devhlp.h"

namespace drv {

extern uint32_t gDevHlp;  // far entry point of the driver services

// Each returns 0 on success, else the kernel's error.
uint32_t DevHelp(DevHlpRegs& r);
uint32_t AllocGDTSelector(uint16_t* selector);
uint32_t PhysToGDTSelector(uint32_t physical, uint32_t length, uint16_t selector);
uint32_t GetDescInfo(uint16_t selector, uint8_t* access, uint32_t* v1, uint32_t* v2);
// type 0 read, 1 read and write
uint32_t VerifyAccess(uint32_t far, uint32_t length, uint32_t type);
uint32_t SetIRQ(uint16_t level, uint16_t handlerOffset, uint16_t shared);
uint32_t UnSetIRQ(uint16_t level);
uint32_t EOI(uint16_t level);
uint32_t ProcBlock(uint32_t eventId, uint32_t timeoutMs, uint16_t interruptible);
uint32_t ProcRun(uint32_t eventId);
uint32_t GetDOSVar(uint16_t variable, uint32_t* far);
uint32_t Yield();
uint32_t TickCount(uint16_t handlerOffset, uint16_t ticks);
uint32_t ResetTimer(uint16_t handlerOffset);
uint32_t VirtToLin(uint32_t far, uint32_t* linear);
uint32_t VMLock(uint32_t linear, uint32_t length, uint32_t flags, uint32_t lockHandle);
uint32_t VMProcessToGlobal(uint32_t linear, uint32_t length, uint32_t flags, uint32_t* global);
uint32_t VMFree(uint32_t global);
uint32_t VMUnlock(uint32_t lockHandle);
uint32_t FreeGDTSelector(uint16_t selector);

// Code offsets of the driver's entry points (the implementer's layout).
enum : uint16_t {
  kStrategyOffset = 0x0010,
  kIdcOffset = 0x0020,
  kInterruptOffset = 0x0030,
  kTimerOffset = 0x0040,
};

}  // namespace drv
