// The Setup page (dialog 1000): what board is bound, the display profiles
// that can be applied, Reset and Undo All. Its preview shows the board's
// test card; the Corvo board's page shows the live input instead and
// chooses the board's digitizer chip.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "board.h"
#include "ids.h"
#include "notebook.h"
#include "pages.h"
#include "platform/msgbox.h"
#include "platform/vcai.h"
#include "platform/winctl.h"

namespace nb {
namespace {

// Runs the page as one window procedure whose variant is fixed at compile time by kCorvo.
// Initialisation fills the profile list and the chip text; painting selects the input to show,
// places the preview and writes the device texts; the controls apply a profile, undo, reset or
// switch the digitizer. The handlers share the NotebookInstance: chosenProfile carries the pick
// from the list to OK, while currentInput, keptInput and testCardShown remember the real input
// behind the test card. Where a handler changes what other pages display, it posts them
// UM_REFRESH.
constexpr bool kCorvo = kBoard.corvoPages;
constexpr uint32_t kTestCard = 4;
// Pels left free between the preview's upper edge and the top of the page.
constexpr LONG kLayoutConstant = kBoard.setupLayout;

namespace s = ids::setup;
namespace sc = ids::setup::corvo;

// The build's ids of the controls both variants have.
struct SetupIds {
  // These ids appear again in values: init and paint write texts by name, while the layout and the
  // dialog walk the arrays.
  uint32_t product, manufacturer, version, chip, profiles, help, undoAll;
  // labels[k] and values[k] form one row, counted from the top. Only the first rows entries are
  // used, so the trailing 0 of the four-row variant never reaches a window call.
  uint32_t labels[5], values[5];
  unsigned rows;
};
constexpr SetupIds kIds =
    kCorvo ? SetupIds{sc::kProduct,
                      sc::kManufacturer,
                      sc::kVersion,
                      sc::kChip,
                      sc::kProfiles,
                      sc::kHelp,
                      sc::kUndoAll,
                      {sc::kProductLabel, sc::kManufacturerLabel, sc::kVersionLabel, sc::kChipLabel,
                       0},
                      {sc::kProduct, sc::kManufacturer, sc::kVersion, sc::kChip, 0},
                      4}
           : SetupIds{s::kProduct,
                      s::kManufacturer,
                      s::kVersion,
                      s::kChip,
                      s::kProfiles,
                      s::kHelp,
                      s::kUndoAll,
                      {s::kProductLabel, s::kManufacturerLabel, s::kVersionLabel, s::kBoardLabel,
                       s::kChipLabel},
                      {s::kProduct, s::kManufacturer, s::kVersion, s::kBoard, s::kChip},
                      5};

// An index above 2 gives a text as well, so FormatBoardLine then prints "Unknown MHz" and needs no
// check of its own.
const char* ClockText(unsigned index) {
  switch (index) {
    case 0: return "24.5454";
    case 1: return "27";
    case 2: return "29.5";
  }
  return "Unknown";
}

const char* ClockSourceText(unsigned source) {
  switch (source) {
    case 0: return "Crystal";
    case 1: return "Oscillator";
  }
  return "Unknown";
}

// The memory comes from DosAllocMem, so it must not be released with delete. No constructor runs,
// so T must be a type that can start as all zero bytes. On failure the user sees the error and the
// caller gets null, which it has to test.
template <class T>
T* AllocateArray(unsigned count) {
  PVOID p = nullptr;
  const APIRET rc = DosAllocMem(&p, ULONG(sizeof(T) * count), PAG_COMMIT | PAG_READ | PAG_WRITE);
  if (rc != NO_ERROR) {
    std::snprintf(gMessageText, sizeof gMessageText, "error - DosAllocMem %d", int(rc));
    ErrorBox(gMessageText, "Error", MB_CRITICAL);
    return nullptr;
  }
  std::memset(p, 0, sizeof(T) * count);
  return static_cast<T*>(p);
}

// Pages that have no window yet are skipped. The messages are posted, not sent, so the pages
// refresh after the current handler has finished.
void PostRefresh(NotebookInstance* instance, std::initializer_list<PageSlot> pages) {
  for (PageSlot page : pages)
    if (instance->pages[page]) WinPostMsg(instance->pages[page], UM_REFRESH, 0, 0);
}

// The variables read again after the board was reset. The test card the
// page shows is no setting: a device reporting it keeps the inputs the
// pages had, and Undo All restores the kept input, not the test card.
void ReadVariablesAfterReset(NotebookInstance* instance) {
  // Both inputs are saved first because ReadDriverVariables may overwrite them.
  const uint32_t current = instance->currentInput, kept = instance->keptInput;
  ReadDriverVariables(instance);
  if (instance->currentInput < kTestCard) return;
  instance->currentInput = current;
  instance->keptInput = kept;
  _VcaiDeviceConnect(instance->DevHandle);
  // The position in the driver's enumeration is also the slot in OrigSettings, so the search stops
  // at the matching name and patches that slot only. It also ends when the driver has no further
  // variable.
  for (USHORT j = 0; j < kSettingsSlots; ++j) {
    char name[VCAI_NAME_SIZE] = {};
    ULONG value = 0;
    if (!_VcaiVarEnum(name, VCA_VARIABLE_GENERIC, j, &value)) break;
    if (std::strcmp(name, "VIDEOINPUT") == 0) {
      instance->OrigSettings[j] = kept;
      break;
    }
  }
}

MRESULT InitSetupPage(NotebookInstance* instance, HWND page, MPARAM mp1, MPARAM mp2) {
  LayoutSetupPage(instance, page);
  // -1 means no profile chosen; OK then applies nothing.
  instance->chosenProfile = -1;
  // The arrays belong to the instance and are allocated only when absent, so a second
  // initialisation reuses them. If either allocation fails, the page stays without profiles and
  // the rest of the setup is skipped.
  if (!instance->profiles) instance->profiles = AllocateArray<DisplayProfile>(kProfileSlots);
  if (!instance->profiles) return 0;
  if (!instance->columns) instance->columns = AllocateArray<ProfileColumn>(kColumnSlots);
  if (!instance->columns) return 0;
  ReadDisplayProfiles(instance, kBoard.profileFile);
  // Appending at the end keeps each list index equal to the profile's index, which
  // ApplyChosenProfile relies on.
  for (unsigned k = 0; k < instance->profileCount; ++k)
    WinSendDlgItemMsg(page, kIds.profiles, LM_INSERTITEM, MPFROMSHORT(LIT_END),
                      MPFROMP(instance->profiles[k].name));
  // This is only the text of the entry field, not a list item. ProfileChanged compares against the
  // same words, so the two must stay alike.
  WinSetDlgItemText(page, kIds.profiles, "No Change");
  if (kBoard.importsBoardInfo) {
    VcaiInfo info{};
    _VcaiDeviceConnect(instance->DevHandle);
    _VcaiInfoGet(&info);
    char line[64];
    FormatBoardLine(info, line, sizeof line);
    WinSetDlgItemText(page, s::kBoard, line);
  }
  char chip[128] = {};
  QueryVideoChipName(chip, sizeof chip);
  WinSetDlgItemText(page, kIds.chip, chip);
  if (kCorvo) {
    // A read the driver refuses leaves 0: the first chip.
    ULONG digitizer = 0;
    _VcaiDeviceConnect(instance->DevHandle);
    _VcaiVarRead("DIGITIZER", VCA_VARIABLE_BOARD, &digitizer);
    WinSendDlgItemMsg(page, digitizer == 0 ? sc::kSaa7151 : sc::kSaa7191, BM_SETCHECK,
                      MPFROMSHORT(1), 0);
  }
  return WinDefSecondaryWindowProc(page, WM_INITDLG, mp1, mp2);
}

MRESULT PaintSetupPage(NotebookInstance* instance, HWND page, MPARAM mp1, MPARAM mp2) {
  _VcaiDeviceConnect(instance->DevHandle);
  _VcaiOverlay(1);
  if (kCorvo) {
    _VcaiVideoInputSet(instance->currentInput);
    SetAudioMute(instance, 0);
    instance->keptInput = instance->currentInput;
  } else {
    SetAudioMute(instance, 0);
    // The input is kept before the test card replaces it. currentInput is left alone and still
    // names the real input while the card is on.
    instance->keptInput = instance->currentInput;
    _VcaiVideoInputSet(kTestCard);
    instance->testCardShown = 1;
  }
  FillPageGrey(page);
  LayoutSetupPage(instance, page);
  // If the overlay or the preview cannot be set up, the texts and the default paint processing are
  // skipped.
  if (!PlaceVideoOverlay(instance, page, s::kPreview)) return 0;
  if (!PaintPreviewArea(instance, page, s::kPreview)) return 0;
  VcaiDeviceInfo info{};
  info.Size = VCAI_DEVICE_INFO_SIZE;
  _VcaiDeviceConnect(instance->DevHandle);
  _VcaiDeviceInfoGet(&info);
  WinSetDlgItemText(page, kIds.product, info.Product);
  WinSetDlgItemText(page, kIds.manufacturer, info.Manufacturer);
  char version[64];
  // The high byte is the major number and the low byte the minor, both printed in hexadecimal:
  // 0x0110 gives 1.10, not 1.16.
  std::snprintf(version, sizeof version, "%s, %x.%x", info.Version, kBoard.version >> 8,
                kBoard.version & 0xFF);
  WinSetDlgItemText(page, kIds.version, version);
  return WinDefSecondaryWindowProc(page, WM_PAINT, mp1, mp2);
}

MRESULT ProfileChanged(NotebookInstance* instance, HWND page, MPARAM mp1, MPARAM mp2) {
  char text[257] = {};
  WinQueryDlgItemText(page, kIds.profiles, sizeof text, text);
  // The placeholder is no choice, so an earlier pick stays as it was.
  if (std::strcmp(text, "No Change") == 0) return 0;
  const LONG pick =
      LONG(WinSendDlgItemMsg(page, kIds.profiles, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), 0));
  // Narrowing to 16 bits makes LIT_NONE negative even if it arrives as 65535, so text that matches
  // no list item counts as nothing chosen.
  instance->chosenProfile = int16_t(pick);
  return WinDefSecondaryWindowProc(page, WM_CONTROL, mp1, mp2);
}

// chosenProfile is not cleared here. The reset and redraw come after the profile is applied, and
// the sync page is refreshed last to show the new values.
void ApplyChosenProfile(NotebookInstance* instance) {
  if (instance->chosenProfile < 0) return;
  ApplyDisplayProfile(instance, unsigned(instance->chosenProfile));
  _VcaiReset();
  _VcaiRedraw();
  if (!kCorvo) PostRefresh(instance, {kVgaSync});
}

void ResetBoard(NotebookInstance* instance) {
  _VcaiDeviceConnect(instance->DevHandle);
  _VcaiReset();
  _VcaiRedraw();
  _VcaiOverlay(1);
  _VcaiFreeze(0);
  // The variables are read after the reset, so the instance holds what the board has now, and
  // before the other pages are asked to refresh from it.
  ReadVariablesAfterReset(instance);
  _VcaiDeviceConnect(instance->DevHandle);
  // The card is added to the input the driver reports: 2 becomes 6. This is why
  // ReadVariablesAfterReset takes every value from 4 up as the card, not just 4.
  const ULONG input = _VcaiVideoInputQuery();
  _VcaiVideoInputSet(input | kTestCard);
  instance->testCardShown = 1;
  PostRefresh(instance, {kSource, kAlign, kVgaSync, kPreferences});
}

// The chip number, 0 or 1, is written before the reset, and the variables are read again after it,
// so the kept values are those found with the new chip.
void ChooseDigitizer(NotebookInstance* instance, HWND page, ULONG chip) {
  _VcaiDeviceConnect(instance->DevHandle);
  _VcaiVarWrite("DIGITIZER", VCA_VARIABLE_BOARD, chip);
  _VcaiReset();
  _VcaiRedraw();
  _VcaiOverlay(1);
  ReadDriverVariables(instance);
  _VcaiDeviceConnect(instance->DevHandle);
  // Selects the reported input once more, so the choice of input survives the switch of chip.
  _VcaiVideoInputSet(_VcaiVideoInputQuery());
  PostRefresh(instance, {kAlign, kPreferences});
  _VcaiVideoRectValidate(0, 0, 0, 0, 0, 0, 0, 0);
  // No repaint is requested here, so the preview is placed and painted directly.
  PlaceVideoOverlay(instance, page, s::kPreview);
  PaintPreviewArea(instance, page, s::kPreview);
}

}  // namespace

// Board type 2 with clock index 1 and source 0 gives "Type 2, 27 MHz, Crystal". A longer line is
// cut to size and still terminated.
void FormatBoardLine(const VcaiInfo& info, char* line, size_t size) {
  std::snprintf(line, size, "Type %u, %s MHz, %s", unsigned(info.BoardType),
                ClockText(info.ClockIndex), ClockSourceText(info.ClockSource));
}

// Places the lower controls first, since the preview starts above whichever of them reaches
// higher. A page 300 high gives half 102, four buttons of 20 at 16, 40, 64 and 88, and a preview
// from 124 upward.
void LayoutSetupPage(NotebookInstance*, HWND page) {
  RECTL r{};
  WinQueryWindowRect(page, &r);
  const LONG left = r.xLeft, bottom = r.yBottom, right = r.xRight, top = r.yTop;
  constexpr ULONG kFlags = SWP_SHOW | SWP_MOVE | SWP_SIZE | SWP_ZORDER;
  // The five-row variant fills all 16 entries: list, four buttons, preview and ten texts. The
  // other uses 15. place does not check the bound, so another control needs a larger array.
  SWP swp[16] = {};
  unsigned n = 0;
  auto place = [&](uint32_t id, LONG x, LONG y, LONG cx, LONG cy) {
    swp[n++] = SWP{kFlags, x, y, cx, cy, HWND_TOP, WinWindowFromID(page, id), 0};
  };
  // The profile list and the button column beside it.
  const LONG half = (top - bottom) / 2 - 48;
  const LONG comboCx = right - left - 150;
  place(kIds.profiles, left + 8, bottom, comboCx, half);
  // Below a half of 128 the buttons shrink to share the space: 102 gives (102 - 20) / 4 = 20.
  const LONG h = half / 4 < 32 ? (half - 20) / 4 : 32;
  const uint32_t buttons[5] = {kIds.help, ids::kOkButton, kIds.undoAll,
                               kCorvo ? sc::kSaa7151 : s::kReset, kCorvo ? sc::kSaa7191 : 0};
  const unsigned buttonCount = kCorvo ? 5 : 4;
  LONG y = bottom + 16;
  for (unsigned b = 0; b < buttonCount; ++b) {
    place(buttons[b], left + 16 + comboCx, y, 100, h);
    y += h + 4;
  }
  // Takes off the gap that the loop added after the last button.
  const LONG lastButtonTop = y - 4;
  // The preview above both.
  const LONG previewY = std::max(bottom + half + 16, lastButtonTop + 16);
  place(s::kPreview, (right - left) / 8, previewY, ((right - left) / 4) * 3,
        top - previewY - kLayoutConstant);
  // The text rows at the top.
  const LONG rowRoom = (top - previewY - 20) / 5;
  const LONG rowHeight = rowRoom < 20 ? rowRoom : 20;
  LONG rowY = top - bottom - rowHeight - 8;
  for (unsigned row = 0; row < kIds.rows; ++row) {
    place(kIds.labels[row], left + 8, rowY, 118, rowHeight);
    place(kIds.values[row], left + 130, rowY, right - left - 118, rowHeight);
    rowY -= rowHeight;
  }
  // All the windows move in one call, after the whole array is filled.
  WinSetMultWindowPos(WinQueryAnchorBlock(page), swp, n);
}

// The positions here only serve until LayoutSetupPage runs at initialisation, but each id it
// places must exist in this template.
winres::Bytes SetupDialog() {
  constexpr ULONG kLabel = SS_TEXT | DT_LEFT | DT_VCENTER;
  constexpr ULONG kButton = BS_PUSHBUTTON | WS_TABSTOP;
  std::vector<winres::Item> controls = {
      Control(WC_STATIC, s::kPreview, "", SS_FGNDFRAME, 50, 104, 300, 84),
  };
  const char* labels[5] = {"Product :", "Manufacturer :", "Version :",
                           kCorvo ? "Video Card :" : "Board :", "Video Card :"};
  LONG y = 272;
  for (unsigned row = 0; row < kIds.rows; ++row, y -= 18) {
    controls.push_back(Control(WC_STATIC, kIds.labels[row], labels[row], kLabel, 8, y, 118, 18));
    controls.push_back(Control(WC_STATIC, kIds.values[row], "", kLabel, 130, y, 262, 18));
  }
  // The height of 90 covers the drop-down list as well as the entry field.
  controls.push_back(
      Control(WC_COMBOBOX, kIds.profiles, "No Change", CBS_DROPDOWN | WS_TABSTOP, 8, 0, 250, 90));
  controls.push_back(Control(WC_BUTTON, kIds.help, "Help", kButton, 274, 8, 100, 20));
  controls.push_back(
      Control(WC_BUTTON, ids::kOkButton, "OK", kButton | BS_DEFAULT, 274, 32, 100, 20));
  controls.push_back(Control(WC_BUTTON, kIds.undoAll, "Undo All", kButton, 274, 56, 100, 20));
  if (kCorvo) {
    constexpr ULONG kRadio = BS_AUTORADIOBUTTON | WS_TABSTOP;
    // WS_GROUP on the first button alone puts both in one group, so checking one clears the other.
    controls.push_back(
        Control(WC_BUTTON, sc::kSaa7151, "SAA7151B", kRadio | WS_GROUP, 274, 80, 100, 20));
    controls.push_back(Control(WC_BUTTON, sc::kSaa7191, "SAA7191B", kRadio, 274, 104, 100, 20));
  } else {
    controls.push_back(Control(WC_BUTTON, s::kReset, "Reset", kButton, 274, 80, 100, 20));
  }
  return winres::dialog(PageWindow(ids::kSetupDialog, std::move(controls)));
}

MRESULT SetupPageProc(HWND page, ULONG message, MPARAM mp1, MPARAM mp2) {
  // Handled before the common messages because BindPage has to run before PageInstance can find
  // the instance.
  if (message == WM_INITDLG) {
    BindPage(page);
    if (NotebookInstance* instance = PageInstance(page))
      return InitSetupPage(instance, page, mp1, mp2);
    return WinDefSecondaryWindowProc(page, message, mp1, mp2);
  }
  MRESULT result = 0;
  if (CommonPageMessage(kSetup, page, message, mp1, mp2, &result)) return result;
  NotebookInstance* instance = PageInstance(page);
  switch (message) {
    case WM_PAINT:
      // Painting switches the board's input and unmutes the sound, so a page that is not on top
      // must not do it.
      if (!IsTopPage(instance, kSetup)) return 0;
      return PaintSetupPage(instance, page, mp1, mp2);
    case WM_MOVE:
    case WM_SIZE:
    case WM_ADJUSTWINDOWPOS:
    case WM_WINDOWPOSCHANGED:
      if (!IsTopPage(instance, kSetup)) return 0;
      LayoutSetupPage(instance, page);
      PlaceVideoOverlay(instance, page, s::kPreview);
      return 0;
    case WM_CONTROL: {
      const USHORT id = SHORT1FROMMP(mp1), code = SHORT2FROMMP(mp1);
      if (id == kIds.profiles && (code == CBN_EFCHANGE || code == CBN_SHOWLIST))
        return ProfileChanged(instance, page, mp1, mp2);
      // The notification code is not looked at: any message from either radio button writes the
      // digitizer and resets the board.
      if (kCorvo && (id == sc::kSaa7151 || id == sc::kSaa7191))
        ChooseDigitizer(instance, page, id == sc::kSaa7151 ? 0 : 1);
      return 0;
    }
    case WM_COMMAND: {
      const USHORT id = SHORT1FROMMP(mp1);
      if (id == kIds.help) return PageHelpButton(kSetup);
      if (id == ids::kOkButton) {
        ApplyChosenProfile(instance);
      } else if (id == kIds.undoAll) {
        UndoAllSettings(instance);
        // The repaint runs PaintSetupPage, which puts the test card back after the undo.
        if (!kCorvo) WinInvalidateRect(page, nullptr, TRUE);
      } else if (!kCorvo && id == s::kReset) {
        ResetBoard(instance);
      }
      return 0;
    }
  }
  return WinDefSecondaryWindowProc(page, message, mp1, mp2);
}

}  // namespace nb
