// The television window's menus, keys and help table (see resources.h);
// the pictures come from pictures.cpp.
#include "artwork/resources.h"

#include <map>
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

winres::Bytes toolbarKeys() {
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

winres::Bytes popupMenu() {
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
  for (USHORT id : {IDC_CHANNEL, IDC_CONNECTOR, IDC_VOLUME, IDC_TREBLE, IDC_BASS, IDC_SATURATION,
                    IDC_HUE, IDC_BRIGHTNESS, IDC_CONTRAST, IDC_HELP, IDC_LEAVEDESKTOP})
    items.push_back({id, IDH_GENERAL});
  items.push_back({IDC_KEYSHELP, IDH_KEYS});
  return winres::helpTable({
      {IDR_TELEVISION, IDH_GENERAL, items},
      {IDR_FLOAT, IDH_GENERAL, {}},
  });
}

std::vector<uint8_t> make(ULONG type, ULONG id) {
  std::vector<uint8_t> out;
  if (type == RT_MENU && id == IDR_TELEVISION) return toolbarMenu();
  if (type == RT_ACCELTABLE && id == IDR_TELEVISION) return toolbarKeys();
  if (type == RT_MENU && id == IDM_TVPOPUP) return popupMenu();
  if (type == RT_HELPTABLE && id == IDH_TELEVISION) return helpTable();
  art::TvPicture(type, id, out);
  return out;
}

}  // namespace

const std::vector<uint8_t>& TvWindowResource(ULONG type, ULONG id) {
  static std::map<std::pair<ULONG, ULONG>, std::vector<uint8_t>> made;
  auto [it, fresh] = made.try_emplace({type, id});
  if (fresh) it->second = make(type, id);
  return it->second;
}
