// The board's synthesised television tuner (serial-bus address 0xC0) and the
// broadcast it receives.
//
// The tuner takes four-byte writes in either order: a byte with bit 7 clear
// starts the divider (high, then low byte); a byte with bit 7 set is the
// control byte, followed by the band byte. Its one-byte status has bit 6 set
// while the tuned divider lands on a station of the broadcast.
//
// The broadcast is a list of stations, each a picture-carrier frequency in
// units of 10 kHz with a picture source. The tuner's local oscillator runs at
// divider x 62.5 kHz = carrier + the tuner's intermediate frequency, so a
// station is received on divider ((f + IF) x 16) / 100; the tuner locks within
// lockRange steps of it. With the one step of 62.5 kHz a tuning 30 kHz off a
// station still has its picture, one 400 kHz off has none.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/hw/framemem.h"
#include "host/hw/i2cbus.h"

namespace stelo {

struct Station {
  uint32_t frequency;  // 10 kHz units
  uint16_t picture;    // which picture the station sends (frame memory's pattern)
  bool teletext = true;
  std::shared_ptr<const StationFeed> feed = nullptr;  // pictures from a video file
};

struct Broadcast {
  std::vector<Station> stations;
  // A few UK stations and some of Western Europe's.
  static std::vector<Station> defaultStations();
};

// "59925,62325" -> stations; "59925:clip.y4m" gives the station the pictures
// of a video file (VideoClip); a relative file name that names no file is
// looked for in searchDir too, when one is given. False (and out untouched)
// on a malformed list or a file that cannot be read, with the reason in
// *error.
bool parseStationList(const std::string& text, std::vector<Station>& out,
                      std::string* error = nullptr, const std::string& searchDir = {});

class Tuner : public I2cDevice {
 public:
  static constexpr uint8_t kAddress = 0xC0;
  enum : uint8_t { STATUS_LOCK = 0x40 };

  struct State {
    uint16_t divider = 0;
    uint8_t control = 0;
    uint8_t band = 0;
    uint32_t tunings = 0;  // completed divider writes
  };

  explicit Tuner(const Broadcast* broadcast) : broadcast_(broadcast) {}
  uint8_t address() const override { return kAddress; }
  void reset() override;
  void begin(bool read) override;
  bool write(uint8_t byte) override;
  uint8_t read() override;

  const State& state() const { return state_; }
  // The station the tuned divider lands on, or null.
  const Station* station() const;
  bool locked() const { return station() != nullptr; }

  // Properties.
  uint32_t intermediateFrequency = 3890;  // 10 kHz units
  uint16_t lockRange = 1;                 // divider steps either side of a station

 private:
  const Broadcast* broadcast_;
  State state_;
  int pos_ = 0;        // byte position within the current write
  bool control_ = false;
  uint8_t hi_ = 0;
};

}  // namespace stelo
