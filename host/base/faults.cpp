#include "host/base/faults.h"

namespace stelo {

void Faults::failAt(std::string name, uint32_t nthCall, uint32_t code, uint32_t times) {
  std::lock_guard g(lock_);
  uint32_t from = callsLocked(name) + nthCall;
  rules_.push_back({std::move(name), from, times == 0 ? 1 : times, code});
}

void Faults::failAlways(std::string name, uint32_t code) {
  std::lock_guard g(lock_);
  uint32_t from = callsLocked(name) + 1;
  rules_.push_back({std::move(name), from, 0, code});
}

uint32_t Faults::calls(std::string_view name) const {
  std::lock_guard g(lock_);
  return callsLocked(name);
}

uint32_t Faults::callsLocked(std::string_view name) const {
  for (auto& [n, c] : counts_)
    if (n == name) return c;
  return 0;
}

uint32_t Faults::check(std::string_view name) {
  std::lock_guard g(lock_);
  uint32_t* count = nullptr;
  for (auto& [n, c] : counts_)
    if (n == name) count = &c;
  if (!count) {
    counts_.emplace_back(std::string(name), 0);
    count = &counts_.back().second;
  }
  uint32_t call = ++*count;
  for (auto& r : rules_) {
    if (r.name != name) continue;
    if (call >= r.from && (r.times == 0 || call < r.from + r.times)) return r.code;
  }
  return 0;
}

void Faults::clear() {
  std::lock_guard g(lock_);
  rules_.clear();
  counts_.clear();
}

}  // namespace stelo
