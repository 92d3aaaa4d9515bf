// The audio processor on the board's serial bus (address 0x80), model 6300 or
// 6320, told apart once by a loop-back test through the board registers.
#pragma once
#include <cstdint>

namespace drv {

constexpr uint8_t kAudioAddress = 0x80;
enum AudioFunction : uint16_t {
  AUDIO_VOLUME_LEFT = 0,
  AUDIO_VOLUME_RIGHT = 1,
  AUDIO_BASS = 2,
  AUDIO_TREBLE = 3,
  AUDIO_SWITCH = 5,   // source switch and mute
};

// The fitted model, by its number.
enum AudioModel : uint16_t {
  AUDIO_MODEL_UNKNOWN = 0,
  AUDIO_MODEL_6300 = 6300,
  AUDIO_MODEL_6320 = 6320
};
extern AudioModel gAudioModel;  // unknown until the first audio operation detects it

AudioModel DetectAudioProcessor();
uint8_t AudioSubAddress(uint16_t function);
uint16_t SetAudioSwitch(uint32_t mute);
uint16_t SetVolumeLeft(uint16_t v);
uint16_t SetVolumeRight(uint16_t v);
uint16_t SetBass(uint16_t v);
uint16_t SetTreble(uint16_t v);
// Applies a 40-byte audio block and writes the resulting settings back into it.
void HandleAudioBlock(uint8_t* block);

}  // namespace drv
