// Notebooks: pages in order, each with a style (major or minor tab, status
// line, auto size), a page window, a tab text and a status text. The page
// on top shows in the page area; the first page is on top until a turn. A
// turn (a tab clicked, or BKM_TURNTOPAGE) makes the new page the top, hides
// the old one, sizes and shows the new one, moves the focus into its first
// tab-stop control (else the page), and tells the owner BKN_PAGESELECTED;
// the new page then paints in its turn, and the hidden old one does not.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/win/controls/control.h"
#include "host/win/graphics.h"
#include "host/win/look.h"

namespace stelo {
namespace {

constexpr LONG kMargin = 4;
constexpr LONG kTabPad = 16;

struct Page {
  ULONG id = 0;
  USHORT style = 0;
  HWND window = 0;
  std::string tab, status;
  ULONG data = 0;
};

struct NotebookData : ClassData {
  std::vector<Page> pages;
  ULONG top = 0;  // 0: the first page
  ULONG nextId = 0x00010001;
  Page* find(ULONG id) {
    for (Page& p : pages)
      if (p.id == id) return &p;
    return nullptr;
  }
  size_t indexOf(ULONG id) const {
    for (size_t i = 0; i < pages.size(); ++i)
      if (pages[i].id == id) return i;
    return pages.size();
  }
  ULONG topId() const { return top ? top : (pages.empty() ? 0 : pages.front().id); }
};

LONG tabHeight(WindowSystem& ws) { return ws.measurer().lineHeight() + 8; }
LONG statusHeight(WindowSystem& ws) { return ws.measurer().lineHeight() + 4; }

Rect pageArea(WindowSystem& ws, Window* w) {
  return Rect{kMargin, kMargin + statusHeight(ws), std::max<LONG>(kMargin, w->cx - kMargin),
              std::max<LONG>(kMargin + statusHeight(ws), w->cy - kMargin - tabHeight(ws))};
}

// Places the page window: the page area for an auto-size page, else its own
// size at the page area's corner.
void placePage(WindowSystem& ws, HWND book, const Page& p, bool show) {
  Window* w = ws.find(book);
  Window* pw = ws.find(p.window);
  if (!w || !pw) return;
  const Rect a = pageArea(ws, w);
  SWP swp{SWP_MOVE | (show ? ULONG(SWP_SHOW) : 0), a.left, a.top - pw->cy, 0, 0, 0, p.window, 0};
  if (p.style & BKA_AUTOPAGESIZE) {
    swp.fl |= SWP_SIZE;
    swp.x = a.left;
    swp.y = a.bottom;
    swp.cx = a.width();
    swp.cy = a.height();
  }
  ws.setWindowPos(swp);
}

HWND firstTabStop(WindowSystem& ws, HWND page) {
  for (HWND h : ws.subtree(page)) {
    Window* c = ws.find(h);
    if (h != page && c && (c->style & WS_TABSTOP) && (c->style & WS_VISIBLE) &&
        !(c->style & WS_DISABLED))
      return h;
  }
  return 0;
}

bool turnTo(WindowSystem& ws, HWND book, ULONG id) {
  NotebookData* d = controlData<NotebookData>(book);
  Page* next = d ? d->find(id) : nullptr;
  if (!next) return false;
  const ULONG oldId = d->topId();
  if (oldId == id && next->window && (ws.find(next->window)->style & WS_VISIBLE)) return true;
  d->top = id;
  const HWND oldWindow = oldId != id && d->find(oldId) ? d->find(oldId)->window : 0;
  const HWND newWindow = next->window;
  if (oldWindow && ws.find(oldWindow)) {
    SWP hide{SWP_HIDE, 0, 0, 0, 0, 0, oldWindow, 0};
    ws.setWindowPos(hide);
  }
  if (newWindow && ws.find(newWindow)) {
    if (!(d = controlData<NotebookData>(book)) || !(next = d->find(id))) return false;
    placePage(ws, book, *next, true);
    // The focus goes into the new page (the old page hears of its loss now,
    // before the new page paints).
    HWND to = firstTabStop(ws, newWindow);
    ws.setFocus(to ? to : newWindow);
  }
  PAGESELECTNOTIFY n{book, oldId, id};
  notifyOwner(book, BKN_PAGESELECTED, MPFROMP(&n));
  ws.invalidateAll(book, false);
  return true;
}

// The tab under a point of the notebook, or 0.
ULONG tabAt(WindowSystem& ws, Window* w, NotebookData& d, LONG x, LONG y) {
  if (y < w->cy - kMargin - tabHeight(ws) || y >= w->cy) return 0;
  LONG left = kMargin;
  for (const Page& p : d.pages) {
    if (p.tab.empty() && !(p.style & (BKA_MAJOR | BKA_MINOR))) continue;
    const LONG width = ws.measurer().textExtent(p.tab).cx + kTabPad;
    if (x >= left && x < left + width) return p.id;
    left += width;
  }
  return 0;
}

MRESULT notebookProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  WindowSystem& ws = windowSystem();
  Window* w = ws.find(hwnd);
  if (!w) return 0;
  NotebookData* d = controlData<NotebookData>(hwnd);
  switch (msg) {
    case WM_PAINT:
      look::paint(hwnd, [&](look::Painter& p, const Rect& r) {
        p.fillSys(r, SYSCLR_DIALOGBACKGROUND);
        const Rect area = pageArea(ws, w);
        if (!d) return;
        const ULONG top = d->topId();
        const LONG th = tabHeight(ws);
        LONG left = kMargin;
        for (const Page& pg : d->pages) {
          if (pg.tab.empty() && !(pg.style & (BKA_MAJOR | BKA_MINOR))) continue;
          const LONG width = ws.measurer().textExtent(pg.tab).cx + kTabPad;
          look::notebookTab(p, {left, r.top - kMargin - th, left + width, r.top - kMargin}, pg.tab,
                            pg.id == top);
          left += width;
        }
        if (const Page* pg = d->find(top); pg && (pg->style & BKA_STATUSTEXTON))
          look::statusLine(p, {kMargin, kMargin, r.right - kMargin, area.bottom - 1}, pg->status);
        p.outline({area.left - 1, area.bottom - 1, area.right + 1, area.top + 1},
                  systemColourRgb(SYSCLR_BUTTONDARK));
      });
      return 0;
    case WM_CREATE: w->data = std::make_unique<NotebookData>(); return 0;
    case BKM_INSERTPAGE: {
      if (!d) return 0;
      const USHORT style = SHORT1FROMMP(mp2), order = SHORT2FROMMP(mp2);
      Page p;
      p.id = d->nextId++;
      p.style = style;
      size_t at = d->pages.size();
      const size_t rel = d->indexOf(ULONG(mp1));
      if (order == BKA_FIRST)
        at = 0;
      else if (order == BKA_NEXT && rel < d->pages.size())
        at = rel + 1;
      else if (order == BKA_PREV && rel < d->pages.size())
        at = rel;
      else if ((order == BKA_NEXT || order == BKA_PREV) && rel == d->pages.size())
        return 0;  // no such page to insert beside
      d->pages.insert(d->pages.begin() + long(at), p);
      ws.invalidateAll(hwnd, false);
      return MRFROMLONG(p.id);
    }
    case BKM_DELETEPAGE: {
      if (!d) return FALSE;
      const size_t at = d->indexOf(ULONG(mp1));
      if (at == d->pages.size()) return FALSE;
      const bool wasTop = d->topId() == d->pages[at].id;
      d->pages.erase(d->pages.begin() + long(at));
      if (wasTop) {
        d->top = 0;
        if (!d->pages.empty()) turnTo(ws, hwnd, d->pages[std::min(at, d->pages.size() - 1)].id);
      }
      if ((d = controlData<NotebookData>(hwnd)))
        notifyOwner(hwnd, BKN_PAGEDELETED, MPFROMLONG(ULONG(mp1)));
      return TRUE;
    }
    case BKM_SETPAGEWINDOWHWND: {
      Page* p = d ? d->find(ULONG(mp1)) : nullptr;
      if (!p) return FALSE;
      p->window = HWND(mp2);
      if (!ws.find(p->window)) return p->window == 0;
      if (ws.find(p->window)->parent != hwnd) ws.setParent(p->window, hwnd, FALSE);
      if (!(d = controlData<NotebookData>(hwnd)) || !(p = d->find(ULONG(mp1)))) return FALSE;
      // Only the page on top shows; it sits in the page area.
      if (p->id == d->topId()) {
        placePage(ws, hwnd, *p, true);
      } else {
        placePage(ws, hwnd, *p, false);
        SWP hide{SWP_HIDE, 0, 0, 0, 0, 0, p->window, 0};
        ws.setWindowPos(hide);
      }
      return TRUE;
    }
    case BKM_QUERYPAGEWINDOWHWND: {
      Page* p = d ? d->find(ULONG(mp1)) : nullptr;
      return p ? MRFROMLONG(p->window) : 0;
    }
    case BKM_SETTABTEXT:
    case BKM_SETSTATUSLINETEXT: {
      Page* p = d ? d->find(ULONG(mp1)) : nullptr;
      if (!p) return FALSE;
      const char* t = static_cast<const char*>(PVOIDFROMMP(mp2));
      (msg == BKM_SETTABTEXT ? p->tab : p->status) = t ? t : "";
      ws.invalidateAll(hwnd, false);
      return TRUE;
    }
    case BKM_QUERYTABTEXT:
    case BKM_QUERYSTATUSLINETEXT: {
      Page* p = d ? d->find(ULONG(mp1)) : nullptr;
      auto* out = static_cast<BOOKTEXT*>(PVOIDFROMMP(mp2));
      if (!p || !out) return 0;
      const std::string& t = msg == BKM_QUERYTABTEXT ? p->tab : p->status;
      if (out->pString && out->textLen > 0) {
        const size_t n = std::min<size_t>(t.size(), out->textLen - 1);
        std::memcpy(out->pString, t.data(), n);
        out->pString[n] = 0;
      }
      return MRFROMLONG(t.size());
    }
    case BKM_QUERYPAGEID: {
      if (!d || d->pages.empty()) return 0;
      const USHORT order = SHORT1FROMMP(mp2), style = SHORT2FROMMP(mp2);
      // The top is the page on show, whatever its style.
      if (order == BKA_TOP) return MRFROMLONG(d->topId());
      auto fits = [&](const Page& p) {
        return !(style & (BKA_MAJOR | BKA_MINOR)) || (p.style & style);
      };
      const size_t rel = d->indexOf(ULONG(mp1));
      if (order == BKA_FIRST || order == BKA_LAST) {
        for (size_t k = 0; k < d->pages.size(); ++k) {
          const Page& p = d->pages[order == BKA_FIRST ? k : d->pages.size() - 1 - k];
          if (fits(p)) return MRFROMLONG(p.id);
        }
        return 0;
      }
      if (rel == d->pages.size()) return 0;
      if (order == BKA_NEXT) {
        for (size_t k = rel + 1; k < d->pages.size(); ++k)
          if (fits(d->pages[k])) return MRFROMLONG(d->pages[k].id);
      } else if (order == BKA_PREV) {
        for (size_t k = rel; k-- > 0;)
          if (fits(d->pages[k])) return MRFROMLONG(d->pages[k].id);
      }
      return 0;
    }
    case BKM_TURNTOPAGE: return MRFROMLONG(turnTo(ws, hwnd, ULONG(mp1)));
    case BKM_QUERYPAGECOUNT: return d ? MRFROMLONG(d->pages.size()) : 0;
    case BKM_SETPAGEDATA: {
      Page* p = d ? d->find(ULONG(mp1)) : nullptr;
      if (!p) return FALSE;
      p->data = ULONG(mp2);
      return TRUE;
    }
    case BKM_QUERYPAGEDATA: {
      Page* p = d ? d->find(ULONG(mp1)) : nullptr;
      return p ? MRFROMLONG(p->data) : 0;
    }
    case BKM_CALCPAGERECT: {
      auto* r = static_cast<RECTL*>(PVOIDFROMMP(mp1));
      if (!r) return FALSE;
      const Rect a = pageArea(ws, w);
      if (SHORT1FROMMP(mp2)) {
        // From the notebook's rectangle to its page rectangle.
        *r =
            RECTL{r->xLeft + a.left, r->yBottom + a.bottom, r->xLeft + a.right, r->yBottom + a.top};
      } else {
        *r = RECTL{r->xLeft - a.left, r->yBottom - a.bottom, r->xRight + (w->cx - a.right),
                   r->yTop + (w->cy - a.top)};
      }
      return TRUE;
    }
    case BKM_SETDIMENSIONS: return TRUE;
    case WM_SIZE:
      // The page on top follows the page area.
      if (d)
        if (Page* p = d->find(d->topId()); p && p->window) placePage(ws, hwnd, *p, false);
      return 0;
    case WM_BUTTON1DOWN: {
      if (!d) return FALSE;
      const ULONG id = tabAt(ws, w, *d, mouseX(mp1), mouseY(mp1));
      if (id && id != d->topId()) turnTo(ws, hwnd, id);
      return TRUE;
    }
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

void registerNotebookClass(WindowSystem& ws) {
  ws.registerClass(WC_NOTEBOOK, notebookProc, WS_CLIPCHILDREN, 0, true);
}

}  // namespace stelo
