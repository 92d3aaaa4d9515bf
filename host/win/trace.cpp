/*
 * Keeps the messages windows receive and the posts made, in the order they are added, and turns
 * them into lists and text for tests. add() does not look at the on/off flag itself; that test
 * belongs to its caller. The sender of a position message registers its SWP before the send and
 * takes it back with sentWindowPos() afterwards, and in between add() can copy the record into the
 * entry. The queries pass over posts, because a post has not reached its window yet.
 */
#include "host/win/trace.h"

#include <cstdio>

#include "platform/winctl.h"

namespace stelo {

// The entry is stored first and completed in place. A post gets no SWP copy, even when its message
// is one of the two position messages.
void MessageTrace::add(const TraceEntry& e) {
  entries_.push_back(e);
  if (e.kind == TraceEntry::Kind::Post ||
      (e.msg != WM_ADJUSTWINDOWPOS && e.msg != WM_WINDOWPOSCHANGED))
    return;
  // mp1 is followed only if it equals a registered pointer. A program may send these messages
  // itself with some other mp1, and such an entry simply stays without a SWP.
  for (const SWP* swp : windowPos_)
    if (PVOIDFROMMP(e.mp1) == swp) {
      entries_.back().hasSwp = true;
      entries_.back().swp = *swp;
    }
}

// Sends can nest, so several records may be registered at once. Only the first match is removed,
// and an unknown pointer changes nothing. The loop has to end after the erase, which invalidates
// its iterator.
void MessageTrace::sentWindowPos(const SWP* swp) {
  for (auto it = windowPos_.begin(); it != windowPos_.end(); ++it)
    if (*it == swp) {
      windowPos_.erase(it);
      return;
    }
}

// Repeated messages are kept, so a caller can count them as well as check their order.
std::vector<ULONG> MessageTrace::receivedBy(HWND hwnd) const {
  std::vector<ULONG> out;
  for (const TraceEntry& e : entries_)
    if (e.kind != TraceEntry::Kind::Post && e.hwnd == hwnd) out.push_back(e.msg);
  return out;
}

std::vector<TraceEntry> MessageTrace::delivered(const std::vector<ULONG>& messages) const {
  std::vector<TraceEntry> out;
  for (const TraceEntry& e : entries_) {
    if (e.kind == TraceEntry::Kind::Post) continue;
    for (ULONG m : messages)
      if (e.msg == m) {
        out.push_back(e);
        // One match is enough; without the break, a message listed twice in the argument would
        // yield its entry twice.
        break;
      }
  }
  return out;
}

std::string MessageTrace::messageName(ULONG msg) {
  static const struct {
    ULONG msg;
    const char* name;
  } kNames[] = {
      {WM_NULL, "WM_NULL"},
      {WM_CREATE, "WM_CREATE"},
      {WM_DESTROY, "WM_DESTROY"},
      {WM_ENABLE, "WM_ENABLE"},
      {WM_SHOW, "WM_SHOW"},
      {WM_MOVE, "WM_MOVE"},
      {WM_SIZE, "WM_SIZE"},
      {WM_ADJUSTWINDOWPOS, "WM_ADJUSTWINDOWPOS"},
      {WM_WINDOWPOSCHANGED, "WM_WINDOWPOSCHANGED"},
      {WM_SETWINDOWPARAMS, "WM_SETWINDOWPARAMS"},
      {WM_QUERYWINDOWPARAMS, "WM_QUERYWINDOWPARAMS"},
      {WM_ACTIVATE, "WM_ACTIVATE"},
      {WM_SETFOCUS, "WM_SETFOCUS"},
      {WM_FOCUSCHANGE, "WM_FOCUSCHANGE"},
      {WM_PRESPARAMCHANGED, "WM_PRESPARAMCHANGED"},
      {WM_SYSCOLORCHANGE, "WM_SYSCOLORCHANGE"},
      {WM_REALIZEPALETTE, "WM_REALIZEPALETTE"},
      {WM_PAINT, "WM_PAINT"},
      {WM_ERASEBACKGROUND, "WM_ERASEBACKGROUND"},
      {WM_TIMER, "WM_TIMER"},
      {WM_CLOSE, "WM_CLOSE"},
      {WM_QUIT, "WM_QUIT"},
      {WM_COMMAND, "WM_COMMAND"},
      {WM_SYSCOMMAND, "WM_SYSCOMMAND"},
      {WM_HELP, "WM_HELP"},
      {WM_CONTROL, "WM_CONTROL"},
      {WM_HSCROLL, "WM_HSCROLL"},
      {WM_VSCROLL, "WM_VSCROLL"},
      {WM_INITDLG, "WM_INITDLG"},
      {WM_CONTROLPOINTER, "WM_CONTROLPOINTER"},
      {WM_INITMENU, "WM_INITMENU"},
      {WM_MENUSELECT, "WM_MENUSELECT"},
      {WM_MENUEND, "WM_MENUEND"},
      {WM_CONTEXTMENU, "WM_CONTEXTMENU"},
      {WM_TRANSLATEACCEL, "WM_TRANSLATEACCEL"},
      {WM_UPDATEFRAME, "WM_UPDATEFRAME"},
      {WM_MINMAXFRAME, "WM_MINMAXFRAME"},
      {WM_TRACKFRAME, "WM_TRACKFRAME"},
      {WM_MOUSEMOVE, "WM_MOUSEMOVE"},
      {WM_BUTTON1DOWN, "WM_BUTTON1DOWN"},
      {WM_BUTTON1UP, "WM_BUTTON1UP"},
      {WM_BUTTON1CLICK, "WM_BUTTON1CLICK"},
      {WM_BUTTON1DBLCLK, "WM_BUTTON1DBLCLK"},
      {WM_BUTTON2DOWN, "WM_BUTTON2DOWN"},
      {WM_BUTTON2UP, "WM_BUTTON2UP"},
      {WM_BUTTON2CLICK, "WM_BUTTON2CLICK"},
      {WM_BUTTON2DBLCLK, "WM_BUTTON2DBLCLK"},
      {WM_CHAR, "WM_CHAR"},
      {WM_HELPREQUEST, "WM_HELPREQUEST"},
  };
  // The table is searched first, so a listed number gets its name whatever its range. Otherwise a
  // number from WM_USER up is shown as an offset, such as WM_USER+3, and a lower one as at least
  // four hex digits.
  for (const auto& n : kNames)
    if (n.msg == msg) return n.name;
  char buf[24];
  if (msg >= WM_USER)
    std::snprintf(buf, sizeof buf, "WM_USER+%u", unsigned(msg - WM_USER));
  else
    std::snprintf(buf, sizeof buf, "0x%04X", unsigned(msg));
  return buf;
}

std::string MessageTrace::format(const TraceEntry& e) {
  // Indexed by TraceEntry::Kind, so the order must match the enum: Send, Dispatch, Post.
  static const char* kKinds[] = {"send", "dispatch", "post"};
  char buf[160];
  // The "%*s" with an empty string prints only padding, two spaces for each level of depth, so
  // depth 2 puts four extra spaces before the name. Very deep nesting cuts off the end of the line
  // rather than overrunning the buffer.
  std::snprintf(buf, sizeof buf, "%s %*s%s hwnd=0x%08X mp1=0x%llX mp2=0x%llX thread %u",
                kKinds[int(e.kind)], int(e.depth) * 2, "", messageName(e.msg).c_str(),
                unsigned(e.hwnd), (unsigned long long)e.mp1, (unsigned long long)e.mp2,
                unsigned(e.tid));
  if (!e.hasSwp) return buf;
  char pos[96];
  std::snprintf(pos, sizeof pos, " swp x=%d y=%d cx=%d cy=%d fl=0x%X", int(e.swp.x), int(e.swp.y),
                int(e.swp.cx), int(e.swp.cy), unsigned(e.swp.fl));
  return buf + std::string(pos);
}

}  // namespace stelo
