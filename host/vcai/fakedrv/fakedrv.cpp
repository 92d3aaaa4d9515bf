// VCAITEST: a recording capture driver for the interface library's tests.
// It is loaded by the kernel like any driver ("VCAITEST.SYS WORD N" names
// the device "WORD N$"), keeps every IOCtl it receives, answers scripted
// replies when a test queued one, and otherwise keeps two small variable
// tables (private command VCA_ESC_VARIABLE) and a video input (function 0x6A).
// Nothing but tests loads it.
//
// "VCAITEST.SYS CORVO N CORVO" boots it with the CORVO profile, the test
// device that stands in for the Corvo board, for which the system has no
// driver. It has no bus, overlay or frame memory; it keeps what the Corvo
// settings pages set and read back:
//  - the driver variables (the DIGITIZER chip and the VGASKEW factor among
//    the board variables), VIDEOINPUT, INPUTFORMAT, COLOURKEY and the tuner's
//    four following the requests below;
//  - the geometry record (VCA_ESC_GET/SET_GEOMETRY), whose word at +0x16 is
//    the video clock select (0-3); a set with a clock above 3 or an input
//    format above 7 is refused;
//  - the tuner record (VCA_ESC_GET/SET_TUNER), the audio block, the colour
//    block (0-255, default 128), the colour key (default 13), the device
//    information texts;
//  - a still capture (function 0x6C) that writes a fixed test picture: YUV
//    4:2:2 colour bars of the size asked for.
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/devhlp.h"
#include "platform/vca.h"
#include "stelo/bytes.h"
#include "stelo/export.h"

namespace {

constexpr uint16_t kStrategy = 0x0010;
constexpr unsigned kDataSize = 0x100;
uint8_t gData[kDataSize] = {0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0xC9, uint8_t(kStrategy), 0, 0, 0,
                            'V',  'C',  'T',  'S',  'T',  ' ',  '1',  '$'};

struct Request {
  uint8_t category, function;
  std::vector<uint8_t> param, data;
};
struct Reply {
  uint16_t status;
  std::vector<uint8_t> param, data;
};
struct Variable {
  std::string name;
  uint32_t value;
};

std::vector<Request> gRequests;
std::deque<Reply> gReplies;
std::vector<Variable> gTables[2];
uint32_t gInput = 0;
uint32_t gOpens = 0, gCloses = 0;

// ---- The CORVO profile ----
bool gCorvo = false;
uint32_t gDevHlp = 0;
uint8_t gGeometry[VCA_GEOMETRY_RECORD_SIZE] = {};
uint8_t gTuner[VCA_TUNER_RECORD_SIZE] = {};
uint32_t gMute = 0, gLevels[6] = {};
uint32_t gColour[4] = {128, 128, 128, 128};  // brightness, hue, saturation, contrast
uint32_t gKey = 13;

constexpr unsigned kGeometryFormat = 0x0C, kGeometryClock = 0x16;

void setVariable(unsigned cls, const char* name, uint32_t value) {
  for (auto& v : gTables[cls])
    if (v.name == name) v.value = value;
}

void bootCorvo() {
  gCorvo = true;
  gTables[0] = {{"XPOSITION", 0},    {"YPOSITION", 0},    {"XOFFSET", 64},     {"YOFFSET", 24},
                {"HSCALE", 128},     {"VSCALE", 128},     {"VIDEOINPUT", 0},   {"INPUTFORMAT", 0},
                {"TUNERREGION", 0},  {"TUNERCHANNEL", 0}, {"TUNERFREQ", 0},    {"TUNERFINETUNE", 0},
                {"NUMCOLOURS", 256}, {"COLOURKEY", 13},   {"CAPTUREFORMAT", 0}};
  gTables[1] = {{"CROPTOP", 40},          {"CROPLEFT", 30},
                {"CROPRIGHT", 800},       {"CROPBOTTOM", 640},
                {"DIGITIZER", 0},         {"VGASKEW", 0},
                {"CAPTUREBRIGHTNESS", 0}, {"CAPTURESATURATION", 128},
                {"CAPTURECONTRAST", 128}, {"HDELAY", 0}};
  const uint16_t geometry[14] = {640, 480, 128, 128, 64, 24, 0, 0, 0, 0, 1, 0, 0, 0};
  for (unsigned i = 0; i < 14; ++i) stelo::put16(gGeometry + 2 * i, geometry[i]);
  gInput = 0;
}

uint32_t devHlp(uint32_t function, uint32_t a, uint32_t b, uint32_t c, uint32_t* r0) {
  DevHlpRegs r{};
  r.function = function;
  r.a = a;
  r.b = b;
  r.c = c;
  uint32_t rc = cpu_far_call(gDevHlp, &r);
  if (r0) *r0 = r.r0;
  return rc;
}

// Bytes of a program's buffer at a linear address, through a global mapping
// and the kernel's flat selector (the one whose base and limit span 4 GiB).
uint16_t flatSelector() {
  for (uint16_t sel = 0x68; sel <= 0x278; sel = uint16_t(sel + 8)) {
    DevHlpRegs r{};
    r.function = DevHlp_GetDescInfo;
    r.a = sel;
    if (cpu_far_call(gDevHlp, &r) != 0) continue;
    if (r.r1 == 0 && r.r2 == 0 && !(r.r0 & 0x08) && (r.r0 & 0x02)) return sel;
  }
  return 0;
}

// Colour bars, white to black, as YUV 4:2:2 (Y0 U Y1 V, rows top first).
void writeTestPicture(uint8_t* p, uint32_t w, uint32_t h) {
  static const uint8_t kBars[8][3] = {{235, 128, 128}, {210, 16, 146},  {170, 166, 16},
                                      {145, 54, 34},   {106, 202, 222}, {81, 90, 240},
                                      {41, 240, 110},  {16, 128, 128}};
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x + 1 < w; x += 2) {
      const uint8_t* bar = kBars[x * 8 / w];
      uint8_t* q = p + (size_t(y) * w + x) * 2;
      q[0] = bar[0];
      q[1] = bar[1];
      q[2] = bar[0];
      q[3] = bar[2];
    }
}

uint16_t corvoCapture(uint8_t* rq) {
  uint32_t w = stelo::get32(rq + VCA_CR_WIDTH), h = stelo::get32(rq + VCA_CR_HEIGHT);
  uint64_t size = uint64_t(w) * h * 2;
  if (w > 2048 || h > 2048) return VCA_ST_REFUSED;
  uint32_t given = stelo::get32(rq + VCA_CR_SIZE);
  if (given == 0) {
    stelo::put32(rq + VCA_CR_SIZE, uint32_t(size));
    return VCA_ST_DONE;
  }
  if (given < size || size == 0) return VCA_ST_REFUSED;
  uint32_t global = 0;
  if (devHlp(DevHlp_VMProcessToGlobal, stelo::get32(rq + VCA_CR_ADDRESS), uint32_t(size), 0,
             &global) != 0)
    return VCA_ST_CAPTURE_ERROR | 1;
  uint16_t sel = flatSelector();
  uint8_t* p = sel ? cpu_far32(sel, global, uint32_t(size)) : nullptr;
  if (p) writeTestPicture(p, w, h);
  devHlp(DevHlp_VMFree, global, 0, 0, nullptr);
  return p ? uint16_t(VCA_ST_DONE) : uint16_t(VCA_ST_CAPTURE_ERROR | 1);
}

// Answers the requests the CORVO profile keeps; false for the others.
bool corvo(const Request& r, uint8_t* param, uint16_t pl, uint8_t* data, uint16_t dl,
           uint16_t& status) {
  status = VCA_ST_DONE;
  if (r.function == VCA_FN_AUDIO && data && dl >= VCA_PRIVATE_HEADER_SIZE &&
      stelo::get32(data + VCA_AB_TAG) == VCA_AUDIO_TAG) {
    if (dl < VCA_AUDIO_BLOCK_SIZE) return status = VCA_ST_REFUSED, true;
    if (uint32_t v = stelo::get32(data + VCA_AB_MUTE); v != VCA_KEEP) gMute = v;
    for (unsigned i = 0; i < 6; ++i) {
      if (uint32_t v = stelo::get32(data + VCA_AB_LEVELS + 4 * i); v != VCA_KEEP) gLevels[i] = v;
      stelo::put32(data + VCA_AB_LEVELS + 4 * i, gLevels[i]);
    }
    stelo::put32(data + VCA_AB_MUTE, gMute);
    return true;
  }
  if (r.function == VCA_FN_AUDIO && data && dl >= VCA_PRIVATE_HEADER_SIZE) {
    const uint32_t word = stelo::get32(data + VCA_PH_WORD);
    if (word == VCA_ESC_GET_GEOMETRY || word == VCA_ESC_SET_GEOMETRY) {
      if (!param || pl < VCA_GEOMETRY_RECORD_SIZE) return status = VCA_ST_NOT_ACCESSIBLE, true;
      if (word == VCA_ESC_GET_GEOMETRY) {
        std::memcpy(param, gGeometry, sizeof gGeometry);
        return true;
      }
      if (stelo::get16(param + kGeometryFormat) > 7 || stelo::get16(param + kGeometryClock) > 3)
        return status = VCA_ST_REFUSED, true;
      std::memcpy(gGeometry, param, sizeof gGeometry);
      setVariable(0, "INPUTFORMAT", stelo::get16(gGeometry + kGeometryFormat));
      return true;
    }
    if (word == VCA_ESC_GET_TUNER || word == VCA_ESC_SET_TUNER) {
      if (!param || pl < VCA_TUNER_RECORD_SIZE) return status = VCA_ST_NOT_ACCESSIBLE, true;
      if (word == VCA_ESC_GET_TUNER) {
        std::memcpy(param, gTuner, sizeof gTuner);
        return true;
      }
      std::memcpy(gTuner, param, sizeof gTuner);
      setVariable(0, "TUNERREGION", stelo::get32(gTuner + VCA_TR_REGION));
      setVariable(0, "TUNERCHANNEL", stelo::get32(gTuner + VCA_TR_CHANNEL));
      setVariable(0, "TUNERFREQ", stelo::get32(gTuner + VCA_TR_FREQUENCY));
      setVariable(0, "TUNERFINETUNE", stelo::get32(gTuner + VCA_TR_FINE_TUNE));
      return true;
    }
    return false;
  }
  if (r.function == VCA_FN_COLOUR && data && dl >= VCA_COLOUR_BLOCK_SIZE) {
    for (unsigned i = 0; i < 4; ++i) {
      uint32_t v = stelo::get32(data + 4 * i);
      if (v == VCA_DEFAULT)
        gColour[i] = 128;
      else if (v != VCA_KEEP)
        gColour[i] = v > 255 ? 255 : v;
      stelo::put32(data + VCA_CB_REPLY + 4 * i, gColour[i]);
    }
    return true;
  }
  if (r.function == VCA_FN_COLOUR_KEY && data && dl >= 4) {
    uint32_t v = stelo::get32(data);
    if (v == VCA_KEEP)
      stelo::put32(data, gKey);
    else
      gKey = v;
    setVariable(0, "COLOURKEY", gKey);
    return true;
  }
  if (r.function == VCA_FN_DEVICE_INFO && data) {
    if (dl < VCA_DEVICE_INFO_SIZE || stelo::get32(data + VCA_DI_SIZE) < VCA_DEVICE_INFO_SIZE)
      return status = VCA_ST_REFUSED, true;
    stelo::putText(data + VCA_DI_PRODUCT, VCA_DI_PRODUCT_WIDTH, "Corvo test device");
    stelo::putText(data + VCA_DI_MANUFACTURER, VCA_DI_MANUFACTURER_WIDTH, "VCAITEST");
    stelo::putText(data + VCA_DI_VERSION, VCA_DI_VERSION_WIDTH, "1.0");
    stelo::put16(data + VCA_DI_INPUT_COUNT, 3);
    return true;
  }
  if (r.function == VCA_FN_CAPTURE && data && dl >= VCA_CAPTURE_REQUEST_SIZE) {
    status = corvoCapture(data);
    return true;
  }
  return false;
}

uint16_t variable(uint8_t* rq, uint32_t length) {
  if (!rq || length < VCA_VARIABLE_RECORD_SIZE) return VCA_ST_NOT_ACCESSIBLE;
  uint16_t flags = stelo::get16(rq + VCA_VR_FLAGS);
  auto& table = gTables[stelo::get16(rq + VCA_VR_CLASS) ? 1 : 0];
  if (flags & VCA_VR_BY_INDEX) {
    uint16_t index = stelo::get16(rq + VCA_VR_INDEX);
    if (index >= table.size()) return VCA_ST_REFUSED;
    stelo::putText(rq + VCA_VR_NAME, VCA_VR_NAME_WIDTH, table[index].name);
  }
  std::string name = stelo::getText(rq + VCA_VR_NAME, VCA_VR_NAME_WIDTH);
  for (auto& v : table) {
    if (v.name != name) continue;
    if (flags & VCA_VR_WRITE)
      v.value = stelo::get32(rq + VCA_VR_VALUE);
    else
      stelo::put32(rq + VCA_VR_VALUE, v.value);
    return VCA_ST_DONE;
  }
  return VCA_ST_REFUSED;
}

uint16_t ioctl(uint8_t* p) {
  Request r;
  r.category = p[RP_IOCTL_CATEGORY];
  r.function = p[RP_IOCTL_FUNCTION];
  uint16_t pl = stelo::get16(p + RP_IOCTL_PARAM_LEN), dl = stelo::get16(p + RP_IOCTL_DATA_LEN);
  uint32_t pf = stelo::get32(p + RP_IOCTL_PARAM), df = stelo::get32(p + RP_IOCTL_DATA);
  uint8_t* param = pf && pl ? cpu_far(pf, pl) : nullptr;
  uint8_t* data = df && dl ? cpu_far(df, dl) : nullptr;
  if (param) r.param.assign(param, param + pl);
  if (data) r.data.assign(data, data + dl);
  gRequests.push_back(r);
  if (r.category != VCA_IOCTL_CATEGORY) return VCA_ST_REFUSED;
  if (!gReplies.empty()) {
    Reply rep = gReplies.front();
    gReplies.pop_front();
    if (param && !rep.param.empty())
      std::memcpy(param, rep.param.data(), rep.param.size() < pl ? rep.param.size() : pl);
    if (data && !rep.data.empty())
      std::memcpy(data, rep.data.data(), rep.data.size() < dl ? rep.data.size() : dl);
    return rep.status;
  }
  uint16_t status = VCA_ST_DONE;
  if (gCorvo && corvo(r, param, pl, data, dl, status)) return status;
  if (r.function == VCA_FN_AUDIO && data && dl >= VCA_PRIVATE_HEADER_SIZE &&
      stelo::get32(data + VCA_PH_WORD) == VCA_ESC_VARIABLE)
    return variable(param, pl);
  if (r.function == VCA_FN_VIDEO_INPUT && data && dl >= 4) {
    uint32_t v = stelo::get32(data);
    if (v == VCA_KEEP)
      stelo::put32(data, gInput);
    else gInput = v;
    if (gCorvo && v != VCA_KEEP) setVariable(0, "VIDEOINPUT", gInput);
  }
  return VCA_ST_DONE;
}

uint32_t Strategy(uint32_t far) {
  uint8_t* p = cpu_far(far, RP_HEADER_SIZE);
  if (!p) return 0;
  uint16_t status = VCA_ST_DONE;
  switch (p[RP_COMMAND]) {
    case CMD_INIT: {
      uint8_t* q = cpu_far(far, RP_INIT_SIZE);
      // Arguments: "<file> <word> <digit>".
      char args[128] = {};
      uint32_t argsFar = stelo::get32(q + RP_INIT_ARGS);
      for (unsigned i = 0; i + 1 < sizeof args; ++i) {
        uint8_t* c = cpu_far(argsFar + i, 1);
        if (!c || !*c) break;
        args[i] = char(*c);
      }
      char file[64] = {}, word[16] = {}, profile[16] = {};
      int digit = 1;
      if (std::sscanf(args, "%63s %15s %d %15s", file, word, &digit, profile) >= 2) {
        char name[9];
        std::snprintf(name, sizeof name, "%-5.5s %c$", word, char('0' + digit % 10));
        std::memcpy(gData + DH_NAME, name, 8);
      }
      gDevHlp = stelo::get32(q + RP_INIT_DEVHLP);
      if (std::strcmp(profile, "CORVO") == 0) bootCorvo();
      stelo::put16(q + RP_INIT_CODE_END, 0x100);
      stelo::put16(q + RP_INIT_DATA_END, kDataSize);
      break;
    }
    case CMD_OPEN: ++gOpens; break;
    case CMD_CLOSE: ++gCloses; break;
    case CMD_IOCTL: {
      uint8_t* q = cpu_far(far, RP_IOCTL_SIZE);
      status = q ? ioctl(q) : uint16_t(VCA_ST_REFUSED);
      break;
    }
    default: status = VCA_ST_REFUSED;
  }
  stelo::put16(p + RP_STATUS, status);
  return 0;
}

constexpr DriverCodeEntry kCode[] = {{kStrategy, Strategy}};
constexpr DriverImage kImage{gData, kDataSize, kCode, 1, 0x100};

}  // namespace

STELO_EXPORT const DriverImage* DriverImageQuery(void) { return &kImage; }

// ---- Test controls ----
STELO_EXPORT uint32_t FakeVcaiRequestCount(void) { return uint32_t(gRequests.size()); }
// Copies request k; lengths in and out. Returns 0 when there is no such request.
STELO_EXPORT int FakeVcaiRequest(uint32_t k, uint8_t* function, uint8_t* param, uint32_t* paramLength,
                                 uint8_t* data, uint32_t* dataLength) {
  if (k >= gRequests.size()) return 0;
  const Request& r = gRequests[k];
  *function = r.function;
  *paramLength = uint32_t(r.param.size() < *paramLength ? r.param.size() : *paramLength);
  *dataLength = uint32_t(r.data.size() < *dataLength ? r.data.size() : *dataLength);
  if (*paramLength) std::memcpy(param, r.param.data(), *paramLength);
  if (*dataLength) std::memcpy(data, r.data.data(), *dataLength);
  *paramLength = uint32_t(r.param.size());
  *dataLength = uint32_t(r.data.size());
  return 1;
}
STELO_EXPORT void FakeVcaiClear(void) { gRequests.clear(); }
// Queues the answer to the next IOCtl: its status and the bytes it leaves in
// the two packets (cut to the packets' lengths).
STELO_EXPORT void FakeVcaiQueueReply(uint16_t status, const uint8_t* param, uint32_t paramLength,
                                     const uint8_t* data, uint32_t dataLength) {
  Reply r{status, {}, {}};
  if (param) r.param.assign(param, param + paramLength);
  if (data) r.data.assign(data, data + dataLength);
  gReplies.push_back(std::move(r));
}
// Replaces a variable table (class 0 or 1).
STELO_EXPORT void FakeVcaiSetTable(uint32_t cls, const char* const* names, const uint32_t* values,
                                   uint32_t count) {
  auto& t = gTables[cls ? 1 : 0];
  t.clear();
  for (uint32_t i = 0; i < count; ++i) t.push_back({names[i], values[i]});
}
STELO_EXPORT int FakeVcaiGetVariable(uint32_t cls, const char* name, uint32_t* value) {
  for (auto& v : gTables[cls ? 1 : 0])
    if (v.name == name) return *value = v.value, 1;
  return 0;
}
STELO_EXPORT uint32_t FakeVcaiOpens(void) { return gOpens; }
STELO_EXPORT uint32_t FakeVcaiInput(void) { return gInput; }
