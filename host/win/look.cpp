/*
 * Paints the desktop, frames, menus and controls into a presentation space. The drawing functions
 * take a Painter, a rectangle and the state to show, and build on the Painter's fills, outlines,
 * bevels and text, which end in GPI calls. The Painter has to be made first, since its constructor
 * switches the space to the RGB colours used throughout. The y axis points up, and a rectangle's
 * right and top edges lie just outside it. Most painting goes over what is there, so backgrounds
 * come before edges and text.
 */
#include "host/win/look.h"

#include <algorithm>
#include <string>
#include <vector>

#include "host/display/screen.h"
#include "host/gpi/font.h"
#include "host/gpi/gpihost.h"
#include "host/win/graphics.h"
#include "platform/gpi.h"
#include "platform/winctl.h"

namespace stelo::look {

namespace {

uint32_t sys(LONG index) { return systemColourRgb(index); }

// The text without its mnemonic marker, and where the marked character is
// (npos for none).
std::pair<std::string, size_t> shown(std::string_view text) {
  std::string out;
  size_t mark = std::string::npos;
  for (size_t i = 0; i < text.size(); ++i) {
    // Only the first '~' with a character after it is a marker; a later one, or one at the very
    // end, stays in the text. "Save ~as" gives "Save as" and 5. The character after the marker is
    // always copied, so a mark that is not npos indexes a character of out.
    if (text[i] == '~' && i + 1 < text.size() && mark == std::string::npos) {
      mark = out.size();
      continue;
    }
    out += text[i];
  }
  return {out, mark};
}

Rect inset(const Rect& r, LONG d) { return {r.left + d, r.bottom + d, r.right - d, r.top - d}; }

// A filled triangle pointing up, down, left or right inside r.
void arrow(Painter& p, const Rect& r, char dir, uint32_t rgb) {
  // s is half the triangle's base: a quarter of the shorter side, at least 1. In a 16 by 16 square
  // at 0,0 the centre is 8,8 and s is 4, so 'u' has its base at y 6 from x 4 to 12 and its tip at
  // 8,11.
  const LONG cx = (r.left + r.right) / 2, cy = (r.bottom + r.top) / 2;
  const LONG s = std::max<LONG>(1, std::min(r.width(), r.height()) / 4);
  POINTL pts[3];
  switch (dir) {
    case 'u':
      pts[0] = {cx - s, cy - s / 2}, pts[1] = {cx + s, cy - s / 2}, pts[2] = {cx, cy + s / 2 + 1};
      break;
    case 'd':
      pts[0] = {cx - s, cy + s / 2}, pts[1] = {cx + s, cy + s / 2}, pts[2] = {cx, cy - s / 2 - 1};
      break;
    case 'l':
      pts[0] = {cx + s / 2, cy - s}, pts[1] = {cx + s / 2, cy + s}, pts[2] = {cx - s / 2 - 1, cy};
      break;
    default:
      pts[0] = {cx - s / 2, cy - s}, pts[1] = {cx - s / 2, cy + s}, pts[2] = {cx + s / 2 + 1, cy};
      break;
  }
  GpiSetColor(p.ps(), LONG(rgb));
  GpiBeginArea(p.ps(), BA_BOUNDARY);
  // The path starts at the tip, pts[2], and the polyline ends there too, so three points draw
  // three sides and the area is closed.
  GpiMove(p.ps(), &pts[2]);
  GpiPolyLine(p.ps(), 3, pts);
  GpiEndArea(p.ps());
}

// The shared button face: the frame takes the outermost pel and the bevel starts one pel in.
// Pressing swaps the bevel's light and dark sides, nothing else.
void button(Painter& p, const Rect& r, bool pressed) {
  p.fillSys(r, SYSCLR_BUTTONMIDDLE);
  p.outline(r, sys(SYSCLR_WINDOWFRAME));
  p.bevel(inset(r, 1), !pressed);
}

}  // namespace

// Measures the text as it is drawn with mnemonics on, without the marker: "~OK" is as wide as
// "OK". Layouts that counted the '~' would come out too wide.
LONG textWidth(std::string_view text) { return gpi::textWidth(shown(text).first); }

// With LCOLF_RGB the space takes colour values as RGB, not as table indices. The GpiSetColor calls
// here pass RGB values, so this must run before them.
Painter::Painter(HPS ps) : ps_(ps) {
  GpiCreateLogColorTable(ps_, LCOL_RESET, LCOLF_RGB, 0, 0, nullptr);
}

// An empty rectangle draws nothing, so callers may pass strips and insets that have shrunk away.
void Painter::fill(const Rect& r, uint32_t rgb) {
  if (!r.empty()) gpi::fillRectRgb(ps_, {r.left, r.bottom, r.right, r.top}, rgb);
}

void Painter::fillSys(const Rect& r, LONG sysColour) { fill(r, sys(sysColour)); }

// Four strips one pel deep, all inside r, so an outline never paints on a neighbour.
void Painter::outline(const Rect& r, uint32_t rgb) {
  if (r.empty()) return;
  fill({r.left, r.bottom, r.right, r.bottom + 1}, rgb);
  fill({r.left, r.top - 1, r.right, r.top}, rgb);
  fill({r.left, r.bottom, r.left + 1, r.top}, rgb);
  fill({r.right - 1, r.bottom, r.right, r.top}, rgb);
}

// Draws rings from the outside in, and stops early once the inset rectangle is empty. The bottom
// and right strips come last and so take the two corners they share with the left and top strips;
// another order would change those corners.
void Painter::bevel(const Rect& r, bool raised, int width) {
  const uint32_t light = sys(SYSCLR_BUTTONLIGHT), dark = sys(SYSCLR_BUTTONDARK);
  for (int i = 0; i < width; ++i) {
    Rect e = inset(r, i);
    if (e.empty()) return;
    fill({e.left, e.top - 1, e.right, e.top}, raised ? light : dark);
    fill({e.left, e.bottom, e.left + 1, e.top}, raised ? light : dark);
    fill({e.left, e.bottom, e.right, e.bottom + 1}, raised ? dark : light);
    fill({e.right - 1, e.bottom, e.right, e.top}, raised ? dark : light);
  }
}

void Painter::line(LONG x0, LONG y0, LONG x1, LONG y1, uint32_t rgb) {
  POINTL a{x0, y0}, b{x1, y1};
  GpiSetColor(ps_, LONG(rgb));
  GpiMove(ps_, &a);
  GpiLine(ps_, &b);
}

void Painter::text(const Rect& r, std::string_view t, uint32_t rgb, Align align, bool mnemonic) {
  auto [s, mark] =
      mnemonic ? shown(t) : std::pair<std::string, size_t>{std::string(t), std::string::npos};
  if (s.empty() || r.empty()) return;
  const LONG w = gpi::textWidth(s);
  const LONG h = gpi::kAscender + gpi::kDescender;
  LONG x = r.left;
  // Text wider than r makes the difference negative: 30 pels in 20 start 5 to the left of r. The
  // clip rectangle below then cuts both ends evenly.
  if (align == Align::Centre) x = r.left + (r.width() - w) / 2;
  if (align == Align::Right) x = r.right - w;
  // Centres the cell of ascender plus descender in r, then goes up by the descender to reach the
  // baseline. If they were 12 and 4, a height of 20 would put the baseline 2 + 4 = 6 above
  // r.bottom.
  const LONG baseline = r.bottom + (r.height() - h) / 2 + gpi::kDescender;
  GpiSetColor(ps_, LONG(rgb));
  // Leaves the pels between the strokes as they are, so the background has to be painted before
  // the text.
  GpiSetBackMix(ps_, BM_LEAVEALONE);
  POINTL at{x, baseline};
  RECTL clip{r.left, r.bottom, r.right, r.top};
  GpiCharStringPosAt(ps_, &at, &clip, CHS_CLIP, LONG(s.size()), s.data());
  if (mark != std::string::npos) {
    // The mark counts characters of s, which has lost its marker, so the width of the part before
    // it is where the underline starts. This fill is outside the string call's clipping, hence the
    // intersect with r.
    const LONG ux = x + gpi::textWidth(std::string_view(s).substr(0, mark));
    const LONG uw = gpi::glyph(static_cast<unsigned char>(s[mark])).width;
    fill(Rect{ux, baseline - 1, ux + uw, baseline}.intersect(r), rgb);
  }
}

void Painter::bitmap(HBITMAP bmp, const Rect& r, bool stretch) {
  gpi::drawBitmap(ps_, bmp, nullptr, {r.left, r.bottom, r.right, r.top}, stretch, CLR_NEUTRAL,
                  CLR_BACKGROUND, false);
}

void desktopBackground(Painter& p, const Rect& r) { p.fillSys(r, SYSCLR_BACKGROUND); }

void frameBorder(Painter& p, const Rect& r, LONG width, bool active) {
  if (width <= 0) return;
  const uint32_t c = sys(active ? SYSCLR_ACTIVEBORDER : SYSCLR_INACTIVEBORDER);
  // Only the four strips are filled; what lies inside the border is left alone.
  p.fill({r.left, r.bottom, r.right, r.bottom + width}, c);
  p.fill({r.left, r.top - width, r.right, r.top}, c);
  p.fill({r.left, r.bottom, r.left + width, r.top}, c);
  p.fill({r.right - width, r.bottom, r.right, r.top}, c);
  p.outline(r, sys(SYSCLR_WINDOWFRAME));
  // The outline has covered the outermost pel and the bevel starts at the next one, so borders of
  // one or two pels go without it.
  if (width > 2) p.bevel(inset(r, 1), true);
}

void titleBar(Painter& p, const Rect& r, std::string_view text, bool active) {
  p.fillSys(r, active ? SYSCLR_ACTIVETITLE : SYSCLR_INACTIVETITLE);
  p.text(inset(r, 2), text, sys(active ? SYSCLR_ACTIVETITLETEXT : SYSCLR_INACTIVETITLETEXT),
         Align::Centre);
}

void menuBackground(Painter& p, const Rect& r, bool popup) {
  p.fillSys(r, SYSCLR_MENU);
  if (popup) {
    p.outline(r, sys(SYSCLR_WINDOWFRAME));
    p.bevel(inset(r, 1), true);
  }
}

// The kinds are tried in the order separator, button, bitmap, text, and the first three return. An
// item with a bitmap therefore shows neither its text nor a check mark or submenu arrow.
void menuItem(Painter& p, const Rect& r, const MenuItemLook& it, bool bar) {
  if (it.separator) {
    const uint32_t dark = sys(SYSCLR_BUTTONDARK), light = sys(SYSCLR_BUTTONLIGHT);
    // A bar's separator stands upright and a popup's lies flat. Either is a dark line with a light
    // one right beside it, which reads as a groove.
    if (bar) {
      const LONG x = (r.left + r.right) / 2;
      p.fill({x, r.bottom + 2, x + 1, r.top - 2}, dark);
      p.fill({x + 1, r.bottom + 2, x + 2, r.top - 2}, light);
    } else {
      const LONG y = (r.bottom + r.top) / 2;
      p.fill({r.left + 2, y, r.right - 2, y + 1}, dark);
      p.fill({r.left + 2, y - 1, r.right - 2, y}, light);
    }
    return;
  }
  if (it.button) {
    button(p, r, it.selected);
    const uint32_t fg = sys(SYSCLR_WINDOWTEXT);
    const LONG cx = (r.left + r.right) / 2, cy = (r.bottom + r.top) / 2;
    // The letter picks the sign: 's' a bar three pels high, 'n' a triangle down, 'x' one up, 'r'
    // both, one in each half. Any other letter gets the cross.
    switch (it.button) {
      case 's': p.fill({r.left + 4, cy - 1, r.right - 4, cy + 2}, fg); break;
      case 'n': arrow(p, r, 'd', fg); break;
      case 'x': arrow(p, r, 'u', fg); break;
      case 'r':
        arrow(p, {r.left, cy, r.right, r.top}, 'u', fg);
        arrow(p, {r.left, r.bottom, r.right, cy}, 'd', fg);
        break;
      default:
        p.line(cx - 3, cy - 3, cx + 3, cy + 3, fg);
        p.line(cx - 3, cy + 3, cx + 3, cy - 3, fg);
    }
    return;
  }
  // A disabled item gets no highlight even when selected, which fits its text colour below, where
  // disabled wins over selected.
  if (it.selected && !it.disabled) p.fillSys(r, SYSCLR_MENUHILITEBGND);
  if (it.bitmap) {
    p.bitmap(it.bitmap, r, false);
    // Drawn after the bitmap, which may cover the highlight. A disabled item gets this outline
    // too, and it is the only sign that it is selected.
    if (it.selected) p.outline(r, sys(SYSCLR_MENUHILITEBGND));
    return;
  }
  const uint32_t fg = it.disabled ? sys(SYSCLR_MENUDISABLEDTEXT)
                                  : sys(it.selected ? SYSCLR_MENUHILITE : SYSCLR_MENUTEXT);
  // Text items keep 8 pels either side (the menu's layout); a popup keeps
  // its check mark in them.
  Rect t{r.left + 8, r.bottom, r.right - 8, r.top};
  p.text(t, it.text, fg);
  if (it.checked) {
    // The two strokes run from 1 to 7 pels right of r.left, so they end before the text, which
    // starts at 8.
    const LONG cy = (r.bottom + r.top) / 2, x = r.left + 1;
    p.line(x, cy, x + 2, cy - 2, fg);
    p.line(x + 2, cy - 2, x + 6, cy + 2, fg);
  }
  // The arrow has the 8 pels the text leaves free on the right. Items of a bar show none.
  if (it.submenu && !bar) arrow(p, {r.right - 8, r.bottom, r.right, r.top}, 'r', fg);
}

void pushButton(Painter& p, const Rect& r, std::string_view text, bool pressed, bool isDefault,
                bool disabled, HBITMAP bitmap) {
  p.fillSys(r, SYSCLR_BUTTONMIDDLE);
  // The default button's frame is two pels deep.
  p.outline(r, sys(isDefault ? SYSCLR_BUTTONDEFAULT : SYSCLR_WINDOWFRAME));
  if (isDefault) p.outline(inset(r, 1), sys(SYSCLR_BUTTONDEFAULT));
  // The bevel starts inside the frame, which is two pels deep for the default button and one for
  // others.
  p.bevel(inset(r, isDefault ? 2 : 1), !pressed);
  // A pressed button's content moves one pel right and one down. Down is a subtraction, as y grows
  // upward, and both edges move together so the size stays the same.
  const LONG shift = pressed ? 1 : 0;
  Rect inner{r.left + 2 + shift, r.bottom + 2 - shift, r.right - 2 + shift, r.top - 2 - shift};
  if (bitmap) {
    int32_t cx = 0, cy = 0;
    // A bitmap takes the text's place and is centred at its own size: 12 pels in an inner width of
    // 20 start 4 in. When its size cannot be had, the face stays blank, since the text is not
    // drawn either.
    if (gpi::bitmapSize(bitmap, cx, cy)) {
      LONG x = inner.left + (inner.width() - cx) / 2, y = inner.bottom + (inner.height() - cy) / 2;
      p.bitmap(bitmap, {x, y, x + cx, y + cy}, false);
    }
    return;
  }
  p.text(inner, text, sys(disabled ? SYSCLR_BUTTONDARK : SYSCLR_WINDOWTEXT), Align::Centre);
}

// check is 0 for an empty box, 1 for a cross and 2 for a filled block; other values show as empty.
// The box is 10 pels square and the text starts 14 from the left, as in radioButton, so the two
// line up in a column.
void checkBox(Painter& p, const Rect& r, std::string_view text, int check, bool disabled) {
  const LONG s = 10, y = r.bottom + (r.height() - s) / 2;
  Rect box{r.left, y, r.left + s, y + s};
  p.fillSys(box, SYSCLR_WINDOW);
  p.outline(box, sys(SYSCLR_WINDOWFRAME));
  const uint32_t mark = sys(SYSCLR_WINDOWTEXT);
  if (check == 1) {
    // The right and top edges are exclusive, so right - 3 leaves two pels free just as left + 2
    // does: in a box from 0 to 10 the strokes run between 2 and 7.
    p.line(box.left + 2, box.bottom + 2, box.right - 3, box.top - 3, mark);
    p.line(box.left + 2, box.top - 3, box.right - 3, box.bottom + 2, mark);
  } else if (check == 2) {
    p.fillSys(inset(box, 2), SYSCLR_BUTTONDARK);
  }
  p.text({r.left + s + 4, r.bottom, r.right, r.top}, text,
         sys(disabled ? SYSCLR_BUTTONDARK : SYSCLR_WINDOWSTATICTEXT));
}

void radioButton(Painter& p, const Rect& r, std::string_view text, bool checked, bool disabled) {
  const LONG cx = r.left + 5, cy = r.bottom + r.height() / 2;
  // With a unit circle as the arc parameters, the multiplier given to GpiFullArc is the radius in
  // pels: 5 for the button, 2 for the dot.
  ARCPARAMS unit{1, 1, 0, 0};
  GpiSetArcParams(p.ps(), &unit);
  POINTL c{cx, cy};
  GpiSetColor(p.ps(), LONG(sys(SYSCLR_WINDOW)));
  // GpiFullArc draws around the current position and leaves it there, so one move serves all the
  // arcs. The disc comes first, or it would cover the outline and the dot.
  GpiMove(p.ps(), &c);
  GpiFullArc(p.ps(), DRO_FILL, MAKEFIXED(5, 0));
  GpiSetColor(p.ps(), LONG(sys(SYSCLR_WINDOWFRAME)));
  GpiFullArc(p.ps(), DRO_OUTLINE, MAKEFIXED(5, 0));
  if (checked) {
    GpiSetColor(p.ps(), LONG(sys(SYSCLR_WINDOWTEXT)));
    GpiFullArc(p.ps(), DRO_FILL, MAKEFIXED(2, 0));
  }
  p.text({r.left + 14, r.bottom, r.right, r.top}, text,
         sys(disabled ? SYSCLR_BUTTONDARK : SYSCLR_WINDOWSTATICTEXT));
}

void scrollBar(Painter& p, const Rect& r, bool vertical, LONG arrowLength, LONG thumbStart,
               LONG thumbLength) {
  p.fillSys(r, SYSCLR_SCROLLBAR);
  p.outline(r, sys(SYSCLR_WINDOWFRAME));
  // Along the bar from its start: a vertical bar starts at its top.
  auto span = [&](LONG from, LONG length) {
    // In a bar 100 long that begins at 0, span(0, 16) covers 0 to 16 when horizontal but 84 to 100
    // when vertical.
    return vertical ? Rect{r.left, r.top - from - length, r.right, r.top - from}
                    : Rect{r.left + from, r.bottom, r.left + from + length, r.top};
  };
  const LONG total = vertical ? r.height() : r.width();
  Rect first = span(0, arrowLength), last = span(total - arrowLength, arrowLength);
  button(p, first, false);
  button(p, last, false);
  const uint32_t fg = sys(SYSCLR_WINDOWTEXT);
  arrow(p, first, vertical ? 'u' : 'l', fg);
  arrow(p, last, vertical ? 'd' : 'r', fg);
  // thumbStart counts from the bar's start, first arrow included, and is not limited here: the
  // caller keeps the thumb between the arrows. A length of 0 or less draws no thumb.
  if (thumbLength > 0) button(p, span(thumbStart, thumbLength), false);
}

void slider(Painter& p, const Rect& r, bool vertical, LONG shaftStart, LONG shaftLength,
            LONG breadth, LONG armAt, LONG armSize) {
  p.fillSys(r, SYSCLR_DIALOGBACKGROUND);
  const LONG across = vertical ? (r.left + r.right) / 2 : (r.bottom + r.top) / 2;
  // The groove is about half the breadth across and never under 4 pels: a breadth of 20 gives half
  // 5 and a groove of 10.
  const LONG half = std::max<LONG>(2, breadth / 4);
  // armAt is where the arm's middle stands on the shaft. With shaftStart 10, armAt 30 and armSize
  // 8 the arm covers 36 to 44. Positions count from the left or the bottom, unlike a vertical
  // scroll bar's, which count from the top.
  const LONG armFrom = shaftStart + armAt - armSize / 2;
  if (vertical) {
    Rect groove{across - half, r.bottom + shaftStart, across + half,
                r.bottom + shaftStart + shaftLength};
    p.fillSys(groove, SYSCLR_WINDOW);
    p.bevel(groove, false);
    button(p,
           {across - breadth / 2, r.bottom + armFrom, across + breadth / 2,
            r.bottom + armFrom + armSize},
           false);
  } else {
    Rect groove{r.left + shaftStart, across - half, r.left + shaftStart + shaftLength,
                across + half};
    p.fillSys(groove, SYSCLR_WINDOW);
    p.bevel(groove, false);
    button(
        p,
        {r.left + armFrom, across - breadth / 2, r.left + armFrom + armSize, across + breadth / 2},
        false);
  }
}

void entryField(Painter& p, const Rect& r, std::string_view text, bool readOnly, bool focus,
                LONG cursorAt) {
  p.fillSys(r, readOnly ? SYSCLR_DIALOGBACKGROUND : SYSCLR_ENTRYFIELD);
  p.bevel(r, false);
  Rect t{r.left + 3, r.bottom + 1, r.right - 3, r.top - 1};
  // An entry field's text shows as it is: it has no mnemonics.
  p.text(t, text, sys(SYSCLR_WINDOWTEXT), Align::Left, false);
  if (focus && !readOnly) {
    // The cursor's index is held within the text: a negative one becomes 0, and 7 in "abc" becomes
    // 3. It counts from the first character of the text passed in, which is drawn at t.left.
    size_t n = std::min(text.size(), size_t(std::max<LONG>(0, cursorAt)));
    const LONG x = t.left + gpi::textWidth(text.substr(0, n));
    // The intersect drops a cursor that falls beyond the field's edge when the text before it is
    // too wide.
    p.fill(Rect{x, t.bottom + 1, x + 1, t.top - 1}.intersect(t), sys(SYSCLR_WINDOWTEXT));
  }
}

void listItem(Painter& p, const Rect& r, std::string_view text, bool selected) {
  // The whole row is filled in either state, so painting an item again also clears an earlier
  // highlight.
  p.fillSys(r, selected ? SYSCLR_HILITEBACKGROUND : SYSCLR_WINDOW);
  p.text({r.left + 2, r.bottom, r.right - 2, r.top}, text,
         sys(selected ? SYSCLR_HILITEFOREGROUND : SYSCLR_WINDOWTEXT));
}

// Paints the edges only, so the items inside are left as they are.
void listFrame(Painter& p, const Rect& r) {
  p.outline(r, sys(SYSCLR_WINDOWFRAME));
  p.bevel(inset(r, 1), false);
}

void spinArrows(Painter& p, const Rect& r) {
  // With an odd height the upper arrow gets the extra pel: from 0 to 21, mid is 10, so the lower
  // has 10 and the upper 11.
  const LONG w = 12, mid = (r.bottom + r.top) / 2;
  Rect up{r.right - w, mid, r.right, r.top}, down{r.right - w, r.bottom, r.right, mid};
  button(p, up, false);
  button(p, down, false);
  arrow(p, up, 'u', sys(SYSCLR_WINDOWTEXT));
  arrow(p, down, 'd', sys(SYSCLR_WINDOWTEXT));
}

void dropButton(Painter& p, const Rect& r) {
  button(p, r, false);
  arrow(p, r, 'd', sys(SYSCLR_WINDOWTEXT));
}

void valueSetCell(Painter& p, const Rect& r, uint32_t rgb, bool itemBorder, bool selected) {
  p.fillSys(r, SYSCLR_DIALOGBACKGROUND);
  // The two pels left around the cell are where the selection's two outlines go, so selecting
  // covers none of the cell's colour.
  Rect cell = inset(r, 2);
  p.fill(cell, rgb);
  if (itemBorder) p.outline(cell, sys(SYSCLR_WINDOWFRAME));
  if (selected) {
    p.outline(r, sys(SYSCLR_HILITEBACKGROUND));
    p.outline(inset(r, 1), sys(SYSCLR_HILITEBACKGROUND));
  }
}

void notebookTab(Painter& p, const Rect& r, std::string_view text, bool top) {
  p.fillSys(r, top ? SYSCLR_DIALOGBACKGROUND : SYSCLR_BUTTONMIDDLE);
  p.outline(r, sys(SYSCLR_WINDOWFRAME));
  if (top) p.bevel(inset(r, 1), true);
  p.text(inset(r, 2), text, sys(SYSCLR_WINDOWTEXT), Align::Centre);
}

void statusLine(Painter& p, const Rect& r, std::string_view text) {
  p.fillSys(r, SYSCLR_DIALOGBACKGROUND);
  p.text({r.left + 4, r.bottom, r.right - 4, r.top}, text, sys(SYSCLR_WINDOWSTATICTEXT));
}

void groupBox(Painter& p, const Rect& r, std::string_view text) {
  const LONG h = gpi::kAscender + gpi::kDescender;
  // The frame's top is lowered by half the text's height so that its line runs through the middle
  // of the label.
  Rect frame{r.left, r.bottom, r.right, r.top - h / 2};
  p.outline(frame, sys(SYSCLR_BUTTONDARK));
  p.outline(inset(frame, 1), sys(SYSCLR_BUTTONLIGHT));
  if (text.empty()) return;
  const LONG w = textWidth(text) + 4;
  // The label stops 2 pels short of r.right, so a long text cannot cover the frame's two
  // right-hand lines. The 4 added to the width are 2 pels of gap on each side.
  Rect label{r.left + 6, r.top - h, std::min(r.right - 2, r.left + 6 + w), r.top};
  // Blanks out the frame's top line behind the label, so it has to come after the outlines.
  p.fillSys(label, SYSCLR_DIALOGBACKGROUND);
  p.text({label.left + 2, label.bottom, label.right, label.top}, text,
         sys(SYSCLR_WINDOWSTATICTEXT));
}

// Looks only at the window's own presentation parameters, in their stored order, and the first
// usable one of either kind wins. An unknown window, or one without such a parameter, gets the
// system colour.
uint32_t presColour(HWND hwnd, ULONG rgbAttribute, ULONG indexAttribute, LONG sysColour) {
  Window* w = windowSystem().find(hwnd);
  if (w) {
    for (const auto& [attr, value] : w->presParams) {
      if (value.size() < 4 || (attr != rgbAttribute && attr != indexAttribute)) continue;
      // The value is stored low byte first: the bytes 33 22 11 00 (hex) give 0x112233.
      const uint32_t v = uint32_t(value[0]) | uint32_t(value[1]) << 8 | uint32_t(value[2]) << 16 |
                         uint32_t(value[3]) << 24;
      if (attr == rgbAttribute) return v & 0xFFFFFF;
      // An index past the 16 default colours is passed over, and the search goes on with the next
      // parameter.
      if (v < 16) return kDefaultColours[v];
    }
  }
  return sys(sysColour);
}

void textBlock(Painter& p, const Rect& r, std::string_view text, uint32_t rgb, ULONG flags) {
  // Centring wins when both alignment flags are set.
  const Align align = (flags & DT_CENTER)  ? Align::Centre
                      : (flags & DT_RIGHT) ? Align::Right
                                           : Align::Left;
  const bool mnemonic = (flags & DT_MNEMONIC) != 0;
  // The lines: the text's own, each broken at blanks to fit when asked.
  std::vector<std::string> lines;
  size_t start = 0;
  // The <= lets start equal the size once, so an empty text gives one empty line and "a\n" gives
  // "a" and an empty line.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    std::string_view line =
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!(flags & DT_WORDBREAK)) {
      lines.emplace_back(line);
    } else {
      std::string cur;
      size_t i = 0;
      while (i < line.size()) {
        size_t j = line.find(' ', i);
        std::string_view word =
            line.substr(i, j == std::string_view::npos ? std::string_view::npos : j - i);
        std::string next = cur.empty() ? std::string(word) : cur + " " + std::string(word);
        // Words are added while the line still fits: if "one two" fits and "one two three" does
        // not, the lines are "one two" and "three". A word too wide by itself gets its own line
        // and is clipped; the test for an empty cur avoids a blank line before it.
        if (!cur.empty() && textWidth(next) > r.width()) {
          lines.push_back(cur);
          cur = std::string(word);
        } else {
          cur = next;
        }
        if (j == std::string_view::npos) break;
        i = j + 1;
      }
      // Pushed even when empty, so a blank line in the text keeps its height.
      lines.push_back(cur);
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  const LONG lh = gpi::kLineHeight, total = lh * LONG(lines.size());
  LONG top = r.top;
  // The difference is shared above and below: two lines of 16 in a height of 100 start 34 below
  // r.top. DT_BOTTOM is looked at afterwards and wins if both are set.
  if (flags & DT_VCENTER) top = r.top - (r.height() - total) / 2;
  if (flags & DT_BOTTOM) top = r.bottom + total;
  for (const std::string& line : lines) {
    p.text({r.left, top - lh, r.right, top}, line, rgb, align, mnemonic);
    top -= lh;
  }
}

// Draws the text as one line, without breaking it; textBlock is the one that splits text into
// lines.
void staticText(Painter& p, const Rect& r, std::string_view text, Align align, uint32_t rgb) {
  p.text(r, text, rgb, align);
}

}  // namespace stelo::look
