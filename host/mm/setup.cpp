// The multimedia setup program (see setup.h).
#include "host/mm/setup.h"

#include <cstring>

#include "host/kernel/kernel.h"
#include "host/kernel/threads.h"
#include "platform/prf.h"
#include "platform/win.h"
#include "platform/winctl.h"

namespace stelo {
namespace {

constexpr const char* kClientClass = "MultimediaSetupClient";
// Carries a pointer to a std::function in the sender's frame, so it must be sent and not posted: a
// posted one could arrive after the function is gone.
constexpr ULONG WM_SETUP_RUN = WM_USER + 0x700;
constexpr ULONG kNotebookId = 1;
constexpr size_t kRecordSize = 16;

using InsertEntry = ULONG (*)(void*);

MRESULT clientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_SETUP_RUN: (*static_cast<const std::function<void()>*>(PVOIDFROMMP(mp1)))(); return 0;
    case WM_SIZE: {
      // The notebook fills the client.
      if (HWND book = WinWindowFromID(hwnd, kNotebookId))
        WinSetWindowPos(book, 0, 0, 0, SHORT1FROMMP(mp2), SHORT2FROMMP(mp2), SWP_MOVE | SWP_SIZE);
      return 0;
    }
    case WM_CLOSE: {
      // Closing the frame ends the program.
      const HMQ queue = HMQ(WinQueryWindowULong(hwnd, QWL_HMQ));
      WinDestroyWindow(WinQueryWindow(hwnd, QW_PARENT));
      WinPostQueueMsg(queue, WM_QUIT, 0, 0);
      return 0;
    }
    case WM_PAINT: {
      HPS ps = WinBeginPaint(hwnd, 0, nullptr);
      RECTL r{};
      WinQueryWindowRect(hwnd, &r);
      WinFillRect(ps, &r, SYSCLR_DIALOGBACKGROUND);
      WinEndPaint(ps);
      return 0;
    }
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// The thread gets the object's bare address, so the MultimediaSetup must outlive the thread.
void threadEntry(uintptr_t setup) { reinterpret_cast<MultimediaSetup*>(setup)->threadMain(); }

// Copies bytes because the field at offset 10 is not aligned for a 32-bit store.
void put32(uint8_t* at, uint32_t v) { std::memcpy(at, &v, sizeof v); }

}  // namespace

MultimediaSetup::~MultimediaSetup() = default;

bool MultimediaSetup::open(const std::string& device, std::vector<Entry>& entries,
                           std::string& error) {
  entries.clear();
  // close() returns only after the old thread has ended, so the fields reset below are no longer
  // in its use. An open refused by the next check has still closed the earlier program.
  if (running()) close();
  Threads& threads = m_.service<Threads>();
  if (threads.currentTid() == 0 || threads.stopping()) {
    error = "no thread of the machine to start from";
    return false;
  }
  device_ = device;
  entries_.clear();
  error_.clear();
  closing_ = false;
  frame_ = client_ = notebook_ = 0;
  // Both semaphores exist, unposted, before the thread starts, because threadMain() posts them.
  DosCreateEventSem(nullptr, &started_, 0, FALSE);
  DosCreateEventSem(nullptr, &ended_, 0, FALSE);
  if (APIRET rc = DosCreateThread(&thread_, threadEntry, uintptr_t(this), CREATE_READY, 65536)) {
    DosCloseEventSem(started_);
    DosCloseEventSem(ended_);
    ended_ = 0;
    // running() tests thread_, so a failed start must leave it 0.
    thread_ = 0;
    error = "no window thread: error " + std::to_string(rc);
    return false;
  }
  // The program runs once this thread waits; it posts when every entry ran.
  // Meanwhile this thread serves what the program sends its windows (the
  // desktop shell's thread opens the setup object, and the new frame's
  // activation reaches the shell's windows).
  WinWaitEventSem(started_, SEM_INDEFINITE_WAIT);
  DosCloseEventSem(started_);
  started_ = 0;
  // The program's thread fills entries_ and error_ before it posts started_, so they can be read
  // here without a lock.
  entries = entries_;
  // Only failures of the whole program count here; an entry that failed carries its own error and
  // open() still succeeds. With error_ set the thread skips its message loop and ends by itself,
  // and close() waits for that and clears the handles.
  if (!error_.empty()) {
    error = error_;
    if (running()) close();
    return false;
  }
  return true;
}

// Must be called from another thread than the program's, which could not post ended_ while it
// waits here.
bool MultimediaSetup::close() {
  if (!running()) return false;
  TID tid = thread_;
  closing_ = true;
  if (frame_) WinPostMsg(frame_, WM_CLOSE, 0, 0);
  // The program's last sends (the activation leaving its frame) are served
  // while it ends.
  if (ended_) WinWaitEventSem(ended_, SEM_INDEFINITE_WAIT);
  // ended_ is posted just before the thread function returns, so the thread itself is awaited too;
  // only then is the semaphore closed.
  DosWaitThread(&tid, DCWW_WAIT);
  if (ended_) DosCloseEventSem(ended_);
  ended_ = 0;
  thread_ = 0;
  frame_ = client_ = notebook_ = 0;
  return true;
}

void MultimediaSetup::onThread(const std::function<void()>& fn) {
  Threads& threads = m_.service<Threads>();
  // On the window thread itself, or with no window to send to, fn runs directly. Otherwise the
  // send returns after fn has run, so fn may capture the caller's locals by reference.
  if (!running() || !client_ || threads.currentTid() == thread_) {
    fn();
    return;
  }
  WinSendMsg(client_, WM_SETUP_RUN, MPFROMP(&fn), 0);
}

std::vector<MultimediaSetup::Page> MultimediaSetup::pages() {
  std::vector<Page> out;
  if (!notebook_) return out;
  onThread([&] {
    ULONG id = ULONG(WinSendMsg(notebook_, BKM_QUERYPAGEID, 0, MPFROM2SHORT(BKA_FIRST, 0)));
    // Walks from the first page to each next one by id; an id of 0 ends the list.
    while (id) {
      char tab[260] = {}, status[260] = {};
      BOOKTEXT t{tab, sizeof tab};
      WinSendMsg(notebook_, BKM_QUERYTABTEXT, MPFROMLONG(id), MPFROMP(&t));
      BOOKTEXT s{status, sizeof status};
      WinSendMsg(notebook_, BKM_QUERYSTATUSLINETEXT, MPFROMLONG(id), MPFROMP(&s));
      HWND w = HWND(WinSendMsg(notebook_, BKM_QUERYPAGEWINDOWHWND, MPFROMLONG(id), 0));
      out.push_back({id, tab, status, w});
      id = ULONG(WinSendMsg(notebook_, BKM_QUERYPAGEID, MPFROMLONG(id), MPFROM2SHORT(BKA_NEXT, 0)));
    }
  });
  return out;
}

// Works in two stages: it reads all keys and values into entries_ and closes the profile, then
// loads and calls each entry in order. A profile that cannot be opened fails the whole start
// through error_, while a bad entry fails alone.
void MultimediaSetup::callEntries(HAB hab, uint16_t program) {
  Kernel& k = m_.service<Kernel>();
  Memory::ProgramScope scope(k.memory(), program);
  const char* mmbase = k.env("MMBASE");
  std::string base = mmbase ? mmbase : "";
  // With "C:\MM;" the path becomes "C:\MM\RUMO.INI". The test matters because pop_back() on an
  // empty string is undefined.
  if (!base.empty()) base.pop_back();  // the value's last character is its separator
  const std::string path = base + "\\RUMO.INI";
  HINI ini = PrfOpenProfile(hab, path.c_str());
  if (!ini) {
    error_ = "cannot open the setup profile " + path;
    return;
  }
  // The keys, in the profile's order.
  std::vector<std::string> keys;
  ULONG size = 0;
  // A null key name asks for the list of key names instead of a value.
  if (PrfQueryProfileSize(ini, kApplication, nullptr, &size) && size > 0) {
    // The list is a run of strings, each ended by a zero byte, with an empty one last. The extra
    // zeroed byte makes sure the walk meets that end.
    std::vector<char> list(size + 1, 0);
    PrfQueryProfileString(ini, kApplication, nullptr, "", list.data(), ULONG(list.size()));
    for (const char* p = list.data(); *p; p += std::strlen(p) + 1) keys.emplace_back(p);
  }
  for (const std::string& key : keys) {
    char value[512] = {};
    PrfQueryProfileString(ini, kApplication, key.c_str(), "", value, sizeof value);
    entries_.push_back({key, value, 0, ""});
  }
  PrfCloseProfile(ini);

  for (Entry& e : entries_) {
    // The split is at the first comma and trims nothing: "SOLSTNB,InsertPage" has it at index 7,
    // giving "SOLSTNB" and "InsertPage". An absent value reads as empty and ends up here as an
    // error.
    const size_t comma = e.value.find(',');
    if (comma == std::string::npos) {
      e.error = "no MODULE,EXPORT";
      continue;
    }
    const std::string module = e.value.substr(0, comma), name = e.value.substr(comma + 1);
    HMODULE h = 0;
    if (APIRET rc = DosLoadModule(nullptr, 0, module.c_str(), &h)) {
      e.error = "cannot load " + module + ": error " + std::to_string(rc);
      m_.log().add("setup", "entry " + e.key + " " + e.error);
      continue;
    }
    PFN fn = nullptr;
    if (DosQueryProcAddr(h, 0, name.c_str(), &fn) != NO_ERROR || !fn) {
      e.error = module + " has no export " + name;
      m_.log().add("setup", "entry " + e.key + " " + e.error);
      // Without the export the library is of no use and goes at once. After a successful call it
      // stays loaded, since the pages it inserted run its code; endProgram() releases it.
      DosFreeModule(h);
      continue;
    }
    // The record and the name in the program's memory, so that its 32-bit
    // fields hold their linear addresses.
    PVOID block = nullptr;
    // Room for the record, the name and its terminator: "Digitalvideo01" needs 16 + 14 + 1 = 31
    // bytes.
    if (DosAllocMem(&block, ULONG(kRecordSize + device_.size() + 1),
                    PAG_COMMIT | PAG_READ | PAG_WRITE) != NO_ERROR) {
      e.error = "no memory for the record";
      continue;
    }
    auto* record = static_cast<uint8_t*>(block);
    std::memset(record, 0, kRecordSize);
    char* name16 = reinterpret_cast<char*>(record + kRecordSize);
    std::memcpy(name16, device_.c_str(), device_.size() + 1);
    put32(record + 4, notebook_);
    put32(record + 10, ULONG(uintptr_t(name16)));
    // The result is only recorded; no value of it counts as a failure.
    e.result = reinterpret_cast<InsertEntry>(fn)(record);
    m_.log().add("setup", "entry " + e.key + " " + e.value + " result " + std::to_string(e.result));
  }
}

// The program's whole life on its own thread: windows, entries, the post that releases open(), the
// message loop, then the teardown. The same thread must do all of it, as the windows belong to the
// queue made here.
void MultimediaSetup::threadMain() {
  Kernel& k = m_.service<Kernel>();
  Threads& threads = m_.service<Threads>();
  const uint16_t program = k.startProgram();
  HAB hab = WinInitialize(0);
  HMQ hmq = WinCreateMsgQueue(hab, 0);
  WinRegisterClass(hab, kClientClass, clientProc, CS_SIZEREDRAW, 0);
  ULONG flags = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MINMAX | FCF_TASKLIST;
  frame_ = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, kClientClass, kTitle, 0, 0, 0, &client_);
  if (frame_ && client_) {
    RECTL r{};
    WinQueryWindowRect(client_, &r);
    notebook_ = WinCreateWindow(client_, WC_NOTEBOOK, "", WS_VISIBLE, 0, 0, r.xRight, r.yTop,
                                client_, HWND_TOP, kNotebookId, nullptr, nullptr);
    // The notebook is made first, so that the size message of this call stretches it over the
    // enlarged client.
    WinSetWindowPos(frame_, HWND_TOP, 0, 0, WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN),
                    WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN),
                    SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_ACTIVATE | SWP_ZORDER);
  }
  m_.log().add("setup", "program " + std::to_string(program) + " for " + device_ + ": frame " +
                            std::to_string(frame_));
  if (!notebook_) {
    error_ = "cannot make the notebook window";
  } else {
    callEntries(hab, program);
    // The keyboard goes to the page on top.
    const ULONG top =
        ULONG(WinSendMsg(notebook_, BKM_QUERYPAGEID, 0, MPFROM2SHORT(BKA_TOP, BKA_MAJOR)));
    const HWND page = HWND(WinSendMsg(notebook_, BKM_QUERYPAGEWINDOWHWND, MPFROMLONG(top), 0));
    WinSetFocus(HWND_DESKTOP, page ? page : notebook_);
  }
  // Posted on failure as well, since open() waits for it without a time limit.
  DosPostEventSem(started_);

  QMSG q{};
  while (frame_ && WinIsWindow(hab, frame_) && error_.empty()) {
    // WinGetMsg answers false on WM_QUIT, which ends only this inner loop; the outer one decides
    // whether the program ends.
    while (WinGetMsg(hab, &q, 0, 0, 0)) {
      Memory::ProgramScope scope(k.memory(), program);
      WinDispatchMsg(hab, &q);
    }
    // A closed frame or a stopping machine ends the program here.
    if (threads.stopping() || !WinIsWindow(hab, frame_)) break;
    // A page's default close posted WM_QUIT: the program goes on.
    m_.log().add("setup", "WM_QUIT while the frame is open: the program goes on");
  }
  // The frame is still there after a failed start or when the machine stops. It goes before the
  // queue that serves it.
  if (frame_ && WinIsWindow(hab, frame_)) WinDestroyWindow(frame_);
  WinDestroyMsgQueue(hmq);
  WinTerminate(hab);
  // The end of a process: what it loaded and allocated goes.
  k.endProgram(program);
  m_.log().add("setup", "program " + std::to_string(program) + " ended");
  if (ended_) DosPostEventSem(ended_);
}

}  // namespace stelo
