// What crosses every simulated device and platform service is recorded here,
// so that tests assert behaviour at the boundary.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace stelo {

class Log {
 public:
  struct Entry {
    uint64_t timeUs;
    std::string source;  // "devhlp", "kernel", "port", "i2c", ...
    std::string text;
  };
  // Safe from any thread the system starts.
  void add(std::string_view source, std::string text);
  // The entries so far (read them when no other thread is adding).
  const std::vector<Entry>& entries() const { return entries_; }
  // The texts of one source, in order.
  std::vector<std::string> of(std::string_view source) const;
  // How many entries of a source begin with the prefix.
  size_t count(std::string_view source, std::string_view prefix = {}) const;
  void clear() {
    std::lock_guard g(lock_);
    entries_.clear();
  }
  void setTime(const uint64_t* now) { now_ = now; }

 private:
  mutable std::mutex lock_;
  std::vector<Entry> entries_;
  const uint64_t* now_ = nullptr;
};

// Faults on demand: a test names a service and the call (1 = the next one)
// that is to fail, and the code it returns.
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
