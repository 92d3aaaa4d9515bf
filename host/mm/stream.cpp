/*
 * Drives a capture driver through its inter-driver entry and takes the frames it hands back.
 * open() finds the driver behind a device name; each command then goes through call(), which
 * builds a packet in kernel memory, enters the driver and copies the packet back for its reply.
 * Registration hands the driver a far address that leads to report(), so a report can arrive while
 * a command is still under way. report() lists filled buffers, and run() advances the clock and
 * queues them again. Open and register first: later commands use the driver and stream handle
 * stored there.
 */
#include "host/mm/stream.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "host/base/machine_base.h"
#include "host/devkit/drivers.h"
#include "host/kernel/kernel.h"
#include "platform/dos.h"
#include "stelo/bytes.h"

namespace stelo {

StreamHandler::StreamHandler(MachineBase& m) : m_(m) {
  // The registered code captures this object, so the handler must stay at one address and be
  // unregistered before it dies.
  reportFar_ =
      m.service<Kernel>().registerFarCode([this](void* argument) { return report(argument); });
}

StreamHandler::~StreamHandler() {
  if (abandoned_) return;
  // The device is closed while the packet, the report entry and the stream buffers still exist,
  // because the driver may hold their addresses until then.
  close();
  if (packetLinear_) m_.service<DriverModel>().releaseBuffer({packetLinear_, packetSel_});
  m_.service<Kernel>().unregisterFarCode(reportFar_);
  for (auto& [linear, size] : owned_) m_.service<Kernel>().memory().free(linear);
}

uint32_t StreamHandler::open(const std::string& deviceName) {
  // The device is opened in this handler's machine, whichever the thread's is.
  MachineBase::OwnScope own(m_);
  close();
  HFILE h = 0;
  ULONG action = 0;
  APIRET rc = DosOpen(deviceName.c_str(), &h, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                      OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE, nullptr);
  if (rc) return rc;
  Kernel::DeviceHandle* k = m_.service<Kernel>().handleOf<Kernel::DeviceHandle>(h);
  // The stream interface is a loaded driver's inter-driver entry.
  DeviceDriver* driver = k ? dynamic_cast<DeviceDriver*>(k->driver) : nullptr;
  // A handle that belongs to no loaded driver is closed again here, and file_, driver_ and sfn_
  // are set only once the driver is known.
  if (!driver) {
    DosClose(h);
    return ERROR_INVALID_HANDLE;
  }
  file_ = h;
  driver_ = driver;
  sfn_ = k->sfn;
  return 0;
}

void StreamHandler::close() {
  MachineBase::OwnScope own(m_);
  // Clearing file_ makes a second close do nothing, which open() and the destructor rely on.
  // driver_ and sfn_ keep their values until another open succeeds.
  if (file_) DosClose(file_);
  file_ = 0;
}

uint32_t StreamHandler::call(uint32_t cmd, std::span<const Field> fields,
                             std::span<const Field> written) {
  if (!driver_ || !driver_->image) return ERROR_INVALID_HANDLE;
  DriverModel& dm = m_.service<DriverModel>();
  // One packet serves every command; a command the driver's report makes
  // while another is under way gets a packet of its own.
  const bool nested = packetInUse_;
  if (!nested && !packetLinear_) {
    const DriverModel::KernelBuffer made = dm.kernelBuffer(kPacketSize);
    packetLinear_ = made.linear;
    packetSel_ = made.sel;
  }
  const DriverModel::KernelBuffer b =
      nested ? dm.kernelBuffer(kPacketSize) : DriverModel::KernelBuffer{packetLinear_, packetSel_};
  uint8_t* p = b.linear ? m_.service<Kernel>().memory().at(b.linear, kPacketSize) : nullptr;
  if (!p) {
    if (nested) dm.releaseBuffer(b);
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  packetInUse_ = true;
  // Junk goes in before the command and its fields, so a field the caller did not list reaches the
  // driver as junk instead of a plausible zero.
  std::memset(p, junk, kPacketSize);
  put32(p + VCA_SP_COMMAND, cmd);
  for (auto& [offset, value] : fields)
    if (offset + 4 <= kPacketSize) put32(p + offset, value);
  std::array<uint8_t, kPacketSize> before;
  std::memcpy(before.data(), p, kPacketSize);
  // The entry's offset is read from the driver's own header in its image. The driver may call
  // report() before this returns.
  uint32_t rc = dm.call(*driver_, get16(driver_->image->data + DH_IDC), b.far());
  // A nested call leaves the flag set because the outer command still owns the shared packet; the
  // outer call clears it.
  packetInUse_ = nested;
  packet_.assign(p, p + kPacketSize);
  // Bytes the command may write are not junk the driver must leave alone.
  std::array<bool, kPacketSize> mayChange{};
  for (auto& [offset, length] : written)
    for (uint32_t i = offset; i < offset + length && i < kPacketSize; ++i) mayChange[i] = true;
  for (auto& [offset, value] : fields)
    for (uint32_t i = offset; i < offset + 4 && i < kPacketSize; ++i) mayChange[i] = true;
  // The first four bytes are not compared. Elsewhere a byte counts when it changed and lies in
  // neither a filled field nor a range the command may write.
  for (uint32_t i = 4; i < kPacketSize; ++i)
    if (!mayChange[i] && packet_[i] != before[i]) ++junkWrites_;
  if (nested) dm.releaseBuffer(b);
  if (m_.log().recording()) {
    char text[64];
    std::snprintf(text, sizeof text, "command %u -> %u", cmd, rc);
    m_.log().add("stream", text);
  }
  return rc;
}

uint32_t StreamHandler::command(uint32_t cmd, std::vector<std::pair<uint32_t, uint32_t>> fields) {
  // An arbitrary command may write the time fields and the whole reply range, so changes there are
  // not counted as junk writes.
  const Field written[] = {{VCA_SP_TIME, 8},
                           {VCA_SP_BUFFER_SIZE, VCA_SP_REPLY_END - VCA_SP_BUFFER_SIZE}};
  return call(cmd, fields, written);
}

uint32_t StreamHandler::registerWithSfn(uint32_t h, uint32_t sfn, uint32_t streamOp) {
  // The handle is stored even if registration fails. The reply values below change only on
  // success, so a failure keeps the earlier ones.
  handle = h;
  const Field fields[] = {{VCA_SP_HANDLE, h},
                          {VCA_SP_SFN, sfn},
                          {VCA_SP_REPORT_ENTRY, reportFar_},
                          {VCA_SP_STREAM_OP, streamOp}};
  const Field written[] = {{VCA_SP_BUFFER_SIZE, VCA_SP_REPLY_END - VCA_SP_BUFFER_SIZE}};
  uint32_t rc = call(REGISTER, fields, written);
  if (rc == 0) {
    bufferSize_ = get32(packet_.data() + VCA_SP_BUFFER_SIZE);
    bufferCount_ = get32(packet_.data() + VCA_SP_BUFFER_COUNT);
    addressKind_ = get32(packet_.data() + VCA_SP_ADDRESS_KIND);
  }
  return rc;
}

uint32_t StreamHandler::registerStream(uint32_t h, uint32_t streamOp) {
  return registerWithSfn(h, sfn_, streamOp);
}

uint32_t StreamHandler::setup(uint32_t startMs, uint32_t* flags) {
  DriverModel& dm = m_.service<DriverModel>();
  DriverModel::KernelBuffer params = dm.kernelBuffer(16);
  uint8_t* q = m_.service<Kernel>().memory().at(params.linear, 16);
  if (!q) return ERROR_NOT_ENOUGH_MEMORY;
  std::memset(q, junk, 16);
  // The 16-byte block holds the start time at 0 and the driver's flags at 4; bytes 8 to 15 must
  // stay junk. Flags the driver leaves alone read back as junk, 0xA5A5A5A5 by default.
  put32(q, startMs);
  const Field fields[] = {{VCA_SP_HANDLE, handle}, {VCA_SP_SETUP_PARAMS, params.far()}};
  uint32_t rc = call(SETUP, fields, {});
  for (uint32_t i = 8; i < 16; ++i)
    if (q[i] != junk) ++junkWrites_;
  if (flags) *flags = get32(q + 4);
  dm.releaseBuffer(params);
  return rc;
}

uint32_t StreamHandler::read(uint32_t linear, uint32_t length) {
  const Field fields[] = {
      {VCA_SP_HANDLE, handle}, {VCA_SP_BUFFER, linear}, {VCA_SP_LENGTH, length}};
  return call(READ, fields, {});
}

uint32_t StreamHandler::write() {
  const Field fields[] = {{VCA_SP_HANDLE, handle}};
  return call(WRITE, fields, {});
}

uint32_t StreamHandler::status(uint32_t* streamTime) {
  const Field fields[] = {{VCA_SP_HANDLE, handle}};
  const Field written[] = {{VCA_SP_TIME, 8}};
  uint32_t rc = call(STATUS, fields, written);
  // The reply holds a far pointer to the time, not the time itself. An unreachable pointer or a
  // length other than 4 gives 0xFFFFFFFF; a failed command leaves the caller's variable alone.
  if (rc == 0 && streamTime) {
    uint32_t far = get32(packet_.data() + VCA_SP_TIME);
    uint32_t length = get32(packet_.data() + VCA_SP_TIME_LENGTH);
    const uint8_t* t = m_.service<Kernel>().memory().resolve(FAR_SEL(far), FAR_OFF(far), 4);
    *streamTime = t && length == 4 ? get32(t) : 0xFFFFFFFFu;
  }
  return rc;
}

uint32_t StreamHandler::control(uint32_t sub) {
  const Field fields[] = {{VCA_SP_HANDLE, handle}, {VCA_SP_CONTROL, sub}};
  return call(CONTROL, fields, {});
}

uint32_t StreamHandler::deregister() {
  const Field fields[] = {{VCA_SP_HANDLE, handle}};
  return call(DEREGISTER, fields, {});
}

uint32_t StreamHandler::allocBuffer(uint32_t size) {
  uint32_t linear = m_.service<Kernel>().memory().alloc(size, nullptr);
  if (linear) {
    std::memset(m_.service<Kernel>().memory().at(linear, size), 0, size);
    // The recorded size lets report() requeue the buffer at full length, and the destructor frees
    // what is listed here.
    owned_.emplace_back(linear, size);
  }
  return linear;
}

uint32_t StreamHandler::queueBuffers(unsigned count, uint32_t size) {
  // When a step fails, the buffers already queued stay queued and owned.
  for (unsigned i = 0; i < count; ++i) {
    uint32_t linear = allocBuffer(size);
    if (!linear) return ERROR_NOT_ENOUGH_MEMORY;
    if (uint32_t rc = read(linear, size)) return rc;
  }
  return 0;
}

uint32_t StreamHandler::report(void* argument) {
  // The one argument is the far address of the driver's report record.
  uint32_t far = get32(static_cast<const uint8_t*>(argument));
  const uint8_t* r =
      m_.service<Kernel>().memory().resolve(FAR_SEL(far), FAR_OFF(far), VCA_STREAM_REPORT_SIZE);
  if (!r) {
    m_.log().add("stream", "report with an unreachable record");
    return 0;
  }
  StreamReportRecord rec{get32(r + VCA_SR_FUNCTION), get32(r + VCA_SR_HANDLE),
                         get32(r + VCA_SR_BUFFER),   get32(r + VCA_SR_FLAGS),
                         get32(r + VCA_SR_LENGTH),   get32(r + VCA_SR_STREAM_TIME),
                         m_.clock().nowMs()};
  reports_.push_back(rec);
  if (m_.log().recording()) {
    char text[96];
    std::snprintf(text, sizeof text, "report buffer=0x%X flags=0x%X length=%u time=%u", rec.buffer,
                  rec.flags, rec.length, rec.streamTime);
    m_.log().add("stream", text);
  }
  if (rec.filled()) {
    uint32_t size = rec.length + kHeaderSize;
    auto owned = std::find_if(owned_.begin(), owned_.end(),
                              [&](auto& o) { return o.first == rec.buffer; });
    // The full size is needed when the buffer is queued again: a 1000-byte buffer holding 600
    // bytes of data must go back as 1000, not as 600 plus the header.
    if (owned != owned_.end()) size = owned->second;
    if (keepFrames) {
      // A length that leaves no room for the header reaches no buffer.
      const uint8_t* b =
          rec.length <= 0xFFFFFFFFu - kHeaderSize
              ? m_.service<Kernel>().memory().at(rec.buffer, kHeaderSize + rec.length)
              : nullptr;
      StreamFrame f;
      f.buffer = rec.buffer;
      if (b) {
        f.header.assign(b, b + kHeaderSize);
        f.data.assign(b + kHeaderSize, b + kHeaderSize + rec.length);
      }
      // A frame whose bytes cannot be reached is still kept, with empty header and data, so frame
      // numbers stay in step with the filled reports.
      frames_.push_back(std::move(f));
      for (; frames_.size() > frameLimit; ++framesDropped_) frames_.pop_front();
    }
    filled_.emplace_back(rec.buffer, size);
  }
  return 0;
}

std::vector<StreamReportRecord> StreamHandler::takeReports() {
  // The reports go to the caller; the list keeps room for as many more.
  std::vector<StreamReportRecord> out;
  out.reserve(reports_.capacity());
  out.swap(reports_);
  return out;
}

void StreamHandler::run(uint32_t ms) {
  Clock& clock = m_.clock();
  while (ms > 0) {
    // A millisecond in which no timer falls due fills no buffer and queues
    // none again: such milliseconds pass in one step, which ends with the
    // millisecond the next timer falls due in (as far as the clock knows).
    uint32_t step = 1;
    if (!requeue || filled_.empty()) {
      const uint64_t now = clock.nowUs(), next = clock.nextDueUs();
      // Rounding up includes the millisecond of the timer: one due 2500 us ahead gives (2500 +
      // 999) / 1000 = 3. The step never exceeds the time left.
      if (next > now + 1000) step = uint32_t(std::min<uint64_t>(ms, (next - now + 999) / 1000));
    }
    clock.advanceMs(step);
    ms -= step;
    if (!requeue) continue;
    // The buffers filled so far are queued again; those the driver fills
    // meanwhile are kept in the list's old storage.
    requeueing_.swap(filled_);
    for (auto& [linear, size] : requeueing_) read(linear, size);
    requeueing_.clear();
  }
}

}  // namespace stelo
