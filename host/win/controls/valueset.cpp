// Value sets: a grid of items (colours, indexes, texts, bitmaps), rows and
// columns counted from 1. Setting items and selecting one (VM_SELECTITEM)
// is silent; a click selects and tells the owner VN_SELECT with the row and
// column in the second parameter.
#include <algorithm>
#include <vector>

#include "host/display/screen.h"
#include "host/win/controls/control.h"
#include "host/win/graphics.h"
#include "host/win/look.h"

namespace stelo {
namespace {

// Shows a grid of cells and lets messages or clicks select one. The cells are created once, in
// WM_CREATE, with the grid's size and a kind taken from the style; later messages change a cell's
// value or attribute bits, and painting picks the drawing by those bits. Painting and the mouse
// hit test each work out the cell size with the same formula, so a change to one has to be made in
// the other. Rows run down from the top, while window coordinates run up from the bottom.
constexpr LONG kBorder = 2;

struct Cell {
  ULONG value = 0;
  USHORT attr = 0;
};

// The cells are stored row by row, and their number must equal rows * cols, which WM_CREATE sets
// up. A selRow and selCol of 0 mean nothing is selected, as no cell has those numbers.
struct ValueSetData : ClassData {
  USHORT rows = 1, cols = 1;
  std::vector<Cell> cells;
  USHORT selRow = 0, selCol = 0;
  // Gives null outside the grid, which the item messages rely on to refuse bad rows and columns.
  // In a grid of 2 rows by 3 columns, row 2 column 1 is index 1 * 3 + 0 = 3.
  Cell* at(USHORT r, USHORT c) {
    if (r < 1 || c < 1 || r > rows || c > cols) return nullptr;
    return &cells[size_t(r - 1) * cols + size_t(c - 1)];
  }
};

MRESULT valueSetProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  WindowSystem& ws = windowSystem();
  Window* w = ws.find(hwnd);
  if (!w) return 0;
  ValueSetData* d = controlData<ValueSetData>(hwnd);
  // Meaningful only for the item messages; for mouse messages mp1 holds the pointer, and the click
  // code works out its own r and c.
  const USHORT row = SHORT1FROMMP(mp1), col = SHORT2FROMMP(mp1);
  switch (msg) {
    case WM_PAINT:
      look::paint(hwnd, [&](look::Painter& p, const Rect& r) {
        p.fillSys(r, SYSCLR_DIALOGBACKGROUND);
        if (w->style & VS_BORDER) p.outline(r, systemColourRgb(SYSCLR_WINDOWFRAME));
        if (!d) return;
        // Whole pels only: a width of 102 with 3 columns gives 98 / 3 = 32, and the 2 left over
        // stay blank at the right. The minimum of 1 keeps the hit test from dividing by zero.
        const LONG cw = std::max<LONG>(1, (w->cx - 2 * kBorder) / d->cols);
        const LONG ch = std::max<LONG>(1, (w->cy - 2 * kBorder) / d->rows);
        for (USHORT rr = 1; rr <= d->rows; ++rr)
          for (USHORT cc = 1; cc <= d->cols; ++cc) {
            const Cell& cell = *d->at(rr, cc);
            // With a height of 100 and 4 rows, ch is 24: row 1 has its top at 98 and row 2 at 74.
            const LONG x = kBorder + (cc - 1) * cw, top = w->cy - kBorder - (rr - 1) * ch;
            const Rect at{x, top - ch, x + cw, top};
            const bool selected = rr == d->selRow && cc == d->selCol;
            if (cell.attr & (VIA_RGB | VIA_COLORINDEX)) {
              // RGB wins when both colour bits are set. An index of 16 or more is drawn black.
              const uint32_t rgb = (cell.attr & VIA_RGB) ? cell.value & 0xFFFFFF
                                   : cell.value < 16     ? kDefaultColours[cell.value]
                                                         : 0;
              look::valueSetCell(p, at, rgb, (w->style & VS_ITEMBORDER) != 0, selected);
            } else if ((cell.attr & (VIA_BITMAP | VIA_ICON)) && cell.value) {
              p.bitmap(HBITMAP(cell.value), at, (w->style & VS_SCALEBITMAPS) != 0);
              if (selected) p.outline(at, systemColourRgb(SYSCLR_HILITEBACKGROUND));
            }
          }
      });
      return 0;
    case WM_CREATE: {
      auto data = std::make_unique<ValueSetData>();
      if (const auto* c = static_cast<const VSCDATA*>(PVOIDFROMMP(mp1));
          c && c->cbSize >= sizeof(VSCDATA)) {
        // At least one row and one column, since the cell size is divided by these counts.
        data->rows = std::clamp<USHORT>(c->usRowCount, 1, 256);
        data->cols = std::clamp<USHORT>(c->usColumnCount, 1, 256);
      }
      data->cells.resize(size_t(data->rows) * data->cols);
      // Every item starts as the kind the style names.
      const USHORT kind = (w->style & VS_RGB)          ? USHORT(VIA_RGB)
                          : (w->style & VS_COLORINDEX) ? USHORT(VIA_COLORINDEX)
                          : (w->style & VS_TEXT)       ? USHORT(VIA_TEXT)
                          : (w->style & VS_ICON)       ? USHORT(VIA_ICON)
                                                       : USHORT(VIA_BITMAP);
      for (Cell& c : data->cells) c.attr = kind;
      w->data = std::move(data);
      return 0;
    }
    case VM_SETITEM:
      if (Cell* c = d ? d->at(row, col) : nullptr) {
        c->value = ULONG(mp2);
        ws.invalidateAll(hwnd, false);
        return TRUE;
      }
      return FALSE;
    case VM_QUERYITEM:
      if (Cell* c = d ? d->at(row, col) : nullptr) return MRFROMLONG(c->value);
      return 0;
    case VM_SETITEMATTR:
      if (Cell* c = d ? d->at(row, col) : nullptr) {
        const USHORT attr = SHORT1FROMMP(mp2);
        // The upper half of mp2 chooses between setting and clearing the given bits; the others
        // stay. To turn an RGB cell into an index cell, VIA_RGB has to be cleared as well, because
        // painting tests it first.
        c->attr = SHORT2FROMMP(mp2) ? USHORT(c->attr | attr) : USHORT(c->attr & ~attr);
        ws.invalidateAll(hwnd, false);
        return TRUE;
      }
      return FALSE;
    case VM_QUERYITEMATTR:
      if (Cell* c = d ? d->at(row, col) : nullptr) return MRFROMSHORT(c->attr);
      return 0;
    case VM_SELECTITEM:
      if (!d || !d->at(row, col)) return FALSE;
      d->selRow = row;
      d->selCol = col;
      ws.invalidateAll(hwnd, false);
      return TRUE;
    case VM_QUERYSELECTEDITEM:
      // Row in the lower half, column in the upper: row 2, column 3 gives 0x00030002, and no
      // selection gives 0.
      return d ? MRFROMLONG(uint32_t(d->selRow) | (uint32_t(d->selCol) << 16)) : 0;
    case WM_BUTTON1DOWN:
    case WM_BUTTON1DBLCLK: {
      if (!d) return FALSE;
      ws.setFocus(hwnd);
      // Setting the focus can run code that destroys this window, so the pointers are looked up
      // again.
      if (!(w = ws.find(hwnd)) || !(d = controlData<ValueSetData>(hwnd))) return TRUE;
      const LONG cw = std::max<LONG>(1, (w->cx - 2 * kBorder) / d->cols);
      const LONG ch = std::max<LONG>(1, (w->cy - 2 * kBorder) / d->rows);
      // y is turned to count down from the top: with a height of 100, a pointer at 97 gives 0, in
      // row 1, and with ch = 24 one at 73 gives 24, in row 2.
      const LONG x = mouseX(mp1) - kBorder, y = w->cy - 1 - kBorder - mouseY(mp1);
      // Negative values must be refused before the division, which rounds toward zero and would
      // put a click on the border in the first row or column. Past this test r and c lie in the
      // grid, so at() below is not null.
      if (x < 0 || y < 0 || x >= cw * d->cols || y >= ch * d->rows) return TRUE;
      const USHORT r = USHORT(y / ch + 1), c = USHORT(x / cw + 1);
      if (d->at(r, c)->attr & VIA_DISABLED) return TRUE;
      d->selRow = r;
      d->selCol = c;
      ws.invalidateAll(hwnd, false);
      // The second press of a double click reports VN_ENTER instead. The notification comes last,
      // after the selection is stored, so an owner that queries it gets the new cell.
      notifyOwner(hwnd, msg == WM_BUTTON1DOWN ? VN_SELECT : VN_ENTER, MPFROM2SHORT(r, c));
      return TRUE;
    }
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

void registerValueSetClass(WindowSystem& ws) {
  ws.registerClass(WC_VALUESET, valueSetProc, 0, 0, true);
}

}  // namespace stelo
