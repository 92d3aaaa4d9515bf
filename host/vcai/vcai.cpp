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
#include "stelo/bytes.h"

namespace stelo {
namespace {

constexpr uint8_t kCategory = 0x8C;

// IOCtl functions.
enum : uint8_t {
  FN_SIGNAL = 0x68,
  FN_CAPTURE = 0x6C,
  FN_VIDEO_INPUT = 0x6A,
  FN_DEVICE_INFO = 0x6D,
  FN_WINDOW = 0x6E,
  FN_LIVE = 0x72,
  FN_FREEZE = 0x74,
  FN_COLOUR = 0x75,
  FN_AUDIO = 0x79,
  FN_SCREEN_INFO = 0x7C,
  FN_MONITOR = 0x80,
  FN_COLOUR_KEY = 0x82,
};

// Private command words (inside function 0x79).
enum : uint32_t {
  ESC_GET_GEOMETRY = 0x45534305,
  ESC_SET_GEOMETRY = 0x45534306,
  ESC_HARDWARE_INFO = 0x45534307,
  ESC_REINITIALISE = 0x45534309,
  ESC_REGISTER = 0x4553430A,
  ESC_SET_TUNER = 0x4553430D,
  ESC_GET_TUNER = 0x4553430E,
  ESC_VARIABLE = 0x4553430F,
  ESC_REAPPLY_WINDOW = 0x45534311,
};

// Record sizes on the wire.
constexpr uint32_t kPrivateHeaderSize = 8;
constexpr uint32_t kVariableRequestSize = 50;
constexpr uint32_t kConfigSize = 28;
constexpr uint32_t kInfoSize = 16;
constexpr uint32_t kTunerRecordSize = 20;
constexpr uint32_t kRegisterRequestSize = 8;
constexpr uint32_t kWindowRequestSize = 32;
constexpr uint32_t kColourBlockSize = 32;
constexpr uint32_t kAudioBlockSize = 40;
constexpr uint32_t kCaptureRequestSize = 40;
constexpr uint32_t kAudioTag = 0x41554431;
constexpr uint16_t kDone = 0x0100;
static_assert(VCAI_DEVICE_INFO_SIZE == 194 && SCREEN_INFO_SIZE == 1052);
static_assert(kConfigSize == 14 * 2 && kInfoSize == 8 * 2 && kRegisterRequestSize == 4 * 2);
static_assert(kVariableRequestSize == 4 + VCAI_NAME_SIZE + 4 + 2);

VcaiLibrary& state() { return MachineBase::current().service<VcaiLibrary>(); }

// A 16-bit argument in a 32-bit request field: keep and default widen to
// -1 and -2, everything else is zero-extended.
uint32_t widen(uint16_t v) {
  if (v == 0xFFFF) return 0xFFFFFFFFu;
  if (v == 0xFFFE) return 0xFFFFFFFEu;
  return v;
}
uint32_t signExtend(int16_t v) { return uint32_t(int32_t(v)); }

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
  VcaiLibrary& s = state();
  VcaiRequest r;
  r.call = call;
  r.function = function;
  if (param) r.paramSent.assign(param, param + paramLength);
  if (data) r.dataSent.assign(data, data + dataLength);
  if (s.current < 0 || size_t(s.current) >= s.devices.size() || !s.devices[size_t(s.current)]) {
    r.rc = ERROR_INVALID_HANDLE;
    s.requests.push_back(std::move(r));
    noteCall(call, "no device connected");
    return 0;
  }
  Kernel& k = MachineBase::current().service<Kernel>();
  k.lastDeviceStatus = 0;
  ULONG pl = paramLength, dl = dataLength;
  r.rc = DosDevIOCtl(s.devices[size_t(s.current)], kCategory, function, param, paramLength,
                     param ? &pl : nullptr, data, dataLength, data ? &dl : nullptr);
  r.status = k.lastDeviceStatus;
  if (r.rc == NO_ERROR && r.status == 0) r.status = kDone;  // a device that stores no word
  if (param) r.paramReply.assign(param, param + paramLength);
  if (data) r.dataReply.assign(data, data + dataLength);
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
  uint8_t d[4];
  put32(d, 0xFFFFFFFFu);
  return send(call, function, nullptr, 0, d, sizeof d) == kDone ? get32(d) : 0;
}

void setWord(const char* call, uint8_t function, ULONG value) {
  uint8_t d[4];
  put32(d, value);
  send(call, function, nullptr, 0, d, sizeof d);
}

uint16_t sendPrivate(const char* call, uint32_t word, uint8_t* record, uint32_t length) {
  uint8_t header[kPrivateHeaderSize];
  put32(header, length);
  put32(header + 4, word);
  return send(call, FN_AUDIO, length ? record : nullptr, length, header, sizeof header);
}

uint16_t variableRequest(const char* call, uint16_t flags, uint16_t cls, const char* name,
                         uint32_t value, uint16_t index, uint8_t (&rq)[kVariableRequestSize]) {
  std::memset(rq, 0, sizeof rq);
  put16(rq, flags);
  put16(rq + 2, cls);
  if (name) {
    size_t n = strnlen(name, VCAI_NAME_SIZE - 1);
    std::memcpy(rq + 4, name, n);  // the field's last byte stays NUL
  }
  put32(rq + 44, value);
  put16(rq + 48, index);
  return sendPrivate(call, ESC_VARIABLE, rq, sizeof rq);
}

uint16_t registerRequest(const char* call, uint16_t space, uint16_t op, uint16_t reg, uint16_t value,
                         uint16_t* reply) {
  uint8_t rq[kRegisterRequestSize];
  put16(rq, space);
  put16(rq + 2, op);
  put16(rq + 4, reg);
  put16(rq + 6, value);
  uint16_t st = sendPrivate(call, ESC_REGISTER, rq, sizeof rq);
  if (reply) *reply = st == kDone ? get16(rq + 6) : 0;
  return st;
}

uint16_t tunerRead(const char* call, VcaiTunerRecord& out) {
  uint8_t rec[kTunerRecordSize] = {};
  uint16_t st = sendPrivate(call, ESC_GET_TUNER, rec, sizeof rec);
  if (st != kDone) std::memset(rec, 0, sizeof rec);
  out.region = get32(rec);
  out.channel = get32(rec + 4);
  out.frequency = get32(rec + 8);
  out.fineTune = get32(rec + 12);
  out.afc = get16(rec + 16);
  out.polarization = get16(rec + 18);
  return st;
}

uint16_t imageCapture(const char* call, uint32_t size, ULONG address, uint16_t a, uint16_t b,
                      uint16_t c, uint16_t d, uint16_t x, uint16_t y, uint16_t width,
                      uint16_t height, uint32_t* needed) {
  uint8_t rq[kCaptureRequestSize] = {};
  auto fill = [&](uint32_t first) {
    put32(rq, first);
    put32(rq + 4, address);
    put32(rq + 8, a);
    put32(rq + 12, b);
    put32(rq + 16, c);
    put32(rq + 20, d);
    put32(rq + 24, signExtend(int16_t(x)));
    put32(rq + 28, signExtend(int16_t(y)));
    put32(rq + 32, height);  // the packet holds the height before the width
    put32(rq + 36, width);
  };
  // The driver copies the whole frame into the buffer: ask its size first and
  // capture only when it fits the size the caller gave.
  fill(0);
  uint16_t st = send(call, FN_CAPTURE, nullptr, 0, rq, sizeof rq);
  if (st != kDone) return st;
  *needed = get32(rq);
  if (*needed > size) {
    noteCall(call, "refused: frame of " + std::to_string(*needed) +
                       " bytes does not fit the buffer of " + std::to_string(size));
    return 0;
  }
  fill(size ? size : 1);
  return send(call, FN_CAPTURE, nullptr, 0, rq, sizeof rq);
}

}  // namespace

const std::vector<VcaiRequest>& vcaiRequests(MachineBase& m) {
  return m.service<VcaiLibrary>().requests;
}
void vcaiClearRequests(MachineBase& m) { m.service<VcaiLibrary>().requests.clear(); }
uint16_t vcaiLastStatus(MachineBase& m) {
  auto& r = m.service<VcaiLibrary>().requests;
  return r.empty() ? 0 : r.back().status;
}
std::string vcaiLastCall(MachineBase& m) { return m.service<VcaiLibrary>().lastCall; }

uint16_t vcaiTunerRead(VcaiTunerRecord& out) { return tunerRead("vcaiTunerRead", out); }

uint16_t vcaiSignalQuery() { return send("vcaiSignalQuery", FN_SIGNAL, nullptr, 0, nullptr, 0); }

uint16_t vcaiImageCapture(uint32_t size, ULONG address, int16_t x, int16_t y, uint16_t w,
                          uint16_t h, uint32_t* needed) {
  uint32_t ignored = 0;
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
  s.devices[size_t(handle)] = 0;
  if (s.current == handle) s.current = -1;
  noteCall("vcaiDeviceClose", std::to_string(handle) + " rc " + std::to_string(rc));
}

}  // namespace stelo

using namespace stelo;

extern "C" {

USHORT _VcaiDllVersionQuery(void) {
  noteCall("_VcaiDllVersionQuery", statusText(VCAI_VERSION));
  return VCAI_VERSION;
}

int16_t _VcaiDeviceOpen(const char* word, USHORT device) {
  if (!word || device < 1 || device > 8) {
    noteCall("_VcaiDeviceOpen", "refused: no board word or device outside 1-8");
    return -1;
  }
  char name[16];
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
  s.current =
      handle >= 0 && size_t(handle) < s.devices.size() && s.devices[size_t(handle)] ? handle : -1;
  noteCall("_VcaiDeviceConnect", s.current < 0 ? "no such handle" : std::to_string(handle));
}

USHORT _VcaiVarEnum(char name[VCAI_NAME_SIZE], USHORT cls, USHORT index, ULONG* value) {
  uint8_t rq[kVariableRequestSize];
  if (variableRequest("_VcaiVarEnum", 2, cls, nullptr, 0, index, rq) != kDone) return 0;
  if (name) {
    std::string n = getText(rq + 4, VCAI_NAME_SIZE - 1);
    std::memcpy(name, n.c_str(), n.size() + 1);
  }
  if (value) *value = get32(rq + 44);
  return 1;
}

USHORT _VcaiVarRead(const char* name, USHORT cls, ULONG* value) {
  if (!name) return 0;
  uint8_t rq[kVariableRequestSize];
  if (variableRequest("_VcaiVarRead", 0, cls, name, 0, 0, rq) != kDone) return 0;
  if (value) *value = get32(rq + 44);
  return 1;
}

USHORT _VcaiVarWrite(const char* name, USHORT cls, ULONG value) {
  if (!name) return 0;
  uint8_t rq[kVariableRequestSize];
  return variableRequest("_VcaiVarWrite", 1, cls, name, value, 0, rq) == kDone ? 1 : 0;
}

void _VcaiConfigGet(VcaiConfig* config) {
  uint8_t rec[kConfigSize] = {};
  bool ok = sendPrivate("_VcaiConfigGet", ESC_GET_GEOMETRY, rec, sizeof rec) == kDone;
  if (!config) return;
  if (!ok) std::memset(rec, 0, sizeof rec);
  USHORT* f[] = {&config->ScreenWidth, &config->ScreenHeight, &config->HScale,    &config->VScale,
                 &config->XOffset,     &config->YOffset,      &config->InputFormat, &config->InterlaceVGA,
                 &config->HSyncVGA,    &config->VSyncVGA,     &config->SLAuto,    &config->SLDivider,
                 &config->SLVCOGain,   &config->SLPhDetGain};
  for (size_t i = 0; i < 14; ++i) *f[i] = get16(rec + 2 * i);
}

void _VcaiConfigSet(const VcaiConfig* config) {
  uint8_t rec[kConfigSize] = {};
  if (config) {
    const USHORT f[] = {config->ScreenWidth, config->ScreenHeight, config->HScale,    config->VScale,
                        config->XOffset,     config->YOffset,      config->InputFormat, config->InterlaceVGA,
                        config->HSyncVGA,    config->VSyncVGA,     config->SLAuto,    config->SLDivider,
                        config->SLVCOGain,   config->SLPhDetGain};
    for (size_t i = 0; i < 14; ++i) put16(rec + 2 * i, f[i]);
  }
  sendPrivate("_VcaiConfigSet", ESC_SET_GEOMETRY, rec, sizeof rec);
}

void _VcaiInfoGet(VcaiInfo* info) {
  uint8_t rec[kInfoSize] = {};
  bool ok = sendPrivate("_VcaiInfoGet", ESC_HARDWARE_INFO, rec, sizeof rec) == kDone;
  if (!info) return;
  if (!ok) std::memset(rec, 0, sizeof rec);
  USHORT* f[] = {&info->BoardType,  &info->ClockSource, &info->ClockIndex,  &info->PortBase,
                 &info->MemoryPage, &info->NumColours,  &info->ScreenWidth, &info->ScreenHeight};
  for (size_t i = 0; i < 8; ++i) *f[i] = get16(rec + 2 * i);
}

void _VcaiDeviceInfoGet(VcaiDeviceInfo* info) {
  uint8_t rec[VCAI_DEVICE_INFO_SIZE] = {};
  put32(rec, info ? info->Size : 0);
  bool ok = send("_VcaiDeviceInfoGet", FN_DEVICE_INFO, nullptr, 0, rec, sizeof rec) == kDone;
  if (!info) return;
  ULONG size = info->Size;
  std::memset(info, 0, sizeof *info);
  info->Size = size;
  if (!ok) return;
  std::memcpy(info->Raw, rec, sizeof rec);
  std::string t = getText(rec + 4, 30);
  std::memcpy(info->Product, t.c_str(), t.size() + 1);
  t = getText(rec + 34, 30);
  std::memcpy(info->Manufacturer, t.c_str(), t.size() + 1);
  t = getText(rec + 64, 10);
  std::memcpy(info->Version, t.c_str(), t.size() + 1);
  info->CaptureFormat = get32(rec + 74);
  info->CaptureBPP = get16(rec + 78);
  info->Brightness = get32(rec + 82);
  info->Hue = get32(rec + 86);
  info->Saturation = get32(rec + 90);
  info->Contrast = get32(rec + 94);
  info->InputCount = get16(rec + 166);
  info->Handle = get32(rec + 182);
}

void _VcaiScreenInfoSet(const ScreenInfo* screen) {
  std::vector<uint8_t> rec(SCREEN_INFO_SIZE, 0);
  if (screen) {
    put32(rec.data(), screen->Size);
    put32(rec.data() + 8, screen->Width);
    put32(rec.data() + 12, screen->Height);
    put32(rec.data() + 16, screen->Colours);
    for (size_t i = 0; i < 256; ++i) put32(rec.data() + 28 + 4 * i, screen->Palette[i]);
  }
  send("_VcaiScreenInfoSet", FN_SCREEN_INFO, nullptr, 0, rec.data(), uint32_t(rec.size()));
}

void _VcaiOverlay(ULONG on) {
  uint8_t d[2];
  put16(d, uint16_t(on));
  send("_VcaiOverlay", FN_MONITOR, nullptr, 0, d, sizeof d);
}

void _VcaiFreeze(ULONG on) { send("_VcaiFreeze", on ? FN_FREEZE : FN_LIVE, nullptr, 0, nullptr, 0); }

void _VcaiReset(void) { sendPrivate("_VcaiReset", ESC_REINITIALISE, nullptr, 0); }

void _VcaiRedraw(void) { sendPrivate("_VcaiRedraw", ESC_REAPPLY_WINDOW, nullptr, 0); }

void _VcaiVideoRectValidate(int16_t a, int16_t b, int16_t c, int16_t d, int16_t x, int16_t y,
                            int16_t cx, int16_t cy) {
  uint8_t rq[kWindowRequestSize];
  put32(rq, signExtend(a));
  put32(rq + 4, signExtend(b));
  put32(rq + 8, signExtend(c));
  put32(rq + 12, signExtend(d));
  put32(rq + 16, signExtend(x));
  put32(rq + 20, signExtend(y));
  put32(rq + 24, signExtend(cy));  // the packet holds the height before the width
  put32(rq + 28, signExtend(cx));
  send("_VcaiVideoRectValidate", FN_WINDOW, nullptr, 0, rq, sizeof rq);
}

ULONG _VcaiVideoInputQuery(void) { return queryWord("_VcaiVideoInputQuery", FN_VIDEO_INPUT); }

void _VcaiVideoInputSet(ULONG input) { setWord("_VcaiVideoInputSet", FN_VIDEO_INPUT, input); }

void _VcaiTunerGet(ULONG* region, ULONG* channel, ULONG* frequency, ULONG* fineTune) {
  VcaiTunerRecord r;
  tunerRead("_VcaiTunerGet", r);
  if (region) *region = r.region;
  if (channel) *channel = r.channel;
  if (frequency) *frequency = r.frequency;
  if (fineTune) *fineTune = r.fineTune;
}

void _VcaiTunerSet(ULONG region, ULONG channel, ULONG frequency, ULONG fineTune, ULONG afc,
                   ULONG polarization) {
  uint8_t rec[kTunerRecordSize];
  put32(rec, region);
  put32(rec + 4, channel);
  put32(rec + 8, frequency);
  put32(rec + 12, fineTune);
  put16(rec + 16, uint16_t(afc));
  put16(rec + 18, uint16_t(polarization));
  sendPrivate("_VcaiTunerSet", ESC_SET_TUNER, rec, sizeof rec);
}

void _VcaiVideoGet(USHORT* brightness, USHORT* contrast, USHORT* saturation, USHORT* hue) {
  uint8_t b[kColourBlockSize] = {};
  for (int i = 0; i < 4; ++i) put32(b + 4 * i, 0xFFFFFFFFu);
  if (send("_VcaiVideoGet", FN_COLOUR, nullptr, 0, b, sizeof b) != kDone) std::memset(b, 0, sizeof b);
  if (brightness) *brightness = uint16_t(get32(b + 16));
  if (hue) *hue = uint16_t(get32(b + 20));
  if (saturation) *saturation = uint16_t(get32(b + 24));
  if (contrast) *contrast = uint16_t(get32(b + 28));
}

void _VcaiVideoSet(USHORT brightness, USHORT contrast, USHORT saturation, USHORT hue) {
  uint8_t b[kColourBlockSize] = {};
  put32(b, widen(brightness));
  put32(b + 4, widen(hue));
  put32(b + 8, widen(saturation));
  put32(b + 12, widen(contrast));
  send("_VcaiVideoSet", FN_COLOUR, nullptr, 0, b, sizeof b);
}

void _VcaiAudioGet(USHORT* volumeLeft, USHORT* volumeRight, USHORT* bassLeft, USHORT* bassRight,
                   USHORT* trebleLeft, USHORT* trebleRight, USHORT* mute) {
  uint8_t b[kAudioBlockSize] = {};
  put32(b, kAudioBlockSize);
  put32(b + 4, kAudioTag);
  put32(b + 8, 0xFFFFFFFFu);
  for (int i = 0; i < 6; ++i) put32(b + 16 + 4 * i, 0xFFFFFFFFu);
  if (send("_VcaiAudioGet", FN_AUDIO, nullptr, 0, b, sizeof b) != kDone) std::memset(b, 0, sizeof b);
  USHORT* out[] = {volumeLeft, volumeRight, bassLeft, bassRight, trebleLeft, trebleRight};
  for (int i = 0; i < 6; ++i)
    if (out[i]) *out[i] = uint16_t(get32(b + 16 + 4 * i));
  if (mute) *mute = uint16_t(get32(b + 8));
}

void _VcaiAudioSet(USHORT volumeLeft, USHORT volumeRight, USHORT bassLeft, USHORT bassRight,
                   USHORT trebleLeft, USHORT trebleRight, USHORT mute) {
  uint8_t b[kAudioBlockSize] = {};
  put32(b, kAudioBlockSize);
  put32(b + 4, kAudioTag);
  put32(b + 8, widen(mute));
  const USHORT in[] = {volumeLeft, volumeRight, bassLeft, bassRight, trebleLeft, trebleRight};
  for (int i = 0; i < 6; ++i) put32(b + 16 + 4 * i, widen(in[i]));
  send("_VcaiAudioSet", FN_AUDIO, nullptr, 0, b, sizeof b);
}

ULONG _VcaiColourkeyGet(void) { return queryWord("_VcaiColourkeyGet", FN_COLOUR_KEY); }

void _VcaiColourkeySet(ULONG key) { setWord("_VcaiColourkeySet", FN_COLOUR_KEY, key); }

void _VcaiBt812Set(USHORT reg, USHORT value) { registerRequest("_VcaiBt812Set", 2, 2, reg, value, nullptr); }

USHORT _VcaiVxpGet(USHORT reg) {
  uint16_t v = 0;
  registerRequest("_VcaiVxpGet", 1, 1, reg, 0, &v);
  return v;
}

void _VcaiVxpSet(USHORT reg, USHORT value) { registerRequest("_VcaiVxpSet", 1, 2, reg, value, nullptr); }

void _VcaiImageScaleGet(USHORT size, ULONG address, USHORT a, USHORT b, USHORT c, USHORT d,
                        USHORT x, USHORT y, USHORT width, USHORT height) {
  uint32_t needed = 0;
  imageCapture("_VcaiImageScaleGet", size, address, a, b, c, d, x, y, width, height, &needed);
}

}  // extern "C"
