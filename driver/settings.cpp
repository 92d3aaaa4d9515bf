#include "settings.h"

#include <cstddef>

#include "platform/dos.h"
#include "profile.h"

namespace drv {

AdapterSettings gBuiltinSettings;
AdapterSettings* gSettings = &gBuiltinSettings;
BoardVariables gBoard;

namespace {

constexpr unsigned kMaxName = 22;

// One table row: the name (upper-cased in place at start-up), where the
// value lives, and how wide the field is. Only the five 32-bit variables
// move all 32 bits; a 16-bit value into a 32-bit field fills its low half.
struct VariableEntry {
  char name[kMaxName];
  void* value;
  uint8_t fieldBits;
  uint8_t moveBits;
};

#define GEN16(n) {#n, &gBuiltinSettings.n, 16, 16}
#define GEN32LOW(n) {#n, &gBuiltinSettings.n, 32, 16}
#define GEN32(n) {#n, &gBuiltinSettings.n, 32, 32}

VariableEntry GenericVariables[] = {
    GEN16(XPosition),     GEN16(YPosition),      GEN16(XOffset),       GEN16(YOffset),
    GEN16(ScreenWidth),   GEN16(ScreenHeight),   GEN16(HScale),        GEN16(VScale),
    GEN16(ScaleHoriz),    GEN16(ScaleVert),      GEN16(ZoomHoriz),     GEN16(ZoomVert),
    GEN16(VZoomFactor),   GEN16(VZoomTearPoint), GEN32(NumColours),    GEN16(FreezeStatus),
    GEN16(VideoInput),    GEN16(Brightness),     GEN16(Hue),           GEN16(Saturation),
    GEN16(Contrast),      GEN32(CaptureFormat),  GEN16(CaptureBPP),    GEN16(CaptureMask),
    GEN32LOW(Mute),       GEN32LOW(VolumeLeft),  GEN32LOW(VolumeRight), GEN32LOW(BassLeft),
    GEN32LOW(BassRight),  GEN32LOW(TrebleLeft),  GEN32LOW(TrebleRight), GEN16(Monitor),
    GEN32(ColourKey),     GEN16(ColourKeyFlag),  GEN16(ChromaKeyFlag), GEN16(InputFormat),
    GEN32LOW(TunerRegion), GEN32LOW(TunerChannel), GEN32(TunerFreq),   GEN32(TunerFineTune),
    GEN16(TunerAFC),      GEN16(TunerPolarization), GEN16(TunerMute),
    {"", nullptr, 0, 0},
};
static_assert(sizeof GenericVariables / sizeof GenericVariables[0] == 44);

#define BRD(n) {#n, &gBoard.n, 16, 16}

VariableEntry BoardVariableTable[] = {
    BRD(CropLeft),          BRD(CropTop),           BRD(CropRight),
    BRD(CropBottom),        BRD(HSyncVGA),          BRD(VSyncVGA),
    BRD(SyncVGAAuto),       BRD(InterlaceVGA),      BRD(ChromaRedLow),
    BRD(ChromaRedHigh),     BRD(ChromaGreenLow),    BRD(ChromaGreenHigh),
    BRD(ChromaBlueLow),     BRD(ChromaBlueHigh),    BRD(CaptureBrightness),
    BRD(CaptureHue),        BRD(CaptureSaturation), BRD(CaptureContrast),
    BRD(SubCarrierLo),      BRD(SubCarrierHi),      BRD(HDelay),
    BRD(SLAuto),            BRD(SLReg1),            BRD(SLReg2),
    BRD(SLDivider),         BRD(SLVCOGain),         BRD(SLPhDetGain),
    BRD(SLPLLN1),           BRD(QFactor),           BRD(QAuto),
    BRD(VerticalInterpolation), BRD(CaptureInterpolation), BRD(UniformFlag),
    BRD(FilterSetting),     BRD(Interleave),
    // VANTA$ has no tuner, so its table has no TunerType row.
    kBoard.hasTunerType ? VariableEntry BRD(TunerType) : VariableEntry BRD(ColourKeyFudge),
    kBoard.hasTunerType ? VariableEntry BRD(ColourKeyFudge) : VariableEntry BRD(VGAColour),
    kBoard.hasTunerType ? VariableEntry BRD(VGAColour) : VariableEntry{"", nullptr, 0, 0},
    {"", nullptr, 0, 0},
};

#undef GEN16
#undef GEN32LOW
#undef GEN32
#undef BRD

VariableEntry* table(VariableTable t) {
  return t == VCA_VARIABLE_GENERIC ? GenericVariables : BoardVariableTable;
}

// Compares a request's name, which need not be terminated within its
// buffer, with a row's name.
bool sameName(const char* request, const char* row) {
  for (unsigned i = 0; i < kNameBufferSize; ++i) {
    char r = i < kMaxName ? row[i] : 0;
    if (request[i] != r) return false;
    if (r == 0) return true;
  }
  return false;
}

VariableEntry* find(const char* name, VariableTable t) {
  if (!name) return nullptr;
  for (VariableEntry* e = table(t); e->value; ++e)
    if (sameName(name, e->name)) return e;
  return nullptr;
}

}  // namespace

unsigned VariableCount(VariableTable t) {
  unsigned n = 0;
  for (VariableEntry* e = table(t); e->value; ++e) ++n;
  return n;
}

namespace {

// The built-in start-up values; what the board profile gives differs
// between the builds.
constexpr AdapterSettings kDefaultSettings{
    .VideoInput = 2,
    .inputCount = 4,
    .frameRate = 15,
    .periodFlag = 0,
    .ScreenWidth = 640,
    .ScreenHeight = 480,
    .XPosition = 0,
    .YPosition = 0,
    .XOffset = 128,
    .YOffset = 128,
    .windowWidth = 100,
    .windowHeight = 100,
    .HScale = 138,
    .VScale = 117,
    .ScaleHoriz = 1,
    .ScaleVert = 1,
    .ZoomHoriz = 1,
    .ZoomVert = 1,
    .VZoomFactor = 0,
    .VZoomTearPoint = kBoard.vzoomTearPoint,
    .NumColours = 256,
    .ColourKey = 13,
    .Brightness = 128,
    .Hue = 128,
    .Saturation = 128,
    .Contrast = 128,
    .Mute = 0,
    .VolumeLeft = kBoard.volumeDefault,
    .VolumeRight = kBoard.volumeDefault,
    .BassLeft = 128,
    .BassRight = 128,
    .TrebleLeft = 128,
    .TrebleRight = 128,
    .CaptureFormat = 0x32323459,  // "Y422"
    .CaptureBPP = 16,
    .CaptureMask = 2,
    .FreezeStatus = 0,
    .InputFormat = 0,
    .Monitor = 1,
    .ColourKeyFlag = 1,
    .ChromaKeyFlag = 0,
    .TunerRegion = kBoard.tunerRegion,
    .TunerChannel = kBoard.tunerChannel,
    .TunerFreq = kBoard.tunerFreq,
    .TunerFineTune = 0,
    .TunerAFC = kBoard.tunerAfc,
    .TunerPolarization = 0,
    .TunerMute = 0,
};

constexpr BoardVariables kDefaultBoardVariables{
    .CropLeft = 30,
    .CropTop = 40,
    .CropRight = 800,
    .CropBottom = 640,
    .HSyncVGA = 0,
    .VSyncVGA = 1,
    .SyncVGAAuto = 0,
    .InterlaceVGA = 0,
    .ChromaRedLow = 15,
    .ChromaRedHigh = 63,
    .ChromaGreenLow = 255,
    .ChromaGreenHigh = 15,
    .ChromaBlueLow = 15,
    .ChromaBlueHigh = 63,
    .CaptureBrightness = 0,
    .CaptureHue = 0,
    .CaptureSaturation = 128,
    .CaptureContrast = 128,
    .SubCarrierLo = 0,
    .SubCarrierHi = 0,
    .HDelay = 0,
    .SLAuto = 1,
    .SLReg1 = 104,
    .SLReg2 = 12,
    .SLDivider = 0,
    .SLVCOGain = 0,
    .SLPhDetGain = 2,
    .SLPLLN1 = 2,
    .QFactor = 0,
    .QAuto = 1,
    .VerticalInterpolation = 0,
    .CaptureInterpolation = 13,
    .UniformFlag = 1,
    .FilterSetting = 3,
    .Interleave = 2,
    .TunerType = 255,
    .ColourKeyFudge = 144,
    .VGAColour = 0,
};

}  // namespace

void SetSettingsDefaults() {
  gBuiltinSettings = kDefaultSettings;
  gSettings = &gBuiltinSettings;
  gBoard = kDefaultBoardVariables;
}

void UpperCaseVariableNames(VariableTable t) {
  for (VariableEntry* e = table(t); e->value; ++e)
    for (char* c = e->name; *c; ++c)
      if (*c >= 'a' && *c <= 'z') *c = char(*c - 'a' + 'A');
}

int SetSettingVariable(const char* name, uint32_t value, VariableTable t) {
  VariableEntry* e = find(name, t);
  if (!e) return 0;
  if (e->fieldBits == 32 && e->moveBits == 32) {
    *static_cast<uint32_t*>(e->value) = value;
  } else if (e->fieldBits == 32) {
    uint32_t& f = *static_cast<uint32_t*>(e->value);
    f = (f & 0xFFFF0000u) | (value & 0xFFFF);
  } else {
    *static_cast<uint16_t*>(e->value) = uint16_t(value);
  }
  return 1;
}

int GetSettingVariable(const char* name, uint32_t* value, VariableTable t) {
  VariableEntry* e = find(name, t);
  if (!e) return 0;
  if (e->fieldBits == 32 && e->moveBits == 32) *value = *static_cast<uint32_t*>(e->value);
  else if (e->fieldBits == 32) *value = *static_cast<uint32_t*>(e->value) & 0xFFFF;
  else *value = *static_cast<uint16_t*>(e->value);
  return 1;
}

int GetSettingVariableName(char* name, unsigned index, VariableTable t) {
  if (index >= VariableCount(t)) return 0;
  const char* src = table(t)[index].name;
  unsigned i = 0;
  for (; i + 1 < kNameBufferSize && src[i]; ++i) name[i] = src[i];
  name[i] = 0;
  return 1;
}

// ---- The initialisation file --------------------------------------------------

namespace {

constexpr unsigned kLineBuffer = 300;  // 299 characters
constexpr unsigned kKeyBuffer = 50;    // 49 letters

// Reads one line into the buffer. A byte below 0x20 ends it; characters
// past the buffer's 299 are read and dropped, so an over-long line keeps its
// first 299 characters and the next line starts where it should. Returns 0
// at a read error or the end of the file (a last line with no terminator is
// lost), else 1.
int ReadInitLine(HFILE file, char* line) {
  unsigned n = 0;
  for (;;) {
    uint8_t c = 0;
    ULONG got = 0;
    if (DosRead(file, &c, 1, &got) != NO_ERROR || got == 0) return 0;
    if (c < 0x20) break;
    if (n < kLineBuffer - 1) line[n++] = char(c);
  }
  line[n] = 0;
  for (unsigned i = 0; i < n; ++i) {
    if (line[i] == ';' || line[i] == '[') {
      line[i] = 0;
      break;
    }
  }
  return 1;
}

// The leading letters, upper-cased; a key of more than 49 letters keeps its
// first 49 (and so matches no row).
void ExtractKey(const char* line, char* key) {
  unsigned n = 0;
  for (const char* p = line; *p; ++p) {
    char c = *p;
    bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!letter) break;
    if (n < kKeyBuffer - 1) key[n++] = (c >= 'a') ? char(c - 'a' + 'A') : c;
  }
  key[n] = 0;
}

uint32_t ExtractValue(const char* line) {
  const char* p = line;
  while (*p && !(*p >= '0' && *p <= '9')) {
    if (*p == ' ' || *p == '\r' || *p == '\n') return 0;
    ++p;
  }
  uint32_t v = 0;
  while (*p >= '0' && *p <= '9') v = v * 10 + uint32_t(*p++ - '0');  // wraps modulo 2^32
  return v;
}

}  // namespace

uint32_t ReadInitFile(const char* fileName) {
  HFILE file = 0;
  ULONG action = 0;
  // Read access is all the reader needs, so a read-only file is read too.
  APIRET rc = DosOpen(fileName, &file, &action, 0, FILE_NORMAL,
                      OPEN_ACTION_FAIL_IF_NEW | OPEN_ACTION_OPEN_IF_EXISTS,
                      OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, nullptr);
  if (rc != NO_ERROR) return rc;
  char line[kLineBuffer];
  char key[kKeyBuffer];
  while (ReadInitLine(file, line)) {
    ExtractKey(line, key);
    if (!key[0]) continue;
    uint32_t value = ExtractValue(line);
    if (!SetSettingVariable(key, value, VCA_VARIABLE_GENERIC))
      SetSettingVariable(key, value, VCA_VARIABLE_BOARD);
  }
  DosClose(file);
  return 0;
}

}  // namespace drv
