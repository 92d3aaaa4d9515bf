/*
 * Loads drivers, runs their code and answers the services they ask for. Loading finds the driver's
 * image, gives it code and data selectors and sends an init request through the kernel; the status
 * and end offsets that come back decide whether it counts as installed. Driver code is entered
 * through one method, which makes that driver the running one, and the service dispatcher reads
 * this to know whose interrupt, timer or selector list to change. Timer ticks come from the
 * machine's clock, pass through the kernel and enter the driver the same way.
 */
#include "host/devkit/drivers.h"

#include <cstdio>
#include <cstring>

#include "host/base/machine_base.h"
#include "host/kernel/files.h"
#include "host/kernel/kernel.h"
#include "stelo/bytes.h"

namespace stelo {

std::string DeviceDriver::deviceName() const {
  if (!image || image->dataSize < DH_SIZE) return {};
  // The length is fixed at 8, so zeros among the bytes stay in the string; findDevice trims the
  // padding.
  return std::string(reinterpret_cast<const char*>(image->data + DH_NAME), 8);
}
uint16_t DeviceDriver::strategy(uint32_t packetFar) { return model_.strategyAt(*this, packetFar); }
uint16_t DeviceDriver::attribute() const { return image ? get16(image->data + DH_ATTRIBUTE) : 0; }
uint32_t DeviceDriver::capabilities() const { return image ? get32(image->data + DH_CAPABILITIES) : 0; }
DriverCodeFn DeviceDriver::code(uint16_t offset) const {
  if (!image) return nullptr;
  // Offsets must match exactly: with entries at 0x10 and 0x20, asking for 0x11 finds nothing.
  for (uint32_t i = 0; i < image->codeCount; ++i)
    if (image->code[i].offset == offset) return image->code[i].fn;
  return nullptr;
}

DriverModel::DriverModel(MachineBase& m, Kernel& kernel) : m_(m), k_(kernel) {
  // The cast checks nothing, so whoever calls this far pointer must pass a DevHlpRegs.
  devHlpFar_ =
      k_.registerFarCode([this](void* regs) { return devHlp(*static_cast<DevHlpRegs*>(regs)); });
  k_.setDriverDevices(this);
}

DriverModel::~DriverModel() {
  // Withdraws only its own registration, so another model registered since then stays in place.
  if (k_.driverDevices() == this) k_.setDriverDevices(nullptr);
}

uint32_t DriverModel::call(DeviceDriver& d, uint16_t offset, uint32_t argument) {
  DriverCodeFn fn = d.code(offset);
  // The 0 returned here can also be a handler's own result; the log line is what tells them apart.
  if (!fn) {
    m_.log().add("kernel", "driver has no code at offset " + std::to_string(offset));
    return 0;
  }
  // Calls can nest: ProcBlock advances the clock from inside a driver, and a timer falling due
  // there may enter driver code again. Restoring the previous driver, rather than clearing the
  // field, lets the outer one go on asking for services.
  DeviceDriver* prev = running_;
  running_ = &d;
  // The driver's code works its own machine, also on a thread whose platform
  // calls would otherwise reach another one (the newest machine alive).
  MachineBase::OwnScope own(m_);
  // Built after own and so destroyed before it: the old call context is put back while the
  // thread's machine is still m_.
  DriverCallScope scope(m_, k_);
  uint32_t r = fn(argument);
  running_ = prev;
  return r;
}

uint16_t DriverModel::strategyAt(DeviceDriver& d, uint32_t packetFar) {
  call(d, get16(d.image->data + DH_STRATEGY), packetFar);
  // The driver answers in the packet, not by its return value, so the status is read after the
  // call. A packet address that does not resolve gives 0, a status without STATUS_DONE.
  uint8_t* pkt = k_.memory().resolve(FAR_SEL(packetFar), FAR_OFF(packetFar), RP_HEADER_SIZE);
  return pkt ? get16(pkt + RP_STATUS) : 0;
}

uint16_t DriverModel::strategy(DeviceDriver& d, std::vector<uint8_t>& packet) {
  return k_.sendRequest(d, packet);
}

DeviceDriver* DriverModel::findDevice(std::string_view name) {
  std::string want(name);
  while (!want.empty() && want.back() == ' ') want.pop_back();
  for (auto& d : drivers_) {
    if (!d->installed) continue;
    // Padding is cut from both sides of the comparison, so "com1" finds a header name of "COM1"
    // and four blanks. Of several installed drivers with one name, the first loaded wins.
    std::string n = d->deviceName();
    while (!n.empty() && (n.back() == ' ' || n.back() == 0)) n.pop_back();
    if (equalsNoCase(n, want)) return d.get();
  }
  return nullptr;
}

DeviceDriver* DriverModel::load(std::string_view configLine) {
  auto drv = std::make_unique<DeviceDriver>(*this);
  std::string line(configLine);
  size_t start = line.find_first_not_of(" \t");
  // On a blank line start becomes the length, which substr accepts, so both strings come out empty
  // and the load ends as a missing file.
  if (start == std::string::npos) start = line.size();
  size_t end = line.find_first_of(" \t", start);
  drv->fileName = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
  // The argument text begins with the file name itself: "X.SYS /a" gives the name "X.SYS" and the
  // arguments "X.SYS /a".
  drv->arguments = line.substr(start);
  Kernel& k = k_;
  Memory& mem = k.memory();
  DeviceDriver* d = drv.get();
  // The list owns the driver before anything can fail, so the pointer returned stays valid on the
  // error paths too, and growth of the vector does not move the driver. drv is empty from here on;
  // d is used instead.
  drivers_.push_back(std::move(drv));
  m_.log().add("kernel", "DEVICE=" + line);

  if (d->fileName.empty() || k.loadModuleInstance(d->fileName, d->module) != NO_ERROR) {
    m_.log().add("kernel", "driver file not found: " + d->fileName);
    return d;
  }
  auto query = reinterpret_cast<DriverImageQueryFn>(k.symbol(d->module, STELO_DRIVER_IMAGE_SYMBOL));
  d->image = query ? query() : nullptr;
  if (!d->image || d->image->dataSize < DH_SIZE) {
    m_.log().add("kernel", "not a driver: " + d->fileName);
    // Dropped because attribute, capabilities and code test only for a null image and would
    // otherwise read one too short for a header.
    d->image = nullptr;
    return d;
  }
  // Code and data segments.
  d->codeSel = mem.allocGdtSelector();
  // The host pointer is null because the code runs as host functions found by offset. The limit is
  // the last valid offset, hence the size less one.
  mem.setDescriptor(d->codeSel, {nullptr, 0x00100000, d->image->codeSize - 1,
                                 Memory::kPresent | Memory::kSegment | Memory::kCode, false});
  d->dataSel = mem.allocGdtSelector();
  uint32_t dataLinear = mem.mapExternal(d->image->data, d->image->dataSize);
  // The descriptor points at the image's own bytes, not at a copy; the header reads above use the
  // same bytes.
  mem.setDescriptor(d->dataSel, {d->image->data, dataLinear, d->image->dataSize - 1, Memory::kData, false});

  // The init request, with the argument text in kernel memory.
  KernelBuffer args = kernelBuffer(uint32_t(d->arguments.size() + 1));
  std::memcpy(mem.at(args.linear, uint32_t(d->arguments.size() + 1)), d->arguments.c_str(),
              d->arguments.size() + 1);
  std::vector<uint8_t> pkt(RP_INIT_SIZE, 0);
  pkt[RP_LENGTH] = RP_INIT_SIZE;
  pkt[RP_COMMAND] = CMD_INIT;
  put32(pkt.data() + RP_INIT_DEVHLP, devHlpFar_);
  put32(pkt.data() + RP_INIT_ARGS, args.far());
  uint16_t status = strategy(*d, pkt);
  // The argument text lasts only for the init request; a driver that needs it later must copy it
  // during init.
  releaseBuffer(args);
  d->codeEnd = get16(pkt.data() + RP_INIT_CODE_END);
  d->dataEnd = get16(pkt.data() + RP_INIT_DATA_END);
  // Done without error is not enough: a driver that answers with both end offsets 0 asks to keep
  // nothing and counts as not installed.
  d->installed = (status & STATUS_DONE) && !(status & STATUS_ERROR) && (d->codeEnd || d->dataEnd);
  char text[128];
  std::snprintf(text, sizeof text, "init status=0x%04X code end=0x%04X data end=0x%04X", status,
                d->codeEnd, d->dataEnd);
  m_.log().add("kernel", text);
  if (!d->installed) {
    // The kernel keeps nothing of a driver that did not install.
    if (d->timerId) m_.clock().remove(d->timerId);
    d->timerId = 0;
  }
  return d;
}

namespace {
// The service's fault name, "devhlp." and its name (kDevHlpPrefix skips to it).
constexpr size_t kDevHlpPrefix = 7;
// DEVHLP(EOI) becomes the case DevHlp_EOI returning "devhlp.EOI", so label, fault name and logged
// name cannot drift apart.
#define DEVHLP(name) \
  case DevHlp_##name: return "devhlp." #name
const char* devHlpFaultName(uint32_t f) {
  switch (f) {
    DEVHLP(AllocGDTSelector);
    DEVHLP(PhysToGDTSelector);
    DEVHLP(GetDescInfo);
    DEVHLP(VerifyAccess);
    DEVHLP(SetIRQ);
    DEVHLP(EOI);
    DEVHLP(ProcBlock);
    DEVHLP(ProcRun);
    DEVHLP(GetDOSVar);
    DEVHLP(Yield);
    DEVHLP(TickCount);
    DEVHLP(ResetTimer);
    DEVHLP(VirtToLin);
    DEVHLP(VMLock);
    DEVHLP(VMProcessToGlobal);
    DEVHLP(VMFree);
    DEVHLP(VMUnlock);
    DEVHLP(UnSetIRQ);
    DEVHLP(FreeGDTSelector);
  }
  return "devhlp.unknown";
}
#undef DEVHLP
}  // namespace

void DriverModel::timerTick(DeviceDriver& d, uint16_t handler) {
  DeviceDriver* driver = &d;
  // The callback holds a bare pointer, so the driver must still exist when the kernel runs it.
  k_.raiseTimer([driver, handler] { driver->model().call(*driver, handler, 0); });
}

uint32_t DriverModel::devHlp(DevHlpRegs& r) {
  const char* faultName = devHlpFaultName(r.function);
  const char* name = faultName + kDevHlpPrefix;
  uint32_t rc = m_.faults().check(faultName);
  Memory& mem = k_.memory();
  DeviceDriver* d = running_;
  // Cleared before the service runs, so a failed or faulted call leaves zeros here and not the
  // caller's old values.
  r.r0 = r.r1 = r.r2 = 0;
  if (!rc) {
    switch (r.function) {
      case DevHlp_AllocGDTSelector: {
        uint16_t s = mem.allocGdtSelector();
        if (!s) rc = ERROR_NOT_ENOUGH_MEMORY;
        r.r0 = s;
        if (s && d) d->selectors.push_back(s);
        break;
      }
      case DevHlp_FreeGDTSelector:
        if (!mem.descriptor(uint16_t(r.a))) rc = ERROR_INVALID_PARAMETER;
        else mem.freeSelector(uint16_t(r.a));
        if (d) std::erase(d->selectors, uint16_t(r.a));
        break;
      case DevHlp_PhysToGDTSelector: {
        // Over a device's window the selector reaches what the window shows.
        uint32_t offset = 0;
        // A length of 0 leaves both pointers null and is refused, which also keeps the limit r.b -
        // 1 from wrapping. A length of 0x1000 gives the limit 0xFFF.
        stelo::WindowView* view = r.b ? mem.window(r.a, r.b, &offset) : nullptr;
        uint8_t* host = r.b && !view ? mem.physical(r.a, r.b) : nullptr;
        if ((!host && !view) || !mem.descriptor(uint16_t(r.c))) {
          rc = ERROR_INVALID_PARAMETER;
        } else {
          Memory::Descriptor desc{host, r.a, r.b - 1, Memory::kData, false};
          desc.view = view;
          desc.viewOffset = offset;
          mem.setDescriptor(uint16_t(r.c), desc);
        }
        break;
      }
      case DevHlp_GetDescInfo: {
        const Memory::Descriptor* desc = mem.descriptor(uint16_t(r.a));
        if (!desc || !(desc->access & Memory::kPresent)) {
          rc = ERROR_INVALID_PARAMETER;
        } else {
          r.r0 = desc->access;
          r.r1 = desc->base;
          r.r2 = desc->limit + 1;  // the size; 0 for the whole 4 GiB
        }
        break;
      }
      case DevHlp_VerifyAccess: {
        // The request runs for the current program, which may reach only
        // memory of its own: its local descriptors and the tiles of its
        // blocks, never a selector of the system or of a driver.
        const Memory::Owner caller = mem.program();
        const Memory::Descriptor* desc = mem.descriptor(FAR_SEL(r.a));
        bool ok = desc && (desc->access & Memory::kPresent) && !(desc->access & Memory::kCode);
        // Added in 64 bits: offset 2 with length 0xFFFFFFFF ends at 0x100000000 and is refused,
        // where 32 bits would wrap to 0 and pass. A length of 0 has no last byte and skips the
        // test.
        if (ok && r.b && uint64_t(FAR_OFF(r.a)) + r.b - 1 > desc->limit) ok = false;
        if (ok && desc->tiled) {
          // A tile reaches the program's pages, whatever block made it: the
          // range must lie in one committed block of the caller, whose own
          // protection decides writing.
          const uint32_t linear = desc->base + FAR_OFF(r.a);
          if (r.b && !mem.at(linear, r.b)) ok = false;
          if (ok && mem.blockOwner(linear) != caller) ok = false;
          if (ok && r.c == 1 && mem.readOnly(linear)) ok = false;
        } else if (ok && (desc->owner != caller || desc->owner == Memory::kSystem)) {
          // A system selector is refused even when the caller is kSystem as well, a case the owner
          // comparison alone would let through.
          ok = false;
        } else if (ok && r.c == 1 && !(desc->access & Memory::kWritable)) {
          ok = false;
        }
        if (!ok) rc = ERROR_INVALID_ACCESS;
        break;
      }
      case DevHlp_SetIRQ:
        // Level 0 is refused because irq uses 0 for no interrupt, leaving 1 to 15.
        if (r.a > 15 || r.a == 0 || !d) rc = ERROR_INVALID_PARAMETER;
        else {
          d->irq = uint16_t(r.a);
          d->irqHandler = r.b;
        }
        break;
      case DevHlp_UnSetIRQ:
        if (!d || d->irq != r.a) rc = ERROR_INVALID_PARAMETER;
        else d->irq = 0;
        break;
      case DevHlp_EOI:
        break;
      case DevHlp_ProcBlock:
        // Nothing runs ProcRun for the driver's events here, so the block
        // lasts its time-out on the virtual clock.
        m_.clock().advanceMs(r.b);
        r.r0 = 1;
        break;
      case DevHlp_ProcRun:
        r.r0 = 0;
        break;
      case DevHlp_GetDOSVar:
        if (r.a != DOSVAR_YIELD_FLAG) rc = ERROR_INVALID_PARAMETER;
        else
          r.r0 = k_.yieldFlagFar();
        break;
      case DevHlp_Yield:
        break;
      case DevHlp_TickCount: {
        if (!d) {
          rc = ERROR_INVALID_PARAMETER;
          break;
        }
        uint32_t ticks = r.b ? r.b : 1;
        // Three ticks make 93750 microseconds. The product is 64-bit because from 137439 ticks on
        // it no longer fits in 32.
        uint64_t period = uint64_t(ticks) * kTickUs;
        uint16_t handler = uint16_t(r.a);
        // A driver has one timer at most. The same handler keeps its timer and only changes the
        // period; another handler replaces it.
        if (d->timerId && d->timerHandler == handler) {
          m_.clock().setPeriod(d->timerId, period);
        } else {
          if (d->timerId) m_.clock().remove(d->timerId);
          // Two words each, so that neither callback needs memory of its own.
          d->timerId =
              m_.clock().addPeriodic(period, [d, handler] { d->model().timerTick(*d, handler); });
        }
        d->timerHandler = handler;
        d->timerTicks = ticks;
        break;
      }
      case DevHlp_ResetTimer:
        if (!d || !d->timerId || d->timerHandler != r.a) rc = ERROR_INVALID_PARAMETER;
        else {
          m_.clock().remove(d->timerId);
          // The handler stays recorded, but the zero id decides: arming it again makes a new timer
          // instead of changing the removed one.
          d->timerId = 0;
        }
        break;
      case DevHlp_VirtToLin: {
        const Memory::Descriptor* desc = mem.descriptor(FAR_SEL(r.a));
        // In a flat segment the offset is already the linear address; otherwise a base of 0x20000
        // and offset 0x10 give 0x20010.
        if (!desc) rc = ERROR_INVALID_PARAMETER;
        else r.r0 = desc->flat ? FAR_OFF(r.a) : desc->base + FAR_OFF(r.a);
        break;
      }
      case DevHlp_VMLock:
        if (!mem.at(r.a, r.b)) rc = ERROR_INVALID_ACCESS;
        else if (r.d) {
          // The handle takes 12 bytes: address, length and a mark. Without a handle address the
          // service only checks the range.
          if (uint8_t* h = mem.at(r.d, 12)) {
            put32(h, r.a);
            put32(h + 4, r.b);
            put32(h + 8, 0x4C4F434Bu);
          } else {
            rc = ERROR_INVALID_PARAMETER;
          }
        }
        break;
      case DevHlp_VMProcessToGlobal:
        r.r0 = mem.alias(r.a, r.b);
        if (!r.r0) rc = ERROR_INVALID_ACCESS;
        break;
      case DevHlp_VMFree:
        if (!mem.unalias(r.a)) rc = ERROR_INVALID_PARAMETER;
        break;
      case DevHlp_VMUnlock: {
        uint8_t* h = mem.at(r.a, 12);
        // Clearing the mark is what makes a second unlock of the same handle fail; address and
        // length stay behind.
        if (!h || get32(h + 8) != 0x4C4F434Bu) rc = ERROR_INVALID_PARAMETER;
        else put32(h + 8, 0);
        break;
      }
      default:
        rc = ERROR_INVALID_FUNCTION;
    }
  }
  // Faulted, failed and successful calls all pass here; the text is formatted only while the log
  // records.
  if (m_.log().recording()) {
    char text[160];
    std::snprintf(text, sizeof text, "%s a=0x%X b=0x%X c=0x%X d=0x%X -> %u", name, r.a, r.b, r.c,
                  r.d, rc);
    m_.log().add("devhlp", text);
  }
  return rc;
}

}  // namespace stelo
