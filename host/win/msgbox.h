// What the message boxes showed and the answers they are to give, for host
// code and tests. The platform's call is in platform/msgbox.h.
#pragma once
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/msgbox.h"

namespace stelo {
class MachineBase;
struct MessageBoxRecord {
  HWND parent, owner;
  std::string text, title;
  ULONG id, style;
  ULONG answer;
};
// The boxes shown and the answers to give (a service the machine wires).
struct MessageBoxes {
  std::mutex lock;
  std::vector<MessageBoxRecord> boxes;
  std::deque<ULONG> answers;
};
const std::vector<MessageBoxRecord>& messageBoxes(MachineBase& m);
void clearMessageBoxes(MachineBase& m);
// The answer of the next box (answers queue up in order).
void scriptMessageBoxAnswer(MachineBase& m, ULONG answer);
}  // namespace stelo
