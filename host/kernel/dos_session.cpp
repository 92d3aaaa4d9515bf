// The kernel's calls about a program's session: its environment, console
// messages, time (sleeps, the speaker) and threads.
#include <string>

#include "host/kernel/dos_calls.h"
#include "host/kernel/threads.h"

using stelo::MachineBase;
using stelo::dos::fault;
using stelo::dos::K;
using stelo::dos::L;

extern "C" {

APIRET DosScanEnv(PCSZ name, PCSZ* value) {
  if (!name || !value) return ERROR_INVALID_PARAMETER;
  const char* v = K().env(name);
  if (!v) return ERROR_ENVVAR_NOT_FOUND;
  *value = v;
  return NO_ERROR;
}

APIRET DosPutMessage(HFILE file, ULONG length, const char* message) {
  if (file != 1 && file != 2) return DosWrite(file, message, length, nullptr);
  K().writeConsole(std::string_view(message, length));
  return NO_ERROR;
}

APIRET DosSleep(ULONG milliseconds) {
  MachineBase& m = MachineBase::current();
  // A thread the system started sleeps while the others run; any other
  // thread runs the clock out to the sleep's end itself.
  if (stelo::Threads* t = m.findService<stelo::Threads>(); t && t->currentTid() != 0)
    return t->sleep(milliseconds);
  m.clock().advanceToUs(m.clock().nowUs() + uint64_t(milliseconds) * 1000);
  return NO_ERROR;
}

APIRET DosCreateThread(TID* tid, PFNTHREAD fn, uintptr_t argument, ULONG flags, ULONG stackSize) {
  stelo::Threads* t = MachineBase::current().findService<stelo::Threads>();
  return t ? t->create(tid, fn, argument, flags, stackSize) : APIRET(ERROR_MAX_THRDS_REACHED);
}

APIRET DosResumeThread(TID tid) {
  stelo::Threads* t = MachineBase::current().findService<stelo::Threads>();
  return t ? t->resume(tid) : APIRET(ERROR_INVALID_THREADID);
}

APIRET DosWaitThread(TID* tid, ULONG option) {
  stelo::Threads* t = MachineBase::current().findService<stelo::Threads>();
  return t ? t->wait(tid, option) : APIRET(ERROR_INVALID_THREADID);
}

APIRET DosBeep(ULONG frequency, ULONG duration) {
  // As the platform's call returns only when the tone has ended, a beep
  // takes its duration on the virtual clock.
  if (APIRET rc = fault("kernel.DosBeep")) return rc;
  L().add("kernel", "DosBeep " + std::to_string(frequency) + " " + std::to_string(duration));
  return DosSleep(duration);
}

}  // extern "C"
