/*
 * Turns station list text into stations and models a tuner that finds the one its divider lands
 * on. Bus bytes are sorted by their position in the transfer, which begin() restarts, into
 * divider, control and band. Lock and station are worked out afresh from the divider and the
 * broadcast list at each call, so a changed list shows at once.
 */
#include "host/hw/tuner.h"

#include <algorithm>
#include <charconv>
#include <filesystem>

#include "host/hw/videoclip.h"

namespace stelo {

std::vector<Station> Broadcast::defaultStations() {
  return {
      // UK, channels 23, 26, 30, 37, 40 and 43.
      {48725, 1, true},
      {51125, 2, true},
      {54325, 3, false},
      {59925, 4, true},
      {62325, 5, true},
      {64725, 6, false},
      // Western Europe, channels E5 and E10.
      {17525, 7, true},
      {21025, 8, false},
  };
}

bool parseStationList(const std::string& text, std::vector<Station>& out, std::string* error,
                      const std::string& searchDir) {
  std::vector<Station> list;
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  const char* p = text.data();
  const char* end = p + text.size();
  // Empty text is a valid list without stations, not an error.
  if (p == end) {
    out.clear();
    return true;
  }
  for (;;) {
    uint32_t f = 0;
    auto [next, ec] = std::from_chars(p, end, f);
    if (ec != std::errc() || next == p || f == 0) return fail("bad station list " + text);
    // Pictures are numbered from 1 in list order.
    Station st{f, uint16_t(list.size() + 1), true};
    p = next;
    if (p != end && *p == ':') {
      // The file name runs to the next comma, so it cannot contain one.
      const char* stop = std::find(p + 1, end, ',');
      std::string path(p + 1, stop);
      if (path.empty()) return fail("bad station list " + text);
      if (!searchDir.empty()) {
        std::error_code failed;
        const std::filesystem::path named(path), there = std::filesystem::path(searchDir) / path;
        // A relative name that exists as given wins over the one in searchDir.
        if (named.is_relative() && !std::filesystem::exists(named, failed) &&
            std::filesystem::exists(there, failed))
          path = there.string();
      }
      std::string why;
      st.feed = VideoClip::load(path, why);
      if (!st.feed) return fail(why);
      p = stop;
    }
    list.push_back(std::move(st));
    if (p == end) break;
    if (*p != ',') return fail("bad station list " + text);
    ++p;
  }
  // The only change to out for a non-empty list, made once every entry has parsed.
  out = std::move(list);
  return true;
}

void Tuner::reset() {
  state_ = {};
  pos_ = 0;
}

void Tuner::begin(bool) { pos_ = 0; }

bool Tuner::write(uint8_t byte) {
  // Bytes 0 and 2 each open a pair, and bit 7 says which kind. The divider changes only when its
  // low byte arrives. Bytes after the fourth are acknowledged but ignored.
  if (pos_ == 0 || pos_ == 2) {
    control_ = byte & 0x80;
    if (control_) state_.control = byte;
    else hi_ = byte;
  } else if (pos_ == 1 || pos_ == 3) {
    if (control_) {
      state_.band = byte;
    } else {
      state_.divider = uint16_t((hi_ << 8) | byte);
      ++state_.tunings;
    }
  }
  ++pos_;
  return true;
}

uint8_t Tuner::read() { return locked() ? STATUS_LOCK : 0; }

const Station* Tuner::station() const {
  // Until a divider has been written, nothing is received.
  if (!broadcast_ || state_.tunings == 0) return nullptr;
  for (const Station& s : broadcast_->stations) {
    uint32_t d = ((s.frequency + intermediateFrequency) * 16) / 100;
    // The smaller is taken from the larger because an unsigned difference would wrap. The first
    // station within range wins.
    uint32_t diff = d > state_.divider ? d - state_.divider : state_.divider - d;
    if (diff <= lockRange) return &s;
  }
  return nullptr;
}

}  // namespace stelo
