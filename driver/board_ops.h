// The board operations: the request code reaches the chips only through
// these. Each build has its own table; in VANTA$ the tuner and teletext
// members are stubs.
#pragma once
#include <cstdint>

namespace drv {

struct BoardOps {
  void (*reloadDecoder)();
  void (*setDecoderOutput)(uint16_t on);
  uint16_t (*defaultVideoInput)();
  uint16_t (*readDecoderLock)();
  void (*defaultColourValues)(uint16_t* brightness, uint16_t* hue, uint16_t* saturation,
                              uint16_t* contrast);
  void (*setHue)(uint16_t value);
  void (*selectInput)(uint16_t input);
  void (*defaultAudioValues)(uint16_t* volume, uint16_t* bass, uint16_t* treble,
                             uint16_t* mute);
  uint16_t (*audioSwitch)(uint32_t mute);
  uint16_t (*audioSwitchFromSettings)();  // passes Mute
  void (*setVolume)(uint32_t left, uint32_t right);
  void (*setBassPair)(uint32_t left, uint32_t right);
  void (*setTreblePair)(uint32_t left, uint32_t right);
  uint16_t (*isTunerInput)();
  uint16_t (*tunerSignal)();
  void (*tune)(uint32_t frequency, uint32_t fineTune);
  uint16_t (*teletextDetect)();
  uint16_t (*teletextRequest)(uint16_t page, uint16_t slot);
  uint16_t (*teletextFound)(uint16_t page);
  uint16_t (*teletextRead)(uint16_t page, uint16_t position, uint16_t count, uint8_t* buffer);
};

extern const BoardOps kSolstrandOps;
extern const BoardOps kVantaOps;
// The table of this build.
const BoardOps& Board();

// Members that are the same in both builds, callable by name.
uint16_t DefaultVideoInput();
void DefaultColourValues(uint16_t* brightness, uint16_t* hue, uint16_t* saturation,
                         uint16_t* contrast);
void DefaultAudioValues(uint16_t* volume, uint16_t* bass, uint16_t* treble, uint16_t* mute);
void SetVolume(uint32_t left, uint32_t right);
void SetBassPair(uint32_t left, uint32_t right);
void SetTreblePair(uint32_t left, uint32_t right);
uint16_t IsTunerInput();

// The chip steps of bringing the whole board in line with the settings: the
// first runs before the video processor is set up, the second after the keys.
void ApplyChipSettings();
void ApplySyncLockSettings();

}  // namespace drv
