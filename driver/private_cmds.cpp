#include "board_io.h"
#include "board_ops.h"
#include "decoder.h"
#include "frame.h"
#include "overlay.h"
#include "pixelclock.h"
#include "platform/devhlp.h"
#include "profile.h"
#include "requests.h"
#include "services.h"
#include "settings.h"
#include "stelo/bytes.h"
#include "tuner.h"

using stelo::get16;
using stelo::get32;
using stelo::put16;
using stelo::put32;

namespace drv {

namespace {

enum : uint32_t {
  ESC_GET_OVERLAY = 0x45534301,
  ESC_SET_OVERLAY = 0x45534302,
  ESC_GET_SYNC_LOCK = 0x45534303,
  ESC_SET_SYNC_LOCK = 0x45534304,
  ESC_GET_GEOMETRY = 0x45534305,
  ESC_SET_GEOMETRY = 0x45534306,
  ESC_HARDWARE_INFO = 0x45534307,
  ESC_I2C = 0x45534308,
  ESC_REINITIALISE = 0x45534309,
  ESC_REGISTER = 0x4553430A,
  ESC_SET_CHROMA_KEY = 0x4553430B,
  ESC_GET_CHROMA_KEY = 0x4553430C,
  ESC_SET_TUNER = 0x4553430D,
  ESC_GET_TUNER = 0x4553430E,
  ESC_VARIABLE = 0x4553430F,
  ESC_READ_PALETTE = 0x45534310,
  ESC_REAPPLY_WINDOW = 0x45534311,
};

struct Command {
  uint32_t word;
  uint32_t recordSize;
  bool tunerOnly;
};
constexpr Command kCommands[] = {
    {ESC_GET_OVERLAY, 104, false},  {ESC_SET_OVERLAY, 104, false},   {ESC_GET_SYNC_LOCK, 18, false},
    {ESC_SET_SYNC_LOCK, 18, false}, {ESC_GET_GEOMETRY, 28, false},   {ESC_SET_GEOMETRY, 28, false},
    {ESC_HARDWARE_INFO, 16, false}, {ESC_I2C, 16, false},            {ESC_REINITIALISE, 0, false},
    {ESC_REGISTER, 8, false},       {ESC_SET_CHROMA_KEY, 30, false}, {ESC_GET_CHROMA_KEY, 30, false},
    {ESC_SET_TUNER, 20, true},      {ESC_GET_TUNER, 20, true},       {ESC_VARIABLE, 50, false},
    {ESC_READ_PALETTE, 10, false},  {ESC_REAPPLY_WINDOW, 0, false},
};

// The sync-lock block's reserved word: stored and returned, used by nothing.
uint16_t gSyncReserved = 1;

// The OverlayBlock's fields in order: a reference and whether it is 32 bits.
struct OverlayField {
  void* value;
  bool wide;
};
void OverlayFields(OverlayField* f) {
  AdapterSettings& s = *gSettings;
  BoardVariables& b = gBoard;
  OverlayField fields[26] = {
      {&b.ChromaRedLow, false},  {&b.ChromaRedHigh, false},  {&b.ChromaGreenLow, false},
      {&b.ChromaGreenHigh, false}, {&b.ChromaBlueLow, false}, {&b.ChromaBlueHigh, false},
      {&b.CropLeft, false},      {&b.CropTop, false},        {&b.CropRight, false},
      {&b.CropBottom, false},    {&s.HScale, false},         {&s.VScale, false},
      {&s.ChromaKeyFlag, false}, {&s.ColourKeyFlag, false},  {&s.ColourKey, true},
      {&s.NumColours, true},     {&s.InputFormat, false},    {&b.InterlaceVGA, false},
      {&b.VerticalInterpolation, false}, {&b.UniformFlag, false}, {&b.FilterSetting, false},
      {&b.QFactor, false},       {&b.QAuto, false},          {&b.Interleave, false},
      {&s.TunerRegion, true},    {&s.TunerFreq, true},
  };
  for (int i = 0; i < 26; ++i) f[i] = fields[i];
}

void GetOverlay(uint8_t* r) {
  OverlayField f[26];
  OverlayFields(f);
  for (int i = 0; i < 26; ++i)
    put32(r + 4 * i, f[i].wide ? *static_cast<uint32_t*>(f[i].value) : *static_cast<uint16_t*>(f[i].value));
}

void SetOverlay(const uint8_t* r) {
  OverlayField f[26];
  OverlayFields(f);
  for (int i = 0; i < 24; ++i) {  // the tuner's two fields are read-only here
    uint32_t v = get32(r + 4 * i);
    if (f[i].wide) *static_cast<uint32_t*>(f[i].value) = v;
    else *static_cast<uint16_t*>(f[i].value) = uint16_t(v);
  }
  AdapterSettings& s = *gSettings;
  LoadDecoderRegisters();
  // The decoder load selects the tuner input and turns its output on:
  // bring both back to the settings.
  SelectDecoderInput(s.VideoInput);
  SetDecoderOutput(s.Monitor);
  SetInterlace(gBoard.InterlaceVGA);
  SetInterpolation(gBoard.VerticalInterpolation);
  SetCropWindow(gBoard.CropLeft, gBoard.CropTop, gBoard.CropRight, gBoard.CropBottom);
  SetVideoWindow(s.XPosition, s.YPosition, s.windowWidth, s.windowHeight);
  SetColourKey(s.ColourKey);
  SetColourKeyEnable(s.ColourKeyFlag);
  SetChromaKeyEnable(s.ChromaKeyFlag);
}

void GetSyncLock(uint8_t* r) {
  put16(r + 0, gBoard.SLReg1);
  put16(r + 2, gBoard.SLReg2);
  put16(r + 4, 0);
  put16(r + 6, gBoard.SLDivider);
  put16(r + 8, gBoard.SLVCOGain);
  put16(r + 10, gBoard.SLPhDetGain);
  put16(r + 12, gBoard.SLPLLN1);
  put16(r + 14, gSyncReserved);
  put16(r + 16, gPllFlag);
}

void SetSyncLock(const uint8_t* r) {
  gBoard.SLReg1 = get16(r + 0);
  gBoard.SLReg2 = get16(r + 2);
  gBoard.SLDivider = get16(r + 6);
  gBoard.SLVCOGain = get16(r + 8);
  gBoard.SLPhDetGain = get16(r + 10);
  gBoard.SLPLLN1 = get16(r + 12);
  gSyncReserved = get16(r + 14);
  gPllFlag = get16(r + 16);
  uint16_t savedAuto = gBoard.SLAuto;
  gBoard.SLAuto = 0;
  ProgramSyncLock();
  gBoard.SLAuto = savedAuto;
}

// The VcaiConfig words in order.
uint16_t* GeometryField(int i) {
  AdapterSettings& s = *gSettings;
  BoardVariables& b = gBoard;
  uint16_t* f[14] = {&s.ScreenWidth, &s.ScreenHeight, &s.HScale,    &s.VScale,    &s.XOffset,
                     &s.YOffset,     &s.InputFormat,  &b.InterlaceVGA, &b.HSyncVGA, &b.VSyncVGA,
                     &b.SLAuto,      &b.SLDivider,    &b.SLVCOGain,  &b.SLPhDetGain};
  return f[i];
}

void PlaceForced() {
  const AdapterSettings& s = *gSettings;
  gForcedPlacement = 1;
  SetVideoWindow(s.XPosition, s.YPosition, s.windowWidth, s.windowHeight);
  gForcedPlacement = 0;
}

void SetGeometry(const uint8_t* r) {
  for (int i = 0; i < 14; ++i) *GeometryField(i) = get16(r + 2 * i);
  uint16_t savedQAuto = gBoard.QAuto;
  gBoard.QAuto = 0;
  LoadDecoderRegisters();
  SelectDecoderInput(gSettings->VideoInput);
  ProgramSyncLock();
  PlaceForced();
  gBoard.QAuto = savedQAuto;
}

void HardwareInfo(uint8_t* r) {
  put16(r + 0, isVanta() ? 7 : gBoard.TunerType);
  put16(r + 2, gClockSource);
  uint16_t clockIndex = gPixelClock == 24545400 ? 0 : gPixelClock == 27000000 ? 1 : gPixelClock == 29500000 ? 2 : 255;
  put16(r + 4, clockIndex);
  put16(r + 6, gPortBase);
  put16(r + 8, uint16_t(gMemoryAddress >> 8));
  put16(r + 10, uint16_t(gSettings->NumColours));
  put16(r + 12, gSettings->ScreenWidth);
  put16(r + 14, gSettings->ScreenHeight);
}

uint16_t I2cCommand(uint8_t* r) {
  uint16_t address = get16(r + 0);
  uint16_t wcount = get16(r + 2), rcount = get16(r + 8);
  uint32_t wfar = get32(r + 4), rfar = get32(r + 10);
  if (!wcount && !rcount) return ST_REFUSED;
  uint8_t* wbuf = nullptr;
  uint8_t* rbuf = nullptr;
  if (wcount) {
    if (!wfar || VerifyAccess(wfar, wcount, 0) != 0 || !(wbuf = cpu_far(wfar, wcount))) return ST_NOT_ACCESSIBLE;
  }
  if (rcount) {
    if (!(rbuf = VerifiedPacket(rfar, rcount))) return ST_NOT_ACCESSIBLE;
  }
  uint16_t error;
  if (wcount && rcount) error = I2cWriteRead(uint8_t(address), wcount, wbuf, rcount, rbuf);
  else if (wcount) error = I2cWrite(uint8_t(address), wcount, wbuf);
  else error = I2cRead(uint8_t(address), rcount, rbuf);
  put16(r + 14, error);
  return ST_DONE;
}

uint16_t RegisterCommand(uint8_t* r) {
  uint16_t space = get16(r + 0), op = get16(r + 2), index = get16(r + 4);
  if (space == 1 && op == 1) put16(r + 6, VpRead(index));
  else if (space == 1 && op == 2) VpWrite(index, get16(r + 6));
  else if (space == 2 && op == 1) put16(r + 6, ReadDecoderRegister(uint8_t(index)));
  else if (space == 2 && op == 2) WriteDecoderRegister(uint8_t(index), uint8_t(get16(r + 6)));
  else return ST_REFUSED;
  return ST_DONE;
}

void GetTuner(uint8_t* r) {
  const AdapterSettings& s = *gSettings;
  put32(r + 0, s.TunerRegion);
  put32(r + 4, s.TunerChannel);
  put32(r + 8, s.TunerFreq);
  put32(r + 12, s.TunerFineTune);
  put16(r + 16, s.TunerAFC);
  put16(r + 18, s.TunerPolarization);
}

void SetTuner(const uint8_t* r) {
  AdapterSettings& s = *gSettings;
  s.TunerRegion = get32(r + 0);
  s.TunerChannel = get32(r + 4);
  s.TunerFreq = get32(r + 8);
  s.TunerFineTune = get32(r + 12);
  s.TunerAFC = get16(r + 16);
  s.TunerPolarization = get16(r + 18);
  RetuneFromSettings();
}

uint16_t VariableCommand(uint8_t* r) {
  uint16_t flags = get16(r + 0);
  VariableTable table = get16(r + 2) == 0 ? VCA_VARIABLE_GENERIC : VCA_VARIABLE_BOARD;
  char* name = reinterpret_cast<char*>(r + 4);
  if (flags & 2) {
    if (!GetSettingVariableName(name, get16(r + 48), table)) return ST_REFUSED;
  }
  if (flags & 1) return SetSettingVariable(name, get32(r + 44), table) ? ST_DONE : ST_REFUSED;
  uint32_t value = 0;
  if (!GetSettingVariable(name, &value, table)) return ST_REFUSED;
  put32(r + 44, value);
  return ST_DONE;
}

uint16_t ReadPalette(uint8_t* r) {
  uint32_t count = get32(r + 0);
  if (count == 0) return ST_DONE;
  // The array must fit one segment.
  if (count > 0x4000) return ST_NOT_ACCESSIBLE;
  uint8_t* array = VerifiedPacket(get32(r + 4), count * 4);
  if (!array) return ST_NOT_ACCESSIBLE;
  uint16_t source = get16(r + 8);
  for (uint32_t i = 0; i < count; ++i)
    put32(array + 4 * i, source == 1 ? GetPaletteColour(uint16_t(i)) : ReadDacEntry(uint16_t(i)));
  return ST_DONE;
}

void ReapplyWindow() {
  SetCropWindow(gBoard.CropLeft, gBoard.CropTop, gBoard.CropRight, gBoard.CropBottom);
  uint16_t savedQAuto = gBoard.QAuto;
  gBoard.QAuto = 0;
  PlaceForced();
  gBoard.QAuto = savedQAuto;
}

}  // namespace

uint16_t HandlePrivateCommand(uint32_t dataFar, uint32_t paramFar) {
  uint8_t* head = VerifiedPacket(dataFar, 8);
  if (!head) return ST_NOT_ACCESSIBLE;
  uint32_t length = get32(head + 0), word = get32(head + 4);
  uint8_t* r = nullptr;
  if (length != 0 && !(r = VerifiedPacket(paramFar, length))) return ST_NOT_ACCESSIBLE;
  const Command* cmd = nullptr;
  for (const Command& c : kCommands)
    if (c.word == word && (!c.tunerOnly || kBoard.hasTuner)) cmd = &c;
  if (!cmd) return ST_UNSUPPORTED;
  if (cmd->recordSize > length) return ST_NOT_ACCESSIBLE;

  switch (word) {
    case ESC_GET_OVERLAY: GetOverlay(r); break;
    case ESC_SET_OVERLAY: SetOverlay(r); break;
    case ESC_GET_SYNC_LOCK: GetSyncLock(r); break;
    case ESC_SET_SYNC_LOCK: SetSyncLock(r); break;
    case ESC_GET_GEOMETRY:
      for (int i = 0; i < 14; ++i) put16(r + 2 * i, *GeometryField(i));
      break;
    case ESC_SET_GEOMETRY: SetGeometry(r); break;
    case ESC_HARDWARE_INFO: HardwareInfo(r); break;
    case ESC_I2C: return I2cCommand(r);
    case ESC_REINITIALISE: {
      uint16_t savedAuto = gBoard.SLAuto;
      gBoard.SLAuto = 1;
      ApplyAllSettings();
      gBoard.SLAuto = savedAuto;
      break;
    }
    case ESC_REGISTER: return RegisterCommand(r);
    case ESC_SET_CHROMA_KEY: {
      uint16_t rec[kChromaRecordWords];
      for (unsigned i = 0; i < kChromaRecordWords; ++i) rec[i] = get16(r + 2 * i);
      ApplyChromaKey(rec);
      break;
    }
    case ESC_GET_CHROMA_KEY: {
      uint16_t rec[kChromaRecordWords];
      ReadChromaKey(rec);
      for (unsigned i = 0; i < kChromaRecordWords; ++i) put16(r + 2 * i, rec[i]);
      break;
    }
    case ESC_SET_TUNER: SetTuner(r); break;
    case ESC_GET_TUNER: GetTuner(r); break;
    case ESC_VARIABLE: return VariableCommand(r);
    case ESC_READ_PALETTE: return ReadPalette(r);
    case ESC_REAPPLY_WINDOW: ReapplyWindow(); break;
  }
  return ST_DONE;
}

}  // namespace drv
