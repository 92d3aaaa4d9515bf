// Message boxes and the file dialog as windows a user answers: dialogs in
// the middle of the screen with the text and a row of push buttons (or the
// file name in an entry field), run modally until a button is pressed. Used
// only while a user sits at the screen (the desktop viewer); otherwise the
// boxes answer as scripted.
#include <algorithm>

#include "host/base/machine_base.h"
#include "host/win/winsys.h"
#include "platform/msgbox.h"
#include "platform/winctl.h"
#include "platform/winres.h"

namespace stelo {

namespace {

constexpr LONG kWidth = 320, kButtonW = 72, kButtonH = 24, kGap = 8;
constexpr USHORT kNameField = 100;

MRESULT userDialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  WindowSystem& ws = windowSystem();
  if (msg == WM_COMMAND) {
    ws.dismissDialog(hwnd, SHORT1FROMMP(mp1));
    return 0;
  }
  if (msg == WM_CLOSE) {
    ws.dismissDialog(hwnd, DID_CANCEL);
    return 0;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

struct Button {
  const char* text;
  USHORT id;
};

// Runs a dialog of the given body and buttons; answers the button's id and
// the name field's text at its end.
ULONG run(WindowSystem& ws, HWND owner, std::string_view title, LONG bodyHeight,
          std::vector<winres::Item> body, const std::vector<Button>& buttons, std::string* text) {
  const LONG border = ws.sysValue(SV_CYDLGFRAME), titleH = ws.sysValue(SV_CYTITLEBAR);
  const LONG cy = 2 * border + titleH + kGap + bodyHeight + kGap + kButtonH + kGap;
  const LONG x = (ws.sysValue(SV_CXSCREEN) - kWidth) / 2, y = (ws.sysValue(SV_CYSCREEN) - cy) / 2;
  winres::Item d{.text = std::string(title),
                 .x = x,
                 .y = y,
                 .cx = kWidth,
                 .cy = cy,
                 .frameFlags = FCF_TITLEBAR | FCF_DLGBORDER};
  for (winres::Item& i : body) {
    i.y += border + kGap + kButtonH + kGap;
    d.children.push_back(std::move(i));
  }
  LONG bx = (kWidth - LONG(buttons.size()) * (kButtonW + kGap) + kGap) / 2;
  for (size_t i = 0; i < buttons.size(); ++i, bx += kButtonW + kGap)
    d.children.push_back(
        {.cls = WC_BUTTON,
         .text = buttons[i].text,
         .style = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | (i == 0 ? BS_DEFAULT : 0),
         .x = bx,
         .y = border + kGap,
         .cx = kButtonW,
         .cy = kButtonH,
         .id = buttons[i].id});
  const winres::Bytes bytes = winres::dialog(d);
  HWND dlg =
      ws.dialogFromTemplate(bytes, HWND_DESKTOP, owner, userDialogProc, 0, 0, nullptr, false);
  if (!dlg) return DID_ERROR;
  const ULONG answer = ws.processDialog(dlg);
  if (HWND field = ws.childFromId(dlg, kNameField); field && text) *text = ws.find(field)->text;
  ws.destroyWindow(dlg);
  return answer;
}

}  // namespace

ULONG WindowSystem::askMessageBox(HWND owner, std::string_view text, std::string_view title,
                                  ULONG style) {
  std::vector<Button> buttons;
  switch (style & 0x000F) {
    case MB_OKCANCEL: buttons = {{"OK", MBID_OK}, {"Cancel", MBID_CANCEL}}; break;
    case MB_YESNO: buttons = {{"~Yes", MBID_YES}, {"~No", MBID_NO}}; break;
    default: buttons = {{"OK", MBID_OK}};
  }
  const LONG lines =
      std::clamp<LONG>(measurer().textExtent(text).cx / (kWidth - 3 * kGap) + 1, 1, 8);
  const LONG h = lines * measurer().lineHeight() + kGap;
  std::vector<winres::Item> body{{.cls = WC_STATIC,
                                  .text = std::string(text),
                                  .style = WS_VISIBLE | SS_TEXT | DT_CENTER | DT_WORDBREAK,
                                  .x = kGap,
                                  .y = 0,
                                  .cx = kWidth - 2 * kGap,
                                  .cy = h}};
  ULONG answer = run(*this, owner, title, h, std::move(body), buttons, nullptr);
  // A box closed without a button answers as its last button would.
  if (answer == DID_CANCEL && (style & 0x000F) != MB_OKCANCEL) answer = buttons.back().id;
  return answer == DID_ERROR ? ULONG(MBID_ERROR) : answer;
}

std::optional<std::string> WindowSystem::askFileName(HWND owner, std::string_view title,
                                                     std::string_view initial) {
  const LONG lh = measurer().lineHeight();
  std::vector<winres::Item> body{{.cls = WC_STATIC,
                                  .text = "File name:",
                                  .style = WS_VISIBLE | SS_TEXT,
                                  .x = kGap,
                                  .y = lh + 12,
                                  .cx = kWidth - 2 * kGap,
                                  .cy = lh},
                                 {.cls = WC_ENTRYFIELD,
                                  .text = std::string(initial),
                                  .style = WS_VISIBLE | WS_TABSTOP,
                                  .x = kGap,
                                  .y = 0,
                                  .cx = kWidth - 2 * kGap,
                                  .cy = lh + 8,
                                  .id = kNameField}};
  std::string name;
  const ULONG answer = run(*this, owner, title, 2 * lh + 12, std::move(body),
                           {{"OK", USHORT(DID_OK)}, {"Cancel", USHORT(DID_CANCEL)}}, &name);
  if (answer != DID_OK) return std::nullopt;
  return name;
}

}  // namespace stelo
