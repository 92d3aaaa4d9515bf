// The serial-bus devices that take {sub-address, value} writes: the audio
// processor at 0x80 (model 6300 or 6320, which place volume, bass, treble and
// the source switch at different sub-addresses) and the six-channel level DAC
// at 0x48 (sub-addresses 0xF0 to 0xF5, 6-bit values).
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "host/hw/i2cbus.h"

namespace stelo {

// The two models of the audio processor, by their numbers.
enum class AudioModel : uint16_t { M6300 = 6300, M6320 = 6320 };

class AudioProcessor : public I2cDevice {
 public:
  static constexpr uint8_t kAddress = 0x80;
  struct Write {
    uint8_t sub, value;
  };
  struct State {
    std::array<uint8_t, 16> regs{};
    std::vector<Write> writes;  // every {sub-address, value} in order
  };

  explicit AudioProcessor(AudioModel model) : model_(model) {}
  AudioModel model() const { return model_; }
  void setModel(AudioModel model) { model_ = model; }
  // Sub-addresses of the model.
  uint8_t volumeLeftSub() const { return 0; }
  uint8_t volumeRightSub() const { return model_ == AudioModel::M6320 ? 0 : 1; }
  uint8_t bassSub() const { return model_ == AudioModel::M6320 ? 5 : 2; }
  uint8_t trebleSub() const { return model_ == AudioModel::M6320 ? 6 : 3; }
  uint8_t switchSub() const { return model_ == AudioModel::M6320 ? 7 : 5; }

  uint8_t address() const override { return kAddress; }
  void reset() override;
  void begin(bool read) override;
  bool write(uint8_t byte) override;
  uint8_t read() override;

  const State& state() const { return state_; }
  uint8_t reg(uint8_t sub) const { return state_.regs[sub & 0x0F]; }

 private:
  AudioModel model_;
  State state_;
  int pos_ = 0;
  uint8_t sub_ = 0;
};

class LevelDac : public I2cDevice {
 public:
  static constexpr uint8_t kAddress = 0x48;
  static constexpr unsigned kChannels = 6;
  struct State {
    std::array<uint8_t, kChannels> channels{};
    uint32_t writes = 0;
  };

  uint8_t address() const override { return kAddress; }
  void reset() override;
  void begin(bool read) override;
  bool write(uint8_t byte) override;
  uint8_t read() override { return 0xFF; }

  const State& state() const { return state_; }

 private:
  State state_;
  int pos_ = 0;
  uint8_t sub_ = 0;
};

}  // namespace stelo
