// The Source page: video input, tuner region, video format, channel,
// frequency and fine tuning.
#pragma once
#include <cstdint>

#include "board.h"
#include "notebook.h"
#include "pagekit.h"

namespace nb {

constexpr unsigned kTableRows = 16;
constexpr unsigned kRegionRows = 32;
constexpr unsigned kRegionName = 24;  // 23 characters and the terminator

struct SourcePageState {
  InputRow inputs[kTableRows];
  uint16_t inputCount;
  FormatRow formats[kTableRows];
  uint16_t formatCount;
  char regions[kRegionRows][kRegionName];
  uint16_t regionCount;
  char regionDir[256];
  uint32_t region, channel, frequency, fineTune;
  uint32_t fillingInputs, fillingRegions, fillingFormats;
  char comboText[80];
  char regionText[256];
  char numberText[12];
};
extern SourcePageState gSource;

// Copy the build's tables up to the row with the empty name; the count.
uint16_t FillInputTable(InputRow rows[kTableRows]);
uint16_t FillFormatTable(FormatRow rows[kTableRows]);

enum class RegionScan { Listed, NoEnvironment, NoFiles };
// Lists MMBASE\REGION\*.RGN into gSource (names in the directory search's
// order, which is sorted without regard to case, so that a region number
// kept by the driver names the same file next time): at most 32 files, a
// name that does not fit 23 characters is skipped (cut, it would open
// nothing). Sets the region directory. NoFiles when no usable name is found.
RegionScan ScanRegionFiles();

// The highest channel of the channel table, as a slot of it (at most 255).
uint32_t HighestChannel();
// The channel a new region file gives a tuner at frequency: the last slot
// of the count read that holds it, the default channel when none does or
// only slot 0 (at most 255, the last slot).
uint32_t ChannelForFrequency(uint32_t count, uint32_t frequency);

// The page's controls for the page rectangle (width w, height h); 0 when max is short; the count
// (14).
unsigned SourcePagePlaces(const RECTL& page, ControlPlace* places, unsigned max);

void FillInputList(HWND page, NotebookInstance* instance);
void ListRegionFiles(HWND page, NotebookInstance* instance);
void FillFormatList(HWND page, NotebookInstance* instance);
void EnableTunerControls(HWND page);
void DisableTunerControls(HWND page);
void LayoutSourcePage(NotebookInstance* instance, HWND page);

}  // namespace nb
