// Faults on demand: a test (or a scenario) names a service and the call
// (1 = the next one) that is to fail, and the code it returns. Every service
// that can fail asks check() with its fault name ("kernel.DosOpen",
// "win.WinMessageBox", ...) on each call.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace stelo {

class Faults {
 public:
  void failAt(std::string name, uint32_t nthCall, uint32_t code = 1, uint32_t times = 1);
  void failAlways(std::string name, uint32_t code = 1);
  // Counts a call of the named service; returns the code when it is to fail, else 0.
  uint32_t check(std::string_view name);
  uint32_t calls(std::string_view name) const;
  void clear();

 private:
  struct Rule {
    std::string name;
    uint32_t from;
    uint32_t times;  // 0 = always
    uint32_t code;
  };
  mutable std::mutex lock_;
  std::vector<Rule> rules_;
  std::vector<std::pair<std::string, uint32_t>> counts_;
  uint32_t callsLocked(std::string_view name) const;
};

}  // namespace stelo
