// The digital-video device on the real capture drivers: each command
// string's return code and reply, the interface-library requests it sends,
// and what reaches the board.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/display/screen.h"
#include "host/hw/board.h"
#include "host/kernel/kernel.h"
#include "host/machine/machine.h"
#include "host/machine/scenario.h"
#include "host/mm/dvdevice.h"
#include "host/mm/mciconfig.h"
#include "host/mm/regionfiles.h"
#include "host/mm/y422bmp.h"
#include "host/vcai/hostcalls.h"
#include "host/vcai/requests.h"
#include "host/vcai/tests/fakedrv.h"
#include "host/win/window.h"
#include "platform/mci.h"
#include "platform/window.h"
#include "stelo/bytes.h"

using namespace stelo;

namespace {

// The two frequencies are 800 apart, in the unit that "settuner frequency" takes. In the hex of
// the tuner requests they appear low byte first: 59925 is 0xEA15, shown as 15EA0000, and 60725 is
// 0xED35, shown as 35ED0000.
constexpr uint32_t kUk37 = 59925, kUk38 = 60725;

// What one command string gave back: the return code, and the reply up to its terminator.
struct Reply {
  ULONG rc;
  std::string text;
};

struct Rig {
  std::unique_ptr<Machine> m;
  HWND window = 0;  // the callback window every command names
  // Boots a complete machine for one board model. The station is placed at kUk37 alone, so the
  // signal checks find one at channel 37 and none at 38. Without a driver line the model picks the
  // driver. Digitalvideo01 is installed by hand and has no board behind it, which gives the tests
  // a device that is known but not ready.
  explicit Rig(BoardModel model, const std::string& line = "", uint32_t colours = 256) {
    MachineConfig c;
    c.board = model;
    c.displayColours = colours;
    m = std::make_unique<Machine>(c);
    m->kernel().setAutoEnter(true);
    m->board()->setStations({{kUk37, 2}});  // a still picture
    if (!line.empty())
      bootDriver(*m, line);
    else
      bootDriver(*m, model == BoardModel::Vanta ? "VANTA.SYS" : "SOLST.SYS");
    m->kernel().setEnv("MMBASE", "C:\\MMOS2\\");
    installRegionFiles(*m, "C:\\MMOS2");
    mciInstallDevice(*m, {"Digitalvideo01", "DIGITALVIDEO", ""});
    window = createHostWindow(*m, "test");
    settle();
  }
  // Throws away the requests, bus lines and video processor writes gathered so far, so that the
  // next check sees just what the next command caused. Call it after any preparation whose traffic
  // does not matter.
  void settle() {
    vcaiClearRequests(*m);
    m->board()->takeBusLines();
    m->board()->vp().takeWrites();
  }
  Reply send(const std::string& cmd, USHORT length = 100) {
    char reply[100];
    // The x fill means a reply that was never written cannot pass for an empty one. The length
    // must not exceed the 100 bytes of the buffer; with length 0 the text is reported as empty
    // without looking at it.
    std::memset(reply, 'x', sizeof reply);
    ULONG rc = mciSendString(cmd.c_str(), reply, length, window, 0);
    return {rc, length ? std::string(reply) : std::string()};
  }
  // The requests since the last call: "call fn HEX -> status", HEX the
  // record of a private command, else the data packet (cut at 24 bytes).
  std::vector<std::string> requests() {
    std::vector<std::string> out;
    for (const auto& r : vcaiRequests(*m)) {
      // Function 0x79 carries its contents in a parameter record, so that record is shown when it
      // is present. A 20-byte tuner record prints whole as 40 digits, while longer packets stop
      // after 48 digits and end in dots; a difference past byte 24 therefore goes unseen in these
      // strings.
      const auto& bytes = r.function == 0x79 && !r.paramSent.empty() ? r.paramSent : r.dataSent;
      std::string hex = toHex({bytes.data(), std::min<size_t>(bytes.size(), 24)});
      char st[8];
      std::snprintf(st, sizeof st, "%04X", r.status);
      char fn[4];
      std::snprintf(fn, sizeof fn, "%02X", r.function);
      out.push_back(r.call + " " + fn + (hex.empty() ? "" : " " + hex) +
                    (bytes.size() > 24 ? "..." : "") + " -> " + st);
    }
    // Reading also empties the record, so two calls in a row never show the same request twice.
    vcaiClearRequests(*m);
    return out;
  }
};

std::vector<std::string> lines(std::initializer_list<const char*> l) {
  return {l.begin(), l.end()};
}

// ---- the command strings, row by row, on both drivers ----------------------

struct Row {
  const char* command;
  ULONG rc;  // SOLST$
  const char* reply;
  std::vector<std::string> requests;
  ULONG vantaRc;  // VANTA$, when it differs (else the same as SOLST$)
  const char* vantaReply;
  std::vector<std::string> vantaRequests;
  // A flag of its own is needed because 0 is a valid return code: the "valid signal" row returns 0
  // on both drivers and differs in its reply and request status.
  bool vantaDiffers = false;
};

// The null reply for the second driver is never compared, since the flag is false.
Row same(const char* command, ULONG rc, const char* reply, std::vector<std::string> requests) {
  return {command, rc, reply, std::move(requests), 0, nullptr, {}, false};
}
Row differs(const char* command, ULONG rc, const char* reply, std::vector<std::string> requests,
            ULONG vrc, const char* vreply, std::vector<std::string> vrequests) {
  return {command, rc, reply, std::move(requests), vrc, vreply, std::move(vrequests), true};
}

// The rows form one session and must stay in order. Aliases, region, channel and monitor state
// carry over: channel 38 is tuned without naming a region because an earlier row chose UK, the
// status row reads the frequency set just before it, and the last row expects an unknown name
// because tv1 has been closed. A row added in the middle can change what later rows should return.
TEST(DigitalVideo, CommandTable) {
  // Reading the tuner records: 03 is the region's place in the listing counted from 0, 25 is
  // channel 37 and 15EA is 59925. Setting a bare frequency keeps the channel, so 26 (38) stays
  // beside 15EA. For the picture, 50 x 255 / 100 gives 127, or 7F, and FFFFFFFF leaves an
  // attribute as it was. For the destination, a top edge at 250 becomes 768 - 250 = 518, or 0206.
  const std::vector<Row> rows = {
      // Open: the first alias of a board opens it and sends the screen
      // (1024 x 768, 256 colours, the palette); ids are new per alias.
      same("open digitalvideo02 alias tv1 shareable wait", 0, "1",
           lines({"_VcaiScreenInfoSet 7C 1C0400000000000000040000000300000001000000000000... -> "
                  "0100"})),
      same("open DIGITALVIDEO02 alias TV1 shareable", MCIERR_DUPLICATE_ALIAS, "", {}),
      same("open Digitalvideo02 alias st1 shareable wait", 0, "2", {}),
      same("open digitalvideo02 alias ex1 wait", MCIERR_DEVICE_LOCKED, "", {}),
      same("open digitalvideo07 alias x1 shareable wait", MCIERR_DEVICE_NOT_INSTALLED, "", {}),
      same("open digitalvideo01 alias x1 shareable wait", MCIERR_DEVICE_NOT_READY, "", {}),
      same("open digitalvideo02 shareable alias", MCIERR_MISSING_PARAMETER, "", {}),
      same("open digitalvideo02 alias x1 loudly", MCIERR_UNRECOGNIZED_KEYWORD, "", {}),
      // Connectors 0..3 only.
      same("connector tv1 enable number 2 type video in wait", 0, "",
           lines({"_VcaiVideoInputSet 6A 02000000 -> 0100"})),
      same("connector tv1 enable number 4 type video in wait", MCIERR_OUTOFRANGE, "", {}),
      same("connector tv1 enable number 1 type audio in", MCIERR_UNRECOGNIZED_KEYWORD, "", {}),
      // Regions and channels: UK is the fourth file of the listing (AUS,
      // CCIR, JAPAN, UK, USA); the tuner's fine tune, AFC and polarisation
      // are kept.
      same("settuner tv1 region UK wait", 0, "", {}),
      same("settuner tv1 region NZ wait", MCIERR_REGION_NOT_FOUND, "", {}),
      differs("settuner tv1 tv channel 37 region UK       wait", 0, "",
              lines({"vcaiTunerRead 79 0000000000000000000000000000000000000000 -> 0100",
                     "_VcaiTunerSet 79 030000002500000015EA00000000000001000000 -> 0100"}),
              MCIERR_DRIVER, "",
              lines({"vcaiTunerRead 79 0000000000000000000000000000000000000000 -> 8104"})),
      same("settuner tv1 tv channel 20 region UK wait", MCIERR_OUTOFRANGE, "", {}),
      same("settuner tv1 tv channel 69 region UK wait", MCIERR_OUTOFRANGE, "", {}),
      same("settuner tv1 tv channel 13 region CCIR wait", MCIERR_OUTOFRANGE, "",
           {}),  // no such channel
      same("settuner tv1 tv channel 37 region NZ wait", MCIERR_REGION_NOT_FOUND, "", {}),
      same("settuner tv1 tv channel x37", MCIERR_INVALID_INTEGER, "", {}),
      differs("settuner tv1 tv channel 38 wait ", 0, "",
              lines({"vcaiTunerRead 79 0000000000000000000000000000000000000000 -> 0100",
                     "_VcaiTunerSet 79 030000002600000035ED00000000000001000000 -> 0100"}),
              MCIERR_DRIVER, "",
              lines({"vcaiTunerRead 79 0000000000000000000000000000000000000000 -> 8104"})),
      differs("settuner tv1 frequency 59925", 0, "",
              lines({"vcaiTunerRead 79 0000000000000000000000000000000000000000 -> 0100",
                     "_VcaiTunerSet 79 030000002600000015EA00000000000001000000 -> 0100"}),
              MCIERR_DRIVER, "",
              lines({"vcaiTunerRead 79 0000000000000000000000000000000000000000 -> 8104"})),
      same("settuner tv1 frequency 0", MCIERR_OUTOFRANGE, "", {}),
      same("settuner tv1 frequency -5", MCIERR_OUTOFRANGE, "", {}),
      differs("status tv1 tuner frequency wait", 0, "59925",
              lines({"vcaiTunerRead 79 0000000000000000000000000000000000000000 -> 0100"}),
              MCIERR_DRIVER, "",
              lines({"vcaiTunerRead 79 0000000000000000000000000000000000000000 -> 8104"})),
      same("status tv1 tuner low tv channel wait", 0, "21", {}),
      same("status tv1 tuner high tv channel wait", 0, "68", {}),
      differs("status tv1 valid signal wait", 0, "TRUE", lines({"vcaiSignalQuery 68 -> 810A"}), 0,
              "FALSE", lines({"vcaiSignalQuery 68 -> 810B"})),
      same("status tv1 transparent color wait", 0, "13",
           lines({"_VcaiColourkeyGet 82 FFFFFFFF -> 0100"})),
      same("info tv1 region text wait", 0, "United Kingdom", {}),
      differs("info tv1 product wait", 0, "ZephTV - Solstrand VCA       ",
              lines({"_VcaiDeviceInfoGet 6D C20000000000000000000000000000000000000000000000... -> "
                     "0100"}),
              0, "ZephTV - Vanta VCA           ",
              lines({"_VcaiDeviceInfoGet 6D C20000000000000000000000000000000000000000000000... -> "
                     "0100"})),
      same("info tv1 colour text wait", MCIERR_UNRECOGNIZED_KEYWORD, "", {}),
      // Picture attributes: V x 255 / 100, the others kept.
      same("set tv1 saturation 50", 0, "",
           lines({"_VcaiVideoSet 75 FFFFFFFFFFFFFFFF7F000000FFFFFFFF0000000000000000... -> 0100"})),
      same("set tv1 brightness 100", 0, "",
           lines({"_VcaiVideoSet 75 FF000000FFFFFFFFFFFFFFFFFFFFFFFF0000000000000000... -> 0100"})),
      same("set tv1 hue 101", MCIERR_OUTOFRANGE, "", {}),
      same("set tv1 contrast", MCIERR_MISSING_PARAMETER, "", {}),
      same("set tv1 contrast fifty", MCIERR_INVALID_INTEGER, "", {}),
      // The destination: corners in the desktop's coordinates (no monitor
      // window yet), y from the top of the 768-line screen.
      same("put tv1 monitor destination at 10 10 330 250", 0, "",
           lines({"_VcaiVideoRectValidate 6E 000000000000000000000000000000000A00000006020000... "
                  "-> 0100"})),
      same("put tv1 monitor destination at 2000 10 2330 250", MCIERR_DRIVER, "",
           lines({"_VcaiVideoRectValidate 6E 00000000000000000000000000000000D007000006020000... "
                  "-> 8102"})),
      same("put tv1 monitor destination at 330 10 10 250", MCIERR_OUTOFRANGE, "", {}),
      same("window tv1 monitor handle 12345 wait", MCIERR_INVALID_WINDOW_HANDLE, "", {}),
      same("set tv1 monitor on wait", 0, "", lines({"_VcaiOverlay 80 0100 -> 0100"})),
      same("acquire tv1 exclusive instance wait", 0, "", {}),
      same("acquire tv1 shared", MCIERR_UNRECOGNIZED_KEYWORD, "", {}),
      same("frobnicate tv1", MCIERR_UNRECOGNIZED_COMMAND, "", {}),
      same("set tv9 monitor on", MCIERR_INVALID_DEVICE_NAME, "", {}),
      same("set tv1 monitor sideways", MCIERR_UNRECOGNIZED_KEYWORD, "", {}),
      same("   wait", MCIERR_MISSING_COMMAND_STRING, "", {}),
      // Close: the last alias of the board turns the monitor off.
      same("close st1", 0, "", {}),
      same("close tv1 wait", 0, "", lines({"_VcaiOverlay 80 0000 -> 0100"})),
      same("status tv1 valid signal wait", MCIERR_INVALID_DEVICE_NAME, "", {}),
  };
  for (BoardModel model : {BoardModel::Solstrand, BoardModel::Vanta}) {
    // Each board gets a fresh machine, so ids start again at 1 and nothing carries over from the
    // other board's run.
    Rig r(model);
    bool vanta = model == BoardModel::Vanta;
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(vanta ? "VANTA$ " : "SOLST$ ") + row.command);
      Reply got = r.send(row.command);
      // The second set of expectations applies only on this board and only to rows built by
      // differs().
      bool other = vanta && row.vantaDiffers;
      EXPECT_EQ(got.rc, other ? row.vantaRc : row.rc);
      EXPECT_EQ(got.text, other ? row.vantaReply : row.reply);
      // Requests are compared for refused rows as well: an empty list there proves that the string
      // was turned down before anything was sent to the driver.
      EXPECT_EQ(r.requests(), other ? row.vantaRequests : row.requests);
    }
    // Every string was logged whole with its code and reply.
    auto log = r.m->log().of("mci");
    // One entry per row also covers the strings that failed to parse. Index 5 below is the sixth
    // row, the device without a board, so moving rows above it breaks that check.
    ASSERT_EQ(log.size(), rows.size());
    EXPECT_EQ(log[0], "mciSendString \"open digitalvideo02 alias tv1 shareable wait\" rc 0 \"1\"");
    EXPECT_EQ(log[5], "mciSendString \"open digitalvideo01 alias x1 shareable wait\" rc " +
                          std::to_string(MCIERR_DEVICE_NOT_READY) + " \"\"");
  }
}

// ---- what reaches the board ------------------------------------------------

TEST(DigitalVideo, TuningReachesTheTunerAndTheSignalFollowsTheStation) {
  Rig r(BoardModel::Solstrand);
  ASSERT_EQ(r.send("open digitalvideo02 alias tv1 shareable wait").rc, 0u);
  // Channel 21 is tuned first so that the move to 37 goes upwards, and settle() then removes its
  // bus traffic.
  ASSERT_EQ(r.send("settuner tv1 tv channel 21 region UK wait").rc, 0u);
  r.settle();
  // UK 37 from a lower divider: the divider first, then control and band.
  ASSERT_EQ(r.send("settuner tv1 tv channel 37 region UK wait").rc, 0u);
  // The divider bytes are 27 E2, the control and band bytes 8E 30. The later move down to the same
  // frequency must send the same four bytes with the pairs swapped, so the two checks differ in
  // nothing but the order.
  EXPECT_EQ(r.m->board()->takeBusLines(), lines({"start C0", "write 27 E2 8E 30", "stop"}));
  EXPECT_EQ(r.send("status tv1 tuner frequency wait").text, std::to_string(kUk37));
  EXPECT_EQ(r.send("status tv1 valid signal wait").text, "TRUE");
  // Down again: control and band first.
  ASSERT_EQ(r.send("settuner tv1 tv channel 38").rc, 0u);  // the alias keeps its region
  // Neither the move up to 38 nor the status queries are checked on the bus; their lines are
  // dropped here and again below, so that the last check holds the downward move alone.
  r.m->board()->takeBusLines();
  EXPECT_EQ(r.send("status tv1 tuner frequency wait").text, std::to_string(kUk38));
  EXPECT_EQ(r.send("status tv1 valid signal wait").text, "FALSE");
  r.m->board()->takeBusLines();
  ASSERT_EQ(r.send("settuner tv1 frequency 59925").rc, 0u);
  EXPECT_EQ(r.m->board()->takeBusLines(), lines({"start C0", "write 8E 30 27 E2", "stop"}));
  EXPECT_EQ(r.send("status tv1 valid signal wait").text, "TRUE");
}

TEST(DigitalVideo, TheFirstOpenSendsTheScreenWithItsPalette) {
  // The three depths cover a palette shorter than 256 entries, a full one, and a display without a
  // palette.
  for (uint32_t colours : {16u, 256u, 65536u}) {
    SCOPED_TRACE(colours);
    Rig r(BoardModel::Solstrand, "SOLST.SYS", colours);
    Screen& screen = r.m->service<Screen>();
    // Set before the open, because the screen packet is sent by the first open and carries the
    // palette as it is then.
    screen.setPalette(20, {0x123456});
    ASSERT_EQ(r.send("open digitalvideo02 alias tv1 shareable wait").rc, 0u);
    ASSERT_EQ(vcaiRequests(*r.m).size(), 1u);
    const auto& info = vcaiRequests(*r.m)[0].dataSent;
    // The packet is a 28-byte head and 256 palette entries of 4 bytes: 28 + 1024 = 1052. Its size
    // does not depend on the number of colours.
    ASSERT_EQ(info.size(), 1052u);
    EXPECT_EQ(get32(info.data()), 1052u);
    EXPECT_EQ(get32(info.data() + 8), 1024u);
    EXPECT_EQ(get32(info.data() + 12), 768u);
    EXPECT_EQ(get32(info.data() + 16), colours);
    // The entries the display shows; the rest (all of them above 256 colours) zero.
    for (unsigned i = 0; i < 256; ++i) {
      // An entry beyond the display's palette must be sent as zero, not as whatever the buffer
      // held.
      uint32_t expected = i < screen.paletteSize() ? screen.paletteEntry(i) : 0;
      ASSERT_EQ(get32(info.data() + 28 + 4 * i), expected) << "entry " << i;
    }
    // The loop takes its expected values from the screen itself, so it would also pass if the
    // palette change had no effect. This fixed value rules that out: entry 20 exists at 256
    // colours, but not at 16 or 65536.
    EXPECT_EQ(get32(info.data() + 28 + 4 * 20), colours == 256 ? 0x123456u : 0u);
  }
}

// At 1024 x 768 the device's window on the screen shows the video over
// all of it and nothing around it: the driver knows the screen's size and
// scales the rectangle to the board's pels, two screen pels each.
TEST(DigitalVideo, TheVideoCoversTheDestinationOnA1024PelScreen) {
  Rig r(BoardModel::Solstrand);
  Screen& screen = r.m->service<Screen>();
  ASSERT_EQ(screen.mode().width, 1024u);
  // The key colour all over the screen.
  screen.desktop().fill(13);
  ASSERT_EQ(r.send("open digitalvideo02 alias tv1 shareable wait").rc, 0u);
  ASSERT_EQ(r.send("settuner tv1 tv channel 37 region UK wait").rc, 0u);
  // Window handle 1 is the desktop, so the coordinates of the next command are screen coordinates.
  ASSERT_EQ(r.send("window tv1 monitor handle 1 wait").rc, 0u);
  // From (600, 100) to (1000, 700) on the screen.
  ASSERT_EQ(r.send("put tv1 monitor destination at 600 100 1000 700 wait").rc, 0u);
  // One board pel covers two screen pels, which is why the samples below start two pels inside the
  // rectangle.
  ASSERT_EQ(screen.overlayPel(), 2);
  const uint32_t key = screen.paletteEntry(13);
  // The grid takes 67 rows and 44 columns, 2948 points, and counts those that still show the key
  // colour. The check on the number of points keeps the test from passing with an empty grid.
  unsigned keyed = 0, seen = 0;
  for (int32_t y = 102; y < 698; y += 9)
    for (int32_t x = 602; x < 998; x += 9, ++seen) keyed += screen.pixel(x, y) == key;
  EXPECT_GT(seen, 2000u);
  EXPECT_EQ(keyed, 0u);
  EXPECT_NE(screen.pixel(610, 400), screen.pixel(990, 400));  // a picture, not one colour
  // One point lies just outside each edge, three or four pels away: 596 and 1003 for the sides at
  // 600 and 1000, 96 and 703 for the edges at 100 and 700. They must still show the key.
  for (auto [x, y] : {std::array<int32_t, 2>{596, 400}, {1003, 400}, {800, 96}, {800, 703}})
    EXPECT_EQ(screen.pixel(x, y), key) << x << "," << y;
}

// The windows in the next test only need a position and a parent, so default handling is enough.
MRESULT plainWindow(HWND w, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return WinDefWindowProc(w, msg, mp1, mp2);
}

TEST(DigitalVideo, TheDestinationIsMappedFromTheMonitorWindowToTheScreen) {
  Rig r(BoardModel::Solstrand);
  // Presentation Manager needs an initialised thread with a message queue before it can create
  // windows.
  HAB hab = WinInitialize(0);
  ASSERT_NE(WinCreateMsgQueue(hab, 0), 0u);
  ASSERT_TRUE(WinRegisterClass(hab, "Monitor", plainWindow, 0, 0));
  // A hidden window at (100, 200) on the desktop and the monitor window at
  // (20, 30) in it: its origin is at (120, 230) on the screen.
  HWND parent = WinCreateWindow(HWND_DESKTOP, "Monitor", "", 0, 100, 200, 400, 300, 0, HWND_TOP, 1,
                                nullptr, nullptr);
  HWND monitor =
      WinCreateWindow(parent, "Monitor", "", 0, 20, 30, 320, 240, 0, HWND_TOP, 2, nullptr, nullptr);
  ASSERT_NE(monitor, 0u);
  ASSERT_EQ(r.send("open digitalvideo02 alias tv1 shareable wait").rc, 0u);
  // The handle travels as decimal text inside the command string.
  ASSERT_EQ(r.send("window tv1 monitor handle " + std::to_string(monitor) + " wait").rc, 0u);
  r.settle();
  // (10, 10) - (310, 230) in the window: (130, 240) - (430, 460) on the
  // screen, 308 lines from the top of 768, 300 x 220.
  ASSERT_EQ(r.send("put tv1 monitor destination at 10 10 310 230 wait").rc, 0u);
  // 82 is 130 and 0134 is 308. The request text is cut after these two fields, so this compares
  // the position; the width and height lie beyond the cut.
  EXPECT_EQ(r.requests(), lines({"_VcaiVideoRectValidate 6E "
                                 "000000000000000000000000000000008200000034010000... -> 0100"}));
  // The window moves: the next destination follows it.
  ASSERT_TRUE(WinSetWindowPos(parent, 0, 0, 0, 0, 0, SWP_MOVE));
  ASSERT_EQ(r.send("put tv1 monitor destination at 0 0 320 240").rc, 0u);
  // (0, 0) - (320, 240) from (20, 30): x 20, 768 - 270 = 498 from the top.
  EXPECT_EQ(r.requests(), lines({"_VcaiVideoRectValidate 6E "
                                 "0000000000000000000000000000000014000000F2010000... -> 0100"}));
  // A monitor window that is gone.
  WinDestroyWindow(monitor);
  r.settle();
  // The handle was valid when it was given, so it has to be checked again at this point, and the
  // refusal must come before a request is sent.
  EXPECT_EQ(r.send("put tv1 monitor destination at 0 0 320 240").rc,
            ULONG(MCIERR_INVALID_WINDOW_HANDLE));
  EXPECT_TRUE(r.requests().empty());
  // The desktop as the monitor window: screen coordinates.
  ASSERT_EQ(r.send("window tv1 monitor handle 1 wait").rc, 0u);
  ASSERT_EQ(r.send("put tv1 monitor destination at 0 0 1024 768").rc, 0u);
  // The full screen gives x 0 and 768 - 768 = 0 from the top, so the visible part of the request
  // is all zeros.
  EXPECT_EQ(r.requests(), lines({"_VcaiVideoRectValidate 6E "
                                 "000000000000000000000000000000000000000000000000... -> 0100"}));
}

TEST(DigitalVideo, AttributesAndConnectorsReachTheBoard) {
  Rig r(BoardModel::Solstrand);
  ASSERT_EQ(r.send("open digitalvideo02 alias tv1 shareable wait").rc, 0u);
  r.settle();
  ASSERT_EQ(r.send("set tv1 saturation 50").rc, 0u);
  // The driver took 127 and wrote it (>> 4) to the video processor.
  ASSERT_EQ(vcaiRequests(*r.m).size(), 1u);
  // The reply is checked as well as the request: offset 24 holds the saturation the driver settled
  // on, 50 x 255 / 100 = 127 with the fraction dropped.
  EXPECT_EQ(get32(vcaiRequests(*r.m)[0].dataReply.data() + 24), 127u);
  bool wrote = false;
  // One command may write several registers, so the loop looks for the one that matters: 127 >> 4
  // = 7 in register 0xCA.
  for (auto& w : r.m->board()->vp().takeWrites())
    wrote = wrote || (w.reg == 0xCA && w.value == 127 >> 4);
  EXPECT_TRUE(wrote);
  // Input 4 (a test card) is not a connector: nothing moves.
  ASSERT_EQ(r.send("connector tv1 enable number 1 type video in").rc, 0u);
  r.settle();
  EXPECT_EQ(r.send("connector tv1 enable number 4 type video in wait").rc,
            ULONG(MCIERR_OUTOFRANGE));
  EXPECT_TRUE(vcaiRequests(*r.m).empty());
  EXPECT_TRUE(r.m->board()->vp().takeWrites().empty());
  EXPECT_TRUE(r.m->board()->takeBusLines().empty());
}

}  // namespace

namespace {

// ---- the command messages --------------------------------------------------

ULONG openMessage(Rig& r, const char* device, const char* alias, USHORT& id, ULONG flags = 0x2202) {
  // The id goes in from the caller's variable and is copied back even when the call fails, so a
  // test can see whether a refused open touched the field. The default flags 0x2202 include
  // 0x2000, the bit whose absence makes the "not shareable" case below fail.
  MCI_OPEN_PARMS p{};
  p.hwndCallback = r.window;
  p.usDeviceID = id;
  p.pszDeviceType = device;
  p.pszAlias = alias;
  ULONG rc = mciSendCommand(0, MCI_OPEN, flags, &p, 0);
  id = p.usDeviceID;
  return rc;
}

// The audio-level block: one level pair set, the others -1.
std::vector<uint8_t> audioBlock(int which, int32_t value, int32_t mute = 0) {
  // Six levels lie in pairs from offset 16: pair 0 at 16 and 20, pair 1 at 24 and 28, pair 2 at 32
  // and 36. Passing 3 matches no pair, so all six stay -1 and the block changes nothing.
  std::vector<uint8_t> b(MCI_AUDIO_LEVELS_SIZE, 0);
  put32(b.data(), MCI_AUDIO_LEVELS_SIZE);
  put32(b.data() + 4, MCI_AUDIO_LEVELS_TAG);
  put32(b.data() + 8, uint32_t(mute));
  for (int i = 0; i < 6; ++i) put32(b.data() + 16 + 4 * i, uint32_t(i / 2 == which ? value : -1));
  return b;
}

TEST(DigitalVideoMessages, OpenGivesIdsAndRefusesWhatItCannotOpen) {
  Rig r(BoardModel::Solstrand);
  USHORT a = 0, b = 0, c = 0;  // ids go in as 0
  EXPECT_EQ(openMessage(r, "digitalvideo02", "tv1", a), 0u);
  EXPECT_EQ(openMessage(r, "DIGITALVIDEO02", "st1", b), 0u);
  EXPECT_NE(a, 0);
  EXPECT_NE(b, 0);
  EXPECT_NE(a, b);
  struct Case {
    const char* what;
    const char* device;
    const char* alias;
    ULONG flags;
    ULONG rc;
  } cases[] = {
      {"duplicate alias", "digitalvideo02", "TV1", 0x2202, MCIERR_DUPLICATE_ALIAS},
      {"unknown device", "digitalvideo09", "x1", 0x2202, MCIERR_DEVICE_NOT_INSTALLED},
      {"no board", "digitalvideo01", "x1", 0x2202, MCIERR_DEVICE_NOT_READY},
      {"not shareable", "digitalvideo02", "x1", 0x0202, MCIERR_DEVICE_LOCKED},
      {"unknown flag", "digitalvideo02", "x1", 0x2203 | 0x0800, MCIERR_INVALID_FLAG},
      {"no device name", nullptr, "x1", 0x2202, MCIERR_MISSING_PARAMETER},
      {"no alias", "digitalvideo02", nullptr, 0x2202, MCIERR_MISSING_PARAMETER},
      {"alias of two words", "digitalvideo02", "x 1", 0x2202, MCIERR_UNRECOGNIZED_KEYWORD},
  };
  for (auto& k : cases) {
    SCOPED_TRACE(k.what);
    // A recognisable value goes in, so a refused open that stored 0 or a fresh id would show.
    c = 0xBEEF;
    EXPECT_EQ(openMessage(r, k.device, k.alias, c, k.flags), k.rc);
    EXPECT_EQ(c, 0xBEEF);  // the id field is untouched
  }
  EXPECT_EQ(mciSendCommand(0, MCI_OPEN, 0x2202, nullptr, 0), ULONG(MCIERR_MISSING_PARAMETER));
  MCI_OPEN_PARMS p{};
  p.pszDeviceType = "digitalvideo02";
  p.pszAlias = "x2";
  // Open must be sent to id 0. With the id of an open device it is refused, though the rest of the
  // block is valid.
  EXPECT_EQ(mciSendCommand(a, MCI_OPEN, 0x2202, &p, 0), ULONG(MCIERR_INVALID_DEVICE_ID));
  // The refused opens left no alias behind: only tv1 and st1 exist.
  EXPECT_EQ(digitalVideoAliases(*r.m).size(), 2u);
  EXPECT_EQ(r.m->log().of("mci").front(),
            "mciSendCommand 0 open flags 0x2202 \"digitalvideo02\" alias \"tv1\" rc 0 \"id " +
                std::to_string(a) + "\"");
}

TEST(DigitalVideoMessages, AudioLevelsReachTheAudioProcessor) {
  Rig r(BoardModel::Solstrand);
  USHORT id = 0;
  ASSERT_EQ(openMessage(r, "digitalvideo02", "tv1", id), 0u);
  // A null driver block marks a case that must be refused without a request. The levels sit in the
  // last 24 bytes of the others: 254 is FE, 191 is BF, and FFFFFFFF leaves a level as it is.
  struct Case {
    const char* what;
    std::vector<uint8_t> block;
    ULONG rc;
    const char* driverBlock;  // the driver's audio block, when sent
  } cases[] = {
      {"volume 0 (mute)", audioBlock(0, 0), 0,
       "280000003144554100000000000000000000000000000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"},
      {"volume 254", audioBlock(0, 254), 0,
       "28000000314455410000000000000000FE000000FE000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"},
      {"bass 191", audioBlock(1, 191), 0,
       "28000000314455410000000000000000FFFFFFFFFFFFFFFFBF000000BF000000FFFFFFFFFFFFFFFF"},
      {"nothing set", audioBlock(3, 0), 0,
       "28000000314455410000000000000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"},
      {"a level of 256", audioBlock(2, 256), MCIERR_OUTOFRANGE, nullptr},
      {"a level of -3", audioBlock(2, -3), MCIERR_OUTOFRANGE, nullptr},
      {"mute 2", audioBlock(0, 0, 2), MCIERR_OUTOFRANGE, nullptr},
  };
  for (auto& k : cases) {
    SCOPED_TRACE(k.what);
    // Each case starts with an empty record, so the count of one request below belongs to that
    // case alone.
    r.settle();
    EXPECT_EQ(mciSendCommand(id, MCI_SET_AUDIO_LEVELS, MCI_WAIT, k.block.data(), 0), k.rc);
    if (!k.driverBlock) {
      EXPECT_TRUE(vcaiRequests(*r.m).empty());
      continue;
    }
    ASSERT_EQ(vcaiRequests(*r.m).size(), 1u);
    EXPECT_EQ(toHex(vcaiRequests(*r.m)[0].dataSent), k.driverBlock);
    EXPECT_EQ(vcaiRequests(*r.m)[0].status, 0x0100);
  }
  // The volume reaches the audio processor (bus address 0x80).
  r.settle();
  auto block = audioBlock(0, 191);
  ASSERT_EQ(mciSendCommand(id, MCI_SET_AUDIO_LEVELS, MCI_WAIT, block.data(), 0), 0u);
  auto bus = r.m->board()->takeBusLines();
  // Only the start of a transfer to this address is looked for; the other bus lines are left open.
  EXPECT_NE(std::find(bus.begin(), bus.end(), "start 80"), bus.end());
  // A block whose length or tag is wrong, an unknown id, a stray flag.
  auto shortBlock = block;
  // Just the length field is changed; the memory behind it keeps its full size.
  put32(shortBlock.data(), 36);
  auto badTag = block;
  // The tag in the driver's blocks above is stored as the bytes 31 44 55 41. This value is stored
  // as 41 55 44 31, the same bytes the other way round.
  put32(badTag.data() + 4, 0x31445541);
  r.settle();
  EXPECT_EQ(mciSendCommand(id, MCI_SET_AUDIO_LEVELS, MCI_WAIT, shortBlock.data(), 0),
            ULONG(MCIERR_INVALID_BUFFER));
  EXPECT_EQ(mciSendCommand(id, MCI_SET_AUDIO_LEVELS, MCI_WAIT, badTag.data(), 0),
            ULONG(MCIERR_INVALID_BUFFER));
  EXPECT_EQ(mciSendCommand(id, MCI_SET_AUDIO_LEVELS, MCI_WAIT, nullptr, 0),
            ULONG(MCIERR_MISSING_PARAMETER));
  // id + 7 belongs to no open device.
  EXPECT_EQ(mciSendCommand(USHORT(id + 7), MCI_SET_AUDIO_LEVELS, MCI_WAIT, block.data(), 0),
            ULONG(MCIERR_INVALID_DEVICE_ID));
  EXPECT_EQ(mciSendCommand(id, MCI_SET_AUDIO_LEVELS, MCI_WAIT | 0x0100, block.data(), 0),
            ULONG(MCIERR_INVALID_FLAG));
  // One check covers the five refusals since settle(): none of them reached the driver.
  EXPECT_TRUE(vcaiRequests(*r.m).empty());
}

TEST(DigitalVideoMessages, ImageIsTheCaptureOfTheDestinationAsABitmapFile) {
  Rig r(BoardModel::Solstrand);
  USHORT id = 0;
  ASSERT_EQ(openMessage(r, "digitalvideo02", "tv1", id), 0u);
  MCI_IMAGE_PARMS p{};
  p.ulPelBufferWidth = 330;  // the caller's window; the device answers for its destination
  p.ulPelBufferHeight = 250;
  // The same message is tried at three stages. Neither tuning nor a destination is enough; the
  // picture becomes available once the monitor is on.
  EXPECT_EQ(mciSendCommand(id, MCI_GET_IMAGE, 0x1402, &p, 0), ULONG(MCIERR_MONITOR_OFF));
  ASSERT_EQ(r.send("settuner tv1 tv channel 37 region UK wait").rc, 0u);
  ASSERT_EQ(r.send("put tv1 monitor destination at 10 10 330 250").rc, 0u);
  EXPECT_EQ(mciSendCommand(id, MCI_GET_IMAGE, 0x1402, &p, 0), ULONG(MCIERR_MONITOR_OFF));
  ASSERT_EQ(r.send("set tv1 monitor on").rc, 0u);
  // The length first: a 320 x 240 bitmap file of 24 bits a pel.
  ASSERT_EQ(mciSendCommand(id, MCI_GET_IMAGE, 0x1402, &p, 0), 0u);
  // A bitmap file has 54 bytes of headers here. A row is 320 x 3 = 960 bytes, already a multiple
  // of four, so no padding is added: 54 + 230400 = 230454. The size follows the destination, 330 -
  // 10 by 250 - 10, and not the 330 x 250 the caller put in the block.
  const uint32_t length = 54 + 320 * 3 * 240;
  EXPECT_EQ(p.ulBufLen, length);
  // Then the picture, in a buffer of that length.
  std::vector<uint8_t> buffer(length + 16, 0xEE);
  p.pPelBuffer = buffer.data();
  // One byte too few must be refused outright, not answered with a cut picture.
  p.ulBufLen = length - 1;
  EXPECT_EQ(mciSendCommand(id, MCI_GET_IMAGE, 0x1402, &p, 0), ULONG(MCIERR_INVALID_BUFFER));
  p.ulBufLen = length;
  r.settle();
  ASSERT_EQ(mciSendCommand(id, MCI_GET_IMAGE, 0x1402, &p, 0), 0u);
  EXPECT_EQ(p.ulBufLen, length);
  EXPECT_EQ(buffer[length], 0xEE);  // nothing past the file
  // The capture of the same rectangle through the same converter.
  std::vector<std::string> calls;
  for (auto& q : vcaiRequests(*r.m)) calls.push_back(q.call + " " + std::to_string(q.status));
  // One message leads to two capture calls. Their status is printed in decimal here, so 256 is the
  // 0x0100 seen elsewhere.
  EXPECT_EQ(calls, lines({"vcaiImageCapture 256", "vcaiImageCapture 256"}));
  PVOID frame = nullptr;
  // The raw frame takes two bytes a pel, 153600 in all. The capture call takes its address as a
  // ULONG and its top edge from the top of the screen: 768 - 250 = 518. Because the station shows
  // a still picture, this second capture can be compared with the first byte for byte.
  ASSERT_EQ(DosAllocMem(&frame, 320 * 240 * 2, PAG_COMMIT | PAG_READ | PAG_WRITE), 0u);
  uint32_t needed = 0;
  ASSERT_EQ(vcaiImageCapture(320 * 240 * 2, ULONG(reinterpret_cast<uintptr_t>(frame)), 10, 518, 320,
                             240, &needed),
            0x0100);
  std::string expected = bmpFromY422(static_cast<const uint8_t*>(frame), 320, 240);
  DosFreeMem(frame);
  std::string got(reinterpret_cast<const char*>(buffer.data()), length);
  ASSERT_EQ(got.size(), expected.size());
  // Counting to the first difference gives a short, useful message where comparing the strings
  // directly would print both files. The equal sizes asserted above keep the index in range for
  // both.
  size_t differ = 0;
  while (differ < got.size() && got[differ] == expected[differ]) ++differ;
  EXPECT_EQ(differ, got.size()) << "first difference at byte " << differ;
  // Set this environment variable to a path to keep the picture for viewing; without it nothing is
  // written to disk.
  if (const char* keep = std::getenv("STELO_KEEP_IMAGE")) {
    FILE* f = std::fopen(keep, "wb");
    std::fwrite(got.data(), 1, got.size(), f);
    std::fclose(f);
  }
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.data()), 2), "BM");
  EXPECT_EQ(get32(buffer.data() + 10), 54u);   // the bits' offset
  EXPECT_EQ(get32(buffer.data() + 22), 240u);  // the height in the information header
  // A picture that is not all one colour.
  EXPECT_NE(expected.find_first_not_of(expected[54], 54), std::string::npos);
  EXPECT_EQ(mciSendCommand(id, MCI_GET_IMAGE, 0x0002, &p, 0), ULONG(MCIERR_INVALID_FLAG));
}

TEST(DigitalVideoMessages, SysinfoCountsTheDigitalVideoDevices) {
  Rig r(BoardModel::Solstrand);
  char reply[100];
  // Asks for the number of devices of one type. The reply buffer is shared with the checks below
  // and refilled with x each time, so they can tell which bytes the call wrote.
  auto count = [&](USHORT type, ULONG size, ULONG flags = 0x102) {
    std::memset(reply, 'x', sizeof reply);
    MCI_SYSINFO_PARMS p{};
    p.pszReturn = reply;
    p.ulRetSize = size;
    p.usDeviceType = type;
    return mciSendCommand(0, MCI_SYSINFO, flags, &p, 0);
  };
  // "Digitalvideo01" (no board) and the driver's "Digitalvideo02".
  EXPECT_EQ(count(12, 100), 0u);
  EXPECT_STREQ(reply, "2");
  EXPECT_EQ(count(7, 100), 0u);
  EXPECT_STREQ(reply, "0");
  // With room for one byte the reply is just the terminator, and the byte after it must stay
  // untouched. With no room at all, the call is an error.
  EXPECT_EQ(count(12, 1), 0u);  // cut to the caller's length
  EXPECT_EQ(reply[0], '\0');
  EXPECT_EQ(reply[1], 'x');
  EXPECT_EQ(count(12, 0), ULONG(MCIERR_INVALID_BUFFER));
  EXPECT_EQ(count(12, 100, 0x0100 | 0x0040), ULONG(MCIERR_INVALID_FLAG));
  // A machine with no digital-video device, on demand.
  r.m->faults().failAlways("mci.sysinfo", MCIERR_DEVICE_NOT_INSTALLED);
  EXPECT_EQ(count(12, 100), ULONG(MCIERR_DEVICE_NOT_INSTALLED));
  // The forced failure returns before anything is written to the reply.
  EXPECT_EQ(reply[0], 'x');
  auto log = r.m->log().of("mci");
  EXPECT_EQ(log.front(), "mciSendCommand 0 sysinfo flags 0x0102 type 12 rc 0 \"2\"");
}

}  // namespace

namespace {

// ---- replies, flags and failures -------------------------------------------

TEST(DigitalVideoStrings, KeywordsIgnoreCaseAndRepliesAreCutToTheCaller) {
  Rig r(BoardModel::Solstrand);
  ASSERT_EQ(r.send("OPEN DigitalVideo02 ALIAS Tv1 SHAREABLE WAIT").rc, 0u);
  // Mixed case, a region in small letters and trailing blanks are all accepted in one string.
  EXPECT_EQ(r.send("SetTuner TV1 TV Channel 37 Region uk Wait   ").rc, 0u);
  EXPECT_EQ(r.send("STATUS tv1 TUNER FREQUENCY wait").text, "59925");
  // Cut to the caller's length, always terminated; nothing past it written.
  char reply[8];
  std::memset(reply, 'x', sizeof reply);
  // Three bytes hold "59" and the terminator, so the fourth must still be x. The strings are
  // compared with explicit lengths because the terminator lies inside them.
  EXPECT_EQ(mciSendString("status tv1 tuner frequency wait", reply, 3, 0, 0), 0u);
  EXPECT_EQ(std::string(reply, 4), std::string("59\0x", 4));
  std::memset(reply, 'x', sizeof reply);
  EXPECT_EQ(mciSendString("status tv1 tuner frequency wait", reply, 1, 0, 0), 0u);
  EXPECT_EQ(std::string(reply, 2), std::string("\0x", 2));
  // No buffer: the command runs, nothing is written.
  EXPECT_EQ(mciSendString("status tv1 tuner frequency wait", nullptr, 0, 0, 0), 0u);
  // A null buffer is accepted only with length 0; a length without a buffer is an error.
  EXPECT_EQ(mciSendString("status tv1 tuner frequency wait", nullptr, 5, 0, 0),
            ULONG(MCIERR_INVALID_BUFFER));
  EXPECT_EQ(mciSendString(nullptr, reply, sizeof reply, 0, 0),
            ULONG(MCIERR_MISSING_COMMAND_STRING));
  // A failed command leaves an empty reply.
  std::memset(reply, 'x', sizeof reply);
  EXPECT_EQ(mciSendString("status tv1 tuner high tv channel", reply, sizeof reply, 0, 0), 0u);
  // This leaves "68" in the buffer, so the failing command after it has to clear the text itself
  // for the last check to hold.
  EXPECT_STREQ(reply, "68");
  EXPECT_EQ(mciSendString("status tv9 tuner high tv channel", reply, sizeof reply, 0, 0),
            ULONG(MCIERR_INVALID_DEVICE_NAME));
  EXPECT_STREQ(reply, "");
  auto log = r.m->log().of("mci");
  // Ten strings were sent, the refused ones among them, and each left an entry. Seven from the end
  // is the fourth, the call with room for three bytes, and the log shows its reply as it was cut.
  EXPECT_EQ(log[log.size() - 7], "mciSendString \"status tv1 tuner frequency wait\" rc 0 \"59\"");
}

TEST(DigitalVideoStrings, NotifyPostsToTheCallbackWindow) {
  Rig r(BoardModel::Solstrand);
  ASSERT_EQ(r.send("open digitalvideo02 alias tv1 shareable wait").rc, 0u);
  HWND other = createHostWindow(*r.m, "remote");
  // The last argument comes back in the upper half of mp1: 7 << 16, joined with the result code in
  // the lower half.
  EXPECT_EQ(mciSendString("acquire tv1 notify", nullptr, 0, other, 7), 0u);
  // Without a window of its own the command takes the one it was opened with.
  EXPECT_EQ(mciSendString("acquire tv1 notify", nullptr, 0, 0, 0), 0u);
  // No region has been chosen for this alias, so the query fails. The failure is both returned and
  // posted, with the error code in place of the success code.
  EXPECT_EQ(mciSendString("status tv1 tuner high tv channel notify", nullptr, 0, other, 9),
            ULONG(MCIERR_NO_REGION));
  // A window that does not exist is refused and nothing is posted, which is why four commands
  // leave three messages.
  EXPECT_EQ(mciSendString("acquire tv1 notify", nullptr, 0, 0x4444, 0),
            ULONG(MCIERR_INVALID_CALLBACK_HANDLE));
  const auto& posted = postedMessages(*r.m);
  ASSERT_EQ(posted.size(), 3u);
  EXPECT_EQ(posted[0].window, other);
  EXPECT_EQ(posted[0].message, ULONG(MM_MCINOTIFY));
  EXPECT_EQ(posted[0].mp1, MPARAM(MCI_NOTIFY_SUCCESSFUL | (7 << 16)));
  EXPECT_EQ(posted[0].mp2, MPARAM(1));  // the device id
  EXPECT_EQ(posted[1].window, r.window);
  EXPECT_EQ(posted[2].mp1, MPARAM(MCIERR_NO_REGION | (9 << 16)));
  EXPECT_TRUE(digitalVideoAliases(*r.m).at(0).active);
}

TEST(DigitalVideoStrings, EachCommandFailsOnDemandBeforeItSendsAnything) {
  struct Case {
    const char* fault;
    const char* command;
  } cases[] = {
      {"mci.open", "open digitalvideo02 alias st1 shareable wait"},
      {"mci.close", "close tv1"},
      {"mci.connector", "connector tv1 enable number 1 type video in wait"},
      {"mci.settuner", "settuner tv1 tv channel 37 region UK wait"},
      {"mci.status", "status tv1 valid signal wait"},
      {"mci.info", "info tv1 product wait"},
      {"mci.window", "window tv1 monitor handle 1 wait"},
      {"mci.put", "put tv1 monitor destination at 0 0 100 100"},
      {"mci.set", "set tv1 monitor on"},
      {"mci.acquire", "acquire tv1 exclusive instance wait"},
  };
  Rig r(BoardModel::Solstrand);
  ASSERT_EQ(r.send("open digitalvideo02 alias tv1 shareable wait").rc, 0u);
  // The order is safe because the forced failures leave tv1 open: even "close" comes early in the
  // list, and the cases after it still use that alias.
  for (auto& c : cases) {
    SCOPED_TRACE(c.fault);
    r.settle();
    // The fault hits the next use only. The code given here must come back unchanged, while the
    // default code in the second round turns into the device's driver error.
    r.m->faults().failAt(c.fault, 1, 0x1234);
    EXPECT_EQ(r.send(c.command).rc, 0x1234u);
    EXPECT_TRUE(vcaiRequests(*r.m).empty());
    r.m->faults().failAt(c.fault, 1);  // code 1: the driver's refusal
    EXPECT_EQ(r.send(c.command).rc, ULONG(MCIERR_DRIVER));
  }
  // The alias survived its failed close; every name is declared.
  EXPECT_EQ(r.send("close tv1").rc, 0u);
  for (auto& c : cases) EXPECT_NE(r.m->faults().find(c.fault), nullptr) << c.fault;
  // These three belong to command messages and have no string in the table above, so only their
  // names are checked.
  for (const char* n : {"mci.sysinfo", "mci.audio", "mci.image"})
    EXPECT_NE(r.m->faults().find(n), nullptr) << n;
}

TEST(DigitalVideoStrings, ErrorStringsForEveryCode) {
  char text[128];
  // The loop walks the whole range of codes without gaps, so a new code inside it needs a text of
  // more than ten characters.
  for (ULONG code = 0x1501; code <= MCIERR_OUT_OF_MEMORY; ++code) {
    SCOPED_TRACE(code);
    std::memset(text, 0, sizeof text);
    EXPECT_EQ(mciGetErrorString(code, text, sizeof text), 0u);
    EXPECT_GT(std::strlen(text), 10u);
  }
  EXPECT_EQ(mciGetErrorString(MCIERR_SUCCESS, text, sizeof text), 0u);
  std::memset(text, 'x', sizeof text);
  // Room for five bytes gives "The " and the terminator; the sixth byte stays as it was.
  EXPECT_EQ(mciGetErrorString(MCIERR_DEVICE_NOT_READY, text, 5), 0u);
  EXPECT_EQ(std::string(text, 6), std::string("The \0x", 6));
  std::memset(text, 'x', sizeof text);
  // A code outside the known range is refused and the buffer left alone.
  EXPECT_EQ(mciGetErrorString(0x1234, text, sizeof text), ULONG(MCIERR_OUTOFRANGE));
  EXPECT_EQ(text[0], 'x');
  EXPECT_EQ(mciGetErrorString(MCIERR_DRIVER, nullptr, 10), ULONG(MCIERR_INVALID_BUFFER));
  EXPECT_EQ(mciGetErrorString(MCIERR_DRIVER, text, 0), ULONG(MCIERR_INVALID_BUFFER));
}

// ---- two threads ------------------------------------------------------------

TEST(DigitalVideoThreads, TwoThreadsTwoDevicesEachRequestOnItsOwnDriver) {
  // Two boards: the machine's SOLST$ (device 1) and a recording driver
  // named "SOLST 2$", so a request that went to the other thread's device
  // would be seen on the wrong driver.
  Rig r(BoardModel::Solstrand);
  FakeVcaiDriver fake(*r.m, "SOLST", 2);
  ASSERT_TRUE(fake.installed());
  ASSERT_EQ(r.send("open digitalvideo02 alias tv1 shareable wait").rc, 0u);
  ASSERT_EQ(r.send("open digitalvideo03 alias tv2 shareable wait").rc, 0u);
  // Thread A asks for the highest channel, which fails until its alias has a region.
  ASSERT_EQ(r.send("settuner tv1 region UK wait").rc, 0u);
  r.settle();
  // The two opens already produced requests and log entries. Both records are cleared before the
  // threads start, because the totals below are exact.
  fake.clear();
  r.m->log().clear();
  constexpr int kCommands = 1000;
  // Each thread appends to its own list, and the lists are read after both joins, so they need no
  // lock.
  std::vector<std::string> repliesA, repliesB;
  std::thread a([&] {
    char reply[100];
    for (int i = 0; i < kCommands; ++i) {
      // Even rounds set the brightness and send one request each; i % 101 stays within the allowed
      // 0 to 100. Odd rounds are answered by the device without asking the driver.
      std::string cmd = i % 2 ? "status tv1 tuner high tv channel wait"
                              : "set tv1 brightness " + std::to_string(i % 101);
      ULONG rc = mciSendString(cmd.c_str(), reply, sizeof reply, 0, 0);
      repliesA.push_back(std::to_string(rc) + " " + reply);
    }
  });
  std::thread b([&] {
    char reply[100];
    for (int i = 0; i < kCommands; ++i) {
      // Here both kinds of round send a request, so this thread accounts for 1000 of them. The
      // connector alternates between 0 and 2, since only even values of i reach it.
      std::string cmd =
          i % 2 ? "status tv2 transparent color wait"
                : "connector tv2 enable number " + std::to_string(i % 4) + " type video in";
      ULONG rc = mciSendString(cmd.c_str(), reply, sizeof reply, 0, 0);
      repliesB.push_back(std::to_string(rc) + " " + reply);
    }
  });
  a.join();
  b.join();
  // Each reply is its command's own.
  for (int i = 0; i < kCommands; ++i) {
    // An entry is the return code, a blank and the reply, so a command without a reply leaves "0 "
    // with the blank. A reply that slipped over from the other thread would show at its exact
    // round.
    ASSERT_EQ(repliesA[size_t(i)], i % 2 ? "0 68" : "0 ") << i;
    ASSERT_EQ(repliesB[size_t(i)], i % 2 ? "0 4294967295" : "0 ")
        << i;  // the recorder answers -1 unchanged
  }
  // The recording driver saw exactly thread B's requests, in order.
  auto seen = fake.requests();
  // The count catches lost or misdirected requests. The loop then checks the order through the
  // function number and the value sent, both of which follow from i.
  ASSERT_EQ(seen.size(), size_t(kCommands));
  for (int i = 0; i < kCommands; ++i) {
    const auto& q = seen[size_t(i)];
    ASSERT_EQ(q.function, i % 2 ? 0x82 : 0x6A) << i;
    ASSERT_EQ(get32(q.data.data()), i % 2 ? 0xFFFFFFFFu : uint32_t(i % 4)) << i;
  }
  // The library's record: thread A's requests went to SOLST$, which
  // answered each brightness; nothing else reached either driver.
  size_t brightness = 0;
  for (const auto& q : vcaiRequests(*r.m)) {
    if (q.call == "_VcaiVideoSet") {
      ASSERT_EQ(q.status, 0x0100);
      ++brightness;
    }
  }
  EXPECT_EQ(brightness, size_t(kCommands / 2));
  // 500 brightness requests from thread A and 1000 from thread B make 1500. A larger number would
  // mean that a query had gone to a driver after all.
  EXPECT_EQ(vcaiRequests(*r.m).size(), size_t(kCommands / 2 + kCommands));
  // Whole log entries, one per command.
  auto log = r.m->log().of("mci");
  ASSERT_EQ(log.size(), size_t(2 * kCommands));
  size_t fromA = 0, fromB = 0;
  for (auto& line : log) {
    // rfind with position 0 tests the beginning of the line. A line mixed from two threads would
    // fail here, or in the match of the query with its own reply below.
    ASSERT_EQ(line.rfind("mciSendString \"", 0), 0u) << line;
    if (line.find(" tv1 ") != std::string::npos) ++fromA;
    if (line.find(" tv2 ") != std::string::npos) ++fromB;
    if (line.find("tuner high") != std::string::npos) {
      ASSERT_NE(line.find("rc 0 \"68\""), std::string::npos) << line;
    }
  }
  // Together with the total of 2000, this shows that no entry is missing and that each one names a
  // single alias.
  EXPECT_EQ(fromA, size_t(kCommands));
  EXPECT_EQ(fromB, size_t(kCommands));
}

}  // namespace
