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
};

class MessageTrace {
 public:
  bool on() const { return on_; }
  void start() { on_ = true; }
  void stop() { on_ = false; }
  void clear() { entries_.clear(); }
  const std::vector<TraceEntry>& entries() const { return entries_; }
  void add(const TraceEntry& e) { entries_.push_back(e); }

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
};

}  // namespace stelo
