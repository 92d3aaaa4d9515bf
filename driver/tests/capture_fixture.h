// A program's view of the capture driver for the frame-capture and stream
// tests: a large screen, a video window of a chosen size, still-capture
// requests and the host's stream handler bound to the driver.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/tests/client.h"
#include "host/hw/framemem.h"

namespace drvtest {

struct CaptureRig : Client {
  explicit CaptureRig(const char* line = "SOLST.SYS", stelo::MachineConfig cfg = {}) : Client(line, cfg) {
    setVariable("SCREENWIDTH", 1024);
    setVariable("SCREENHEIGHT", 768);
  }
  uint16_t window(uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
    Bytes b(32, 0);
    stelo::put32(b.data() + 16, x);
    stelo::put32(b.data() + 20, y);
    stelo::put32(b.data() + 24, h);
    stelo::put32(b.data() + 28, w);
    return ioctl(0x6E, b).status;
  }
  // The capture request: flag 0 asks for the size.
  Reply captureRequest(uint32_t flag, uint32_t buffer, uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
    Bytes b(40, 0);
    stelo::put32(b.data() + 0, flag);
    stelo::put32(b.data() + 4, buffer);
    stelo::put32(b.data() + 24, x);
    stelo::put32(b.data() + 28, y);
    stelo::put32(b.data() + 32, h);
    stelo::put32(b.data() + 36, w);
    return ioctl(0x6C, b);
  }
  uint16_t frameRate(uint32_t rate, uint32_t period) { return ioctl(0x76, le32({rate, period})).status; }
  stelo::FrameMemory& frames() { return board().frames(); }
  Bytes frameMemory(size_t bytes) { return Bytes(frames().data(), frames().data() + bytes); }
  // The values written to one register since the last forget().
  std::vector<uint8_t> writesTo(uint8_t reg) {
    std::vector<uint8_t> out;
    for (auto& w : board().vp().writes())
      if (w.reg == reg) out.push_back(w.value);
    return out;
  }
  std::vector<std::string> devhlp(const std::string& prefix) {
    std::vector<std::string> out;
    for (auto& t : m.log().of("devhlp"))
      if (t.rfind(prefix, 0) == 0) out.push_back(t);
    return out;
  }
};

}  // namespace drvtest
