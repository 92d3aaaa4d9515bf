// What tells the two board builds apart. One source builds SOLST$ (with tuner
// and teletext decoder) and VANTA$ (without); each build target selects its
// profile once, here.
#pragma once
#include <cstdint>

namespace drv {

enum class BoardKind { Solstrand, Vanta };

struct BoardProfile {
  BoardKind board;
  const char* description;   // 29 characters, NUL-padded to 30
  const char* manufacturer;
  const char* version;       // 9 characters, NUL-padded to 10
  const char* deviceName;    // "SOLST 1$"
  const char* iniName;       // built-in initialisation file name
  uint16_t vzoomTearPoint;   // start-up value and the value a 0 becomes
  uint32_t volumeDefault;    // start-up and -2 default of both volumes
  uint32_t tunerRegion, tunerChannel, tunerFreq;
  uint16_t tunerAfc;
  bool hasTuner;             // tuner and teletext operations are real
  bool hasTunerType;         // the TunerType board variable exists
};

inline constexpr BoardProfile kSolstrandProfile{
    .board = BoardKind::Solstrand,
    .description = "ZephTV - Solstrand VCA       ",
    .manufacturer = "Tolvarine Signal Devices Inc.",
    .version = "3.001C   ",
    .deviceName = "SOLST 1$",
    .iniName = "SOLST 1.INI",
    .vzoomTearPoint = 464,
    .volumeDefault = 176,
    .tunerRegion = 2,
    .tunerChannel = 37,
    .tunerFreq = 59925,
    .tunerAfc = 1,
    .hasTuner = true,
    .hasTunerType = true,
};

inline constexpr BoardProfile kVantaProfile{
    .board = BoardKind::Vanta,
    .description = "ZephTV - Vanta VCA           ",
    .manufacturer = "Tolvarine Signal Devices Inc.",
    .version = "3.001A   ",
    .deviceName = "VANTA 1$",
    .iniName = "VANTA1.INI",
    .vzoomTearPoint = 512,
    .volumeDefault = 128,
    .tunerRegion = 0,
    .tunerChannel = 0,
    .tunerFreq = 0,
    .tunerAfc = 0,
    .hasTuner = false,
    .hasTunerType = false,
};

#if defined(DRIVER_BUILD_VANTA)
inline constexpr const BoardProfile& kBoard = kVantaProfile;
#else
inline constexpr const BoardProfile& kBoard = kSolstrandProfile;
#endif

inline constexpr bool isVanta() { return kBoard.board == BoardKind::Vanta; }

}  // namespace drv
