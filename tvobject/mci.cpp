// The media-control layer: every way the TV object talks to the
// digital-video device, by command strings and command messages.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "nivo.h"
#include "platform/gpi.h"
#include "platform/mci.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "stelo/bytes.h"

namespace {

constexpr USHORT kReplySize = 100;
constexpr ULONG kCommandSize = 200;

// Formats a command and sends it with a reply buffer of 100 bytes; the
// reply goes to reply when the caller wants it. A command that does not fit
// is not sent.
ULONG sendv(HWND window, char* reply, const char* format, va_list args) {
  char command[kCommandSize];
  int n = std::vsnprintf(command, sizeof command, format, args);
  if (n < 0 || size_t(n) >= sizeof command) return MCIERR_MISSING_COMMAND_STRING;
  char local[kReplySize];
  return mciSendString(command, reply ? reply : local, kReplySize, window, 0);
}

__attribute__((format(printf, 3, 4))) ULONG send(HWND window, char* reply, const char* format,
                                                 ...) {
  va_list args;
  va_start(args, format);
  ULONG rc = sendv(window, reply, format, args);
  va_end(args);
  return rc;
}

}  // namespace

ULONG SendMciFormat(HWND window, const char* format, ...) {
  va_list args;
  va_start(args, format);
  ULONG rc = sendv(window, nullptr, format, args);
  va_end(args);
  return rc;
}

ULONG SendMciQuery(HWND window, PSZ reply, const char* format, ...) {
  va_list args;
  va_start(args, format);
  ULONG rc = sendv(window, reply, format, args);
  va_end(args);
  if (reply) reply[kReplySize - 1] = 0;
  return rc;
}

void SendMciString(HWND window, PCSZ command) {
  if (command) send(window, nullptr, "%s", command);
}

ULONG SetVideoAttribute(HWND window, PCSZ alias, PCSZ name, LONG value) {
  return send(window, nullptr, "set %s %s %d", alias, name, int(value));
}

ULONG TuneChannel(HWND window, USHORT channel, PCSZ region, PCSZ alias) {
  return send(window, nullptr, "settuner %s tv channel %d region %s wait", alias, int(channel),
              region);
}

void SetMonitorWindow(PCSZ alias, HWND window) {
  send(window, nullptr, "window %s monitor handle %u wait", alias, unsigned(window));
}

ULONG PutMonitorDestination(HWND window, PCSZ alias, LONG inset) {
  // The window's rectangle on the screen, shrunk by the inset (by 8 less on
  // the right and top), kept on the screen, and back in the window's
  // coordinates.
  RECTL r{}, screen{};
  WinQueryWindowRect(window, &r);
  WinQueryWindowRect(HWND_DESKTOP, &screen);
  POINTL corners[2] = {{r.xLeft, r.yBottom}, {r.xRight, r.yTop}};
  WinMapWindowPoints(window, HWND_DESKTOP, corners, 2);
  corners[0].x += inset;
  corners[0].y += inset;
  corners[1].x = corners[1].x - inset + 8;
  corners[1].y = corners[1].y - inset + 8;
  if (corners[0].x < 0) corners[0].x = 0;
  if (corners[0].y < 0) corners[0].y = 0;
  if (corners[1].x > screen.xRight) corners[1].x = screen.xRight;
  if (corners[1].y > screen.yTop) corners[1].y = screen.yTop;
  WinMapWindowPoints(HWND_DESKTOP, window, corners, 2);
  return send(window, nullptr, "put %s monitor destination at %d %d %d %d", alias,
              int(corners[0].x), int(corners[0].y), int(corners[1].x), int(corners[1].y));
}

LONG StartMonitor(TVWINDATA* data) {
  if (!data) return 5;
  const TVSETTINGS& s = data->settings;
  if (s.channelCount > 0 && data->channels) {
    int16_t at = data->currentIndex >= 0 && data->currentIndex < s.channelCount ? data->currentIndex
                                                                                : int16_t(0);
    const TVCHANNEL& c = data->channels[at];
    if (c.fineFrequency)
      send(data->frame, nullptr, "settuner %s frequency %d", data->alias, int(c.fineFrequency));
    else
      TuneChannel(data->frame, USHORT(c.number), s.region, data->alias);
  }
  LONG key = QueryTransparentColour(data->client, data->alias);
  SetMonitorWindow(data->alias, data->client);
  PutMonitorDestination(data->client, data->alias, 10);
  send(data->frame, nullptr, "set %s monitor on", data->alias);
  return key;
}

USHORT CountDigitalVideoDevices(void) {
  char buffer[kReplySize] = {};
  MCI_SYSINFO_PARMS parms{};
  parms.pszReturn = buffer;
  parms.ulRetSize = sizeof buffer;
  parms.usDeviceType = MCI_DEVTYPE_DIGITAL_VIDEO;
  if (mciSendCommand(0, MCI_SYSINFO, ULONG(MCI_WAIT) | MCI_SYSINFO_QUANTITY, &parms, 0) !=
      MCIERR_SUCCESS)
    return 0;
  buffer[sizeof buffer - 1] = 0;
  return USHORT(std::strtoul(buffer, nullptr, 10));
}

LONG QueryTransparentColour(HWND window, PCSZ alias) {
  LONG result = 5;
  char reply[kReplySize] = {};
  if (send(window, reply, "status %s transparent color wait", alias) != MCIERR_SUCCESS) return 5;
  reply[sizeof reply - 1] = 0;
  LONG key = LONG(std::strtol(reply, nullptr, 10));
  // What the display shows: its colour count and, up to 256 colours, its
  // real colour table.
  HDC dc = DevOpenDC(0, OD_INFO, "*", 0, nullptr, 0);
  SIZEL size{0, 0};
  HPS ps = dc ? GpiCreatePS(0, dc, &size, PU_PELS | GPIA_ASSOC) : 0;
  LONG colours = 256;
  if (dc) DevQueryCaps(dc, CAPS_COLORS, 1, &colours);
  LONG table[256] = {};
  bool palette = colours == 16 || colours == 256;
  if (palette && ps) GpiQueryRealColors(ps, 0, 0, colours, table);
  if (palette) {
    if (key >= 0 && key < colours) {
      result = table[key];
    } else {
      // A key past the table: the board compares the key's low byte with
      // the pels, so the colour of that entry is the one it keys on; where
      // the table has no such entry the count stands.
      LONG index = key & 0xFF;
      result = key >= 0 && index < colours ? table[index] : colours;
    }
  } else if (colours == 65536 || colours == 16777216) {
    result = key;
  } else if (key >= colours) {
    result = colours;
  }
  if (ps) GpiDestroyPS(ps);
  if (dc) DevCloseDC(dc);
  return result;
}

USHORT OpenTvDevice(HWND window, PCSZ alias, PCSZ deviceName, int16_t connector) {
  MCI_OPEN_PARMS open{};
  open.hwndCallback = window;
  open.usDeviceID = 0;
  open.pszDeviceType = deviceName;
  open.pszAlias = alias;
  ULONG rc =
      mciSendCommand(0, MCI_OPEN, ULONG(MCI_WAIT) | MCI_OPEN_ALIAS | MCI_OPEN_SHAREABLE, &open, 0);
  if (rc != MCIERR_SUCCESS) {
    char caption[20];
    std::snprintf(caption, sizeof caption, "@:%d", int(rc));
    WinMessageBox(HWND_DESKTOP, window, "Cannot Open Device", caption, 0, MB_OK | MB_WARNING);
    return 0;
  }
  SetAudioLevel(window, open.usDeviceID, 0, 0);
  send(window, nullptr, "connector %s enable number %d type video in wait", alias, int(connector));
  return open.usDeviceID;
}

USHORT SetAudioLevel(HWND, USHORT deviceId, USHORT which, int16_t level) {
  if (level < 0) level = 0;
  if (level > 100) level = 100;
  // The double 2.55 lies just below 2.55: 100 gives 254, 50 gives 127.
  int32_t value = int32_t(level * 2.55);
  uint8_t block[MCI_AUDIO_LEVELS_SIZE] = {};
  stelo::put32(block, MCI_AUDIO_LEVELS_SIZE);
  stelo::put32(block + 4, MCI_AUDIO_LEVELS_TAG);
  // +8 and +12 stay 0; each level's pair follows from +16.
  for (USHORT pair = 0; pair < 3; ++pair) {
    uint32_t v = pair == which ? uint32_t(value) : 0xFFFFFFFFu;
    stelo::put32(block + 16 + 8 * pair, v);
    stelo::put32(block + 20 + 8 * pair, v);
  }
  mciSendCommand(deviceId, MCI_SET_AUDIO_LEVELS, MCI_WAIT, block, 0);
  return USHORT(level);
}
