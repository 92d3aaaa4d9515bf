/*
 * Answers the driver's IOCtl requests: it decodes the request packet, checks the caller's packet
 * at the length the function needs, lets a handler read it and reply in place, and returns the
 * status word. The handlers keep what they are told in the settings gSettings points at and reach
 * the hardware through the board, decoder, capture and overlay functions. State carries from one
 * request to the next: the screen information sets the depth and size that colour keys and windows
 * are worked out from, and a capture is measured against the window placed before it.
 */
#include <cstring>

#include "audio.h"
#include "board_ops.h"
#include "capture.h"
#include "decoder.h"
#include "frame.h"
#include "overlay.h"
#include "pixelclock.h"
#include "platform/devhlp.h"
#include "profile.h"
#include "requests.h"
#include "services.h"
#include "settings.h"
#include "stelo/bytes.h"

using stelo::get16;
using stelo::get32;
using stelo::put16;
using stelo::put32;

namespace drv {

// The last screen information record as the caller sent it. ScreenInfoRequest fills it before it
// checks the record's size field, so a refused record replaces it too.
uint8_t gScreenInfo[VCA_SCREEN_INFO_SIZE];

namespace {

constexpr uint32_t kKeep = VCA_KEEP;
constexpr uint32_t kDefault = VCA_DEFAULT;

// The values of the last retune; all zero at start, so the first write retunes.
struct RetuneCopy {
  // Region and channel take part in the comparison although the tuning call gets just the
  // frequency and the fine tune; a change in any field counts as a new station.
  uint32_t region, channel, freq, fine;
  uint16_t afc, polarization;
  bool operator==(const RetuneCopy&) const = default;
};
RetuneCopy gLastRetune{};

// Does nothing when the tuner is not the selected input, and the caller still gets ST_DONE. A mode
// that is neither get nor set is ignored in the same way.
void HandleTunerBlock(uint8_t* b) {
  if (!Board().isTunerInput()) return;
  AdapterSettings& s = *gSettings;
  uint32_t mode = get32(b + VCA_TB_MODE);
  if (mode == VCA_TB_MODE_GET) {
    put16(b + VCA_TB_REGION, uint16_t(s.TunerRegion));
    put16(b + VCA_TB_CHANNEL, uint16_t(s.TunerChannel));
    put32(b + VCA_TB_FINE_TUNE, s.TunerFineTune);
    put32(b + VCA_TB_FREQUENCY, s.TunerFreq);
    put32(b + VCA_TB_FLAGS, (s.TunerAFC ? uint32_t(VCA_TB_FLAG_AFC) : 0u) |
                                (s.TunerPolarization ? uint32_t(VCA_TB_FLAG_POLARIZATION) : 0u));
    return;
  }
  if (mode != VCA_TB_MODE_SET) return;
  uint32_t flags = get32(b + VCA_TB_FLAGS);
  // Without this flag the stored frequency and fine tune stay. AFC and polarization have no such
  // guard: a set request with flags 0 clears both.
  if (flags & VCA_TB_FLAG_FREQUENCY) {
    s.TunerFreq = get32(b + VCA_TB_FREQUENCY);
    s.TunerFineTune = get32(b + VCA_TB_FINE_TUNE);
  }
  s.TunerAFC = (flags & VCA_TB_FLAG_AFC) ? 1 : 0;
  s.TunerPolarization = (flags & VCA_TB_FLAG_POLARIZATION) ? 1 : 0;
  RetuneCopy now{s.TunerRegion, s.TunerChannel, s.TunerFreq, s.TunerFineTune, s.TunerAFC,
                 s.TunerPolarization};
  // A set request that changes nothing leaves the tuner alone, which spares the sound and picture
  // an interruption.
  if (now == gLastRetune) return;
  gLastRetune = now;
  // The sound goes off before the tuner moves and returns to the user's mute setting when a signal
  // is found. On a station without one it stays off until something else sets the audio switch, as
  // VideoInputRequest does.
  if (s.TunerMute) {
    SetAudioSwitch(1);
    Board().tune(s.TunerFreq, s.TunerFineTune);
    if (QueryTunerStatus() == 10) SetAudioSwitch(s.Mute);
  } else {
    Board().tune(s.TunerFreq, s.TunerFineTune);
  }
}

// The packet's one value is both question and answer. The keep value reads back the current input,
// the default value reads back the board's default without switching to it, and other values
// select an input by their low 16 bits.
void VideoInputRequest(uint8_t* p) {
  AdapterSettings& s = *gSettings;
  uint32_t v = get32(p);
  if (v == kKeep) {
    put32(p, s.VideoInput);
  } else if (v == kDefault) {
    put32(p, Board().defaultVideoInput());
  } else {
    s.VideoInput = uint16_t(v);
    SelectDecoderInput(s.VideoInput);
    SetAudioSwitch(s.Mute);
  }
}

void HandleColourBlock(uint8_t* b) {
  AdapterSettings& s = *gSettings;
  // The order follows the record: four consecutive 32-bit fields from VCA_CB_BRIGHTNESS on, with
  // the replies from VCA_CB_REPLY in the same order.
  uint16_t* fields[4] = {&s.Brightness, &s.Hue, &s.Saturation, &s.Contrast};
  for (int i = 0; i < 4; ++i) {
    uint32_t v = get32(b + VCA_CB_BRIGHTNESS + 4 * i);
    if (v == kDefault) *fields[i] = 128;
    else if (v != kKeep) *fields[i] = uint16_t(v);
  }
  // The reply comes after the update, so a request with keep in all four fields reads the
  // settings. The controls are programmed again even then.
  for (int i = 0; i < 4; ++i) put32(b + VCA_CB_REPLY + 4 * i, *fields[i]);
  SetBrightness(s.Brightness);
  SetContrast(s.Contrast);
  SetSaturation(s.Saturation);
  SetDecoderHue(s.Hue);
}

// The request's position is in screen coordinates and becomes an offset in the window. With the
// window at x 100 and 320 wide, x 120 and width 300 end at 20 + 300 = 320 and fit; x 121 ends at
// 321 and is refused.
uint16_t CaptureRequest(uint8_t* r) {
  const AdapterSettings& s = *gSettings;
  int32_t x = int32_t(get32(r + VCA_CR_X)), y = int32_t(get32(r + VCA_CR_Y));
  int32_t h = int32_t(get32(r + VCA_CR_HEIGHT)), w = int32_t(get32(r + VCA_CR_WIDTH));
  int32_t ww = s.windowWidth, wh = s.windowHeight;
  if (w < 0 || h < 0 || w > ww || h > wh) return ST_OUTSIDE;
  // The offsets in the window run in 64 bits, so fields near the 32-bit
  // limits cannot wrap.
  int64_t xr = int64_t(x) - int32_t(s.XPosition), yr = int64_t(y) - int32_t(s.YPosition);
  if (xr + w > ww || yr + h > wh) return ST_OUTSIDE;
  // A size of 0 is a question: the caller learns how many bytes to allocate, and nothing is
  // captured.
  if (get32(r + VCA_CR_SIZE) == 0) {
    // The frame memory's real size, which is what a capture locks and copies.
    put32(r + VCA_CR_SIZE, CaptureFrameBytes(uint32_t(w), uint32_t(h)));
    return ST_DONE;
  }
  uint16_t result =
      Capture(get32(r + VCA_CR_ADDRESS), uint32_t(xr), uint32_t(yr), uint32_t(w), uint32_t(h));
  return result ? uint16_t(VCA_ST_CAPTURE_ERROR + result) : uint16_t(ST_DONE);
}

// Clips the wanted window to the screen and places what is left. The clipped values become the
// stored window, which CaptureRequest later measures against.
uint16_t WindowRequest(uint8_t* r) {
  const AdapterSettings& s = *gSettings;
  // The clip runs in 64 bits, so fields near the 32-bit limits cannot wrap;
  // whatever the steps leave empty or negative is refused at the end.
  int64_t x = int32_t(get32(r + VCA_WR_X)), y = int32_t(get32(r + VCA_WR_Y));
  int64_t h = int32_t(get32(r + VCA_WR_HEIGHT)), w = int32_t(get32(r + VCA_WR_WIDTH));
  const int64_t sw = s.ScreenWidth, sh = s.ScreenHeight;
  // The low word is judged as a signed 16-bit number, so both -10 and 65526 mean ten pixels off
  // the edge: w loses 10 and x becomes 0.
  if (int16_t(x) < 0) {
    w += int16_t(x);
    x = 0;
  }
  if (int16_t(y) < 0) {
    h += int16_t(y);
    y = 0;
  }
  if (x >= sw || y >= sh) return ST_OUTSIDE;
  if (w > sw) w = sw;
  if (h > sh) h = sh;
  // Catches negatives whose low word looks non-negative. For x = -65536 the low word is 0, so the
  // step above passes it; here w falls far below 0 and the window is refused.
  if (x < 0) {
    w += x;
    x = 0;
  }
  if (y < 0) {
    h += y;
    y = 0;
  }
  // With a 640-wide screen, x 600 and w 100 give w = 39. A window that ends exactly at 640 keeps
  // its width.
  if (x + w > sw) w = sw - x - 1;
  if (y + h > sh) h = sh - y - 1;
  // An empty or negative window is refused rather than placed as a huge one.
  if (w <= 0 || h <= 0) return ST_OUTSIDE;
  SetVideoWindow(uint32_t(x), uint32_t(y), uint32_t(w), uint32_t(h));
  return ST_DONE;
}

// One function number carries two kinds of request. The header is checked first at its own short
// length, since a private command's data packet need be no longer; once length and tag mark an
// audio block, the packet is checked again at the block's full size.
uint16_t AudioRequest(uint32_t dataFar, uint32_t paramFar) {
  uint8_t* head = dataFar ? VerifiedPacket(dataFar, VCA_PRIVATE_HEADER_SIZE) : nullptr;
  if (dataFar && !head) return ST_NOT_ACCESSIBLE;
  if (head && get32(head + VCA_AB_LENGTH) == VCA_AUDIO_BLOCK_SIZE &&
      get32(head + VCA_AB_TAG) == VCA_AUDIO_TAG) {
    uint8_t* block = VerifiedPacket(dataFar, VCA_AUDIO_BLOCK_SIZE);
    if (!block) return ST_NOT_ACCESSIBLE;
    HandleAudioBlock(block);
    return ST_DONE;
  }
  return HandlePrivateCommand(dataFar, paramFar);
}

uint16_t ScreenInfoRequest(uint8_t* p) {
  std::memcpy(gScreenInfo, p, VCA_SCREEN_INFO_SIZE);
  for (unsigned i = 0; i < 256; ++i)
    gScreenPalette[i] = get32(gScreenInfo + VCA_SI_PALETTE + 4 * i);
  if (get32(p + VCA_SI_SIZE) != VCA_SCREEN_INFO_SIZE) return ST_REFUSED;
  AdapterSettings& s = *gSettings;
  s.NumColours = get32(p + VCA_SI_COLOURS);
  s.ScreenWidth = uint16_t(get32(p + VCA_SI_WIDTH));
  s.ScreenHeight = uint16_t(get32(p + VCA_SI_HEIGHT));
  // The key registers depend on the number of colours, so the same key has to be programmed again
  // after NumColours changes.
  SetColourKey(s.ColourKey);
  // The overlay's scaling follows the screen from the moment the driver is
  // told it, not only from the next device-information request.
  ScaleOverlayForScreen();
  return ST_DONE;
}

// The packet returns the key in use, which can differ from the one asked for: with 256 colours, a
// request for 300 comes back as 13.
void ColourKeyRequest(uint8_t* p) {
  const AdapterSettings& s = *gSettings;
  uint32_t v = get32(p);
  if (v == kKeep) {
    put32(p, s.ColourKey);
    return;
  }
  if (v == kDefault) v = 13;
  if (s.NumColours <= 256 && v > s.NumColours) v = 13;
  put32(p, v);
  SetColourKey(v);
}

}  // namespace

// Gives a usable pointer, or null for a zero or inaccessible address. The length must cover each
// byte the handler will touch, because the handlers do no checks of their own.
uint8_t* VerifiedPacket(uint32_t far, uint32_t length) {
  if (far == 0 || VerifyAccess(far, length, 1) != 0) return nullptr;
  return cpu_far(far, length);
}

// Folds the board's answer into two values, 10 for a signal and 11 for the rest, including another
// input or absent hardware. The signal status request thus returns 0x810A or 0x810B.
uint16_t QueryTunerStatus() {
  if (!Board().isTunerInput() || !gHardwarePresent) return 11;
  return Board().tunerSignal() == 10 ? 10 : 11;
}

uint16_t HandleGenericIoctl(uint32_t packetFar) {
  uint8_t* rp = cpu_far(packetFar, RP_IOCTL_SFN + 2);
  if (!rp) return ST_REFUSED;
  const uint8_t fn = rp[RP_IOCTL_FUNCTION];
  const uint32_t paramFar = get32(rp + RP_IOCTL_PARAM);
  const uint32_t dataFar = get32(rp + RP_IOCTL_DATA);
  const uint16_t sfn = get16(rp + RP_IOCTL_SFN);
  // Bound to the settings in use on entry. The reset case repoints gSettings and returns at once,
  // so s is not used after it goes stale.
  AdapterSettings& s = *gSettings;

  // The data packet of each function that takes one, at its full length.
  auto data = [&](uint32_t length) { return VerifiedPacket(dataFar, length); };

  switch (fn) {
    case VCA_FN_IGNORED_60:
    case VCA_FN_IGNORED_61:
    case VCA_FN_IGNORED_64:
      return ST_DONE;
    case VCA_FN_RESET_SETTINGS:
      // Just the pointer moves. The hardware is not reprogrammed, and changes that earlier
      // requests made in the built-in settings remain.
      gSettings = &gBuiltinSettings;
      return ST_DONE;
    case VCA_FN_SIGNAL_STATUS:
      return uint16_t(0x8100 + QueryTunerStatus());
    case VCA_FN_TUNER: {
      uint8_t* p = data(VCA_TUNER_BLOCK_SIZE);
      if (!p) return ST_NOT_ACCESSIBLE;
      HandleTunerBlock(p);
      return ST_DONE;
    }
    case VCA_FN_VIDEO_INPUT: {
      uint8_t* p = data(4);
      if (!p) return ST_NOT_ACCESSIBLE;
      VideoInputRequest(p);
      return ST_DONE;
    }
    case VCA_FN_IGNORED_6B:
      return data(32) ? ST_DONE : ST_NOT_ACCESSIBLE;
    case VCA_FN_CAPTURE: {
      uint8_t* p = data(VCA_CAPTURE_REQUEST_SIZE);
      if (!p) return ST_NOT_ACCESSIBLE;
      return CaptureRequest(p);
    }
    case VCA_FN_DEVICE_INFO: {
      uint8_t* p = data(VCA_DEVICE_INFO_SIZE);
      if (!p) return ST_NOT_ACCESSIBLE;
      // A larger size is accepted, but no more than VCA_DEVICE_INFO_SIZE bytes have been verified.
      if (get32(p + VCA_DI_SIZE) < VCA_DEVICE_INFO_SIZE) return ST_REFUSED;
      FillCapabilities(sfn, p);
      return ST_DONE;
    }
    case VCA_FN_WINDOW: {
      uint8_t* p = data(VCA_WINDOW_REQUEST_SIZE);
      if (!p) return ST_NOT_ACCESSIBLE;
      return WindowRequest(p);
    }
    case VCA_FN_LIVE:
      UnfreezePicture();
      return ST_DONE;
    case VCA_FN_FREEZE:
      FreezePicture();
      return ST_DONE;
    case VCA_FN_COLOUR: {
      uint8_t* p = data(VCA_COLOUR_BLOCK_SIZE);
      if (!p) return ST_NOT_ACCESSIBLE;
      HandleColourBlock(p);
      return ST_DONE;
    }
    case VCA_FN_FRAME_RATE: {
      uint8_t* p = data(VCA_FRAME_RATE_BLOCK_SIZE);
      if (!p) return ST_NOT_ACCESSIBLE;
      s.frameRate = get32(p + VCA_FR_RATE);
      s.periodFlag = get32(p + VCA_FR_PERIOD) ? 1 : 0;
      return ST_DONE;
    }
    case VCA_FN_AUDIO:
      return AudioRequest(dataFar, paramFar);
    case VCA_FN_SCREEN_INFO: {
      uint8_t* p = data(VCA_SCREEN_INFO_SIZE);
      if (!p) return ST_NOT_ACCESSIBLE;
      return ScreenInfoRequest(p);
    }
    case VCA_FN_MONITOR:
    case VCA_FN_COLOUR_KEY_ENABLE:
    case VCA_FN_CHROMA_KEY_ENABLE: {
      uint8_t* p = data(2);
      if (!p) return ST_NOT_ACCESSIBLE;
      uint16_t v = get16(p);
      if (fn == VCA_FN_MONITOR) SetMonitor(v);
      else if (fn == VCA_FN_COLOUR_KEY_ENABLE) SetColourKeyEnable(v);
      else SetChromaKeyEnable(v);
      return ST_DONE;
    }
    case VCA_FN_COLOUR_KEY: {
      uint8_t* p = data(4);
      if (!p) return ST_NOT_ACCESSIBLE;
      ColourKeyRequest(p);
      return ST_DONE;
    }
    case VCA_FN_TELETEXT_DETECT: {
      uint8_t* p = data(8);
      if (!p) return ST_NOT_ACCESSIBLE;
      if (get16(p) != 8) return ST_TELETEXT_LENGTH;
      put16(p + 4, 4);
      put16(p + 6, Board().teletextDetect());
      SleepMs(32);
      return ST_DONE;
    }
    case VCA_FN_TELETEXT_REQUEST: {
      uint8_t* p = data(4);
      if (!p) return ST_NOT_ACCESSIBLE;
      // A slot outside the four is refused before it reaches the slot table.
      if (get16(p + 2) > 3) return ST_REFUSED;
      Board().teletextRequest(get16(p), get16(p + 2));
      return ST_DONE;
    }
    case VCA_FN_TELETEXT_FOUND: {
      uint8_t* p = data(4);
      if (!p) return ST_NOT_ACCESSIBLE;
      if (Board().teletextFound(get16(p)) == 1) {
        put16(p + 2, 1);
        SleepMs(80);
      } else {
        put16(p + 2, 0);
      }
      return ST_DONE;
    }
    case VCA_FN_TELETEXT_READ: {
      uint8_t* param = VerifiedPacket(paramFar, 12);
      if (!param) return ST_NOT_ACCESSIBLE;
      uint16_t count = get16(param + 4);
      // The parameter packet holds the numbers and receives the result at offset 10; the data
      // packet is the text buffer. A count of 0 needs no data packet and passes a null buffer.
      uint8_t* buffer = count ? data(count) : nullptr;
      if (count && !buffer) return ST_NOT_ACCESSIBLE;
      put16(param + 10, Board().teletextRead(get16(param), get16(param + 2), count, buffer));
      return ST_DONE;
    }
    default:
      return ST_UNSUPPORTED;
  }
}

}  // namespace drv
