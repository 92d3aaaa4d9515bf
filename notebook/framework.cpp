// The page framework: the page table, what every page procedure shares,
// the video preview over a control painted in the key colour, and the
// full-screen view.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "board.h"
#include "ids.h"
#include "notebook.h"
#include "pages.h"
#include "platform/msgbox.h"
#include "platform/vcai.h"
#include "platform/winctl.h"

namespace nb {
namespace {

// A palette index, used when the driver's key lies outside the display's palette. It fits a
// 16-colour display, whose indexes run from 0 to 15.
constexpr uint32_t kDefaultKey = 13;
constexpr bool kCorvo = kBoard.corvoPages;

// Indexed by PageSlot, so the entries must stay in slot order. Where the Corvo dialogs differ, the
// control id is chosen at compile time.
constexpr uint32_t kPreviews[kPageCount] = {
    ids::setup::kPreview,
    ids::source::kPreview,
    kCorvo ? ids::align::corvo::kPreview : ids::align::kPreview,
    ids::cropping::kPreview,
    kCorvo ? ids::vgasync::corvo::kFrame : ids::vgasync::kLeftFrame,
    kCorvo ? ids::preferences::corvo::kPreview : ids::preferences::kPreview,
    ids::colourkey::kPreview,
    kCorvo ? ids::capture::corvo::kPreview : ids::capture::kPreview,
};

// Also indexed by PageSlot. AddPagesToNotebook walks it from 0 upwards, so this order is the order
// of the pages in the notebook. The VGA sync slot keeps its dialog id in every build but changes
// its page procedure for Corvo.
const PageInfo kPages[kPageCount] = {
    {kSetup, ids::kSetupDialog, kPreviews[kSetup], false, SetupPageProc, SetupDialog},
    {kSource, ids::kSourceDialog, kPreviews[kSource], false, SourcePageProc, SourceDialog},
    {kAlign, ids::kAlignDialog, kPreviews[kAlign], true, AlignPageProc, AlignDialog},
    {kCropping, ids::kCroppingDialog, kPreviews[kCropping], true, CropPageProc, CroppingDialog},
    {kVgaSync, ids::kVgaSyncDialog, kPreviews[kVgaSync], true,
     kCorvo ? VgaClockPageProc : VgaSyncPageProc, VgaSyncDialog},
    {kPreferences, ids::kPreferencesDialog, kPreviews[kPreferences], false, PreferencesPageProc,
     PreferencesDialog},
    {kColourKey, ids::kColourKeyDialog, kPreviews[kColourKey], false, ColourKeyPageProc,
     ColourKeyDialog},
    {kCapture, ids::kCaptureDialog, kPreviews[kCapture], false, CapturePageProc, CaptureDialog},
};

// What the full-screen window needs of the notebook, copied when it opens.
HWND gFullScreenNotebook = 0;
// Tells FullScreenWndProc whether the key is a palette index, up to 256 colours, or an RGB value.
uint32_t gFullScreenColours = 0;

HAB PageAnchor(HWND window) { return WinQueryAnchorBlock(window); }

// The format must take exactly one unsigned long. The mask keeps the error code and drops the
// severity in the upper half.
void ColourBox(NotebookInstance* instance, const char* format) {
  std::snprintf(gMessageText, sizeof gMessageText, format,
                static_cast<unsigned long>(WinGetLastError(instance->anchor) & 0xFFFF));
  ErrorBox(gMessageText, "Error", MB_CRITICAL);
}

}  // namespace

// An out-of-range slot yields the first page instead of reading past the table; the cast turns a
// negative value into a large one, so one comparison is enough.
const PageInfo& PageOf(PageSlot slot) {
  return kPages[static_cast<unsigned>(slot) < kPageCount ? slot : 0];
}

// The one-pel outline of a rectangle in the presentation space's colour:
// lines include their end points, a RECTL excludes its right and top edges.
void Outline(HPS ps, const RECTL& r) {
  // For a rectangle from 0, 0 to 10, 5 the path runs through 9, 0 and 9, 4 and 0, 4 back to 0, 0.
  POINTL p{r.xLeft, r.yBottom};
  GpiMove(ps, &p);
  const POINTL corners[4] = {{r.xRight - 1, r.yBottom},
                             {r.xRight - 1, r.yTop - 1},
                             {r.xLeft, r.yTop - 1},
                             {r.xLeft, r.yBottom}};
  for (const POINTL& c : corners) GpiLine(ps, &c);
}

// The display's real colours, at most 256 of them; false when the query fails.
bool RealColours(HPS ps, uint32_t count, LONG colours[256]) {
  // Cleared first, so that entries beyond the count, or all of them after a failed query, read as
  // zero.
  std::memset(colours, 0, 256 * sizeof(LONG));
  const LONG n = LONG(count > 256 ? 256 : count);
  return GpiQueryRealColors(ps, 0, 0, n, colours) != GPI_ALTERROR;
}

// Null until BindPage has run; CommonPageMessage copes with messages that arrive before that.
NotebookInstance* PageInstance(HWND page) {
  return static_cast<NotebookInstance*>(WinQueryWindowPtr(page, QWL_USER));
}

// Ties the page to whatever gInstance holds at this moment, so the global must be set before the
// page is created.
void BindPage(HWND page) {
  WinSetWindowPtr(page, QWL_USER, gInstance);
  // The page paints its background under its controls: group boxes and
  // frames draw only their outlines.
  WinSetWindowBits(page, QWL_STYLE, 0, WS_CLIPCHILDREN);
}

// Compares the id the notebook reports for its top page with the id stored when this slot was
// inserted; a null instance answers false.
bool IsTopPage(NotebookInstance* instance, PageSlot slot) {
  if (!instance) return false;
  const ULONG top = ULONG(WinSendMsg(instance->notebook, BKM_QUERYPAGEID, MPFROMLONG(0),
                                     MPFROM2SHORT(BKA_TOP, BKA_MAJOR)));
  return top == instance->pageIds[slot];
}

// A page procedure offers its messages here first. True means that the message is finished and
// *result holds the answer; false means that the page must handle it, and *result has not been
// touched.
bool CommonPageMessage(PageSlot slot, HWND page, ULONG message, MPARAM mp1, MPARAM mp2,
                       MRESULT* result) {
  // Help is answered ahead of the instance check, so it works even on a page that is not bound
  // yet.
  if (message == WM_HELP || message == WM_HELPREQUEST) {
    ShowPageHelp(PageOf(slot).dialogId);
    *result = 1;
    return true;
  }
  NotebookInstance* instance = PageInstance(page);
  if (!instance) {
    *result = WinDefSecondaryWindowProc(page, message, mp1, mp2);
    return true;
  }
  switch (message) {
    case WM_CLOSE: *result = 0; return true;
    case WM_TRANSLATEACCEL: *result = WinDefWindowProc(page, message, mp1, mp2); return true;
    case WM_SETFOCUS:
    case WM_FOCUSCHANGE:
      // A zero in the low half of mp2 means that focus is being lost; the settings are saved at
      // that point.
      if (SHORT1FROMMP(mp2) == 0) SaveDriverVariables(instance);
      *result = WinDefSecondaryWindowProc(page, message, mp1, mp2);
      return true;
  }
  return false;
}

MRESULT PageHelpButton(PageSlot slot) {
  ShowPageHelp(PageOf(slot).dialogId);
  return 0;
}

// The driver sets all audio values in one call, so the current ones are read and six are written
// back unchanged. The old mute state, v[6], is replaced by the argument.
void SetAudioMute(NotebookInstance* instance, USHORT mute) {
  USHORT v[7] = {};
  _VcaiDeviceConnect(instance->DevHandle);
  _VcaiAudioGet(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6]);
  _VcaiAudioSet(v[0], v[1], v[2], v[3], v[4], v[5], mute);
}

void SelectPageInput(NotebookInstance* instance, uint32_t input) {
  _VcaiDeviceConnect(instance->DevHandle);
  _VcaiVideoInputSet(input);
  // Choosing an input takes the test card off the screen, so the flag has to follow.
  instance->testCardShown = 0;
}

// Paints the page background and, if draw is given, lets it paint on top in the same presentation
// space before the painting ends. Without a presentation space nothing is drawn.
void FillPageGrey(HWND page, void (*draw)(HWND page, HPS ps, HAB anchor)) {
  RECTL r{};
  HPS ps = WinBeginPaint(page, 0, nullptr);
  if (!ps) return;
  WinQueryWindowRect(page, &r);
  WinFillRect(ps, &r, CLR_PALEGRAY);
  if (draw) draw(page, ps, PageAnchor(page));
  WinEndPaint(ps);
}

// The shared WM_PAINT work of pages with a preview: it sets input and sound, runs the page's own
// step, then places the video and paints the key colour under it.
MRESULT PaintPreviewPage(NotebookInstance* instance, HWND page, uint32_t previewId, uint32_t input,
                         void (*work)(NotebookInstance*, HWND), MPARAM mp1, MPARAM mp2) {
  _VcaiDeviceConnect(instance->DevHandle);
  _VcaiOverlay(1);
  SelectPageInput(instance, input);
  SetAudioMute(instance, 0);
  if (work) work(instance, page);
  FillPageGrey(page);
  // With the preview control missing or not wholly on the desktop, painting stops here and the key
  // colour is not drawn.
  if (!PlaceVideoOverlay(instance, page, previewId)) return 0;
  PaintPreviewArea(instance, page, previewId);
  // The 1 marks focus gained, so CommonPageMessage does not save the settings in response.
  WinPostMsg(page, WM_SETFOCUS, MPFROMHWND(page), MPFROMSHORT(1));
  return WinDefSecondaryWindowProc(page, WM_PAINT, mp1, mp2);
}

// Moves the video over a control and returns 1, or returns 0 without touching the driver when the
// control is missing or cannot be mapped. The inset is taken off each side, so a 100-pel width
// with inset 2 leaves 96.
ULONG PlaceVideoOverlay(NotebookInstance* instance, HWND page, uint32_t controlId, LONG inset) {
  const HWND control = WinWindowFromID(page, controlId);
  RECTL r{};
  if (!control || !WinQueryWindowRect(control, &r)) return 0;
  POINTL corners[2] = {{r.xLeft + inset, r.yBottom + inset}, {r.xRight - inset, r.yTop - inset}};
  if (!WinMapWindowPoints(control, HWND_DESKTOP, &corners[0], 1) ||
      !WinMapWindowPoints(control, HWND_DESKTOP, &corners[1], 1))
    return 0;
  RECTL desktop{};
  WinQueryWindowRect(HWND_DESKTOP, &desktop);
  const HAB hab = PageAnchor(page);
  // One corner off the desktop is enough to refuse; the rectangle is not clipped.
  if (!WinPtInRect(hab, &desktop, &corners[0]) || !WinPtInRect(hab, &desktop, &corners[1]))
    return 0;
  const LONG cxFrame = WinQuerySysValue(HWND_DESKTOP, SV_CXDLGFRAME);
  const LONG cyFrame = WinQuerySysValue(HWND_DESKTOP, SV_CYDLGFRAME);
  const LONG cyScreen = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
  const LONG x = cxFrame + corners[0].x;
  // The window system counts y upwards from the bottom and the driver downwards from the top. With
  // 480 lines, a top edge at 400 and a frame of 3, y is 77.
  const LONG y = cyScreen - corners[1].y - cyFrame;
  const LONG cx = corners[1].x - corners[0].x;
  const LONG cy = corners[1].y - corners[0].y;
  _VcaiDeviceConnect(instance->DevHandle);
  _VcaiVideoRectValidate(0, 0, 0, 0, int16_t(x), int16_t(y), int16_t(cx), int16_t(cy));
  return 1;
}

// Fills the control with the key colour, where the overlay then shows. The page is painted grey
// before the control, so that the background cannot cover the key.
ULONG PaintPreviewArea(NotebookInstance* instance, HWND page, uint32_t controlId) {
  FillPageGrey(page);
  const HWND control = WinWindowFromID(page, controlId);
  HPS ps = WinBeginPaint(control, 0, nullptr);
  if (!ps) return 1;
  RECTL r{};
  WinQueryWindowRect(control, &r);
  // Must come before the key is read, because it may replace an invalid key in the driver, and it
  // makes the key usable as a colour in this presentation space.
  SetupKeyColourTable(ps, instance);
  _VcaiDeviceConnect(instance->DevHandle);
  const ULONG key = _VcaiColourkeyGet();
  WinFillRect(ps, &r, LONG(key));
  Outline(ps, r);
  WinEndPaint(ps);
  return 1;
}

// Makes the driver's key directly usable as a GPI colour: as an index into the real palette up to
// 256 colours, as an RGB value above that.
ULONG SetupKeyColourTable(HPS ps, NotebookInstance* instance) {
  _VcaiDeviceConnect(instance->DevHandle);
  ULONG key = _VcaiColourkeyGet();
  const uint32_t colours = instance->colourCount;
  // An index outside the palette (0 .. colours - 1) keys on nothing the
  // display shows: back to the default.
  if (colours <= 256 && key >= colours) {
    key = kDefaultKey;
    _VcaiColourkeySet(key);
  }
  if (colours > 256) {
    if (!GpiCreateLogColorTable(ps, LCOL_RESET, LCOLF_RGB, 0, 0, nullptr))
      ColourBox(instance, "GpiCreateLogColorTable - %lx");
    return 1;
  }
  LONG real[256];
  if (!RealColours(ps, colours, real)) {
    ColourBox(instance, "GpiQueryRealColors - %lx");
    return 0;
  }
  // Loads the real colours from index 0 on, so that logical index n stands for the display's
  // colour n, the same numbering the key uses.
  if (!GpiCreateLogColorTable(ps, LCOL_RESET, LCOLF_CONSECRGB, 0, LONG(colours), real)) {
    ColourBox(instance, "GpiCreateLogColorTable - %lx");
    return 0;
  }
  return 1;
}

// ---- The full-screen view ----

MRESULT FullScreenButton(HWND page, NotebookInstance* instance) {
  // The flag is flipped first and then decides the direction, so one button both opens and closes
  // the view.
  instance->fullScreen = !instance->fullScreen;
  if (instance->fullScreen)
    OpenFullScreen(page, instance);
  else
    CloseFullScreen(page, instance);
  return 0;
}

void FullScreenDeactivate(HWND page, NotebookInstance* instance, MPARAM mp1) {
  // Clicks the button rather than calling CloseFullScreen, which would leave the fullScreen flag
  // set.
  if (SHORT1FROMMP(mp1) == 0 && instance->fullScreen)
    WinSendDlgItemMsg(page, ids::kFullScreenButton, BM_CLICK, MPFROMSHORT(0), 0);
}

void FullScreenRedraw(NotebookInstance* instance) {
  // The message goes to the client window, because FullScreenWndProc serves the client and not the
  // frame around it.
  WinPostMsg(WinWindowFromID(instance->fullScreenWindow, FID_CLIENT), UM_REDRAW_PREVIEW, 0, 0);
}

void OpenFullScreen(HWND page, NotebookInstance* instance) {
  // Copied before the window is created, since its procedure can be called to paint while this
  // function is still running.
  gFullScreenNotebook = instance->notebook;
  gFullScreenColours = instance->colourCount;
  ULONG flags = FCF_BORDER;
  instance->fullScreenWindow =
      WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, kFullScreenClass, "", 0, 0,
                         ids::kFullScreenWindow, nullptr);
  WinSetWindowPos(instance->fullScreenWindow, HWND_TOP, 0, 0,
                  WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN),
                  WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN), SWP_SIZE | SWP_MOVE | SWP_SHOW);
  WinSetDlgItemText(page, ids::kFullScreenButton, "Window");
  // Creating the window on top may take activation from the notebook, so it is handed back.
  WinSetActiveWindow(HWND_DESKTOP, instance->notebook);
  WinInvalidateRect(instance->notebook, nullptr, TRUE);
}

void CloseFullScreen(HWND page, NotebookInstance* instance) {
  WinDestroyWindow(instance->fullScreenWindow);
  instance->fullScreenWindow = 0;
  WinSetDlgItemText(page, ids::kFullScreenButton, "Full Screen");
  WinInvalidateRect(instance->notebook, nullptr, TRUE);
  // The overlay still has its full-screen rectangle at this point. The message is posted, so the
  // page handles it after the current one is done.
  WinPostMsg(page, WM_WINDOWPOSCHANGED, 0, 0);
}

// Paints the key colour over the whole client area and stretches the overlay to match. It works
// from the two globals, as no instance is attached to the window.
MRESULT FullScreenWndProc(HWND window, ULONG message, MPARAM mp1, MPARAM mp2) {
  switch (message) {
    case WM_PAINT: {
      HPS ps = WinBeginPaint(window, 0, nullptr);
      RECTL r{};
      WinQueryWindowRect(window, &r);
      const ULONG key = _VcaiColourkeyGet();
      // The table is in RGB mode for every display. A palette key is therefore translated through
      // the real colours below, whereas PaintPreviewArea fills with the index itself.
      GpiCreateLogColorTable(ps, LCOL_RESET, LCOLF_RGB, 0, 0, nullptr);
      LONG fill = LONG(key);
      if (gFullScreenColours <= 256) {
        LONG real[256];
        RealColours(ps, gFullScreenColours, real);
        // A key outside the palette fills as the default key does.
        const ULONG index = key < gFullScreenColours ? key : kDefaultKey;
        fill = index < 256 ? real[index] : 0;
      }
      WinFillRect(ps, &r, fill);
      Outline(ps, r);
      WinEndPaint(ps);
      // Each repaint is followed by a repositioning of the video, once the key colour is on the
      // screen.
      WinPostMsg(window, UM_REDRAW_PREVIEW, 0, 0);
      return WinDefWindowProc(window, message, mp1, mp2);
    }
    case WM_BUTTON1CLICK:
      // A click returns activation to the notebook, which holds the controls.
      WinSetActiveWindow(HWND_DESKTOP, gFullScreenNotebook);
      return WinDefWindowProc(window, message, mp1, mp2);
    case UM_REDRAW_PREVIEW: {
      RECTL r{};
      if (!WinQueryWindowRect(window, &r)) return 0;
      const LONG cx = r.xRight - r.xLeft, cy = r.yTop - r.yBottom;
      POINTL corners[2] = {{r.xLeft, r.yBottom}, {r.xRight, r.yTop}};
      if (!WinMapWindowPoints(window, HWND_DESKTOP, corners, 2)) return 0;
      const LONG cyScreen = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
      // The same flip of y as in PlaceVideoOverlay, without the frame correction. On 640 by 480, a
      // client area from 1, 1 to 639, 479 gives position 1, 1 and size 638 by 478.
      _VcaiVideoRectValidate(0, 0, 0, 0, int16_t(corners[0].x), int16_t(cyScreen - corners[1].y),
                             int16_t(cx), int16_t(cy));
      return WinDefWindowProc(window, message, mp1, mp2);
    }
  }
  return WinDefWindowProc(window, message, mp1, mp2);
}

// ---- Template helpers ----

winres::Item PageWindow(uint32_t id, std::vector<winres::Item> controls) {
  // The group boxes lie under the controls they frame (the first window of
  // a template is the top one).
  std::stable_partition(controls.begin(), controls.end(), [](const winres::Item& c) {
    // True for everything except group boxes, which therefore move to the end and so to the
    // bottom. The mask isolates the static control's type from its other style bits, and the
    // stable partition keeps the rest in the order given.
    return !(c.cls == WC_STATIC && (c.style & 0x000F) == SS_GROUPBOX);
  });
  // A page: a hidden frame without frame controls, its size fixed until the
  // notebook places it.
  return winres::Item{.cls = WC_FRAME,
                      .style = WS_CLIPSIBLINGS | WS_SAVEBITS,
                      .x = 0,
                      .y = 0,
                      .cx = 400,
                      .cy = 300,
                      .id = USHORT(id),
                      .children = std::move(controls)};
}

// Every control is made visible, whatever style is passed. Null text becomes an empty string, and
// the id is cut to 16 bits.
winres::Item Control(const char* cls, uint32_t id, const char* text, ULONG style, LONG x, LONG y,
                     LONG cx, LONG cy) {
  return winres::Item{.cls = cls,
                      .text = text ? text : "",
                      .style = style | WS_VISIBLE,
                      .x = x,
                      .y = y,
                      .cx = cx,
                      .cy = cy,
                      .id = USHORT(id)};
}

winres::Bytes SliderData(USHORT increments1, USHORT increments2) {
  // The zeros are the spacings of the two scales; with zero the slider works out the spacing from
  // its own size.
  SLDCDATA d{sizeof(SLDCDATA), increments1, 0, increments2, 0};
  const auto* p = reinterpret_cast<const uint8_t*>(&d);
  return winres::Bytes(p, p + sizeof d);
}

winres::Bytes ValueSetData(USHORT rows, USHORT columns) {
  VSCDATA d{sizeof(VSCDATA), rows, columns};
  const auto* p = reinterpret_cast<const uint8_t*>(&d);
  // The structure is copied into the returned bytes, so the local may go out of scope. Its first
  // field must hold its own size.
  return winres::Bytes(p, p + sizeof d);
}

}  // namespace nb
