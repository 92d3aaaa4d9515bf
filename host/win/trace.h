// The message trace: while a test or scenario asks for it, every message a
// window receives (sent or dispatched) and every post is recorded as a
// structured entry. With the trace off, recording costs one test of a flag
// and builds nothing.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/window.h"

namespace stelo {

struct TraceEntry {
  enum class Kind : uint8_t { Send, Dispatch, Post };
  Kind kind;
  uint16_t depth;  // sends nested inside the delivery of another message
  TID tid;         // the thread it was delivered (or posted) on
  uint64_t timeUs;
  HWND hwnd;
  ULONG msg;
  MPARAM mp1, mp2;
  // WM_ADJUSTWINDOWPOS and WM_WINDOWPOSCHANGED as the window manager sends
  // them: a copy of the SWP mp1 points to (for WM_WINDOWPOSCHANGED the new
  // position, the first of the pair), as the window received it.
  bool hasSwp = false;
  SWP swp{};
};

class MessageTrace {
 public:
  bool on() const { return on_; }
  void start() { on_ = true; }
  void stop() { on_ = false; }
  void clear() { entries_.clear(); }
  const std::vector<TraceEntry>& entries() const { return entries_; }
  void add(const TraceEntry& e);

  // The window manager's own position records while it sends them (they
  // live only as long as the send): add() copies the one an entry's mp1
  // points to.
  void sendingWindowPos(const SWP* swp) { windowPos_.push_back(swp); }
  void sentWindowPos(const SWP* swp);

  // Messages delivered to hwnd (sent or dispatched), in order.
  std::vector<ULONG> receivedBy(HWND hwnd) const;
  // Delivered entries of the given messages, to any window, in order.
  std::vector<TraceEntry> delivered(const std::vector<ULONG>& messages) const;

  // "WM_PAINT", or "0x1234" for a number without a name.
  static std::string messageName(ULONG msg);
  static std::string format(const TraceEntry& e);

  uint16_t depth = 0;

 private:
  bool on_ = false;
  std::vector<TraceEntry> entries_;
  std::vector<const SWP*> windowPos_;
};

}  // namespace stelo
