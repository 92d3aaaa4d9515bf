// Faults on demand: a test (or a scenario) names a service and the call
// (1 = the next one) that is to fail, and the code it returns. Every service
// that can fail asks check() with its fault name ("kernel.DosOpen",
// "win.WinMessageBox", ...) on each call.
//
// The names are known: each area lists the names its services honour in a
// table of FaultPoints (host/AREA/fault_points.h), and the machine declares
// them when it is wired. A rule that never fired (its name misspelt, or its
// call never made) is a test that passes for the wrong reason, so when the
// machine ends each such rule is reported, as is a name a service checks
// but no table declares; a test program turns each report into a failure.
#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace stelo {

// A fault name a service honours.
struct FaultPoint {
  std::string_view name;    // the area, a dot, the call: "kernel.DosOpen"
  uint32_t code;            // the usual error a failing call gives
  std::string_view effect;  // what a failing call does, for people
};

// Where the problems of a machine's faults go when it ends, one line each.
// By default each is written to standard error; a test program sets one that
// fails the running test. Null restores the default. Returns the reporter
// it replaces. Safe from any thread.
using FaultReporter = void (*)(const std::string& problem);
FaultReporter setFaultReporter(FaultReporter reporter);

class Faults {
 public:
  Faults() = default;
  // Reports problems().
  ~Faults();
  Faults(const Faults&) = delete;
  Faults& operator=(const Faults&) = delete;

  // The names an area's services honour.
  void declare(std::span<const FaultPoint> points);
  // The declared point of a name, or null.
  const FaultPoint* find(std::string_view name) const;
  // Every declared point, by name.
  std::vector<FaultPoint> known() const;

  // The nthCall-th call of the service from now (1: the next) fails with
  // code, and the `times - 1` calls after it (times 0 counts as 1).
  void failAt(std::string name, uint32_t nthCall, uint32_t code = 1, uint32_t times = 1);
  // Every call from the next one on fails with code.
  void failAlways(std::string name, uint32_t code = 1);
  // Counts a call of the named service; returns the code when it is to fail, else 0.
  uint32_t check(std::string_view name);
  uint32_t calls(std::string_view name) const;
  // Forgets every rule, fired or not, and every count.
  void clear();

  // A rule that has not fired yet.
  struct Pending {
    std::string name;
    uint32_t atCall;  // the call it fails, counted from the machine's start (or clear())
    uint32_t calls;   // the calls the service has had
    bool known;       // the name is declared
  };
  std::vector<Pending> pending() const;
  // What ~Faults() reports if nothing changes: each pending rule, and each
  // name a service checked that no table declares.
  std::vector<std::string> problems() const;

 private:
  struct Rule {
    std::string name;
    uint32_t from;
    uint32_t times;  // 0 = always
    uint32_t code;
    bool fired = false;
  };
  struct Name {
    uint32_t calls = 0;
    const FaultPoint* point = nullptr;
    bool checked = false;
  };
  mutable std::mutex lock_;
  std::vector<Rule> rules_;
  std::map<std::string, Name, std::less<>> names_;
  Name& nameLocked(std::string_view name);
  uint32_t callsLocked(std::string_view name) const;
};

}  // namespace stelo
