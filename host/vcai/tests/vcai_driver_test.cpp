// The interface library against the real driver builds.
#include <gtest/gtest.h>

#include <string>

#include "host/kernel/kernel.h"
#include "host/machine/machine.h"
#include "host/machine/scenario.h"
#include "host/vcai/requests.h"
#include "platform/vcai.h"

using namespace stelo;

namespace {

// These tests run the same library calls against two board drivers and compare status words and
// values read back. A table pairs each driver file with its device word and the board model the
// machine needs, and every test loops over it with a fresh machine per board. Where the boards
// differ, as with the tuner, the test branches on the device word.
struct Board {
  const char* file;
  const char* word;
  BoardModel model;
};
const Board kBoards[] = {{"SOLST.SYS", "SOLST", BoardModel::Solstrand}, {"VANTA.SYS", "VANTA", BoardModel::Vanta}};

struct Driver {
  std::unique_ptr<Machine> m;
  int16_t h = -1;
  explicit Driver(const Board& b, const std::string& options = "") {
    MachineConfig c;
    c.board = b.model;
    m = std::make_unique<Machine>(c);
    m->kernel().setAutoEnter(true);
    // Options are appended directly to the file name, so a nonempty string must bring its own
    // leading space.
    bootDriver(*m, std::string(b.file) + options);
    h = _VcaiDeviceOpen(b.word, 1);
    _VcaiDeviceConnect(h);
    // Drops what opening and connecting recorded, so a test starts with an empty request list.
    vcaiClearRequests(*m);
  }
};

TEST(VcaiDriver, OpenBindsTheDeviceAndRefusesOthers) {
  for (const Board& b : kBoards) {
    SCOPED_TRACE(b.word);
    Driver d(b);
    EXPECT_GE(d.h, 0);
    // Both boots leave a device numbered 1 only, so 9 and 2 must give a negative handle.
    EXPECT_LT(_VcaiDeviceOpen(b.word, 9), 0);
    EXPECT_LT(_VcaiDeviceOpen(b.word, 2), 0);
  }
}

TEST(VcaiDriver, StatusWordsOfTheSimpleCalls) {
  for (const Board& b : kBoards) {
    SCOPED_TRACE(b.word);
    Driver d(b);
    struct Case {
      const char* call;
      std::function<void()> fn;
      uint16_t status;
    } cases[] = {
        {"_VcaiOverlay", [] { _VcaiOverlay(1); }, 0x0100},
        {"_VcaiFreeze", [] { _VcaiFreeze(0); }, 0x0100},
        {"_VcaiReset", [] { _VcaiReset(); }, 0x0100},
        {"_VcaiRedraw", [] { _VcaiRedraw(); }, 0x0100},
        {"_VcaiVideoInputSet", [] { _VcaiVideoInputSet(1); }, 0x0100},
        {"_VcaiColourkeySet", [] { _VcaiColourkeySet(300); }, 0x0100},
        {"_VcaiVxpSet", [] { _VcaiVxpSet(0x10, 1); }, 0x0100},
        {"_VcaiBt812Set", [] { _VcaiBt812Set(0x01, 1); }, 0x0100},
        {"_VcaiVarWrite", [] { _VcaiVarWrite("NOSUCHNAME", 0, 1); }, 0x8103},
    };
    for (auto& c : cases) {
      c.fn();
      // The status is that of the last request, so it has to be read before the next call is made.
      EXPECT_EQ(vcaiLastStatus(*d.m), c.status) << c.call;
    }
    // Input 1 was set in the middle of the table, so this also shows that the calls after it left
    // it alone.
    EXPECT_EQ(_VcaiVideoInputQuery(), 1u);
    EXPECT_EQ(_VcaiColourkeyGet(), 13u);  // 300 on a 256-colour screen
  }
}

TEST(VcaiDriver, VariablesByNameAndIndex) {
  for (const Board& b : kBoards) {
    SCOPED_TRACE(b.word);
    Driver d(b);
    EXPECT_EQ(_VcaiVarWrite("TUNERFREQ", 0, 85525), 1);
    ULONG v = 0;
    EXPECT_EQ(_VcaiVarRead("TUNERFREQ", 0, &v), 1);
    EXPECT_EQ(v, 85525u);
    char name[40];
    EXPECT_EQ(_VcaiVarEnum(name, 0, 16, &v), 1);
    EXPECT_STREQ(name, "VIDEOINPUT");
    EXPECT_EQ(_VcaiVarEnum(name, 0, 43, &v), 0);
    // A marker value: a failed read must leave the caller's variable alone.
    v = 5;
    EXPECT_EQ(_VcaiVarRead("NOSUCHNAME", 0, &v), 0);
    EXPECT_EQ(v, 5u);
  }
}

TEST(VcaiDriver, TunerOnlyOnTheBoardThatHasOne) {
  for (const Board& b : kBoards) {
    SCOPED_TRACE(b.word);
    Driver d(b);
    _VcaiTunerSet(2, 37, 59925, 0, 0, 0);
    // Starting from 9 shows that the zeros expected on the board without a tuner were written by
    // the call.
    ULONG r = 9, c = 9, f = 9, ft = 9;
    _VcaiTunerGet(&r, &c, &f, &ft);
    if (std::string(b.word) == "VANTA") {
      // The status checked here belongs to the tuner get, the later of the two calls.
      EXPECT_EQ(vcaiLastStatus(*d.m), 0x8104);
      EXPECT_EQ(r + c + f + ft, 0u);
    } else {
      EXPECT_EQ(vcaiLastStatus(*d.m), 0x0100);
      EXPECT_EQ(f, 59925u);
    }
  }
}

TEST(VcaiDriver, ColourOrderAndWindowRectangle) {
  for (const Board& b : kBoards) {
    SCOPED_TRACE(b.word);
    Driver d(b);
    // Four different values, so that any two swapped on the way to the driver or back would show.
    _VcaiVideoSet(10, 20, 30, 40);
    USHORT br = 0, co = 0, sa = 0, hu = 0;
    _VcaiVideoGet(&br, &co, &sa, &hu);
    EXPECT_EQ(br, 10);
    EXPECT_EQ(co, 20);
    EXPECT_EQ(sa, 30);
    EXPECT_EQ(hu, 40);
    ULONG v = 0;
    // Reading the driver's own variable ties the fourth argument to hue, which a matching swap in
    // set and get would otherwise hide.
    _VcaiVarRead("HUE", 0, &v);
    EXPECT_EQ(v, 40u);
    // The window's left edge is given as -20, and the position the driver then holds must be 0.
    _VcaiVideoRectValidate(0, 0, 0, 0, -20, 0, 300, 200);
    _VcaiVarRead("XPOSITION", 0, &v);
    EXPECT_EQ(v, 0u);
  }
}

}  // namespace
