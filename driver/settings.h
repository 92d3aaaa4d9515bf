// The driver's adjustable state: the adapter settings record, the 16-bit
// board variables, and the two name tables over them.
#pragma once
#include <cstdint>

namespace drv {

struct AdapterSettings {
  uint16_t VideoInput;
  uint16_t inputCount;
  uint32_t frameRate;
  uint32_t periodFlag;
  uint16_t ScreenWidth, ScreenHeight;
  uint16_t XPosition, YPosition;
  uint16_t XOffset, YOffset;
  uint16_t windowWidth, windowHeight;
  uint16_t HScale, VScale;
  uint16_t ScaleHoriz, ScaleVert;
  uint16_t ZoomHoriz, ZoomVert;
  uint16_t VZoomFactor;
  uint16_t VZoomTearPoint;
  uint32_t NumColours;
  uint32_t ColourKey;
  uint16_t Brightness, Hue, Saturation, Contrast;
  uint32_t Mute;
  uint32_t VolumeLeft, VolumeRight;
  uint32_t BassLeft, BassRight, TrebleLeft, TrebleRight;
  uint32_t CaptureFormat;
  uint16_t CaptureBPP;
  uint16_t CaptureMask;
  uint16_t FreezeStatus;
  uint16_t InputFormat;
  uint16_t Monitor;
  uint16_t ColourKeyFlag;
  uint16_t ChromaKeyFlag;
  uint32_t TunerRegion;
  uint32_t TunerChannel;
  uint32_t TunerFreq;
  uint32_t TunerFineTune;
  uint16_t TunerAFC;
  uint16_t TunerPolarization;
  uint16_t TunerMute;
};

// The board variables, each a 16-bit driver global.
struct BoardVariables {
  uint16_t CropLeft, CropTop, CropRight, CropBottom;
  uint16_t HSyncVGA, VSyncVGA, SyncVGAAuto, InterlaceVGA;
  uint16_t ChromaRedLow, ChromaRedHigh, ChromaGreenLow, ChromaGreenHigh, ChromaBlueLow,
      ChromaBlueHigh;
  uint16_t CaptureBrightness, CaptureHue, CaptureSaturation, CaptureContrast;
  uint16_t SubCarrierLo, SubCarrierHi;
  uint16_t HDelay;
  uint16_t SLAuto, SLReg1, SLReg2, SLDivider, SLVCOGain, SLPhDetGain, SLPLLN1;
  uint16_t QFactor, QAuto;
  uint16_t VerticalInterpolation, CaptureInterpolation;
  uint16_t UniformFlag, FilterSetting, Interleave;
  uint16_t TunerType;
  uint16_t ColourKeyFudge;
  uint16_t VGAColour;
};

// The built-in settings record and the current-settings reference, which
// always designates it.
extern AdapterSettings gBuiltinSettings;
extern AdapterSettings* gSettings;
extern BoardVariables gBoard;

enum VariableTable : uint16_t { VCA_VARIABLE_GENERIC = 0, VCA_VARIABLE_BOARD = 1 };
constexpr unsigned kNameBufferSize = 40;  // every name buffer that crosses a request
unsigned VariableCount(VariableTable table);

// Start-up values of the record and the board variables.
void SetSettingsDefaults();
void UpperCaseVariableNames(VariableTable table);
// Name lookups compare at most kNameBufferSize bytes and never read past them.
int SetSettingVariable(const char* name, uint32_t value, VariableTable table);
int GetSettingVariable(const char* name, uint32_t* value, VariableTable table);
int GetSettingVariableName(char* name, unsigned index, VariableTable table);
uint32_t ReadInitFile(const char* fileName);

}  // namespace drv
