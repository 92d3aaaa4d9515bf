// The dialogs of the settings pages as templates: the Device page (7100),
// the Channels page (7200) and Edit Details (7300). Templates hold pels;
// the sizes are the dialogs' sizes in dialog units of the system font
// (a quarter of its mean character width, 5 pels, across: 5/4 pel a unit;
// an eighth of its 12-pel line up: 3/2 pel a unit).
#include <map>

#include "pages.h"
#include "platform/winctl.h"
#include "platform/winres.h"

namespace {

using winres::Item;

constexpr LONG unitsAcross(LONG units) { return units * 5 / 4; }
constexpr LONG unitsUp(LONG units) { return units * 3 / 2; }

constexpr ULONG kShown = WS_VISIBLE;
constexpr ULONG kTab = WS_VISIBLE | WS_TABSTOP;
constexpr ULONG kLabel = kShown | SS_TEXT | DT_LEFT | DT_VCENTER;

Item control(const char* cls, const char* text, ULONG style, LONG x, LONG y, LONG cx, LONG cy,
             USHORT id) {
  Item i;
  i.cls = cls;
  i.text = text;
  i.style = style;
  i.x = x;
  i.y = y;
  i.cx = cx;
  i.cy = cy;
  i.id = id;
  return i;
}

Item page(const char* title, LONG unitsCx, LONG unitsCy, USHORT id, std::vector<Item> controls) {
  Item p = control(WC_FRAME, title, 0, 0, 0, unitsAcross(unitsCx), unitsUp(unitsCy), id);
  p.children = std::move(controls);
  return p;
}

// Device page, 201 x 185 units (251 x 277 pels). Each combo box's rectangle
// holds its list below its entry field, on ground no other control uses.
std::vector<uint8_t> devicePage() {
  return winres::dialog(
      page("Device Page", 201, 185, IDD_DEVICE_PAGE,
           {
               control(WC_COMBOBOX, "DIGITALVIDEO02", kTab | CBS_DROPDOWNLIST, 10, 200, 108, 62,
                       IDC_DEVICE),
               control(WC_STATIC, "Multimedia Device", kShown | SS_GROUPBOX, 4, 194, 120, 78,
                       IDC_DEVICE_GROUP),
               control(WC_STATIC, "Hardware Info", kShown | SS_TEXT | DT_LEFT | DT_WORDBREAK, 134,
                       200, 107, 60, IDC_PRODUCT),
               control(WC_STATIC, "Description", kShown | SS_GROUPBOX, 128, 194, 119, 78,
                       IDC_DESCRIPTION_GROUP),
               control(WC_STATIC, "", kShown | SS_FGNDRECT, 20, 64, 211, 118, IDC_VIDEO_AREA),
               control(WC_STATIC, "Input Connector", kLabel, 8, 30, 90, 18, IDC_CONNECTOR_LABEL),
               control(WC_SPINBUTTON, "", kTab | SPBS_NUMERICONLY | SPBS_MASTER, 100, 30, 44, 18,
                       IDC_INPUT_CONNECTOR),
               control(WC_BUTTON, "Help", kTab | BS_PUSHBUTTON, 187, 28, 60, 22, IDC_PAGE_HELP),
               control(WC_STATIC, "Hints Information", kLabel, 4, 4, 243, 16, IDC_HINT),
           }));
}

// Channels page, 209 x 183 units (261 x 274 pels).
std::vector<uint8_t> channelPage() {
  return winres::dialog(
      page("Channel Page", 209, 183, IDD_CHANNEL_PAGE,
           {
               control(WC_COMBOBOX, "", kTab | CBS_DROPDOWNLIST, 56, 24, 92, 62, IDC_REGION),
               control(WC_LISTBOX, "", kTab | LS_MULTIPLESEL, 10, 100, 132, 156, IDC_CHANNELS),
               control(WC_STATIC, "Channel Information", kShown | SS_GROUPBOX, 4, 94, 144, 176,
                       IDC_CHANNEL_GROUP),
               control(WC_STATIC, "", kShown | SS_FGNDRECT, 160, 184, 90, 72, IDC_VIDEO_AREA),
               control(WC_BUTTON, "Scan", kTab | BS_PUSHBUTTON, 156, 146, 98, 22, IDC_SCAN),
               control(WC_BUTTON, "Edit..", kTab | BS_PUSHBUTTON | BS_DEFAULT, 156, 120, 98, 22,
                       IDC_EDIT),
               control(WC_BUTTON, "Delete", kTab | BS_PUSHBUTTON, 156, 94, 98, 22, IDC_DELETE),
               control(WC_BUTTON, "Help", kTab | BS_PUSHBUTTON, 156, 64, 98, 22, IDC_PAGE_HELP),
               control(WC_STATIC, "Location", kLabel, 8, 66, 46, 18, IDC_LOCATION_LABEL),
               control(WC_STATIC, "Hints Information", kLabel, 4, 4, 253, 16, IDC_HINT),
           }));
}

// Edit Details, 172 x 100 units (215 x 150 pels), a dialog frame of its own.
std::vector<uint8_t> editDetails() {
  Item d = control(WC_FRAME, "Edit Details", WS_VISIBLE, 212, 300, unitsAcross(172), unitsUp(100),
                   IDD_EDIT_DETAILS);
  d.frameFlags = FCF_TITLEBAR | FCF_SYSMENU | FCF_DLGBORDER;
  d.children = {
      control(WC_SPINBUTTON, "", kTab | SPBS_NUMERICONLY | SPBS_MASTER, 70, 84, 50, 18, IDC_NUMBER),
      control(WC_ENTRYFIELD, "Channel Description", kTab | ES_MARGIN | ES_AUTOSCROLL, 70, 62, 130,
              18, IDC_CHANNEL_TITLE),
      control(WC_BUTTON, "Default", kTab | BS_AUTOCHECKBOX, 14, 40, 90, 18, IDC_DEFAULT),
      control(WC_STATIC, "Number", kLabel, 14, 84, 52, 18, IDC_NUMBER_LABEL),
      control(WC_STATIC, "Title ", kLabel, 14, 62, 52, 18, IDC_CHANNEL_TITLE_LABEL),
      control(WC_STATIC, "Channel", kShown | SS_GROUPBOX, 6, 34, 203, 88, IDC_EDIT_GROUP),
      control(WC_BUTTON, "OK", kTab | BS_PUSHBUTTON | BS_DEFAULT, 8, 6, 62, 24, DID_OK),
      control(WC_BUTTON, "Cancel", kTab | BS_PUSHBUTTON, 76, 6, 62, 24, DID_CANCEL),
      control(WC_BUTTON, "Help", kTab | BS_PUSHBUTTON, 144, 6, 62, 24, IDC_PAGE_HELP),
  };
  return winres::dialog(d);
}

}  // namespace

const std::vector<uint8_t>& TvPageDialog(ULONG id) {
  static const std::map<ULONG, std::vector<uint8_t>> dialogs = {
      {IDD_DEVICE_PAGE, devicePage()},
      {IDD_CHANNEL_PAGE, channelPage()},
      {IDD_EDIT_DETAILS, editDetails()},
  };
  static const std::vector<uint8_t> none;
  auto it = dialogs.find(id);
  return it == dialogs.end() ? none : it->second;
}
