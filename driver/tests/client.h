// A program's view of the capture driver for tests: a machine with a board,
// the driver loaded from its configuration line, and requests sent through
// DosDevIOCtl with packets in the program's linear memory.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/devkit/drivers.h"
#include "host/kernel/kernel.h"
#include "host/machine/machine.h"
#include "host/machine/scenario.h"
#include "platform/dos.h"
#include "stelo/bytes.h"

namespace drvtest {

using Bytes = std::vector<uint8_t>;

inline Bytes le32(std::initializer_list<uint32_t> words) {
  Bytes b;
  for (uint32_t w : words)
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(w >> (8 * i)));
  return b;
}
inline Bytes le16(std::initializer_list<uint16_t> words) {
  Bytes b;
  for (uint16_t w : words) {
    b.push_back(uint8_t(w));
    b.push_back(uint8_t(w >> 8));
  }
  return b;
}

// Memory of the program: a committed block in the linear space.
struct ProgramBuffer {
  uint8_t* p = nullptr;
  size_t size = 0;
  ProgramBuffer(size_t n, bool writable = true) : size(n) {
    PVOID v = nullptr;
    EXPECT_EQ(DosAllocMem(&v, ULONG(n ? n : 1), PAG_COMMIT | PAG_READ | (writable ? PAG_WRITE : 0)), NO_ERROR);
    p = static_cast<uint8_t*>(v);
  }
  ~ProgramBuffer() { DosFreeMem(p); }
  uint32_t linear() const { return uint32_t(reinterpret_cast<uintptr_t>(p)); }
  Bytes bytes() const { return Bytes(p, p + size); }
};

class Client {
 public:
  // files: (platform path, bytes) written before the driver loads, such as
  // the initialisation file a /F= option names.
  explicit Client(const char* line = "SOLST.SYS", stelo::MachineConfig cfg = {},
                  std::initializer_list<std::pair<const char*, std::string_view>> files = {})
      : m(cfg) {
    for (const auto& [path, bytes] : files)
      EXPECT_EQ(m.kernel().files().writeFile(path, bytes), 0u) << path;
    m.kernel().setAutoEnter(true);
    stelo::BootResult r = stelo::bootDriver(m, line);
    EXPECT_TRUE(r.installed) << r.console;
    name = r.name;
    handle = open();
  }
  ~Client() {
    if (handle) DosClose(handle);
  }
  HFILE open() {
    HFILE h = 0;
    ULONG action = 0;
    EXPECT_EQ(DosOpen(name.c_str(), &h, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS,
                      OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE, nullptr),
              NO_ERROR);
    return h;
  }

  struct Reply {
    uint16_t status;
    Bytes data, param;
  };
  // Sends function fn with the packets as given (copied into program memory
  // of exactly their length) and returns the status word and the packets after.
  Reply ioctl(uint8_t fn, const Bytes& data, const Bytes& param = {}, HFILE h = 0, bool writable = true) {
    ProgramBuffer d(data.size(), writable), p(param.size(), writable);
    if (!data.empty()) std::memcpy(d.p, data.data(), data.size());
    if (!param.empty()) std::memcpy(p.p, param.data(), param.size());
    ULONG dl = ULONG(data.size()), pl = ULONG(param.size());
    stelo::Kernel::IoctlReply reply =
        m.kernel().deviceIoctl(h ? h : handle, 0x8C, fn, param.empty() ? nullptr : p.p, pl, &pl,
                               data.empty() ? nullptr : d.p, dl, &dl);
    return {reply.status, data.empty() ? Bytes{} : d.bytes(), param.empty() ? Bytes{} : p.bytes()};
  }
  // A private command: the header as the data packet, the record as the parameter packet.
  Reply command(uint32_t word, const Bytes& record, uint32_t length = 0xFFFFFFFF) {
    uint32_t len = length == 0xFFFFFFFF ? uint32_t(record.size()) : length;
    return ioctl(0x79, le32({len, word}), record);
  }
  uint32_t variable(const char* varName, uint16_t table = 0) {
    Reply r = command(0x4553430F, variableRequest(0, table, varName, 0, 0));
    EXPECT_EQ(r.status, 0x0100) << varName;
    return stelo::get32(r.param.data() + 44);
  }
  void setVariable(const char* varName, uint32_t value, uint16_t table = 0) {
    EXPECT_EQ(command(0x4553430F, variableRequest(1, table, varName, value, 0)).status, 0x0100) << varName;
  }
  static Bytes variableRequest(uint16_t flags, uint16_t table, const char* varName, uint32_t value,
                               uint16_t index) {
    Bytes b(50, 0);
    stelo::put16(b.data(), flags);
    stelo::put16(b.data() + 2, table);
    std::strncpy(reinterpret_cast<char*>(b.data() + 4), varName, 39);
    stelo::put32(b.data() + 44, value);
    stelo::put16(b.data() + 48, index);
    return b;
  }

  stelo::CaptureBoard& board() { return *m.board(); }
  // Video-processor writes since the last call, as (register, value).
  std::vector<std::pair<uint8_t, uint8_t>> vpWrites() {
    std::vector<std::pair<uint8_t, uint8_t>> out;
    for (auto& w : board().vp().takeWrites()) out.emplace_back(w.reg, w.value);
    return out;
  }
  uint8_t vp(uint8_t reg) { return board().vp().reg(reg); }
  uint16_t vp16(uint8_t reg) { return uint16_t(vp(reg) | (vp(uint8_t(reg + 1)) << 8)); }
  std::vector<std::string> busLines() { return board().takeBusLines(); }
  void forget() {
    vpWrites();
    busLines();
    board().decoder().takeWrites();
    m.ports().clearLog();
  }

  stelo::Machine m;
  std::string name;
  HFILE handle = 0;
};

}  // namespace drvtest
