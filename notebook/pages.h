// The page framework: what every page procedure shares (its instance in
// window word 0, the messages all pages answer alike, the top-page test,
// the video preview placed over a control painted in the key colour, the
// full-screen view of the Align, Cropping and VGA Sync pages), the page
// table and the eight pages' procedures and dialog templates.
#pragma once
#include <cstdint>
#include <vector>

#include "notebook.h"
#include "platform/gpi.h"
#include "platform/vcai.h"
#include "platform/window.h"
#include "platform/winres.h"

namespace nb {

// One row a page: its slot, its dialog (= help panel and tab string), the
// control its video shows in (the build's id), and whether button 20 shows
// the video full screen.
struct PageInfo {
  PageSlot slot;
  uint32_t dialogId;
  uint32_t previewId;
  bool fullScreen;
  PFNWP proc;
  winres::Bytes (*dialog)();
};
const PageInfo& PageOf(PageSlot slot);

// ---- The skeleton ----
// The instance a page bound at WM_INITDLG (window word 0); null before.
NotebookInstance* PageInstance(HWND page);
// WM_INITDLG: the process's instance into window word 0.
void BindPage(HWND page);
// True when the notebook's top page is this slot's page.
bool IsTopPage(NotebookInstance* instance, PageSlot slot);
// The messages every page answers alike. True when it answered, with the
// answer in *result: an unbound page (window word 0 still 0) passes every
// message to WinDefSecondaryWindowProc; WM_CLOSE answers 0;
// WM_TRANSLATEACCEL goes to WinDefWindowProc; WM_HELP and WM_HELPREQUEST
// show the page's panel (1); WM_SETFOCUS and WM_FOCUSCHANGE save the driver
// variables when the page loses the focus, then go on to
// WinDefSecondaryWindowProc. WM_INITDLG is the page's own (call BindPage).
bool CommonPageMessage(PageSlot slot, HWND page, ULONG message, MPARAM mp1, MPARAM mp2,
                       MRESULT* result);
// The help button of a page: its panel; answers 0.
MRESULT PageHelpButton(PageSlot slot);

// ---- The preview ----
// The seven audio values as the device has them, with the mute changed.
void SetAudioMute(NotebookInstance* instance, USHORT mute);
// Selects the input the page shows (every page's paint does, through
// PaintPreviewPage or itself): the Setup page's test card is left.
void SelectPageInput(NotebookInstance* instance, uint32_t input);
// Fills the whole page pale grey in a begin-paint/end-paint pair of its own,
// then draws there with draw (may be null).
void FillPageGrey(HWND page, void (*draw)(HWND page, HPS ps, HAB anchor) = nullptr);
// The paint of a page with a preview control (after the top-page test):
// connect, overlay on, the input, unmute, work (the page's own layout and
// texts; may be null), the grey fill, PlaceVideoOverlay (0 when it fails),
// PaintPreviewArea, WM_SETFOCUS(page, 1) posted to the page, then
// WinDefSecondaryWindowProc.
MRESULT PaintPreviewPage(NotebookInstance* instance, HWND page, uint32_t previewId, uint32_t input,
                         void (*work)(NotebookInstance*, HWND), MPARAM mp1, MPARAM mp2);
// Places the board's video over the control, its edges moved inward by
// inset: 1 when placed, 0 when the corners cannot be mapped or lie off the
// screen.
ULONG PlaceVideoOverlay(NotebookInstance* instance, HWND page, uint32_t controlId, LONG inset = 0);
// Fills the control with the key colour and outlines it; 1.
ULONG PaintPreviewArea(NotebookInstance* instance, HWND page, uint32_t controlId);
// The one-pel outline of a rectangle (its right and top edges excluded, as
// RECTL's are) in the presentation space's colour.
void Outline(HPS ps, const RECTL& r);
// The display's real colours, at most 256, the array zeroed first; false
// when the query fails.
bool RealColours(HPS ps, uint32_t count, LONG colours[256]);
// Loads the logical colour table in which the key fills: the display's real
// colours (at most 256) or RGB mode. A key index outside the palette is
// reset to 13 (and sent). 0 after a failed query or load in palette mode.
ULONG SetupKeyColourTable(HPS ps, NotebookInstance* instance);

// ---- The full-screen view (button 20 of Align, Cropping, VGA Sync) ----
// The button: toggles the flag, opens or closes; answers 0.
MRESULT FullScreenButton(HWND page, NotebookInstance* instance);
// WM_ACTIVATE: a deactivated page leaves the full-screen view (BM_CLICK of
// button 20) while it is on.
void FullScreenDeactivate(HWND page, NotebookInstance* instance, MPARAM mp1);
// The move and size case while the view is on: UM_REDRAW_PREVIEW posted to
// the full-screen window (which places the video over all of it).
void FullScreenRedraw(NotebookInstance* instance);
void OpenFullScreen(HWND page, NotebookInstance* instance);
void CloseFullScreen(HWND page, NotebookInstance* instance);
MRESULT FullScreenWndProc(HWND window, ULONG message, MPARAM mp1, MPARAM mp2);
constexpr const char* kFullScreenClass = "FullScreen";

// ---- Insertion (the exports InsertPage and add_pages) ----
ULONG InsertNotebookPages(void* record);
ULONG AddPagesToNotebook(NotebookInstance* instance, void* record);

// ---- The pages ----
MRESULT SetupPageProc(HWND page, ULONG message, MPARAM mp1, MPARAM mp2);
MRESULT SourcePageProc(HWND page, ULONG message, MPARAM mp1, MPARAM mp2);
MRESULT AlignPageProc(HWND page, ULONG message, MPARAM mp1, MPARAM mp2);
MRESULT CropPageProc(HWND page, ULONG message, MPARAM mp1, MPARAM mp2);
MRESULT VgaSyncPageProc(HWND page, ULONG message, MPARAM mp1, MPARAM mp2);
MRESULT VgaClockPageProc(HWND page, ULONG message, MPARAM mp1, MPARAM mp2);  // the Corvo board's
MRESULT PreferencesPageProc(HWND page, ULONG message, MPARAM mp1, MPARAM mp2);
MRESULT ColourKeyPageProc(HWND page, ULONG message, MPARAM mp1, MPARAM mp2);
MRESULT CapturePageProc(HWND page, ULONG message, MPARAM mp1, MPARAM mp2);

// The Setup page's board line: "Type %u, %s MHz, %s" with the board type,
// the clock and the clock source.
void FormatBoardLine(const VcaiInfo& info, char* line, size_t size);
// Places the Setup page's controls in one multiple-window-position call.
void LayoutSetupPage(NotebookInstance* instance, HWND page);

// Their templates, for the build (the Corvo variants where they differ).
winres::Bytes SetupDialog();
winres::Bytes SourceDialog();
winres::Bytes AlignDialog();
winres::Bytes CroppingDialog();
winres::Bytes VgaSyncDialog();
winres::Bytes PreferencesDialog();
winres::Bytes ColourKeyDialog();
winres::Bytes CaptureDialog();

// Template helpers: a page window (its controls the children) and controls.
winres::Item PageWindow(uint32_t id, std::vector<winres::Item> controls);
winres::Item Control(const char* cls, uint32_t id, const char* text, ULONG style, LONG x, LONG y,
                     LONG cx, LONG cy);
winres::Bytes SliderData(USHORT increments1, USHORT increments2);
winres::Bytes ValueSetData(USHORT rows, USHORT columns);

}  // namespace nb
