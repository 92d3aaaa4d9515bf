// The kernel's device calls: a device of an installed driver or of the
// platform opened by name, closed, and sent generic IOCtls.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/kernel/dos_calls.h"
#include "host/kernel/files.h"
#include "platform/devhlp.h"
#include "stelo/bytes.h"

using stelo::dos::K;

namespace stelo {
namespace {

// Opening looks a name up among the driver devices first and then among the host devices, and
// stores what it found in a DeviceHandle as either its driver or its hostDevice. That choice
// steers the rest: a driver gets request packets for open, close and IOCtl, while a host device is
// called directly for IOCtls and hears nothing of opening or closing. Both answer with a status
// word, which deviceStatusCode turns into the API's return code. IOCtls that reach a device are
// recorded after the call, once the caller's buffers hold the result.
std::string trimmedDeviceName(const std::string& n) {
  std::string s = n;
  while (!s.empty() && (s.back() == ' ' || s.back() == 0)) s.pop_back();
  return s;
}

// The open or close request with the handle's system file number.
std::vector<uint8_t> openClosePacket(uint8_t command, uint16_t sfn) {
  // The packet starts as zeros, so the fields not set here reach the driver as 0.
  std::vector<uint8_t> pkt(RP_OPEN_SIZE, 0);
  pkt[RP_LENGTH] = uint8_t(pkt.size());
  pkt[RP_COMMAND] = command;
  put16(pkt.data() + RP_OPEN_SFN, sfn);
  return pkt;
}

// What the trace keeps of a request: the packets as the call left them.
void traceIoctl(Kernel& k, const Kernel::DeviceHandle& h, ULONG category, ULONG function,
                uint16_t status, const void* param, ULONG paramMax, const void* data,
                ULONG dataMax) {
  // Kept, as the log, only by a machine that records (a speed measurement's
  // does not).
  if (!k.machine().log().recording()) return;
  Kernel::IoctlRecord r;
  r.device = h.name;
  r.category = uint8_t(category);
  r.function = uint8_t(function);
  r.status = status;
  // A null pointer or a zero length gives an empty vector; otherwise the bytes are copied, so the
  // record does not depend on the caller's buffers afterwards.
  auto bytes = [](const void* p, ULONG n) {
    auto b = static_cast<const uint8_t*>(p);
    return p && n ? std::vector<uint8_t>(b, b + n) : std::vector<uint8_t>();
  };
  r.param = bytes(param, paramMax);
  r.data = bytes(data, dataMax);
  k.recordIoctl(std::move(r));
}

// Without the error bit the low byte is ignored and the answer is NO_ERROR. With it, the low byte
// is the driver's error number: 0x03 there gives ERROR_DEVICE_BASE | 0x03.
APIRET deviceStatusCode(uint16_t status) {
  return status & STATUS_ERROR ? APIRET(ERROR_DEVICE_BASE | (status & 0xFF)) : APIRET(NO_ERROR);
}

}  // namespace

namespace dos {

// A true result means the name belongs to a device, even when its driver refused the open, so
// DosOpen must return rc and not go on to the file system.
bool openDevice(const std::string& name, HFILE* file, ULONG* action, APIRET& rc) {
  // A device is named alone or as \DEV\NAME.
  std::string want =
      name.size() >= 5 && equalsNoCase(name.substr(0, 5), "\\DEV\\") ? name.substr(5) : name;
  // A backslash or colon left after the prefix means a path, so C:\X is left to the file system,
  // and so is \DEV\A\B, which has become A\B.
  if (want.find('\\') != std::string::npos || want.find(':') != std::string::npos) return false;
  Kernel& k = K();
  DriverDevices* drivers = k.driverDevices();
  // Drivers are asked first, so an installed driver's device hides a host device of the same name.
  if (DriverDevice* d = drivers ? drivers->findDevice(want) : nullptr) {
    if (action) *action = FILE_EXISTED;
    Kernel::DeviceHandle h;
    h.driver = d;
    // The number is drawn before the open request because the driver must see the same one in the
    // open, IOCtl and close packets of this handle.
    h.sfn = k.nextSfn();
    h.name = trimmedDeviceName(d->deviceName());
    std::vector<uint8_t> pkt = openClosePacket(CMD_OPEN, h.sfn);
    rc = deviceStatusCode(k.sendRequest(*d, pkt));
    // The handle enters the table only after the driver has accepted the open; a refusal leaves
    // *file as the caller set it.
    if (rc == NO_ERROR) *file = k.addHandle(std::move(h));
    return true;
  }
  if (HostDevice* hd = k.hostDevice(want)) {
    Kernel::DeviceHandle h;
    h.hostDevice = hd;
    h.name = want;
    if (action) *action = FILE_EXISTED;
    *file = k.addHandle(std::move(h));
    rc = NO_ERROR;
    return true;
  }
  return false;
}

void closeDevice(HFILE file) {
  Kernel& k = K();
  Kernel::DeviceHandle* h = k.handleOf<Kernel::DeviceHandle>(file);
  if (!h) return;
  // Everything needed from the handle is taken before removeHandle, since h must not be used after
  // it. The driver's answer to the close is not passed on.
  std::vector<uint8_t> pkt = openClosePacket(CMD_CLOSE, h->sfn);
  DriverDevice* d = h->driver;
  k.removeHandle(file);
  if (d) k.sendRequest(*d, pkt);
}

}  // namespace dos

Kernel::IoctlReply Kernel::deviceIoctl(HFILE device, ULONG category, ULONG function, PVOID param,
                                       ULONG paramMax, ULONG* paramLength, PVOID data,
                                       ULONG dataMax, ULONG* dataLength) {
  DeviceHandle* h = handleOf<DeviceHandle>(device);
  if (!h) return {ERROR_INVALID_HANDLE, 0};
  if (uint32_t rc = m_.faults().check("kernel.DosDevIOCtl")) return {rc, 0};
  // A host device works on the caller's buffers directly, with no selectors or packet. A null
  // pointer is passed with length 0, whatever maximum the caller gave.
  if (h->hostDevice) {
    uint16_t status =
        h->hostDevice->ioctl(uint8_t(category), uint8_t(function), static_cast<uint8_t*>(param),
                             param ? paramMax : 0, static_cast<uint8_t*>(data), data ? dataMax : 0);
    traceIoctl(*this, *h, category, function, status, param, paramMax, data, dataMax);
    return {deviceStatusCode(status), status};
  }
  Memory& mem = memory_;
  // Each packet is seen by the driver through a selector whose limit is the
  // packet's length. A packet outside the linear space goes through a
  // kernel buffer and is copied back after the call.
  struct Tile {
    // A selector of 0 stands for an absent packet and becomes a null far pointer in the request; a
    // bounce of 0 means the driver works on the caller's own memory.
    uint16_t sel = 0;
    uint32_t bounce = 0;
    uint8_t* user = nullptr;
    uint32_t len = 0;
  };
  auto tile = [&](void* p, ULONG len) {
    Tile t;
    if (!p || !len) return t;
    t.user = static_cast<uint8_t*>(p);
    t.len = len;
    uint32_t lin = uint32_t(reinterpret_cast<uintptr_t>(p));
    // A host pointer above 4 GB cannot be a linear address. A smaller one counts only if the
    // linear space maps it back to the very same pointer; otherwise the packet is bounced.
    uint8_t* host = reinterpret_cast<uintptr_t>(p) >> 32 ? nullptr : mem.at(lin, len);
    if (host != t.user) {
      t.bounce = mem.alloc(len, nullptr);
      if (!t.bounce) return t;
      host = mem.at(t.bounce, len);
      std::memcpy(host, p, len);
      lin = t.bounce;
    }
    // A packet in read-only memory gets a read-only selector, so the block's protection also holds
    // for the driver. A bounce buffer is writable.
    bool ro = !t.bounce && mem.readOnly(lin);
    t.sel = mem.makeLdtSelector(host, lin, len, ro ? Memory::kReadOnlyData : Memory::kData);
    return t;
  };
  auto untile = [&](Tile& t) {
    if (t.bounce) {
      std::memcpy(t.user, mem.at(t.bounce, t.len), t.len);
      mem.free(t.bounce);
    }
    if (t.sel) mem.freeSelector(t.sel);
  };
  Tile tp = tile(param, paramMax), td = tile(data, dataMax);
  KernelBuffer buf = kernelBuffer(RP_IOCTL_SIZE);
  uint8_t* pkt = mem.at(buf.linear, RP_IOCTL_SIZE);
  pkt[RP_LENGTH] = RP_IOCTL_SIZE;
  pkt[RP_COMMAND] = CMD_IOCTL;
  pkt[RP_IOCTL_CATEGORY] = uint8_t(category);
  pkt[RP_IOCTL_FUNCTION] = uint8_t(function);
  put32(pkt + RP_IOCTL_PARAM, tp.sel ? MAKE_FAR(tp.sel, 0) : 0);
  put32(pkt + RP_IOCTL_DATA, td.sel ? MAKE_FAR(td.sel, 0) : 0);
  put16(pkt + RP_IOCTL_SFN, h->sfn);
  // The request carries the caller's current length where one is passed, while the selector covers
  // the maximum: with *paramLength 4 and paramMax 64 the driver reads 4 but can reach 64 bytes.
  put16(pkt + RP_IOCTL_PARAM_LEN, uint16_t(paramLength ? *paramLength : paramMax));
  put16(pkt + RP_IOCTL_DATA_LEN, uint16_t(dataLength ? *dataLength : dataMax));
  uint16_t status = h->driver->strategy(buf.far());
  // The bounce buffers must be copied back before traceIoctl reads param and data, or the record
  // would show the packets as they were before the call.
  untile(tp);
  untile(td);
  releaseBuffer(buf);
  if (m_.log().recording()) {
    char line[96];
    std::snprintf(line, sizeof line, "ioctl cat=0x%02X fn=0x%02X status=0x%04X", unsigned(category),
                  unsigned(function), status);
    m_.log().add("ioctl", line);
  }
  traceIoctl(*this, *h, category, function, status, param, paramMax, data, dataMax);
  if (paramLength) *paramLength = paramMax;
  if (dataLength) *dataLength = dataMax;
  return {deviceStatusCode(status), status};
}

}  // namespace stelo

// Only the return code leaves here; the raw status word is for callers of deviceIoctl itself.
extern "C" APIRET DosDevIOCtl(HFILE device, ULONG category, ULONG function, PVOID param,
                              ULONG paramMax, ULONG* paramLength, PVOID data, ULONG dataMax,
                              ULONG* dataLength) {
  return K()
      .deviceIoctl(device, category, function, param, paramMax, paramLength, data, dataMax,
                   dataLength)
      .rc;
}
