/*
 * Binds the driver's board operations to functions through two tables with the same slots, and
 * supplies the defaults and adapters those slots need. Board() picks the table by isVanta(), so
 * callers need no test for a tuner or teletext decoder: the second table answers with stubs.
 * ApplyChipSettings and ApplySyncLockSettings bypass the tables and call the chip code directly.
 */
#include "board_ops.h"

#include "audio.h"
#include "decoder.h"
#include "pixelclock.h"
#include "profile.h"
#include "settings.h"
#include "teletext.h"
#include "tuner.h"

namespace drv {

// Input 2 is the one IsTunerInput recognises; kVantaOps shares this default but reports no tuner
// for it.
uint16_t DefaultVideoInput() { return 2; }

void DefaultColourValues(uint16_t* brightness, uint16_t* hue, uint16_t* saturation,
                         uint16_t* contrast) {
  *brightness = *hue = *saturation = *contrast = 128;
}

void DefaultAudioValues(uint16_t* volume, uint16_t* bass, uint16_t* treble, uint16_t* mute) {
  *volume = uint16_t(kBoard.volumeDefault);
  *bass = 128;
  *treble = 128;
  *mute = 0;
}

// The casts drop the high word, which the settings may carry: 0x00010080 sets level 0x80.
void SetVolume(uint32_t left, uint32_t right) {
  SetVolumeLeft(uint16_t(left));
  SetVolumeRight(uint16_t(right));
}

// One bass register serves both sides, so the larger wins: 100 and 140 send 140, which SetBass
// scales to 8.
void SetBassPair(uint32_t left, uint32_t right) { SetBass(uint16_t(left > right ? left : right)); }

void SetTreblePair(uint32_t left, uint32_t right) {
  SetTreble(uint16_t(left > right ? left : right));
}

uint16_t IsTunerInput() { return gSettings->VideoInput == 2 ? 1 : 0; }

namespace {
uint16_t AudioSwitchFromSettings() { return SetAudioSwitch(gSettings->Mute); }

// These report nothing and touch no hardware; NoTeletextRead returns 0 with its buffer unwritten.
uint16_t NoTunerInput() { return 0; }
uint16_t NoTunerSignal() { return 0; }
void NoTune(uint32_t, uint32_t) {}
uint16_t NoTeletext() { return 0; }
uint16_t NoTeletextRequest(uint16_t, uint16_t) { return 0; }
uint16_t NoTeletextFound(uint16_t) { return 0; }
uint16_t NoTeletextRead(uint16_t, uint16_t, uint16_t, uint8_t*) { return 0; }
}  // namespace

const BoardOps kSolstrandOps{
    .reloadDecoder = LoadDecoderRegisters,
    .setDecoderOutput = SetDecoderOutput,
    .defaultVideoInput = DefaultVideoInput,
    .readDecoderLock = ReadDecoderLock,
    .defaultColourValues = DefaultColourValues,
    .setHue = SetDecoderHue,
    .selectInput = SelectDecoderInput,
    .defaultAudioValues = DefaultAudioValues,
    .audioSwitch = SetAudioSwitch,
    .audioSwitchFromSettings = AudioSwitchFromSettings,
    .setVolume = SetVolume,
    .setBassPair = SetBassPair,
    .setTreblePair = SetTreblePair,
    .isTunerInput = IsTunerInput,
    .tunerSignal = PollTunerSignal,
    .tune = SetTunerFrequency,
    .teletextDetect = DetectTeletext,
    .teletextRequest = RequestTeletextPage,
    .teletextFound = IsTeletextPageFound,
    .teletextRead = ReadTeletextPage,
};

// VANTA$ has no tuner and no teletext decoder.
const BoardOps kVantaOps{
    .reloadDecoder = LoadDecoderRegisters,
    .setDecoderOutput = SetDecoderOutput,
    .defaultVideoInput = DefaultVideoInput,
    .readDecoderLock = ReadDecoderLock,
    .defaultColourValues = DefaultColourValues,
    .setHue = SetDecoderHue,
    .selectInput = SelectDecoderInput,
    .defaultAudioValues = DefaultAudioValues,
    .audioSwitch = SetAudioSwitch,
    .audioSwitchFromSettings = AudioSwitchFromSettings,
    .setVolume = SetVolume,
    .setBassPair = SetBassPair,
    .setTreblePair = SetTreblePair,
    .isTunerInput = NoTunerInput,
    .tunerSignal = NoTunerSignal,
    .tune = NoTune,
    .teletextDetect = NoTeletext,
    .teletextRequest = NoTeletextRequest,
    .teletextFound = NoTeletextFound,
    .teletextRead = NoTeletextRead,
};

const BoardOps& Board() { return isVanta() ? kVantaOps : kSolstrandOps; }

void ApplyChipSettings() {
  if (gBoard.QAuto) gBoard.QFactor = 0;
  // In a function that is no template, this branch is still checked for a board without a tuner,
  // so its names must stay declared.
  if constexpr (kBoard.hasTuner) {
    RetuneFromSettings();
    InitTeletext();
  }
  LoadDecoderRegisters();
  // Comes after the register load, so the input choice is applied last.
  SelectDecoderInput(gSettings->VideoInput);
}

// QFactor is cleared after ProgramSyncLock here, so that call starts with the old value.
void ApplySyncLockSettings() {
  ProgramSyncLock();
  if (gBoard.QAuto) gBoard.QFactor = 0;
}

}  // namespace drv
