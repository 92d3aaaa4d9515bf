// The capture-adapter interface library: each call encodes its driver packet
// byte by byte, sends it with DosDevIOCtl of category 0x8C on the device the
// caller connected, decodes the reply and records the request for the host.
#include "platform/vcai.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/base/machine_base.h"
#include "host/kernel/kernel.h"
#include "host/vcai/hostcalls.h"
#include "host/vcai/requests.h"
#include "platform/vca.h"
#include "stelo/bytes.h"

namespace stelo {
namespace {

// _VcaiDeviceInfoGet copies a packet sized by the driver's constant into Raw, and
// _VcaiScreenInfoSet fills a buffer sized by the caller's constant at the driver's offsets. The
// sizes in the two headers must therefore agree.
static_assert(int(VCAI_DEVICE_INFO_SIZE) == int(VCA_DEVICE_INFO_SIZE) &&
              int(SCREEN_INFO_SIZE) == int(VCA_SCREEN_INFO_SIZE));
// _VcaiVarEnum writes up to a whole name field, terminator included, into the caller's array of
// VCAI_NAME_SIZE.
static_assert(int(VCAI_NAME_SIZE) == int(VCA_VR_NAME_WIDTH));
// The one status that counts as success. Callers compare for equality, so any other word, 0
// included, is handled as a refusal.
constexpr uint16_t kDone = VCA_ST_DONE;

// The exported calls take no machine, so devices, the selected handle and the request log are
// looked up on the current machine at each call.
VcaiLibrary& state() { return MachineBase::current().service<VcaiLibrary>(); }

// A 16-bit argument in a 32-bit request field: keep and default widen to
// -1 and -2, everything else is zero-extended.
uint32_t widen(uint16_t v) {
  // Plain zero extension would send 0xFFFF as 65535, an ordinary level, and the special meaning
  // would be lost. A value such as 40 passes unchanged.
  if (v == 0xFFFF) return 0xFFFFFFFFu;
  if (v == 0xFFFE) return 0xFFFFFFFEu;
  return v;
}
// Keeps negative coordinates negative in a 32-bit field: -20 becomes 0xFFFFFFEC.
uint32_t signExtend(int16_t v) { return uint32_t(int32_t(v)); }

// Holds one line only: each note replaces the one before, so the last note made during a call is
// what vcaiLastCall shows.
void noteCall(const char* call, const std::string& result) {
  state().lastCall = std::string(call) + " -> " + result;
}

std::string statusText(uint16_t status) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%04X", status);
  return b;
}

// Sends one request on the connected device and records it. Returns the
// driver's status word; 0 when no request reached a driver.
uint16_t send(const char* call, uint8_t function, uint8_t* param, uint32_t paramLength, uint8_t* data,
              uint32_t dataLength) {
  // All driver traffic goes through here. The param and data buffers serve both ways: the device's
  // answer replaces what was sent, and callers decode it from the same arrays.
  VcaiLibrary& s = state();
  VcaiRequest r;
  r.call = call;
  r.function = function;
  // The sent bytes must be copied before the ioctl overwrites the buffers. A null pointer means no
  // packet and leaves the copy empty.
  if (param) r.paramSent.assign(param, param + paramLength);
  if (data) r.dataSent.assign(data, data + dataLength);
  // Covers nothing selected (-1), an index out of range and a closed slot (0). The attempt is
  // still logged with its error code, so the log also shows calls that never left the library.
  if (s.current < 0 || size_t(s.current) >= s.devices.size() || !s.devices[size_t(s.current)]) {
    r.rc = ERROR_INVALID_HANDLE;
    s.requests.push_back(std::move(r));
    noteCall(call, "no device connected");
    return 0;
  }
  Kernel& k = MachineBase::current().service<Kernel>();
  // The length pointers are passed only along with a packet, so a call without one, such as
  // _VcaiFreeze, hands over null for both buffer and length.
  ULONG pl = paramLength, dl = dataLength;
  Kernel::IoctlReply reply =
      k.deviceIoctl(s.devices[size_t(s.current)], VCA_IOCTL_CATEGORY, function, param, paramLength,
                    param ? &pl : nullptr, data, dataLength, data ? &dl : nullptr);
  r.rc = reply.rc;
  r.status = reply.status;
  // Zero is kept to mean that no request was delivered, so a successful call without a status word
  // must be turned into done here; otherwise callers would treat it as a refusal.
  if (r.rc == NO_ERROR && r.status == 0) r.status = kDone;  // a device that stores no word
  if (param) r.paramReply.assign(param, param + paramLength);
  if (data) r.dataReply.assign(data, data + dataLength);
  // Taken out now because r is moved into the log below and must not be read after that.
  uint16_t status = r.status;
  char rcText[32];
  std::snprintf(rcText, sizeof rcText, " rc %u", unsigned(r.rc));
  noteCall(call, status ? statusText(status) : std::string("not sent") + rcText);
  s.requests.push_back(std::move(r));
  return status;
}

// A private command: the header {length, word} as the data packet, the
// record (may be empty) as the parameter packet.
// A one-word request: -1 asks for the current value, which comes back in
// the packet; 0 when the driver refuses.
ULONG queryWord(const char* call, uint8_t function) {
  // The same four bytes carry the question and the answer. A returned 0 can be a refusal or a real
  // value of 0; the logged status tells which.
  uint8_t d[4];
  put32(d, VCA_KEEP);
  return send(call, function, nullptr, 0, d, sizeof d) == kDone ? get32(d) : 0;
}

// The value goes out as given, without widening. A value equal to VCA_KEEP makes the same packet
// as queryWord's question. The status is not returned, only logged.
void setWord(const char* call, uint8_t function, ULONG value) {
  uint8_t d[4];
  put32(d, value);
  send(call, function, nullptr, 0, d, sizeof d);
}

// Private commands travel under the audio function code. Both they and the audio block start with
// a length and an identifying word, so the second word tells them apart. The record is overwritten
// with the reply; with length 0 no parameter packet is passed at all.
uint16_t sendPrivate(const char* call, uint32_t word, uint8_t* record, uint32_t length) {
  uint8_t header[VCA_PRIVATE_HEADER_SIZE];
  put32(header + VCA_PH_LENGTH, length);
  put32(header + VCA_PH_WORD, word);
  return send(call, VCA_FN_AUDIO, length ? record : nullptr, length, header, sizeof header);
}

// One record layout serves reading, writing and enumerating; flags selects which, and name or
// index picks the variable. Taking the array by reference keeps its size, so sizeof rq is the
// record's size. After a done status the caller reads name and value from rq.
uint16_t variableRequest(const char* call, uint16_t flags, uint16_t cls, const char* name,
                         uint32_t value, uint16_t index, uint8_t (&rq)[VCA_VARIABLE_RECORD_SIZE]) {
  // Clears the padding after a short name and the whole name field when enumerating, so no stack
  // bytes go to the driver.
  std::memset(rq, 0, sizeof rq);
  put16(rq + VCA_VR_FLAGS, flags);
  put16(rq + VCA_VR_CLASS, cls);
  if (name) {
    // The scan stops after the field's width less one, so a 60-character name is cut to 39
    // characters and sent.
    size_t n = strnlen(name, VCA_VR_NAME_WIDTH - 1);
    std::memcpy(rq + VCA_VR_NAME, name, n);  // the field's last byte stays NUL
  }
  put32(rq + VCA_VR_VALUE, value);
  put16(rq + VCA_VR_INDEX, index);
  return sendPrivate(call, VCA_ESC_VARIABLE, rq, sizeof rq);
}

// The four words fill the record completely. A read gets its result from the value word of the
// same record, and gives 0 when the driver doesn't answer done. Writers pass a null reply.
uint16_t registerRequest(const char* call, uint16_t space, uint16_t op, uint16_t reg, uint16_t value,
                         uint16_t* reply) {
  uint8_t rq[VCA_REGISTER_RECORD_SIZE];
  put16(rq + VCA_RR_SPACE, space);
  put16(rq + VCA_RR_OP, op);
  put16(rq + VCA_RR_INDEX, reg);
  put16(rq + VCA_RR_VALUE, value);
  uint16_t st = sendPrivate(call, VCA_ESC_REGISTER, rq, sizeof rq);
  if (reply) *reply = st == kDone ? get16(rq + VCA_RR_VALUE) : 0;
  return st;
}

uint16_t tunerRead(const char* call, VcaiTunerRecord& out) {
  uint8_t rec[VCA_TUNER_RECORD_SIZE] = {};
  uint16_t st = sendPrivate(call, VCA_ESC_GET_TUNER, rec, sizeof rec);
  // A refusing driver may still have written into the record; clearing it makes the outputs all
  // zero instead of half meaningful. The fields are decoded either way, so out is completely set
  // on return.
  if (st != kDone) std::memset(rec, 0, sizeof rec);
  out.region = get32(rec + VCA_TR_REGION);
  out.channel = get32(rec + VCA_TR_CHANNEL);
  out.frequency = get32(rec + VCA_TR_FREQUENCY);
  out.fineTune = get32(rec + VCA_TR_FINE_TUNE);
  out.afc = get16(rec + VCA_TR_AFC);
  out.polarization = get16(rec + VCA_TR_POLARIZATION);
  return st;
}

// Returns the driver's status, or 0 if nothing was sent or the frame is too large. needed must not
// be null; it is written only once the size query has succeeded.
uint16_t imageCapture(const char* call, uint32_t size, ULONG address, uint16_t a, uint16_t b,
                      uint16_t c, uint16_t d, uint16_t x, uint16_t y, uint16_t width,
                      uint16_t height, uint32_t* needed) {
  uint8_t rq[VCA_CAPTURE_REQUEST_SIZE] = {};
  // Rewrites every field, because the reply to the size query lands in the same buffer and may
  // have changed any of them before the second request.
  auto fill = [&](uint32_t first) {
    put32(rq + VCA_CR_SIZE, first);
    put32(rq + VCA_CR_ADDRESS, address);
    put32(rq + VCA_CR_SOURCE, a);
    put32(rq + VCA_CR_SOURCE + 4, b);
    put32(rq + VCA_CR_SOURCE + 8, c);
    put32(rq + VCA_CR_SOURCE + 12, d);
    // x and y may be negative, so their 16 bits are read as signed again; the source rectangle and
    // the frame size are zero-extended.
    put32(rq + VCA_CR_X, signExtend(int16_t(x)));
    put32(rq + VCA_CR_Y, signExtend(int16_t(y)));
    put32(rq + VCA_CR_HEIGHT, height);  // the packet holds the height before the width
    put32(rq + VCA_CR_WIDTH, width);
  };
  // The driver copies the whole frame into the buffer: ask its size first and
  // capture only when it fits the size the caller gave.
  fill(0);
  uint16_t st = send(call, VCA_FN_CAPTURE, nullptr, 0, rq, sizeof rq);
  // A refused query ends the call with the driver's own status, and no capture is tried.
  if (st != kDone) return st;
  *needed = get32(rq + VCA_CR_SIZE);
  // An exact fit is allowed: 256 bytes needed and 256 given goes ahead, while 512 against 256
  // stops here.
  if (*needed > size) {
    // Replaces the note that send left for the successful size query, which would otherwise hide
    // why nothing was captured.
    noteCall(call, "refused: frame of " + std::to_string(*needed) +
                       " bytes does not fit the buffer of " + std::to_string(size));
    return 0;
  }
  // A first word of 0 asks for the size, so a real capture must not send it. Size 0 gets this far
  // only when the driver reported a frame of 0 bytes, and then 1 is sent.
  fill(size ? size : 1);
  return send(call, VCA_FN_CAPTURE, nullptr, 0, rq, sizeof rq);
}

// The geometry record's words, in the order of VcaiConfig: one list serves
// both the query and the setting.
struct ConfigFields {
  // One binding for each 16-bit word of the record.
  FieldBinding f[VCA_GEOMETRY_RECORD_SIZE / 2];
  explicit ConfigFields(VcaiConfig& c) {
    // This order is the wire order: the position in the list gives the offset, so HScale, third in
    // the list, is at byte 4. Moving an entry moves its field in both directions of transfer.
    USHORT* v[] = {&c.ScreenWidth, &c.ScreenHeight, &c.HScale,       &c.VScale,     &c.XOffset,
                   &c.YOffset,     &c.InputFormat,  &c.InterlaceVGA, &c.HSyncVGA,   &c.VSyncVGA,
                   &c.SLAuto,      &c.SLDivider,    &c.SLVCOGain,    &c.SLPhDetGain};
    // Adding or dropping a field without changing the record size stops the build.
    static_assert(sizeof v / sizeof v[0] == sizeof f / sizeof f[0]);
    for (size_t i = 0; i < sizeof v / sizeof v[0]; ++i) f[i] = bindField(uint16_t(2 * i), 2, *v[i]);
  }
};

}  // namespace

// A reference to the live log: later calls add to it, and growth can move its elements, so don't
// hold on to one across library calls.
const std::vector<VcaiRequest>& vcaiRequests(MachineBase& m) {
  return m.service<VcaiLibrary>().requests;
}
// Only the request log goes; open devices, the selected handle and the last note stay.
void vcaiClearRequests(MachineBase& m) { m.service<VcaiLibrary>().requests.clear(); }
// The status of the last logged request. Calls that log none, such as a read with a null name or a
// device open, leave the earlier status showing.
uint16_t vcaiLastStatus(MachineBase& m) {
  auto& r = m.service<VcaiLibrary>().requests;
  return r.empty() ? 0 : r.back().status;
}
std::string vcaiLastCall(MachineBase& m) { return m.service<VcaiLibrary>().lastCall; }

uint16_t vcaiTunerRead(VcaiTunerRecord& out) { return tunerRead("vcaiTunerRead", out); }

// Carries no packets; the returned status word is the whole answer.
uint16_t vcaiSignalQuery() {
  return send("vcaiSignalQuery", VCA_FN_SIGNAL_STATUS, nullptr, 0, nullptr, 0);
}

// Captures with a source rectangle of four zeros and takes a 32-bit size. When the size query is
// refused, needed keeps the caller's value.
uint16_t vcaiImageCapture(uint32_t size, ULONG address, int16_t x, int16_t y, uint16_t w,
                          uint16_t h, uint32_t* needed) {
  uint32_t ignored = 0;
  // x and y pass through as raw 16-bit patterns and get their sign back in imageCapture.
  return imageCapture("vcaiImageCapture", size, address, 0, 0, 0, 0, uint16_t(x), uint16_t(y), w, h,
                      needed ? needed : &ignored);
}

void vcaiDeviceClose(int16_t handle) {
  VcaiLibrary& s = state();
  if (handle < 0 || size_t(handle) >= s.devices.size() || !s.devices[size_t(handle)]) {
    noteCall("vcaiDeviceClose", "no such handle");
    return;
  }
  APIRET rc = DosClose(s.devices[size_t(handle)]);
  // The slot is zeroed, not erased, because handles are indexes into this vector and erasing would
  // shift those of the other open devices. It is cleared whatever DosClose returned.
  s.devices[size_t(handle)] = 0;
  // Closing the selected device leaves none selected; requests then fail until the next connect.
  if (s.current == handle) s.current = -1;
  noteCall("vcaiDeviceClose", std::to_string(handle) + " rc " + std::to_string(rc));
}

}  // namespace stelo

using namespace stelo;

extern "C" {

USHORT _VcaiDllVersionQuery(void) {
  const USHORT version = state().version;
  noteCall("_VcaiDllVersionQuery", statusText(version));
  return version;
}

// Returns an index into devices, not the system's file handle, or -1. It doesn't select the
// device: _VcaiDeviceConnect must follow before anything can be sent.
int16_t _VcaiDeviceOpen(const char* word, USHORT device) {
  // The range also keeps the number to one digit, which the character arithmetic below relies on.
  if (!word || device < 1 || device > 8) {
    noteCall("_VcaiDeviceOpen", "refused: no board word or device outside 1-8");
    return -1;
  }
  char name[16];
  // At most five characters of the word are used, so the longest name is eight characters and
  // fits. "VANTA" and 2 give "VANTA 2$".
  std::snprintf(name, sizeof name, "%.5s %c$", word, char('0' + device));
  HFILE h = 0;
  ULONG action = 0;
  APIRET rc = DosOpen(name, &h, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                      OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE, nullptr);
  if (rc != NO_ERROR) {
    noteCall("_VcaiDeviceOpen", std::string("DosOpen \"") + name + "\" rc " + std::to_string(rc));
    return -1;
  }
  VcaiLibrary& s = state();
  // Keeps every index within int16_t. Slots of closed devices are not reused and count too. The
  // file just opened is closed again, since no handle to it will be returned.
  if (s.devices.size() >= 0x7FFF) {
    DosClose(h);
    noteCall("_VcaiDeviceOpen", "refused: too many devices");
    return -1;
  }
  s.devices.push_back(h);
  int16_t handle = int16_t(s.devices.size() - 1);
  noteCall("_VcaiDeviceOpen", std::string(name) + " handle " + std::to_string(handle));
  return handle;
}

void _VcaiDeviceConnect(int16_t handle) {
  VcaiLibrary& s = state();
  // A bad or closed handle deselects the device connected before; it does not leave that one
  // active.
  s.current =
      handle >= 0 && size_t(handle) < s.devices.size() && s.devices[size_t(handle)] ? handle : -1;
  noteCall("_VcaiDeviceConnect", s.current < 0 ? "no such handle" : std::to_string(handle));
}

// Callers step index up from 0 until the result is 0. On a refusal name and value are left as they
// were.
USHORT _VcaiVarEnum(char name[VCAI_NAME_SIZE], USHORT cls, USHORT index, ULONG* value) {
  uint8_t rq[VCA_VARIABLE_RECORD_SIZE];
  if (variableRequest("_VcaiVarEnum", VCA_VR_BY_INDEX, cls, nullptr, 0, index, rq) != kDone)
    return 0;
  if (name) {
    // Limiting the text to the width less one leaves room for the NUL in the caller's array, even
    // when the driver filled the whole field.
    std::string n = getText(rq + VCA_VR_NAME, VCA_VR_NAME_WIDTH - 1);
    std::memcpy(name, n.c_str(), n.size() + 1);
  }
  if (value) *value = get32(rq + VCA_VR_VALUE);
  return 1;
}

USHORT _VcaiVarRead(const char* name, USHORT cls, ULONG* value) {
  // A null name sends and logs nothing.
  if (!name) return 0;
  uint8_t rq[VCA_VARIABLE_RECORD_SIZE];
  if (variableRequest("_VcaiVarRead", 0, cls, name, 0, 0, rq) != kDone) return 0;
  // Written only after a done status, so the caller's old value survives a failed read; the calls
  // that fetch whole records zero their outputs instead.
  if (value) *value = get32(rq + VCA_VR_VALUE);
  return 1;
}

USHORT _VcaiVarWrite(const char* name, USHORT cls, ULONG value) {
  if (!name) return 0;
  uint8_t rq[VCA_VARIABLE_RECORD_SIZE];
  return variableRequest("_VcaiVarWrite", VCA_VR_WRITE, cls, name, value, 0, rq) == kDone ? 1 : 0;
}

void _VcaiConfigGet(VcaiConfig* config) {
  uint8_t rec[VCA_GEOMETRY_RECORD_SIZE] = {};
  bool ok = sendPrivate("_VcaiConfigGet", VCA_ESC_GET_GEOMETRY, rec, sizeof rec) == kDone;
  // Tested after the send, so a null config still issues the request and logs it.
  if (!config) return;
  if (!ok) std::memset(rec, 0, sizeof rec);
  loadFields(rec, ConfigFields(*config).f);
}

void _VcaiConfigSet(const VcaiConfig* config) {
  uint8_t rec[VCA_GEOMETRY_RECORD_SIZE] = {};
  if (config) {
    // ConfigFields binds to a config it may change, so the caller's const one is copied first.
    // With a null config the record goes out all zero.
    VcaiConfig copy = *config;
    storeFields(rec, ConfigFields(copy).f);
  }
  sendPrivate("_VcaiConfigSet", VCA_ESC_SET_GEOMETRY, rec, sizeof rec);
}

void _VcaiInfoGet(VcaiInfo* info) {
  uint8_t rec[VCA_HARDWARE_INFO_SIZE] = {};
  bool ok = sendPrivate("_VcaiInfoGet", VCA_ESC_HARDWARE_INFO, rec, sizeof rec) == kDone;
  if (!info) return;
  if (!ok) std::memset(rec, 0, sizeof rec);
  ByteReader in(std::span<const uint8_t>(rec, sizeof rec));
  // The reader advances two bytes per field, so this list is the record's layout: eight words in
  // 16 bytes. Reordering it would assign values to the wrong fields.
  for (USHORT* f : {&info->BoardType, &info->ClockSource, &info->ClockIndex, &info->PortBase,
                    &info->MemoryPage, &info->NumColours, &info->ScreenWidth, &info->ScreenHeight})
    *f = in.u16();
}

void _VcaiDeviceInfoGet(VcaiDeviceInfo* info) {
  uint8_t rec[VCA_DEVICE_INFO_SIZE] = {};
  // The caller's Size opens the packet, so it must be set before the call.
  put32(rec + VCA_DI_SIZE, info ? info->Size : 0);
  bool ok = send("_VcaiDeviceInfoGet", VCA_FN_DEVICE_INFO, nullptr, 0, rec, sizeof rec) == kDone;
  if (!info) return;
  // Saved across the memset, so after a refusal the caller finds Size intact and everything else
  // zero.
  ULONG size = info->Size;
  std::memset(info, 0, sizeof *info);
  info->Size = size;
  if (!ok) return;
  std::memcpy(info->Raw, rec, sizeof rec);
  // The packet's text fields may be full and without a NUL. A 30-character product name therefore
  // copies 31 bytes, and the arrays in VcaiDeviceInfo must stay at least one byte longer than the
  // packet's fields.
  std::string t = getText(rec + VCA_DI_PRODUCT, VCA_DI_PRODUCT_WIDTH);
  std::memcpy(info->Product, t.c_str(), t.size() + 1);
  t = getText(rec + VCA_DI_MANUFACTURER, VCA_DI_MANUFACTURER_WIDTH);
  std::memcpy(info->Manufacturer, t.c_str(), t.size() + 1);
  t = getText(rec + VCA_DI_VERSION, VCA_DI_VERSION_WIDTH);
  std::memcpy(info->Version, t.c_str(), t.size() + 1);
  info->CaptureFormat = get32(rec + VCA_DI_CAPTURE_FORMAT);
  info->CaptureBPP = get16(rec + VCA_DI_CAPTURE_BPP);
  info->Brightness = get32(rec + VCA_DI_BRIGHTNESS);
  info->Hue = get32(rec + VCA_DI_HUE);
  info->Saturation = get32(rec + VCA_DI_SATURATION);
  info->Contrast = get32(rec + VCA_DI_CONTRAST);
  info->InputCount = get16(rec + VCA_DI_INPUT_COUNT);
  info->Handle = get32(rec + VCA_DI_HANDLE);
}

void _VcaiScreenInfoSet(const ScreenInfo* screen) {
  // Starts zeroed: the header words not written below stay 0, and a null screen sends zeros
  // throughout.
  std::vector<uint8_t> rec(SCREEN_INFO_SIZE, 0);
  if (screen) {
    put32(rec.data() + VCA_SI_SIZE, screen->Size);
    put32(rec.data() + VCA_SI_WIDTH, screen->Width);
    put32(rec.data() + VCA_SI_HEIGHT, screen->Height);
    put32(rec.data() + VCA_SI_COLOURS, screen->Colours);
    for (size_t i = 0; i < 256; ++i) put32(rec.data() + VCA_SI_PALETTE + 4 * i, screen->Palette[i]);
  }
  send("_VcaiScreenInfoSet", VCA_FN_SCREEN_INFO, nullptr, 0, rec.data(), uint32_t(rec.size()));
}

void _VcaiOverlay(ULONG on) {
  uint8_t d[2];
  // The packet is only two bytes wide, so the low 16 bits of the argument are sent.
  put16(d, uint16_t(on));
  send("_VcaiOverlay", VCA_FN_MONITOR, nullptr, 0, d, sizeof d);
}

void _VcaiFreeze(ULONG on) {
  // The function code itself carries the choice and there is no packet; any nonzero value freezes.
  send("_VcaiFreeze", on ? VCA_FN_FREEZE : VCA_FN_LIVE, nullptr, 0, nullptr, 0);
}

void _VcaiReset(void) { sendPrivate("_VcaiReset", VCA_ESC_REINITIALISE, nullptr, 0); }

void _VcaiRedraw(void) { sendPrivate("_VcaiRedraw", VCA_ESC_REAPPLY_WINDOW, nullptr, 0); }

void _VcaiVideoRectValidate(int16_t a, int16_t b, int16_t c, int16_t d, int16_t x, int16_t y,
                            int16_t cx, int16_t cy) {
  uint8_t rq[VCA_WINDOW_REQUEST_SIZE];
  // All eight values are signed here, so a -1 in the source rectangle reaches the driver as
  // 0xFFFFFFFF. imageCapture zero-extends its source values instead.
  put32(rq + VCA_WR_SOURCE, signExtend(a));
  put32(rq + VCA_WR_SOURCE + 4, signExtend(b));
  put32(rq + VCA_WR_SOURCE + 8, signExtend(c));
  put32(rq + VCA_WR_SOURCE + 12, signExtend(d));
  put32(rq + VCA_WR_X, signExtend(x));
  put32(rq + VCA_WR_Y, signExtend(y));
  put32(rq + VCA_WR_HEIGHT, signExtend(cy));  // the packet holds the height before the width
  put32(rq + VCA_WR_WIDTH, signExtend(cx));
  send("_VcaiVideoRectValidate", VCA_FN_WINDOW, nullptr, 0, rq, sizeof rq);
}

ULONG _VcaiVideoInputQuery(void) { return queryWord("_VcaiVideoInputQuery", VCA_FN_VIDEO_INPUT); }

void _VcaiVideoInputSet(ULONG input) { setWord("_VcaiVideoInputSet", VCA_FN_VIDEO_INPUT, input); }

void _VcaiTunerGet(ULONG* region, ULONG* channel, ULONG* frequency, ULONG* fineTune) {
  VcaiTunerRecord r;
  // The status isn't needed: after a refusal r is all zero, and those zeros go to the caller. The
  // record's afc and polarization are not handed on.
  tunerRead("_VcaiTunerGet", r);
  if (region) *region = r.region;
  if (channel) *channel = r.channel;
  if (frequency) *frequency = r.frequency;
  if (fineTune) *fineTune = r.fineTune;
}

void _VcaiTunerSet(ULONG region, ULONG channel, ULONG frequency, ULONG fineTune, ULONG afc,
                   ULONG polarization) {
  uint8_t rec[VCA_TUNER_RECORD_SIZE];
  put32(rec + VCA_TR_REGION, region);
  put32(rec + VCA_TR_CHANNEL, channel);
  put32(rec + VCA_TR_FREQUENCY, frequency);
  put32(rec + VCA_TR_FINE_TUNE, fineTune);
  // The last two fields are 16 bits wide in the record, so the upper halves of these arguments are
  // dropped.
  put16(rec + VCA_TR_AFC, uint16_t(afc));
  put16(rec + VCA_TR_POLARIZATION, uint16_t(polarization));
  sendPrivate("_VcaiTunerSet", VCA_ESC_SET_TUNER, rec, sizeof rec);
}

void _VcaiVideoGet(USHORT* brightness, USHORT* contrast, USHORT* saturation, USHORT* hue) {
  uint8_t b[VCA_COLOUR_BLOCK_SIZE] = {};
  // Each request word says keep, so asking for the levels doesn't change them.
  for (int i = 0; i < 4; ++i) put32(b + VCA_CB_BRIGHTNESS + 4 * i, VCA_KEEP);
  if (send("_VcaiVideoGet", VCA_FN_COLOUR, nullptr, 0, b, sizeof b) != kDone)
    std::memset(b, 0, sizeof b);
  // The answers are in the second half of the block, in the same order as the request half, so the
  // same offsets apply from this new base. Brightness is read at +16 and hue at +20.
  const uint8_t* reply = b + VCA_CB_REPLY;
  if (brightness) *brightness = uint16_t(get32(reply + VCA_CB_BRIGHTNESS));
  if (hue) *hue = uint16_t(get32(reply + VCA_CB_HUE));
  if (saturation) *saturation = uint16_t(get32(reply + VCA_CB_SATURATION));
  if (contrast) *contrast = uint16_t(get32(reply + VCA_CB_CONTRAST));
}

void _VcaiVideoSet(USHORT brightness, USHORT contrast, USHORT saturation, USHORT hue) {
  uint8_t b[VCA_COLOUR_BLOCK_SIZE] = {};
  // Fields are placed by named offset because the packet's order differs from the argument order.
  // The reply half stays zero.
  put32(b + VCA_CB_BRIGHTNESS, widen(brightness));
  put32(b + VCA_CB_HUE, widen(hue));
  put32(b + VCA_CB_SATURATION, widen(saturation));
  put32(b + VCA_CB_CONTRAST, widen(contrast));
  send("_VcaiVideoSet", VCA_FN_COLOUR, nullptr, 0, b, sizeof b);
}

void _VcaiAudioGet(USHORT* volumeLeft, USHORT* volumeRight, USHORT* bassLeft, USHORT* bassRight,
                   USHORT* trebleLeft, USHORT* trebleRight, USHORT* mute) {
  uint8_t b[VCA_AUDIO_BLOCK_SIZE] = {};
  put32(b + VCA_AB_LENGTH, VCA_AUDIO_BLOCK_SIZE);
  put32(b + VCA_AB_TAG, VCA_AUDIO_TAG);
  // Mute and the six levels are all marked keep, so the query alters nothing; the driver's answers
  // replace these words in place.
  put32(b + VCA_AB_MUTE, VCA_KEEP);
  for (int i = 0; i < 6; ++i) put32(b + VCA_AB_LEVELS + 4 * i, VCA_KEEP);
  if (send("_VcaiAudioGet", VCA_FN_AUDIO, nullptr, 0, b, sizeof b) != kDone)
    std::memset(b, 0, sizeof b);
  // The order of the level words in the block; _VcaiAudioSet uses the same one. Null pointers are
  // skipped below.
  USHORT* out[] = {volumeLeft, volumeRight, bassLeft, bassRight, trebleLeft, trebleRight};
  for (int i = 0; i < 6; ++i)
    if (out[i]) *out[i] = uint16_t(get32(b + VCA_AB_LEVELS + 4 * i));
  if (mute) *mute = uint16_t(get32(b + VCA_AB_MUTE));
}

void _VcaiAudioSet(USHORT volumeLeft, USHORT volumeRight, USHORT bassLeft, USHORT bassRight,
                   USHORT trebleLeft, USHORT trebleRight, USHORT mute) {
  uint8_t b[VCA_AUDIO_BLOCK_SIZE] = {};
  put32(b + VCA_AB_LENGTH, VCA_AUDIO_BLOCK_SIZE);
  put32(b + VCA_AB_TAG, VCA_AUDIO_TAG);
  // Mute is widened like the levels, so 0xFFFF keeps the current state.
  put32(b + VCA_AB_MUTE, widen(mute));
  const USHORT in[] = {volumeLeft, volumeRight, bassLeft, bassRight, trebleLeft, trebleRight};
  for (int i = 0; i < 6; ++i) put32(b + VCA_AB_LEVELS + 4 * i, widen(in[i]));
  send("_VcaiAudioSet", VCA_FN_AUDIO, nullptr, 0, b, sizeof b);
}

ULONG _VcaiColourkeyGet(void) { return queryWord("_VcaiColourkeyGet", VCA_FN_COLOUR_KEY); }

void _VcaiColourkeySet(ULONG key) { setWord("_VcaiColourkeySet", VCA_FN_COLOUR_KEY, key); }

void _VcaiBt812Set(USHORT reg, USHORT value) {
  registerRequest("_VcaiBt812Set", VCA_SPACE_DECODER, VCA_OP_WRITE, reg, value, nullptr);
}

USHORT _VcaiVxpGet(USHORT reg) {
  // Stays 0 if the register read is refused, the same as a register that holds 0.
  uint16_t v = 0;
  registerRequest("_VcaiVxpGet", VCA_SPACE_VIDEO_PROCESSOR, VCA_OP_READ, reg, 0, &v);
  return v;
}

void _VcaiVxpSet(USHORT reg, USHORT value) {
  registerRequest("_VcaiVxpSet", VCA_SPACE_VIDEO_PROCESSOR, VCA_OP_WRITE, reg, value, nullptr);
}

// The 16-bit size limits the buffer to 65535 bytes; vcaiImageCapture takes larger ones. The size
// the driver reported isn't returned, so a result of 0 can mean that the frame was too large,
// which the last note tells.
USHORT _VcaiImageScaleGet(USHORT size, ULONG address, USHORT a, USHORT b, USHORT c, USHORT d,
                          USHORT x, USHORT y, USHORT width, USHORT height) {
  uint32_t needed = 0;
  return imageCapture("_VcaiImageScaleGet", size, address, a, b, c, d, x, y, width, height,
                      &needed);
}

}  // extern "C"
