// What tells the three builds of the notebook apart. One source builds
// VANTANB, SOLSTNB and CORVONB; each build target selects its profile once,
// here.
#pragma once
#include <cstdint>

namespace nb {

// Names the selected build inside BoardTraits. The preprocessor block at the end of the file binds
// kBoard to one of three constant profiles, and exports.cpp and framework.cpp read the fields of
// kBoard instead of testing macros themselves.
enum class Build { Vantanb, Solstnb, Corvonb };

// Source page rows; an empty name ends a table.
struct InputRow {
  // Holds at most 31 characters, because the terminating NUL must fit as well.
  char name[32];
  // The number need not equal the row's position: "SVHS" is row 2 in kVantanb but carries input 3.
  int16_t input;
  int16_t tuner;
};
struct FormatRow {
  char name[32];
  // The numbering belongs to the build: "NTSC M" is 1 in kVantanb and 5 in kCorvonb, so a format
  // number means nothing without its table.
  int16_t format;
};
// Pins the rows to 32 + 2 + 2 and 32 + 2 bytes with no padding; adding or widening a field stops
// the build here.
static_assert(sizeof(InputRow) == 36 && sizeof(FormatRow) == 34);

struct BoardTraits {
  Build build;
  const char* module;            // "VANTANB"
  uint16_t version;              // CfgDllVersionQuery
  const char* word;              // board word: device open, driver name
  // Copied into the instance before the device lookup. FindCaptureDevice compares its first six
  // characters, so the space after the five-letter word is part of the match.
  const char* prefix;            // board prefix in the instance, 11 characters
  const char* iniWord;           // initialisation-file word
  // Appended directly to the base path, hence the leading backslash.
  const char* ownModule;         // under MMBASE
  // A bare file name, because it is looked up inside the DLL directory. It must name the same
  // library that extensionPattern yields for the letter a.
  const char* firstExtension;
  // Used as a printf format with one character argument, so it must contain exactly one %c and no
  // other conversion.
  const char* extensionPattern;
  const char* majorTab;
  const char* profileFile;
  const char* helpFile;          // string 2020
  int setupLayout;
  bool importsBoardInfo;         // _VcaiBt812Set and _VcaiInfoGet
  // Read at compile time in framework.cpp to choose control ids and the VGA page procedure.
  bool corvoPages;               // the Corvo page variants
  // Room for seven rows and the empty one that ends the table; elements left out of an initialiser
  // are zero and so also read as an end.
  InputRow inputs[8];
  // Room for nine rows and the end row; kCorvonb, the longest table, uses eight and the end row.
  FormatRow formats[10];
};

inline constexpr BoardTraits kVantanb{
    .build = Build::Vantanb,
    .module = "VANTANB",
    .version = 0x0103,
    .word = "VANTA",
    .prefix = "VANTA      ",
    .iniWord = "vanta",
    .ownModule = "\\DLL\\VANTANB.DLL",
    .firstExtension = "VANTANBa.dll",
    .extensionPattern = "\\DLL\\VANTANB%c.DLL",
    .majorTab = "Vantanb",
    .profileFile = "VANTANB.PRO",
    .helpFile = "VANTANB.HLP",
    .setupLayout = 140,
    .importsBoardInfo = true,
    .corvoPages = false,
    .inputs =
        {
            {.name = "Ext 1", .input = 0, .tuner = 0},
            {.name = "Ext 2", .input = 1, .tuner = 0},
            {.name = "SVHS", .input = 3, .tuner = 0},
            {.name = "Testcard", .input = 4, .tuner = 0},
            {.name = "", .input = 0, .tuner = 0},
        },
    .formats =
        {
            {.name = "PAL BGHI", .format = 0},
            {.name = "NTSC M", .format = 1},
            {.name = "SECAM", .format = 2},
            {.name = "PAL M", .format = 3},
            {.name = "PAL N", .format = 4},
            {.name = "NTSC 443", .format = 5},
            {.name = "External Src", .format = 6},
            {.name = "", .format = 0},
        },
};

// Differs from kVantanb in its tables by the "TV Tuner" row, input 2, which is marked with tuner
// 1.
inline constexpr BoardTraits kSolstnb{
    .build = Build::Solstnb,
    .module = "SOLSTNB",
    .version = 0x0305,
    .word = "SOLST",
    .prefix = "SOLST      ",
    .iniWord = "solst",
    .ownModule = "\\DLL\\SOLSTNB.DLL",
    .firstExtension = "SOLSTNBa.dll",
    .extensionPattern = "\\DLL\\SOLSTNB%c.DLL",
    .majorTab = "Solstnb",
    .profileFile = "SOLSTNB.PRO",
    .helpFile = "SOLSTNB.HLP",
    .setupLayout = 120,
    .importsBoardInfo = true,
    .corvoPages = false,
    .inputs =
        {
            {.name = "Ext 1", .input = 0, .tuner = 0},
            {.name = "Ext 2", .input = 1, .tuner = 0},
            {.name = "TV Tuner", .input = 2, .tuner = 1},
            {.name = "SVHS", .input = 3, .tuner = 0},
            {.name = "Testcard", .input = 4, .tuner = 0},
            {.name = "", .input = 0, .tuner = 0},
        },
    .formats =
        {
            {.name = "PAL BGHI", .format = 0},
            {.name = "NTSC M", .format = 1},
            {.name = "SECAM", .format = 2},
            {.name = "PAL M", .format = 3},
            {.name = "PAL N", .format = 4},
            {.name = "NTSC 443", .format = 5},
            {.name = "External Src", .format = 6},
            {.name = "", .format = 0},
        },
};

// The format list has its own order and numbers, so rows cannot be copied from the other two
// profiles without renumbering them.
inline constexpr BoardTraits kCorvonb{
    .build = Build::Corvonb,
    .module = "CORVONB",
    .version = 0x0104,
    .word = "CORVO",
    .prefix = "CORVO      ",
    .iniWord = "corvo",
    .ownModule = "\\DLL\\CORVONB.DLL",
    .firstExtension = "CORVONBa.dll",
    .extensionPattern = "\\DLL\\CORVONB%c.DLL",
    .majorTab = "Corvonb",
    .profileFile = "CORVONB.PRO",
    .helpFile = "CORVONB.HLP",
    .setupLayout = 100,
    .importsBoardInfo = false,
    .corvoPages = true,
    .inputs =
        {
            {.name = "Ext 1", .input = 0, .tuner = 0},
            {.name = "Ext 2", .input = 1, .tuner = 0},
            {.name = "TV Tuner", .input = 2, .tuner = 1},
            {.name = "", .input = 0, .tuner = 0},
        },
    .formats =
        {
            {.name = "PAL BGHI - Europe", .format = 0},
            {.name = "PAL N - USA", .format = 1},
            {.name = "SECAM", .format = 2},
            {.name = "PAL M", .format = 3},
            {.name = "PAL 443", .format = 4},
            {.name = "NTSC M", .format = 5},
            {.name = "NTSC 443", .format = 6},
            {.name = "Black & White", .format = 7},
            {.name = "", .format = 0},
        },
};

#if defined(NOTEBOOK_BUILD_SOLSTNB)
inline constexpr const BoardTraits& kBoard = kSolstnb;
#elif defined(NOTEBOOK_BUILD_CORVONB)
inline constexpr const BoardTraits& kBoard = kCorvonb;
#else
// The fallback when neither macro is defined. The reference is constexpr, so fields of kBoard can
// be used in constant expressions.
inline constexpr const BoardTraits& kBoard = kVantanb;
#endif

}  // namespace nb
