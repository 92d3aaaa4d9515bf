/*
 * Turns volume, tone, source and mute requests into two-byte serial-bus writes, a sub-address and
 * a value, for whichever of two audio processors is fitted. The first request runs the loop-back
 * test, and its result in gAudioModel then selects the table used. HandleAudioBlock merges a
 * caller's block into gSettings, writes the result back, and only then programs the chip from the
 * settings.
 */
#include "audio.h"

#include "board_io.h"
#include "board_ops.h"
#include "platform/vca.h"
#include "settings.h"
#include "stelo/bytes.h"

namespace drv {

AudioModel gAudioModel = AUDIO_MODEL_UNKNOWN;

namespace {
constexpr unsigned kLoopbackTrials = 20;
constexpr uint8_t kLoopbackDrive = 0x20;  // board register 2
constexpr uint8_t kLoopbackInput = 0x10;  // board register 1

struct AudioModelData {
  uint8_t sub[6];      // by function 0-5 (4 unused)
  uint8_t source[4];   // by video input 0, 1, 2, other
};
constexpr AudioModelData k6300{{0, 1, 2, 3, 0, 5}, {1, 2, 4, 0}};
constexpr AudioModelData k6320{{0, 0, 5, 6, 0, 7}, {7, 7, 0, 0}};

const AudioModelData& Model() {
  if (gAudioModel == AUDIO_MODEL_UNKNOWN) gAudioModel = DetectAudioProcessor();
  return gAudioModel == AUDIO_MODEL_6320 ? k6320 : k6300;
}

uint16_t AudioWrite(uint16_t function, uint8_t value) {
  uint8_t bytes[2] = {AudioSubAddress(function), value};
  return I2cWrite(kAudioAddress, 2, bytes);
}
}  // namespace

// Each trial drives the bit low, then high, and expects the input to follow both times; one
// mismatch ends the loop with trial below 20. OutBoardReg2 leaves the SLReg2 image alone, so the
// last write can restore the register from it.
AudioModel DetectAudioProcessor() {
  unsigned trial = 0;
  for (; trial < kLoopbackTrials; ++trial) {
    OutBoardReg2(uint8_t(gBoard.SLReg2 & ~kLoopbackDrive));
    if (ReadBoardReg1() & kLoopbackInput) break;
    OutBoardReg2(uint8_t(gBoard.SLReg2 | kLoopbackDrive));
    if (!(ReadBoardReg1() & kLoopbackInput)) break;
  }
  OutBoardReg2(uint8_t(gBoard.SLReg2));
  // Only the 6320 loops the drive bit back on every trial.
  return trial == kLoopbackTrials ? AUDIO_MODEL_6320 : AUDIO_MODEL_6300;
}

uint8_t AudioSubAddress(uint16_t function) { return Model().sub[function < 6 ? function : 5]; }

// Input numbers above 2 share the last source entry. On a 6300, input 2 with mute set gives 4 |
// 0x80 = 0x84.
uint16_t SetAudioSwitch(uint32_t mute) {
  const AudioModelData& m = Model();
  uint16_t input = gSettings->VideoInput;
  uint8_t value = m.source[input < 3 ? input : 3];
  if (mute) value |= 0x80;
  return AudioWrite(AUDIO_SWITCH, value);
}

// Scales 0-256 to the 6-bit range: 128 gives 8064 >> 8 = 31, and 256 gives 63.
uint16_t SetVolumeLeft(uint16_t v) {
  return AudioWrite(AUDIO_VOLUME_LEFT, uint8_t(((uint32_t(v) * 63) >> 8) & 0x3F));
}

uint16_t SetVolumeRight(uint16_t v) {
  return AudioWrite(AUDIO_VOLUME_RIGHT, uint8_t(((uint32_t(v) * 63) >> 8) & 0x3F));
}

// Same scaling to 4 bits: 128 gives 7 and 256 gives 15.
uint16_t SetBass(uint16_t v) {
  return AudioWrite(AUDIO_BASS, uint8_t(((uint32_t(v) * 15) >> 8) & 0x0F));
}

uint16_t SetTreble(uint16_t v) {
  return AudioWrite(AUDIO_TREBLE, uint8_t(((uint32_t(v) * 15) >> 8) & 0x0F));
}

void HandleAudioBlock(uint8_t* block) {
  uint16_t volume, bass, treble, mute;
  DefaultAudioValues(&volume, &bass, &treble, &mute);
  AdapterSettings& s = *gSettings;
  uint32_t* levels[6] = {&s.VolumeLeft, &s.VolumeRight, &s.BassLeft,
                         &s.BassRight, &s.TrebleLeft, &s.TrebleRight};
  const uint16_t defaults[6] = {volume, volume, bass, bass, treble, treble};

  // -1 keeps a setting, -2 takes its default, any other value sets the low word.
  auto apply = [](uint32_t& field, uint32_t in, uint16_t def, uint16_t mask) {
    if (in == 0xFFFFFFFFu) return;
    // The field's high word survives; for mute the mask keeps bit 0 alone, so 2 unmutes.
    uint16_t low = in == 0xFFFFFFFEu ? def : uint16_t(in & mask);
    field = (field & 0xFFFF0000u) | low;
  };
  apply(s.Mute, stelo::get32(block + VCA_AB_MUTE), mute, 0x0001);
  for (unsigned i = 0; i < 6; ++i)
    apply(*levels[i], stelo::get32(block + VCA_AB_LEVELS + 4 * i), defaults[i], 0xFFFF);

  stelo::put32(block + VCA_AB_MUTE, s.Mute);
  for (unsigned i = 0; i < 6; ++i) stelo::put32(block + VCA_AB_LEVELS + 4 * i, *levels[i]);

  SetAudioSwitch(s.Mute);
  SetVolume(s.VolumeLeft, s.VolumeRight);
  SetBassPair(s.BassLeft, s.BassRight);
  SetTreblePair(s.TrebleLeft, s.TrebleRight);
}

}  // namespace drv
