// What tells the three builds of the notebook apart. One source builds
// VANTANB, SOLSTNB and CORVONB; each build target selects its profile once,
// here.
#pragma once
#include <cstdint>

namespace nb {

enum class Build { Vantanb, Solstnb, Corvonb };

// Source page rows; an empty name ends a table.
struct InputRow {
  char name[32];
  int16_t input;
  int16_t tuner;
};
struct FormatRow {
  char name[32];
  int16_t format;
};
static_assert(sizeof(InputRow) == 36 && sizeof(FormatRow) == 34);

struct BoardTraits {
  Build build;
  const char* module;            // "VANTANB"
  uint16_t version;              // CfgDllVersionQuery
  const char* word;              // board word: device open, driver name
  const char* prefix;            // board prefix in the instance, 11 characters
  const char* iniWord;           // initialisation-file word
  const char* ownModule;         // under MMBASE
  const char* firstExtension;
  const char* extensionPattern;
  const char* majorTab;
  const char* profileFile;
  const char* helpFile;          // string 2020
  int setupLayout;
  bool importsBoardInfo;         // _VcaiBt812Set and _VcaiInfoGet
  bool corvoPages;               // the Corvo page variants
  InputRow inputs[8];
  FormatRow formats[10];
};

inline constexpr BoardTraits kVantanb{
    Build::Vantanb, "VANTANB", 0x0103, "VANTA", "VANTA      ", "vanta", "\\DLL\\VANTANB.DLL",
    "VANTANBa.dll", "\\DLL\\VANTANB%c.DLL", "Vantanb", "VANTANB.PRO", "VANTANB.HLP", 140, true, false,
    {{"Ext 1", 0, 0}, {"Ext 2", 1, 0}, {"SVHS", 3, 0}, {"Testcard", 4, 0}, {"", 0, 0}},
    {{"PAL BGHI", 0}, {"NTSC M", 1}, {"SECAM", 2}, {"PAL M", 3}, {"PAL N", 4}, {"NTSC 443", 5},
     {"External Src", 6}, {"", 0}}};

inline constexpr BoardTraits kSolstnb{
    Build::Solstnb, "SOLSTNB", 0x0305, "SOLST", "SOLST      ", "solst", "\\DLL\\SOLSTNB.DLL",
    "SOLSTNBa.dll", "\\DLL\\SOLSTNB%c.DLL", "Solstnb", "SOLSTNB.PRO", "SOLSTNB.HLP", 120, true, false,
    {{"Ext 1", 0, 0}, {"Ext 2", 1, 0}, {"TV Tuner", 2, 1}, {"SVHS", 3, 0}, {"Testcard", 4, 0}, {"", 0, 0}},
    {{"PAL BGHI", 0}, {"NTSC M", 1}, {"SECAM", 2}, {"PAL M", 3}, {"PAL N", 4}, {"NTSC 443", 5},
     {"External Src", 6}, {"", 0}}};

inline constexpr BoardTraits kCorvonb{
    Build::Corvonb, "CORVONB", 0x0104, "CORVO", "CORVO      ", "corvo", "\\DLL\\CORVONB.DLL",
    "CORVONBa.dll", "\\DLL\\CORVONB%c.DLL", "Corvonb", "CORVONB.PRO", "CORVONB.HLP", 100, false, true,
    {{"Ext 1", 0, 0}, {"Ext 2", 1, 0}, {"TV Tuner", 2, 1}, {"", 0, 0}},
    {{"PAL BGHI - Europe", 0}, {"PAL N - USA", 1}, {"SECAM", 2}, {"PAL M", 3}, {"PAL 443", 4},
     {"NTSC M", 5}, {"NTSC 443", 6}, {"Black & White", 7}, {"", 0}}};

#if defined(NOTEBOOK_BUILD_SOLSTNB)
inline constexpr const BoardTraits& kBoard = kSolstnb;
#elif defined(NOTEBOOK_BUILD_CORVONB)
inline constexpr const BoardTraits& kBoard = kCorvonb;
#else
inline constexpr const BoardTraits& kBoard = kVantanb;
#endif

}  // namespace nb
