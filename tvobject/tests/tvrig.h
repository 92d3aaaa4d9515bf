// The installed TV class with a stored record for <WP_TV> (device
// digitalvideo02, connector 2, region "UK      ", the frame at 50, 50,
// 350 x 350, channels 23, 26 and 37 titled "One", "Two" and "Three",
// current 26), and what a test of its television window needs: opening
// the view on the shell's window thread, input, the media-control log and
// the window data.
#pragma once
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "host/base/log.h"
#include "host/display/screen.h"
#include "host/kernel/files.h"
#include "host/shell/shell.h"
#include "host/win/msgbox.h"
#include "host/win/winsys.h"
#include "platform/mci.h"
#include "platform/prf.h"
#include "platform/resource.h"
#include "platform/winctl.h"
#include "tvobject/tests/rig.h"
#include "tvobject/tvwindow.h"

namespace tvtest {

struct Channel {
  int16_t number;
  const char* title;
  int32_t fine = 0;
};

inline TVSETTINGS storedRecord() {
  TVSETTINGS s{};
  s.currentChannel = 26;
  s.level0 = s.level1 = s.level2 = 75;
  s.level3 = s.level4 = s.level5 = s.level6 = s.level7 = 50;
  s.channelCount = 3;
  s.connector = 2;
  std::memcpy(s.region, "UK      ", 8);
  std::strcpy(s.deviceName, "digitalvideo02");
  s.x = s.y = 50;
  s.cx = s.cy = 350;
  s.positionFlags = 0x1003;
  s.titleOn = s.toolbarOn = s.frameOn = 1;
  std::strcpy(s.snapshotPath, "\\STELO\\BITMAP\\ZEPHTV1.BMP");
  return s;
}

inline std::vector<Channel> storedChannels() { return {{23, "One"}, {26, "Two"}, {37, "Three"}}; }

struct TvRig : Rig {
  HWND frame = 0;

  explicit TvRig(bool store = true, uint32_t colours = 256,
                 stelo::BoardModel board = stelo::BoardModel::Solstrand, uint32_t width = 1024,
                 uint32_t height = 768)
      : Rig(board, {}, colours, width, height) {
    if (store) storeRecord(storedRecord(), storedChannels());
    // The help library, where the install step puts it.
    stelo::FileSystem::Resolved r;
    m->kernel().files().makeDirectories("C:\\MMOS2\\HELP");
    m->kernel().files().resolve("C:\\MMOS2\\HELP\\NIVO.HLP", r);
    std::error_code ec;
    std::filesystem::copy_file(stelo::Kernel::moduleDirectory() / "NIVO.HLP", r.host,
                               std::filesystem::copy_options::overwrite_existing, ec);
  }

  stelo::WindowSystem& ws() { return stelo::windowSystem(); }

  void storeRecord(TVSETTINGS s, const std::vector<Channel>& channels) {
    s.channelCount = int16_t(channels.size());
    uint8_t bytes[kTvSettingsSize];
    EncodeTvSettings(s, bytes);
    PrfWriteProfileData(HINI_PROFILE, "wpTelevision", settingsKey().c_str(), bytes, sizeof bytes);
    std::vector<uint8_t> list(channels.size() * kTvChannelSize);
    for (size_t i = 0; i < channels.size(); ++i) {
      TVCHANNEL c{};
      c.number = channels[i].number;
      std::strncpy(c.title, channels[i].title, sizeof c.title - 1);
      c.fineFrequency = channels[i].fine;
      EncodeTvChannel(c, &list[i * kTvChannelSize]);
    }
    if (!list.empty())
      PrfWriteProfileData(HINI_PROFILE, "wpTelevision", (settingsKey() + "Chan").c_str(),
                          list.data(), ULONG(list.size()));
  }

  // Opens the object's default view on the shell's window thread.
  HWND open() {
    HWND f = 0;
    WPObject* o = tv();
    stelo::shell().onWindowThread([&] { f = wpViewObject(o, 0, OPEN_DEFAULT, 0); });
    ws().settle();
    if (f) frame = f;
    return f;
  }

  HWND client() { return WinWindowFromID(frame, FID_CLIENT); }
  HWND menu() {
    TVWINDATA* d = data();
    return d ? d->menuBar : 0;
  }
  TVWINDATA* data() { return frame ? TvWinData(frame) : nullptr; }

  // Messages as the window thread takes them.
  void post(ULONG msg, MPARAM mp1 = 0, MPARAM mp2 = 0) {
    WinPostMsg(client(), msg, mp1, mp2);
    ws().settle();
  }
  void command(USHORT id) { post(WM_COMMAND, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_MENU, TRUE)); }
  // A key struck at the focus window: a character (in either case), or a
  // virtual key with flags.
  void press(char ch, USHORT flags = 0) {
    ws().keyStroke(USHORT(KC_CHAR | flags), USHORT(uint8_t(ch)), 0);
    ws().settle();
  }
  void vkey(USHORT vk, USHORT flags = 0) {
    ws().keyStroke(USHORT(KC_VIRTUALKEY | flags), 0, vk);
    ws().settle();
  }
  // A click of button 1 at a point of a window, later than a double
  // click's time after the last.
  void clickAt(HWND target, LONG x, LONG y) {
    ws().advance(uint64_t(WinQuerySysValue(HWND_DESKTOP, SV_DBLCLKTIME)) + 1);
    POINTL p{x, y};
    WinMapWindowPoints(target, HWND_DESKTOP, &p, 1);
    ws().click(p, 1);
    ws().settle();
  }

  // The log of one source from a mark on.
  size_t mark(const char* source) { return m->log().of(source).size(); }
  std::vector<std::string> since(const char* source, size_t from) {
    std::vector<std::string> all = m->log().of(source);
    return {all.begin() + long(std::min(from, all.size())), all.end()};
  }
  // The command strings sent since the mark, without their codes; those
  // that begin with verb only when one is given.
  std::vector<std::string> strings(size_t from, std::string_view verb = {}) {
    std::vector<std::string> out;
    for (const std::string& l : since("mci", from)) {
      const std::string head = "mciSendString \"";
      if (l.rfind(head, 0) != 0) continue;
      std::string text = l.substr(head.size(), l.find('"', head.size()) - head.size());
      if (text.starts_with(verb)) out.push_back(std::move(text));
    }
    return out;
  }

  // Writes the screen as a PNG (for a person to look at).
  void screenshot(const std::string& path) {
    stelo::Screen& screen = m->service<stelo::Screen>();
    const LONG w = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN);
    const LONG h = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
    std::string png;
    if (stelo::encodePng(screen.scanOut(stelo::Rect{0, 0, w, h}), uint32_t(w), uint32_t(h), png))
      stelo::writeHostFile(path, png);
  }

  // The shown top-level windows of the id (dialogs), topmost first.
  static std::vector<HWND> windowsWithId(USHORT id) {
    std::vector<HWND> out;
    for (HWND h = WinQueryWindow(HWND_DESKTOP, QW_TOP); h; h = WinQueryWindow(h, QW_NEXT))
      if (WinQueryWindowUShort(h, QWS_ID) == id && WinIsWindowVisible(h)) out.push_back(h);
    return out;
  }
  static HWND dialog(USHORT id) {
    const std::vector<HWND> all = windowsWithId(id);
    return all.empty() ? 0 : all.front();
  }
  static std::string windowText(HWND window) {
    char buffer[300] = {};
    WinQueryWindowText(window, sizeof buffer, buffer);
    return buffer;
  }
  // The boxes shown, "TITLE/TEXT" each.
  std::vector<std::string> boxes() {
    std::vector<std::string> out;
    for (const auto& b : stelo::messageBoxes(*m)) out.push_back(b.title + "/" + b.text);
    return out;
  }

  uint32_t pixel(LONG x, LONG y) { return m->service<stelo::Screen>().pixel(x, y); }
  // A pel of a window, in its own coordinates, as the monitor shows it.
  uint32_t pixelOf(HWND target, LONG x, LONG y) {
    POINTL p{x, y};
    WinMapWindowPoints(target, HWND_DESKTOP, &p, 1);
    return pixel(p.x, p.y);
  }
};

}  // namespace tvtest
