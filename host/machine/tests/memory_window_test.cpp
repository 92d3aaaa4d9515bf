// The board's memory window in the machine's physical memory: a selector over
// it reaches the bank of frame memory the video processor selects, as the
// bank register is written on the port bus, and bytes of 0xFF while the
// window's access bit is clear; with the machine's logs off nothing of it is
// recorded.
#include <gtest/gtest.h>

#include <cstring>

#include "host/hw/framemem.h"
#include "host/hw/videoproc.h"
#include "host/hw/videoproc_regs.h"
#include "host/kernel/kernel.h"
#include "host/machine/machine.h"

namespace {

using stelo::FrameMemory;
using stelo::Machine;
using stelo::Memory;

struct WindowRig {
  Machine m;
  uint16_t sel = 0;
  WindowRig() {
    Memory& mem = m.kernel().memory();
    uint32_t offset = 0;
    stelo::WindowView* view = mem.window(m.config().memoryWindow, FrameMemory::kBankSize, &offset);
    EXPECT_NE(view, nullptr);
    sel = mem.allocGdtSelector();
    Memory::Descriptor d{nullptr, m.config().memoryWindow, FrameMemory::kBankSize - 1,
                         Memory::kData, false};
    d.view = view;
    d.viewOffset = offset;
    mem.setDescriptor(sel, d);
  }
  void vp(uint8_t reg, uint8_t value) {
    m.ports().out(uint16_t(m.config().portBase + stelo::VideoProcessor::kIndex), reg);
    m.ports().out(uint16_t(m.config().portBase + stelo::VideoProcessor::kData), value);
  }
  uint8_t* window() { return m.kernel().memory().resolve(sel, 0, FrameMemory::kBankSize); }
  const uint8_t* bank(uint32_t n) {
    return m.board()->frames().data() + n * FrameMemory::kBankSize;
  }
};

TEST(MemoryWindow, ShowsTheSelectedBankOrOnes) {
  WindowRig r;
  // Hidden at power-on.
  ASSERT_NE(r.window(), nullptr);
  for (uint32_t i = 0; i < FrameMemory::kBankSize; i += 4096) EXPECT_EQ(r.window()[i], 0xFF) << i;
  // Visible: frame memory itself, bank by bank, the bank number wrapping.
  r.vp(stelo::vpreg::MEMORY_CONTROL, stelo::vpreg::MEMORY_ACCESS);
  for (uint8_t b : {0, 1, 18, 63, 64 + 5}) {
    r.vp(stelo::vpreg::BANK_SELECT, b);
    EXPECT_EQ(r.window(), r.bank(b % FrameMemory::kBanks)) << int(b);
  }
  // A write through the hidden window is gone when it is shown again, and
  // hidden again it reads ones.
  r.vp(stelo::vpreg::MEMORY_CONTROL, 0);
  r.window()[7] = 0x12;
  r.vp(stelo::vpreg::MEMORY_CONTROL, stelo::vpreg::MEMORY_ACCESS);
  r.vp(stelo::vpreg::MEMORY_CONTROL, 0);
  EXPECT_EQ(r.window()[7], 0xFF);
  // Also when the pointer was taken at the start of a hidden spell that a
  // bank switch went through, and when shown and hidden twice since.
  uint8_t* hidden = r.window();
  r.vp(stelo::vpreg::BANK_SELECT, 2);
  hidden[9] = 0x34;
  for (int twice = 0; twice < 2; ++twice) {
    r.vp(stelo::vpreg::MEMORY_CONTROL, stelo::vpreg::MEMORY_ACCESS);
    EXPECT_EQ(r.window(), r.bank(2));
    r.vp(stelo::vpreg::MEMORY_CONTROL, 0);
  }
  EXPECT_EQ(r.window()[9], 0xFF);
}

TEST(MemoryWindow, UnrecordedMachineKeepsNoLogOfTheAccesses) {
  WindowRig r;
  r.m.setRecording(false);
  r.m.log().add("test", "dropped");
  r.vp(stelo::vpreg::MEMORY_CONTROL, stelo::vpreg::MEMORY_ACCESS);
  r.vp(stelo::vpreg::BANK_SELECT, 3);
  const uint16_t reg1 = uint16_t(r.m.config().portBase + stelo::CaptureBoard::kReg1);
  const uint16_t reg2 = uint16_t(r.m.config().portBase + stelo::CaptureBoard::kReg2);
  for (int k = 0; k < 100; ++k) {
    r.m.ports().out(reg1, uint8_t(k));
    r.m.ports().out(reg2, uint8_t(k));
  }
  EXPECT_EQ(r.window(), r.bank(3)) << "the window follows the registers all the same";
  EXPECT_EQ(r.m.board()->reg1(), 99) << "and the board its registers";
  EXPECT_EQ(r.m.board()->reg2(), 99);
  EXPECT_TRUE(r.m.ports().log().empty());
  EXPECT_TRUE(r.m.board()->vp().writes().empty());
  EXPECT_TRUE(r.m.board()->reg1Writes().empty());
  EXPECT_TRUE(r.m.board()->reg2Writes().empty());
  EXPECT_EQ(r.m.log().count("test"), 0u);
  // Recording again, the next accesses are logged.
  r.m.setRecording(true);
  r.vp(stelo::vpreg::BANK_SELECT, 4);
  r.m.ports().out(reg2, 0x42);
  r.m.log().add("test", "kept");
  EXPECT_EQ(r.m.ports().log().size(), 3u);
  EXPECT_EQ(r.m.board()->reg2Writes(), std::vector<uint8_t>{0x42});
  ASSERT_EQ(r.m.board()->vp().writes().size(), 1u);
  EXPECT_EQ(r.m.board()->vp().writes()[0].value, 4);
  EXPECT_EQ(r.m.log().count("test"), 1u);
}

}  // namespace
