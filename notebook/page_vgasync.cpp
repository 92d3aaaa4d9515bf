// The VGA Sync page (dialog 1400): how the board locks to the display's
// timing, over two preview frames; the Corvo board's page sets the VGA
// signals, the video clock and the VGA skew instead. Button 20 shows the
// video full screen.
#include "page_vgasync.h"
#include "board.h"
#include "ids.h"
#include "notebook.h"
#include "pagekit.h"
#include "pages.h"
#include "platform/gpi.h"
#include "platform/vcai.h"
#include "platform/winctl.h"

namespace nb {

// Builds and runs the two variants of this page: the sync page with its loop values, delay parity
// and two preview frames, and the clock page with its clock select and skew. Both window
// procedures offer a message to GuidePageMessage first and handle what it leaves. A user's change
// goes from the control to the device's configuration or a board variable; UM_REFRESH goes the
// other way and sets the controls from the device. The sync page also keeps its loop values in
// gVga, indexed like kVgaRows. Code that calls the driver directly connects to the instance's
// device first.
winres::Bytes VgaSyncDialog() {
  constexpr ULONG kBar = SBS_HORZ | WS_TABSTOP;
  constexpr ULONG kEntry = ES_MARGIN | ES_AUTOSCROLL | WS_TABSTOP;
  constexpr ULONG kLabel = SS_TEXT | DT_LEFT | DT_VCENTER;
  constexpr ULONG kButton = BS_PUSHBUTTON | WS_TABSTOP;
  constexpr ULONG kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
  constexpr ULONG kRadio = BS_AUTORADIOBUTTON | WS_TABSTOP;
  if (kBoard.corvoPages) {
    namespace v = ids::vgasync::corvo;
    winres::Item skew = Control(WC_SLIDER, v::kSkew, "",
                                SLS_HORIZONTAL | SLS_SNAPTOINCREMENT | WS_TABSTOP, 16, 60, 180, 32);
    skew.ctlData = SliderData(8, 0);
    return winres::dialog(PageWindow(
        ids::kVgaSyncDialog,
        {
            Control(WC_STATIC, v::kSettingsGroup, "VGA Settings", SS_GROUPBOX, 8, 208, 200, 84),
            Control(WC_BUTTON, v::kInterlace, "Interlace", kCheck, 16, 256, 120, 18),
            Control(WC_BUTTON, v::kHSync, "HSync", kCheck, 16, 236, 120, 18),
            Control(WC_BUTTON, v::kVSync, "VSync", kCheck, 16, 216, 120, 18),
            Control(WC_STATIC, v::kClockLabel, "Video Clock", SS_GROUPBOX, 8, 104, 200, 100),
            Control(WC_BUTTON, v::kVga, "VGA", kRadio | WS_GROUP, 16, 172, 88, 18),
            Control(WC_BUTTON, v::kHalfVga, "1/2 VGA", kRadio, 112, 172, 88, 18),
            Control(WC_BUTTON, v::kThirdVga, "1/3 VGA", kRadio, 16, 132, 88, 18),
            Control(WC_BUTTON, v::kQuarterVga, "1/4 VGA", kRadio, 112, 132, 88, 18),
            Control(WC_STATIC, v::kSkewLabel, "VGA Skew Factor", kLabel, 16, 94, 180, 18),
            skew,
            Control(WC_STATIC, v::kFrame, "", SS_FGNDFRAME, 232, 150, 120, 90),
            Control(WC_BUTTON, v::kHelp, "Help", kButton, 232, 8, 76, 24),
            Control(WC_BUTTON, ids::kFullScreenButton, "Full Screen", kButton, 316, 8, 76, 24),
        }));
  }
  namespace v = ids::vgasync;
  return winres::dialog(PageWindow(
      ids::kVgaSyncDialog,
      {
          Control(WC_STATIC, v::kSyncGroup, "VGA Synchronisation", SS_GROUPBOX, 8, 180, 232, 112),
          Control(WC_STATIC, v::kDividerLabel, "Divider", kLabel, 16, 250, 64, 20),
          Control(WC_SCROLLBAR, v::kDividerBar, "", kBar, 84, 252, 96, 16),
          Control(WC_ENTRYFIELD, v::kDividerEntry, "", kEntry, 184, 250, 48, 20),
          Control(WC_STATIC, v::kLockingLabel, "Locking", kLabel, 16, 220, 64, 20),
          Control(WC_SCROLLBAR, v::kLockingBar, "", kBar, 84, 222, 96, 16),
          Control(WC_ENTRYFIELD, v::kLockingEntry, "", kEntry, 184, 220, 48, 20),
          Control(WC_STATIC, v::kTrackingLabel, "Tracking", kLabel, 16, 190, 64, 20),
          Control(WC_SCROLLBAR, v::kTrackingBar, "", kBar, 84, 192, 96, 16),
          Control(WC_ENTRYFIELD, v::kTrackingEntry, "", kEntry, 184, 190, 48, 20),
          Control(WC_STATIC, v::kSettingsGroup, "VGA Settings", SS_GROUPBOX, 8, 92, 112, 84),
          Control(WC_BUTTON, v::kInterlace, "Interlace", kCheck, 16, 140, 96, 18),
          Control(WC_BUTTON, v::kHSync, "HSync", kCheck, 16, 120, 96, 18),
          Control(WC_BUTTON, v::kVSync, "VSync", kCheck, 16, 100, 96, 18),
          Control(WC_STATIC, v::kParityGroup, "Sync ", SS_GROUPBOX, 128, 92, 112, 84),
          Control(WC_BUTTON, v::kOdd, "Odd", kRadio | WS_GROUP, 136, 140, 96, 18),
          Control(WC_BUTTON, v::kEven, "Even", kRadio, 136, 120, 96, 18),
          Control(WC_STATIC, v::kLeftFrame, "", SS_FGNDFRAME, 248, 180, 120, 90),
          Control(WC_STATIC, v::kRightFrame, "", SS_FGNDFRAME, 248, 60, 120, 90),
          Control(WC_BUTTON, v::kLeftSelect, "", kRadio | WS_GROUP, 372, 216, 20, 18),
          Control(WC_BUTTON, v::kRightSelect, "", kRadio, 372, 96, 20, 18),
          Control(WC_BUTTON, v::kDefault, "Default", kButton, 8, 8, 76, 24),
          Control(WC_BUTTON, v::kHelp, "Help", kButton, 232, 8, 76, 24),
          Control(WC_BUTTON, ids::kFullScreenButton, "Full Screen", kButton, 316, 8, 76, 24),
      }));
}

namespace {

namespace v = ids::vgasync;
namespace vc = ids::vgasync::corvo;
// Bit 0 of this register is the interlace bit; SignalBoxClicked changes no other bit of it.
constexpr USHORT kInterlaceRegister = 0x94;
constexpr USHORT kDelayLow = 0x0E, kDelayHigh = 0x0F;

struct VgaPageState {
  int16_t values[3];  // tracking, locking, divider (as kVgaRows)
  // 1 selects the left frame and any other value the right one, so the zeroed state means right
  // until ReadLoopVariables sets 1.
  int32_t previewFrame;
  // Both page tables hand out a pointer to this inset, and RedrawPreview uses the same value for
  // the preview and for the overlay, which keeps the two aligned.
  int32_t frameInset;
  char textBuffer[10];
};
VgaPageState gVga = {};

// A board variable; 0 when the driver does not answer for it.
ULONG ReadBoardVariable(const char* name) {
  ULONG value = 0;
  _VcaiVarRead(name, VCA_VARIABLE_BOARD, &value);
  return value;
}

// ---- Shared by both variants ----

// Interlace, HSync and VSync: the box's state into its word (Interlace also
// into the video processor's interlace bit); an indeterminate box is left.
void SignalBoxClicked(NotebookInstance* instance, HWND page, ULONG id, ULONG interlace,
                      ULONG hsync) {
  const ULONG state = ULONG(WinSendDlgItemMsg(page, id, BM_QUERYCHECK, 0, 0));
  if (state == 2) return;
  const USHORT on = state ? 1 : 0;
  _VcaiDeviceConnect(instance->DevHandle);
  VcaiConfig config{};
  // The whole configuration is read, one word changed and the whole written back, so the other
  // settings keep their values.
  _VcaiConfigGet(&config);
  if (id == interlace) {
    config.InterlaceVGA = on;
    // The register is read first to keep its other bits: 0x46 becomes 0x47 when the box is on, and
    // 0x47 becomes 0x46 when it is off.
    const USHORT reg = _VcaiVxpGet(kInterlaceRegister);
    _VcaiVxpSet(kInterlaceRegister, USHORT(on ? reg | 1u : reg & ~1u));
  } else if (id == hsync) {
    config.HSyncVGA = on;
  } else {
    // Any id that is neither of the two passed in counts as VSync, so callers must send just the
    // three signal boxes here.
    config.VSyncVGA = on;
  }
  _VcaiConfigSet(&config);
}

void CheckSignalBoxes(HWND page, const VcaiConfig& config, ULONG interlace, ULONG hsync,
                      ULONG vsync) {
  // Any nonzero word shows as a checked box, while a click stores exactly 0 or 1.
  WinSendDlgItemMsg(page, interlace, BM_SETCHECK, MPFROMSHORT(config.InterlaceVGA ? 1 : 0), 0);
  WinSendDlgItemMsg(page, hsync, BM_SETCHECK, MPFROMSHORT(config.HSyncVGA ? 1 : 0), 0);
  WinSendDlgItemMsg(page, vsync, BM_SETCHECK, MPFROMSHORT(config.VSyncVGA ? 1 : 0), 0);
}

bool Checked(HWND page, ULONG id) {
  // An indeterminate box answers 2 and so counts as not checked.
  return ULONG(WinSendDlgItemMsg(page, id, BM_QUERYCHECK, 0, 0)) == 1;
}

// ---- VGA Sync ----

ULONG SelectedFrame() { return gVga.previewFrame == 1 ? v::kLeftFrame : v::kRightFrame; }
ULONG LeftFrame() { return v::kLeftFrame; }

// Takes the starting values from board variables, each cut to its low 16 bits; Refresh later
// replaces them with the words of the configuration. The sync page's table passes this function to
// GuidePageMessage as a callback.
void ReadLoopVariables(NotebookInstance* instance, HWND) {
  _VcaiDeviceConnect(instance->DevHandle);
  gVga.values[2] = int16_t(uint16_t(ReadBoardVariable("SLDIVIDER")));
  gVga.values[1] = int16_t(uint16_t(ReadBoardVariable("SLPHDETGAIN")));
  gVga.values[0] = int16_t(uint16_t(ReadBoardVariable("SLVCOGAIN")));
  gVga.previewFrame = 1;
}

constexpr GuidePage kSyncPage = {
    kVgaSync, v::kHelp, LayoutVgaSyncPage, SelectedFrame, LeftFrame,        &gVga.frameInset,
    6,        true,     nullptr,           nullptr,       ReadLoopVariables};

void WriteDelay(ULONG delay) {
  // The delay has 11 bits over two registers, the low eight here and the upper three in the next:
  // 0x2A5 is written as 0xA5 and 0x02. Higher bits are dropped.
  _VcaiBt812Set(kDelayLow, USHORT(delay & 0xFF));
  _VcaiBt812Set(kDelayHigh, USHORT((delay >> 8) & 7));
}

void Refresh(NotebookInstance* instance, HWND page) {
  _VcaiDeviceConnect(instance->DevHandle);
  VcaiConfig config{};
  _VcaiConfigGet(&config);
  // All three values are stored before any control is touched, because setting a field's text runs
  // Typed in the middle of this method.
  for (unsigned k = 0; k < 3; ++k) gVga.values[k] = int16_t(config.*kVgaRows[k].word);
  // The test compares before it decrements, so the unsigned index runs 2, 1, 0 and stops without
  // wrapping.
  for (unsigned k = 3; k-- > 0;)
    WinSendDlgItemMsg(page, kVgaRows[k].bar, SBM_SETSCROLLBAR, MPFROMSHORT(gVga.values[k]),
                      MPFROM2SHORT(0, kVgaRows[k].maximum));
  // Each field's notification writes its value back unchanged.
  for (unsigned k = 3; k-- > 0;) ShowValue(page, kVgaRows[k].entry, uint16_t(gVga.values[k]));
  CheckSignalBoxes(page, config, v::kInterlace, v::kHSync, v::kVSync);
  // The field notifications have run other handlers since the first connect, so the device is
  // connected again before the delay calls.
  _VcaiDeviceConnect(instance->DevHandle);
  const ULONG delay = ReadBoardVariable("HDELAY");
  // The decoder's registers are loaded from the stored variable on each refresh, so the parity
  // shown by the radio buttons matches what the decoder was given.
  WriteDelay(delay);
  // The lowest bit decides: a delay of 7 checks Odd and clears Even, and 8 does the reverse.
  WinSendDlgItemMsg(page, delay & 1 ? v::kOdd : v::kEven, BM_SETCHECK, MPFROMSHORT(1), 0);
  WinSendDlgItemMsg(page, delay & 1 ? v::kEven : v::kOdd, BM_SETCHECK, MPFROMSHORT(0), 0);
  WinSendDlgItemMsg(page, v::kLeftSelect, BM_SETCHECK, MPFROMSHORT(gVga.previewFrame == 1), 0);
  WinSendDlgItemMsg(page, v::kRightSelect, BM_SETCHECK, MPFROMSHORT(gVga.previewFrame != 1), 0);
}

void Scrolled(NotebookInstance* instance, HWND page, MPARAM mp1, MPARAM mp2) {
  for (unsigned k = 0; k < 3; ++k) {
    const VgaRow& row = kVgaRows[k];
    if (row.bar != SHORT1FROMMP(mp1)) continue;
    int32_t value = 0;
    // The message carries the thumb position in the low half of mp2 and the scroll command in the
    // high half. A false result means there is no value to apply, and neither the bar nor the
    // device changes.
    if (!ScrollValue(SHORT2FROMMP(mp2), gVga.values[k], row.page, SHORT(SHORT1FROMMP(mp2)), 0,
                     row.maximum, value))
      return;
    WinSendDlgItemMsg(page, row.bar, SBM_SETPOS, MPFROMSHORT(value), 0);
    gVga.values[k] = int16_t(value);
    WriteConfigWord(instance, row.word, USHORT(value));
    // The field comes last because its change notification runs Typed at once; by then the bar,
    // the stored value and the configuration already hold this number, and Typed writes the same
    // one again.
    ShowValue(page, row.entry, uint32_t(value));
    return;
  }
}

// An entry field's EN_CHANGE; false for a control that is no entry field.
bool Typed(NotebookInstance* instance, HWND page, ULONG id, ULONG code, bool& handled) {
  for (unsigned k = 0; k < 3; ++k) {
    const VgaRow& row = kVgaRows[k];
    if (row.entry != id) continue;
    // Other notifications of an entry field are reported as not handled, which lets the window
    // procedure pass them on to the default one.
    handled = code == EN_CHANGE;
    if (!handled) return true;
    uint32_t value = 0;
    // A text that yields no number leaves the stored value, the configuration and the bar as they
    // were, so the user can clear the field and type anew.
    if (ReadNumberField(page, id, gVga.textBuffer, sizeof gVga.textBuffer, value)) {
      gVga.values[k] = int16_t(uint16_t(value));
      WriteConfigWord(instance, row.word, uint16_t(value));
      WinSendDlgItemMsg(page, row.bar, SBM_SETPOS, MPFROMSHORT(uint16_t(value)), 0);
    }
    return true;
  }
  return false;
}

// Odd and Even: the horizontal delay made odd or even; the decoder's delay
// registers are written only when it changed, the variable always.
void ParityChosen(NotebookInstance* instance, HWND page, bool odd) {
  // A notification from a button that is not checked ends here, so just the chosen parity acts.
  if (!Checked(page, odd ? v::kOdd : v::kEven)) return;
  _VcaiDeviceConnect(instance->DevHandle);
  ULONG delay = ReadBoardVariable("HDELAY");
  if (odd != bool(delay & 1)) {
    // Odd steps down and Even steps up, so switching back and forth does not drift: 7 becomes 8
    // with Even, and 8 becomes 7 again with Odd.
    delay = odd ? delay - 1 : delay + 1;
    WriteDelay(delay);
  }
  _VcaiVarWrite("HDELAY", VCA_VARIABLE_BOARD, delay);
}

void Defaults(NotebookInstance* instance, HWND page) {
  _VcaiDeviceConnect(instance->DevHandle);
  VcaiConfig config{};
  _VcaiConfigGet(&config);
  // SLAuto is set and the configuration written, then read back, so the loop words taken below are
  // those the driver reports after that write. The second write clears SLAuto and stores these
  // words with it. Without the read in between, the old words would be kept.
  config.SLAuto = 1;
  _VcaiConfigSet(&config);
  _VcaiConfigGet(&config);
  config.SLAuto = 0;
  for (unsigned k = 0; k < 3; ++k) gVga.values[k] = int16_t(config.*kVgaRows[k].word);
  _VcaiConfigSet(&config);
  // The controls are brought up to date by the posted refresh, which reads the configuration
  // again.
  WinPostMsg(page, UM_REFRESH, 0, 0);
}

void RedrawPreview(NotebookInstance* instance, HWND page) {
  // The frame that is not selected is painted over in plain grey, so that no picture remains there
  // after a switch.
  const HWND other = WinWindowFromID(page, gVga.previewFrame == 1 ? v::kRightFrame : v::kLeftFrame);
  RECTL r{};
  if (other && WinQueryWindowRect(other, &r)) {
    if (HPS ps = WinGetPS(other)) {
      WinFillRect(ps, &r, CLR_PALEGRAY);
      Outline(ps, r);
      WinReleasePS(ps);
    }
  }
  PaintGuidePreview(instance, WinWindowFromID(page, SelectedFrame()), gVga.frameInset, false,
                    nullptr);
  // The overlay is placed after the frame is painted, with the same inset, and moves to the
  // selected frame.
  PlaceVideoOverlay(instance, page, SelectedFrame(), gVga.frameInset);
}

}  // namespace

MRESULT VgaSyncPageProc(HWND page, ULONG message, MPARAM mp1, MPARAM mp2) {
  MRESULT result = 0;
  // A true result settles the message, and the cases below never see it.
  if (GuidePageMessage(kSyncPage, page, message, mp1, mp2, &result)) return result;
  NotebookInstance* instance = PageInstance(page);
  switch (message) {
    case UM_REFRESH: Refresh(instance, page); break;
    case UM_REDRAW_PREVIEW:
      // A page that is not on top draws nothing. The choice of frame is already stored in gVga by
      // then, so it is not lost.
      if (!IsTopPage(instance, kVgaSync)) return 0;
      RedrawPreview(instance, page);
      break;
    case WM_HSCROLL: Scrolled(instance, page, mp1, mp2); return 0;
    case WM_CONTROL: {
      const ULONG id = SHORT1FROMMP(mp1), code = SHORT2FROMMP(mp1);
      switch (id) {
        case v::kInterlace:
        case v::kHSync:
        case v::kVSync: SignalBoxClicked(instance, page, id, v::kInterlace, v::kHSync); return 0;
        case v::kOdd: ParityChosen(instance, page, true); return 0;
        case v::kEven: ParityChosen(instance, page, false); return 0;
        case v::kLeftSelect:
        case v::kRightSelect:
          // The choice is stored before the redraw is posted, since RedrawPreview and
          // SelectedFrame read it from gVga.
          gVga.previewFrame = id == v::kLeftSelect ? 1 : 2;
          WinPostMsg(page, UM_REDRAW_PREVIEW, 0, 0);
          return 0;
      }
      bool handled = false;
      // Both results are needed: the first says that the control is an entry field, the second
      // that this notification was dealt with.
      if (Typed(instance, page, id, code, handled) && handled) return 0;
      break;
    }
    case WM_COMMAND:
      if (SHORT1FROMMP(mp1) == v::kDefault) Defaults(instance, page);
      return 0;
  }
  return WinDefSecondaryWindowProc(page, message, mp1, mp2);
}

// ---- VGA Clock (the Corvo board) ----

namespace {

// The clock radios and the clock select each writes.
constexpr struct {
  ULONG id;
  // This value goes into the SLDivider word, which the sync page uses for its divider instead.
  USHORT select;
} kClocks[] = {{vc::kVga, 0}, {vc::kHalfVga, 1}, {vc::kThirdVga, 2}, {vc::kQuarterVga, 3}};

// This page has one frame, so kClockPage names it both where the sync page gives the selected
// frame and where it gives the left one.
ULONG ClockFrame() { return vc::kFrame; }

// The centre mark of the frame: a rounded box in the palette's last colour
// (white in direct colour) under a thick cross in colour 0.
void CentreMark(NotebookInstance* instance, HPS ps, const RECTL& r) {
  // The halves give the centre for a rectangle that starts at 0, 0. A frame of 120 by 90 has it at
  // 60, 45, with the box from 50, 35 to 70, 55 and the cross reaching 20 pels each way.
  const LONG cx = r.xRight / 2, cy = r.yTop / 2;
  GpiSetColor(ps, instance->colourCount <= 256 ? LONG(instance->colourCount) - 1 : 0xFFFFFF);
  POINTL p{cx - 10, cy - 10};
  GpiMove(ps, &p);
  p = {cx + 10, cy + 10};
  // The rounding axes are as long as the box's sides, 20 each, so the filled box comes out as a
  // disc.
  GpiBox(ps, DRO_FILL, &p, 20, 20);
  GpiSetColor(ps, 0);
  GpiSetLineWidth(ps, LINEWIDTH_THICK);
  const POINTL lines[2][2] = {{{cx, cy - 20}, {cx, cy + 20}}, {{cx - 20, cy}, {cx + 20, cy}}};
  for (const auto& line : lines) {
    GpiMove(ps, &line[0]);
    GpiLine(ps, &line[1]);
  }
}

constexpr GuidePage kClockPage = {
    kVgaSync, vc::kHelp, LayoutVgaClockPage, ClockFrame, ClockFrame, &gVga.frameInset, 6,
    true,     nullptr,   CentreMark,         nullptr};

void ClockRefresh(NotebookInstance* instance, HWND page) {
  _VcaiDeviceConnect(instance->DevHandle);
  // Setting the arm does not notify, so showing the stored skew does not write it back.
  SetSliderArm(page, vc::kSkew, ReadBoardVariable("VGASKEW"));
  VcaiConfig config{};
  // The clock word is compared with each button's select, so a value of 2 checks 1/3 VGA and
  // clears the others, and a value outside 0 to 3 clears all four.
  _VcaiConfigGet(&config);
  // The word at 0x16 is this board's clock select.
  for (const auto& c : kClocks)
    WinSendDlgItemMsg(page, c.id, BM_SETCHECK, MPFROMSHORT(config.SLDivider == c.select), 0);
  CheckSignalBoxes(page, config, vc::kInterlace, vc::kHSync, vc::kVSync);
}

}  // namespace

MRESULT VgaClockPageProc(HWND page, ULONG message, MPARAM mp1, MPARAM mp2) {
  MRESULT result = 0;
  if (GuidePageMessage(kClockPage, page, message, mp1, mp2, &result)) return result;
  NotebookInstance* instance = PageInstance(page);
  switch (message) {
    case UM_REFRESH: ClockRefresh(instance, page); break;
    case WM_CONTROL: {
      const ULONG id = SHORT1FROMMP(mp1), code = SHORT2FROMMP(mp1);
      switch (id) {
        case vc::kInterlace:
        case vc::kHSync:
        case vc::kVSync: SignalBoxClicked(instance, page, id, vc::kInterlace, vc::kHSync); return 0;
        case vc::kSkew:
          // Both the drag and its end are taken, so the skew follows the arm while it moves.
          if (code == SLN_CHANGE || code == SLN_SLIDERTRACK) {
            const ULONG skew = SliderPosition(page, vc::kSkew);
            _VcaiDeviceConnect(instance->DevHandle);
            _VcaiVarWrite("VGASKEW", VCA_VARIABLE_BOARD, skew);
            // The redraw comes after the variable is written, so that it can use the new skew.
            _VcaiRedraw();
          }
          return 0;
      }
      for (const auto& c : kClocks)
        if (c.id == id) {
          // A button that is not checked must not write, or its select could replace that of the
          // button just chosen.
          if (Checked(page, id)) WriteConfigWord(instance, &VcaiConfig::SLDivider, c.select);
          return 0;
        }
      break;
    }
    case WM_COMMAND: return 0;
  }
  return WinDefSecondaryWindowProc(page, message, mp1, mp2);
}

}  // namespace nb
