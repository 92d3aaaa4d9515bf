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
    BoardKind::Solstrand,
    "ZephTV - Solstrand VCA       ",
    "Tolvarine Signal Devices Inc.",
    "3.001C   ",
    "SOLST 1$",
    "SOLST 1.INI",
    464,
    176,
    2, 37, 59925,
    1,
    true,
    true,
};

inline constexpr BoardProfile kVantaProfile{
    BoardKind::Vanta,
    "ZephTV - Vanta VCA           ",
    "Tolvarine Signal Devices Inc.",
    "3.001A   ",
    "VANTA 1$",
    "VANTA1.INI",
    512,
    128,
    0, 0, 0,
    0,
    false,
    false,
};

#if defined(DRIVER_BUILD_VANTA)
inline constexpr const BoardProfile& kBoard = kVantaProfile;
#else
inline constexpr const BoardProfile& kBoard = kSolstrandProfile;
#endif

inline constexpr bool isVanta() { return kBoard.board == BoardKind::Vanta; }

}  // namespace drv
