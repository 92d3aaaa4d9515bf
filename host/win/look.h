// How the built-in classes look: frames, title bars, menus and the
// controls, drawn with the graphics library into the presentation space a
// class's WM_PAINT begins. Legible and plain: flat fills in the system
// colours, one-pel bevels, the built-in font. A class keeps its own state
// and layout; it hands these functions the rectangles (window coordinates)
// and states to draw.
//
// Texts may hold the mnemonic marker '~': it is not drawn, and the
// character after it is underlined.
#pragma once
#include <cstdint>
#include <string_view>

#include "host/display/region.h"
#include "host/win/winsys.h"
#include "platform/window.h"

namespace stelo::look {

enum class Align { Left, Centre, Right };

// Draws on a window's presentation space in RGB colours (the presentation
// space is switched to RGB mode).
class Painter {
 public:
  explicit Painter(HPS ps);
  HPS ps() const { return ps_; }

  void fill(const Rect& r, uint32_t rgb);
  void fillSys(const Rect& r, LONG sysColour);
  // A one-pel rectangle outline just inside r.
  void outline(const Rect& r, uint32_t rgb);
  // Light top and left edges, dark bottom and right (raised), or the other
  // way round (sunken), width pels deep.
  void bevel(const Rect& r, bool raised, int width = 1);
  void line(LONG x0, LONG y0, LONG x1, LONG y1, uint32_t rgb);
  // One line of text in r (clipped to it), vertically centred; with
  // mnemonic, '~' marks the character to underline.
  void text(const Rect& r, std::string_view text, uint32_t rgb, Align align = Align::Left,
            bool mnemonic = true);
  void bitmap(HBITMAP bitmap, const Rect& r, bool stretch);

 private:
  HPS ps_;
};

// The width of a text as drawn (the mnemonic marker takes no room).
LONG textWidth(std::string_view text);

// The desktop's background over r: the system colour SYSCLR_BACKGROUND.
// The one painter of the background: the window manager's desktop paints
// with it, and so does a window that stands for the desktop (the shell's).
void desktopBackground(Painter& p, const Rect& r);

// Frames and their controls.
void frameBorder(Painter& p, const Rect& r, LONG width, bool active);
void titleBar(Painter& p, const Rect& r, std::string_view text, bool active);

// Menus: a bar's or a popup's background, and its items.
struct MenuItemLook {
  std::string_view text;
  HBITMAP bitmap = 0;
  bool separator = false, selected = false, checked = false, disabled = false, submenu = false;
  // A frame control's button: 's' the system menu, 'n' minimize, 'x' maximize,
  // 'r' restore, 'c' close; 0 for an ordinary item.
  char button = 0;
};
void menuBackground(Painter& p, const Rect& r, bool popup);
void menuItem(Painter& p, const Rect& r, const MenuItemLook& item, bool bar);

// Buttons.
void pushButton(Painter& p, const Rect& r, std::string_view text, bool pressed, bool isDefault,
                bool disabled, HBITMAP bitmap = 0);
// check: 0 unchecked, 1 checked, 2 indeterminate.
void checkBox(Painter& p, const Rect& r, std::string_view text, int check, bool disabled);
void radioButton(Painter& p, const Rect& r, std::string_view text, bool checked, bool disabled);

// A scroll bar: arrows arrow pels long at both ends, the thumb from
// thumbStart for thumbLength pels, all along the bar from its start (the
// left, or the top of a vertical bar).
void scrollBar(Painter& p, const Rect& r, bool vertical, LONG arrow, LONG thumbStart,
               LONG thumbLength);
// A slider: its shaft from shaftStart for shaftLength pels (from the left or
// the bottom), breadth pels across, and the arm centred armAt pels along it,
// armSize long.
void slider(Painter& p, const Rect& r, bool vertical, LONG shaftStart, LONG shaftLength,
            LONG breadth, LONG armAt, LONG armSize);

// Text fields and lists.
void entryField(Painter& p, const Rect& r, std::string_view text, bool readOnly, bool focus,
                LONG cursorAt);
void listItem(Painter& p, const Rect& r, std::string_view text, bool selected);
void listFrame(Painter& p, const Rect& r);
// A spin button's arrows at the right of r.
void spinArrows(Painter& p, const Rect& r);
// A drop-down arrow button.
void dropButton(Painter& p, const Rect& r);

// A value set cell showing an RGB colour, its border when itemBorders, and
// the selection's frame.
void valueSetCell(Painter& p, const Rect& r, uint32_t rgb, bool itemBorder, bool selected);

// Notebooks: a tab (raised when it is the top page's) and the status line.
void notebookTab(Painter& p, const Rect& r, std::string_view text, bool top);
void statusLine(Painter& p, const Rect& r, std::string_view text);

// A class's WM_PAINT: begins the paint, draws with draw(painter, the
// window's rectangle) when the machine has a graphics library, ends it.
template <class Draw>
void paint(HWND hwnd, Draw draw) {
  WindowSystem& ws = windowSystem();
  HPS ps = ws.beginPaint(hwnd, 0, nullptr);
  if (ws.paintDevice() && ws.find(hwnd)) {
    Painter p(ps);
    draw(p, ws.rectOf(hwnd));
  }
  ws.endPaint(ps);
}

// Lines of text in r as DT_* flags place them (left, centred or right;
// top, centred or bottom; DT_WORDBREAK breaks them at blanks to fit the
// width; DT_MNEMONIC underlines the marked character).
void textBlock(Painter& p, const Rect& r, std::string_view text, uint32_t rgb, ULONG flags);

// A window's colour from its presentation parameters (an RGB one, else an
// index of the default colour table), else the system colour.
uint32_t presColour(HWND hwnd, ULONG rgbAttribute, ULONG indexAttribute, LONG sysColour);

// Statics.
void groupBox(Painter& p, const Rect& r, std::string_view text);
void staticText(Painter& p, const Rect& r, std::string_view text, Align align, uint32_t rgb);

}  // namespace stelo::look
