// The driver frame as programs and the kernel reach it: open and close,
// IOCtl categories, requests that do nothing, unknown commands.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "host/devkit/drivers.h"
#include "host/kernel/kernel.h"
#include "host/machine/machine.h"
#include "host/machine/scenario.h"
#include "platform/dos.h"
#include "stelo/bytes.h"

using namespace stelo;

namespace {

// Boots the driver on a simulated machine and checks its frame from two sides: through DosOpen,
// DosClose and IOCtl calls as a program makes them, and through raw request packets handed to its
// strategy entry. The evidence is mostly the machine's port log, which is emptied after boot so
// that a test sees only the traffic it causes. The driver pointer is borrowed from the machine's
// list and lives no longer than the machine. The last two tests do without this fixture: one loads
// two drivers, the other plays a scenario.
struct Booted {
  Machine m;
  DeviceDriver* d = nullptr;
  explicit Booted(const char* line = "SOLST.SYS") {
    m.kernel().setAutoEnter(true);
    bootDriver(m, line);
    d = m.drivers().drivers().back().get();
    m.ports().clearLog();
  }
  HFILE open(const char* name = "SOLST 1$") {
    HFILE h = 0;
    ULONG action = 0;
    EXPECT_EQ(DosOpen(name, &h, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS, OPEN_ACCESS_READWRITE, nullptr),
              NO_ERROR);
    return h;
  }
  // Counting also empties the log, so a result covers just the time since the previous call. Reads
  // are logged too but add nothing to the sum.
  size_t portWrites() {
    size_t n = 0;
    for (auto& a : m.ports().log()) n += a.write;
    m.ports().clearLog();
    return n;
  }
};

TEST(Frame, FirstOpenProgramsTheBoardOthersDoNot) {
  Booted b;
  HFILE h1 = b.open();
  EXPECT_GT(b.portWrites(), 0u);
  HFILE h2 = b.open();
  EXPECT_EQ(b.portWrites(), 0u);
  EXPECT_EQ(DosClose(h1), NO_ERROR);
  EXPECT_EQ(b.portWrites(), 0u);  // one open is left: nothing is switched off
  EXPECT_EQ(DosClose(h2), NO_ERROR);
  EXPECT_GT(b.portWrites(), 0u);  // the last close turns video and sound off
  // After the last close the next open programs the board again.
  HFILE h3 = b.open();
  EXPECT_GT(b.portWrites(), 0u);
  DosClose(h3);
}

TEST(Frame, OpeningAnUnknownDeviceFails) {
  Booted b;
  HFILE h = 0;
  ULONG action = 0;
  EXPECT_NE(DosOpen("VANTA 1$", &h, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS, OPEN_ACCESS_READWRITE, nullptr),
            NO_ERROR);
}

TEST(Frame, OtherCategoryIsRefusedWithoutReachingTheBoard) {
  Booted b;
  HFILE h = b.open();
  // Called for its side effect: the first open has just written to the board, and those entries
  // would fail the empty-log check below.
  b.portWrites();
  uint8_t data[4] = {1, 2, 3, 4};
  ULONG dl = sizeof data;
  stelo::Kernel::IoctlReply reply =
      b.m.kernel().deviceIoctl(h, 0x80, 0x6A, nullptr, 0, nullptr, data, sizeof data, &dl);
  // The low byte of the status word comes back in the return code: 0x8103 gives ERROR_DEVICE_BASE
  // | 0x03.
  EXPECT_EQ(reply.rc, ERROR_DEVICE_BASE | 0x03);
  EXPECT_EQ(reply.status, 0x8103);
  EXPECT_TRUE(b.m.ports().log().empty());
  EXPECT_EQ(data[0], 1);
  DosClose(h);
}

TEST(Frame, NoOpRequestsLeaveThePacketAlone) {
  Booted b;
  for (uint8_t cmd : {CMD_READ, CMD_INPUT_FLUSH, CMD_WRITE, CMD_WRITE_VERIFY, CMD_OUTPUT_FLUSH}) {
    std::vector<uint8_t> pkt(RP_RW_SIZE);
    // A distinct non-zero pattern makes a stray write visible, even one that stores zero.
    for (size_t i = 0; i < pkt.size(); ++i) pkt[i] = uint8_t(0xA0 + i);
    pkt[RP_COMMAND] = cmd;
    std::vector<uint8_t> before = pkt;
    uint16_t status = b.m.drivers().strategy(*b.d, pkt);
    EXPECT_EQ(status, 0x0100) << int(cmd);
    // The status word is the one field allowed to change, so it is patched into the copy before
    // the whole packets are compared.
    put16(before.data() + RP_STATUS, 0x0100);
    EXPECT_EQ(pkt, before) << int(cmd);
  }
  EXPECT_TRUE(b.m.ports().log().empty());
}

TEST(Frame, UnknownCommandAndInitComplete) {
  Booted b;
  for (auto [cmd, want] : {std::pair{uint8_t(0x55), uint16_t(0x8103)}, std::pair{uint8_t(CMD_REMOVABLE), uint16_t(0x8103)},
                           std::pair{uint8_t(CMD_INIT_COMPLETE), uint16_t(0x0100)}}) {
    std::vector<uint8_t> pkt(RP_HEADER_SIZE, 0);
    pkt[RP_COMMAND] = cmd;
    EXPECT_EQ(b.m.drivers().strategy(*b.d, pkt), want) << int(cmd);
  }
}

TEST(Frame, CloseWithoutOpenDoesNotWrapTheCount) {
  Booted b;
  std::vector<uint8_t> close(RP_OPEN_SIZE, 0);
  // The close goes straight to the strategy entry because no handle exists to pass to DosClose.
  close[RP_COMMAND] = CMD_CLOSE;
  put16(close.data() + RP_OPEN_SFN, 0x77);
  EXPECT_EQ(b.m.drivers().strategy(*b.d, close), 0x0100);
  // Drops whatever the stray close wrote, so that the count below belongs to the open alone.
  b.portWrites();
  // Were the count wrapped, this open would not program the board.
  HFILE h = b.open();
  EXPECT_GT(b.portWrites(), 0u);
  DosClose(h);
}

TEST(Frame, IoctlOfTheDriversCategoryReachesItsHandler) {
  Booted b;
  HFILE h = b.open();
  // Function 0x5F is outside the range the driver serves.
  EXPECT_EQ(DosDevIOCtl(h, 0x8C, 0x5F, nullptr, 0, nullptr, nullptr, 0, nullptr),
            ERROR_DEVICE_BASE | 0x04);
  // The same request again by the kernel's own call, since DosDevIOCtl yields the return code but
  // not the status word.
  stelo::Kernel::IoctlReply reply =
      b.m.kernel().deviceIoctl(h, 0x8C, 0x5F, nullptr, 0, nullptr, nullptr, 0, nullptr);
  EXPECT_EQ(reply.rc, ERROR_DEVICE_BASE | 0x04);
  EXPECT_EQ(reply.status, 0x8104);
  DosClose(h);
}

TEST(Frame, TwoDriversFromTwoLinesKeepTheirOwnState) {
  MachineConfig cfg;
  Machine m(cfg);
  m.kernel().setAutoEnter(true);
  EXPECT_EQ(bootDriver(m, "SOLST.SYS /N=1").name, "SOLST 1$");
  EXPECT_EQ(bootDriver(m, "SOLST.SYS /N=2").name, "SOLST 2$");
  HFILE a = 0, c = 0;
  ULONG act = 0;
  // The literals 1 and 2 are OPEN_ACTION_OPEN_IF_EXISTS and OPEN_ACCESS_READWRITE.
  EXPECT_EQ(DosOpen("SOLST 1$", &a, &act, 0, 0, 1, 2, nullptr), NO_ERROR);
  EXPECT_EQ(DosOpen("SOLST 2$", &c, &act, 0, 0, 1, 2, nullptr), NO_ERROR);
  // Names are read again after both loads and opens, which would expose a second load overwriting
  // the first driver's name.
  EXPECT_EQ(m.drivers().drivers()[0]->deviceName(), "SOLST 1$");
  EXPECT_EQ(m.drivers().drivers()[1]->deviceName(), "SOLST 2$");
  DosClose(a);
  DosClose(c);
}

TEST(Scenario, CheckedInScenarioPlays) {
  std::ifstream in(std::string(STELO_SOURCE_DIR) + "/scenarios/boot.scn");
  ASSERT_TRUE(in.good());
  ScenarioPlayer p;
  std::ostringstream out;
  ASSERT_TRUE(p.play(in, out)) << out.str();
  std::string s = out.str();
  // Only three fragments of the transcript are pinned, so other output may change without failing
  // the test.
  EXPECT_NE(s.find("installed SOLST 3$"), std::string::npos) << s;
  EXPECT_NE(s.find("handle 1"), std::string::npos) << s;
  EXPECT_NE(s.find("status 0x8103"), std::string::npos) << s;
}

}  // namespace
