// The television window's menus, keys, help table and dialogs (see
// resources.h);
// the pictures come from pictures.cpp.
#include "artwork/resources.h"

#include <map>
#include <string>
#include <utility>

#include "artwork/pictures.h"
#include "platform/winctl.h"
#include "platform/winres.h"
#include "tvwindow.h"

namespace {

using winres::Accel;
using winres::MenuItem;

// The toolbar's items in order. Their texts name them until the window
// gives each its picture.
winres::Bytes toolbarMenu() {
  // The connector and the six level items, treble to contrast, carry the same ids as their letter
  // keys in toolbarKeys(), so key and item stand for one command. Volume differs: the item is
  // IDC_VOLUME, the v key IDC_VOLUMEKEY.
  return winres::menu({
      {"Channel", IDC_CHANNEL, MIS_TEXT},
      {"Input", IDC_CONNECTOR, MIS_TEXT},
      {"Volume", IDC_VOLUME, MIS_TEXT},
      {"Treble", IDC_TREBLE, MIS_TEXT},
      {"Bass", IDC_BASS, MIS_TEXT},
      {"Colour", IDC_SATURATION, MIS_TEXT},
      {"Tint", IDC_HUE, MIS_TEXT},
      {"Brightness", IDC_BRIGHTNESS, MIS_TEXT},
      {"Contrast", IDC_CONTRAST, MIS_TEXT},
      {"Help", IDC_HELP, MIS_TEXT},
  });
}

// Each entry pairs a key with the command it sends. Where a key does the same as an entry of
// popupMenu(), such as Ctrl+T and Title, both use one id, so a changed id has to change in both
// places. Two keys may share a command: Up and + both send IDC_NEXTCHANNEL.
winres::Bytes toolbarKeys() {
  // The flags are part of the match, so one letter can serve twice: Ctrl+B sends IDC_TOOLBAR,
  // plain b IDC_BRIGHTNESS.
  constexpr USHORT kCtrl = AF_CHAR | AF_CONTROL, kChar = AF_CHAR, kVk = AF_VIRTUALKEY;
  return winres::accelTable({
      {kCtrl, 'c', IDC_CHANNELENTRY},
      {kCtrl, 'z', IDC_POPUP},
      {kCtrl, 'd', IDC_DESKTOPTV},
      {kCtrl, 'b', IDC_TOOLBAR},
      {kCtrl, 't', IDC_TITLE},
      {kCtrl, 'a', IDC_ASPECT},
      {kCtrl, 'f', IDC_FLOAT},
      {kCtrl, 'r', IDC_FRAME},
      {kCtrl, 's', IDC_SIMPLE},
      {kVk, VK_F1, IDC_GENERALHELP},
      {kVk, VK_F3, IDC_CLOSE},
      {kVk, VK_F8, IDC_F8},
      {kVk, VK_F9, IDC_F9},
      {kVk, VK_RIGHT, IDC_LEVELUP},
      {kVk, VK_LEFT, IDC_LEVELDOWN},
      {kVk, VK_UP, IDC_NEXTCHANNEL},
      {kChar, '+', IDC_NEXTCHANNEL},
      {kVk, VK_DOWN, IDC_PREVIOUSCHANNEL},
      {kChar, '-', IDC_PREVIOUSCHANNEL},
      {kVk | AF_SHIFT, VK_PRINTSCRN, IDC_SNAPSHOT},
      {kChar, 'c', IDC_SATURATION},
      {kChar, 'n', IDC_CONTRAST},
      {kChar, 'b', IDC_BRIGHTNESS},
      {kChar, 't', IDC_HUE},
      {kChar, 's', IDC_BASS},
      {kChar, 'r', IDC_TREBLE},
      {kChar, 'q', IDC_MUTE},
      {kChar, 'v', IDC_VOLUMEKEY},
      {kChar, 'i', IDC_CONNECTOR},
  });
}

// The tilde marks the letter that picks an item from the keyboard, and no letter is marked twice
// within one menu. That is why Snap Shot marks its n, Settings having the s, and Frame its r,
// Float having the f. The entries with a nested list are submenus.
winres::Bytes popupMenu() {
  // One entry copied into each gap; its id 0 is shared by all the separators, so they can't be
  // told apart by id.
  const MenuItem separator{"", 0, MIS_SEPARATOR};
  return winres::menu({
      {"~Settings", IDC_SETTINGS, MIS_TEXT},
      {"~Window",
       IDC_WINDOWMENU,
       MIS_TEXT,
       0,
       {
           {"~Title", IDC_TITLE, MIS_TEXT},
           {"Tool~bar", IDC_TOOLBAR, MIS_TEXT},
           {"F~rame", IDC_FRAME, MIS_TEXT},
           separator,
           {"Simple", IDC_SIMPLE, MIS_TEXT},
           separator,
           {"~Aspect Ratio", IDC_ASPECT, MIS_TEXT},
           {"~Float", IDC_FLOAT, MIS_TEXT},
       }},
      separator,
      {"~Fine Tune", IDC_FINETUNE, MIS_TEXT},
      {"S~nap Shot", IDC_SNAPSHOT, MIS_TEXT},
      {"~Desktop TV", IDC_DESKTOPTV, MIS_TEXT},
      separator,
      {"~Help",
       IDC_HELPMENU,
       MIS_TEXT,
       0,
       {
           {"Help ~index", IDC_HELPINDEX, MIS_TEXT},
           {"~General help", IDC_GENERALHELP, MIS_TEXT},
           {"~Using help", IDC_USINGHELP, MIS_TEXT},
           {"~Keys help", IDC_KEYSHELP, MIS_TEXT},
           separator,
           {"~Product information", IDC_PRODUCTINFO, MIS_TEXT},
       }},
      {"~Close", IDC_CLOSE, MIS_TEXT},
  });
}

// The television frame's help: general help for the window and its
// toolbar, the keys panel for the keys help item; the remote window's the
// same.
winres::Bytes helpTable() {
  std::vector<winres::HelpItem> items;
  // IDC_LEAVEDESKTOP gets general help as well, though toolbarMenu() has no such item.
  for (USHORT id : {IDC_CHANNEL, IDC_CONNECTOR, IDC_VOLUME, IDC_TREBLE, IDC_BASS, IDC_SATURATION,
                    IDC_HUE, IDC_BRIGHTNESS, IDC_CONTRAST, IDC_HELP, IDC_LEAVEDESKTOP})
    items.push_back({id, IDH_GENERAL});
  items.push_back({IDC_KEYSHELP, IDH_KEYS});
  // Each row is a window, its general panel and its items' panels. The remote window's empty list
  // leaves it with the general panel alone.
  return winres::helpTable({
      {IDR_TELEVISION, IDH_GENERAL, items},
      {IDR_FLOAT, IDH_GENERAL, {}},
  });
}

// The dialogs: positions and sizes in dialog units of two pels.
constexpr LONG kDu = 2;

// Takes dialog units and stores pels, so a logo box 32 units wide becomes 64 pels. WS_VISIBLE is
// added here, which is why the callers' styles leave it out.
winres::Item control(const char* cls, std::string text, ULONG style, LONG x, LONG y, LONG cx,
                     LONG cy, USHORT id) {
  return {.cls = cls,
          .text = std::move(text),
          .style = WS_VISIBLE | style,
          .x = x * kDu,
          .y = y * kDu,
          .cx = cx * kDu,
          .cy = cy * kDu,
          .id = id};
}

// Scales only the dialog's own position and size; the children come from control() already in pels
// and must not be doubled again. The title bar and system menu are asked for by the frame flags,
// so they don't appear among the children.
winres::Item dialogWindow(const char* title, LONG x, LONG y, LONG cx, LONG cy, USHORT id,
                          std::vector<winres::Item> children) {
  return {.cls = WC_FRAME,
          .text = title,
          .style = WS_VISIBLE | FS_DLGBORDER,
          .x = x * kDu,
          .y = y * kDu,
          .cx = cx * kDu,
          .cy = cy * kDu,
          .id = id,
          .children = std::move(children),
          .frameFlags = FCF_TITLEBAR | FCF_SYSMENU | FCF_DLGBORDER};
}

// The DT_ flags place the text within the control's box: here centred both ways, in kLeftText
// against the left edge.
constexpr ULONG kText = SS_TEXT | DT_CENTER | DT_VCENTER;
constexpr ULONG kLeftText = SS_TEXT | DT_LEFT | DT_VCENTER;
// Each dialog adds BS_DEFAULT to just one of its buttons, the one Enter presses.
constexpr ULONG kPush = WS_TABSTOP | BS_PUSHBUTTON;

// y counts from the dialog's lower edge, so the list runs from the logo at 105 down to the OK
// button at 5. The logo's box of 32 by 32 units is 64 by 64 pels, exactly the size logo() draws in
// pictures.cpp.
winres::Bytes productInfoDialog() {
  return winres::dialog(
      dialogWindow("Product Information", 22, 28, 203, 147, IDD_PRODUCTINFO,
                   {
                       control(WC_STATIC, "", SS_FGNDFRAME, 90, 105, 32, 32, IDD_PI_LOGO),
                       control(WC_STATIC, "ZephTv", kLeftText, 90, 83, 60, 8, IDD_PI_NAME),
                       control(WC_STATIC, "", kLeftText, 80, 73, 100, 8, IDD_PI_VERSION),
                       control(WC_STATIC, "Television for the desktop, on the capture board", kText,
                               10, 48, 175, 8, IDD_PI_NOTICE1),
                       control(WC_STATIC, "Keep this software with the board", kText, 59, 39, 99, 8,
                               IDD_PI_NOTICE2),
                       control(WC_STATIC, "See the help for the keys and the toolbar", kText, 26,
                               30, 164, 8, IDD_PI_NOTICE3),
                       control(WC_BUTTON, "OK", kPush | BS_DEFAULT, 78, 5, 50, 17, IDD_PI_OK),
                   }));
}

// The image on the left, the buttons in a column at the right.
winres::Bytes snapShotDialog() {
  // The buttons are 14 units high and 16 apart, which leaves 2 between them. The column starts at
  // x 131, so the image has the 262 pels to its left, less any margin.
  return winres::dialog(
      dialogWindow("Snap Shot", 100, 150, 157, 81, IDD_SNAPSHOT,
                   {
                       control(WC_BUTTON, "Save", kPush | BS_DEFAULT, 131, 52, 20, 14, IDD_SS_SAVE),
                       control(WC_BUTTON, "Copy", kPush, 131, 36, 20, 14, IDD_SS_COPY),
                       control(WC_BUTTON, "Cancel", kPush, 131, 20, 20, 14, IDD_SS_CANCEL),
                       control(WC_BUTTON, "Help", kPush, 131, 4, 20, 14, IDD_SS_HELP),
                   }));
}

// The slider across the dialog; below it the frequency and the buttons.
winres::Bytes fineTuneDialog() {
  // The buttons are 14 units wide at steps of 16, the last ending at 157 of the dialog's 159.
  // Their tops reach y 15, just under the slider at 16, and the label ends at x 104, before the
  // first button at 111. At 28 by 26 pels each has room for its 24 by 24 picture.
  return winres::dialog(
      dialogWindow("Fine Tuning", 150, 100, 159, 45, IDD_FINETUNE,
                   {
                       control(WC_SLIDER, "", WS_TABSTOP | SLS_HORIZONTAL | SLS_CENTER, 4, 16, 151,
                               15, IDD_FT_SLIDER),
                       control(WC_STATIC, "Frequency", kLeftText, 4, 4, 100, 8, IDD_FT_LABEL),
                       control(WC_BUTTON, "OK", kPush | BS_DEFAULT, 111, 2, 14, 13, IDD_FT_OK),
                       control(WC_BUTTON, "Cancel", kPush, 127, 2, 14, 13, IDD_FT_CANCEL),
                       control(WC_BUTTON, "Help", kPush, 143, 2, 14, 13, IDD_FT_HELP),
                   }));
}

// Type and id are both compared because ids repeat across types: the toolbar and its keys are both
// 1000. The resource table asks by number and this function compares names, so the two have to
// agree, or the request drops through to the pictures.
std::vector<uint8_t> make(ULONG type, ULONG id) {
  std::vector<uint8_t> out;
  if (type == RT_MENU && id == IDR_TELEVISION) return toolbarMenu();
  if (type == RT_ACCELTABLE && id == IDR_TELEVISION) return toolbarKeys();
  if (type == RT_MENU && id == IDM_TVPOPUP) return popupMenu();
  if (type == RT_HELPTABLE && id == IDH_TELEVISION) return helpTable();
  if (type == RT_DIALOG && id == IDD_PRODUCTINFO) return productInfoDialog();
  if (type == RT_DIALOG && id == IDD_SNAPSHOT) return snapShotDialog();
  if (type == RT_DIALOG && id == IDD_FINETUNE) return fineTuneDialog();
  // The result isn't needed: for an id it doesn't have, TvPicture() leaves out untouched, and the
  // caller gets an empty vector.
  art::TvPicture(type, id, out);
  return out;
}

}  // namespace

// The resource table keeps raw pointers into these vectors, so an entry must not be changed or
// removed once it is made.
const std::vector<uint8_t>& TvWindowResource(ULONG type, ULONG id) {
  // Being local, the map is built at the first call, even when that comes from another object's
  // start-up code. A std::map doesn't move its entries when it grows, so references handed out
  // earlier stay good.
  static std::map<std::pair<ULONG, ULONG>, std::vector<uint8_t>> made;
  auto [it, fresh] = made.try_emplace({type, id});
  // TV_WINDOW_RESOURCE calls twice, for the size and for the data; one call makes the resource and
  // the other finds it, so both describe the same bytes.
  if (fresh) it->second = make(type, id);
  return it->second;
}
