#include "host/win/msgbox.h"

#include <deque>
#include <mutex>

#include "host/base/machine_base.h"
#include "host/kernel/lasterror.h"
#include "host/win/window.h"
#include "host/win/winsys.h"

namespace stelo {
namespace {
MessageBoxes& boxes(MachineBase& m) { return m.service<MessageBoxes>(); }

// Whether a box of that style has a button that gives the answer.
bool answers(ULONG style, ULONG answer) {
  switch (style & 0x000F) {
    case MB_OKCANCEL: return answer == MBID_OK || answer == MBID_CANCEL;
    case MB_YESNO: return answer == MBID_YES || answer == MBID_NO;
    default: return answer == MBID_OK;
  }
}

// Unscripted, a box is answered as a user who agrees would: OK, or Yes.
ULONG agreed(ULONG style) {
  return (style & 0x000F) == MB_YESNO ? ULONG(MBID_YES) : ULONG(MBID_OK);
}
}  // namespace

const std::vector<MessageBoxRecord>& messageBoxes(MachineBase& m) { return boxes(m).boxes; }
void clearMessageBoxes(MachineBase& m) {
  MessageBoxes& s = boxes(m);
  std::lock_guard<std::mutex> g(s.lock);
  s.boxes.clear();
}
void scriptMessageBoxAnswer(MachineBase& m, ULONG answer) {
  MessageBoxes& s = boxes(m);
  std::lock_guard<std::mutex> g(s.lock);
  s.answers.push_back(answer);
}

}  // namespace stelo

extern "C" ULONG WinMessageBox(HWND parent, HWND owner, PCSZ text, PCSZ title, ULONG id, ULONG style) {
  stelo::MachineBase& m = stelo::MachineBase::current();
  if (uint32_t code = m.faults().check("win.WinMessageBox")) {
    stelo::setLastError(m, code == 1 ? uint32_t(PMERR_INVALID_PARAMETER) : code);
    m.log().add("win", "WinMessageBox refused");
    return MBID_ERROR;
  }
  if (!stelo::windowExists(m, parent) || (owner && !stelo::windowExists(m, owner))) {
    stelo::setLastError(m, PMERR_INVALID_PARAMETER);
    m.log().add("win", "WinMessageBox refused: no such window");
    return MBID_ERROR;
  }
  stelo::MessageBoxes& s = stelo::boxes(m);
  // Unscripted, as a user who agrees would; with a user at the screen, by
  // the user.
  ULONG answer = stelo::agreed(style);
  bool scripted = false;
  {
    std::lock_guard<std::mutex> g(s.lock);
    if (!s.answers.empty()) {
      answer = s.answers.front();
      s.answers.pop_front();
      scripted = true;
    }
  }
  // A scripted answer the box has no button for is not given (a program
  // would take it for a button it never showed): the box answers as if
  // unscripted, and the log says so.
  if (scripted && !stelo::answers(style, answer)) {
    const ULONG given = stelo::agreed(style);
    m.log().add("win", "WinMessageBox: scripted answer " + std::to_string(answer) +
                           " is no button of style " + std::to_string(style & 0x000F) +
                           ", answered " + std::to_string(given));
    answer = given;
    scripted = false;
  }
  if (stelo::WindowSystem* ws = m.findService<stelo::WindowSystem>();
      !scripted && ws && ws->userPresent()) {
    auto gate = ws->gate();
    answer = ws->askMessageBox(owner, text ? text : "", title ? title : "", style);
  }
  {
    std::lock_guard<std::mutex> g(s.lock);
    s.boxes.push_back({parent, owner, text ? text : "", title ? title : "", id, style, answer});
  }
  m.log().add("win", std::string("WinMessageBox \"") + (title ? title : "") + "\": " + (text ? text : ""));
  return answer;
}
