// The notebook's instance record, its per-process data and the services
// that the pages share: device lookup, driver variables and the driver
// initialisation file, display profiles, region files, help, message boxes,
// MMBASE and the display adapter's name.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/dos.h"
#include "platform/window.h"

namespace nb {

constexpr unsigned kPageCount = 8;
constexpr unsigned kSettingsSlots = 128;
constexpr unsigned kProfileSlots = 128;
constexpr unsigned kColumnSlots = 32;
constexpr unsigned kProfileNumbers = 32;

struct ProfileColumn {
  char name[80];
  int32_t cls;
};
struct DisplayProfile {
  char name[80];
  uint32_t numbers[kProfileNumbers];  // width, height, colours, then one value per column
  uint16_t numberCount;               // how many of numbers the record held
};

struct NotebookInstance {
  HWND notebook;
  HWND pages[kPageCount];
  HAB anchor;
  uint32_t OrigSettings[kSettingsSlots];
  uint32_t CurSettings[kSettingsSlots];
  uint32_t NewSettings[kSettingsSlots];
  int16_t DevHandle;
  uint32_t deviceNumber;
  uint32_t pageIds[kPageCount];
  char iniPath[256];
  char iniName[80];
  uint32_t currentInput;
  uint32_t keptInput;
  HMODULE resourceModule;
  uint32_t colourCount;
  char boardPrefix[12];
  uint32_t fullScreen;
  HWND fullScreenWindow;
  DisplayProfile* profiles;
  uint16_t profileCount;
  int16_t chosenProfile;
  ProfileColumn* columns;
  uint16_t columnCount;
  // The Setup page put the board on its test card; the other pages' paint
  // clears it. Saves write the kept input meanwhile.
  uint32_t testCardShown;
};

// Page slots.
enum PageSlot { kSetup = 0, kSource, kAlign, kCropping, kVgaSync, kPreferences, kColourKey, kCapture };

// Private page messages.
enum : ULONG { UM_REFRESH = 0x1001, UM_REDRAW_PREVIEW = 0x1002, UM_SHOW_TUNER = 0x1003, UM_CAPTURE_STILL = 0x1005 };

// ---- Per-process data ----
constexpr unsigned kClaimedRows = 14;
struct ClaimedDeviceList {
  char rows[kClaimedRows][12];
  uint16_t count;
};
struct ChannelFrequencyTable {
  uint32_t defaultChannel;
  uint32_t highestChannel;
  uint32_t frequencies[256];
};
extern NotebookInstance* gInstance;
extern uint32_t gReady;
extern uint32_t gTv0Flag;
extern ClaimedDeviceList gClaimed;
extern ChannelFrequencyTable gChannelTable;
extern char gMessageText[400];
extern HWND gHelpInstance;
extern uint32_t gHelpReady;
extern char gHelpTitle[64];
extern HFILE gOemHelp;

// Fills the board prefix of a fresh instance.
void InitInstance(NotebookInstance* instance);

// ---- Device lookup ----
uint32_t FindCaptureDevice(const char* deviceName, char driverName[20], NotebookInstance* instance);

// ---- Driver variables and the initialisation file ----
void BuildIniPath(NotebookInstance* instance);
void ReadDriverVariables(NotebookInstance* instance);
void SaveDriverVariables(NotebookInstance* instance);
void UndoAllSettings(NotebookInstance* instance);

// ---- Display profiles ----
int ReadDisplayProfiles(NotebookInstance* instance, const char* fileName);
// Writes profile k's values to its columns' variables (only numbers the record holds).
void ApplyDisplayProfile(NotebookInstance* instance, unsigned k);

// ---- Region files ----
uint32_t ReadRegionFile(const char* path);
// The frequency of a channel; 0 for a channel outside the table.
uint32_t RegionChannelFrequency(uint32_t channel);

// ---- Services ----
const char* NotebookString(uint32_t id);
void InitNotebookHelp(NotebookInstance* instance, HWND notebook);
void ShowPageHelp(uint32_t panel);
ULONG ErrorBox(const char* text, const char* title, ULONG style);
void ApiErrorBox(HAB anchor, const char* call);
// Copies the MMBASE directory (trailing ';' cut) into buffer; a missing,
// too short or too long value is reported and an empty value taken.
void GetMmBasePath(char* buffer, size_t size);
uint32_t ParseDecimal(const char* text);
int CompareNames(const char* a, const char* b, size_t n);
int QueryVideoChipName(char* buffer, size_t size);

}  // namespace nb
