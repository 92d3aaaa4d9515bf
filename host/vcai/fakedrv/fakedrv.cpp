// VCAITEST: a recording capture driver for the interface library's tests.
// It is loaded by the kernel like any driver ("VCAITEST.SYS WORD N" names
// the device "WORD N$"), keeps every IOCtl it receives, answers scripted
// replies when a test queued one, and otherwise keeps two small variable
// tables (private command VCA_ESC_VARIABLE) and a video input (function 0x6A).
// Nothing but tests loads it.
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
  if (r.function == VCA_FN_AUDIO && data && dl >= VCA_PRIVATE_HEADER_SIZE &&
      stelo::get32(data + VCA_PH_WORD) == VCA_ESC_VARIABLE)
    return variable(param, pl);
  if (r.function == VCA_FN_VIDEO_INPUT && data && dl >= 4) {
    uint32_t v = stelo::get32(data);
    if (v == VCA_KEEP)
      stelo::put32(data, gInput);
    else gInput = v;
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
      char file[64] = {}, word[16] = {};
      int digit = 1;
      if (std::sscanf(args, "%63s %15s %d", file, word, &digit) >= 2) {
        char name[9];
        std::snprintf(name, sizeof name, "%-5.5s %c$", word, char('0' + digit % 10));
        std::memcpy(gData + DH_NAME, name, 8);
      }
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
