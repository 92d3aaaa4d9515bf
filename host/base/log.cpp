/*
 * Appends timed entries under one lock and answers queries by scanning them in the order added,
 * returning copies that outlive a clear.
 */
#include "host/base/log.h"

namespace stelo {

void Log::add(std::string_view source, std::string text) {
  if (!recording_) return;
  std::lock_guard g(lock_);
  // Without a clock set, the entry's time is 0.
  entries_.push_back({now_ ? now_->load() : 0, std::string(source), std::move(text)});
}

std::vector<std::string> Log::of(std::string_view source) const {
  std::lock_guard g(lock_);
  std::vector<std::string> out;
  for (auto& e : entries_)
    if (e.source == source) out.push_back(e.text);
  return out;
}

size_t Log::count(std::string_view source, std::string_view prefix) const {
  std::lock_guard g(lock_);
  size_t n = 0;
  // An empty prefix matches every text of the source.
  for (auto& e : entries_)
    if (e.source == source && std::string_view(e.text).substr(0, prefix.size()) == prefix) ++n;
  return n;
}

}  // namespace stelo
