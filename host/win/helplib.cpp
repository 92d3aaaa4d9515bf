// Help libraries (see helplib.h).
#include "host/win/helplib.h"

#include <charconv>

#include "stelo/bytes.h"

namespace stelo {
namespace {

constexpr std::string_view kMagic = "STELOHLP";
constexpr uint16_t kVersion = 1;

// Blanks and tabs go from both ends, a CR only from the tail. The result is a view into the same
// characters, so it stays good only as long as they do.
std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

// compileHelpSource ends each text line it stores with LF; this takes off the last one and the
// empty lines before it, so "a\n\n\n" becomes "a".
void endPanel(HelpPanel& p) {
  while (!p.text.empty() && (p.text.back() == '\n')) p.text.pop_back();
}

}  // namespace

// The number is 32 bits wide so that one above 65535 finds nothing instead of being cut down to a
// panel's number. The pointer goes into the panels vector and is lost when that changes.
const HelpPanel* HelpLibrary::find(uint32_t number) const {
  for (const HelpPanel& p : panels)
    if (p.number == number) return &p;
  return nullptr;
}

std::string writeHelpLibrary(const HelpLibrary& library) {
  ByteBuffer b;
  b.bytes(kMagic);
  b.u16(kVersion);
  // The count and the title lengths have 16 bits here. compileHelpSource refuses titles over 65535
  // bytes and panel numbers outside 1 to 65535 or given twice, so what it makes fits.
  b.u16(uint16_t(library.panels.size()));
  for (const HelpPanel& p : library.panels) {
    b.u16(p.number);
    b.u16(uint16_t(p.title.size()));
    b.u32(uint32_t(p.text.size()));
    b.bytes(p.title);
    b.bytes(p.text);
  }
  return b.release();
}

// The panels gather in a local library that is moved to out only at the end, so a failed read
// leaves out as it was.
bool readHelpLibrary(std::span<const uint8_t> bytes, HelpLibrary& out, std::string& error) {
  ByteReader r(bytes);
  std::string magic;
  uint16_t version = 0, count = 0;
  if (!r.bytes(kMagic.size(), magic) || magic != kMagic) {
    error = "no help library (no \"STELOHLP\" at offset 0)";
    return false;
  }
  if (!r.u16(version) || version != kVersion) {
    error = "help library version " + std::to_string(version) + " at offset 8, not 1";
    return false;
  }
  if (!r.u16(count)) {
    error = "help library ends at offset " + std::to_string(r.failedAt());
    return false;
  }
  HelpLibrary lib;
  for (uint16_t i = 0; i < count; ++i) {
    HelpPanel p;
    uint16_t titleLength = 0;
    uint32_t textLength = 0;
    // The order of the reads is the layout: both lengths stand before the title's bytes.
    if (!r.u16(p.number) || !r.u16(titleLength) || !r.u32(textLength) ||
        !r.bytes(titleLength, p.title) || !r.bytes(textLength, p.text)) {
      error = "panel " + std::to_string(i) + " does not fit: the library ends at offset " +
              std::to_string(r.failedAt());
      return false;
    }
    lib.panels.push_back(std::move(p));
  }
  out = std::move(lib);
  return true;
}

bool compileHelpSource(std::string_view source, HelpLibrary& out, std::string& error) {
  HelpLibrary lib;
  size_t lineNumber = 0;
  while (!source.empty()) {
    const size_t end = source.find('\n');
    std::string_view line = source.substr(0, end);
    // The line end goes with its line; a last line without one takes all that remains, which ends
    // the loop.
    source.remove_prefix(end == std::string_view::npos ? source.size() : end + 1);
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Comment lines are counted before they are skipped, so errors name the source's own line
    // numbers.
    if (line.starts_with("#")) continue;
    const std::string where = "line " + std::to_string(lineNumber) + ": ";
    if (line.starts_with(":panel")) {
      std::string_view rest = trimmed(line.substr(6));
      unsigned number = 0;
      // Parsing stops at the first character that is no digit, and the title is taken from there:
      // " 12 Copying" gives 12 and "Copying". A number too large for unsigned is reported through
      // ec.
      auto [next, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), number);
      if (ec != std::errc() || number == 0 || number > 0xFFFF) {
        error = where + "a panel needs a number from 1 to 65535";
        return false;
      }
      if (lib.find(number)) {
        error = where + "panel " + std::to_string(number) + " is there already";
        return false;
      }
      const std::string_view title = trimmed(rest.substr(size_t(next - rest.data())));
      if (title.empty() || title.size() > 0xFFFF) {
        error = where + "panel " + std::to_string(number) + " needs a title";
        return false;
      }
      if (!lib.panels.empty()) endPanel(lib.panels.back());
      lib.panels.push_back({uint16_t(number), std::string(title), {}});
      continue;
    }
    if (lib.panels.empty()) {
      if (trimmed(line).empty()) continue;
      error = where + "text before the first panel";
      return false;
    }
    std::string& text = lib.panels.back().text;
    // Blank lines before a panel's first text are dropped; later ones are kept, as they may
    // separate paragraphs.
    if (text.empty() && trimmed(line).empty()) continue;
    text += std::string(line) + "\n";
  }
  if (!lib.panels.empty()) endPanel(lib.panels.back());
  if (lib.panels.size() > 0xFFFF) {
    error = "more than 65535 panels";
    return false;
  }
  out = std::move(lib);
  return true;
}

}  // namespace stelo
