// The window manager of one machine: every window, class, queue, timer and
// the focus, activation and capture state, kept in one service reached
// through windowSystem(). All of it lives under the machine's gate
// (Threads::Gate): each platform call takes the gate, window procedures run
// under it, and a thread that waits lets it go.
//
// Host code (built-in classes, the scenario verbs, tests) uses the methods
// below; programs use the platform calls in platform/window.h, which are
// thin wrappers over them.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "host/display/region.h"
#include "host/kernel/threads.h"
#include "host/win/measure.h"
#include "host/win/trace.h"
#include "platform/filedlg.h"
#include "platform/window.h"

namespace stelo {

class MachineBase;
class Kernel;
class WindowSystem;
struct MessageQueue;

// A host-side handler for a window without a class procedure of its own
// (windows that host services and tests make).
using WindowHandler = std::function<MRESULT(HWND, ULONG, MPARAM, MPARAM)>;

struct WindowClass {
  std::string name;
  PFNWP proc = nullptr;
  ULONG style = 0;
  ULONG words = 0;  // bytes of user window words
  bool builtin = false;
};

// State a built-in class keeps for each of its windows (a frame's layout, a
// dialog's result, a control's items). Destroyed with the window.
struct ClassData {
  virtual ~ClassData() = default;
};

// A window made from a dialog template.
struct DialogState {
  bool dismissed = false;
  ULONG result = 0;
  bool secondary = false;  // WinLoadSecondaryWindow
  bool modal = false;      // inside WinProcessDlg
  bool focusFirst = false;  // the first tab stop takes the focus once shown
};

struct Window {
  HWND hwnd = 0;
  HWND parent = 0;
  HWND owner = 0;
  std::vector<HWND> children;  // the z-order, topmost first
  WindowClass* cls = nullptr;
  PFNWP proc = nullptr;
  ULONG style = 0;
  USHORT id = 0;
  std::string text;
  LONG x = 0, y = 0, cx = 0, cy = 0;  // in the parent's coordinates
  std::vector<uintptr_t> words;       // one slot per 4 bytes of user words
  MessageQueue* queue = nullptr;      // the thread that owns the window
  Region update;                      // window coordinates
  bool destroying = false;
  ULONG minmax = 0;    // SWP_MINIMIZE or SWP_MAXIMIZE while so
  SWP restore{};       // position before a minimize or maximize
  HWND focusSave = 0;  // a frame's focus window while inactive
  std::unique_ptr<ClassData> data;
  std::vector<std::pair<ULONG, std::vector<uint8_t>>> presParams;
  WindowHandler handler;  // host windows
  std::string hostClass;  // host windows: the class their maker named
  bool dialog = false;    // made from a dialog template
  std::unique_ptr<DialogState> dlg;
  SIZEL defaultSize{};  // what WinDefSecondaryWindowProc restores
  // Rows at the bottom of the window that it leaves to what lies under it:
  // it neither covers nor takes the pointer there (a drop-down combo box
  // below its entry field while its list is hidden).
  LONG openBelow = 0;
};

struct SentMessage {
  HWND hwnd;
  ULONG msg;
  MPARAM mp1, mp2;
  MRESULT result = 0;
  bool done = false;
  MessageQueue* from = nullptr;
};

struct MessageQueue {
  HMQ hmq = 0;
  HAB hab = 0;
  TID tid = 0;  // 0: a thread the system did not start
  std::thread::id osId;
  std::deque<QMSG> posted;
  std::deque<SentMessage*> incoming;  // sends from other threads, oldest first
  int inSend = 0;
  bool implicit = false;  // made by the host for its own windows
  HACCEL accel = 0;       // the queue's accelerator table (WinSetAccelTable with no frame)
};

struct AccelEntry {
  USHORT flags = 0, key = 0, command = 0;
};

struct WinTimer {
  HWND hwnd = 0;
  ULONG id = 0;
  uint64_t periodUs = 0;
  int clockTimer = 0;
  uint64_t dueUs = 0;
  bool waiting = false;  // a WM_TIMER of it is in the queue
  MessageQueue* queue = nullptr;
};

// What WM_PAINT delivery hands the graphics library: where a window's
// pels are on the screen and what of them may be drawn.
struct PaintTarget {
  HWND hwnd = 0;
  POINTL origin{};  // the window's lower left corner on the screen
  Rect window;      // (0, 0, cx, cy)
  Region clip;      // screen coordinates: the visible part (and the update region while painting)
};

// The graphics library's side of painting, set when the machine is wired.
// Without one, WinBeginPaint and WinGetPS answer handles that draw nothing.
class PaintDevice {
 public:
  virtual ~PaintDevice() = default;
  virtual HPS beginPaint(const PaintTarget& target, HPS own) = 0;
  virtual void endPaint(HPS ps) = 0;
  virtual HPS getPS(const PaintTarget& target) = 0;
  virtual void releasePS(HPS ps) = 0;
  // Fills a window's rectangle (window coordinates) with a system colour (SYSCLR_*).
  virtual void erase(HPS ps, const Rect& rect, LONG sysColour) = 0;
};

class WindowSystem {
 public:
  struct Config {
    LONG screenWidth = 1024;
    LONG screenHeight = 768;
  };
  WindowSystem(MachineBase& m, Threads& threads, Config config);
  ~WindowSystem();
  WindowSystem(const WindowSystem&) = delete;
  WindowSystem& operator=(const WindowSystem&) = delete;

  MachineBase& machine() { return m_; }
  Threads& threads() { return threads_; }
  Kernel& kernel();
  Threads::Gate gate() { return Threads::Gate(threads_); }

  // Errors of the calling thread (WinGetLastError).
  void fail(ERRORID error);

  // Classes.
  bool registerClass(std::string_view name, PFNWP proc, ULONG style, ULONG words,
                     bool builtin = false);
  WindowClass* findClass(std::string_view name);

  // Windows. find() answers null for a handle that is not (or no longer) a
  // window; the desktop and the object window are windows.
  Window* find(HWND hwnd);
  Window& desktop() { return *find(HWND_DESKTOP); }
  struct Create {
    HWND parent = HWND_DESKTOP;
    HWND owner = 0;
    HWND insertBehind = HWND_TOP;
    std::string_view cls;
    std::string_view text;
    ULONG style = 0;
    LONG x = 0, y = 0, cx = 0, cy = 0;
    ULONG id = 0;
    PVOID ctlData = nullptr;
    PVOID presParams = nullptr;
    WindowHandler handler;  // host windows only
  };
  HWND createWindow(const Create& c);
  bool destroyWindow(HWND hwnd);
  // Host windows (help instances, tests): a window of the host class whose
  // messages go to handler, on the calling thread's queue (made if needed).
  HWND createHostWindow(std::string cls, WindowHandler handler);

  // The tree.
  bool isDescendant(HWND hwnd, HWND ancestor);  // hwnd itself counts
  // The child of the desktop (or of the object window) that holds hwnd.
  HWND topLevel(HWND hwnd);
  // The nearest frame window at or above hwnd, or 0.
  HWND frameOf(HWND hwnd);
  bool isFrame(HWND hwnd);
  bool setParent(HWND hwnd, HWND parent, bool redraw);
  HWND childFromId(HWND parent, ULONG id);
  // Visible with every ancestor up to the desktop.
  bool showing(HWND hwnd);
  // Every window of the tree below root (root first, children in z-order).
  std::vector<HWND> subtree(HWND root);

  // Messages.
  MRESULT send(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
  bool post(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
  bool postQueue(MessageQueue* q, const QMSG& m);
  MRESULT dispatch(const QMSG& m);
  // Calls the window's procedure on this thread (no queue involved).
  MRESULT call(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
  enum class Get { Message, Quit, None, Ended };
  // Takes (or, without remove, looks at) the next message for the calling
  // thread; with wait, waits for one. Sent messages are delivered first.
  Get getMessage(QMSG& out, HWND filter, ULONG first, ULONG last, bool remove, bool wait);
  MessageQueue* currentQueue();
  MessageQueue* queueOf(HMQ hmq);
  HMQ createQueue(HAB hab);
  bool destroyQueue(HMQ hmq);
  bool queueAlive(MessageQueue* q);
  // The message being dispatched on this thread (WinQueryMsgTime).
  const QMSG& currentMessage() const { return current_; }
  // The calling thread's own messages: sends waiting for it, then posts,
  // timers and paints, until none is left (the player's and tests' pump).
  size_t pump();
  // True when the queue has anything to take (sent, posted, or a paint).
  bool hasWork(MessageQueue* q);
  // WinWaitEventSem: waits for the event semaphore to be posted, serving
  // the messages other threads send to the calling thread meanwhile.
  APIRET waitEventSem(HEV sem, ULONG timeoutMs);

  // Geometry.
  Rect rectOf(HWND hwnd);          // (0, 0, cx, cy)
  POINTL screenOrigin(HWND hwnd);  // the window's lower left on the screen
  Rect screenRect(HWND hwnd);
  // The part of screenRect the window covers (without its open rows).
  Rect coverRect(HWND hwnd);
  bool mapPoints(HWND from, HWND to, POINTL* points, LONG count);
  bool setWindowPos(SWP swp);
  // Moves the window in its siblings' z-order (HWND_TOP, HWND_BOTTOM or
  // behind a sibling) without messages.
  void raise(HWND hwnd, HWND insertBehind);
  // WM_MOVE to the window (when self) and to the windows below it whose
  // class asks for moves.
  void notifyMoved(HWND hwnd, bool self);
  bool queryWindowPos(HWND hwnd, SWP& swp);
  HWND windowFromPoint(HWND parent, POINTL screenPoint, bool children, bool enabledOnly);

  // Painting.
  void invalidate(HWND hwnd, const Region& region, bool children);
  void invalidateAll(HWND hwnd, bool children) { invalidate(hwnd, Region(rectOf(hwnd)), children); }
  void validate(HWND hwnd, const Region& region, bool children);
  // Invalidates what of the screen region (screen coordinates) each
  // showing window below sees (exposure after a move, hide or destroy).
  void expose(const Region& screen, HWND except);
  // The part of the window that is on the screen and not covered by
  // siblings above it (or their ancestors' siblings), nor by its children
  // when clipChildren (screen coordinates).
  Region visibleRegion(HWND hwnd, bool clipChildren);
  // The next window of the queue's thread that wants WM_PAINT, or 0.
  HWND paintCandidate(MessageQueue* q);
  void paintNow(HWND hwnd);
  // Paints, now, the calling thread's synchronous-paint windows that
  // became invalid (called at the end of the calls that invalidate).
  void flushSyncPaint();
  PaintTarget paintTarget(HWND hwnd, bool forUpdate);
  // Installs the graphics library's paint device (nullptr: none); the
  // desktop paints at once.
  void setPaintDevice(PaintDevice* device);
  PaintDevice* paintDevice() { return paintDevice_; }
  HPS beginPaint(HWND hwnd, HPS own, Rect* updateBounds);
  bool endPaint(HPS ps);
  HPS getPS(HWND hwnd);
  bool releasePS(HPS ps);

  // Timers.
  ULONG startTimer(HWND hwnd, ULONG id, ULONG ms);
  bool stopTimer(HWND hwnd, ULONG id);
  uint64_t nextTimerDueUs();
  size_t timerCount() const { return timers_.size(); }
  // The timers that run (tests look at their windows, ids and periods).
  const std::vector<WinTimer>& timers() const { return timers_; }
  // How many windows there are (the desktop's and the object window's included).
  size_t windowCount() const { return windows_.size(); }

  // Focus, activation, capture.
  HWND focus() const { return focus_; }
  HWND active() const { return active_; }
  HWND capture() const { return capture_; }
  bool setFocus(HWND hwnd);
  bool setActive(HWND hwnd);
  bool setCapture(HWND hwnd);
  // True while the window manager itself delivers WM_SETFOCUS/WM_FOCUSCHANGE
  // to hwnd (a WM_SETFOCUS a program sends or posts itself is inert).
  bool inFocusChange(HWND hwnd) const;
  void deactivateActive();

  // Frames.
  // A frame control of the frame by its id, whether it is attached or
  // parked under the object window.
  HWND frameControl(HWND frame, ULONG id);
  // WM_TRACKFRAME: moves or sizes the frame by the delta a test or
  // scenario scripted; without one, with a user at the screen, the frame
  // follows the pointer until the button is released (tracking()); else
  // nothing.
  bool trackFrame(HWND frame, ULONG flags);
  // The frame the user is moving or sizing (0: none).
  HWND tracking() const { return tracking_.frame; }
  void scriptTrack(POINTL delta) { trackDelta_ = delta; }
  void clearTrack() { trackDelta_.reset(); }
  bool translateAccel(HWND frame, QMSG* qmsg);

  // Input, as the user gives it (screen coordinates): each call posts the
  // messages to the window they go to and answers it (0: none takes it);
  // settle() lets them be taken.
  HWND hitTest(POINTL screen);
  HWND mouseMove(POINTL screen);
  HWND mouseButton(int button, bool down, POINTL screen);
  HWND click(POINTL screen, int button);
  // A key pressed and released (WM_CHAR flags, character, virtual key).
  HWND keyStroke(USHORT flags, USHORT ch, USHORT vk);
  // What a thread's loop does with an input key it takes: accelerators,
  // then help for F1 (true when the message became another).
  bool translateInput(QMSG& m);

  // Accelerator tables.
  HACCEL loadAccelTable(HMODULE module, ULONG id);
  bool destroyAccelTable(HACCEL accel);
  bool matchAccel(HACCEL accel, HWND frame, QMSG& m);

  // Dialogs.
  // A dialog from a template in memory (the RT_DIALOG format), as
  // loadDialog makes one from a module's.
  HWND dialogFromTemplate(std::span<const uint8_t> bytes, HWND parent, HWND owner, PFNWP proc,
                          HMODULE module, ULONG id, PVOID params, bool secondary);
  // hasDialog: the module holds a template of that id that loadDialog can
  // read (its windows may still fail to be made).
  bool hasDialog(HMODULE module, ULONG id);
  HWND loadDialog(HWND parent, HWND owner, PFNWP proc, HMODULE module, ULONG id, PVOID params,
                  bool secondary);
  ULONG processDialog(HWND dialog);
  bool dismissDialog(HWND dialog, ULONG result);
  bool restoreDefaultSize(HWND frame);

  // Popup menus that are up (the input router closes them on a click elsewhere).
  void notePopup(HWND menu);
  void forgetPopup(HWND menu);
  const std::vector<HWND>& popups() const { return popups_; }

  // The pointer: its position on the screen and its shape.
  POINTL pointerPos() const { return pointer_; }
  void setPointerPos(POINTL p) { pointer_ = p; }
  HPOINTER addPointer(HMODULE module, ULONG id);
  // The module resource a pointer was loaded from; false for a system
  // pointer or an unknown handle.
  bool pointerSource(HPOINTER pointer, HMODULE& module, ULONG& id) const;
  bool removePointer(HPOINTER pointer);
  void setPointerShape(HPOINTER pointer) { pointerShape_ = pointer; }
  HPOINTER pointerShape() const { return pointerShape_; }

  // Presentation parameters.
  void applyPresParams(HWND hwnd, PVOID presParams);
  void setPresParam(Window& w, ULONG attribute, std::vector<uint8_t> value);

  // System values.
  LONG sysValue(LONG index) const;
  bool setSysValue(LONG index, LONG value);

  // System colours (0xRRGGBB by SYSCLR_ index; -1 for a bad index).
  LONG sysColour(LONG index) const;
  bool setSysColours(ULONG options, LONG format, LONG first, LONG count, const LONG* table);
  void resetSysColours();

  // The clipboard.
  struct ClipItem {
    ULONG format;
    uintptr_t data;
    ULONG info;
  };
  bool openClipboard();
  bool closeClipboard();
  bool emptyClipboard();
  bool setClipboard(ULONG format, uintptr_t data, ULONG info);
  const ClipItem* clipboardItem(ULONG format) const;

  // The system atom table.
  ATOM addAtom(std::string_view name);
  ATOM findAtom(std::string_view name) const;
  bool deleteAtom(ATOM atom);
  ULONG atomUsage(ATOM atom) const {
    auto it = atoms_.find(atom);
    return it == atoms_.end() ? 0 : it->second.usage;
  }
  std::string atomName(ATOM atom) const {
    auto it = atoms_.find(atom);
    return it == atoms_.end() ? std::string() : it->second.name;
  }

  // File dialogs: what each was asked, and the answers scripted for the next.
  struct FileDialogRecord {
    HWND parent, owner;
    ULONG flags;
    std::string title, initial, answer;
    LONG result;
  };
  const std::vector<FileDialogRecord>& fileDialogs() const { return fileDialogs_; }
  // A path to answer with, or "" to cancel.
  void scriptFileDialog(std::string answer) { fileAnswers_.push_back(std::move(answer)); }
  // With a user at the screen (the desktop viewer), message boxes and the
  // file dialog that have no scripted answer show as dialog windows and
  // wait for the user's answer.
  void setUserPresent(bool present) { userPresent_ = present; }
  bool userPresent() const { return userPresent_; }
  // Those dialogs: the message box's answer (MBID_*); the file dialog's
  // name, or nothing when cancelled.
  ULONG askMessageBox(HWND owner, std::string_view text, std::string_view title, ULONG style);
  std::optional<std::string> askFileName(HWND owner, std::string_view title,
                                         std::string_view initial);
  bool runFileDialog(HWND parent, HWND owner, FILEDLG* fd);

  // The measuring interface (text extents and bitmap sizes).
  Measurer& measurer() { return *measurer_; }
  void setMeasurer(std::unique_ptr<Measurer> m) {
    measurer_ = m ? std::move(m) : std::make_unique<GpiMeasurer>();
  }

  // The message trace.
  MessageTrace& trace() { return trace_; }

  // The scenario player's and tests' view of time: run every thread's work
  // at the current time; move the clock (dispatching the calling thread's
  // messages as they fall due); run until nothing is left to wait for.
  void settle();
  void advance(uint64_t ms);
  // Answers the milliseconds it ran.
  uint64_t idle(uint64_t maxMs);

  // Window words of a built-in class's private data.
  template <class T>
  T* data(HWND hwnd) {
    Window* w = find(hwnd);
    return w ? dynamic_cast<T*>(w->data.get()) : nullptr;
  }

 private:
  MachineBase& m_;
  Threads& threads_;
  Config config_;
  std::map<std::string, std::unique_ptr<WindowClass>, std::less<>> classes_;
  std::unordered_map<HWND, std::unique_ptr<Window>> windows_;
  HWND nextHandle_ = 0x80000010;
  std::vector<std::unique_ptr<MessageQueue>> queues_;
  HMQ nextQueue_ = 0x00020001;
  std::vector<WinTimer> timers_;
  HWND focus_ = 0, active_ = 0, capture_ = 0;
  std::vector<HWND> focusNotifying_;
  std::map<LONG, LONG> sysValues_;
  std::unique_ptr<Measurer> measurer_;
  PaintDevice* paintDevice_ = nullptr;
  MessageTrace trace_;
  HPS nextPs_ = 0x00030001;
  struct OpenPs {
    HPS ps;
    HWND hwnd;
    bool painting;  // WinBeginPaint (else WinGetPS)
  };
  std::vector<OpenPs> openPs_;
  static constexpr size_t kQueueLimit = 4096;
  static constexpr int kSettleRounds = 10000;
  MessageQueue* lastQueue_ = nullptr;
  std::set<HWND> syncPending_;
  POINTL pointer_{};
  QMSG current_{};
  ULONG nextThreadTimer_ = 0x8000;
  uint64_t focusGeneration_ = 0;
  std::optional<POINTL> trackDelta_;
  struct Tracking {
    HWND frame = 0;
    ULONG flags = 0;
    POINTL from{};  // where the pointer was when it began
    SWP start{};    // the frame then
  };
  Tracking tracking_;
  // Moves or sizes the frame from where it was by the pointer's delta.
  bool applyTrack(HWND frame, ULONG flags, POINTL delta, const SWP& from);
  std::vector<HWND> popups_;
  std::map<HACCEL, std::vector<AccelEntry>> accels_;
  std::vector<LONG> sysColours_;
  std::vector<ClipItem> clipboard_;
  bool clipboardOpen_ = false;
  std::thread::id clipboardOwner_;
  struct Atom {
    std::string name;
    ULONG usage = 0;
  };
  std::map<ATOM, Atom> atoms_;
  ATOM nextAtom_ = 0xC000;
  std::vector<FileDialogRecord> fileDialogs_;
  std::deque<std::string> fileAnswers_;
  bool userPresent_ = false;
  bool clipboardOpenHere() const;
  void dropClipboardItem(const ClipItem& item);
  HACCEL nextAccel_ = 0x00070001;
  struct Press {
    HWND window = 0;
  };
  Press pressed_[2];
  struct LastPress {
    HWND window = 0;
    int button = 0;
    uint64_t timeUs = 0;
    POINTL at{};
  };
  LastPress last_;
  bool postInput(HWND target, ULONG msg, MPARAM mp1, MPARAM mp2);
  std::map<HPOINTER, std::pair<HMODULE, ULONG>> pointers_;
  HPOINTER nextPointer_ = 0x00060001;
  HPOINTER pointerShape_ = 0x00050001;

  void registerBuiltins();
  MRESULT sendTo(Window& w, ULONG msg, MPARAM mp1, MPARAM mp2);
  MRESULT crossThreadSend(Window& w, MessageQueue* from, ULONG msg, MPARAM mp1, MPARAM mp2);
  bool deliverIncoming(MessageQueue* q);
  void unlink(Window& w);
  void link(Window& w, HWND parent, HWND insertBehind);
  void destroyTree(HWND hwnd);
  void threadEnded(TID tid);
  void dropMessagesFor(HWND hwnd);
  void focusChange(HWND from, HWND to);
  void activate(HWND frame);
  std::vector<HWND> activationTargets(HWND frame);
  void timerTaken(const QMSG& m);
  void fireTimer(HWND hwnd, ULONG id, MessageQueue* q);
};

// The window manager of the current machine.
WindowSystem& windowSystem();

// A host message to a list or combo box: pick item mp1 as a click would
// (the scenario's `select`); answers FALSE when there is no such item.
constexpr ULONG WM_HOSTPICKITEM = 0x0FF0;

// A key by name, as the scenario's `key` verb gives it ("a", "Ctrl+C",
// "Shift+PrintScreen", "F1", "Esc", "Enter", "Tab", "Up", "PageDown", "+"...).
bool parseKeyName(std::string_view name, USHORT& flags, USHORT& ch, USHORT& vk);

}  // namespace stelo
