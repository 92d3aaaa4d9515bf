/*
 * Brings the driver up from the kernel's init packet. InitDriver stores the service entry point,
 * sets defaults, prints the banner, applies the argument text and the initialisation file, and
 * probes for the board. It then reports the segment ends and takes selectors, the interrupt level
 * and the memory window from the kernel. A failure after the arguments are read goes through
 * FailInstall, which gives back what was taken so far. Options are kept in the globals below,
 * adjustable variables in the settings record.
 */
#include <cstring>

#include "decoder.h"
#include "frame.h"
#include "platform/devhlp.h"
#include "platform/dos.h"
#include "profile.h"
#include "services.h"
#include "settings.h"
#include "stelo/bytes.h"

namespace drv {

uint16_t gDeviceNumber = 1;
uint16_t gInterruptLevel = 0;
uint16_t gPortBase = 0x500;
uint16_t gDmaChannel = 0;
uint32_t gMemoryAddress = 0x000B8000;
char gIniName[kIniNameSize];
char gDriverText[kDriverTextSize];
uint16_t gForceInstall = 0;
uint16_t gHardwarePresent = 0;
uint16_t gFlatSelector = 0x0280;
uint16_t gHeaderSelector = 0;
uint32_t gBoardWindow = 0;
uint32_t gInfoSeg = 0;

namespace {

// AdapterInfo: printed as the banner. The six references to the start-up
// parameters are near pointers in the data segment; they are kept here as
// offsets of nothing in particular, since the parser stores by name.
struct AdapterInfo {
  uint32_t size;
  uint8_t description[30];
  uint8_t manufacturer[30];
  uint8_t version[10];
};
AdapterInfo gAdapterInfo;

const char* const HelpLines[] = {
    "Valid Parameter Settings are :-",
    "/M=xxxxx     - Memory address",
    "/I=xx        - Hardware Interrupt number",
    "/P=xxx       - IO Port Base address",
    "/N=x         - Device Number",
    "/D=x         - DMA channel",
    "/F=file_name - INItialization file name",
    "/X or /X1    - Force install, access hardware if present",
    "/X2          - Force install, access hardware even if not present",
};

uint16_t gIrqSet = 0;  // the level SetIRQ accepted, to give back on a failure

void Print(const char* text, unsigned length) { DosPutMessage(1, length, text); }
void Print(const char* text) { Print(text, unsigned(std::strlen(text))); }
void PrintLine(const char* text) {
  Print(text);
  Print("\r\n", 2);
}

void ShowParameterHelp() {
  for (const char* line : HelpLines) {
    PrintLine(line);
    Print(" ===> ");
  }
}

void WaitForEnter() {
  if (gStartupFlag != 1) return;
  PrintLine("Hit enter key to continue.");
  char keys[2];
  ULONG got = 0;
  DosRead(0, keys, 2, &got);
}

// Gives back what start-up took from the kernel before a failure.
void ReleaseStartupResources() {
  // Zero marks a resource that was not taken; clearing each one after its release makes a second
  // call do nothing.
  if (gIrqSet) {
    UnSetIRQ(gIrqSet);
    gIrqSet = 0;
  }
  if (gHeaderSelector) {
    FreeGDTSelector(gHeaderSelector);
    gHeaderSelector = 0;
  }
  if (gBoardWindow) {
    FreeGDTSelector(FAR_SEL(gBoardWindow));
    gBoardWindow = 0;
  }
}

// Returns ST_DONE even though it failed: the zero code and data ends are what tell the OS/2 kernel
// not to keep the driver. They must overwrite the limits InitDriver may already have stored in the
// packet.
uint16_t FailInstall(const char* message, bool withHelp) {
  PrintLine("not installed");
  Print(" ===> ");
  PrintLine(message);
  if (withHelp) ShowParameterHelp();
  PrintLine("Hit enter key to continue ");
  char key;
  ULONG got = 0;
  DosRead(0, &key, 1, &got);
  ReleaseStartupResources();
  if (uint8_t* p = cpu_far(gCurrentPacket, RP_INIT_SIZE)) {
    stelo::put16(p + RP_INIT_CODE_END, 0);
    stelo::put16(p + RP_INIT_DATA_END, 0);
  }
  return ST_DONE;
}

bool isHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Parses a hexadecimal value; "0" is passed over with everything else up to
// the first other digit, so /I=0 /P=300 reads 0x300 for /I.
uint32_t ParseHexNumber(const char* text) {
  // For "=5E0 /X" the skip passes the equals sign, the digits give 0x5E0 and the blank ends the
  // value. Text without a digit other than 0 gives 0.
  const char* p = text;
  while (*p && !(isHexDigit(*p) && *p != '0')) ++p;
  uint32_t v = 0;
  while (*p && isHexDigit(*p)) {
    char c = *p++;
    v = v * 16 + uint32_t(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
  }
  return v;
}

// Skips the equals sign and whatever else cannot start a name. A quoted name runs to the next
// quote of either kind and may hold blanks, so ="MY FILE.INI" gives MY FILE.INI; an unquoted one
// ends at a blank or tab. If no name is found the target becomes empty, replacing its default.
void CopyFileName(char* target, unsigned size, const char* text) {
  const char* p = text;
  bool quoted = false;
  for (; *p; ++p) {
    char c = *p;
    if (c == '"' || c == '\'') {
      quoted = true;
      ++p;
      break;
    }
    if ((c >= '1' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '\\' ||
        c == '$' || c == '-')
      break;
  }
  unsigned n = 0;
  for (; *p; ++p) {
    char c = *p;
    if (c == '\r' || c == '\n') break;
    if (quoted ? (c == '"' || c == '\'') : (c == ' ' || c == '\t')) break;
    if (n < size - 1) target[n++] = c;  // a longer name keeps what fits
  }
  target[n] = 0;
}

void PrintRestOfLine(const char* text) {
  for (const char* p = text; *p; ++p) Print(p, 1);
}

void ParseArguments(const char* text) {
  size_t length = std::strlen(text);
  size_t i = 0;
  while (i < length) {
    char c = text[i];
    if (c != '/' && c != '-') {
      ++i;
      continue;
    }
    // The option letter; an option mark at the very end has none.
    if (i + 1 >= length) break;
    char letter = text[i + 1];
    if (letter >= 'a' && letter <= 'z') letter = char(letter - 'a' + 'A');
    const char* value = text + i + 2;
    switch (letter) {
      case 'D': gDmaChannel = uint16_t(ParseHexNumber(value)); break;
      case 'I': gInterruptLevel = uint16_t(ParseHexNumber(value)); break;
      case 'M': gMemoryAddress = ParseHexNumber(value); break;
      case 'N': gDeviceNumber = uint16_t(ParseHexNumber(value)); break;
      case 'P': gPortBase = uint16_t(ParseHexNumber(value)); break;
      case 'F': CopyFileName(gIniName, kIniNameSize, value); break;
      case 'T': CopyFileName(gDriverText, kDriverTextSize, value); break;
      // The character after X is at worst the terminator, because i + 1 < length was checked.
      // Moving on by two lands on it, and the 2 of /X2 is then passed over as ordinary text.
      case 'X':
        gForceInstall = 1;
        if (text[i + 2] == '2') gHardwarePresent = 1;
        i += 2;
        continue;
      default:
        Print(" ===> ");
        Print("Unknown parameter /");
        PrintRestOfLine(text + i + 1);
        Print("\r\n", 2);
        ShowParameterHelp();
        WaitForEnter();
        i += 2;
        continue;
    }
    // The scan goes on two characters after the letter (but never past the end).
    i = i + 3 <= length ? i + 3 : length;
  }
}

// Runs after the arguments and again after the initialisation file, because the file can overwrite
// any setting that has a table row. CaptureFormat and VZoomFactor are forced, so the file cannot
// change them. The port mask clears, among others, the low five bits: 0x51F becomes 0x500.
int CheckSettings() {
  AdapterSettings& s = *gSettings;
  gPortBase &= 0x5E0;
  s.CaptureFormat = 0x32323459;
  if (s.NumColours <= 256 && s.ColourKey > 256) s.ColourKey = 13;
  if (s.VZoomTearPoint == 0) s.VZoomTearPoint = kBoard.vzoomTearPoint;
  s.VZoomFactor = 0;
  if (s.CaptureMask != 1 && s.CaptureMask != 2) s.CaptureMask = 2;
  return 1;
}

// Steps by 8, the size of a descriptor, and takes the first selector that passes the tests; if
// none does, 0x280 is assumed. The stream code reaches its buffers through the result.
uint16_t FindFlatSelector() {
  for (uint16_t sel = 0x68; sel <= 0x278; sel = uint16_t(sel + 8)) {
    uint8_t access = 0;
    uint32_t a = 0, b = 0;
    if (GetDescInfo(sel, &access, &a, &b) != 0) continue;
    if (a == 0 && b == 0 && !(access & 0x08) && (access & 0x12)) return sel;
  }
  return 0x280;
}

}  // namespace

void SetStartupDefaults() {
  gDeviceNumber = 1;
  gInterruptLevel = 0;
  gPortBase = 0x500;
  gDmaChannel = 0;
  gMemoryAddress = 0x000B8000;
  std::memset(gIniName, 0, sizeof gIniName);
  std::strcpy(gIniName, kBoard.iniName);
  std::memset(gDriverText, 0, sizeof gDriverText);
  std::strcpy(gDriverText, "Generic Video Capture Driver");
  gForceInstall = 0;
  gHardwarePresent = 0;
  std::memcpy(gDataSegment + DH_NAME, kBoard.deviceName, 8);
  gAdapterInfo.size = 86;
  stelo::putText(gAdapterInfo.description, 30, kBoard.description);
  stelo::putText(gAdapterInfo.manufacturer, 30, kBoard.manufacturer);
  stelo::putText(gAdapterInfo.version, 10, kBoard.version);
  SetSettingsDefaults();
  // This calls a driver service, so gDevHlp must already be set.
  gFlatSelector = FindFlatSelector();
}

// The arguments come first because /F names the file to read. The table names must be upper-cased
// before the file is read, because its keys are upper-cased before the lookup. The result of
// ReadInitFile is ignored: if the file cannot be opened, the built-in values stand.
void ReadStartupSettings(const char* args) {
  ParseArguments(args);
  CheckSettings();
  UpperCaseVariableNames(VCA_VARIABLE_GENERIC);
  UpperCaseVariableNames(VCA_VARIABLE_BOARD);
  ReadInitFile(gIniName);
  CheckSettings();
}

namespace {

uint16_t TestForHardware() { return ProbeDecoder(); }

int MapBoardMemory() {
  if (gMemoryAddress == 0) return 1;
  uint16_t sel = 0;
  if (AllocGDTSelector(&sel) != 0) return 0;
  // The selector is not yet in gBoardWindow, where ReleaseStartupResources would find it, so a
  // failure has to free it here.
  if (PhysToGDTSelector(gMemoryAddress, 0x8000, sel) != 0) {
    FreeGDTSelector(sel);
    return 0;
  }
  gBoardWindow = MAKE_FAR(sel, 0);
  return 1;
}

}  // namespace

uint16_t InitDriver(uint32_t packetFar) {
  uint8_t* p = cpu_far(packetFar, RP_INIT_SIZE);
  if (!p) return ST_DONE;
  gDevHlp = stelo::get32(p + RP_INIT_DEVHLP);
  uint32_t argsFar = stelo::get32(p + RP_INIT_ARGS);
  gSettings = &gBuiltinSettings;
  gIrqSet = 0;
  gHeaderSelector = 0;
  gBoardWindow = 0;

  SetStartupDefaults();

  Print(reinterpret_cast<const char*>(gAdapterInfo.manufacturer), 30);
  Print("\r\n", 2);
  Print(reinterpret_cast<const char*>(gAdapterInfo.description), 30);
  Print("\r\n", 2);
  Print("Version ");
  Print(reinterpret_cast<const char*>(gAdapterInfo.version), 10);

  // The argument text ends at its NUL or at its selector's limit, whichever
  // comes first.
  char args[512];
  unsigned n = 0;
  for (; n + 1 < sizeof args; ++n) {
    uint8_t* c = cpu_far(argsFar + n, 1);
    if (!c || !*c) break;
    args[n] = char(*c);
  }
  args[n] = 0;
  ReadStartupSettings(args);

  // /X2 has already set the flag and so skips the probe; otherwise the flag is 1 while the probe
  // runs and then takes its result. /X and /X1 keep the probe but install even if it finds
  // nothing.
  if (gHardwarePresent == 0) {
    gHardwarePresent = 1;
    gHardwarePresent = TestForHardware();
  }
  if (gForceInstall == 0 && gHardwarePresent == 0)
    return FailInstall("TV Hardware not present", true);
  if (gDeviceNumber < 1 || gDeviceNumber > 8)
    return FailInstall("Device id out of range 1 - 8", true);
  gDataSegment[DH_NAME + 6] = uint8_t('0' + gDeviceNumber);

  uint32_t codeLimit = 0, dataLimit = 0;
  if (!cpu_lsl(cpu_cs(), &codeLimit) || !cpu_lsl(cpu_ds(), &dataLimit))
    return FailInstall("Could not set up segment limits for driver", false);
  if ((p = cpu_far(packetFar, RP_INIT_SIZE))) {
    stelo::put16(p + RP_INIT_CODE_END, uint16_t(codeLimit));
    stelo::put16(p + RP_INIT_DATA_END, uint16_t(dataLimit));
  }

  if (gMemoryAddress != 0 && AllocGDTSelector(&gHeaderSelector) != 0) {
    gHeaderSelector = 0;
    return FailInstall("Could not map memory on to the video board", false);
  }

  uint16_t infoSel = 0, localSel = 0;
  DosGetInfoSeg(&infoSel, &localSel);
  gInfoSeg = MAKE_FAR(infoSel, 0);

  if (gInterruptLevel != 0) {
    if (SetIRQ(gInterruptLevel, kInterruptOffset, 0) != 0)
      return FailInstall("Could not allocate interrupt vector", true);
    // Recorded only after SetIRQ succeeds, so that a later failure gives back a level the driver
    // really holds.
    gIrqSet = gInterruptLevel;
  }
  if (!MapBoardMemory()) return FailInstall("Hardware specific error", true);

  PrintLine("Initialization successful");
  return ST_DONE;
}

}  // namespace drv
