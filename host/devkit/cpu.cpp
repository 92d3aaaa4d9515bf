// The processor operations a 16-bit driver performs itself.
#include "host/base/machine_base.h"
#include "host/devkit/drivers.h"
#include "host/hw/portbus.h"
#include "host/kernel/kernel.h"
#include "platform/devhlp.h"

using stelo::DriverModel;
using stelo::Kernel;
using stelo::MachineBase;
using stelo::PortBus;

namespace stelo {
namespace {
// The driver call running on this thread (the library is loaded with the
// program, so the variable sits at a fixed offset from the thread pointer).
__attribute__((tls_model("initial-exec"))) thread_local DriverCallContext tDriverCall;
}  // namespace

// Made once the thread's current machine is m (DriverModel::call).
DriverCallScope::DriverCallScope(MachineBase& m, Kernel& kernel)
    : previous_(tDriverCall), previousContext_(MachineBase::callContext()) {
  tDriverCall = {&kernel, m.findService<PortBus>()};
  MachineBase::setCallContext(&tDriverCall);
}
DriverCallScope::~DriverCallScope() {
  tDriverCall = previous_;
  MachineBase::setCallContext(previousContext_);
}

}  // namespace stelo

namespace {
using stelo::tDriverCall;

// Within a driver call, while the thread's machine is still the call's, what
// the call found (the thread's call context is then the driver call's).
bool inDriverCall() { return MachineBase::callContext() == &tDriverCall; }
Kernel& K() {
  return inDriverCall() ? *tDriverCall.kernel : MachineBase::current().service<Kernel>();
}
PortBus& ports() {
  return inDriverCall() && tDriverCall.ports ? *tDriverCall.ports
                                             : MachineBase::current().service<PortBus>();
}
}  // namespace

extern "C" {

uint8_t cpu_inb(uint16_t port) { return ports().in(port); }
void cpu_outb(uint16_t port, uint8_t value) { ports().out(port, value); }
uint32_t cpu_cli(void) { return K().cli(); }
void cpu_restore_flags(uint32_t flags) { K().restoreFlags(flags); }

uint8_t* cpu_far(uint32_t far, uint32_t length) {
  return K().memory().resolve(FAR_SEL(far), FAR_OFF(far), length);
}
uint8_t* cpu_far32(uint16_t selector, uint32_t offset, uint32_t length) {
  return K().memory().resolve(selector, offset, length);
}
uint32_t cpu_far_call(uint32_t far, void* argument) { return K().farCall(far, argument); }
int cpu_lsl(uint16_t selector, uint32_t* limit) {
  MachineBase& m = MachineBase::current();
  if (m.faults().check("cpu.lsl")) return 0;
  const stelo::Memory::Descriptor* d = m.service<Kernel>().memory().descriptor(selector);
  if (!d || !(d->access & stelo::Memory::kPresent)) return 0;
  if (limit) *limit = d->limit;
  return 1;
}
uint16_t cpu_cs(void) {
  stelo::DeviceDriver* d = MachineBase::current().service<DriverModel>().running();
  return d ? d->codeSel : 0;
}
uint16_t cpu_ds(void) {
  stelo::DeviceDriver* d = MachineBase::current().service<DriverModel>().running();
  return d ? d->dataSel : 0;
}

uint32_t DosGetInfoSeg(uint16_t* globalSelector, uint16_t* localSelector) {
  MachineBase& m = MachineBase::current();
  if (uint32_t rc = m.faults().check("kernel.DosGetInfoSeg")) return rc;
  if (globalSelector) *globalSelector = m.service<Kernel>().infoSegSelector();
  if (localSelector) *localSelector = 0;
  return 0;
}

}  // extern "C"
