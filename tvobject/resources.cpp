// NIVO's resources: the string table, the popup menus of its views and the
// pointers of the object, as the module's resource table.
//
//   strings  1, 100..149   texts of the window, the pages and the boxes
//   menus    25858  25857 "~Television"          (the television view)
//            25860  25859 "~Settings"            (never inserted)
//            25862  25861 "~Multimedia Setup"    (the multimedia setup view)
//   pointers 1005   the object: a television set, its screen dark
//            1006   the object while its view is open: the screen lit
//   and the television window's (artwork/resources.h), the settings
//   pages' dialogs 7100, 7200 and 7300 (pagedialogs.cpp)
#include <array>
#include <cstdint>
#include <string_view>

#include "artwork/resources.h"
#include "nivo.h"
#include "pages.h"
#include "platform/resource.h"
#include "stelo/export.h"
#include "stelo/icon16.h"

namespace {

// ---- Menus: u16 version 1, u16 item count, per item u16 record size, u16
// style, u16 attributes, u16 id, u16 text length, the text. ----

template <size_t N>
struct MenuBytes {
  std::array<uint8_t, 14 + N> bytes{};
};

template <size_t N>
constexpr MenuBytes<N> menu(uint16_t id, const char (&text)[N + 1]) {
  MenuBytes<N> m;
  const uint16_t words[] = {1, 1, uint16_t(10 + N), 0, 0, id, uint16_t(N)};
  for (size_t i = 0; i < std::size(words); ++i) {
    m.bytes[2 * i] = uint8_t(words[i]);
    m.bytes[2 * i + 1] = uint8_t(words[i] >> 8);
  }
  for (size_t i = 0; i < N; ++i) m.bytes[14 + i] = uint8_t(text[i]);
  return m;
}

constexpr auto kTelevisionMenu = menu<11>(IDM_TELEVISION, "~Television");
constexpr auto kSettingsMenu = menu<9>(IDM_SETTINGS, "~Settings");
constexpr auto kSetupMenu = menu<17>(IDM_MULTIMEDIA_SETUP, "~Multimedia Setup");

// ---- Pointers: 32 x 32 bitmap files of 16 colours (the default table),
// rows bottom first. ----

using stelo::icon16::kFileSize;

// The colour of pel (x, y), y from the bottom.
constexpr uint8_t pel(uint32_t x, uint32_t y, bool lit) {
  constexpr uint8_t kBackground = 15, kCabinet = 8, kDark = 0, kKnob = 6;
  // The aerial: two rods from the cabinet's top.
  if (y >= 26 && y <= 31) {
    const uint32_t k = (y - 26) * 2;
    if (x + k == 15 || x + k == 16 || x == 16 + k || x == 17 + k) return kDark;
  }
  if (x < 2 || x > 29 || y < 3 || y > 25) return kBackground;
  if (x >= 4 && x <= 23 && y >= 6 && y <= 22) {
    if (!lit) return kDark;
    // Colour bars: white, yellow, cyan, green, pink, red, blue.
    constexpr uint8_t bars[] = {7, 6, 5, 4, 3, 2, 1};
    return bars[(x - 4) * 7 / 20];
  }
  if (x >= 25 && x <= 27 && (y == 18 || y == 19 || y == 12 || y == 13)) return kKnob;
  return kCabinet;
}

// The hot spot: the centre.
constexpr stelo::icon16::File pointer(bool lit) {
  return stelo::icon16::Encode([lit](uint32_t x, uint32_t y) { return pel(x, y, lit); },
                               stelo::icon16::kSide / 2, stelo::icon16::kSide / 2);
}

constexpr stelo::icon16::File kTelevisionPointer = pointer(false);
constexpr stelo::icon16::File kTelevisionOpenPointer = pointer(true);

#define STRING(id, text) \
  { RT_STRING, id, sizeof(text), text }

}  // namespace

STELO_EXPORT const RESOURCEENTRY SteloResourceTable[] = {
    STRING(IDS_DEFAULT_SIZE, "~Default Size"),
    STRING(IDS_TITLE, "ZephTv"),
    STRING(102, "Scan"),
    STRING(106, "Channels"),
    STRING(107, "Device"),
    STRING(112, "Frequency"),
    STRING(113, "Fine Tuning"),
    STRING(115, "Image copied to Clipboard"),
    STRING(116, "Clipboard"),
    STRING(117, "Remote"),
    STRING(118, "Help Manager"),
    STRING(119, "Help initialisation, help unavailable"),
    STRING(120, "Television Help"),
    STRING(121, "Help unavailable"),
    STRING(122, "Version"),
    STRING(123, "Save"),
    STRING(124, "The captured image was successfully saved."),
    STRING(125, "The file specified already exists, overwrite?"),
    STRING(126, "Error: The captured image was not saved."),
    STRING(127, "Error: The image was not captured, refer to hardware documentation "),
    STRING(128, "Snap Shot"),
    STRING(129, "Stop"),
    STRING(131, "Save Image"),
    STRING(IDS_NO_DEVICES, "No Digital Video devices have been installed"),
    STRING(IDS_MULTIMEDIA_ERROR, "Mulitimedia Error"),
    STRING(135, "Search For Channels"),
    STRING(137, "Edit Selected Channel Details"),
    STRING(138, "Display Online User Guide"),
    STRING(139, "Remove Selected Channel From List"),
    STRING(140, "Channel List, select a channel to edit/delete"),
    STRING(141, "Geographical Location"),
    STRING(142, "Channel Setup and Configuration"),
    STRING(143, "Installed Multimedia Device Name"),
    STRING(144, "Hardware Manufacturer's Details"),
    STRING(145, "Video Input Connector"),
    STRING(146, "Multimedia Device Selection"),
    STRING(147, "blank"),
    STRING(148, "scanned"),
    STRING(149, "Scanning Channel #"),
    {RT_MENU, IDM_TELEVISION_VIEW, ULONG(kTelevisionMenu.bytes.size()),
     kTelevisionMenu.bytes.data()},
    {RT_MENU, IDM_SETTINGS_VIEW, ULONG(kSettingsMenu.bytes.size()), kSettingsMenu.bytes.data()},
    {RT_MENU, IDM_SETUP_VIEW, ULONG(kSetupMenu.bytes.size()), kSetupMenu.bytes.data()},
    {RT_POINTER, IDP_TELEVISION, kFileSize, kTelevisionPointer.data()},
    {RT_POINTER, IDP_TELEVISION_OPEN, kFileSize, kTelevisionOpenPointer.data()},
    TV_WINDOW_RESOURCES,
    TV_PAGE_RESOURCES,
    {0, 0, 0, nullptr},
};
