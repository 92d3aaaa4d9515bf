/*
 * Decides, call by call, whether a named service is to fail, and keeps enough to tell afterwards
 * which rules had no effect. Each name has a running call count, and a rule covers a range of that
 * count; check() advances the count and looks for a rule that covers it. The destructor passes
 * whatever problems() finds to the process-wide reporter. The helpers ending in Locked expect the
 * caller to hold lock_, which is not recursive.
 */
#include "host/base/faults.h"

#include <atomic>
#include <cstdio>

namespace stelo {

namespace {

void toStandardError(const std::string& problem) {
  std::fprintf(stderr, "stelo: %s\n", problem.c_str());
}

std::atomic<FaultReporter> gReporter{toStandardError};

}  // namespace

FaultReporter setFaultReporter(FaultReporter reporter) {
  return gReporter.exchange(reporter ? reporter : toStandardError);
}

Faults::~Faults() {
  for (const std::string& problem : problems()) gReporter.load()(problem);
}

void Faults::declare(std::span<const FaultPoint> points) {
  std::lock_guard g(lock_);
  // Only the address of the table entry is kept, so the table must outlive this object. Declaring
  // a name again replaces its point.
  for (const FaultPoint& p : points) nameLocked(p.name).point = &p;
}

const FaultPoint* Faults::find(std::string_view name) const {
  std::lock_guard g(lock_);
  auto it = names_.find(name);
  return it == names_.end() ? nullptr : it->second.point;
}

std::vector<FaultPoint> Faults::known() const {
  std::lock_guard g(lock_);
  std::vector<FaultPoint> out;
  for (auto& [name, n] : names_)
    if (n.point) out.push_back(*n.point);
  return out;
}

Faults::Name& Faults::nameLocked(std::string_view name) {
  auto it = names_.find(name);
  if (it == names_.end()) it = names_.emplace(std::string(name), Name{}).first;
  return it->second;
}

uint32_t Faults::callsLocked(std::string_view name) const {
  auto it = names_.find(name);
  return it == names_.end() ? 0 : it->second.calls;
}

void Faults::failAt(std::string name, uint32_t nthCall, uint32_t code, uint32_t times) {
  std::lock_guard g(lock_);
  // Turns a call counted from now into an absolute one: after 2 calls, nthCall 1 gives from = 3,
  // and with times 2 calls 3 and 4 fail.
  uint32_t from = callsLocked(name) + nthCall;
  // In a stored rule 0 means without end, so a times of 0 has to become 1 here.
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

uint32_t Faults::check(std::string_view name) {
  std::lock_guard g(lock_);
  Name& n = nameLocked(name);
  n.checked = true;
  uint32_t call = ++n.calls;
  for (auto& r : rules_) {
    if (r.name != name) continue;
    if (call >= r.from && (r.times == 0 || call < r.from + r.times)) {
      r.fired = true;
      // The earliest added rule that covers the call wins; a later one covering the same call is
      // not marked as fired by it.
      return r.code;
    }
  }
  return 0;
}

void Faults::clear() {
  std::lock_guard g(lock_);
  rules_.clear();
  // The entries stay, with their declared points and checked marks, so an undeclared name checked
  // before clear() is still reported.
  for (auto& [name, n] : names_) n.calls = 0;
}

std::vector<Faults::Pending> Faults::pending() const {
  std::lock_guard g(lock_);
  std::vector<Pending> out;
  for (auto& r : rules_) {
    if (r.fired) continue;
    auto it = names_.find(r.name);
    bool known = it != names_.end() && it->second.point;
    out.push_back({r.name, r.from, callsLocked(r.name), known});
  }
  return out;
}

std::vector<std::string> Faults::problems() const {
  std::vector<std::string> out;
  for (const Pending& p : pending()) {
    if (!p.known)
      out.push_back("fault rule " + p.name + " never fired: no service honours that name");
    else
      out.push_back("fault rule " + p.name + " at call " + std::to_string(p.atCall) +
                    " never fired (the service was called " + std::to_string(p.calls) + " times)");
  }
  // Taken only now because pending() locks for itself; holding it across that call would deadlock.
  std::lock_guard g(lock_);
  for (auto& [name, n] : names_)
    if (n.checked && !n.point)
      out.push_back("fault name " + name + " is checked by a service but declared by none");
  return out;
}

}  // namespace stelo
