// The window manager's core: classes, windows and their tree, host windows,
// system values, and the service's set-up.
#include "host/win/winsys.h"

#include <algorithm>
#include <cstring>

#include "host/base/machine_base.h"
#include "host/kernel/kernel.h"
#include "host/kernel/lasterror.h"
#include "host/win/builtin.h"
#include "host/win/look.h"
#include "platform/winctl.h"

namespace stelo {

// The service belongs to the current machine, so the answer follows MachineBase::current() and
// must not be cached across machines.
WindowSystem& windowSystem() { return MachineBase::current().service<WindowSystem>(); }

namespace {

MRESULT desktopProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_PAINT) {
    // What shows of the desktop is its background.
    look::paint(hwnd, [](look::Painter& p, const Rect& r) { look::desktopBackground(p, r); });
    return 0;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// Windows that host services and tests make: their messages go to the
// handler given at creation.
MRESULT hostProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  WindowSystem& ws = windowSystem();
  Window* w = ws.find(hwnd);
  if (!w) return 0;
  // Their life is the host's business: creation and destruction are not
  // the handler's messages.
  if (!w->handler || msg == WM_CREATE || msg == WM_DESTROY) return 0;
  WindowHandler h = w->handler;  // the handler may destroy its window
  return h(hwnd, msg, mp1, mp2);
}

}  // namespace

// The classes are registered before the two root windows are made, because make() dereferences
// what findClass() answers.
WindowSystem::WindowSystem(MachineBase& m, Threads& threads, Config config)
    : m_(m), threads_(threads), config_(config), measurer_(std::make_unique<GpiMeasurer>()) {
  Threads::Gate g(threads_);
  registerClass("#Desktop", desktopProc, 0, 0, true);
  registerClass("#Object", WinDefWindowProc, 0, 0, true);
  registerClass("#Host", hostProc, 0, 4, true);
  // The roots are built by hand because createWindow() demands a living parent and a message
  // queue, and neither exists yet. They get no WM_CREATE, have no queue and no parent, and so end
  // every upward walk through the tree.
  auto make = [&](HWND h, const char* cls, ULONG style) {
    auto w = std::make_unique<Window>();
    w->hwnd = h;
    w->cls = findClass(cls);
    w->proc = w->cls->proc;
    w->style = style;
    w->cx = config_.screenWidth;
    w->cy = config_.screenHeight;
    windows_[h] = std::move(w);
  };
  make(HWND_DESKTOP, "#Desktop", WS_VISIBLE | WS_CLIPCHILDREN);
  make(HWND_OBJECT, "#Object", 0);
  sysValues_ = {
      {SV_CXBORDER, 1},        {SV_CYBORDER, 1},        {SV_CXSIZEBORDER, 4}, {SV_CYSIZEBORDER, 4},
      {SV_CXDLGFRAME, 4},      {SV_CYDLGFRAME, 4},      {SV_CYTITLEBAR, 20},  {SV_CYMENU, 20},
      {SV_CXMINMAXBUTTON, 20}, {SV_CYMINMAXBUTTON, 20}, {SV_CXICON, 32},      {SV_CYICON, 32},
      {SV_CXPOINTER, 32},      {SV_CYPOINTER, 32},      {SV_DBLCLKTIME, 500}, {SV_CXDBLCLK, 4},
      {SV_CYDBLCLK, 4},        {SV_CXVSCROLL, 16},      {SV_CYHSCROLL, 16},   {SV_CXMINTRACK, 80},
      {SV_CYMINTRACK, 40},     {SV_CMOUSEBUTTONS, 3},
  };
  resetSysColours();
  registerBuiltins();
  threads_.onThreadEnd(this, [this](TID tid) { threadEnded(tid); });
  // The callback runs later, outside the constructor's gate, so it takes the gate itself before it
  // reads the timers.
  threads_.addWakeSource(this, [this] {
    Threads::Gate g2(threads_);
    return nextTimerDueUs();
  });
}

WindowSystem::~WindowSystem() {
  // The hooks hold this pointer, so they are withdrawn before any state is torn down.
  threads_.removeHooks(this);
  Threads::Gate g(threads_);
  // The clock belongs to the machine and outlives the list, so its timers must be cancelled one by
  // one.
  for (auto& t : timers_) m_.clock().remove(t.clockTimer);
  timers_.clear();
  // Senders still waiting (none should be: the machine's threads have
  // stopped) are let go with 0.
  for (auto& q : queues_)
    for (SentMessage* s : q->incoming) s->done = true;
}

Kernel& WindowSystem::kernel() { return m_.service<Kernel>(); }

// A null device uninstalls the present one and paints nothing.
void WindowSystem::setPaintDevice(PaintDevice* device) {
  Threads::Gate g(threads_);
  paintDevice_ = device;
  // The screen shows the desktop from the start.
  if (!device) return;
  invalidate(HWND_DESKTOP, Region(rectOf(HWND_DESKTOP)), false);
  flushSyncPaint();
}

void WindowSystem::registerBuiltins() {
  registerFrameClass(*this);
  registerMenuClass(*this);
  registerBuiltinControls(*this);
}

void WindowSystem::fail(ERRORID error) { setLastError(m_, error); }

// Classes.

bool WindowSystem::registerClass(std::string_view name, PFNWP proc, ULONG style, ULONG words,
                                 bool builtin) {
  if (name.empty() || !proc) return false;
  auto it = classes_.find(name);
  if (it != classes_.end()) {
    // Registering again replaces the procedure, styles and words of later
    // windows; a built-in class cannot be replaced by a program.
    if (it->second->builtin && !builtin) return false;
    // The entry is changed in place, so the cls pointers of living windows stay valid. Those
    // windows keep the procedure and the word slots they copied at creation.
    it->second->proc = proc;
    it->second->style = style;
    it->second->words = words;
    return true;
  }
  auto c = std::make_unique<WindowClass>();
  c->name = std::string(name);
  c->proc = proc;
  c->style = style;
  c->words = words;
  c->builtin = builtin;
  classes_.emplace(c->name, std::move(c));
  return true;
}

WindowClass* WindowSystem::findClass(std::string_view name) {
  auto it = classes_.find(name);
  return it == classes_.end() ? nullptr : it->second.get();
}

// Windows.

Window* WindowSystem::find(HWND hwnd) {
  auto it = windows_.find(hwnd);
  return it == windows_.end() ? nullptr : it->second.get();
}

// Puts the window into the parent's child list, which is also the z-order with the topmost first.
// The parent must exist. With children A, B, linking C behind A gives A, C, B; HWND_TOP, or a
// sibling that is not in the list, puts C first.
void WindowSystem::link(Window& w, HWND parent, HWND insertBehind) {
  w.parent = parent;
  Window* p = find(parent);
  auto& kids = p->children;
  if (insertBehind == HWND_BOTTOM) {
    kids.push_back(w.hwnd);
    return;
  }
  auto at = std::find(kids.begin(), kids.end(), insertBehind);
  if (insertBehind != HWND_TOP && at != kids.end())
    kids.insert(at + 1, w.hwnd);
  else
    kids.insert(kids.begin(), w.hwnd);
}

// Only the tie to the parent is cut; the window keeps its own children, so a whole subtree moves
// or goes with it.
void WindowSystem::unlink(Window& w) {
  if (Window* p = find(w.parent)) std::erase(p->children, w.hwnd);
  w.parent = 0;
}

// All checks come before the window is entered anywhere, so those failures leave nothing to undo.
// From WM_CREATE on, the window procedure may do anything, including destroying the window.
HWND WindowSystem::createWindow(const Create& c) {
  WindowClass* cls = findClass(c.cls);
  if (!cls) {
    fail(PMERR_INVALID_PARAMETER);
    return 0;
  }
  Window* parent = find(c.parent);
  // A child added to a parent under destruction would miss the list destroyWindow() has already
  // taken, and so its WM_DESTROY.
  if (!parent || parent->destroying) {
    fail(PMERR_INVALID_HWND);
    return 0;
  }
  if (c.owner && !find(c.owner)) {
    fail(PMERR_INVALID_HWND);
    return 0;
  }
  MessageQueue* q = currentQueue();
  if (!q) {
    fail(PMERR_NO_MSG_QUEUE);
    return 0;
  }
  // An injected fault of 1 stands for the general parameter error; another nonzero code is
  // reported as it is.
  if (uint32_t code = m_.faults().check("win.WinCreateWindow")) {
    fail(code == 1 ? ERRORID(PMERR_INVALID_PARAMETER) : code);
    return 0;
  }
  auto owned = std::make_unique<Window>();
  Window& w = *owned;
  w.hwnd = nextHandle_++;
  w.cls = cls;
  w.proc = cls->proc;
  // Only the upper 16 bits of the class style are inherited, without WS_VISIBLE: a class style of
  // 0x20000004 adds 0x20000000. Visibility is left to the creator.
  w.style = c.style | (cls->style & 0xFFFF0000u & ~WS_VISIBLE);
  w.id = USHORT(c.id);
  w.text = std::string(c.text);
  w.x = c.x;
  w.y = c.y;
  w.cx = std::max<LONG>(0, c.cx);
  w.cy = std::max<LONG>(0, c.cy);
  w.owner = c.owner;
  // Bytes are rounded up to whole slots: 4 bytes give one slot, 5 give two, 0 none.
  w.words.assign((cls->words + 3) / 4, 0);
  w.queue = q;
  w.handler = c.handler;
  const HWND hwnd = w.hwnd;
  // Entered and linked before WM_CREATE, since the procedure and the calls it makes look the
  // window up by its handle. The move leaves the Window where it is, so w still refers to it.
  windows_[hwnd] = std::move(owned);
  link(w, c.parent, c.insertBehind);

  // The views in c need not end in a zero, while CREATESTRUCT wants C strings. These copies must
  // live until the send returns.
  std::string text(c.text), clsName(c.cls);
  CREATESTRUCT cs{c.presParams, c.ctlData, c.id,    c.insertBehind, c.owner,         c.cy,    c.cx,
                  c.y,          c.x,       c.style, text.c_str(),   clsName.c_str(), c.parent};
  // Applied before WM_CREATE, so the procedure already finds them on its window.
  if (c.presParams) applyPresParams(hwnd, c.presParams);
  MRESULT refused = send(hwnd, WM_CREATE, MPFROMP(c.ctlData), MPFROMP(&cs));
  // Looked up afresh, because the procedure may have destroyed the window and left w dangling.
  Window* made = find(hwnd);
  if (!made) {
    fail(PMERR_INVALID_PARAMETER);
    return 0;
  }
  // A nonzero answer refuses the creation. Children the procedure made meanwhile go the same
  // silent way as their parent.
  if (refused) {
    // A window that refuses its creation goes without WM_DESTROY.
    for (HWND h : subtree(hwnd)) {
      if (Window* d = find(h)) d->destroying = true;
    }
    destroyTree(hwnd);
    fail(PMERR_INVALID_PARAMETER);
    return 0;
  }
  if (showing(hwnd)) invalidateAll(hwnd, true);
  flushSyncPaint();
  return hwnd;
}

HWND WindowSystem::createHostWindow(std::string cls, WindowHandler handler) {
  MessageQueue* q = currentQueue();
  if (!q) {
    // Host services make windows on threads that have no queue of their
    // own (tests, the installer's thread): the host gives them one.
    createQueue(0);
    q = currentQueue();
    q->implicit = true;
  }
  Create c;
  c.parent = HWND_OBJECT;
  c.cls = "#Host";
  c.text = cls;
  c.handler = std::move(handler);
  HWND h = createWindow(c);
  // c.text is a view into cls, so the name can be moved out only after createWindow() has
  // returned.
  if (Window* w = find(h)) w->hostClass = std::move(cls);
  return h;
}

// Walks the tree with a stack of its own, pushing children in reverse so the topmost comes off
// first. A root R with children A, B, where A holds C, gives R, A, C, B. It answers handles rather
// than pointers, so callers that send messages can check each one again.
std::vector<HWND> WindowSystem::subtree(HWND root) {
  std::vector<HWND> out;
  std::vector<HWND> stack{root};
  while (!stack.empty()) {
    HWND h = stack.back();
    stack.pop_back();
    Window* w = find(h);
    if (!w) continue;
    out.push_back(h);
    for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) stack.push_back(*it);
  }
  return out;
}

bool WindowSystem::isDescendant(HWND hwnd, HWND ancestor) {
  for (Window* w = find(hwnd); w; w = find(w->parent))
    if (w->hwnd == ancestor) return true;
  return false;
}

// The two roots and unknown handles answer 0.
HWND WindowSystem::topLevel(HWND hwnd) {
  Window* w = find(hwnd);
  if (!w || hwnd == HWND_DESKTOP || hwnd == HWND_OBJECT) return 0;
  while (w->parent && w->parent != HWND_DESKTOP && w->parent != HWND_OBJECT) w = find(w->parent);
  return w->hwnd;
}

bool WindowSystem::isFrame(HWND hwnd) {
  Window* w = find(hwnd);
  return w && w->cls && w->cls->name == WC_FRAME;
}

HWND WindowSystem::frameOf(HWND hwnd) {
  for (Window* w = find(hwnd); w; w = find(w->parent))
    if (w->cls && w->cls->name == WC_FRAME) return w->hwnd;
  return 0;
}

bool WindowSystem::showing(HWND hwnd) {
  for (Window* w = find(hwnd); w; w = find(w->parent)) {
    // Tested before the style, so the desktop ends the walk with true whatever its own style is. A
    // chain that ends at neither root is not showing.
    if (w->hwnd == HWND_DESKTOP) return true;
    if (w->hwnd == HWND_OBJECT || !(w->style & WS_VISIBLE)) return false;
  }
  return false;
}

// Looks at direct children only; when ids repeat, the topmost one wins.
HWND WindowSystem::childFromId(HWND parent, ULONG id) {
  Window* p = find(parent);
  if (!p) return 0;
  for (HWND c : p->children)
    if (Window* w = find(c); w && w->id == id && !w->destroying) return c;
  return 0;
}

bool WindowSystem::setParent(HWND hwnd, HWND parent, bool redraw) {
  Window* w = find(hwnd);
  Window* p = find(parent);
  // A window can't go under itself or its own descendant: that would make a loop in the parent
  // chain, and walks such as showing() would not end.
  if (!w || !p || hwnd == HWND_DESKTOP || hwnd == HWND_OBJECT || isDescendant(parent, hwnd)) {
    fail(PMERR_INVALID_HWND);
    return false;
  }
  if (w->parent == parent) return true;
  // Visibility, place and origin depend on the old parent chain, so they are taken before
  // unlink().
  const bool wasShowing = showing(hwnd);
  const Region before = wasShowing ? Region(screenRect(hwnd)) : Region();
  const POINTL oldOrigin = screenOrigin(hwnd);
  unlink(*w);
  link(*w, parent, HWND_TOP);
  if (wasShowing && redraw) expose(before, hwnd);
  if (showing(hwnd) && redraw) invalidateAll(hwnd, true);
  const POINTL newOrigin = screenOrigin(hwnd);
  // x and y stay as they were but now count from the new parent. With x = 10, a move from a parent
  // at 100 to one at 300 takes the window from 110 to 310 on the screen, and it must be told.
  if (oldOrigin.x != newOrigin.x || oldOrigin.y != newOrigin.y) notifyMoved(hwnd, true);
  flushSyncPaint();
  return true;
}

// A window's messages may sit in other queues than its own, so all are searched. Sends in progress
// are not touched.
void WindowSystem::dropMessagesFor(HWND hwnd) {
  for (auto& q : queues_) std::erase_if(q->posted, [&](const QMSG& m) { return m.hwnd == hwnd; });
}

// Removes the subtree without sending a message; notices such as WM_DESTROY are the caller's part
// and must come first.
void WindowSystem::destroyTree(HWND hwnd) {
  std::vector<HWND> all = subtree(hwnd);
  Window* top = find(hwnd);
  if (top) unlink(*top);
  for (HWND h : all) {
    // Counted downwards, so erasing an entry does not shift one that is still to be looked at.
    for (size_t i = timers_.size(); i-- > 0;)
      if (timers_[i].hwnd == h) {
        m_.clock().remove(timers_[i].clockTimer);
        timers_.erase(timers_.begin() + long(i));
      }
    dropMessagesFor(h);
    syncPending_.erase(h);
  }
  // Windows outside the tree may name a dying one as owner or saved focus; those handles are
  // cleared so that none is used later.
  for (auto& [handle, w] : windows_) {
    if (std::find(all.begin(), all.end(), w->owner) != all.end()) w->owner = 0;
    if (std::find(all.begin(), all.end(), w->focusSave) != all.end()) w->focusSave = 0;
  }
  for (HWND h : all) windows_.erase(h);
}

// The order matters: focus and activation leave while the tree is whole, then it is marked,
// exposed, told and at last removed. Handlers run at several of these steps, so windows are looked
// up again by handle.
bool WindowSystem::destroyWindow(HWND hwnd) {
  Window* w = find(hwnd);
  if (!w || hwnd == HWND_DESKTOP || hwnd == HWND_OBJECT) {
    fail(PMERR_INVALID_HWND);
    return false;
  }
  // A procedure that destroys its window again during WM_DESTROY gets true, and the outer call
  // finishes the work.
  if (w->destroying) return true;
  std::vector<HWND> all = subtree(hwnd);
  auto inTree = [&](HWND h) { return h && std::find(all.begin(), all.end(), h) != all.end(); };
  // Before WM_DESTROY: the capture is released and the focus moves out of
  // the tree, to the frame of the window's owner (its losses delivered up
  // the chain); an active frame in the tree is deactivated.
  if (inTree(capture_)) capture_ = 0;
  if (inTree(focus_)) {
    HWND to = 0;
    // Climbs from the owner, or the parent if there is none, to the first window outside the tree
    // that is not a root. If that is a button in frame F, the focus goes to F; without a frame
    // outside the tree it goes to the window itself. If nothing is found, to stays 0.
    for (HWND o = w->owner ? w->owner : w->parent; o && !to; o = find(o) ? find(o)->parent : 0) {
      if (inTree(o) || o == HWND_DESKTOP || o == HWND_OBJECT) continue;
      HWND f = frameOf(o);
      to = f && !inTree(f) ? f : o;
    }
    focusChange(focus_, to);
  }
  if (inTree(active_)) {
    HWND was = active_;
    // Cleared before the sends, so a handler that asks for the active window no longer gets the
    // one going away.
    active_ = 0;
    for (HWND t : activationTargets(was)) send(t, WM_ACTIVATE, MPFROMSHORT(FALSE), MPFROMHWND(0));
  }
  // From here on createWindow() refuses children for these windows and childFromId() passes over
  // them.
  for (HWND h : all)
    if (Window* d = find(h)) d->destroying = true;
  // Done while the window is still linked, since its place on the screen is worked out through its
  // parents.
  if (showing(hwnd)) expose(Region(screenRect(hwnd)), hwnd);
  // Parents hear WM_DESTROY before their children, and can still reach them then.
  for (HWND h : all)
    if (find(h)) send(h, WM_DESTROY, 0, 0);
  destroyTree(hwnd);
  flushSyncPaint();
  return true;
}

// System values.

LONG WindowSystem::sysValue(LONG index) const {
  // The screen size lives in config_, not in the table. An index found in neither answers -1.
  if (index == SV_CXSCREEN) return config_.screenWidth;
  if (index == SV_CYSCREEN) return config_.screenHeight;
  auto it = sysValues_.find(index);
  return it == sysValues_.end() ? -1 : it->second;
}

bool WindowSystem::setSysValue(LONG index, LONG value) {
  if (index == SV_CXSCREEN || index == SV_CYSCREEN) {
    if (value <= 0) return false;
    (index == SV_CXSCREEN ? config_.screenWidth : config_.screenHeight) = value;
    // Both roots carry the screen size as their own, so they must change together with config_.
    for (HWND h : {HWND(HWND_DESKTOP), HWND(HWND_OBJECT)}) {
      Window* d = find(h);
      d->cx = config_.screenWidth;
      d->cy = config_.screenHeight;
    }
    invalidateAll(HWND_DESKTOP, true);
    return true;
  }
  auto it = sysValues_.find(index);
  // Only values set up by the constructor can be changed; a new index is refused.
  if (it == sysValues_.end()) return false;
  it->second = value;
  return true;
}

// Presentation parameters given at creation: records u32 attribute,
// u32 length, bytes, after a u32 total length.
void WindowSystem::applyPresParams(HWND hwnd, PVOID presParams) {
  const auto* p = static_cast<const uint8_t*>(presParams);
  uint32_t total;
  // Copied out with memcpy because the caller's bytes need not be aligned for u32.
  std::memcpy(&total, p, 4);
  size_t at = 4;
  Window* w = find(hwnd);
  // The total leaves out its own 4 bytes, so the data ends at total + 4. With a total of 12, one
  // record of 4 bytes fits: its header starts at 4, its bytes at 12, and the end at 16 leaves no
  // room for another header.
  while (w && at + 8 <= size_t(total) + 4) {
    uint32_t attr, len;
    std::memcpy(&attr, p + at, 4);
    std::memcpy(&len, p + at + 4, 4);
    at += 8;
    // A record that runs past the end stops the reading; those before it stay applied.
    if (at + len > size_t(total) + 4) break;
    setPresParam(*w, attr, std::vector<uint8_t>(p + at, p + at + len));
    at += len;
  }
}

// Keeps one entry per attribute: a repeated attribute replaces the value and holds its place in
// the list.
void WindowSystem::setPresParam(Window& w, ULONG attribute, std::vector<uint8_t> value) {
  for (auto& [a, v] : w.presParams)
    if (a == attribute) {
      v = std::move(value);
      return;
    }
  w.presParams.emplace_back(attribute, std::move(value));
}

}  // namespace stelo
