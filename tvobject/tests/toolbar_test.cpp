// What the toolbar, the level display and the channel entry draw, as the
// monitor shows it, compared with NIVO's own pictures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gpi.h"
#include "tvobject/tests/tvrig.h"

using tvtest::TvRig;

namespace {

// A 4-bit picture of NIVO's resources, read from its bitmap file.
struct Picture {
  LONG width = 0, height = 0;
  std::vector<uint32_t> rgb;  // rows bottom first
  uint32_t at(LONG x, LONG y) const { return rgb[size_t(y * width + x)]; }
};

Picture picture(ULONG id, ULONG type = RT_BITMAP) {
  HMODULE module = 0;
  EXPECT_EQ(DosQueryModuleHandle(tvtest::kModulePath, &module), 0u);
  ULONG size = 0;
  PVOID data = nullptr;
  Picture p;
  if (DosQueryResourceSize(module, type, id, &size) || DosGetResource(module, type, id, &data))
    return p;
  const auto* b = static_cast<const uint8_t*>(data);
  auto u32 = [&](size_t at) {
    return uint32_t(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | b[at + 3] << 24);
  };
  p.width = LONG(u32(18));
  p.height = LONG(u32(22));
  EXPECT_EQ(b[28], 4) << id;  // bits a pel
  const uint32_t offBits = u32(10), stride = ((uint32_t(p.width) * 4 + 31) / 32) * 4;
  for (LONG y = 0; y < p.height; ++y)
    for (LONG x = 0; x < p.width; ++x) {
      const uint8_t byte = b[offBits + uint32_t(y) * stride + uint32_t(x) / 2];
      const uint8_t index = x % 2 ? byte & 0x0F : byte >> 4;
      const uint8_t* entry = b + 14 + 64 + 4 * index;
      p.rgb.push_back(uint32_t(entry[2]) << 16 | uint32_t(entry[1]) << 8 | entry[0]);
    }
  DosFreeResource(data);
  return p;
}

// How many pels of the menu at (x, y) .. (x + w, y + h) differ from the
// picture's from (sx, sy).
int differing(TvRig& r, HWND menu, LONG x, LONG y, const Picture& p, LONG sx, LONG sy, LONG w,
              LONG h) {
  int wrong = 0;
  for (LONG j = 0; j < h; ++j)
    for (LONG i = 0; i < w; ++i)
      if (r.pixelOf(menu, x + i, y + j) != p.at(sx + i, sy + j)) ++wrong;
  return wrong;
}

#define EXPECT_PELS(r, menu, x, y, p, sx, sy, w, h) \
  EXPECT_EQ(differing(r, menu, x, y, p, sx, sy, w, h), 0) << "at " << (x) << " from " << (sx)

TEST(TvPictures, EveryPictureAtItsSize) {
  TvRig r(false);
  ASSERT_NE(r.tv(), nullptr);
  struct Case {
    ULONG id;
    LONG cx, cy;
  } cases[] = {{609, 52, 24}, {701, 24, 24}, {611, 48, 24},  {612, 48, 24}, {621, 24, 24},
               {622, 24, 24}, {614, 24, 24}, {700, 24, 24},  {615, 24, 24}, {613, 24, 24},
               {703, 24, 24}, {625, 24, 24}, {624, 128, 24}, {702, 71, 13}, {626, 28, 24},
               {627, 64, 64}, {628, 24, 24}, {704, 24, 24},  {705, 24, 24}, {706, 24, 24},
               {708, 24, 24}, {709, 24, 24}, {710, 24, 24},  {711, 24, 24}};
  for (const Case& c : cases) {
    const Picture p = picture(c.id);
    EXPECT_EQ(p.width, c.cx) << c.id;
    EXPECT_EQ(p.height, c.cy) << c.id;
  }
  // The strips' fixed geometry: the digit strip's digits in rows 2..22
  // (nothing lit outside them), its blank column, the narrow "1" in its
  // last four columns.
  const Picture digits = picture(624);
  for (LONG x = 0; x < 128; ++x)
    for (LONG y : {0, 1, 22, 23}) EXPECT_EQ(digits.at(x, y), 0u) << x << "," << y;
  for (LONG x = 120; x < 124; ++x)
    for (LONG y = 0; y < 24; ++y) EXPECT_EQ(digits.at(x, y), 0u);
  int lit = 0;
  for (LONG x = 124; x < 128; ++x)
    for (LONG y = 2; y < 22; ++y) lit += digits.at(x, y) != 0;
  EXPECT_GT(lit, 0);
  // Every digit differs from every other.
  for (int a = 0; a < 10; ++a)
    for (int b = a + 1; b < 10; ++b) {
      bool same = true;
      for (LONG x = 0; x < 12 && same; ++x)
        for (LONG y = 2; y < 22 && same; ++y)
          same = digits.at(12 * a + x, y) == digits.at(12 * b + x, y);
      EXPECT_FALSE(same) << a << " " << b;
    }
  // Connector glyphs share their blank edge columns.
  const Picture connectors = picture(702);
  for (int d = 0; d <= 10; ++d)
    for (LONG y = 0; y < 13; ++y) EXPECT_EQ(connectors.at(std::min(7 * d, 70), y), 0xFFFFFFu);
}

TEST(TvToolbar, ChannelDigitsConnectorAndMuteOverTheItems) {
  TvRig r;
  ASSERT_NE(r.open(), 0u);
  TVWINDATA* d = r.data();
  const HWND menu = r.menu();
  RECTL m{};
  WinQueryWindowRect(menu, &m);
  const LONG y = m.yTop - 22;
  const Picture digits = picture(624);
  // The items sit flush from x 0, each as wide as its picture.
  RECTL channel{}, connector{}, volume{};
  WinSendMsg(menu, MM_QUERYITEMRECT, MPFROM2SHORT(IDC_CHANNEL, TRUE), MPFROMP(&channel));
  WinSendMsg(menu, MM_QUERYITEMRECT, MPFROM2SHORT(IDC_CONNECTOR, TRUE), MPFROMP(&connector));
  WinSendMsg(menu, MM_QUERYITEMRECT, MPFROM2SHORT(IDC_VOLUME, TRUE), MPFROMP(&volume));
  EXPECT_EQ((std::vector<LONG>{channel.xLeft, channel.xRight, connector.xRight, volume.xRight}),
            (std::vector<LONG>{0, 52, 76, 124}));
  // 26: the blank column, then "2" and "6".
  EXPECT_PELS(r, menu, 12, y, digits, 120, 2, 4, 20);
  EXPECT_PELS(r, menu, 16, y, digits, 24, 2, 12, 20);
  EXPECT_PELS(r, menu, 28, y, digits, 72, 2, 12, 20);
  // 7, then 123 (the narrow "1" and 100 taken off), drawn as the window
  // draws a channel change.
  d->currentChannel = 7;
  DrawChannelDigits(menu, d->digitStrip, 7);
  r.ws().settle();
  EXPECT_PELS(r, menu, 12, y, digits, 120, 2, 4, 20);
  EXPECT_PELS(r, menu, 16, y, digits, 0, 2, 12, 20);
  EXPECT_PELS(r, menu, 28, y, digits, 84, 2, 12, 20);
  DrawChannelDigits(menu, d->digitStrip, 123);
  EXPECT_PELS(r, menu, 12, y, digits, 124, 2, 4, 20);
  EXPECT_PELS(r, menu, 16, y, digits, 24, 2, 12, 20);
  EXPECT_PELS(r, menu, 28, y, digits, 36, 2, 12, 20);
  // Numbers beyond the strip's 0..199 draw nothing.
  for (LONG beyond : {200L, 1000L, -1L}) {
    DrawChannelDigits(menu, d->digitStrip, beyond);
    EXPECT_PELS(r, menu, 12, y, digits, 124, 2, 4, 20);
    EXPECT_PELS(r, menu, 28, y, digits, 36, 2, 12, 20);
  }
  // Connector 3: glyph 3 at the item's lower left plus (12, 6).
  const Picture strip = picture(702);
  d->settings.connector = 3;
  DrawConnectorDigit(menu, d->connectorStrip, 3);
  EXPECT_PELS(r, menu, connector.xLeft + 12, connector.yBottom + 6, strip, 21, 0, 8, 13);
  // Mute: bitmap 612 over the volume item, one pel lower.
  r.press('q');
  const Picture muted = picture(612);
  EXPECT_PELS(r, menu, volume.xLeft, volume.yBottom, muted, 0, 1, 48, 23);
  // Covering and uncovering the menu bar draws all of it again: the
  // current channel (7), the connector and the mute picture.
  ULONG flags = FCF_TITLEBAR;
  const HWND cover = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, nullptr, "", 0, 0, 0, nullptr);
  POINTL origin{0, 0};
  WinMapWindowPoints(menu, HWND_DESKTOP, &origin, 1);
  WinSetWindowPos(cover, HWND_TOP, origin.x, origin.y, 200, 30, SWP_MOVE | SWP_SIZE | SWP_SHOW);
  r.ws().settle();
  EXPECT_GT(differing(r, menu, 16, y, digits, 0, 2, 12, 20), 0);
  WinDestroyWindow(cover);
  r.ws().settle();
  EXPECT_PELS(r, menu, 12, y, digits, 120, 2, 4, 20);
  EXPECT_PELS(r, menu, 16, y, digits, 0, 2, 12, 20);
  EXPECT_PELS(r, menu, 28, y, digits, 84, 2, 12, 20);
  EXPECT_PELS(r, menu, connector.xLeft + 12, connector.yBottom + 6, strip, 21, 0, 8, 13);
  EXPECT_PELS(r, menu, volume.xLeft, volume.yBottom, muted, 0, 1, 48, 23);
}

TEST(TvDesktopIcon, TheDesktopShowsTheIconsPictureAndTitleInItsBackground) {
  TvRig r;
  stelo::shell().desktopWindow();
  r.ws().settle();
  const std::vector<stelo::Shell::Icon> icons = stelo::shell().icons();
  ASSERT_EQ(icons.size(), 1u);
  const RECTL at = icons[0].rect;
  auto iconDiffers = [&](ULONG id) {
    const Picture p = picture(id, RT_POINTER);
    int wrong = 0;
    for (LONG y = 0; y < 32; ++y)
      for (LONG x = 0; x < 32; ++x) wrong += r.pixel(at.xLeft + x, at.yBottom + y) != p.at(x, y);
    return wrong;
  };
  EXPECT_EQ(iconDiffers(IDP_TELEVISION), 0);
  // The title below it, in the title text's colour.
  int text = 0;
  for (LONG y = at.yBottom - 20; y < at.yBottom; ++y)
    for (LONG x = at.xLeft - 30; x < at.xRight + 30; ++x) text += r.pixel(x, y) == 0xFFFFFFu;
  EXPECT_GT(text, 10);
  // The background is the desktop's system colour.
  const LONG red[2] = {SYSCLR_BACKGROUND, 0xFF0000};
  WinSetSysColors(HWND_DESKTOP, 0, LCOLF_INDRGB, 0, 2, red);
  r.ws().settle();
  EXPECT_EQ(r.pixel(600, 300), 0xFF0000u);
  EXPECT_EQ(r.pixel(at.xLeft - 2, at.yTop + 2), 0xFF0000u);
  EXPECT_EQ(iconDiffers(IDP_TELEVISION), 0);
  // An open view lights the set; closing puts the dark one back.
  ASSERT_NE(r.open(), 0u);
  EXPECT_EQ(iconDiffers(IDP_TELEVISION_OPEN), 0);
  r.vkey(VK_F3);
  EXPECT_EQ(iconDiffers(IDP_TELEVISION), 0);
}

}  // namespace
