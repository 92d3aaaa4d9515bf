/*
 * Carries out the driver's private commands, which read or change overlay, sync-lock, geometry,
 * tuner and chroma-key state and reach registers, the I2C bus, named variables and the palette.
 * HandlePrivateCommand verifies the header and the parameter record, finds the command in
 * kCommands, checks the record's length and only then calls the handler, so handlers use the
 * record pointer without checking it again. Most set handlers first load the record into gSettings
 * and gBoard through field bindings, then call the hardware routines, which work from that shared
 * state. Several override SLAuto, QAuto or gForcedPlacement for one operation and put them back
 * afterwards.
 */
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

// One accepted command. recordSize is the least length the caller must pass, longer records being
// accepted; 0 means the handler never touches the record, which may then be null. A tunerOnly
// command is unsupported on a board without a tuner.
struct Command {
  uint32_t word;
  uint32_t recordSize;
  bool tunerOnly;
};
constexpr Command kCommands[] = {
    {VCA_ESC_GET_OVERLAY, VCA_OVERLAY_RECORD_SIZE, false},
    {VCA_ESC_SET_OVERLAY, VCA_OVERLAY_RECORD_SIZE, false},
    {VCA_ESC_GET_SYNC_LOCK, VCA_SYNC_LOCK_RECORD_SIZE, false},
    {VCA_ESC_SET_SYNC_LOCK, VCA_SYNC_LOCK_RECORD_SIZE, false},
    {VCA_ESC_GET_GEOMETRY, VCA_GEOMETRY_RECORD_SIZE, false},
    {VCA_ESC_SET_GEOMETRY, VCA_GEOMETRY_RECORD_SIZE, false},
    {VCA_ESC_HARDWARE_INFO, VCA_HARDWARE_INFO_SIZE, false},
    {VCA_ESC_I2C, VCA_I2C_RECORD_SIZE, false},
    {VCA_ESC_REINITIALISE, 0, false},
    {VCA_ESC_REGISTER, VCA_REGISTER_RECORD_SIZE, false},
    {VCA_ESC_SET_CHROMA_KEY, VCA_CHROMA_KEY_RECORD_SIZE, false},
    {VCA_ESC_GET_CHROMA_KEY, VCA_CHROMA_KEY_RECORD_SIZE, false},
    {VCA_ESC_SET_TUNER, VCA_TUNER_RECORD_SIZE, true},
    {VCA_ESC_GET_TUNER, VCA_TUNER_RECORD_SIZE, true},
    {VCA_ESC_VARIABLE, VCA_VARIABLE_RECORD_SIZE, false},
    {VCA_ESC_READ_PALETTE, VCA_READ_PALETTE_RECORD_SIZE, false},
    {VCA_ESC_REAPPLY_WINDOW, 0, false},
};
// The chroma-key cases move 15 words to or from a local array, so the record has to be exactly 30
// bytes.
static_assert(VCA_CHROMA_KEY_RECORD_SIZE == 2 * kChromaRecordWords);

// The sync-lock block's reserved word: stored and returned, used by nothing.
uint16_t gSyncReserved = 1;

// The OverlayBlock: 26 32-bit fields in order, each mirroring a setting;
// the tuner's two are read-only here.
using OverlayField = stelo::FieldBinding;
constexpr unsigned kOverlayFields = VCA_OVERLAY_RECORD_SIZE / 4;
// The order of the lists is the record layout, as each field's offset is 4 times its index: 14
// narrow fields fill bytes 0 to 55, ColourKey sits at 56, NumColours at 60, InputFormat at 64 and
// the tuner pair at 96 and 100. Inserting a field shifts those behind it and must keep the total
// at kOverlayFields, the size of the callers' arrays.
void OverlayFields(OverlayField* f) {
  AdapterSettings& s = *gSettings;
  BoardVariables& b = gBoard;
  uint16_t* narrow[] = {&b.ChromaRedLow,  &b.ChromaRedHigh,  &b.ChromaGreenLow, &b.ChromaGreenHigh,
                        &b.ChromaBlueLow, &b.ChromaBlueHigh, &b.CropLeft,       &b.CropTop,
                        &b.CropRight,     &b.CropBottom,     &s.HScale,         &s.VScale,
                        &s.ChromaKeyFlag, &s.ColourKeyFlag};
  unsigned n = 0;
  for (uint16_t* v : narrow) f[n] = stelo::bindField(uint16_t(4 * n), 4, *v), ++n;
  f[n] = stelo::bindField(uint16_t(4 * n), 4, s.ColourKey), ++n;
  f[n] = stelo::bindField(uint16_t(4 * n), 4, s.NumColours), ++n;
  uint16_t* more[] = {&s.InputFormat, &b.InterlaceVGA,  &b.VerticalInterpolation,
                      &b.UniformFlag, &b.FilterSetting, &b.QFactor,
                      &b.QAuto,       &b.Interleave};
  for (uint16_t* v : more) f[n] = stelo::bindField(uint16_t(4 * n), 4, *v), ++n;
  f[n] = stelo::readOnly(stelo::bindField(uint16_t(4 * n), 4, s.TunerRegion)), ++n;
  f[n] = stelo::readOnly(stelo::bindField(uint16_t(4 * n), 4, s.TunerFreq)), ++n;
}

void GetOverlay(uint8_t* r) {
  OverlayField f[kOverlayFields];
  OverlayFields(f);
  stelo::storeFields({r, VCA_OVERLAY_RECORD_SIZE}, f);
}

void SetOverlay(const uint8_t* r) {
  OverlayField f[kOverlayFields];
  OverlayFields(f);
  stelo::loadFields({r, VCA_OVERLAY_RECORD_SIZE}, f);
  AdapterSettings& s = *gSettings;
  // The new values are already in the settings and gBoard here, and the calls below push them to
  // the hardware. The decoder load has to come first, since it would undo the input and output
  // selection. The record holds no window position or size, so the window is placed again where
  // the settings have it.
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

// The sync-lock record, one list for both directions.
const stelo::FieldBinding kSyncLock[] = {
    stelo::bindField(VCA_SL_REG1, 2, gBoard.SLReg1),
    stelo::bindField(VCA_SL_REG2, 2, gBoard.SLReg2),
    stelo::reservedField(VCA_SL_RESERVED, 2),
    stelo::bindField(VCA_SL_DIVIDER, 2, gBoard.SLDivider),
    stelo::bindField(VCA_SL_VCO_GAIN, 2, gBoard.SLVCOGain),
    stelo::bindField(VCA_SL_PHASE_GAIN, 2, gBoard.SLPhDetGain),
    stelo::bindField(VCA_SL_PLL_N1, 2, gBoard.SLPLLN1),
    stelo::bindField(VCA_SL_SPARE, 2, gSyncReserved),
    stelo::bindField(VCA_SL_PLL_FLAG, 2, gPllFlag),
};

void GetSyncLock(uint8_t* r) { stelo::storeFields({r, VCA_SYNC_LOCK_RECORD_SIZE}, kSyncLock); }

// SLAuto is 0 during the programming so that the record's divider and gains are used, and the sync
// polarities come from gBoard instead of being read from the hardware. A divider of 0 is still
// worked out from the display's timing. The record's gPllFlag lasts only for dividers above 2048,
// because SetPllDivider sets it again for counts 1 to 4.
void SetSyncLock(const uint8_t* r) {
  stelo::loadFields({r, VCA_SYNC_LOCK_RECORD_SIZE}, kSyncLock);
  uint16_t savedAuto = gBoard.SLAuto;
  gBoard.SLAuto = 0;
  ProgramSyncLock();
  gBoard.SLAuto = savedAuto;
}

// The geometry record: the VcaiConfig words in order, one list for both
// directions.
struct GeometryFields {
  // Each word's offset is twice its place in the list below, so SLAuto, at index 10, is at byte
  // 20. The assertion stops the build if list and record differ in length.
  stelo::FieldBinding f[VCA_GEOMETRY_RECORD_SIZE / 2];
  GeometryFields() {
    AdapterSettings& s = *gSettings;
    BoardVariables& b = gBoard;
    uint16_t* v[] = {&s.ScreenWidth, &s.ScreenHeight, &s.HScale,       &s.VScale,     &s.XOffset,
                     &s.YOffset,     &s.InputFormat,  &b.InterlaceVGA, &b.HSyncVGA,   &b.VSyncVGA,
                     &b.SLAuto,      &b.SLDivider,    &b.SLVCOGain,    &b.SLPhDetGain};
    static_assert(sizeof v / sizeof v[0] == sizeof f / sizeof f[0]);
    for (unsigned i = 0; i < sizeof v / sizeof v[0]; ++i)
      f[i] = stelo::bindField(uint16_t(2 * i), 2, *v[i]);
  }
};

// gForcedPlacement is global and has to return to 0, or later placements of an unchanged window
// would be forced as well.
void PlaceForced() {
  const AdapterSettings& s = *gSettings;
  gForcedPlacement = 1;
  SetVideoWindow(s.XPosition, s.YPosition, s.windowWidth, s.windowHeight);
  gForcedPlacement = 0;
}

// Unlike SetSyncLock, this leaves SLAuto as the record sets it, so a record with SLAuto 1 has its
// divider and gains replaced by ones derived from the display. QAuto is not part of the record; it
// is 0 only while the window is placed. The temporary GeometryFields lives until loadFields
// returns, which is long enough for its array.
void SetGeometry(const uint8_t* r) {
  stelo::loadFields({r, VCA_GEOMETRY_RECORD_SIZE}, GeometryFields().f);
  uint16_t savedQAuto = gBoard.QAuto;
  gBoard.QAuto = 0;
  LoadDecoderRegisters();
  SelectDecoderInput(gSettings->VideoInput);
  ProgramSyncLock();
  PlaceForced();
  gBoard.QAuto = savedQAuto;
}

void HardwareInfo(uint8_t* r) {
  // The VcaiInfo words in order.
  stelo::ByteWriter w(r, VCA_HARDWARE_INFO_SIZE);
  w.u16(isVanta() ? 7 : gBoard.TunerType);
  w.u16(gClockSource);
  // A clock of 27000000 is reported as 1; a rate outside the three known ones gives 255.
  uint16_t clockIndex = gPixelClock == 24545400 ? 0 : gPixelClock == 27000000 ? 1 : gPixelClock == 29500000 ? 2 : 255;
  w.u16(clockIndex);
  w.u16(gPortBase);
  w.u16(uint16_t(gMemoryAddress >> 8));
  w.u16(uint16_t(gSettings->NumColours));
  w.u16(gSettings->ScreenWidth);
  w.u16(gSettings->ScreenHeight);
}

// Both buffers are checked before anything goes onto the bus, so a bad read buffer cannot leave a
// write half of the transfer done. A side with count 0 has its pointer ignored, but two zero
// counts are refused. A bus error is returned in the record's error word while the command itself
// still reports ST_DONE, so callers have to look at both.
uint16_t I2cCommand(uint8_t* r) {
  uint16_t address = get16(r + VCA_I2C_ADDRESS);
  uint16_t wcount = get16(r + VCA_I2C_WRITE_COUNT), rcount = get16(r + VCA_I2C_READ_COUNT);
  uint32_t wfar = get32(r + VCA_I2C_WRITE_BUFFER), rfar = get32(r + VCA_I2C_READ_BUFFER);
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
  put16(r + VCA_I2C_ERROR, error);
  return ST_DONE;
}

// Decoder indexes and values are cut to 8 bits, whereas the video processor gets the 16-bit words
// as they are. An unknown space or operation is refused without any register access.
uint16_t RegisterCommand(uint8_t* r) {
  uint16_t space = get16(r + VCA_RR_SPACE), op = get16(r + VCA_RR_OP),
           index = get16(r + VCA_RR_INDEX);
  uint8_t* value = r + VCA_RR_VALUE;
  if (space == VCA_SPACE_VIDEO_PROCESSOR && op == VCA_OP_READ)
    put16(value, VpRead(index));
  else if (space == VCA_SPACE_VIDEO_PROCESSOR && op == VCA_OP_WRITE)
    VpWrite(index, get16(value));
  else if (space == VCA_SPACE_DECODER && op == VCA_OP_READ)
    put16(value, ReadDecoderRegister(uint8_t(index)));
  else if (space == VCA_SPACE_DECODER && op == VCA_OP_WRITE)
    WriteDecoderRegister(uint8_t(index), uint8_t(get16(value)));
  else return ST_REFUSED;
  return ST_DONE;
}

// The tuner record of the settings in use, one list for both directions.
struct TunerFields {
  // Bound to whatever gSettings points at when the object is built, so build a new one for each
  // command instead of keeping it.
  stelo::FieldBinding f[6];
  TunerFields() {
    AdapterSettings& s = *gSettings;
    f[0] = stelo::bindField(VCA_TR_REGION, 4, s.TunerRegion);
    f[1] = stelo::bindField(VCA_TR_CHANNEL, 4, s.TunerChannel);
    f[2] = stelo::bindField(VCA_TR_FREQUENCY, 4, s.TunerFreq);
    f[3] = stelo::bindField(VCA_TR_FINE_TUNE, 4, s.TunerFineTune);
    f[4] = stelo::bindField(VCA_TR_AFC, 2, s.TunerAFC);
    f[5] = stelo::bindField(VCA_TR_POLARIZATION, 2, s.TunerPolarization);
  }
};

void GetTuner(uint8_t* r) { stelo::storeFields({r, VCA_TUNER_RECORD_SIZE}, TunerFields().f); }

void SetTuner(const uint8_t* r) {
  stelo::loadFields({r, VCA_TUNER_RECORD_SIZE}, TunerFields().f);
  RetuneFromSettings();
}

uint16_t VariableCommand(uint8_t* r) {
  uint16_t flags = get16(r + VCA_VR_FLAGS);
  VariableTable table = get16(r + VCA_VR_CLASS) == 0 ? VCA_VARIABLE_GENERIC : VCA_VARIABLE_BOARD;
  char* name = reinterpret_cast<char*>(r + VCA_VR_NAME);
  // A lookup by index writes the variable's name into the caller's record and then carries on by
  // that name. One call can therefore return both name and value, or write a variable by its index
  // if VCA_VR_WRITE is set too.
  if (flags & VCA_VR_BY_INDEX) {
    if (!GetSettingVariableName(name, get16(r + VCA_VR_INDEX), table)) return ST_REFUSED;
  }
  if (flags & VCA_VR_WRITE)
    return SetSettingVariable(name, get32(r + VCA_VR_VALUE), table) ? ST_DONE : ST_REFUSED;
  uint32_t value = 0;
  if (!GetSettingVariable(name, &value, table)) return ST_REFUSED;
  put32(r + VCA_VR_VALUE, value);
  return ST_DONE;
}

uint16_t ReadPalette(uint8_t* r) {
  uint32_t count = get32(r + VCA_RP_COUNT);
  // Answered before the array is verified, so an empty request may carry any pointer. The limit
  // below is 0x4000 because 0x4000 entries of 4 bytes make 65536 bytes.
  if (count == 0) return ST_DONE;
  // The array must fit one segment.
  if (count > 0x4000) return ST_NOT_ACCESSIBLE;
  uint8_t* array = VerifiedPacket(get32(r + VCA_RP_ARRAY), count * 4);
  if (!array) return ST_NOT_ACCESSIBLE;
  uint16_t source = get16(r + VCA_RP_SOURCE);
  // Entries past 255 are filled rather than refused: 0xFF00FF from the stored palette, or 1 from
  // the DAC. If the DAC check fails, its entries are 0.
  for (uint32_t i = 0; i < count; ++i)
    put32(array + 4 * i, source == 1 ? GetPaletteColour(uint16_t(i)) : ReadDacEntry(uint16_t(i)));
  return ST_DONE;
}

// The crop is set before the window is placed, as in SetOverlay, and the placement is forced
// because the window itself may not have changed.
void ReapplyWindow() {
  SetCropWindow(gBoard.CropLeft, gBoard.CropTop, gBoard.CropRight, gBoard.CropBottom);
  uint16_t savedQAuto = gBoard.QAuto;
  gBoard.QAuto = 0;
  PlaceForced();
  gBoard.QAuto = savedQAuto;
}

}  // namespace

uint16_t HandlePrivateCommand(uint32_t dataFar, uint32_t paramFar) {
  uint8_t* head = VerifiedPacket(dataFar, VCA_PRIVATE_HEADER_SIZE);
  if (!head) return ST_NOT_ACCESSIBLE;
  uint32_t length = get32(head + VCA_PH_LENGTH), word = get32(head + VCA_PH_WORD);
  uint8_t* r = nullptr;
  // The length is the caller's own, and the record is verified before the command is looked up, so
  // a bad pointer gives ST_NOT_ACCESSIBLE even for an unknown command.
  if (length != 0 && !(r = VerifiedPacket(paramFar, length))) return ST_NOT_ACCESSIBLE;
  const Command* cmd = nullptr;
  for (const Command& c : kCommands)
    if (c.word == word && (!c.tunerOnly || kBoard.hasTuner)) cmd = &c;
  if (!cmd) return ST_UNSUPPORTED;
  // This also rules out a null record for commands that need one: length 0 leaves r null, and any
  // recordSize above 0 then fails here.
  if (cmd->recordSize > length) return ST_NOT_ACCESSIBLE;

  switch (word) {
    case VCA_ESC_GET_OVERLAY: GetOverlay(r); break;
    case VCA_ESC_SET_OVERLAY: SetOverlay(r); break;
    case VCA_ESC_GET_SYNC_LOCK: GetSyncLock(r); break;
    case VCA_ESC_SET_SYNC_LOCK: SetSyncLock(r); break;
    case VCA_ESC_GET_GEOMETRY:
      stelo::storeFields({r, VCA_GEOMETRY_RECORD_SIZE}, GeometryFields().f);
      break;
    case VCA_ESC_SET_GEOMETRY: SetGeometry(r); break;
    case VCA_ESC_HARDWARE_INFO: HardwareInfo(r); break;
    case VCA_ESC_I2C: return I2cCommand(r);
    case VCA_ESC_REINITIALISE: {
      // At SLAuto 1 ProgramSyncLock derives the divider from the display instead of keeping the
      // stored one; the caller's mode returns once the settings are applied.
      uint16_t savedAuto = gBoard.SLAuto;
      gBoard.SLAuto = 1;
      ApplyAllSettings();
      gBoard.SLAuto = savedAuto;
      break;
    }
    case VCA_ESC_REGISTER: return RegisterCommand(r);
    case VCA_ESC_SET_CHROMA_KEY: {
      uint16_t rec[kChromaRecordWords];
      stelo::ByteReader in({r, VCA_CHROMA_KEY_RECORD_SIZE});
      for (uint16_t& value : rec) value = in.u16();
      ApplyChromaKey(rec);
      break;
    }
    case VCA_ESC_GET_CHROMA_KEY: {
      uint16_t rec[kChromaRecordWords];
      ReadChromaKey(rec);
      stelo::ByteWriter out(r, VCA_CHROMA_KEY_RECORD_SIZE);
      for (uint16_t value : rec) out.u16(value);
      break;
    }
    case VCA_ESC_SET_TUNER: SetTuner(r); break;
    case VCA_ESC_GET_TUNER: GetTuner(r); break;
    case VCA_ESC_VARIABLE: return VariableCommand(r);
    case VCA_ESC_READ_PALETTE: return ReadPalette(r);
    case VCA_ESC_REAPPLY_WINDOW: ReapplyWindow(); break;
  }
  return ST_DONE;
}

}  // namespace drv
