// Menus: menu bars (the frame's FID_MENU), popup menus and submenus, the
// system menu and the min/max buttons, all windows of class WC_MENU that
// lay their items out through the measuring interface.
//
// A menu bar's items sit side by side flush from x = 0 in their order, a
// bitmap item exactly as wide as its bitmap; the row is as high as its
// tallest item (at least SV_CYMENU). A popup's items stand one under the
// other. MS_ACTIONBAR makes a menu a bar; MS_FLAT draws its items without
// raised frames (it changes no geometry).
#include <algorithm>
#include <utility>

#include "host/base/machine_base.h"
#include "host/kernel/kernel.h"
#include "host/kernel/resources.h"
#include "host/win/builtin.h"
#include "host/win/look.h"
#include "host/win/winsys.h"
#include "platform/winctl.h"
#include "platform/winres.h"

namespace stelo {
namespace {

// Counted twice in an item's width: a text 32 pels wide makes an item 48 wide.
constexpr LONG kTextPad = 8;    // either side of a text item's text
constexpr LONG kSeparator = 8;  // a separator's width in a bar, height in a popup

// The menu's own copy of an inserted item. The rectangle is in window coordinates with y growing
// upwards, and holds only what the last applied layout gave it, so a change to the items must be
// followed by relayout.
struct Item {
  MENUITEM mi{};
  std::string text;
  Rect rect;
  // A min/max button: the command it gives while its frame is not in that
  // state (SC_MINIMIZE, SC_MAXIMIZE); in that state it restores.
  USHORT minmaxRole = 0;
};

// The state of one menu window, created in WM_CREATE. The selection is an index into items, not an
// id, and -1 means none.
struct MenuData : ClassData {
  std::vector<Item> items;
  SHORT selected = -1;
  USHORT defaultId = 0;
  HWND popupOwner = 0;  // while popped up by WinPopupMenu
};

MenuData* menuOf(WindowSystem& ws, HWND h) { return ws.data<MenuData>(h); }

bool isBar(WindowSystem& ws, HWND h) {
  Window* w = ws.find(h);
  return w && (w->style & MS_ACTIONBAR);
}

// The system menu and the min/max buttons of a frame: their items are
// square buttons SV_CXMINMAXBUTTON wide, side by side, as high as the menu,
// whatever their (system) bitmaps measure.
bool isFrameControl(WindowSystem& ws, HWND h) {
  // The id alone is not enough: the parent must be a frame too, so a menu that merely carries one
  // of these ids elsewhere is laid out as an ordinary one.
  Window* w = ws.find(h);
  return w && (w->id == FID_SYSMENU || w->id == FID_MINMAX) && ws.isFrame(w->parent);
}

// The separator test comes first, so a separator never needs a text or a bitmap. With a 16-pel
// line, "~Move" at 32 pels wide gives 48 x 20, and a popup separator gives 0 x 8: it adds height
// but cannot widen the popup.
SIZEL itemSize(WindowSystem& ws, const Item& it, bool bar) {
  Measurer& m = ws.measurer();
  const LONG lineH = m.lineHeight() + 4;
  if (it.mi.afStyle & MIS_SEPARATOR) return bar ? SIZEL{kSeparator, lineH} : SIZEL{0, kSeparator};
  if (it.mi.afStyle & MIS_BITMAP) return m.bitmapSize(HBITMAP(it.mi.hItem));
  SIZEL t = m.textExtent(it.text);
  return {t.cx + 2 * kTextPad, std::max(lineH, t.cy + 4)};
}

// Lays the items out in a window of the given width; answers the height it needs.
LONG layout(WindowSystem& ws, HWND h, LONG width, bool apply) {
  // With apply false this only measures and leaves the items' rectangles alone, so callers can ask
  // for a height before the window has its size. With apply true it places the items against the
  // window's current height.
  MenuData* d = menuOf(ws, h);
  Window* w = ws.find(h);
  if (!d || !w) return 0;
  const bool bar = isBar(ws, h);
  // The buttons ignore the width passed in, and the height answered is the title bar's, while the
  // rectangles span whatever height the window has now.
  if (isFrameControl(ws, h)) {
    const LONG side = ws.sysValue(SV_CXMINMAXBUTTON);
    if (apply)
      for (size_t i = 0; i < d->items.size(); ++i)
        d->items[i].rect = {LONG(i) * side, 0, LONG(i + 1) * side, w->cy};
    return ws.sysValue(SV_CYTITLEBAR);
  }
  std::vector<SIZEL> sizes;
  for (const Item& it : d->items) sizes.push_back(itemSize(ws, it, bar));
  if (bar) {
    // Rows from the top; an item that does not fit starts a new row.
    struct Row {
      // Both indices are inclusive, so a row always holds at least one item.
      size_t first, last;
      LONG height;
    };
    std::vector<Row> rows;
    LONG x = 0;
    for (size_t i = 0; i < sizes.size(); ++i) {
      // The x > 0 test lets an item wider than the bar stand in a row by itself instead of leaving
      // an empty row before it. A width of 0 turns wrapping off. With width 100 and items of 48,
      // 48 and 56, the first two fill 96 and the third would reach 152, so it starts a second row.
      if (rows.empty() || (x > 0 && x + sizes[i].cx > width && width > 0) ||
          (d->items[i].mi.afStyle & MIS_BREAK)) {
        rows.push_back({i, i, ws.sysValue(SV_CYMENU)});
        x = 0;
      }
      rows.back().last = i;
      rows.back().height = std::max(rows.back().height, sizes[i].cy);
      x += sizes[i].cx;
    }
    LONG total = 0;
    for (const Row& r : rows) total += r.height;
    // A bar without items still takes the height of one row.
    if (rows.empty()) total = ws.sysValue(SV_CYMENU);
    if (apply) {
      // y grows upwards, so the first row hangs from the window's top edge and each later row
      // starts where the one above ends. Items take the full row height, even where their own size
      // is smaller.
      LONG top = w->cy;
      for (const Row& r : rows) {
        LONG left = 0;
        for (size_t i = r.first; i <= r.last; ++i) {
          d->items[i].rect = {left, top - r.height, left + sizes[i].cx, top};
          left += sizes[i].cx;
        }
        top -= r.height;
      }
    }
    return total;
  }
  LONG maxW = 0, total = 0;
  for (const SIZEL& s : sizes) {
    maxW = std::max(maxW, s.cx);
    total += s.cy;
  }
  if (apply) {
    LONG top = w->cy;
    // Each item spans the whole popup, so a click to the right of a short text still hits its
    // item.
    const LONG itemW = std::max(maxW, w->cx);
    for (size_t i = 0; i < sizes.size(); ++i) {
      // In a popup 48 pels high, items of 20, 8 and 20 get the tops 48, 28 and 20, and the last
      // one ends at 0.
      d->items[i].rect = {0, top - sizes[i].cy, itemW, top};
      top -= sizes[i].cy;
    }
  }
  return total;
}

// Runs after each change to a menu's items. The height is measured first without touching the
// rectangles, because the frame may have to resize the bar before the items can be placed.
void relayout(WindowSystem& ws, HWND h) {
  Window* w = ws.find(h);
  if (!w) return;
  if (isBar(ws, h)) {
    const LONG need = layout(ws, h, w->cx, false);
    // A bar in a frame whose height no longer fits asks the frame for room.
    if (w->id == FID_MENU && ws.isFrame(w->parent) && need != w->cy) {
      layoutFrame(ws, w->parent);
      // Laying out the frame works on this very window, so the pointer is fetched afresh before
      // its width is read.
      if (!(w = ws.find(h))) return;
    }
  }
  layout(ws, h, w->cx, true);
  ws.invalidateAll(h, false);
}

// A zero menu means nothing was found. The index counts within that menu, which may be a submenu
// of the one searched, and holds only until its items change.
struct Found {
  HWND menu = 0;
  size_t index = 0;
};

// The menu's own items are all tried before a submenu is entered, so with duplicate ids a direct
// item wins over a nested one, and the earlier of two in one menu wins.
Found findItem(WindowSystem& ws, HWND h, USHORT id, bool search) {
  MenuData* d = menuOf(ws, h);
  if (!d) return {};
  for (size_t i = 0; i < d->items.size(); ++i)
    if (d->items[i].mi.id == id) return {h, i};
  if (search)
    for (const Item& it : d->items)
      if (it.mi.hwndSubMenu)
        if (Found f = findItem(ws, it.mi.hwndSubMenu, id, true); f.menu) return f;
  return {};
}

// Where a pick of the item in menu h goes: the owner of a popped-up menu,
// else the client of the frame the top menu belongs to (or the frame).
void pick(WindowSystem& ws, HWND h, const Item& it, bool pointer) {
  // Climbs from a submenu to the menu that holds it through the window owners, which MM_INSERTITEM
  // and MM_SETITEM set. It stops at a menu with a popupOwner, or when the owner is no menu.
  HWND top = h;
  for (Window* w = ws.find(top); w;) {
    if (MenuData* d = menuOf(ws, top); d && d->popupOwner) break;
    Window* p = ws.find(w->owner);
    if (!p || !p->cls || p->cls->name != WC_MENU) break;
    top = p->hwnd;
    w = p;
  }
  MenuData* td = menuOf(ws, top);
  Window* tw = ws.find(top);
  if (!td || !tw) return;
  HWND target;
  HWND frame = 0;
  if (td->popupOwner) {
    target = td->popupOwner;
    frame = ws.frameOf(target);
  } else {
    // A bar is a child of its frame; a menu living elsewhere reaches the frame through its owner.
    frame = ws.isFrame(tw->parent) ? tw->parent : ws.frameOf(tw->owner);
    HWND client = frame ? ws.childFromId(frame, FID_CLIENT) : 0;
    target = client ? client : (frame ? frame : tw->owner);
  }
  // The message is posted, not sent, so the receiver handles it after the menu has finished with
  // the click. MIS_SYSCOMMAND is tested before MIS_HELP and goes to the frame itself rather than
  // to its client.
  const MPARAM source = MPFROM2SHORT(CMDSRC_MENU, pointer ? TRUE : FALSE);
  if (it.mi.afStyle & MIS_SYSCOMMAND)
    ws.post(frame ? frame : target, WM_SYSCOMMAND, MPFROMSHORT(it.mi.id), source);
  else if (it.mi.afStyle & MIS_HELP)
    ws.post(target, WM_HELP, MPFROMSHORT(it.mi.id), source);
  else
    ws.post(target, WM_COMMAND, MPFROMSHORT(it.mi.id), source);
}

MRESULT menuProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  WindowSystem& ws = windowSystem();
  Window* w = ws.find(hwnd);
  if (!w) return 0;
  // Null while WM_CREATE is being handled, since the data is made there; the cases below therefore
  // test it or go through findItem, which does.
  MenuData* d = menuOf(ws, hwnd);
  switch (msg) {
    case WM_CREATE: w->data = std::make_unique<MenuData>(); return 0;
    // Each submenu handle is zeroed before its window is destroyed, and a handle that no longer
    // names a window is skipped.
    case WM_DESTROY:
      // Its submenus live under the object window (or the desktop while
      // they are up): they go with it.
      if (d)
        for (Item& it : d->items)
          if (HWND sub = std::exchange(it.mi.hwndSubMenu, 0); sub && ws.find(sub))
            ws.destroyWindow(sub);
      return 0;
    case WM_SIZE: layout(ws, hwnd, w->cx, true); return 0;
    case WM_PAINT: {
      // The paint is begun and ended even when nothing can be drawn, so the two calls stay paired.
      HPS ps = ws.beginPaint(hwnd, 0, nullptr);
      if (ws.paintDevice() && d) {
        const bool bar = isBar(ws, hwnd);
        look::Painter p(ps);
        look::menuBackground(p, ws.rectOf(hwnd), !bar);
        for (size_t i = 0; i < d->items.size(); ++i) {
          const Item& it = d->items[i];
          look::MenuItemLook l;
          l.text = it.text;
          l.bitmap = (it.mi.afStyle & MIS_BITMAP) ? HBITMAP(it.mi.hItem) : 0;
          l.separator = (it.mi.afStyle & MIS_SEPARATOR) != 0;
          // Two sources light an item: the menu's selection index and the item's own MIA_HILITED
          // attribute.
          l.selected = SHORT(i) == d->selected || (it.mi.afAttribute & MIA_HILITED);
          l.checked = (it.mi.afAttribute & MIA_CHECKED) != 0;
          l.disabled = (it.mi.afAttribute & MIA_DISABLED) != 0;
          l.submenu = (it.mi.afStyle & MIS_SUBMENU) != 0;
          if (isFrameControl(ws, hwnd)) {
            // The letter follows the item's current id, so when showMinMaxState turns a button's
            // id into SC_RESTORE the drawing changes with it.
            l.button = w->id == FID_SYSMENU      ? 's'
                       : it.mi.id == SC_MINIMIZE ? 'n'
                       : it.mi.id == SC_MAXIMIZE ? 'x'
                       : it.mi.id == SC_RESTORE  ? 'r'
                                                 : 'c';
          }
          look::menuItem(p, it.rect, l, bar);
        }
      }
      ws.endPaint(ps);
      return 0;
    }
    case MM_INSERTITEM: {
      const auto* mi = static_cast<const MENUITEM*>(PVOIDFROMMP(mp1));
      if (!d || !mi) return MRFROMLONG(MIT_ERROR);
      Item it;
      it.mi = *mi;
      if (const char* t = static_cast<const char*>(PVOIDFROMMP(mp2))) it.text = t;
      // The submenu's owner becomes this menu, whatever it was before. Both pick and
      // closePopupsFrom climb along this link.
      if (it.mi.hwndSubMenu)
        if (Window* s = ws.find(it.mi.hwndSubMenu)) s->owner = hwnd;
      // A negative position or one past the end appends. With three items, positions -1, 3 and 7
      // all insert at index 3, and that index is the answer.
      size_t at = mi->iPosition < 0 || size_t(mi->iPosition) > d->items.size()
                      ? d->items.size()
                      : size_t(mi->iPosition);
      d->items.insert(d->items.begin() + long(at), it);
      relayout(ws, hwnd);
      return MRFROMLONG(at);
    }
    case MM_DELETEITEM:
    case MM_REMOVEITEM: {
      // The two messages differ only in the submenu's fate: a delete destroys its window, while a
      // remove leaves it alive for the caller. Both answer the number of items left in the menu
      // that held the item.
      Found f = findItem(ws, hwnd, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1) != 0);
      if (!f.menu) return MRFROMLONG(MIT_ERROR);
      MenuData* fd = menuOf(ws, f.menu);
      HWND sub = fd->items[f.index].mi.hwndSubMenu;
      fd->items.erase(fd->items.begin() + long(f.index));
      const MRESULT left = MRFROMLONG(fd->items.size());
      if (msg == MM_DELETEITEM && sub) ws.destroyWindow(sub);
      relayout(ws, f.menu);
      return left;
    }
    case MM_QUERYITEM: {
      Found f = findItem(ws, hwnd, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1) != 0);
      auto* out = static_cast<MENUITEM*>(PVOIDFROMMP(mp2));
      if (!f.menu || !out) return FALSE;
      *out = menuOf(ws, f.menu)->items[f.index].mi;
      // The stored position is the one given at insertion and is not renumbered as items come and
      // go, so the present index is reported instead.
      out->iPosition = SHORT(f.index);
      return TRUE;
    }
    case MM_SETITEM: {
      const auto* mi = static_cast<const MENUITEM*>(PVOIDFROMMP(mp2));
      if (!mi) return FALSE;
      // The item is looked up by the id inside the structure; mp1 only says whether to search
      // submenus. The id, the text and the position stay as they are.
      Found f = findItem(ws, hwnd, mi->id, SHORT2FROMMP(mp1) != 0);
      if (!f.menu) return FALSE;
      Item& it = menuOf(ws, f.menu)->items[f.index];
      // Zero when the same submenu is passed again, which keeps a query, change and set round trip
      // from destroying a submenu still in use.
      const HWND replaced = it.mi.hwndSubMenu != mi->hwndSubMenu ? it.mi.hwndSubMenu : 0;
      it.mi.afStyle = mi->afStyle;
      it.mi.afAttribute = mi->afAttribute;
      it.mi.hItem = mi->hItem;
      it.mi.hwndSubMenu = mi->hwndSubMenu;
      if (mi->hwndSubMenu)
        if (Window* s = ws.find(mi->hwndSubMenu)) s->owner = f.menu;
      relayout(ws, f.menu);
      // A submenu the item no longer has goes with it.
      if (replaced) ws.destroyWindow(replaced);
      return TRUE;
    }
    case MM_QUERYITEMCOUNT: return d ? MRFROMLONG(d->items.size()) : 0;
    case MM_SETITEMHANDLE: {
      // Submenus are always searched: this message and the text messages below have no search
      // flag. In MM_QUERYITEMTEXT that half of mp1 carries the buffer size.
      Found f = findItem(ws, hwnd, SHORT1FROMMP(mp1), true);
      if (!f.menu) return FALSE;
      menuOf(ws, f.menu)->items[f.index].mi.hItem = uint32_t(mp2);
      relayout(ws, f.menu);
      return TRUE;
    }
    case MM_SETITEMTEXT: {
      Found f = findItem(ws, hwnd, SHORT1FROMMP(mp1), true);
      if (!f.menu) return FALSE;
      const char* t = static_cast<const char*>(PVOIDFROMMP(mp2));
      // A null text empties the item's text.
      menuOf(ws, f.menu)->items[f.index].text = t ? t : "";
      relayout(ws, f.menu);
      return TRUE;
    }
    case MM_QUERYITEMTEXTLENGTH: {
      Found f = findItem(ws, hwnd, SHORT1FROMMP(mp1), true);
      // The length counts the '~' markers but not the closing zero.
      return f.menu ? MRFROMLONG(menuOf(ws, f.menu)->items[f.index].text.size()) : 0;
    }
    case MM_QUERYITEMTEXT: {
      Found f = findItem(ws, hwnd, SHORT1FROMMP(mp1), true);
      char* buf = static_cast<char*>(PVOIDFROMMP(mp2));
      // The size includes the closing zero: with max 5, "~Restore" is cut to "~Res" and the answer
      // is 4.
      const LONG max = SHORT2FROMMP(mp1);
      if (!buf || max <= 0) return 0;
      // Ends the buffer before the lookup is judged, so an unknown id leaves the caller an empty
      // string.
      buf[0] = 0;
      if (!f.menu) return 0;
      const std::string& t = menuOf(ws, f.menu)->items[f.index].text;
      const size_t n = std::min(t.size(), size_t(max - 1));
      t.copy(buf, n);
      buf[n] = 0;
      return MRFROMLONG(n);
    }
    case MM_QUERYITEMATTR: {
      Found f = findItem(ws, hwnd, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1) != 0);
      return f.menu ? MRFROMSHORT(menuOf(ws, f.menu)->items[f.index].mi.afAttribute &
                                  SHORT1FROMMP(mp2))
                    : 0;
    }
    case MM_SETITEMATTR: {
      Found f = findItem(ws, hwnd, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1) != 0);
      if (!f.menu) return FALSE;
      Item& it = menuOf(ws, f.menu)->items[f.index];
      const USHORT mask = SHORT1FROMMP(mp2), value = SHORT2FROMMP(mp2);
      // Only the bits in the mask change: attribute 5 with mask 4 and value 0 becomes 1.
      it.mi.afAttribute = USHORT((it.mi.afAttribute & ~mask) | (value & mask));
      relayout(ws, f.menu);
      return TRUE;
    }
    case MM_ITEMPOSITIONFROMID: {
      Found f = findItem(ws, hwnd, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1) != 0);
      // The position counts within the menu that holds the item, which may be a submenu when the
      // search flag is set.
      return f.menu ? MRFROMSHORT(f.index) : MRFROMSHORT(MIT_NONE);
    }
    case MM_ITEMIDFROMPOSITION: {
      // Read as signed, so 0xFFFF becomes -1 and is refused before the conversion to an unsigned
      // index.
      const SHORT at = SHORT(SHORT1FROMMP(mp1));
      if (!d || at < 0 || size_t(at) >= d->items.size()) return MRFROMSHORT(MIT_ERROR);
      return MRFROMSHORT(d->items[size_t(at)].mi.id);
    }
    case MM_ISITEMVALID: {
      Found f = findItem(ws, hwnd, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1) != 0);
      return MRFROMLONG(f.menu &&
                        !(menuOf(ws, f.menu)->items[f.index].mi.afAttribute & MIA_DISABLED));
    }
    case MM_QUERYITEMRECT: {
      Found f = findItem(ws, hwnd, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1) != 0);
      auto* out = static_cast<RECTL*>(PVOIDFROMMP(mp2));
      if (!f.menu || !out) return FALSE;
      // In the coordinates of the menu window that holds the item, not those of the window asked
      // when the search went into a submenu.
      const Rect& r = menuOf(ws, f.menu)->items[f.index].rect;
      *out = RECTL{r.left, r.bottom, r.right, r.top};
      return TRUE;
    }
    case MM_SELECTITEM: {
      if (!d) return FALSE;
      Found f = findItem(ws, hwnd, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1) != 0);
      // An id that is not found clears this menu's selection. A match in a submenu selects it
      // there and leaves this menu's own selection as it was.
      if (!f.menu) {
        d->selected = -1;
        return FALSE;
      }
      menuOf(ws, f.menu)->selected = SHORT(f.index);
      ws.invalidateAll(f.menu, false);
      return TRUE;
    }
    case MM_QUERYSELITEMID:
      // The index is checked against the present count, because a delete can shorten the list
      // after the selection was made.
      if (!d || d->selected < 0 || size_t(d->selected) >= d->items.size())
        return MRFROMSHORT(MIT_NONE);
      return MRFROMSHORT(d->items[size_t(d->selected)].mi.id);
    case MM_QUERYDEFAULTITEMID: return d ? MRFROMSHORT(d->defaultId) : 0;
    case MM_SETDEFAULTITEMID:
      if (d) d->defaultId = SHORT1FROMMP(mp1);
      return TRUE;
    case MM_STARTMENUMODE:
    case MM_ENDMENUMODE:
      // Does nothing to a menu bar, since closePopup only acts on menus standing on the desktop.
      if (msg == MM_ENDMENUMODE) closePopup(ws, hwnd);
      return TRUE;
    // The press is only taken; the item acts when the button is released.
    case WM_BUTTON1DOWN:
    case WM_BUTTON2DOWN: return TRUE;
    case WM_BUTTON1UP:
    case WM_BUTTON2UP: {
      if (!d) return FALSE;
      // Each half is read as signed, so a release left of or below the window gives a negative
      // coordinate rather than a huge one.
      const LONG x = SHORT(SHORT1FROMMP(mp1)), y = SHORT(SHORT2FROMMP(mp1));
      for (size_t i = 0; i < d->items.size(); ++i) {
        const Item& it = d->items[i];
        if (!it.rect.contains(x, y)) continue;
        if (it.mi.afStyle & (MIS_SEPARATOR | MIS_STATIC)) return TRUE;
        if (it.mi.afAttribute & MIA_DISABLED) return TRUE;  // a disabled item does nothing
        if (it.mi.hwndSubMenu) {
          // A submenu opens under (or beside) its item.
          POINTL at{it.rect.left, it.rect.bottom};
          // showPopup takes the point as the new menu's top left corner: under a bar that is the
          // item's lower left corner, beside a popup its upper right one.
          if (!isBar(ws, hwnd)) at = POINTL{it.rect.right, it.rect.top};
          ws.mapPoints(hwnd, HWND_DESKTOP, &at, 1);
          // An owner of 0 leaves the submenu's popupOwner alone, so a pick in it climbs to the
          // menu it opened from.
          showPopup(ws, it.mi.hwndSubMenu, 0, at, 0, 0);
          return TRUE;
        }
        // A copy, because the reference points into the menu's list and the pick should not depend
        // on what closing does to it.
        const Item picked = it;
        closePopupsFrom(ws, hwnd);
        pick(ws, hwnd, picked, true);
        return TRUE;
      }
      return TRUE;
    }
    // Only the key going down counts, so the release of the same Esc is not taken as a second one.
    case WM_CHAR: {
      // Esc closes a popup without a pick.
      if ((SHORT1FROMMP(mp1) & KC_VIRTUALKEY) && SHORT2FROMMP(mp2) == VK_ESC &&
          !(SHORT1FROMMP(mp1) & KC_KEYUP)) {
        closePopupsFrom(ws, hwnd);
        return TRUE;
      }
      return FALSE;
    }
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

// Popups.

void showPopup(WindowSystem& ws, HWND menu, HWND owner, POINTL screenAt, USHORT item,
               ULONG options) {
  // The menu moves from the object window, where it is kept hidden, to the desktop. It is measured
  // as a popup before it is shown, and WM_SIZE or a later relayout places its items.
  Window* w = ws.find(menu);
  MenuData* d = menuOf(ws, menu);
  if (!w || !d) return;
  if (owner) d->popupOwner = owner;
  LONG width = 0;
  for (const Item& it : d->items) width = std::max(width, itemSize(ws, it, false).cx);
  const LONG height = layout(ws, menu, width, false);
  // The point is the menu's top left corner, and a window's position is its bottom left one, so
  // the height is taken off y.
  LONG x = screenAt.x, y = screenAt.y - height;
  if (item && (options & PU_POSITIONONITEM)) {
    layout(ws, menu, width, false);
    LONG top = height;
    for (const Item& it : d->items) {
      LONG h = itemSize(ws, it, false).cy;
      if (it.mi.id == item) {
        // Puts the middle of the item at the given point. With items of 20, 8 and 20 the height is
        // 48; for the third, top has come down to 20, so y is 10 below the point and the item's
        // middle, 10 above the menu's bottom, meets it.
        y = screenAt.y - (top - h / 2);
        break;
      }
      top -= h;
    }
  }
  const LONG sw = ws.sysValue(SV_CXSCREEN), sh = ws.sysValue(SV_CYSCREEN);
  // The inner max keeps the upper bound from falling below 0, which std::clamp requires. On a
  // screen 640 wide, a menu of 100 stays within 0 to 540, and one of 700 is put at 0.
  if (options & PU_HCONSTRAIN) x = std::clamp<LONG>(x, 0, std::max<LONG>(0, sw - width));
  if (options & PU_VCONSTRAIN) y = std::clamp<LONG>(y, 0, std::max<LONG>(0, sh - height));
  // Reparented before it is positioned, because x and y are screen coordinates. closePopup also
  // recognises an open popup by this parent.
  ws.setParent(menu, HWND_DESKTOP, false);
  SWP swp{SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_ZORDER, x, y, width, height, HWND_TOP, menu, 0};
  ws.setWindowPos(swp);
  if (item && (options & PU_SELECTITEM)) ws.send(menu, MM_SELECTITEM, MPFROM2SHORT(item, FALSE), 0);
  ws.notePopup(menu);
}

void closePopup(WindowSystem& ws, HWND menu) {
  Window* w = ws.find(menu);
  // Bars, hidden menus and menus already closed stop here, so closing twice is harmless and the
  // descent into submenus ends at the first one that is not up.
  if (!w || !(w->style & WS_VISIBLE) || w->parent != HWND_DESKTOP) return;
  MenuData* d = menuOf(ws, menu);
  // Its open submenus close with it.
  if (d)
    for (const Item& it : d->items)
      if (it.mi.hwndSubMenu) closePopup(ws, it.mi.hwndSubMenu);
  SWP swp{SWP_HIDE, 0, 0, 0, 0, 0, menu, 0};
  ws.setWindowPos(swp);
  // Back under the object window the menu keeps its handle and its items, ready to be shown again;
  // only the state of this showing is cleared.
  ws.setParent(menu, HWND_OBJECT, false);
  if (d) {
    d->popupOwner = 0;
    d->selected = -1;
  }
  ws.forgetPopup(menu);
}

// Closes the chain of popups the menu belongs to (the menu and the popups it came from).
void closePopupsFrom(WindowSystem& ws, HWND menu) {
  HWND top = menu;
  // Climbs only through menus that are up on the desktop, so the chain ends below a menu bar,
  // whose parent is its frame.
  for (Window* w = ws.find(menu); w;) {
    Window* o = ws.find(w->owner);
    if (!o || !o->cls || o->cls->name != WC_MENU || !(o->style & WS_VISIBLE) ||
        o->parent != HWND_DESKTOP)
      break;
    top = o->hwnd;
    w = o;
  }
  closePopup(ws, top);
  // Does nothing if closing the top one has already reached this menu. Otherwise, as when no item
  // in the chain names it any more, it is closed here.
  closePopup(ws, menu);
}

LONG menuBarHeight(WindowSystem& ws, HWND menu, LONG width) {
  return layout(ws, menu, width, false);
}

bool isMenu(WindowSystem& ws, HWND hwnd) { return menuOf(ws, hwnd) != nullptr; }

void WindowSystem::notePopup(HWND menu) {
  // A menu shown again while it is still up is listed once.
  if (std::find(popups_.begin(), popups_.end(), menu) == popups_.end()) popups_.push_back(menu);
}

void WindowSystem::forgetPopup(HWND menu) { std::erase(popups_, menu); }

namespace {
HWND makeMenu(WindowSystem& ws, HWND parent, HWND owner, ULONG style, ULONG id) {
  WindowSystem::Create c;
  c.parent = parent;
  c.owner = owner;
  c.cls = WC_MENU;
  c.style = style;
  c.id = id;
  return ws.createWindow(c);
}

void addItem(WindowSystem& ws, HWND menu, USHORT id, USHORT style, const char* text, HWND sub,
             USHORT attr) {
  // The local structure suffices, because MM_INSERTITEM is sent, not posted, and copies both the
  // structure and the text before it returns.
  MENUITEM mi{};
  mi.iPosition = SHORT(MIT_END);
  mi.afStyle = style;
  mi.afAttribute = attr;
  mi.id = id;
  mi.hwndSubMenu = sub;
  ws.send(menu, MM_INSERTITEM, MPFROMP(&mi), MPFROMP(text));
}
}  // namespace

HWND createSystemMenu(WindowSystem& ws, HWND frame) {
  // The popup is built first, because the bar's single item needs its handle. The frame is its
  // owner only until that item is inserted, when the bar takes over.
  HWND sub = makeMenu(ws, HWND_OBJECT, frame, 0, 0);
  const USHORT sys = MIS_TEXT | MIS_SYSCOMMAND;
  addItem(ws, sub, SC_RESTORE, sys, "~Restore", 0, MIA_DISABLED);  // the frame is as it was
  addItem(ws, sub, SC_MOVE, sys, "~Move", 0, 0);
  addItem(ws, sub, SC_SIZE, sys, "~Size", 0, 0);
  addItem(ws, sub, SC_MINIMIZE, sys, "Mi~nimize", 0, 0);
  addItem(ws, sub, SC_MAXIMIZE, sys, "Ma~ximize", 0, 0);
  addItem(ws, sub, 0, MIS_SEPARATOR, "", 0, 0);
  addItem(ws, sub, SC_CLOSE, sys, "~Close", 0, 0);
  HWND bar = makeMenu(ws, frame, frame, WS_VISIBLE | MS_ACTIONBAR, FID_SYSMENU);
  // No bitmap handle is given: as a frame control the item gets its size from the system value and
  // its picture from the button letter.
  addItem(ws, bar, SC_SYSMENU, MIS_BITMAP | MIS_SUBMENU, "", sub, 0);
  return bar;
}

HWND createMinMaxMenu(WindowSystem& ws, HWND frame, bool min, bool max) {
  HWND bar = makeMenu(ws, frame, frame, WS_VISIBLE | MS_ACTIONBAR, FID_MINMAX);
  const USHORT sys = MIS_BITMAP | MIS_SYSCOMMAND;
  if (min) addItem(ws, bar, SC_MINIMIZE, sys, "", 0, 0);
  if (max) addItem(ws, bar, SC_MAXIMIZE, sys, "", 0, 0);
  // The role keeps the button's original command, since showMinMaxState overwrites the id while
  // the frame is minimized or maximized.
  if (MenuData* d = menuOf(ws, bar))
    for (Item& it : d->items) it.minmaxRole = it.mi.id;
  return bar;
}

void showMinMaxState(WindowSystem& ws, HWND frame) {
  Window* f = ws.find(frame);
  if (!f) return;
  // The system menu offers what the frame can become.
  if (const HWND sys = ws.frameControl(frame, FID_SYSMENU)) {
    // For a maximized frame, Restore and Minimize are enabled and Maximize is disabled; for a
    // frame in neither state, only Restore is disabled.
    const struct {
      USHORT id;
      bool off;
    } items[] = {{SC_RESTORE, f->minmax == 0},
                 {SC_MINIMIZE, f->minmax == SWP_MINIMIZE},
                 {SC_MAXIMIZE, f->minmax == SWP_MAXIMIZE}};
    for (const auto& i : items)
      if (Found at = findItem(ws, sys, i.id, true); at.menu) {
        USHORT& attr = menuOf(ws, at.menu)->items[at.index].mi.afAttribute;
        attr = USHORT(i.off ? attr | MIA_DISABLED : attr & ~MIA_DISABLED);
      }
  }
  const HWND bar = ws.frameControl(frame, FID_MINMAX);
  MenuData* d = bar ? menuOf(ws, bar) : nullptr;
  if (!d) return;
  for (Item& it : d->items) {
    if (!it.minmaxRole) continue;
    const ULONG state = it.minmaxRole == SC_MINIMIZE ? SWP_MINIMIZE : SWP_MAXIMIZE;
    // In a maximized frame the maximize button gives SC_RESTORE while the minimize button keeps
    // its own command. Leaving the state brings the id back from the role.
    const USHORT id = f->minmax == state ? USHORT(SC_RESTORE) : it.minmaxRole;
    if (it.mi.id == id) continue;
    it.mi.id = id;
    ws.invalidateAll(bar, false);
  }
}

namespace {

// Reads one menu of the RT_MENU format into the menu window; false on a
// damaged resource.
bool readMenu(WindowSystem& ws, ByteReader& r, HWND menu, HWND owner, int depth) {
  // Each nested menu starts with its own version and count. The outermost has depth 0, so nine
  // levels are read and a tenth is refused, which bounds the recursion on damaged data.
  uint16_t version = 0, count = 0;
  if (depth > 8 || !r.u16(version) || version != 1 || !r.u16(count)) return false;
  for (uint16_t i = 0; i < count; ++i) {
    uint16_t size, style, attr, id, textLen;
    std::string text;
    // An item's size must be its five 16-bit fields, 10 bytes, plus its text: "Open" needs exactly
    // 14.
    if (!r.u16(size) || !r.u16(style) || !r.u16(attr) || !r.u16(id) || !r.u16(textLen) ||
        size != 10 + textLen || !r.bytes(textLen, text))
      return false;
    HWND sub = 0;
    if (style & MIS_SUBMENU) {
      // A submenu's data follows its item's text directly, so it is read in full before the item
      // is added and the next one begins.
      sub = makeMenu(ws, HWND_OBJECT, owner, 0, id);
      if (!sub || !readMenu(ws, r, sub, owner, depth + 1)) return false;
    }
    addItem(ws, menu, id, style, text.c_str(), sub, attr);
  }
  return true;
}

}  // namespace

HWND loadMenu(WindowSystem& ws, HWND owner, HMODULE module, ULONG id, HWND parent, ULONG menuId) {
  std::span<const uint8_t> bytes;
  if (!findResource(ws.kernel(), module, RT_MENU, id, bytes)) {
    ws.fail(PMERR_RESOURCE_NOT_FOUND);
    return 0;
  }
  // The parent decides the kind: under the object window the menu is a hidden popup, under another
  // parent a visible bar.
  const bool bar = parent != HWND_OBJECT;
  HWND menu = makeMenu(ws, parent, owner, (bar ? WS_VISIBLE | MS_ACTIONBAR : 0), menuId);
  if (!menu) return 0;
  ByteReader r(bytes);
  if (!readMenu(ws, r, menu, owner, 0)) {
    ws.machine().log().add("win", "menu " + std::to_string(id) + ": damaged resource");
    // Destroying the half-built menu also destroys the submenus already inserted, through its
    // WM_DESTROY.
    ws.destroyWindow(menu);
    ws.fail(PMERR_RESOURCE_NOT_FOUND);
    return 0;
  }
  return menu;
}

void registerMenuClass(WindowSystem& ws) {
  ws.registerClass(WC_MENU, menuProc, CS_SAVEBITS, 0, true);
}

}  // namespace stelo

using stelo::WindowSystem;

extern "C" {

HWND WinLoadMenu(HWND owner, HMODULE module, ULONG id) {
  WindowSystem& ws = stelo::windowSystem();
  auto g = ws.gate();
  if (!ws.find(owner)) {
    ws.fail(PMERR_INVALID_HWND);
    return 0;
  }
  // A menu loaded for a frame becomes its menu bar; for any other window a
  // popup menu, kept hidden until WinPopupMenu.
  const bool frame = ws.isFrame(owner);
  HWND menu = stelo::loadMenu(ws, owner, module, id, frame ? owner : HWND(HWND_OBJECT),
                              frame ? FID_MENU : id);
  // The frame is laid out once more when all items are in, so that the bar gets its final height.
  if (menu && frame) stelo::layoutFrame(ws, owner);
  return menu;
}

BOOL32 WinPopupMenu(HWND parent, HWND owner, HWND menu, LONG x, LONG y, LONG item, ULONG options) {
  WindowSystem& ws = stelo::windowSystem();
  auto g = ws.gate();
  // The parent only supplies the coordinate system and the owner is who the menu is popped up for;
  // both must exist, and the menu must have menu data.
  if (!ws.find(parent) || !ws.find(owner) || !stelo::isMenu(ws, menu)) {
    ws.fail(PMERR_INVALID_HWND);
    return FALSE;
  }
  POINTL at{x, y};
  ws.mapPoints(parent, HWND_DESKTOP, &at, 1);
  // The menu stays up after the call returns; its pick arrives later as a
  // WM_COMMAND posted to the owner.
  stelo::showPopup(ws, menu, owner, at, USHORT(item), options);
  return TRUE;
}

}  // extern "C"
