/*
 * Wraps the kernel's driver services as plain functions. The wrappers hand their arguments to
 * call(), which packs them with the service number into a register block and has DevHelp far-call
 * the entry point in gDevHlp. Results come back in that same block, so a wrapper with an output
 * passes one in to be filled. gDevHlp starts as 0 and must be set before any service is called.
 */
#include "services.h"

namespace drv {

uint32_t gDevHlp = 0;

uint32_t DevHelp(DevHlpRegs& r) { return cpu_far_call(gDevHlp, &r); }

namespace {
// The block is copied to out even when the service fails, so a wrapper has to decide for itself
// whether its outputs mean anything.
uint32_t call(uint32_t fn, uint32_t a = 0, uint32_t b = 0, uint32_t c = 0, uint32_t d = 0,
              DevHlpRegs* out = nullptr) {
  DevHlpRegs r{fn, a, b, c, d, 0, 0, 0};
  uint32_t rc = DevHelp(r);
  if (out) *out = r;
  return rc;
}
}  // namespace

uint32_t AllocGDTSelector(uint16_t* selector) {
  DevHlpRegs r;
  uint32_t rc = call(DevHlp_AllocGDTSelector, 1, 0, 0, 0, &r);
  *selector = rc ? 0 : uint16_t(r.r0);
  return rc;
}
uint32_t FreeGDTSelector(uint16_t selector) { return call(DevHlp_FreeGDTSelector, selector); }
uint32_t PhysToGDTSelector(uint32_t physical, uint32_t length, uint16_t selector) {
  return call(DevHlp_PhysToGDTSelector, physical, length, selector);
}
// The three outputs are written whatever the return code, so they may be used only after a 0
// return.
uint32_t GetDescInfo(uint16_t selector, uint8_t* access, uint32_t* v1, uint32_t* v2) {
  DevHlpRegs r;
  uint32_t rc = call(DevHlp_GetDescInfo, selector, 0, 0, 0, &r);
  *access = uint8_t(r.r0);
  *v1 = r.r1;
  *v2 = r.r2;
  return rc;
}
uint32_t VerifyAccess(uint32_t far, uint32_t length, uint32_t type) {
  return call(DevHlp_VerifyAccess, far, length, type);
}
uint32_t SetIRQ(uint16_t level, uint16_t handlerOffset, uint16_t shared) {
  return call(DevHlp_SetIRQ, level, handlerOffset, shared);
}
uint32_t UnSetIRQ(uint16_t level) { return call(DevHlp_UnSetIRQ, level); }
uint32_t EOI(uint16_t level) { return call(DevHlp_EOI, level); }
// Folds two codes into one: a failed call gives its own error, otherwise the block's r0 is
// returned, so 0 means that both were 0.
uint32_t ProcBlock(uint32_t eventId, uint32_t timeoutMs, uint16_t interruptible) {
  DevHlpRegs r;
  uint32_t rc = call(DevHlp_ProcBlock, eventId, timeoutMs, interruptible, 0, &r);
  return rc ? rc : r.r0;
}
uint32_t ProcRun(uint32_t eventId) { return call(DevHlp_ProcRun, eventId); }
uint32_t GetDOSVar(uint16_t variable, uint32_t* far) {
  DevHlpRegs r;
  uint32_t rc = call(DevHlp_GetDOSVar, variable, 0, 0, 0, &r);
  *far = rc ? 0 : r.r0;
  return rc;
}
uint32_t Yield() { return call(DevHlp_Yield); }
uint32_t TickCount(uint16_t handlerOffset, uint16_t ticks) {
  return call(DevHlp_TickCount, handlerOffset, ticks);
}
uint32_t ResetTimer(uint16_t handlerOffset) { return call(DevHlp_ResetTimer, handlerOffset); }
uint32_t VirtToLin(uint32_t far, uint32_t* linear) {
  DevHlpRegs r;
  uint32_t rc = call(DevHlp_VirtToLin, far, 0, 0, 0, &r);
  *linear = r.r0;
  return rc;
}
uint32_t VMLock(uint32_t linear, uint32_t length, uint32_t flags, uint32_t lockHandle) {
  return call(DevHlp_VMLock, linear, length, flags, lockHandle);
}
uint32_t VMProcessToGlobal(uint32_t linear, uint32_t length, uint32_t flags, uint32_t* global) {
  DevHlpRegs r;
  uint32_t rc = call(DevHlp_VMProcessToGlobal, linear, length, flags, 0, &r);
  *global = r.r0;
  return rc;
}
uint32_t VMFree(uint32_t global) { return call(DevHlp_VMFree, global); }
uint32_t VMUnlock(uint32_t lockHandle) { return call(DevHlp_VMUnlock, lockHandle); }

}  // namespace drv
