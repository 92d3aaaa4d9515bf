// Frame windows: their controls (title bar, system menu, min/max, menu bar,
// scroll bars) are child windows with frame ids, laid out from the system
// values; the client takes the rest.
#include <algorithm>

#include "host/base/machine_base.h"
#include "host/win/builtin.h"
#include "host/win/look.h"
#include "host/win/winsys.h"
#include "platform/winctl.h"

namespace stelo {
namespace {

// Builds and runs frame windows. WM_CREATE turns the creation flags into style bits and child
// controls, and layoutFrame gives each control a strip of the frame and the client what remains.
// frameProc passes closing, activation and focus on to the client, and sends moving and sizing
// through WM_TRACKFRAME to trackFrame. This record, held in the window's data, keeps the creation
// flags, resource ids and accelerator table for later queries. Coordinates grow upwards from the
// lower left corner.
struct FrameData : ClassData {
  ULONG createFlags = 0;
  HMODULE module = 0;
  ULONG resourceId = 0;
  HACCEL accel = 0;
  HPOINTER icon = 0;
};

struct TitleData : ClassData {
  bool hilite = false;
};

// One border at most counts: sizing before dialog before plain.
SIZEL borderOf(WindowSystem& ws, ULONG style) {
  if (style & FS_SIZEBORDER) return {ws.sysValue(SV_CXSIZEBORDER), ws.sysValue(SV_CYSIZEBORDER)};
  if (style & FS_DLGBORDER) return {ws.sysValue(SV_CXDLGFRAME), ws.sysValue(SV_CYDLGFRAME)};
  if (style & FS_BORDER) return {ws.sysValue(SV_CXBORDER), ws.sysValue(SV_CYBORDER)};
  return {0, 0};
}

void place(WindowSystem& ws, HWND hwnd, const Rect& r) {
  Window* w = ws.find(hwnd);
  if (!w) return;
  // An unchanged place makes no setWindowPos call, so repeated layouts stay quiet.
  if (w->x == r.left && w->y == r.bottom && w->cx == r.width() && w->cy == r.height()) return;
  SWP swp{SWP_MOVE | SWP_SIZE, r.left, r.bottom, r.width(), r.height(), 0, hwnd, 0};
  ws.setWindowPos(swp);
}

// The border flags exclude one another in the same order of preference as in borderOf; the rest
// are copied independently.
ULONG frameStyleFrom(ULONG flags) {
  ULONG s = 0;
  if (flags & FCF_SIZEBORDER)
    s |= FS_SIZEBORDER;
  else if (flags & FCF_DLGBORDER)
    s |= FS_DLGBORDER;
  else if (flags & FCF_BORDER)
    s |= FS_BORDER;
  if (flags & FCF_ICON) s |= FS_ICON;
  if (flags & FCF_ACCELTABLE) s |= FS_ACCELTABLE;
  if (flags & FCF_TASKLIST) s |= FS_TASKLIST;
  if (flags & FCF_NOBYTEALIGN) s |= FS_NOBYTEALIGN;
  if (flags & FCF_SHELLPOSITION) s |= FS_SHELLPOSITION;
  return s;
}

void createControls(WindowSystem& ws, HWND frame, const FrameData& d) {
  Window* f = ws.find(frame);
  const ULONG fl = d.createFlags;
  if (fl & FCF_SYSMENU) createSystemMenu(ws, frame);
  if (fl & FCF_TITLEBAR) {
    WindowSystem::Create c;
    c.parent = frame;
    c.owner = frame;
    c.cls = WC_TITLEBAR;
    c.text = f->text;
    c.style = WS_VISIBLE;
    c.id = FID_TITLEBAR;
    ws.createWindow(c);
  }
  if (fl & (FCF_MINBUTTON | FCF_MAXBUTTON))
    createMinMaxMenu(ws, frame, (fl & FCF_MINBUTTON) != 0, (fl & FCF_MAXBUTTON) != 0);
  if (fl & FCF_MENU) loadMenu(ws, frame, d.module, d.resourceId, frame, FID_MENU);
  if (fl & (FCF_VERTSCROLL | FCF_HORZSCROLL)) {
    for (bool vert : {true, false}) {
      if (!(fl & (vert ? FCF_VERTSCROLL : FCF_HORZSCROLL))) continue;
      // Scroll bars are left out when their class is not registered; the frame is still made.
      if (!ws.findClass(WC_SCROLLBAR)) continue;
      WindowSystem::Create c;
      c.parent = frame;
      c.owner = frame;
      c.cls = WC_SCROLLBAR;
      c.style = WS_VISIBLE | (vert ? SBS_VERT : SBS_HORZ);
      c.id = vert ? FID_VERTSCROLL : FID_HORZSCROLL;
      ws.createWindow(c);
    }
  }
}

}  // namespace

// Cuts strips off the inner rectangle in a fixed order: title row, menu bar, horizontal and then
// vertical scroll bar. In a frame of 400 by 300 with a border of 4 and a title row of 20, the
// inside runs from 4 to 396 and 4 to 296, the title takes 276 to 296, and the client gets 4 to
// 276. Absent controls take no room.
void layoutFrame(WindowSystem& ws, HWND frame) {
  Window* f = ws.find(frame);
  if (!f) return;
  SIZEL b = borderOf(ws, f->style);
  // Keeps a tiny frame from turning inside out: width 6 with a border of 4 gives a right edge of
  // 4, not 2, so the inside is empty.
  Rect in{b.cx, b.cy, std::max<LONG>(b.cx, f->cx - b.cx), std::max<LONG>(b.cy, f->cy - b.cy)};
  const HWND sys = ws.childFromId(frame, FID_SYSMENU);
  const HWND title = ws.childFromId(frame, FID_TITLEBAR);
  const HWND minmax = ws.childFromId(frame, FID_MINMAX);
  const HWND menu = ws.childFromId(frame, FID_MENU);
  const HWND vscroll = ws.childFromId(frame, FID_VERTSCROLL);
  const HWND hscroll = ws.childFromId(frame, FID_HORZSCROLL);
  const HWND client = ws.childFromId(frame, FID_CLIENT);
  if (sys || title || minmax) {
    const LONG h = std::min(ws.sysValue(SV_CYTITLEBAR), in.height());
    const LONG bottom = in.top - h;
    LONG left = in.left, right = in.right;
    if (sys) {
      const LONG w = std::min(ws.sysValue(SV_CXMINMAXBUTTON), right - left);
      place(ws, sys, {left, bottom, left + w, in.top});
      left += w;
    }
    if (minmax) {
      // The control's width follows the number of buttons it holds, with room for at least one.
      LONG buttons = LONG(ws.send(minmax, MM_QUERYITEMCOUNT, 0, 0));
      const LONG w =
          std::min(ws.sysValue(SV_CXMINMAXBUTTON) * std::max<LONG>(buttons, 1), right - left);
      place(ws, minmax, {right - w, bottom, right, in.top});
      right -= w;
    }
    // The title bar goes last in its row, as it fills what the system menu and the buttons leave.
    if (title) place(ws, title, {left, bottom, right, in.top});
    in.top = bottom;
  }
  if (menu) {
    // The height is asked for at the width now available, so the menu must come after the border
    // is taken off.
    const LONG h = std::min(menuBarHeight(ws, menu, in.width()), in.height());
    place(ws, menu, {in.left, in.top - h, in.right, in.top});
    in.top -= h;
  }
  if (hscroll) {
    const LONG h = std::min(ws.sysValue(SV_CYHSCROLL), in.height());
    place(
        ws, hscroll,
        {in.left, in.bottom, in.right - (vscroll ? ws.sysValue(SV_CXVSCROLL) : 0), in.bottom + h});
    // Raised before the vertical bar is placed, so that bar starts above the horizontal one and
    // the corner between them stays free.
    in.bottom += h;
  }
  if (vscroll) {
    const LONG w = std::min(ws.sysValue(SV_CXVSCROLL), in.width());
    place(ws, vscroll, {in.right - w, in.bottom, in.right, in.top});
    in.right -= w;
  }
  if (client)
    place(ws, client,
          {in.left, in.bottom, std::max(in.left, in.right), std::max(in.bottom, in.top)});
}

// The window procedure of the frame class, also used by the default dialog and secondary-window
// procedures for windows that are frames. Messages not handled here go to WinDefWindowProc.
MRESULT frameProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  WindowSystem& ws = windowSystem();
  Window* w = ws.find(hwnd);
  if (!w) return 0;
  switch (msg) {
    case WM_CREATE: {
      auto d = std::make_unique<FrameData>();
      if (const auto* fcd = static_cast<const FRAMECDATA*>(PVOIDFROMMP(mp1))) {
        d->createFlags = fcd->flCreateFlags;
        d->module = fcd->hmodResources;
        d->resourceId = fcd->idResources;
        w->style |= frameStyleFrom(fcd->flCreateFlags);
      }
      if (d->createFlags & FCF_ACCELTABLE) d->accel = ws.loadAccelTable(d->module, d->resourceId);
      // The reference stays good after the move below, because only the ownership changes hands,
      // not the object.
      FrameData& fd = *d;
      // Stored before the controls are made, so that a query sent to the frame meanwhile finds its
      // data.
      w->data = std::move(d);
      createControls(ws, hwnd, fd);
      // Creating the controls runs other procedures, so the frame is looked up again before the
      // layout.
      if (ws.find(hwnd)) layoutFrame(ws, hwnd);
      return 0;
    }
    case WM_UPDATEFRAME:
      layoutFrame(ws, hwnd);
      ws.invalidateAll(hwnd, true);
      ws.flushSyncPaint();
      return TRUE;
    case WM_PAINT: {
      // The client is asked to erase its background first; when it answers
      // TRUE the frame erases it.
      Rect r;
      HPS ps = ws.beginPaint(hwnd, 0, &r);
      if (HWND client = ws.childFromId(hwnd, FID_CLIENT); client && ws.showing(client)) {
        Window* c = ws.find(client);
        RECTL cr{c->x, c->y, c->x + c->cx, c->y + c->cy};
        if (ws.send(client, WM_ERASEBACKGROUND, MPFROMLONG(ps), MPFROMP(&cr)) && ws.paintDevice())
          ws.paintDevice()->erase(ps, Rect{cr.xLeft, cr.yBottom, cr.xRight, cr.yTop},
                                  SYSCLR_WINDOW);
      }
      if (ws.paintDevice()) {
        ws.paintDevice()->erase(ps, ws.rectOf(hwnd), SYSCLR_DIALOGBACKGROUND);
        look::Painter p(ps);
        look::frameBorder(p, ws.rectOf(hwnd), borderOf(ws, w->style).cx, ws.active() == hwnd);
      }
      ws.endPaint(ps);
      return 0;
    }
    // Only a message the window manager itself is sending counts, not one a program sends by hand.
    // The nested setFocus begins a newer change, which makes the outer focusChange stop. Dialogs
    // are left out because their focus belongs on a tab stop.
    case WM_SETFOCUS:
      // A frame that gains the focus hands it to its client.
      if (SHORT1FROMMP(mp2) && ws.inFocusChange(hwnd) && !w->dialog)
        if (HWND client = ws.childFromId(hwnd, FID_CLIENT)) ws.setFocus(client);
      return 0;
    case WM_BUTTON1DOWN: {
      // A press on the frame itself activates it; on a sizing border it
      // starts to size the frame from the edges it lies on.
      ws.setActive(hwnd);
      // Activation sends messages, after which the earlier pointer may no longer be good.
      Window* f = ws.find(hwnd);
      if (!f || !(f->style & FS_SIZEBORDER)) return TRUE;
      // Taken as signed, so that a position left of or below the frame stays negative: 0xFFFE is
      // -2.
      const LONG x = SHORT(SHORT1FROMMP(mp1)), y = SHORT(SHORT2FROMMP(mp1));
      const LONG bx = ws.sysValue(SV_CXSIZEBORDER), by = ws.sysValue(SV_CYSIZEBORDER);
      ULONG edges = 0;
      // Two edges can be hit at once. In a frame of 100 by 80 with a border of 4, a press at 98, 1
      // gives right and bottom and sizes from that corner.
      if (x < bx) edges |= TF_LEFT;
      if (x >= f->cx - bx) edges |= TF_RIGHT;
      if (y < by) edges |= TF_BOTTOM;
      if (y >= f->cy - by) edges |= TF_TOP;
      if (edges) ws.send(hwnd, WM_TRACKFRAME, MPFROMSHORT(edges), 0);
      return TRUE;
    }
    case WM_SYSCOMMAND: {
      const USHORT cmd = SHORT1FROMMP(mp1);
      // A zero flag field after the three tests means the command was no change of state.
      SWP swp{0, 0, 0, 0, 0, 0, hwnd, 0};
      if (cmd == SC_MINIMIZE) swp.fl = SWP_MINIMIZE;
      if (cmd == SC_MAXIMIZE) swp.fl = SWP_MAXIMIZE;
      if (cmd == SC_RESTORE) swp.fl = SWP_RESTORE;
      if (swp.fl) return MRFROMLONG(ws.setWindowPos(swp));
      // Posted, not sent, so the close is handled after the menu's command has returned.
      if (cmd == SC_CLOSE) return MRFROMLONG(ws.post(hwnd, WM_CLOSE, 0, 0));
      if (cmd == SC_MOVE) return ws.send(hwnd, WM_TRACKFRAME, MPFROMSHORT(TF_MOVE), 0);
      // Sizing from the menu takes the lower right corner.
      if (cmd == SC_SIZE) return ws.send(hwnd, WM_TRACKFRAME, MPFROMSHORT(TF_RIGHT | TF_BOTTOM), 0);
      return 0;
    }
    case WM_CLOSE:
      // The client closes for its frame.
      if (HWND client = ws.childFromId(hwnd, FID_CLIENT))
        return ws.send(client, WM_CLOSE, mp1, mp2);
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case WM_ACTIVATE:
      // The title bar shows whether its frame is the active one; the
      // client hears of it too.
      if (HWND title = ws.childFromId(hwnd, FID_TITLEBAR))
        ws.send(title, TBM_SETHILITE, MPFROMSHORT(SHORT1FROMMP(mp1) ? TRUE : FALSE), 0);
      if (HWND client = ws.childFromId(hwnd, FID_CLIENT)) ws.send(client, msg, mp1, mp2);
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case WM_TRACKFRAME: return MRFROMLONG(ws.trackFrame(hwnd, SHORT1FROMMP(mp1)));
    case WM_MINMAXFRAME: return FALSE;
    case WM_TRANSLATEACCEL:
      return MRFROMLONG(ws.translateAccel(hwnd, static_cast<QMSG*>(PVOIDFROMMP(mp1))));
    case WM_SETWINDOWPARAMS: {
      MRESULT r = WinDefWindowProc(hwnd, msg, mp1, mp2);
      const auto* p = static_cast<const WNDPARAMS*>(PVOIDFROMMP(mp1));
      if (p && (p->fsStatus & WPM_TEXT))
        if (HWND title = ws.childFromId(hwnd, FID_TITLEBAR)) WinSetWindowText(title, p->pszText);
      return r;
    }
    case WM_QUERYFRAMEINFO:
      // Answers 0 when the window carries no frame data; the accelerator messages below guard in
      // the same way.
      if (auto* d = dynamic_cast<FrameData*>(w->data.get())) return MRFROMLONG(d->createFlags);
      return 0;
    case WM_SETACCELTABLE:
      if (auto* d = dynamic_cast<FrameData*>(w->data.get())) {
        d->accel = HACCEL(mp1);
        return TRUE;
      }
      return FALSE;
    case WM_QUERYACCELTABLE:
      if (auto* d = dynamic_cast<FrameData*>(w->data.get())) return MRFROMLONG(d->accel);
      return 0;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

namespace {

// Handles presses and painting of the title bar. The text drawn is the frame's, read at each
// paint, not the title window's own.
MRESULT titleProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  WindowSystem& ws = windowSystem();
  Window* w = ws.find(hwnd);
  if (!w) return 0;
  switch (msg) {
    case WM_CREATE: w->data = std::make_unique<TitleData>(); return 0;
    case WM_BUTTON1DOWN: {
      // Pressing the title bar activates the frame and starts to move it.
      HWND frame = w->owner ? w->owner : w->parent;
      ws.setActive(frame);
      ws.send(frame, WM_TRACKFRAME, MPFROMSHORT(TF_MOVE), 0);
      return TRUE;
    }
    case WM_BUTTON1DBLCLK: {
      // The owner is preferred to the parent: a title bar parked under the object window still
      // acts for its frame.
      HWND frame = w->owner ? w->owner : w->parent;
      SWP swp;
      ws.queryWindowPos(frame, swp);
      // Sent as a system command instead of changing the window here, so that the frame's
      // procedure can step in.
      ws.send(frame, WM_SYSCOMMAND, MPFROMSHORT((swp.fl & SWP_MAXIMIZE) ? SC_RESTORE : SC_MAXIMIZE),
              0);
      return TRUE;
    }
    case WM_PAINT: {
      HPS ps = ws.beginPaint(hwnd, 0, nullptr);
      if (ws.paintDevice()) {
        auto* d = dynamic_cast<TitleData*>(w->data.get());
        HWND frame = w->owner ? w->owner : w->parent;
        Window* f = ws.find(frame);
        look::Painter p(ps);
        look::titleBar(p, ws.rectOf(hwnd), f ? std::string_view(f->text) : std::string_view(),
                       (d && d->hilite) || ws.active() == frame);
      }
      ws.endPaint(ps);
      return 0;
    }
    case TBM_SETHILITE:
      if (auto* d = dynamic_cast<TitleData*>(w->data.get())) {
        d->hilite = SHORT1FROMMP(mp1) != 0;
        ws.invalidateAll(hwnd, false);
        return TRUE;
      }
      return FALSE;
    case TBM_QUERYHILITE:
      if (auto* d = dynamic_cast<TitleData*>(w->data.get())) return MRFROMLONG(d->hilite);
      return FALSE;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

void registerFrameClass(WindowSystem& ws) {
  // A frame hears WM_MOVE when its place on the screen changes, also when a
  // window it sits in moves (a dialog that is a notebook's page).
  ws.registerClass(WC_FRAME, frameProc, CS_MOVENOTIFY | CS_SAVEBITS | WS_CLIPCHILDREN, 8, true);
  ws.registerClass(WC_TITLEBAR, titleProc, 0, 0, true);
}

HWND WindowSystem::frameControl(HWND frame, ULONG id) {
  if (HWND h = childFromId(frame, id)) return h;
  // A control the program parked under the object window is still the frame's.
  for (HWND c : find(HWND_OBJECT)->children)
    if (Window* w = find(c); w && w->id == id && w->owner == frame) return c;
  return 0;
}

// True means the scripted move was applied or, with a user present, that dragging has begun; it
// does not wait for the button's release.
bool WindowSystem::trackFrame(HWND frame, ULONG flags) {
  // A test or scenario scripts the next track's delta; a user at the
  // screen drags; else the frame stays.
  m_.log().add("win", "WM_TRACKFRAME flags " + std::to_string(flags));
  Window* w = find(frame);
  const SWP from{0, w ? w->x : 0, w ? w->y : 0, w ? w->cx : 0, w ? w->cy : 0, 0, frame, 0};
  if (trackDelta_) {
    const POINTL d = *trackDelta_;
    // Cleared before use, so one scripted delta serves one track, even if the frame does not
    // exist.
    trackDelta_.reset();
    return w && applyTrack(frame, flags, d, from);
  }
  if (!w || !userPresent_) return false;
  // The pointer's moves take the frame along until the button is released
  // (mouseMove, mouseButton).
  tracking_ = Tracking{frame, flags, pointer_, from};
  return true;
}

// Computes the new place from the starting one plus the whole delta, so calling it again during a
// drag does not add up earlier moves.
bool WindowSystem::applyTrack(HWND frame, ULONG flags, POINTL d, const SWP& from) {
  SWP swp = from;
  // The full mask is compared, since TF_MOVE is made of the edge bits and a single edge would pass
  // a plain test.
  if ((flags & TF_MOVE) == TF_MOVE) {
    swp.x += d.x;
    swp.y += d.y;
    swp.fl = SWP_MOVE;
  } else {
    if (flags & TF_LEFT) {
      // The opposite edge stays put: x 10 and width 100 moved by 5 become 15 and 95, still ending
      // at 110. The bottom edge works alike, while right and top change only the size.
      swp.x += d.x;
      swp.cx -= d.x;
    }
    if (flags & TF_RIGHT) swp.cx += d.x;
    if (flags & TF_BOTTOM) {
      swp.y += d.y;
      swp.cy -= d.y;
    }
    if (flags & TF_TOP) swp.cy += d.y;
    swp.fl = SWP_MOVE | SWP_SIZE;
  }
  swp.hwnd = frame;
  return setWindowPos(swp);
}

}  // namespace stelo

using stelo::WindowSystem;

// Makes the frame hidden, then the client, and shows the frame last, so it does not appear without
// its client. If the client fails, the frame is destroyed and 0 returned.
extern "C" HWND WinCreateStdWindow(HWND parent, ULONG frameStyle, ULONG* flags, PCSZ clientClass,
                                   PCSZ title, ULONG clientStyle, HMODULE module, ULONG resourceId,
                                   HWND* client) {
  WindowSystem& ws = stelo::windowSystem();
  auto g = ws.gate();
  // Cleared first, so the caller reads 0 on failure and when no client class is given.
  if (client) *client = 0;
  FRAMECDATA fcd{sizeof(FRAMECDATA), flags ? *flags : 0, module, USHORT(resourceId)};
  WindowSystem::Create c;
  c.parent = parent;
  c.cls = WC_FRAME;
  c.text = title ? title : "";
  c.style = frameStyle & ~WS_VISIBLE;
  c.id = resourceId;
  c.ctlData = &fcd;
  HWND frame = ws.createWindow(c);
  if (!frame) return 0;
  if (clientClass && *clientClass) {
    WindowSystem::Create cc;
    cc.parent = frame;
    cc.owner = frame;
    cc.insertBehind = HWND_BOTTOM;
    cc.cls = clientClass;
    cc.style = clientStyle | WS_VISIBLE;  // a client is shown with its frame
    cc.id = FID_CLIENT;
    HWND made = ws.createWindow(cc);
    if (!made) {
      ws.destroyWindow(frame);
      return 0;
    }
    if (client) *client = made;
    // The layout in WM_CREATE ran before the client existed, so it is repeated to give the client
    // its place.
    stelo::layoutFrame(ws, frame);
  }
  if (frameStyle & WS_VISIBLE) {
    SWP swp{SWP_SHOW, 0, 0, 0, 0, 0, frame, 0};
    ws.setWindowPos(swp);
  }
  // Showing the frame sends messages, and a handler may have destroyed it.
  return ws.find(frame) ? frame : 0;
}
