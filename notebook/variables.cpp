// Driver variables: read once at binding, saved to the driver
// initialisation file when some value changed, restored by Undo All.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "board.h"
#include "notebook.h"
#include "platform/dos.h"
#include "platform/msgbox.h"
#include "platform/vcai.h"

namespace nb {
namespace {

// Enumerates class 0 then class 1 with one running index; calls
// each(index, class, name, value) and returns how many variables came.
template <class F>
unsigned EnumerateVariables(F each) {
  unsigned i = 0;
  for (USHORT cls : {USHORT(VCA_VARIABLE_GENERIC), USHORT(VCA_VARIABLE_BOARD)}) {
    for (USHORT j = 0; i < kSettingsSlots; ++j) {
      char name[VCAI_NAME_SIZE] = {};
      ULONG value = 0;
      if (!_VcaiVarEnum(name, cls, j, &value)) break;
      each(i, cls, name, value);
      ++i;
    }
  }
  return i;
}

// The variables the screen information sets (and the overlay scaling the
// driver derives from it).
bool IsScreenVariable(const char* name) {
  for (const char* screen :
       {"SCREENWIDTH", "SCREENHEIGHT", "NUMCOLOURS", "SCALEHORIZ", "SCALEVERT"})
    if (std::strcmp(name, screen) == 0) return true;
  return false;
}

// The value a save keeps: while the Setup page shows the board's test card,
// the input the pages had stands for the video input.
ULONG SavedValue(const NotebookInstance* instance, USHORT cls, const char* name, ULONG value) {
  if (instance->testCardShown && cls == VCA_VARIABLE_GENERIC &&
      std::strcmp(name, "VIDEOINPUT") == 0)
    return instance->keptInput;
  return value;
}

void CodeBox(const char* format, APIRET rc) {
  std::snprintf(gMessageText, sizeof gMessageText, format, static_cast<long>(rc));
  ErrorBox(gMessageText, "Error", MB_CRITICAL);
}

}  // namespace

void BuildIniPath(NotebookInstance* instance) {
  std::snprintf(instance->iniName, sizeof instance->iniName, "%s %c.INI", kBoard.iniWord,
                char('0' + instance->deviceNumber));
  char base[sizeof instance->iniPath];
  GetMmBasePath(base, sizeof base);
  if (size_t(std::snprintf(instance->iniPath, sizeof instance->iniPath, "%s\\%s", base, instance->iniName)) >=
      sizeof instance->iniPath) {
    // The directory leaves no room for the name: no file to write.
    ErrorBox("MMBASE environment variable error !", "Information", MB_INFORMATION);
    instance->iniPath[0] = 0;
  }
}

void ReadDriverVariables(NotebookInstance* instance) {
  _VcaiDeviceConnect(instance->DevHandle);
  EnumerateVariables([&](unsigned i, USHORT, const char*, ULONG value) {
    instance->OrigSettings[i] = value;
    instance->CurSettings[i] = value;
  });
  instance->currentInput = instance->keptInput = _VcaiVideoInputQuery();
}

void SaveDriverVariables(NotebookInstance* instance) {
  if (!gReady || instance->iniPath[0] == 0) return;
  _VcaiDeviceConnect(instance->DevHandle);
  bool changed = false;
  EnumerateVariables([&](unsigned i, USHORT cls, const char* name, ULONG value) {
    value = SavedValue(instance, cls, name, value);
    instance->NewSettings[i] = value;
    if (value != instance->CurSettings[i]) changed = true;
  });
  if (!changed) return;

  // The new contents go to a file of their own, which then takes the
  // initialisation file's name in one step: the driver never finds a torn file.
  char scratch[sizeof instance->iniPath + 4];
  std::snprintf(scratch, sizeof scratch, "%s$", instance->iniPath);
  HFILE file = 0;
  ULONG action = 0;
  APIRET rc = DosOpen(scratch, &file, &action, 0, FILE_NORMAL,
                      OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_REPLACE_IF_EXISTS,
                      OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE, nullptr);
  if (rc != NO_ERROR) {
    CodeBox("DosOpen Error %ld", rc);
    return;
  }
  uint32_t before[kSettingsSlots];
  std::memcpy(before, instance->CurSettings, sizeof before);
  // Every line is written even after one failed, but the file replaces the
  // old one only when all of them and the close succeeded.
  APIRET failed = NO_ERROR;
  EnumerateVariables([&](unsigned i, USHORT cls, const char* name, ULONG value) {
    value = SavedValue(instance, cls, name, value);
    char line[VCAI_NAME_SIZE + 16];
    int n = cls == VCA_VARIABLE_GENERIC
                ? std::snprintf(line, sizeof line, "%s=%lu\n", name, static_cast<unsigned long>(value))
                : std::snprintf(line, sizeof line, "%s=%u\n", name, static_cast<unsigned>(value));
    ULONG written = 0;
    APIRET wrc = DosWrite(file, line, ULONG(n), &written);
    if (wrc == NO_ERROR && written != ULONG(n)) wrc = ERROR_DISK_FULL;
    if (wrc != NO_ERROR) {
      if (failed == NO_ERROR) failed = wrc;
      return;
    }
    instance->CurSettings[i] = value;
  });
  // On failure the old file stands and nothing of this write counts as
  // saved, so the next save tries every value again; one box for the save.
  auto keepTheOldFile = [&](const char* format, APIRET code) {
    std::memcpy(instance->CurSettings, before, sizeof before);
    DosDelete(scratch);
    CodeBox(format, code);
  };
  rc = DosClose(file);
  if (failed == NO_ERROR) failed = rc;
  if (failed != NO_ERROR) return keepTheOldFile("DosWrite Error %ld", failed);
  rc = DosMove(scratch, instance->iniPath);
  if (rc != NO_ERROR) keepTheOldFile("DosMove Error %ld", rc);
}

void UndoAllSettings(NotebookInstance* instance) {
  _VcaiDeviceConnect(instance->DevHandle);
  ULONG region = 0, channel = 0, frequency = 0, fineTune = 0;
  EnumerateVariables([&](unsigned i, USHORT cls, const char* name, ULONG) {
    // The screen is not a setting: the values read at binding came before
    // the driver was told the screen, and writing them back would leave it
    // placing the video for a screen that is not there.
    if (cls == VCA_VARIABLE_GENERIC && IsScreenVariable(name)) return;
    uint32_t value = instance->OrigSettings[i];
    _VcaiVarWrite(name, cls, value);
    if (cls != VCA_VARIABLE_GENERIC) return;
    if (std::strcmp(name, "TUNERREGION") == 0) region = value;
    if (std::strcmp(name, "TUNERCHANNEL") == 0) channel = value;
    if (std::strcmp(name, "TUNERFREQ") == 0) frequency = value;
    if (std::strcmp(name, "TUNERFINETUNE") == 0) fineTune = value;
    if (std::strcmp(name, "VIDEOINPUT") == 0) instance->currentInput = value;
  });
  _VcaiReset();
  _VcaiRedraw();
  _VcaiTunerSet(region, channel, frequency, fineTune, 0, 0);
  // On the Corvo board only the Align and Preferences pages hear of it.
  for (PageSlot page : {kAlign, kVgaSync, kPreferences})
    if (instance->pages[page] && !(kBoard.corvoPages && page == kVgaSync))
      WinPostMsg(instance->pages[page], UM_REFRESH, 0, 0);
}

}  // namespace nb
