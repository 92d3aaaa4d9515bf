// The TV object's media-control layer on the digital-video device over the
// real capture drivers: the strings and messages it sends, what it makes of
// the replies, and what reaches the board.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "host/display/screen.h"
#include "host/mm/dvdevice.h"
#include "host/vcai/requests.h"
#include "host/win/msgbox.h"
#include "platform/mci.h"
#include "platform/vcai.h"
#include "stelo/bytes.h"
#include "tvobject/nivo.h"
#include "tvobject/tests/rig.h"

using stelo::BoardModel;
using tvtest::Rig;

namespace {

// Callers note the size of the "mci" log before acting and pass it here to get just the lines
// added since. The min keeps the start inside the log, so a position past the end gives an empty
// list.
std::vector<std::string> mciSince(Rig& r, size_t from) {
  std::vector<std::string> all = r.m->log().of("mci");
  return {all.begin() + std::min(from, all.size()), all.end()};
}

// The audio block's bytes as hex: length, tag, two zero words, the pairs.
std::string block(int which, int32_t value) {
  // Bytes 8 to 15 are not written again, so the two zero words come from this initialiser.
  uint8_t b[40] = {};
  stelo::put32(b, 40);
  stelo::put32(b + 4, 0x41554431);
  // i / 2 turns the six words into pairs 0 to 2, and both words of the chosen pair take the value.
  // block(1, 191) puts 191 at offsets 24 and 28 and -1 in the other four; a which of 3 matches no
  // pair and leaves all six at -1.
  for (int i = 0; i < 6; ++i) stelo::put32(b + 16 + 4 * i, uint32_t(i / 2 == which ? value : -1));
  return stelo::toHex({b, 40});
}

// The whole list is compared, so an extra command or another order fails as well as a missing one.
TEST(TvMci, OpenTvDeviceOpensMutesAndSelectsTheConnector) {
  for (BoardModel board : {BoardModel::Solstrand, BoardModel::Vanta}) {
    SCOPED_TRACE(board == BoardModel::Vanta ? "VANTA$" : "SOLST$");
    Rig r(board);
    // Taken after the rig is built, so that anything its setup logged is not counted.
    size_t from = r.m->log().of("mci").size();
    USHORT id = OpenTvDevice(r.window, "tv1", "digitalvideo02", 2);
    ASSERT_NE(id, 0);
    EXPECT_EQ(mciSince(r, from),
              (std::vector<std::string>{
                  "mciSendCommand 0 open flags 0x2202 \"digitalvideo02\" alias \"tv1\" rc 0 \"id " +
                      std::to_string(id) + "\"",
                  "mciSendCommand " + std::to_string(id) + " audio flags 0x0002 " + block(0, 0) +
                      " rc 0 \"\"",
                  "mciSendString \"connector tv1 enable number 2 type video in wait\" rc 0 \"\"",
              }));
    EXPECT_TRUE(stelo::messageBoxes(*r.m).empty());
    // A second alias of the same device has an id of its own.
    USHORT second = OpenTvDevice(r.window, "st1", "DIGITALVIDEO02", 2);
    // The name is in capitals here and must still open.
    EXPECT_NE(second, 0);
    EXPECT_NE(second, id);
  }
}

// An id of 0 is the failure result, and the audio and connector commands of a good open must not
// follow it.
TEST(TvMci, AFailedOpenShowsItsCodeAndSendsNothingMore) {
  Rig r;
  struct Case {
    const char* device;
    ULONG rc;
  } cases[] = {{"digitalvideo09", MCIERR_DEVICE_NOT_INSTALLED},
               {"digitalvideo01", MCIERR_DEVICE_NOT_READY}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.device);
    // The count of one box below holds for each case only if the box of the case before is gone.
    stelo::clearMessageBoxes(*r.m);
    size_t from = r.m->log().of("mci").size();
    EXPECT_EQ(OpenTvDevice(r.window, "tv7", c.device, 2), 0);
    EXPECT_EQ(mciSince(r, from).size(), 1u);  // the open only
    const auto& boxes = stelo::messageBoxes(*r.m);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Cannot Open Device");
    // The title carries the error code in decimal after "@:".
    EXPECT_EQ(boxes[0].title, "@:" + std::to_string(c.rc));
    EXPECT_EQ(boxes[0].style, ULONG(MB_OK | MB_WARNING));
    EXPECT_EQ(boxes[0].owner, r.window);
    EXPECT_EQ(boxes[0].parent, ULONG(HWND_DESKTOP));
  }
}

TEST(TvMci, AudioLevelsReachTheDriverAndTheAudioProcessor) {
  Rig r;
  USHORT id = OpenTvDevice(r.window, "tv1", "digitalvideo02", 2);
  ASSERT_NE(id, 0);
  // The returned level is the given one held to 0..100: -5 gives 0 and 130 gives 100. The expected
  // values fit level * 255 / 100, truncated and held at 254: 75 gives 191, 50 gives 127, 1 gives
  // 2. Row 3 has no pair in the block, so its level comes back while every word sent is -1.
  struct Case {
    USHORT which;
    int16_t level;
    USHORT returned;
    int pair;
    int32_t value;
  } cases[] = {
      {0, -5, 0, 0, 0},    {0, 130, 100, 0, 254}, {3, 50, 50, 3, 0}, {1, 75, 75, 1, 191},
      {2, 50, 50, 2, 127}, {0, 100, 100, 0, 254}, {0, 1, 1, 0, 2},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.which) + "," + std::to_string(c.level));
    // Exactly one request is expected below, so those of the open and of earlier cases must go
    // first.
    stelo::vcaiClearRequests(*r.m);
    // Taking the lines also empties the list, so the search at the end sees this call's bus
    // traffic alone.
    r.m->board()->takeBusLines();
    size_t from = r.m->log().of("mci").size();
    EXPECT_EQ(SetAudioLevel(r.window, id, c.which, c.level), c.returned);
    std::string hex = block(c.pair, c.value);
    EXPECT_EQ(mciSince(r, from),
              std::vector<std::string>{"mciSendCommand " + std::to_string(id) +
                                       " audio flags 0x0002 " + hex + " rc 0 \"\""});
    // The driver's audio block is the same 40 bytes.
    auto requests = stelo::vcaiRequests(*r.m);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(stelo::toHex(requests[0].dataSent), hex);
    EXPECT_EQ(requests[0].status, 0x0100);
    auto bus = r.m->board()->takeBusLines();
    // One start line is looked for and the rest of the traffic is left open. It must appear for
    // row 3 too, where no level changes.
    EXPECT_NE(std::find(bus.begin(), bus.end(), "start 80"), bus.end());
  }
}

TEST(TvMci, CountsTheDigitalVideoDevices) {
  Rig r;
  EXPECT_EQ(CountDigitalVideoDevices(), 2);  // Digitalvideo01 and the driver's
  // The fault hits the next query only; a failed query counts as no devices.
  r.m->faults().failAt("mci.sysinfo", 1);
  EXPECT_EQ(CountDigitalVideoDevices(), 0);
  // The count takes no rig as argument, so it now answers for this second machine, whose driver
  // device is absent.
  Rig none(BoardModel::None);
  EXPECT_EQ(CountDigitalVideoDevices(), 1);
}

TEST(TvMci, TransparentColourIsWhatTheWindowPaints) {
  // The last two rows in numbers: the low byte of 256 is 0, so entry 0 is expected; 16 lies past a
  // table of 16 entries, so the result is 16 itself.
  struct Case {
    uint32_t colours;
    ULONG key;
    bool fromPalette;  // the expected colour is palette entry `index`
    unsigned index;
    LONG direct;  // else this
  } cases[] = {
      {256, 13, true, 13, 0},
      {16, 13, true, 13, 0},
      {65536, 13, false, 0, 13},
      {16777216, 13, false, 0, 13},
      // A key past the table (the driver takes one as large as the colour
      // count): the entry of the low byte the board compares, or the colour
      // count where the table has none.
      {256, 256, true, 0, 0},
      {16, 16, false, 0, 16},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.colours) + " colours, key " + std::to_string(c.key));
    Rig r(BoardModel::Solstrand, {}, c.colours);
    stelo::Screen& screen = stelo::currentScreen();
    // Known, distinct colours make a palette result differ from a bare index. Modes without a
    // table skip this and expect the key number back.
    if (screen.paletteSize()) screen.setPalette(0, {0x010203, 0x040506, 0x070809, 0x0A0B0C});
    if (screen.paletteSize()) screen.setPalette(13, {0x123456});
    ASSERT_NE(OpenTvDevice(r.window, "tv1", "digitalvideo02", 2), 0);
    // Key 13 is the one in force when nothing sets another, so only other keys go to the driver
    // directly.
    if (c.key != 13) {
      _VcaiDeviceConnect(_VcaiDeviceOpen("SOLST", 1));
      _VcaiColourkeySet(c.key);
      // Reading the key back stops the case here if the driver did not take it.
      ASSERT_EQ(_VcaiColourkeyGet(), c.key);
    }
    LONG expected = c.fromPalette ? LONG(screen.paletteEntry(c.index)) : c.direct;
    EXPECT_EQ(QueryTransparentColour(r.window, "tv1"), expected);
    // A refused query paints colour 5.
    r.m->faults().failAt("mci.status", 1);
    // The same query has just succeeded, so 5 can come only from the refusal.
    EXPECT_EQ(QueryTransparentColour(r.window, "tv1"), 5);
  }
}

TEST(TvMci, StringsAsTheyAreSent) {
  Rig r;
  ASSERT_NE(OpenTvDevice(r.window, "tv1", "digitalvideo02", 2), 0);
  size_t from = r.m->log().of("mci").size();
  // Tuning 21 first makes the step to 37 an upward one, which decides the order of the bytes
  // checked below.
  EXPECT_EQ(TuneChannel(r.window, 21, "UK      ", "tv1"), 0u);
  // Drops the bus lines of channel 21, so the exact comparison after the next tuning holds.
  r.m->board()->takeBusLines();
  EXPECT_EQ(TuneChannel(r.window, 37, "UK      ", "tv1"), 0u);
  // UK 37 from a lower divider: the divider first, then control and band.
  EXPECT_EQ(r.m->board()->takeBusLines(),
            (std::vector<std::string>{"start C0", "write 27 E2 8E 30", "stop"}));
  EXPECT_NE(TuneChannel(r.window, 99, "UK      ", "tv1"), 0u);  // past the region's channels
  EXPECT_EQ(SetVideoAttribute(r.window, "tv1", "saturation", 50), 0u);
  SetMonitorWindow("tv1", r.window);
  SendMciString(r.window, "set tv1 monitor on");
  std::string window = std::to_string(r.window);
  auto sent = mciSince(r, from);
  ASSERT_EQ(sent.size(), 6u);
  // The region goes out at its full eight characters, "UK" and six blanks, and the separating
  // blank makes seven before "wait".
  EXPECT_EQ(sent[0], "mciSendString \"settuner tv1 tv channel 21 region UK       wait\" rc 0 \"\"");
  EXPECT_EQ(sent[1], "mciSendString \"settuner tv1 tv channel 37 region UK       wait\" rc 0 \"\"");
  // Only the text up to the return code is compared, since the test fixes that the code is nonzero
  // but not which one it is.
  EXPECT_EQ(
      sent[2].rfind("mciSendString \"settuner tv1 tv channel 99 region UK       wait\" rc ", 0),
      0u);
  EXPECT_EQ(sent[3], "mciSendString \"set tv1 saturation 50\" rc 0 \"\"");
  EXPECT_EQ(sent[4], "mciSendString \"window tv1 monitor handle " + window + " wait\" rc 0 \"\"");
  EXPECT_EQ(sent[5], "mciSendString \"set tv1 monitor on\" rc 0 \"\"");
}

}  // namespace

namespace {

// A window of the test's at a place on the screen (thread 1's queue).
HWND placedWindow(LONG x, LONG y, LONG cx, LONG cy) {
  static const char* kClass = "TestMonitor";
  HAB hab = WinInitialize(0);
  if (hab) WinCreateMsgQueue(hab, 0);
  WinRegisterClass(hab, kClass, WinDefWindowProc, 0, 0);
  // The parent is the desktop, so x and y are screen coordinates from the lower left. The caller
  // owns the window; 0 means it was not created.
  return WinCreateWindow(HWND_DESKTOP, kClass, "", WS_VISIBLE, x, y, cx, cy, 0, HWND_TOP, 0,
                         nullptr, nullptr);
}

TEST(TvMci, TheMonitorDestinationIsTheWindowInsetAndKeptOnTheScreen) {
  Rig r;  // 1024 x 768
  ASSERT_NE(OpenTvDevice(r.window, "tv1", "digitalvideo02", 2), 0);
  // The corners fit left = max(inset, -x) and right = min(cx + 8 - inset, 1024 - x), with bottom
  // and top alike against 768. Inset 10 on a width of 300 gives 298; at x 900 only 124 columns
  // remain on the screen, and at x -50 the picture starts at 50.
  struct Case {
    const char* what;
    LONG x, y, cx, cy, inset;
    const char* corners;  // left bottom right top, in the window
  } cases[] = {
      {"inside, inset 10", 100, 100, 300, 200, 10, "10 10 298 198"},
      {"inside, inset 0", 100, 100, 300, 200, 0, "0 0 308 208"},
      {"past the right and top", 900, 700, 300, 200, 10, "10 10 124 68"},
      {"left of and below the origin", -50, -20, 300, 200, 10, "50 20 298 198"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    HWND w = placedWindow(c.x, c.y, c.cx, c.cy);
    ASSERT_NE(w, 0u);
    size_t from = r.m->log().of("mci").size();
    PutMonitorDestination(w, "tv1", c.inset);
    auto sent = mciSince(r, from);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].rfind(std::string("mciSendString \"put tv1 monitor destination at ") +
                                c.corners + "\" rc ",
                            0),
              0u)
        << sent[0];
    WinDestroyWindow(w);
  }
  // The desktop with inset 0: the whole screen.
  size_t from = r.m->log().of("mci").size();
  // Without the limit to the screen the extra 8 would give 1032 and 776 here.
  EXPECT_EQ(PutMonitorDestination(HWND_DESKTOP, "tv1", 0), 0u);
  EXPECT_EQ(mciSince(r, from),
            std::vector<std::string>{
                "mciSendString \"put tv1 monitor destination at 0 0 1024 768\" rc 0 \"\""});
}

TEST(TvMci, StartMonitorTunesTheCurrentChannelAndStartsThePicture) {
  Rig r;
  // The device's key is left at 13, so this entry is the colour StartMonitor must return.
  stelo::currentScreen().setPalette(13, {0x123456});
  HWND client = placedWindow(100, 100, 300, 200);
  TVCHANNEL list[2] = {{21, "One", 0}, {37, "Two", 0}};
  TVWINDATA data{};
  data.frame = client;
  data.client = client;
  std::snprintf(data.alias, sizeof data.alias, "tv1");
  std::snprintf(data.settings.region, sizeof data.settings.region, "UK      ");
  data.settings.channelCount = 2;
  // The data points at the local array, so the change to list[1] in the loop below is seen by
  // StartMonitor.
  data.channels = list;
  data.currentIndex = 1;
  data.deviceId = OpenTvDevice(r.window, "tv1", "digitalvideo02", 2);
  ASSERT_NE(data.deviceId, 0);
  std::string handle = std::to_string(client);
  // A nonzero fine frequency replaces number and region in the tuning. Index 5 with two channels
  // falls back to the first, and a count of 0 sends no tuning at all.
  struct Case {
    const char* what;
    int16_t index;
    int32_t fine;
    const char* tuning;  // null: none
  } cases[] = {
      {"by number and region", 1, 0, "settuner tv1 tv channel 37 region UK       wait"},
      {"a fine-tuned channel", 1, 59930, "settuner tv1 frequency 59930"},
      {"an index past the list: the first", 5, 0,
       "settuner tv1 tv channel 21 region UK       wait"},
      {"no channels", -1, 0, nullptr},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    data.currentIndex = c.index;
    list[1].fineFrequency = c.fine;
    // The negative index marks the row with no channels, so the count follows from it.
    data.settings.channelCount = c.index < 0 ? 0 : 2;
    size_t from = r.m->log().of("mci").size();
    // The result is the colour to paint, not a return code.
    EXPECT_EQ(StartMonitor(&data), LONG(0x123456));
    std::vector<std::string> commands;
    // The prefix up to and including the opening quote is 15 characters long; cutting it and
    // everything from the closing quote on leaves the bare command.
    for (const std::string& line : mciSince(r, from))
      commands.push_back(line.substr(15, line.find("\" rc ") - 15));
    // The picture is switched on last, after window and destination are set. The corners are those
    // of a 300 x 200 window with inset 10.
    std::vector<std::string> expected = {
        "status tv1 transparent color wait", "window tv1 monitor handle " + handle + " wait",
        "put tv1 monitor destination at 10 10 298 198", "set tv1 monitor on"};
    // Tuning, when there is one, comes before all the rest.
    if (c.tuning) expected.insert(expected.begin(), c.tuning);
    EXPECT_EQ(commands, expected);
  }
  // The board's overlay is on.
  EXPECT_EQ(r.m->board()->vp().reg(0x92) & 0x1C, 0x04);
}

}  // namespace
