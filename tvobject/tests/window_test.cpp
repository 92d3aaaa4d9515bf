// The television view as the shell opens it: what it sends the
// digital-video device, the windows it makes, what the screen shows, what
// its close writes to the profile, and how each way of failing leaves the
// machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "host/win/help.h"
#include "host/win/msgbox.h"
#include "tvobject/tests/tvrig.h"

using tvtest::TvRig;

namespace {

// The media-control log from a mark on, each line without its code.
std::vector<std::string> requests(TvRig& r, size_t from) {
  std::vector<std::string> out;
  for (const std::string& l : r.since("mci", from)) out.push_back(l.substr(0, l.rfind(" rc ")));
  return out;
}

std::string audio(const char* pairs) {
  return std::string("mciSendCommand 1 audio flags 0x0002 28000000314455410000000000000000") +
         pairs;
}
constexpr char kUnchanged[] = "FFFFFFFFFFFFFFFF";

std::string str(const std::string& text) { return "mciSendString \"" + text + "\""; }

bool hasWindowOfClass(const char* cls) {
  for (HWND h = WinQueryWindow(HWND_DESKTOP, QW_TOP); h; h = WinQueryWindow(h, QW_NEXT)) {
    char name[64] = {};
    WinQueryClassName(h, sizeof name, name);
    if (std::string(name) == cls) return true;
    for (HWND c = WinQueryWindow(h, QW_TOP); c; c = WinQueryWindow(c, QW_NEXT)) {
      WinQueryClassName(c, sizeof name, name);
      if (std::string(name) == cls) return true;
    }
  }
  return false;
}

bool atomThere(TvRig& r) {
  return WinFindAtom(WinQuerySystemAtomTable(), std::to_string(int32_t(r.handle)).c_str()) != 0;
}

TEST(TvView, OpeningSendsTheCreationThenTheActivationSequence) {
  TvRig r;
  const size_t from = r.mark("mci");
  ASSERT_NE(r.open(), 0u);
  const std::string a = "tv" + std::to_string(int32_t(r.handle));
  const std::string client = std::to_string(r.client());
  const std::string bf = "BF000000BF000000";
  const std::vector<std::string> creation = {
      "mciSendCommand 0 sysinfo flags 0x0102 type 12",
      "mciSendCommand 0 open flags 0x2202 \"digitalvideo02\" alias \"" + a + "\"",
      audio((std::string("0000000000000000") + kUnchanged + kUnchanged).c_str()),
      str("connector " + a + " enable number 2 type video in wait"),
      str("settuner " + a + " tv channel 26 region UK       wait"),
      str("status " + a + " transparent color wait"),
      str("window " + a + " monitor handle " + client + " wait"),
      // The client is not laid out yet: the destination is its (empty)
      // rectangle with the inset of 10.
      str("put " + a + " monitor destination at 10 10 -2 -2"),
      str("set " + a + " monitor on"),
      str("set " + a + " saturation 50"),
      str("set " + a + " brightness 50"),
      str("set " + a + " contrast 50"),
      str("set " + a + " hue 50"),
      audio((bf + kUnchanged + kUnchanged).c_str()),
      audio((kUnchanged + bf + kUnchanged).c_str()),
      audio((std::string(kUnchanged) + kUnchanged + bf).c_str()),
  };
  std::vector<std::string> got = requests(r, from);
  ASSERT_GE(got.size(), creation.size());
  EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + long(creation.size())), creation);
  // Then the frame takes its place and becomes active: the client's own
  // destination (342 x 298 inside the border, title and toolbar), and the
  // activation's sequence.
  const std::vector<std::string> rest(got.begin() + long(creation.size()), got.end());
  const std::vector<std::string> activation = {
      str("acquire " + a + " exclusive instance wait"),
      str("connector " + a + " enable number 2 type video in"),
      str("put " + a + " monitor destination at 10 10 340 296"),
      str("settuner " + a + " tv channel 26 region UK       wait"),
      str("set " + a + " saturation 50"),
      str("set " + a + " brightness 50"),
      str("set " + a + " contrast 50"),
      str("set " + a + " hue 50"),
      audio((bf + kUnchanged + kUnchanged).c_str()),
      audio((kUnchanged + bf + kUnchanged).c_str()),
      audio((std::string(kUnchanged) + kUnchanged + bf).c_str()),
  };
  auto at = std::search(rest.begin(), rest.end(), activation.begin(), activation.end());
  EXPECT_NE(at, rest.end()) << "no activation sequence";
  EXPECT_EQ(std::count(rest.begin(), at, str("put " + a + " monitor destination at 10 10 340 296")),
            1);

  // The frame: at the stored place, titled with the current channel's title.
  SWP swp{};
  WinQueryWindowPos(r.frame, &swp);
  EXPECT_EQ((std::vector<LONG>{swp.x, swp.y, swp.cx, swp.cy}),
            (std::vector<LONG>{50, 50, 350, 350}));
  char title[64] = {};
  WinQueryWindowText(r.frame, sizeof title, title);
  EXPECT_STREQ(title, "Two");
  EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), r.frame);
  // The view is marked open and in the object's use list; its icon is the lit set.
  EXPECT_TRUE(atomThere(r));
  stelo::DesktopObject* d = stelo::shell().data(r.tv());
  ASSERT_EQ(d->useList.size(), 1u);
  EXPECT_EQ(reinterpret_cast<VIEWITEM*>(d->useList[0] + 1)->view, ULONG(OPEN_TELEVISION));
  EXPECT_EQ(reinterpret_cast<VIEWITEM*>(d->useList[0] + 1)->handle, r.frame);
  HMODULE module = 0;
  ULONG id = 0;
  ASSERT_TRUE(r.ws().pointerSource(wpQueryIcon(r.tv()), module, id));
  EXPECT_EQ(id, ULONG(IDP_TELEVISION_OPEN));
  // The help instance of the frame, with table 900 of NIVO and its title.
  ASSERT_FALSE(stelo::helpInstances(*r.m).empty());
  const stelo::HelpInstanceRecord& help = stelo::helpInstances(*r.m).back();
  EXPECT_EQ(help.library, "C:\\MMOS2\\HELP\\NIVO.HLP");
  EXPECT_EQ(help.title, "Television Help");
  EXPECT_EQ(help.helpTable, HELP_TABLE_RESOURCE(900));
  EXPECT_EQ(help.associated, r.frame);
  EXPECT_TRUE(stelo::messageBoxes(*r.m).empty());
}

TEST(TvView, TheScreenShowsTheWindowWithVideoInItsClient) {
  TvRig r;
  ASSERT_NE(r.open(), 0u);
  const HWND client = r.client();
  RECTL rc{};
  WinQueryWindowRect(client, &rc);
  ASSERT_EQ(rc.xRight, 342);
  ASSERT_EQ(rc.yTop, 298);
  // The bevel's outer band, all around.
  for (LONG i = 0; i < 4; ++i) {
    EXPECT_EQ(r.pixelOf(client, i, 150), 0xCCCCCCu) << i;
    EXPECT_EQ(r.pixelOf(client, 341 - i, 150), 0xCCCCCCu) << i;
    EXPECT_EQ(r.pixelOf(client, 170, i), 0xCCCCCCu) << i;
    EXPECT_EQ(r.pixelOf(client, 170, 297 - i), 0xCCCCCCu) << i;
  }
  EXPECT_EQ(r.pixelOf(client, 4, 150), 0xCCCCCCu);
  // Inside the destination the station's picture, not the key colour
  // (palette entry 13 on this display) and not one colour.
  const LONG key = r.data()->keyColour;
  EXPECT_EQ(key, 0x008080);
  std::vector<uint32_t> seen;
  for (LONG y = 20; y < 280; y += 13)
    for (LONG x = 20; x < 320; x += 7) seen.push_back(r.pixelOf(client, x, y));
  EXPECT_EQ(std::count(seen.begin(), seen.end(), uint32_t(key)), 0);
  std::sort(seen.begin(), seen.end());
  EXPECT_GE(std::unique(seen.begin(), seen.end()) - seen.begin(), 2);
  // Outside the window, the desktop's background; the frame's lower left
  // corner is the stored (50, 50).
  const uint32_t background = r.pixel(600, 200);
  EXPECT_EQ(background, r.pixel(49, 49));
  EXPECT_NE(r.pixel(50, 50), background);
  EXPECT_EQ(r.pixel(400, 400), background);
}

TEST(TvView, ASecondOpenOpensNothing) {
  TvRig r;
  const HWND first = r.open();
  ASSERT_NE(first, 0u);
  const size_t from = r.mark("mci");
  EXPECT_EQ(r.open(), 0u);
  EXPECT_TRUE(requests(r, from).empty());
  EXPECT_TRUE(WinIsWindow(0, first));
  EXPECT_EQ(stelo::shell().data(r.tv())->useList.size(), 1u);
}

TEST(TvView, WithNothingStoredTheSettingsOpenInstead) {
  // The first open of any TV object: no key at all under the application.
  TvRig r(false);
  EXPECT_EQ(r.open(), 0u);
  r.ws().settle();
  EXPECT_FALSE(hasWindowOfClass("New Client Window Class"));
  EXPECT_FALSE(atomThere(r));
  // Help panel 10000 was asked for (and shown from NIVO.HLP), and the
  // object's settings view opened.
  std::vector<ULONG> panels;
  for (const auto& h : stelo::helpInstances(*r.m))
    panels.insert(panels.end(), h.panelsShown.begin(), h.panelsShown.end());
  EXPECT_EQ(panels, std::vector<ULONG>{10000});
  EXPECT_EQ(r.m->log().count("help", "HM_DISPLAY_HELP 10000"), 1u);
  bool settings = false;
  for (const USEITEM* u : stelo::shell().data(r.tv())->useList)
    if (u->type == USAGE_OPENVIEW &&
        reinterpret_cast<const VIEWITEM*>(u + 1)->view == OPEN_SETTINGS)
      settings = true;
  EXPECT_TRUE(settings);
  // Another object whose own record is missing gets the notebook only:
  // the application holds keys now.
  PrfWriteProfileData(HINI_PROFILE, "wpTelevision", "TV1", "x", 1);
  HOBJECT other = WinCreateObject("wpTelevision", "Second", "", "<WP_DESKTOP>", CO_FAILIFEXISTS);
  std::string error;
  WPObject* second = stelo::shell().object(other, error);
  ASSERT_NE(second, nullptr) << error;
  HWND f = 1;
  stelo::shell().onWindowThread([&] { f = wpViewObject(second, 0, OPEN_DEFAULT, 0); });
  r.ws().settle();
  EXPECT_EQ(f, 0u);
  EXPECT_EQ(r.m->log().count("help", "HM_DISPLAY_HELP 10000"), 1u);
}

TEST(TvView, WithoutADigitalVideoDeviceTheBoxShows) {
  TvRig r;
  r.m->faults().failAt("mci.sysinfo", 1);
  EXPECT_EQ(r.open(), 0u);
  const auto& boxes = stelo::messageBoxes(*r.m);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "Mulitimedia Error");
  EXPECT_EQ(boxes[0].text, "No Digital Video devices have been installed");
  EXPECT_EQ(boxes[0].style, ULONG(MB_OK | MB_INFORMATION));
  // The mark went with it: the next request opens the view.
  EXPECT_FALSE(atomThere(r));
  EXPECT_NE(r.open(), 0u);
}

TEST(TvView, AFailedOpenLeavesNothingBehind) {
  TvRig r;
  stelo::shell().desktopWindow();
  const size_t windows = r.ws().windowCount();
  r.m->faults().failAt("mci.open", 1);
  EXPECT_EQ(r.open(), 0u);
  const auto& boxes = stelo::messageBoxes(*r.m);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Cannot Open Device");
  EXPECT_EQ(boxes[0].title, "@:" + std::to_string(MCIERR_DRIVER));
  // No frame, no floating frame, no mark, no use item, the closed icon.
  EXPECT_FALSE(hasWindowOfClass("New Client Window Class"));
  EXPECT_FALSE(hasWindowOfClass("Floating Toolbar Class"));
  EXPECT_EQ(r.ws().windowCount(), windows);
  EXPECT_FALSE(atomThere(r));
  stelo::DesktopObject* d = stelo::shell().data(r.tv());
  EXPECT_TRUE(d->useList.empty());
  EXPECT_TRUE(d->views.empty());
  HMODULE module = 0;
  ULONG id = 0;
  ASSERT_TRUE(r.ws().pointerSource(wpQueryIcon(r.tv()), module, id));
  EXPECT_EQ(id, ULONG(IDP_TELEVISION));
  // A later open works.
  EXPECT_NE(r.open(), 0u);
  EXPECT_NE(r.data(), nullptr);
}

// The stored record's bytes.
std::string recordBytes(TvRig& r) {
  std::string bytes;
  EXPECT_TRUE(r.key(r.settingsKey(), bytes));
  return bytes;
}

TEST(TvView, CloseWritesTheWindowsPartOfTheRecordAndTheShellGoesOn) {
  TvRig r;
  ASSERT_NE(r.open(), 0u);
  TVWINDATA* d = r.data();
  // What the window changes while it is open.
  for (int16_t i = 0; i < 8; ++i) d->levels[i] = int16_t(10 + i);
  d->settings.connector = 1;
  d->toolbarOn = TRUE;
  d->titleOn = FALSE;
  d->frameOn = TRUE;
  d->floatOn = TRUE;
  std::strcpy(d->settings.snapshotPath, "C:\\SHOT.BMP");
  WinSetWindowPos(r.frame, 0, 60, 70, 300, 280, SWP_MOVE | SWP_SIZE);
  d->aspectOn = TRUE;
  SWP reported{};
  WinQueryWindowPos(r.frame, &reported);
  r.command(IDC_NEXTCHANNEL);  // 37
  r.post(WM_TVFINETUNED, 0, MPFROMLONG(60025));
  // Meanwhile the pages rewrote the list: 37 twice, a new 40, no 23.
  r.storeRecord(tvtest::storedRecord(),
                {{26, "Zwei", 0}, {37, "Drei", 1}, {40, "Vier", 5}, {37, "Drei b", 2}});
  const size_t from = r.mark("mci");
  r.vkey(VK_F3);
  EXPECT_FALSE(WinIsWindow(0, r.frame));
  EXPECT_EQ(requests(r, from).back(), str("close tv" + std::to_string(int32_t(r.handle))));

  const std::string bytes = recordBytes(r);
  ASSERT_EQ(bytes.size(), kTvSettingsSize);
  TVSETTINGS s{};
  DecodeTvSettings(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), s);
  const std::vector<int16_t> levels = {s.level0, s.level1, s.level2, s.level3,
                                       s.level4, s.level5, s.level6, s.level7};
  EXPECT_EQ(levels, (std::vector<int16_t>{10, 11, 12, 13, 14, 15, 16, 17}));
  EXPECT_EQ(s.connector, 1);
  EXPECT_EQ(s.currentChannel, 37);
  EXPECT_EQ((std::vector<int32_t>{s.titleOn, s.toolbarOn, s.frameOn, s.floatOn, s.aspectOn}),
            (std::vector<int32_t>{0, 1, 1, 1, 1}));
  EXPECT_STREQ(s.snapshotPath, "C:\\SHOT.BMP");
  EXPECT_EQ((std::vector<int32_t>{s.x, s.y, s.cx, s.cy}), (std::vector<int32_t>{60, 70, 300, 280}));
  // The flags as the window manager reported them (restored, shown).
  EXPECT_EQ(s.positionFlags, reported.fl);
  EXPECT_TRUE(s.positionFlags & SWP_RESTORE);
  // The pages' fields stay as they wrote them.
  EXPECT_STREQ(s.region, "UK      ");
  EXPECT_STREQ(s.deviceName, "digitalvideo02");
  EXPECT_EQ(s.channelCount, 4);
  // The fine frequencies follow the channel numbers: both 37s get the
  // live 37's, the others keep theirs.
  std::string list;
  ASSERT_TRUE(r.key(r.settingsKey() + "Chan", list));
  ASSERT_EQ(list.size(), 4 * kTvChannelSize);
  std::vector<std::pair<std::string, int32_t>> channels;
  for (int i = 0; i < 4; ++i) {
    TVCHANNEL c{};
    DecodeTvChannel(reinterpret_cast<const uint8_t*>(list.data()) + i * kTvChannelSize, c);
    channels.emplace_back(c.title, c.fineFrequency);
  }
  EXPECT_EQ(channels, (std::vector<std::pair<std::string, int32_t>>{
                          {"Zwei", 0}, {"Drei", 60025}, {"Vier", 5}, {"Drei b", 60025}}));

  // The mark, the use item and the lit icon are gone.
  EXPECT_FALSE(atomThere(r));
  EXPECT_TRUE(stelo::shell().data(r.tv())->useList.empty());
  HMODULE module = 0;
  ULONG id = 0;
  ASSERT_TRUE(r.ws().pointerSource(wpQueryIcon(r.tv()), module, id));
  EXPECT_EQ(id, ULONG(IDP_TELEVISION));
  // The shell's thread still runs: a double click on the icon reopens it.
  const std::vector<stelo::Shell::Icon> icons = stelo::shell().icons();
  ASSERT_EQ(icons.size(), 1u);
  POINTL at{(icons[0].rect.xLeft + icons[0].rect.xRight) / 2,
            (icons[0].rect.yBottom + icons[0].rect.yTop) / 2};
  r.ws().click(at, 1);
  r.ws().click(at, 1);
  r.ws().settle();
  EXPECT_TRUE(hasWindowOfClass("New Client Window Class"));
  EXPECT_TRUE(atomThere(r));
}

}  // namespace
