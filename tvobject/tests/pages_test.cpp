// The TV object's settings pages as the shell, the device and the profile
// see them: the notebook's tabs and the object's icon, the command strings
// of the Device and Channels pages, the channel search, Edit Details,
// Delete, the records written when the notebook closes, and the pages'
// pictures on the screen.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/mm/dvdevice.h"
#include "host/mm/mciconfig.h"
#include "host/vcai/requests.h"
#include "host/win/help.h"
#include "host/win/msgbox.h"
#include "platform/vca.h"
#include "stelo/bytes.h"
#include "tvobject/tests/pagesrig.h"

using tvtest::PagesRig;

namespace {

using Answer = std::optional<ULONG>;

// The channels of the default broadcast on the UK plan.
const std::vector<int> kStations = {23, 26, 30, 37, 40, 43};

std::string at(int channel) { return " tv channel " + std::to_string(channel); }

// The device table with the given number of digital-video devices (the
// booted driver's is the second).
void installDevices(PagesRig& r, int count) {
  stelo::mciClearDevices(*r.m);
  for (int i = 1; i <= count; ++i) {
    const std::string name = std::string("Digitalvideo0") + char('0' + i);
    stelo::mciInstallDevice(*r.m, {name, "DIGITALVIDEO", ""});
  }
}

// The stored record and channel list of the object.
struct Stored {
  bool found = false;
  TVSETTINGS settings{};
  std::vector<TVCHANNEL> channels;
  size_t listBytes = 0;
};
Stored stored(PagesRig& r) {
  Stored s;
  std::string bytes, list;
  if (!r.key(r.settingsKey(), bytes)) return s;
  s.found = true;
  DecodeTvSettings(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), s.settings);
  if (r.key(r.settingsKey() + "Chan", list)) {
    s.listBytes = list.size();
    for (size_t i = 0; i + kTvChannelSize <= list.size(); i += kTvChannelSize) {
      TVCHANNEL c{};
      DecodeTvChannel(reinterpret_cast<const uint8_t*>(list.data()) + i, c);
      s.channels.push_back(c);
    }
  }
  return s;
}

// ---- Insertion ----

TEST(TvPages, TheDeviceAndChannelsPagesComeBeforeTheParentsAndMarkTheIcon) {
  for (bool viewOpen : {false, true}) {
    SCOPED_TRACE(viewOpen ? "television view open" : "television view closed");
    PagesRig r(true);
    if (viewOpen) {
      ASSERT_NE(r.open(), 0u);
    }
    ASSERT_NE(r.openSettings(), 0u);
    EXPECT_EQ(r.tabs(), (std::vector<std::string>{"Device", "Channels", "General"}));
    EXPECT_EQ(r.iconId(), viewOpen ? 1008u : 1009u);
    // The Device page is on top, loaded; the Channels page waits to be
    // turned to.
    EXPECT_NE(r.page("Device"), 0u);
    EXPECT_EQ(r.page("Channels"), 0u);
    r.closeSettings();
    EXPECT_EQ(r.iconId(), viewOpen ? 1006u : 1005u);
  }
}

TEST(TvPages, TheInsertionOpensTheDeviceOnlyForAStoredRecord) {
  for (bool store : {false, true}) {
    SCOPED_TRACE(store ? "stored record" : "new object");
    PagesRig r(store);
    const size_t from = r.mark();
    ASSERT_NE(r.openSettings(), 0u);
    const auto log = r.strings(from);
    const std::string open = "open digitalvideo02 alias " + r.alias() + " shareable wait";
    const long close = PagesRig::find(log, "close " + r.alias() + " wait");
    ASSERT_GE(close, 0);
    // Before the Device page's own close and open: the insertion's.
    const std::vector<std::string> before(log.begin(), log.begin() + close);
    EXPECT_EQ(PagesRig::count(before, open), store ? 1u : 0u);
    EXPECT_EQ(PagesRig::count(before, "status " + r.alias() + " transparent color wait"),
              store ? 1u : 0u);
    // The preview: a hidden static of the notebook's until a page shows it.
    TVPAGEDATA* d = r.data();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(WinQueryWindowUShort(d->preview, QWS_ID), 6700);
    EXPECT_EQ(d->notebook, r.notebook());
    EXPECT_EQ(std::string(d->alias), r.alias());
  }
}

TEST(TvPages, GrowBlockKeepsTheOldBytesAndZeroesTheNewRecord) {
  auto* block = static_cast<uint8_t*>(GrowBlock(nullptr, 0, kTvChannelSize));
  ASSERT_NE(block, nullptr);
  for (size_t i = 0; i < kTvChannelSize; ++i) EXPECT_EQ(block[i], 0) << i;
  std::memset(block, 0xA5, kTvChannelSize);
  auto* grown = static_cast<uint8_t*>(GrowBlock(block, kTvChannelSize, 2 * kTvChannelSize));
  ASSERT_NE(grown, nullptr);
  for (size_t i = 0; i < kTvChannelSize; ++i) EXPECT_EQ(grown[i], 0xA5) << i;
  for (size_t i = kTvChannelSize; i < 2 * kTvChannelSize; ++i) EXPECT_EQ(grown[i], 0) << i;
  std::free(grown);
}

// ---- Device page ----

TEST(TvPages, TheDevicePageOpensTheDeviceShowsItAndProbesTheConnectors) {
  PagesRig r;
  const size_t from = r.mark();
  stelo::vcaiClearRequests(*r.m);
  ASSERT_NE(r.openSettings(), 0u);
  HWND dev = r.page("Device");
  ASSERT_NE(dev, 0u);
  EXPECT_EQ(r.items(dev, IDC_DEVICE), std::vector<std::string>{"digitalvideo02 "});
  const auto log = r.strings(from);
  const std::string a = r.alias();
  TVPAGEDATA* d = r.data();
  ASSERT_NE(d, nullptr);
  // In this order, with other commands between.
  const std::vector<std::string> wanted = {
      "close " + a + " wait",
      "open digitalvideo02 alias " + a + " shareable wait",
      "info " + a + " product wait",
      "status " + a + " transparent color wait",
      "window " + a + " monitor handle " + std::to_string(d->preview) + " wait",
      "put " + a + " monitor destination at 0 0 219 126 wait",
      "set " + a + " monitor on wait",
  };
  long next = 0;
  for (const std::string& w : wanted) {
    const long i = PagesRig::find(log, w, size_t(next));
    EXPECT_GE(i, next) << w;
    if (i >= 0) next = i + 1;
  }
  // The probe: 0 up to the first refusal, then the chosen connector again.
  const std::string probe = "connector " + a + " enable number ";
  const long first = PagesRig::find(log, probe + "0 type video in wait", size_t(next));
  ASSERT_GE(first, 0);
  for (int n = 1; n <= 4; ++n)
    EXPECT_EQ(log[size_t(first + n)], probe + std::to_string(n) + " type video in wait");
  EXPECT_EQ(PagesRig::count(log, probe + "5 "), 0u);
  std::vector<std::string> connectors;
  for (const std::string& l : log)
    if (l.rfind(probe, 0) == 0) connectors.push_back(l);
  EXPECT_EQ(connectors.back(), probe + "2 type video in wait");
  EXPECT_EQ(r.spinLimits(dev, IDC_INPUT_CONNECTOR), (std::pair<LONG, LONG>{0, 3}));
  EXPECT_EQ(r.spinValue(dev, IDC_INPUT_CONNECTOR), 2);
  EXPECT_TRUE(r.enabled(dev, IDC_INPUT_CONNECTOR));
  // The driver was last told connector 2.
  const stelo::VcaiRequest* last = nullptr;
  for (const auto& q : stelo::vcaiRequests(*r.m))
    if (q.function == 0x6A) last = &q;
  ASSERT_NE(last, nullptr);
  ASSERT_GE(last->dataSent.size(), 4u);
  EXPECT_EQ(last->dataSent[0] | last->dataSent[1] << 8, 2);
  // The product text, and the preview over the video area.
  char product[100] = {};
  mciSendString(("info " + a + " product wait").c_str(), product, sizeof product, 0, 0);
  EXPECT_EQ(r.text(dev, IDC_PRODUCT), product);
  EXPECT_EQ(WinQueryWindow(d->preview, QW_PARENT), WinWindowFromID(dev, IDC_VIDEO_AREA));
  EXPECT_EQ(r.spinValue(dev, IDC_INPUT_CONNECTOR), d->settings.connector);
}

TEST(TvPages, TheConnectorProbeStopsAtSixteen) {
  PagesRig r;
  // A device that takes every connector number.
  const std::string probe = "connector " + r.alias() + " enable number ";
  stelo::setDigitalVideoCommandHook(*r.m, [&](const std::string& command) -> Answer {
    if (command.rfind(probe, 0) == 0) return ULONG(MCIERR_SUCCESS);
    return {};
  });
  const size_t from = r.mark();
  ASSERT_NE(r.openSettings(), 0u);
  stelo::setDigitalVideoCommandHook(*r.m, nullptr);
  HWND dev = r.page("Device");
  ASSERT_NE(dev, 0u);
  std::vector<std::string> sent;
  for (const std::string& l : r.strings(from))
    if (l.rfind(probe, 0) == 0) sent.push_back(l.substr(probe.size()));
  // The set of the chosen 0, the probe 0..15, the chosen 0 again, then the
  // new object's 2.
  std::vector<std::string> wanted = {"0 type video in wait"};
  for (int n = 0; n < 16; ++n) wanted.push_back(std::to_string(n) + " type video in wait");
  wanted.push_back("0 type video in wait");
  wanted.push_back("2 type video in wait");
  EXPECT_EQ(sent, wanted);
  EXPECT_EQ(r.spinLimits(dev, IDC_INPUT_CONNECTOR), (std::pair<LONG, LONG>{0, 15}));
  EXPECT_EQ(r.spinValue(dev, IDC_INPUT_CONNECTOR), 2);
}

TEST(TvPages, TheDeviceListFollowsTheDeviceTable) {
  struct Case {
    int devices;
    std::vector<std::string> items;
    const char* opened;  // the device a new object opens
  };
  const Case cases[] = {
      {4, {"digitalvideo02 ", "digitalvideo03 ", "digitalvideo04 "}, "digitalvideo04"},
      {2, {"digitalvideo02 "}, "digitalvideo02"},
      {1, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.devices);
    PagesRig r(false, c.devices >= 2 ? stelo::BoardModel::Solstrand : stelo::BoardModel::None);
    installDevices(r, c.devices);
    const size_t from = r.mark();
    ASSERT_NE(r.openSettings(), 0u);
    HWND dev = r.page("Device");
    ASSERT_NE(dev, 0u);
    EXPECT_EQ(r.items(dev, IDC_DEVICE), c.items);
    EXPECT_EQ(std::string(r.data()->settings.deviceName), c.opened);
    // A device that does not open is not reported.
    EXPECT_TRUE(stelo::messageBoxes(*r.m).empty());
    const auto log = r.strings(from);
    EXPECT_EQ(PagesRig::count(
                  log, std::string("open ") + c.opened + " alias " + r.alias() + " shareable wait"),
              1u);
    r.closeSettings();
    const Stored s = stored(r);
    ASSERT_TRUE(s.found);
    EXPECT_EQ(std::string(s.settings.deviceName), c.opened);
  }
}

TEST(TvPages, WithNoDeviceTheDevicePageIsInertAndASecondNotebookWorks) {
  PagesRig r(false, stelo::BoardModel::None);
  installDevices(r, 0);
  const size_t from = r.mark();
  ASSERT_NE(r.openSettings(), 0u);
  HWND dev = r.page("Device");
  ASSERT_NE(dev, 0u);
  const auto boxes = stelo::messageBoxes(*r.m);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "Mulitimedia Error");
  EXPECT_EQ(boxes[0].text, "No Digital Video devices have been installed");
  EXPECT_TRUE(r.items(dev, IDC_DEVICE).empty());
  EXPECT_EQ(PagesRig::count(r.strings(from), "open "), 0u);
  r.closeSettings();
  // The initialising flag went down with the inert page: the next Device
  // page (of an object still new) chooses its device.
  PrfWriteProfileData(HINI_PROFILE, "wpTelevision", r.settingsKey().c_str(), nullptr, 0);
  installDevices(r, 2);
  const size_t again = r.mark();
  ASSERT_NE(r.openSettings(), 0u);
  HWND second = r.page("Device");
  ASSERT_NE(second, 0u);
  EXPECT_EQ(PagesRig::count(r.strings(again), "open digitalvideo02 alias " + r.alias()), 1u);
  EXPECT_EQ(r.spinLimits(second, IDC_INPUT_CONNECTOR), (std::pair<LONG, LONG>{0, -1}));
  EXPECT_FALSE(r.enabled(second, IDC_INPUT_CONNECTOR));
}

// ---- Channels page ----

TEST(TvPages, TheRegionsAreSortedByDescriptionAndTheCountryCodeChoosesOne) {
  struct Case {
    const char* country;  // nullptr: none in the profile
    const char* key;
    const char* shown;
  };
  const Case cases[] = {
      {nullptr, "UK      ", "United Kingdom"},
      {"49", "CCIR    ", "Western Europe"},
      {"1", "USA     ", "United States"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.country ? c.country : "none");
    PagesRig r;
    if (c.country) PrfWriteProfileString(HINI_PROFILE, "PM_National", "iCountry", c.country);
    ASSERT_NE(r.openSettings(), 0u);
    const size_t from = r.mark();
    HWND ch = r.turnTo("Channels");
    ASSERT_NE(ch, 0u);
    const auto regions = r.items(ch, IDC_REGION);
    EXPECT_TRUE(std::is_sorted(regions.begin(), regions.end()));
    EXPECT_EQ(regions.size(), 5u);
    // Each item carries its key; the wanted one is selected and sent.
    for (LONG i = 0; i < LONG(regions.size()); ++i) {
      auto* key = reinterpret_cast<const char*>(
          WinSendDlgItemMsg(ch, IDC_REGION, LM_QUERYITEMHANDLE, MPFROMSHORT(i), 0));
      ASSERT_NE(key, nullptr);
      EXPECT_EQ(std::strlen(key), 8u) << regions[size_t(i)];
      if (regions[size_t(i)] == "United Kingdom") {
        EXPECT_EQ(std::memcmp(key, "UK      \0", 9), 0);
      }
    }
    EXPECT_EQ(r.text(ch, IDC_REGION), c.shown);
    const auto log = r.strings(from);
    EXPECT_EQ(PagesRig::count(log, "settuner " + r.alias() + " region " + c.key + " wait"), 1u);
    EXPECT_EQ(std::string(r.data()->settings.region), c.key);
  }
}

TEST(TvPages, ARegionFileWhoseNameNoKeyHoldsIsLeftOut) {
  PagesRig r;
  std::string bytes;
  ASSERT_EQ(r.m->kernel().files().readFile("C:\\MMOS2\\REGION\\UK.RGN", bytes), 0u);
  ASSERT_EQ(r.m->kernel().files().writeFile("C:\\MMOS2\\REGION\\NORTHERNUK.RGN", bytes), 0u);
  ASSERT_EQ(r.m->kernel().files().writeFile("C:\\MMOS2\\REGION\\SCOTLAND.RGN", bytes), 0u);
  ASSERT_NE(r.openSettings(), 0u);
  const size_t from = r.mark();
  HWND ch = r.turnTo("Channels");
  ASSERT_NE(ch, 0u);
  const auto log = r.strings(from);
  EXPECT_EQ(PagesRig::count(log, "settuner " + r.alias() + " region NORTHERN"), 0u);
  EXPECT_EQ(PagesRig::count(log, "settuner " + r.alias() + " region SCOTLAND  wait"), 1u);
  EXPECT_EQ(r.items(ch, IDC_REGION).size(), 6u);
}

TEST(TvPages, ANewObjectListsTheTunersLowestChannelAndSelectingALineTunesIt) {
  PagesRig r;
  ASSERT_NE(r.openSettings(), 0u);
  HWND ch = r.turnTo("Channels");
  ASSERT_NE(ch, 0u);
  EXPECT_EQ(r.items(ch, IDC_CHANNELS), std::vector<std::string>{"C021 - (blank)"});
  EXPECT_EQ(r.data()->settings.channelCount, 1);
  EXPECT_EQ(r.data()->settings.currentChannel, 21);
  const size_t from = r.mark();
  r.select(ch, IDC_CHANNELS, 0);
  EXPECT_EQ(r.strings(from), std::vector<std::string>{"settuner " + r.alias() + at(21)});
}

TEST(TvPages, AStoredListIsShownAndItsFirstChannelTuned) {
  PagesRig r(true);
  ASSERT_NE(r.openSettings(), 0u);
  const size_t from = r.mark();
  HWND ch = r.turnTo("Channels");
  ASSERT_NE(ch, 0u);
  EXPECT_EQ(r.items(ch, IDC_CHANNELS),
            (std::vector<std::string>{"C023 - One", "C026 - Two", "C037 - Three"}));
  EXPECT_EQ(PagesRig::count(r.strings(from), "settuner " + r.alias() + at(23)), 1u);
}

// ---- The channel search ----

// What the page shows while a search runs, as seen at its first tuning.
struct Snapshot {
  bool taken = false;
  std::string scan;
  bool region = true, sysMenu = true, edit = true, remove = true, list = true;
};

TEST(TvPages, AScanFindsTheStationsAndTheControlsWaitForIt) {
  PagesRig r;
  ASSERT_NE(r.openSettings(), 0u);
  HWND dev = r.page("Device");
  HWND ch = r.turnTo("Channels");
  ASSERT_NE(ch, 0u);
  HWND sysMenu = WinWindowFromID(r.view()->frame, FID_SYSMENU);
  ASSERT_NE(sysMenu, 0u);
  const std::string a = r.alias();
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    Snapshot seen;
    stelo::setDigitalVideoCommandHook(*r.m, [&](const std::string& command) -> Answer {
      if (seen.taken || command.rfind("settuner " + a + " tv channel", 0) != 0) return {};
      seen.taken = true;
      seen.scan = r.text(ch, IDC_SCAN);
      seen.region = r.enabled(ch, IDC_REGION);
      seen.sysMenu = WinIsWindowEnabled(sysMenu);
      seen.edit = r.enabled(ch, IDC_EDIT);
      seen.remove = r.enabled(ch, IDC_DELETE);
      seen.list = r.enabled(ch, IDC_CHANNELS);
      return {};
    });
    const LONG before = r.data()->settings.channelCount;
    const size_t from = r.mark();
    r.pressButton(ch, IDC_SCAN);
    r.ws().idle(600000);
    stelo::setDigitalVideoCommandHook(*r.m, nullptr);
    ASSERT_TRUE(seen.taken);
    EXPECT_EQ(seen.scan, "Stop");
    EXPECT_FALSE(seen.region);
    EXPECT_FALSE(seen.sysMenu);
    EXPECT_FALSE(seen.edit);
    EXPECT_FALSE(seen.remove);
    EXPECT_FALSE(seen.list);
    // The range, then a tuning and a signal test for each channel.
    const auto log = r.strings(from);
    ASSERT_EQ(log.size(), 2u + 2u * 48u);
    EXPECT_EQ(log[0], "status " + a + " tuner high tv channel wait");
    EXPECT_EQ(log[1], "status " + a + " tuner low tv channel wait");
    for (int n = 21; n <= 68; ++n) {
      const size_t i = 2 + 2 * size_t(n - 21);
      EXPECT_EQ(log[i], "settuner " + a + at(n) + " wait ");
      EXPECT_EQ(log[i + 1], "status " + a + " valid signal wait");
    }
    // The stations, after what the list held.
    const auto lines = r.items(ch, IDC_CHANNELS);
    ASSERT_EQ(lines.size(), size_t(before) + kStations.size());
    for (size_t i = 0; i < kStations.size(); ++i) {
      char line[32];
      std::snprintf(line, sizeof line, "C%03d - (scanned)", kStations[i]);
      EXPECT_EQ(lines[size_t(before) + i], line);
    }
    EXPECT_EQ(r.data()->settings.channelCount, before + LONG(kStations.size()));
    EXPECT_EQ(r.text(ch, IDC_HINT), "Scanning Channel # 68");
    EXPECT_EQ(r.text(dev, IDC_HINT), "Scanning Channel # 68");
    // Idle again.
    EXPECT_EQ(r.text(ch, IDC_SCAN), "Scan");
    EXPECT_TRUE(r.enabled(ch, IDC_SCAN));
    EXPECT_TRUE(r.enabled(ch, IDC_REGION));
    EXPECT_TRUE(WinIsWindowEnabled(sysMenu));
    EXPECT_TRUE(r.enabled(ch, IDC_EDIT));
    EXPECT_TRUE(r.enabled(ch, IDC_DELETE));
    EXPECT_TRUE(r.enabled(ch, IDC_CHANNELS));
    EXPECT_TRUE(r.data()->searchIdle);
    EXPECT_EQ(r.data()->scanThread, 0u);
  }
}

// The channels tuned by a search whose stop is posted when the hook sees
// the command `at` (empty: never), with a stop left posted before it.
std::vector<int> tunedWithStop(const std::string& when, bool leftOver, std::string* scanText) {
  PagesRig r;
  EXPECT_NE(r.openSettings(), 0u);
  HWND ch = r.turnTo("Channels");
  EXPECT_NE(ch, 0u);
  if (!ch) return {};
  HEV stop = 0;
  EXPECT_EQ(DosOpenEventSem(kScanStopName, &stop), NO_ERROR);
  if (leftOver) DosPostEventSem(stop);
  const std::string trigger = when.empty() ? "" : when + " ";
  stelo::setDigitalVideoCommandHook(*r.m, [&](const std::string& command) -> Answer {
    if (!trigger.empty() && (command + " ").rfind(trigger, 0) == 0) DosPostEventSem(stop);
    return {};
  });
  const size_t from = r.mark();
  r.pressButton(ch, IDC_SCAN);
  r.ws().idle(600000);
  stelo::setDigitalVideoCommandHook(*r.m, nullptr);
  if (scanText) *scanText = r.text(ch, IDC_SCAN);
  std::vector<int> tuned;
  const std::string head = "settuner " + r.alias() + " tv channel ";
  for (const std::string& l : r.strings(from))
    if (l.rfind(head, 0) == 0) tuned.push_back(std::atoi(l.c_str() + head.size()));
  // The thread left the semaphore reset.
  ULONG posts = 99;
  DosQueryEventSem(stop, &posts);
  EXPECT_EQ(posts, 0u);
  DosCloseEventSem(stop);
  return tuned;
}

TEST(TvPages, AStopEndsTheSearchAfterTheChannelUnderTest) {
  std::string scan;
  PagesRig probe;
  const std::string a = probe.alias();
  std::vector<int> tuned = tunedWithStop("settuner " + a + at(30) + " wait", false, &scan);
  EXPECT_EQ(tuned.back(), 30);
  EXPECT_EQ(tuned.size(), size_t(30 - 21 + 1));
  EXPECT_EQ(scan, "Scan");
  // Posted before the thread first looks: nothing is tuned.
  tuned = tunedWithStop("status " + a + " tuner high tv channel wait", false, nullptr);
  EXPECT_TRUE(tuned.empty());
  // A stop left posted from before does not end the next search.
  tuned = tunedWithStop("", true, nullptr);
  EXPECT_EQ(tuned.size(), size_t(68 - 21 + 1));
}

// ---- Edit Details ----

HWND editDialog(PagesRig& r) { return r.data() ? r.data()->editDialog : 0; }

TEST(TvPages, EditDetailsAddsAChannelAndCanMakeItTheStartupChannel) {
  PagesRig r;
  ASSERT_NE(r.openSettings(), 0u);
  HWND ch = r.turnTo("Channels");
  ASSERT_NE(ch, 0u);
  // Nothing selected: a new entry.
  r.pressButton(ch, IDC_EDIT);
  HWND e = editDialog(r);
  ASSERT_NE(e, 0u);
  EXPECT_EQ(WinQueryWindow(e, QW_PARENT), HWND_DESKTOP);
  EXPECT_EQ(r.spinLimits(e, IDC_NUMBER), (std::pair<LONG, LONG>{21, 68}));
  EXPECT_EQ(r.spinValue(e, IDC_NUMBER), 21);
  EXPECT_EQ(r.text(e, IDC_CHANNEL_TITLE), "(blank)");
  EXPECT_FALSE(r.enabled(ch, IDC_EDIT));
  EXPECT_FALSE(r.enabled(ch, IDC_DELETE));
  EXPECT_FALSE(r.enabled(ch, IDC_CHANNELS));
  const size_t from = r.mark();
  r.onWindowThread([&] {
    WinSendDlgItemMsg(e, IDC_NUMBER, SPBM_SETCURRENTVALUE, MPFROMLONG(37), 0);
    WinSetDlgItemText(e, IDC_CHANNEL_TITLE, "News");
    WinSendDlgItemMsg(e, IDC_DEFAULT, BM_SETCHECK, MPFROMSHORT(1), 0);
  });
  EXPECT_EQ(PagesRig::count(r.strings(from), "settuner " + r.alias() + at(37)), 1u);
  r.pressButton(e, DID_OK);
  EXPECT_FALSE(WinIsWindow(0, e));
  EXPECT_EQ(r.items(ch, IDC_CHANNELS), (std::vector<std::string>{"C021 - (blank)", "C037 - News"}));
  EXPECT_EQ(r.data()->settings.channelCount, 2);
  EXPECT_EQ(r.data()->settings.currentChannel, 37);
  EXPECT_TRUE(r.enabled(ch, IDC_EDIT));
  EXPECT_TRUE(r.enabled(ch, IDC_CHANNELS));
  // A second new entry, cancelled: nothing counted.
  r.pressButton(ch, IDC_EDIT);
  ASSERT_NE(editDialog(r), 0u);
  r.pressButton(editDialog(r), DID_CANCEL);
  EXPECT_EQ(editDialog(r), 0u);
  EXPECT_EQ(r.data()->settings.channelCount, 2);
  EXPECT_EQ(r.items(ch, IDC_CHANNELS).size(), 2u);
  // The startup channel edited with Default unchecked: the first channel
  // becomes the startup channel.
  r.select(ch, IDC_CHANNELS, 1);
  r.pressButton(ch, IDC_EDIT);
  e = editDialog(r);
  ASSERT_NE(e, 0u);
  EXPECT_EQ(r.spinValue(e, IDC_NUMBER), 37);
  EXPECT_EQ(r.text(e, IDC_CHANNEL_TITLE), "News");
  EXPECT_EQ(LONGFROMMR(WinSendDlgItemMsg(e, IDC_DEFAULT, BM_QUERYCHECK, 0, 0)), 1);
  r.onWindowThread([&] { WinSendDlgItemMsg(e, IDC_DEFAULT, BM_SETCHECK, MPFROMSHORT(0), 0); });
  r.pressButton(e, DID_OK);
  EXPECT_EQ(r.data()->settings.currentChannel, 21);
  // The first channel, unchecked, stays the startup channel.
  r.select(ch, IDC_CHANNELS, 1, false);
  r.select(ch, IDC_CHANNELS, 0);
  r.pressButton(ch, IDC_EDIT);
  e = editDialog(r);
  ASSERT_NE(e, 0u);
  r.onWindowThread([&] { WinSendDlgItemMsg(e, IDC_DEFAULT, BM_SETCHECK, MPFROMSHORT(0), 0); });
  r.pressButton(e, DID_OK);
  EXPECT_EQ(r.data()->settings.currentChannel, 21);
  // Edited, its line takes the stored form.
  EXPECT_EQ(r.items(ch, IDC_CHANNELS), (std::vector<std::string>{"C021 - blank", "C037 - News"}));
}

TEST(TvPages, ClosingTheNotebookDestroysEditDetails) {
  PagesRig r;
  ASSERT_NE(r.openSettings(), 0u);
  HWND ch = r.turnTo("Channels");
  ASSERT_NE(ch, 0u);
  r.pressButton(ch, IDC_EDIT);
  HWND e = editDialog(r);
  ASSERT_NE(e, 0u);
  r.closeSettings();
  EXPECT_FALSE(WinIsWindow(0, e));
  EXPECT_TRUE(r.shell().settingsViews().empty());
}

// ---- Delete ----

TEST(TvPages, DeletingTheStartupChannelChoosesAnother) {
  struct Case {
    const char* name;
    std::vector<tvtest::Channel> channels;
    int16_t startup;
    std::vector<LONG> selected;
    bool queried;  // Edit Details opened (and cancelled) first
    int16_t expected;
    size_t left;
  };
  const Case cases[] = {
      {"first of several", {{23, "One"}, {26, "Two"}, {37, "Three"}}, 23, {0}, false, 26, 2},
      {"the only one, no query", {{23, "One"}}, 23, {0}, false, 0, 0},
      {"the only one, after a query", {{23, "One"}}, 23, {0}, true, 21, 0},
      {"elsewhere", {{23, "One"}, {26, "Two"}, {37, "Three"}}, 37, {2}, false, 23, 2},
      {"not the startup", {{23, "One"}, {26, "Two"}}, 23, {1}, false, 23, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PagesRig r;
    TVSETTINGS s = tvtest::storedRecord();
    s.currentChannel = c.startup;
    r.storeRecord(s, c.channels);
    ASSERT_NE(r.openSettings(), 0u);
    HWND ch = r.turnTo("Channels");
    ASSERT_NE(ch, 0u);
    if (c.queried) {
      r.pressButton(ch, IDC_EDIT);
      ASSERT_NE(editDialog(r), 0u);
      r.pressButton(editDialog(r), DID_CANCEL);
    }
    for (LONG i : c.selected) r.select(ch, IDC_CHANNELS, i);
    r.pressButton(ch, IDC_DELETE);
    EXPECT_EQ(r.data()->settings.currentChannel, c.expected);
    EXPECT_EQ(r.items(ch, IDC_CHANNELS).size(), c.left);
    EXPECT_EQ(size_t(r.data()->settings.channelCount), c.left);
  }
}

// ---- What the notebook's close leaves ----

TEST(TvPages, ClosingTheNotebookWritesTheRecordAndTheList) {
  PagesRig r;
  ASSERT_NE(r.openSettings(), 0u);
  HWND ch = r.turnTo("Channels");
  ASSERT_NE(ch, 0u);
  r.pressButton(ch, IDC_SCAN);
  r.ws().idle(600000);
  const size_t from = r.mark();
  r.closeSettings();
  const Stored s = stored(r);
  ASSERT_TRUE(s.found);
  const TVSETTINGS& t = s.settings;
  EXPECT_EQ(std::vector<int>(
                {t.level0, t.level1, t.level2, t.level3, t.level4, t.level5, t.level6, t.level7}),
            std::vector<int>({75, 75, 75, 50, 50, 50, 50, 50}));
  EXPECT_EQ(std::vector<int>({t.x, t.y, t.cx, t.cy}), std::vector<int>({50, 50, 350, 350}));
  EXPECT_EQ(t.positionFlags, 0x1003u);
  EXPECT_EQ(std::vector<int>({t.titleOn, t.toolbarOn, t.frameOn, t.floatOn, t.aspectOn}),
            std::vector<int>({1, 1, 1, 0, 0}));
  EXPECT_STREQ(t.snapshotPath, "\\STELO\\BITMAP\\ZEPHTV1.BMP");
  EXPECT_STREQ(t.deviceName, "digitalvideo02");
  EXPECT_STREQ(t.region, "UK      ");
  EXPECT_EQ(t.connector, 2);
  EXPECT_EQ(t.currentChannel, 21);
  EXPECT_EQ(t.channelCount, 7);
  EXPECT_EQ(s.listBytes, 7 * kTvChannelSize);
  ASSERT_EQ(s.channels.size(), 7u);
  EXPECT_EQ(s.channels[0].number, 21);
  EXPECT_STREQ(s.channels[0].title, "blank");
  EXPECT_EQ(s.channels[6].number, 43);
  EXPECT_STREQ(s.channels[6].title, "scanned");
  const auto log = r.strings(from);
  EXPECT_EQ(PagesRig::count(log, "close " + r.alias()), 1u);
  EXPECT_EQ(r.iconId(), 1005u);
}

TEST(TvPages, ClosingDuringASearchStopsItAndSavesWhatItFound) {
  PagesRig r;
  ASSERT_NE(r.openSettings(), 0u);
  HWND ch = r.turnTo("Channels");
  ASSERT_NE(ch, 0u);
  HWND frame = r.view()->frame;
  const std::string trigger = "settuner " + r.alias() + at(30) + " wait ";
  stelo::setDigitalVideoCommandHook(*r.m, [&](const std::string& command) -> Answer {
    if (command == trigger)
      WinPostMsg(frame, WM_SYSCOMMAND, MPFROMSHORT(SC_CLOSE), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
    return {};
  });
  const size_t from = r.mark();
  r.pressButton(ch, IDC_SCAN);
  r.ws().idle(600000);
  stelo::setDigitalVideoCommandHook(*r.m, nullptr);
  EXPECT_TRUE(r.shell().settingsViews().empty());
  const auto log = r.strings(from);
  // The search ended early, before the device was closed.
  const long close = PagesRig::find(log, "close " + r.alias());
  ASSERT_GE(close, 0);
  int last = 0;
  const std::string head = "settuner " + r.alias() + " tv channel ";
  for (long i = 0; i < close; ++i)
    if (log[size_t(i)].rfind(head, 0) == 0) last = std::atoi(log[size_t(i)].c_str() + head.size());
  EXPECT_GE(last, 30);
  EXPECT_LT(last, 68);
  for (size_t i = size_t(close); i < log.size(); ++i)
    EXPECT_EQ(log[i].rfind(head, 0), std::string::npos);
  // Saved: the first line and the stations up to where it stopped.
  const Stored s = stored(r);
  ASSERT_TRUE(s.found);
  std::vector<int> numbers;
  for (const TVCHANNEL& c : s.channels) numbers.push_back(c.number);
  EXPECT_EQ(numbers, (std::vector<int>{21, 23, 26, 30}));
  EXPECT_EQ(s.settings.channelCount, 4);
}

// ---- Hints and help ----

TEST(TvPages, TheHintLineNamesTheControlUnderThePointer) {
  PagesRig r;
  ASSERT_NE(r.openSettings(), 0u);
  HWND dev = r.page("Device");
  struct Hint {
    ULONG control;
    const char* text;
  };
  for (const Hint& h : {Hint{IDC_DEVICE, "Installed Multimedia Device Name"},
                        Hint{IDC_PRODUCT, "Hardware Manufacturer's Details"},
                        Hint{IDC_PAGE_HELP, "Display Online User Guide"},
                        Hint{IDC_INPUT_CONNECTOR, "Video Input Connector"},
                        Hint{IDC_CONNECTOR_LABEL, "Multimedia Device Selection"}}) {
    r.hover(dev, h.control);
    EXPECT_EQ(r.text(dev, IDC_HINT), h.text) << h.control;
  }
  HWND ch = r.turnTo("Channels");
  ASSERT_NE(ch, 0u);
  for (const Hint& h :
       {Hint{IDC_SCAN, "Search For Channels"}, Hint{IDC_EDIT, "Edit Selected Channel Details"},
        Hint{IDC_DELETE, "Remove Selected Channel From List"},
        Hint{IDC_CHANNELS, "Channel List, select a channel to edit/delete"},
        Hint{IDC_PAGE_HELP, "Display Online User Guide"},
        Hint{IDC_LOCATION_LABEL, "Channel Setup and Configuration"}}) {
    r.hover(ch, h.control);
    EXPECT_EQ(r.text(ch, IDC_HINT), h.text) << h.control;
  }
  // Help: panels 3600 and 3700 of the library's one instance.
  r.pressButton(ch, IDC_PAGE_HELP);
  r.turnTo("Device");
  r.pressButton(dev, IDC_PAGE_HELP);
  std::vector<ULONG> panels;
  for (const auto& h : stelo::helpInstances(*r.m))
    panels.insert(panels.end(), h.panelsShown.begin(), h.panelsShown.end());
  EXPECT_EQ(panels, (std::vector<ULONG>{3700, 3600}));
}

// ---- The pictures ----

// A window's rectangle on the screen, lower-left origin.
RECTL ScreenRectOf(HWND window) {
  RECTL r{};
  WinQueryWindowRect(window, &r);
  WinMapWindowPoints(window, HWND_DESKTOP, reinterpret_cast<POINTL*>(&r), 2);
  return r;
}

// The Device page's video area on the screen: outside it a pale band of 3,
// then 4 of the dark side at the left and the top, of the light side at the
// bottom and the right; inside, the station's picture, neither the key
// colour nor one colour, to every edge of the area.
void ExpectTheStationInsideTheBevel(PagesRig& r, HWND dev) {
  HWND area = WinWindowFromID(dev, IDC_VIDEO_AREA);
  RECTL a{};
  WinQueryWindowRect(area, &a);
  const LONG midY = (a.yBottom + a.yTop) / 2, midX = (a.xLeft + a.xRight) / 2;
  for (LONG i = 1; i <= 7; ++i) {
    const uint32_t pale = 0xCCCCCC, dark = 0x808080, light = 0xFFFFFF;
    EXPECT_EQ(r.pixelOf(area, -i, midY), i > 4 ? pale : dark) << i;
    EXPECT_EQ(r.pixelOf(area, midX, a.yTop - 1 + i), i > 4 ? pale : dark) << i;
    EXPECT_EQ(r.pixelOf(area, midX, -i), i > 4 ? pale : light) << i;
    EXPECT_EQ(r.pixelOf(area, a.xRight - 1 + i, midY), i > 4 ? pale : light) << i;
  }
  std::set<uint32_t> colours;
  for (LONG y = 0; y < a.yTop; y += 9)
    for (LONG x = 0; x < a.xRight; x += 7) colours.insert(r.pixelOf(area, x, y));
  for (LONG i = 0; i < a.xRight; ++i) colours.insert(r.pixelOf(area, i, a.yTop - 1));
  for (LONG i = 0; i < a.yTop; ++i) colours.insert(r.pixelOf(area, 0, i));
  EXPECT_GE(colours.size(), 2u);
  EXPECT_EQ(colours.count(uint32_t(r.data()->keyColour)), 0u);
  EXPECT_EQ(colours.count(0xCCCCCCu), 0u);
}

TEST(TvPages, ThePreviewShowsTheStationInsideASevenPelBevel) {
  PagesRig r(false, stelo::BoardModel::Solstrand, 800, 600);
  HWND frame = r.openSettings();
  ASSERT_NE(frame, 0u);
  HWND dev = r.page("Device");
  ASSERT_NE(dev, 0u);
  // Time for the board to show the station's frames.
  r.ws().advance(200);
  r.screenshot(frame, testing::TempDir() + "tvpages_device.png");
  // The picture reaches every edge: the notebook placed the page after its
  // initialisation put the video where the page was before.
  ExpectTheStationInsideTheBevel(r, dev);
}

// The user drags the settings frame elsewhere (a drag ends in a move of the
// frame): the video goes along into the moved video area, on each page
// that shows it, and is no longer where the area was.
TEST(TvPages, TheVideoFollowsTheSettingsFrameWhenItIsMoved) {
  PagesRig r(false, stelo::BoardModel::Solstrand, 800, 600);
  HWND frame = r.openSettings();
  ASSERT_NE(frame, 0u);
  for (const char* tab : {"Device", "Channels"}) {
    HWND page = r.turnTo(tab);
    ASSERT_NE(page, 0u) << tab;
    HWND area = WinWindowFromID(page, IDC_VIDEO_AREA);
    const RECTL before = ScreenRectOf(area);
    SWP swp{};
    WinQueryWindowPos(frame, &swp);
    const bool device = std::string(tab) == "Device";
    const LONG dx = device ? 300 : -200, dy = device ? 120 : -100;
    r.onWindowThread([&] { WinSetWindowPos(frame, 0, swp.x + dx, swp.y + dy, 0, 0, SWP_MOVE); });
    r.ws().advance(200);
    r.screenshot(HWND_DESKTOP, testing::TempDir() + "tvpages_moved_" + tab + ".png");
    const RECTL after = ScreenRectOf(area);
    ASSERT_EQ(after.xLeft, before.xLeft + dx) << tab;
    ASSERT_EQ(after.yBottom, before.yBottom + dy) << tab;
    // The driver was last asked for the area's new place (y from the top,
    // the frame's own width from the area's right and top edges).
    const LONG cyScreen = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
    const stelo::VcaiRequest* last = nullptr;
    for (const auto& q : stelo::vcaiRequests(*r.m))
      if (q.function == VCA_FN_WINDOW) last = &q;
    ASSERT_NE(last, nullptr);
    ASSERT_GE(last->dataSent.size(), size_t(VCA_WR_Y + 4));
    EXPECT_EQ(int32_t(stelo::get32(last->dataSent.data() + VCA_WR_X)), after.xLeft) << tab;
    EXPECT_EQ(int32_t(stelo::get32(last->dataSent.data() + VCA_WR_Y)), cyScreen - (after.yTop + 8))
        << tab;
    ExpectTheStationInsideTheBevel(r, page);
  }
}

}  // namespace
