// The scripted file dialog.
#include <cstring>

#include "host/base/machine_base.h"
#include "host/win/winsys.h"

namespace stelo {

// Runs a file dialog without drawing one. The name comes from the next scripted answer, else from
// askFileName if a user is present, else the initial name is accepted. An empty scripted answer
// cancels. The outcome goes into lReturn, the name into szFullFile only on OK, and each run past
// the opening checks is recorded and logged.
bool WindowSystem::runFileDialog(HWND parent, HWND owner, FILEDLG* fd) {
  if (!fd || fd->cbSize != sizeof(FILEDLG) || (parent && !find(parent)) ||
      (owner && !find(owner))) {
    fail(PMERR_INVALID_PARAMETER);
    m_.log().add("win", "WinFileDlg refused: bad record or window");
    return false;
  }
  FileDialogRecord r;
  r.parent = parent;
  r.owner = owner;
  r.flags = fd->fl;
  r.title = fd->pszTitle ? fd->pszTitle : "";
  // The field may be full and lack a terminator, so the read is bounded.
  r.initial = std::string(fd->szFullFile, strnlen(fd->szFullFile, sizeof fd->szFullFile));
  std::string answer = r.initial;
  bool ok = true;
  if (!fileAnswers_.empty()) {
    answer = fileAnswers_.front();
    fileAnswers_.pop_front();
    ok = !answer.empty();
  } else if (userPresent_) {
    std::optional<std::string> name = askFileName(owner, r.title, r.initial);
    ok = name.has_value();
    answer = name.value_or(std::string());
  }
  fd->lSRC = 0;
  // Equal length is refused too, because the terminator needs a byte.
  if (ok && answer.size() >= sizeof fd->szFullFile) {
    // A name that does not fit the record is not cut into another file's name.
    m_.log().add("win", "WinFileDlg: the answer does not fit the record; cancelled");
    ok = false;
  }
  fd->lReturn = ok ? LONG(DID_OK) : LONG(DID_CANCEL);
  if (ok) {
    std::memcpy(fd->szFullFile, answer.data(), answer.size());
    fd->szFullFile[answer.size()] = 0;
  }
  r.answer = ok ? answer : std::string();
  r.result = fd->lReturn;
  fileDialogs_.push_back(r);
  m_.log().add("win",
               "WinFileDlg \"" + r.title + "\" " + r.initial + " -> " + (ok ? answer : "cancel"));
  // True means the dialog ran, even if cancelled.
  return true;
}

}  // namespace stelo

extern "C" HWND WinFileDlg(HWND parent, HWND owner, FILEDLG* dialog) {
  stelo::WindowSystem& ws = stelo::windowSystem();
  auto g = ws.gate();
  return ws.runFileDialog(parent, owner, dialog) ? HWND(HWND_DESKTOP) : 0;
}
