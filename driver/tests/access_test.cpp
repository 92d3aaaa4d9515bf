// Far pointers inside a program's records: the driver reaches only memory of
// the program whose request it runs, never a segment of its own, of another
// driver or of the system, and another program's memory only on that
// program's request.
#include <gtest/gtest.h>

#include <cstring>
#include <tuple>

#include "driver/tests/client.h"

using namespace drvtest;
using stelo::get16;
using stelo::Memory;

namespace {

constexpr uint32_t I2C = 0x45534308, READ_PALETTE = 0x45534310;
constexpr uint16_t kAudioRead = 0x81;  // the audio processor answers reads here
// What each request reaches: the device header's links, strategy entry and
// part of its name; the information segment's size.
constexpr uint32_t kBytes = 16;

// The loaded driver and the memory around the program that talks to it.
struct World {
  Client c;
  stelo::DeviceDriver& driver;
  Memory& mem;
  Memory::Owner other;  // a second program
  World()
      : driver(*c.m.drivers().drivers().front()),
        mem(c.m.kernel().memory()),
        other(mem.newProgram()) {}

  uint32_t ownBlock() {
    ProgramBuffer* b = keep(new ProgramBuffer(kBytes));
    return DosFlatToFar16(b->p);
  }
  uint32_t otherBlock() {
    Memory::ProgramScope as(mem, other);
    return ownBlock();
  }
  uint32_t localDescriptor(Memory::Owner owner) {
    ProgramBuffer* b = keep(new ProgramBuffer(kBytes));
    return MAKE_FAR(mem.makeLdtSelector(b->p, b->linear(), kBytes, Memory::kData, owner), 0);
  }
  ProgramBuffer* keep(ProgramBuffer* b) {
    buffers.emplace_back(b);
    return b;
  }
  std::vector<std::unique_ptr<ProgramBuffer>> buffers;
};

struct Target {
  const char* what;
  uint32_t (*far)(World& w);
  bool reachable;
  bool sentByTheOther = false;  // the second program sends the request
};

struct Command {
  const char* what;
  uint32_t word;
  Bytes (*record)(uint32_t far);
  bool usesTheBus;
};

Bytes paletteRequest(uint32_t far) {
  Bytes b = le32({kBytes / 4, far});
  b.resize(10, 0);
  stelo::put16(b.data() + 8, 0);  // the display's live colours
  return b;
}
Bytes i2cRequest(uint16_t address, uint16_t wcount, uint32_t wfar, uint16_t rcount, uint32_t rfar) {
  Bytes b(16, 0);
  stelo::put16(b.data(), address);
  stelo::put16(b.data() + 2, wcount);
  stelo::put32(b.data() + 4, wfar);
  stelo::put16(b.data() + 8, rcount);
  stelo::put32(b.data() + 10, rfar);
  return b;
}

const Target kTargets[] = {
    {"DriversData", [](World& w) { return MAKE_FAR(w.driver.dataSel, 0); }, false},
    {"DriversCode", [](World& w) { return MAKE_FAR(w.driver.codeSel, 0); }, false},
    {"FlatSelector", [](World& w) { return MAKE_FAR(w.c.m.kernel().flatSelector(), 0); }, false},
    {"InformationSegment", [](World& w) { return MAKE_FAR(w.c.m.kernel().infoSegSelector(), 0); },
     false},
    {"KernelBuffer", [](World& w) { return w.c.m.kernel().kernelBuffer(kBytes).far(); }, false},
    {"OtherProgramsBlock", [](World& w) { return w.otherBlock(); }, false},
    {"OtherProgramsDescriptor", [](World& w) { return w.localDescriptor(w.other); }, false},
    {"OwnBlock", [](World& w) { return w.ownBlock(); }, true},
    {"OwnDescriptor", [](World& w) { return w.localDescriptor(w.mem.program()); }, true},
    {"OtherProgramsBlockSentByIt", [](World& w) { return w.otherBlock(); }, true, true},
};

const Command kCommands[] = {
    // The driver writes the colours there.
    {"PaletteArray", READ_PALETTE, paletteRequest, false},
    // The driver writes the bytes it reads from the bus there.
    {"I2cReadBuffer", I2C, [](uint32_t far) { return i2cRequest(kAudioRead, 0, 0, kBytes, far); },
     true},
    // The driver sends the bytes there over the bus.
    {"I2cWriteBuffer", I2C, [](uint32_t far) { return i2cRequest(0x80, 2, far, 0, 0); }, true},
};

class ForeignMemory : public ::testing::TestWithParam<std::tuple<Target, Command>> {};

TEST_P(ForeignMemory, OnlyTheCallersMemoryIsReached) {
  const auto& [target, command] = GetParam();
  World w;
  const uint32_t far = target.far(w);
  ASSERT_NE(far, 0u);
  // The bytes there, where the host can see them (not for code).
  const uint8_t* bytes = w.mem.resolve(FAR_SEL(far), FAR_OFF(far), kBytes);
  const std::vector<uint8_t> before =
      bytes ? std::vector<uint8_t>(bytes, bytes + kBytes) : std::vector<uint8_t>{};
  const std::vector<uint8_t> header(w.driver.image->data, w.driver.image->data + DH_SIZE);
  w.c.busLines();

  Client::Reply r;
  {
    Memory::ProgramScope as(w.mem, target.sentByTheOther ? w.other : w.mem.program());
    r = w.c.command(command.word, command.record(far));
  }
  if (target.reachable) {
    EXPECT_EQ(r.status, 0x0100);
    EXPECT_EQ(w.c.busLines().empty(), !command.usesTheBus);
  } else {
    EXPECT_EQ(r.status, 0x8101);
    EXPECT_TRUE(w.c.busLines().empty()) << "nothing crosses the bus";
    if (bytes) {
      EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + kBytes), before) << "unchanged";
    }
  }

  // The driver is unharmed: its header is as it was, the device opens again
  // and answers a palette read into the program's own memory.
  EXPECT_EQ(std::vector<uint8_t>(w.driver.image->data, w.driver.image->data + DH_SIZE), header);
  HFILE again = w.c.open();
  ASSERT_NE(again, 0u);
  ProgramBuffer colours(kBytes);
  EXPECT_EQ(w.c.command(READ_PALETTE, paletteRequest(DosFlatToFar16(colours.p))).status, 0x0100);
  EXPECT_EQ(DosClose(again), NO_ERROR);
}

INSTANTIATE_TEST_SUITE_P(Selectors, ForeignMemory,
                         ::testing::Combine(::testing::ValuesIn(kTargets),
                                            ::testing::ValuesIn(kCommands)),
                         [](const auto& test) {
                           return std::string(std::get<0>(test.param).what) + "_" +
                                  std::get<1>(test.param).what;
                         });

}  // namespace
