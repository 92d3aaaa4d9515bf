// The help instances and what they were asked, for host code and tests.
// The platform's calls are in platform/help.h.
//
// A panel is shown from the instance's help library (host/win/helplib.h),
// read when the panel is asked for: in the instance's help window, a frame
// titled with the instance's title whose client shows the panel's title and
// text. A library that is missing or damaged fails the display
// (HMERR_LOAD_LIBRARY), a panel it lacks too (HMERR_NO_PANEL); neither
// fails the instance's creation. The index lists the library's panels by
// title; the panel on using help is the help manager's own, shown whatever
// the library.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "platform/help.h"

namespace stelo {
class MachineBase;
struct HelpInstanceRecord {
  HWND handle = 0;
  HAB hab = 0;
  std::string library, title;
  ULONG helpTable = 0;
  HMODULE tableModule = 0;
  HWND associated = 0;
  std::vector<std::pair<ULONG, HMODULE>> tablesLoaded;  // (table id, module)
  std::vector<ULONG> panelsShown;
  int indexShown = 0, usingHelpShown = 0;  // help-index and using-help requests answered
  HWND window = 0;                         // the help window, once a panel was shown
  std::string shownTitle, shownText;       // the panel it shows
  bool destroyed = false;
};
// The machine's help instances (a service the machine wires).
struct HelpInstances {
  std::vector<HelpInstanceRecord> instances;
};
const std::vector<HelpInstanceRecord>& helpInstances(MachineBase& m);
}  // namespace stelo
