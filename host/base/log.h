// What crosses every simulated device and platform service is recorded here,
// so that tests assert behaviour at the boundary.
#pragma once
#include <atomic>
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
  // Safe from any thread the system starts. Dropped while not recording.
  void add(std::string_view source, std::string text);
  // Every machine records from its start (tests and scenarios read the log);
  // a speed measurement turns it off.
  void setRecording(bool on) { recording_ = on; }
  bool recording() const { return recording_; }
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
  void setTime(const std::atomic<uint64_t>* now) { now_ = now; }

 private:
  mutable std::mutex lock_;
  std::vector<Entry> entries_;
  const std::atomic<uint64_t>* now_ = nullptr;
  std::atomic<bool> recording_{true};
};

}  // namespace stelo
