// The request interface: generic IOCtls of category 0x8C, the private
// commands inside function 0x79, and the whole-board operations.
#pragma once
#include <cstdint>

namespace drv {

constexpr uint8_t VCA_IOCTL_CATEGORY = 0x8C;

enum VcaFunction : uint8_t {
  VCA_FN_IGNORED_60 = 0x60,
  VCA_FN_IGNORED_61 = 0x61,
  VCA_FN_RESET_SETTINGS = 0x62,
  VCA_FN_IGNORED_64 = 0x64,
  VCA_FN_SIGNAL_STATUS = 0x68,
  VCA_FN_TUNER = 0x69,
  VCA_FN_VIDEO_INPUT = 0x6A,
  VCA_FN_IGNORED_6B = 0x6B,
  VCA_FN_CAPTURE = 0x6C,
  VCA_FN_DEVICE_INFO = 0x6D,
  VCA_FN_WINDOW = 0x6E,
  VCA_FN_LIVE = 0x72,
  VCA_FN_FREEZE = 0x74,
  VCA_FN_COLOUR = 0x75,
  VCA_FN_FRAME_RATE = 0x76,
  VCA_FN_AUDIO = 0x79,
  VCA_FN_SCREEN_INFO = 0x7C,
  VCA_FN_MONITOR = 0x80,
  VCA_FN_COLOUR_KEY_ENABLE = 0x81,
  VCA_FN_COLOUR_KEY = 0x82,
  VCA_FN_CHROMA_KEY_ENABLE = 0x83,
  VCA_FN_TELETEXT_DETECT = 0x92,
  VCA_FN_TELETEXT_REQUEST = 0x93,
  VCA_FN_TELETEXT_FOUND = 0x94,
  VCA_FN_TELETEXT_READ = 0x95,
};

// Packet sizes.
constexpr uint32_t kTunerBlockSize = 20;
constexpr uint32_t kCaptureRequestSize = 40;
constexpr uint32_t kDeviceInfoSize = 194;
constexpr uint32_t kWindowRequestSize = 32;
constexpr uint32_t kColourBlockSize = 32;
constexpr uint32_t kFrameRateBlockSize = 8;
constexpr uint32_t kScreenInfoSize = 1052;
constexpr uint32_t kAudioTag = 0x41554431;

// The driver's copy of the last ScreenInfo.
extern uint8_t gScreenInfo[kScreenInfoSize];

uint16_t HandlePrivateCommand(uint32_t dataFar, uint32_t paramFar);
uint16_t QueryTunerStatus();
void FillCapabilities(uint32_t fileNumber, uint8_t* record);

// Access to a caller's packet: verified for reading and writing over its
// length first; null when the caller may not.
uint8_t* VerifiedPacket(uint32_t far, uint32_t length);

}  // namespace drv
