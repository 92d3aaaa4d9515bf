// The capture board as the PC sees it: a block of 32 ports from the port
// base, behind which sit the video decoder, the video processor (with the
// serial bus and its devices behind its SERIAL_BUS register) and the two
// board registers. The chips' registers are named in decoder_regs.h and
// videoproc_regs.h. "No board" claims nothing, so every port reads 0xFF; a board
// built with model None answers 0xFF too.
//
// Board register 1 (base+0x1A): written, it is recorded; read, bits 5-7 give
// the board type and bit 4 the audio loop-back input. On a board with the 6320
// audio processor the loop-back input follows bit 5 of the last write to board
// register 2; with the 6300 it reads 1.
//
// Board register 2 (base+0x1B) drives the synthesiser: on each rising edge of
// bit 0 while bit 3 (transfer enable) is set, bit 1 is shifted in; the rising
// edge that has bit 2 (strobe) set latches the last 56 bits as the 7-byte
// control word (first bit = bit 0 of byte 0). Bits 6-7 are the divider select.
//
// The status model of the video processor's STATUS register (0x64), bits 0-1
// (the project's own, as the board's documentation leaves it open):
//   - on a board clocked by an oscillator, while the decoder's CLOCK_SOURCE
//     holds OSCILLATOR and was written within the last 50 ms of virtual time
//     (the clock-source detection window), the bits alternate between 01 and
//     10 on every read;
//   - otherwise they read 11 while the selected input carries a signal, else 00.
// The other bits of STATUS read as stored.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/hw/audioproc.h"
#include "host/hw/decoder.h"
#include "host/hw/framemem.h"
#include "host/hw/i2cbus.h"
#include "host/hw/portbus.h"
#include "host/hw/teletext.h"
#include "host/hw/tuner.h"
#include "host/hw/videoproc.h"

namespace stelo {

class Clock;

enum class BoardModel { None, Solstrand, Vanta };
const char* boardModelName(BoardModel m);
bool parseBoardModel(const std::string& text, BoardModel& out);

class CaptureBoard : public PortDevice {
 public:
  static constexpr uint16_t kPortCount = 0x20;
  static constexpr uint16_t kReg1 = 0x1A, kReg2 = 0x1B;
  // Board register bits.
  static constexpr uint8_t kReg1LoopbackInput = 0x10;  // read
  static constexpr uint8_t kReg2Clock = 0x01, kReg2Data = 0x02, kReg2Strobe = 0x04,
                           kReg2TransferEnable = 0x08, kReg2LoopbackDrive = 0x20;
  static constexpr uint64_t kDetectionWindowUs = 50000;
  static constexpr unsigned kInputs = 4;  // Ext 1, Ext 2, tuner, S-video

  struct Synthesiser {
    std::array<uint8_t, 7> word{};  // the last latched control word
    uint32_t latches = 0;
    uint8_t dividerSelect = 0;      // bits 6-7 of board register 2, as 0-3
    uint64_t shift = 0;             // bits shifted in, newest at bit 55
    uint32_t bits = 0;              // bits since the last latch
    // The feedback divider the latched word sets, the sync-lock clock's pels
    // a display line: N (byte 2, bit 8 in byte 3 bit 3) times the count (1
    // while byte 1's divider flag, bit 2, is clear; else 2, 3 or 4 as the
    // divider select is 0, 1 or 2); 0 before the first latch.
    uint32_t divider() const;
  };

  CaptureBoard(BoardModel model, uint16_t portBase);
  BoardModel model() const { return model_; }
  uint16_t portBase() const { return base_; }

  void reset() override;
  uint8_t read(uint16_t port) override;
  void write(uint16_t port, uint8_t value) override;

  // The virtual clock the board's timing follows, given when the board is
  // wired into a machine (none: time stands at 0).
  void setClock(const Clock* clock);

  // ---- Properties (set by the model; a test may change them) ----
  uint8_t boardType;          // board register 1 bits 5-7
  bool oscillator;            // clocked by an oscillator rather than a crystal
  std::array<bool, kInputs> externalSignal{};  // signal on inputs 0, 1, 3 (2 is the tuner)
  Broadcast broadcast;
  AudioModel audioModel() const { return audio_.model(); }
  void setAudioModel(AudioModel model) { audio_.setModel(model); }
  void setStations(std::vector<Station> stations) { broadcast.stations = std::move(stations); }

  // ---- Devices and state ----
  VideoDecoder& decoder() { return decoder_; }
  VideoProcessor& vp() { return vp_; }
  I2cBus& bus() { return bus_; }
  Tuner& tuner() { return tuner_; }
  TeletextDecoder& teletext() { return teletext_; }
  AudioProcessor& audio() { return audio_; }
  LevelDac& dac() { return dac_; }
  FrameMemory& frames() { return frames_; }
  bool hasTuner() const { return hasTuner_; }
  uint8_t reg1() const { return reg1_; }  // last written
  uint8_t reg2() const { return reg2_; }
  // Every value written to each register, kept while the board records
  // (as the video processor keeps its writes).
  const std::vector<uint8_t>& reg1Writes() const { return reg1Writes_; }
  const std::vector<uint8_t>& reg2Writes() const { return reg2Writes_; }
  void setRecording(bool on) {
    recording_ = on;
    vp_.setRecording(on);
  }
  const Synthesiser& synthesiser() const { return synth_; }

  // The input the decoder has selected (0-3), and whether it carries a signal.
  unsigned selectedInput() const;
  bool signalOnSelectedInput() const;
  // The serial-bus monitor's lines since the last call.
  std::vector<std::string> takeBusLines() { return bus_.takeLines(); }
  // The virtual time the board's timing follows.
  uint64_t nowUs() const;

 private:
  BoardModel model_;
  uint16_t base_;
  const Clock* clock_ = nullptr;
  bool hasTuner_;
  I2cBus bus_;
  VideoDecoder decoder_;
  VideoProcessor vp_;
  Tuner tuner_;
  TeletextDecoder teletext_;
  AudioProcessor audio_;
  LevelDac dac_;
  FrameMemory frames_{*this};
  uint8_t reg1_ = 0, reg2_ = 0;
  std::vector<uint8_t> reg1Writes_, reg2Writes_;
  bool recording_ = true;
  Synthesiser synth_;
  uint64_t reg6WrittenUs_ = 0;
  bool reg6Written_ = false;
  bool toggle_ = false;

  uint8_t status();
  void writeReg2(uint8_t value);
};

}  // namespace stelo
