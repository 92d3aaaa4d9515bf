// The help instances and what they were asked, for host code and tests.
// The platform's calls are in platform/help.h.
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
  bool destroyed = false;
};
// The machine's help instances (a service the machine wires).
struct HelpInstances {
  std::vector<HelpInstanceRecord> instances;
};
const std::vector<HelpInstanceRecord>& helpInstances(MachineBase& m);
}  // namespace stelo
