/*
 * Decodes port accesses by their offset from the port base and hands them to the decoder, the
 * video processor or the two board registers. The constructor joins the chips with callbacks:
 * decoder writes start the clock detection window, and the video processor asks the board for its
 * status. Both signal answers, the decoder's lock and the status bits, come from
 * signalOnSelectedInput, so they agree outside that window. Writes to board register 2 clock a
 * serial word into the synthesiser.
 */
#include "host/hw/board.h"

#include "host/hw/decoder_regs.h"
#include "host/hw/videoproc_regs.h"

#include "host/base/clock.h"

namespace stelo {

const char* boardModelName(BoardModel m) {
  switch (m) {
    case BoardModel::Solstrand: return "solstrand";
    case BoardModel::Vanta: return "vanta";
    case BoardModel::None: break;
  }
  return "none";
}

bool parseBoardModel(const std::string& text, BoardModel& out) {
  if (text == "solstrand") out = BoardModel::Solstrand;
  else if (text == "vanta") out = BoardModel::Vanta;
  else if (text == "none") out = BoardModel::None;
  else return false;
  return true;
}

// The model fixes the board type, oscillator, tuner and audio processor. Without a tuner, neither
// it nor the teletext decoder is attached to the serial bus.
CaptureBoard::CaptureBoard(BoardModel model, uint16_t portBase)
    : boardType(model == BoardModel::Vanta ? 0 : 1),
      oscillator(model == BoardModel::Vanta),
      model_(model),
      base_(portBase),
      hasTuner_(model == BoardModel::Solstrand),
      vp_(&bus_),
      tuner_(&broadcast),
      audio_(model == BoardModel::Vanta ? AudioModel::M6320 : AudioModel::M6300) {
  broadcast.stations = Broadcast::defaultStations();
  decoder_.signalOnSelectedInput = [this] { return signalOnSelectedInput(); };
  // Each write of OSCILLATOR restarts the window, even when the register already holds that value.
  decoder_.onWrite = [this](uint8_t reg, uint8_t value) {
    if (reg == decreg::CLOCK_SOURCE && value == decreg::OSCILLATOR) {
      reg6Written_ = true;
      reg6WrittenUs_ = nowUs();
    }
  };
  vp_.status = [this] { return frames_.status(status()); };
  vp_.onWrite = [this](uint8_t reg, uint8_t value) { frames_.written(reg, value); };
  // The teletext decoder takes its signal from the tuner.
  teletext_.receiving = [this]() -> const Station* { return tuner_.station(); };
  if (hasTuner_) {
    bus_.attach(&tuner_);
    bus_.attach(&teletext_);
  }
  bus_.attach(&audio_);
  bus_.attach(&dac_);
  reset();
}

// The board keeps the pointer, so the clock must outlive the board or be replaced with null first.
void CaptureBoard::setClock(const Clock* clock) {
  clock_ = clock;
  bus_.setTime(clock ? &clock->nowUsRef() : nullptr);
}

uint64_t CaptureBoard::nowUs() const { return clock_ ? clock_->nowUs() : 0; }

// Clears chip and register state but keeps the properties, stations, clock and recording switch.
void CaptureBoard::reset() {
  decoder_.reset();
  vp_.reset();
  frames_.reset();
  bus_.reset();
  reg1_ = reg2_ = 0;
  reg1Writes_.clear();
  reg2Writes_.clear();
  synth_ = {};
  reg6Written_ = false;
  toggle_ = false;
}

// S-video mode overrides the multiplexer. Otherwise INPUT is divided by the step: 80 / 40 gives 2,
// the tuner. The mask keeps the result a valid index, so 240 / 40 = 6 also gives 2.
unsigned CaptureBoard::selectedInput() const {
  if (decoder_.reg(decreg::MODE) & decreg::MODE_SVIDEO) return 3;
  return (decoder_.reg(decreg::INPUT) / decreg::INPUT_STEP) & 3;
}

bool CaptureBoard::signalOnSelectedInput() const {
  unsigned input = selectedInput();
  if (input == 2) return hasTuner_ && tuner_.locked();
  return externalSignal[input];
}

// Reading has a side effect: inside the window each call flips toggle_, and the first one after a
// reset gives 01.
uint8_t CaptureBoard::status() {
  uint8_t v = uint8_t(vp_.reg(vpreg::STATUS) & ~vpreg::STATUS_SIGNAL);
  // Writing another value to CLOCK_SOURCE ends the window at once. With no clock set, time stays
  // at 0 and the window does not run out.
  bool detecting = oscillator && reg6Written_ &&
                   decoder_.reg(decreg::CLOCK_SOURCE) == decreg::OSCILLATOR &&
                   nowUs() - reg6WrittenUs_ <= kDetectionWindowUs;
  if (detecting) {
    toggle_ = !toggle_;
    return uint8_t(v | (toggle_ ? 0x01 : 0x02));
  }
  return uint8_t(v | (signalOnSelectedInput() ? vpreg::STATUS_SIGNAL : 0x00));
}

uint8_t CaptureBoard::read(uint16_t port) {
  if (model_ == BoardModel::None) return 0xFF;
  // A port below the base wraps to a large offset and falls to the default case.
  uint16_t off = uint16_t(port - base_);
  switch (off) {
    case VideoDecoder::kData:
    case VideoDecoder::kIndex:
      return decoder_.read(off);
    case kReg1: {
      bool loop = audio_.model() == AudioModel::M6320 ? (reg2_ & kReg2LoopbackDrive) != 0 : true;
      return uint8_t((boardType & 7) << 5 | (loop ? kReg1LoopbackInput : 0));
    }
    case VideoProcessor::kData:
      return vp_.read(off);
    default:
      return 0xFF;
  }
}

void CaptureBoard::write(uint16_t port, uint8_t value) {
  if (model_ == BoardModel::None) return;
  uint16_t off = uint16_t(port - base_);
  switch (off) {
    case VideoDecoder::kData:
    case VideoDecoder::kIndex:
      decoder_.write(off, value);
      break;
    case kReg1:
      reg1_ = value;
      if (recording_) reg1Writes_.push_back(value);
      break;
    case kReg2:
      writeReg2(value);
      break;
    case VideoProcessor::kIndex:
    case VideoProcessor::kData:
      vp_.write(off, value);
      break;
    default:
      break;
  }
}

// With word[2] = 0x20 and bit 3 of word[3] set, N is 32 + 256 = 288; with the flag set and divider
// select 0 the result is 576. Select 3 also counts as 2.
uint32_t CaptureBoard::Synthesiser::divider() const {
  if (!latches) return 0;
  const uint32_t n = word[2] | uint32_t((word[3] >> 3) & 1) << 8;
  const uint32_t count = !(word[1] & 0x04)    ? 1
                         : dividerSelect == 1 ? 3
                         : dividerSelect == 2 ? 4
                                              : 2;
  return n * count;
}

void CaptureBoard::writeReg2(uint8_t value) {
  // The edge is found against the previous value, so this must come before reg2_ is overwritten.
  bool rising = !(reg2_ & kReg2Clock) && (value & kReg2Clock);
  reg2_ = value;
  if (recording_) reg2Writes_.push_back(value);
  // The divider select follows every write, with or without a clock edge, so it can change the
  // divider without a new latch.
  synth_.dividerSelect = uint8_t(value >> 6);
  if (!rising || !(value & kReg2TransferEnable)) return;
  // Each new bit enters at bit 55 and pushes older ones down, so after 56 shifts the first one is
  // at bit 0.
  synth_.shift = (synth_.shift >> 1) | (uint64_t((value & kReg2Data) ? 1 : 0) << 55);
  ++synth_.bits;
  // The bit sent with the strobe has already been shifted in and belongs to the word. The latch
  // happens whatever the number of bits received.
  if (value & kReg2Strobe) {
    for (unsigned i = 0; i < 7; ++i) synth_.word[i] = uint8_t(synth_.shift >> (8 * i));
    ++synth_.latches;
    synth_.bits = 0;
  }
}

}  // namespace stelo
