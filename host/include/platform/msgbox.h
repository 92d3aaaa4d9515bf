// Message boxes. A box is recorded (parent, owner, text, title, id, style)
// and answered: with the next scripted answer when the box has a button for
// it, else by the user at the screen (the desktop viewer), else at once as a
// user who agrees would (OK, or Yes for a yes/no box). "win.WinMessageBox"
// fails a box on demand.
#pragma once
#include <cstdint>

#include "platform/window.h"

#ifdef __cplusplus
extern "C" {
#endif

// Styles: buttons in the low nibble, icons above.
enum {
  MB_OK = 0x0000,
  MB_OKCANCEL = 0x0001,
  MB_YESNO = 0x0004,
  MB_QUERY = 0x0010,
  MB_WARNING = 0x0020,
  MB_INFORMATION = 0x0030,
  MB_CRITICAL = 0x0040,
  MB_MOVEABLE = 0x4000,
};
// Answers.
enum { MBID_OK = 1, MBID_CANCEL = 2, MBID_YES = 6, MBID_NO = 7, MBID_ERROR = 0xFFFF };

ULONG WinMessageBox(HWND parent, HWND owner, PCSZ text, PCSZ title, ULONG id, ULONG style);

#ifdef __cplusplus
}
#endif
