// What the driver's IOCtl fuzz targets share: one machine for the whole run
// with the driver loaded from its configuration line and opened as a
// program opens it, and a request sent with its packets in the program's
// memory, exactly as long as the input makes them.
//
// Packets may point at memory: a word 0xB0B0B0B0 in an input becomes the
// linear address, and 0xB1B1B1B1 the 16:16 far address, of a 64 KiB block
// of the program's, so that requests reach the paths a valid pointer takes.
// Everything else is as the input has it.
//
// A request the driver leaves unanswered (no done bit in its status word)
// stops the run.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "host/base/faults.h"
#include "host/base/testing/fuzz_input.h"
#include "host/kernel/kernel.h"
#include "host/machine/machine.h"
#include "host/machine/scenario.h"
#include "platform/dos.h"
#include "platform/vca.h"
#include "stelo/bytes.h"

namespace drvfuzz {

inline constexpr uint32_t kLinearMark = 0xB0B0B0B0u, kFarMark = 0xB1B1B1B1u;
inline constexpr ULONG kBlockSize = 0x10000;

struct Booted {
  stelo::Machine m;
  HFILE device = 0;
  uint8_t* block = nullptr;

  Booted() {
    // Every input carries a signal, as a station does on the tuner's: the
    // waits for the picture's fields end at once instead of timing out.
    for (bool& signal : m.board()->externalSignal) signal = true;
    m.kernel().setAutoEnter(true);
    stelo::BootResult r = stelo::bootDriver(m, "SOLST.SYS");
    ULONG action = 0;
    if (!r.installed || DosOpen(r.name.c_str(), &device, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS,
                                OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE, nullptr) != NO_ERROR)
      __builtin_trap();
    PVOID p = nullptr;
    if (DosAllocMem(&p, kBlockSize, PAG_COMMIT | PAG_READ | PAG_WRITE) != NO_ERROR)
      __builtin_trap();
    block = static_cast<uint8_t*>(p);
  }

  // Replaces the marks in a packet.
  void resolveMarks(std::string& packet) {
    uint8_t* bytes = reinterpret_cast<uint8_t*>(packet.data());
    const uint32_t linear = uint32_t(reinterpret_cast<uintptr_t>(block));
    const uint32_t far = DosFlatToFar16(block);
    for (size_t i = 0; i + 4 <= packet.size(); ++i) {
      const uint32_t w = stelo::get32(bytes + i);
      if (w == kLinearMark || w == kFarMark)
        stelo::put32(bytes + i, w == kLinearMark ? linear : far);
    }
  }

  // Sends one request as a program does; the packets are the program's
  // memory of exactly their length (none for an empty packet). Every request
  // the kernel hands to the driver is answered: its status word has the done
  // bit.
  void request(uint8_t category, uint8_t function, std::string param = {}, std::string data = {}) {
    resolveMarks(param);
    resolveMarks(data);
    uint32_t rc = 0;
    const uint16_t status = stelo::programIoctl(m, device, category, function, param, data, &rc);
    if ((rc == NO_ERROR || rc >= ERROR_DEVICE_BASE) && !(status & VCA_ST_DONE)) __builtin_trap();
    // What the machine records grows with every request.
    m.log().clear();
    m.ports().clearLog();
    if (m.board()) m.board()->bus().clearEvents();
    m.kernel().takeConsole();
  }
};

inline Booted& booted() {
  static Booted* b = [] {
    stelo::setFaultReporter([](const std::string&) {});
    return new Booted;
  }();
  return *b;
}

}  // namespace drvfuzz
