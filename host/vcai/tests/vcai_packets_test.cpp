// The interface library's packets as the driver receives them, against the
// recording test driver: function, parameter and data bytes, the status
// word each call leaves, and what the calls make of refusals.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host/kernel/kernel.h"
#include "host/machine/machine.h"
#include "host/vcai/requests.h"
#include "host/vcai/tests/fakedrv.h"
#include "platform/vcai.h"
#include "stelo/bytes.h"

using namespace stelo;

namespace {

// Little-endian byte strings for expected packets.
struct Bytes {
  // Calls append and return the object, so an expected packet is a chain read in wire order.
  std::vector<uint8_t> b;
  // The low byte goes first: d(0x12345678) appends 78 56 34 12.
  Bytes& d(uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
    return *this;
  }
  Bytes& w(uint16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
    return *this;
  }
  // A fixed-width field: a string shorter than width is padded with NULs, and a longer one is cut
  // without a terminator. text("Maker", 30) gives five letters and 25 zeros.
  Bytes& text(const std::string& s, size_t width) {
    for (size_t i = 0; i < width; ++i) b.push_back(i < s.size() ? uint8_t(s[i]) : 0);
    return *this;
  }
  Bytes& zeros(size_t n) {
    b.insert(b.end(), n, 0);
    return *this;
  }
};
// The eight bytes of data that go with a private command: the length of its parameter record, then
// the command word.
Bytes header(uint32_t length, uint32_t word) { return Bytes().d(length).d(word); }
// The 32-bit forms that the 16-bit arguments 0xFFFF and 0xFFFE are expected to take in a packet.
const uint32_t M1 = 0xFFFFFFFFu, M2 = 0xFFFFFFFEu;

// A machine with one fake device, already opened and connected. The library calls take no machine
// argument, so a test only needs a Rig in scope before it calls them.
struct Rig {
  Machine m;
  FakeVcaiDriver fake{m, "VANTA", 1};
  int16_t h = -1;
  // Opening alone does not select a device, so the connect is needed before any request can go
  // out. Both records, the driver's and the library's, are then cleared so that a test counts only
  // its own requests.
  Rig() {
    h = _VcaiDeviceOpen("VANTA", 1);
    _VcaiDeviceConnect(h);
    fake.clear();
    vcaiClearRequests(m);
  }
  // Expects exactly one request since the last clear. With none it returns an empty Request, so
  // the test goes on to report mismatches instead of indexing an empty vector.
  FakeVcaiDriver::Request only() {
    auto r = fake.requests();
    EXPECT_EQ(r.size(), 1u);
    return r.empty() ? FakeVcaiDriver::Request{} : r[0];
  }
};

// Numbers 9 and 0 and the null word are refused before DosOpen; number 1 is in range but fails
// there, because the fake is installed as device 2. None of the four may reach the driver, hence
// opens() is still 0 before the good open.
TEST(VcaiPackets, OpenNamesTheDeviceAndRefusesNumbersOutsideOneToEight) {
  Machine m;
  FakeVcaiDriver fake(m, "VANTA", 2);
  ASSERT_TRUE(fake.installed());
  EXPECT_LT(_VcaiDeviceOpen("VANTA", 9), 0);
  EXPECT_LT(_VcaiDeviceOpen("VANTA", 0), 0);
  EXPECT_LT(_VcaiDeviceOpen("VANTA", 1), 0);  // no such device
  EXPECT_LT(_VcaiDeviceOpen(nullptr, 2), 0);
  EXPECT_EQ(fake.opens(), 0u);
  int16_t h = _VcaiDeviceOpen("VANTA", 2);
  EXPECT_GE(h, 0);
  EXPECT_EQ(fake.opens(), 1u);
  EXPECT_EQ(m.log().count("kernel", "DosOpen VANTA 2$"), 1u);
  EXPECT_GE(_VcaiDllVersionQuery(), 0x0307);
}

// One row per call: the function code, then the exact parameter and data packets. Function 0x79 is
// shared by the private commands, so in those rows the second word of the data packet is what
// tells them apart.
TEST(VcaiPackets, SimpleCallsTable) {
  struct Case {
    const char* name;
    std::function<void()> call;
    uint8_t function;
    std::vector<uint8_t> param, data;
  };
  // The values stand in the record's word order, so a swapped pair of fields in the library shows
  // up as a byte mismatch in the ConfigSet row.
  VcaiConfig cfg{640, 480, 138, 117, 128, 129, 2, 0, 0, 1, 1, 7, 8, 9};
  const std::vector<Case> cases = {
      {"VarRead", [] { ULONG v = 0; _VcaiVarRead("XPOSITION", 0, &v); }, 0x79,
       Bytes().w(0).w(0).text("XPOSITION", 40).d(0).w(0).b, header(50, 0x4553430F).b},
      {"VarWrite", [] { _VcaiVarWrite("TUNERFREQ", 0, 85525); }, 0x79,
       Bytes().w(1).w(0).text("TUNERFREQ", 40).d(85525).w(0).b, header(50, 0x4553430F).b},
      {"VarEnum", [] { char n[40]; ULONG v; _VcaiVarEnum(n, 1, 7, &v); }, 0x79,
       Bytes().w(2).w(1).zeros(40).d(0).w(7).b, header(50, 0x4553430F).b},
      {"ConfigGet", [] { VcaiConfig c; _VcaiConfigGet(&c); }, 0x79, Bytes().zeros(28).b,
       header(28, 0x45534305).b},
      {"ConfigSet", [&] { _VcaiConfigSet(&cfg); }, 0x79,
       Bytes().w(640).w(480).w(138).w(117).w(128).w(129).w(2).w(0).w(0).w(1).w(1).w(7).w(8).w(9).b,
       header(28, 0x45534306).b},
      {"InfoGet", [] { VcaiInfo i; _VcaiInfoGet(&i); }, 0x79, Bytes().zeros(16).b, header(16, 0x45534307).b},
      {"DeviceInfoGet", [] { VcaiDeviceInfo i{}; i.Size = 194; _VcaiDeviceInfoGet(&i); }, 0x6D, {},
       Bytes().d(194).zeros(190).b},
      {"Overlay", [] { _VcaiOverlay(1); }, 0x80, {}, Bytes().w(1).b},
      {"Freeze on", [] { _VcaiFreeze(1); }, 0x74, {}, {}},
      {"Freeze off", [] { _VcaiFreeze(0); }, 0x72, {}, {}},
      {"Reset", [] { _VcaiReset(); }, 0x79, {}, header(0, 0x45534309).b},
      {"Redraw", [] { _VcaiRedraw(); }, 0x79, {}, header(0, 0x45534311).b},
      {"VideoInputQuery", [] { _VcaiVideoInputQuery(); }, 0x6A, {}, Bytes().d(M1).b},
      {"VideoInputSet", [] { _VcaiVideoInputSet(7); }, 0x6A, {}, Bytes().d(7).b},
      {"ColourkeyGet", [] { _VcaiColourkeyGet(); }, 0x82, {}, Bytes().d(M1).b},
      {"ColourkeySet", [] { _VcaiColourkeySet(0x00FF00FF); }, 0x82, {}, Bytes().d(0x00FF00FF).b},
      {"Bt812Set", [] { _VcaiBt812Set(0x0A, 0x55); }, 0x79, Bytes().w(2).w(2).w(0x0A).w(0x55).b,
       header(8, 0x4553430A).b},
      {"VxpGet", [] { _VcaiVxpGet(0x31); }, 0x79, Bytes().w(1).w(1).w(0x31).w(0).b, header(8, 0x4553430A).b},
      {"VxpSet", [] { _VcaiVxpSet(0x31, 0x1234); }, 0x79, Bytes().w(1).w(2).w(0x31).w(0x1234).b,
       header(8, 0x4553430A).b},
  };
  // Each case gets its own Rig, so the request count starts at zero and a reply or status from one
  // row can't leak into the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig r;
    c.call();
    auto q = r.only();
    EXPECT_EQ(q.function, c.function);
    EXPECT_EQ(toHex(q.param), toHex(c.param));
    EXPECT_EQ(toHex(q.data), toHex(c.data));
    // An ASSERT, because the next line indexes the first element.
    ASSERT_EQ(vcaiRequests(r.m).size(), 1u);
    EXPECT_EQ(vcaiRequests(r.m)[0].function, c.function);
    // The fake answers done unless told otherwise; a variable it lacks, 0x8103.
    uint16_t want = std::string(c.name).rfind("Var", 0) == 0 ? 0x8103 : 0x0100;
    // The prefix test matches VarRead, VarWrite and VarEnum only; VideoInputQuery and VxpGet begin
    // with V but not with Var.
    EXPECT_EQ(vcaiLastStatus(r.m), want);
  }
}

// The call takes brightness, contrast, saturation, hue, while the packet holds brightness, hue,
// saturation, contrast: 10, 0xFFFF, 0xFFFE, 40 becomes 10, 40, M2, M1. The block is 32 bytes, and
// the query's answers are read from its second half.
TEST(VcaiPackets, ColourRequestsAreInTheDriversOrderAndWidened) {
  Rig r;
  _VcaiVideoSet(10, 0xFFFF, 0xFFFE, 40);  // brightness, contrast, saturation, hue
  auto q = r.only();
  EXPECT_EQ(q.function, 0x75);
  EXPECT_EQ(toHex(q.data), toHex(Bytes().d(10).d(40).d(M2).d(M1).zeros(16).b));
  r.fake.clear();
  r.fake.queueReply(0x0100, {}, Bytes().zeros(16).d(11).d(22).d(33).d(44).b);
  USHORT b = 0, c = 0, s = 0, h = 0;
  _VcaiVideoGet(&b, &c, &s, &h);
  EXPECT_EQ(toHex(r.only().data), toHex(Bytes().d(M1).d(M1).d(M1).d(M1).zeros(16).b));
  EXPECT_EQ(b, 11);  // +16 brightness
  EXPECT_EQ(h, 22);  // +20 hue
  EXPECT_EQ(s, 33);  // +24 saturation
  EXPECT_EQ(c, 44);  // +28 contrast
}

// The block is ten words, hence the length 40: length, tag, mute, a zero word, six levels. Mute is
// the last argument but the third word. Unlike the colour block, the reply comes back in the same
// words that were sent.
TEST(VcaiPackets, AudioBlockCarriesTagLevelsAndMute) {
  Rig r;
  _VcaiAudioSet(100, 0xFFFF, 0xFFFE, 3, 4, 5, 1);
  auto q = r.only();
  EXPECT_EQ(q.function, 0x79);
  EXPECT_TRUE(q.param.empty());
  EXPECT_EQ(toHex(q.data), toHex(Bytes().d(40).d(0x41554431).d(1).d(0).d(100).d(M1).d(M2).d(3).d(4).d(5).b));
  r.fake.clear();
  r.fake.queueReply(0x0100, {}, Bytes().d(40).d(0x41554431).d(1).d(0).d(6).d(7).d(8).d(9).d(10).d(11).b);
  USHORT v[7] = {};
  _VcaiAudioGet(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6]);
  EXPECT_EQ(toHex(r.only().data), toHex(Bytes().d(40).d(0x41554431).d(M1).d(0).d(M1).d(M1).d(M1).d(M1).d(M1).d(M1).b));
  EXPECT_EQ(std::vector<USHORT>(v, v + 7), (std::vector<USHORT>{6, 7, 8, 9, 10, 11, 1}));
}

// Arguments end with width 300, height 200, and the packet ends 200, 300. The -20 must arrive as
// 0xFFFFFFEC, not as 65516.
TEST(VcaiPackets, WindowRectanglePutsHeightBeforeWidthSignExtended) {
  Rig r;
  _VcaiVideoRectValidate(0, 0, 0, -1, -20, 5, 300, 200);
  auto q = r.only();
  EXPECT_EQ(q.function, 0x6E);
  EXPECT_EQ(toHex(q.data), toHex(Bytes().d(0).d(0).d(0).d(M1).d(uint32_t(-20)).d(5).d(200).d(300).b));
}

// The record is 20 bytes: four 32-bit fields and two 16-bit ones.
TEST(VcaiPackets, TunerRecordAndARefusingBoard) {
  Rig r;
  _VcaiTunerSet(2, 37, 59925, 3, 1, 0);
  auto q = r.only();
  EXPECT_EQ(toHex(q.data), toHex(header(20, 0x4553430D).b));
  EXPECT_EQ(toHex(q.param), toHex(Bytes().d(2).d(37).d(59925).d(3).w(1).w(0).b));
  r.fake.clear();
  r.fake.queueReply(0x0100, Bytes().d(1).d(2).d(3).d(4).w(0).w(0).b);
  ULONG a = 9, b = 9, c = 9, d = 9;
  _VcaiTunerGet(&a, &b, &c, &d);
  EXPECT_EQ(toHex(r.only().data), toHex(header(20, 0x4553430E).b));
  EXPECT_EQ(std::vector<ULONG>({a, b, c, d}), std::vector<ULONG>({1, 2, 3, 4}));
  // A board without tuner answers 0x8104: the caller gets zeros.
  r.fake.queueReply(0x8104, Bytes().d(5).d(6).d(7).d(8).b);
  // The refusal carries 5 to 8 in its packet, which proves that the library drops what a refusing
  // driver wrote.
  _VcaiTunerGet(&a, &b, &c, &d);
  EXPECT_EQ(vcaiLastStatus(r.m), 0x8104);
  EXPECT_EQ(std::vector<ULONG>({a, b, c, d}), std::vector<ULONG>({0, 0, 0, 0}));
}

// Here a refusal leaves the caller's variables alone, unlike the tuner call, which zeroes them.
// The name and value from index 1 therefore survive the failed request for index 2.
TEST(VcaiPackets, VariableEnumerationAndUnknownNames) {
  Rig r;
  r.fake.setTable(0, {{"XPOSITION", 5}, {"TUNERFREQ", 85525}});
  char name[40] = "old";
  ULONG v = 77;
  EXPECT_EQ(_VcaiVarEnum(name, 0, 1, &v), 1);
  EXPECT_STREQ(name, "TUNERFREQ");
  EXPECT_EQ(v, 85525u);
  EXPECT_EQ(_VcaiVarEnum(name, 0, 2, &v), 0);  // past the end
  EXPECT_EQ(vcaiLastStatus(r.m), 0x8103);
  EXPECT_STREQ(name, "TUNERFREQ");
  EXPECT_EQ(_VcaiVarRead("NOSUCHNAME", 0, &v), 0);
  EXPECT_EQ(v, 85525u);  // left as it was
  EXPECT_EQ(_VcaiVarWrite("XPOSITION", 0, 9), 1);
  uint32_t stored = 0;
  EXPECT_TRUE(r.fake.variable(0, "XPOSITION", stored));
  EXPECT_EQ(stored, 9u);
  // A name longer than the field is cut, and the field stays terminated.
  std::string longName(60, 'A');
  _VcaiVarRead(longName.c_str(), 0, &v);
  // Several requests have been recorded by now, so the last is taken rather than only(). The name
  // starts at offset 4, after two 16-bit words; its bytes 38 and 39 are the last letter and the
  // terminator.
  auto q = r.fake.requests().back();
  EXPECT_EQ(q.param[4 + 38], 'A');
  EXPECT_EQ(q.param[4 + 39], 0);
}

// Builds a full 194-byte record with a distinct value in each decoded number, so a wrong offset
// gives a wrong field.
TEST(VcaiPackets, DeviceInfoDecodesTheDriversRecord) {
  Rig r;
  Bytes reply;
  reply.d(194).text("Product text that fills thirty", 30).text("Maker", 30).text("3.001A", 10);
  // The texts end at 74 and the four colour words at 98. The gaps then place the input count at
  // 166 and the handle at 182, and eight zeros fill up to 194.
  reply.d(0x32323459).w(16).w(1).d(1).d(2).d(3).d(4).zeros(166 - 98).w(4).zeros(182 - 168).d(0x21).zeros(8);
  ASSERT_EQ(reply.b.size(), 194u);
  r.fake.queueReply(0x0100, {}, reply.b);
  VcaiDeviceInfo info{};
  info.Size = 194;
  _VcaiDeviceInfoGet(&info);
  EXPECT_STREQ(info.Product, "Product text that fills thirty");  // 30 bytes, no NUL in the field
  EXPECT_STREQ(info.Manufacturer, "Maker");
  EXPECT_STREQ(info.Version, "3.001A");
  EXPECT_EQ(info.CaptureFormat, 0x32323459u);
  EXPECT_EQ(info.CaptureBPP, 16);
  EXPECT_EQ(info.Contrast, 4u);
  EXPECT_EQ(info.InputCount, 4);
  EXPECT_EQ(info.Handle, 0x21u);
}

// 28 bytes of fixed fields and 256 palette entries of four bytes make 1052. Checking the first and
// the last entry pins both ends of the palette.
TEST(VcaiPackets, ScreenInfoLayout) {
  Rig r;
  ScreenInfo s{};
  s.Size = SCREEN_INFO_SIZE;
  s.Width = 1024;
  s.Height = 768;
  s.Colours = 256;
  s.Palette[0] = 0x00112233;
  s.Palette[255] = 0x00ABCDEF;
  _VcaiScreenInfoSet(&s);
  auto q = r.only();
  EXPECT_EQ(q.function, 0x7C);
  ASSERT_EQ(q.data.size(), 1052u);
  EXPECT_EQ(toHex(std::vector<uint8_t>(q.data.begin(), q.data.begin() + 32)),
            toHex(Bytes().d(1052).d(0).d(1024).d(768).d(256).d(0).d(0).d(0x00112233).b));
  EXPECT_EQ(get32(q.data.data() + 28 + 4 * 255), 0x00ABCDEFu);
}

// Three outcomes: a frame that just fits (256 in 256) takes two requests that differ only in the
// first word, while a frame too large and a refused query each stop after one.
TEST(VcaiPackets, ImageCaptureAsksTheSizeFirstAndNeverOverrunsTheBuffer) {
  Rig r;
  // The driver says the frame needs 2 * 16 * 8 = 256 bytes.
  r.fake.queueReply(0x0100, {}, Bytes().d(256).b);
  EXPECT_EQ(_VcaiImageScaleGet(256, 0x20001000, 0, 8, 16, 8, 100, 50, 16, 8), 0x0100);
  auto q = r.fake.requests();
  ASSERT_EQ(q.size(), 2u);
  EXPECT_EQ(q[0].function, 0x6C);
  EXPECT_EQ(toHex(q[0].data), toHex(Bytes().d(0).d(0x20001000).d(0).d(8).d(16).d(8).d(100).d(50).d(8).d(16).b));
  EXPECT_EQ(toHex(q[1].data), toHex(Bytes().d(256).d(0x20001000).d(0).d(8).d(16).d(8).d(100).d(50).d(8).d(16).b));
  // A frame larger than the buffer is not captured.
  r.fake.clear();
  r.fake.queueReply(0x0100, {}, Bytes().d(512).b);
  EXPECT_EQ(_VcaiImageScaleGet(256, 0x20001000, 0, 8, 16, 8, 0, 0, 16, 16), 0);
  EXPECT_EQ(r.fake.requests().size(), 1u);
  EXPECT_NE(vcaiLastCall(r.m).find("does not fit"), std::string::npos);
  // A refused size query is the call's answer.
  r.fake.clear();
  r.fake.queueReply(0x8102);
  EXPECT_EQ(_VcaiImageScaleGet(256, 0x20001000, 0, 8, 16, 8, 0, 0, 16, 8), 0x8102);
  EXPECT_EQ(r.fake.requests().size(), 1u);
}

// Handle 5 was never opened, so the connect selects nothing. The calls are still recorded by the
// library, with an error code and status 0, while the driver sees none.
TEST(VcaiPackets, CallsWithoutAConnectedDeviceSendNothing) {
  Machine m;
  FakeVcaiDriver fake(m, "VANTA", 1);
  _VcaiDeviceConnect(5);
  ULONG v = 3;
  EXPECT_EQ(_VcaiVarRead("XPOSITION", 0, &v), 0);
  EXPECT_EQ(v, 3u);
  EXPECT_EQ(_VcaiVideoInputQuery(), 0u);
  EXPECT_TRUE(fake.requests().empty());
  EXPECT_EQ(vcaiLastStatus(m), 0);
  EXPECT_EQ(vcaiRequests(m).back().rc, uint32_t(ERROR_INVALID_HANDLE));
}

// The Rig's open and connect issue no DosDevIOCtl, so the first one is the VarRead here. Its error
// code ends up in the record; the caller only sees 0 and an untouched value.
TEST(VcaiPackets, KernelFailureReachesTheCaller) {
  Rig r;
  r.m.faults().failAt("kernel.DosDevIOCtl", 1, ERROR_INVALID_FUNCTION);
  ULONG v = 4;
  EXPECT_EQ(_VcaiVarRead("XPOSITION", 0, &v), 0);
  EXPECT_EQ(v, 4u);
  EXPECT_TRUE(r.fake.requests().empty());
  EXPECT_EQ(vcaiRequests(r.m).back().rc, uint32_t(ERROR_INVALID_FUNCTION));
}

}  // namespace
