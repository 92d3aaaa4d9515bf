// Help libraries: the panels of a program's help, as the help compiler
// (tools/helpc) makes them from their source and the help manager reads
// them when it shows a panel.
//
// The library (little-endian bytes):
//   "STELOHLP"               8 bytes
//   u16 version              1
//   u16 panel count
//   then per panel, in the source's order:
//     u16 panel number (1..65535, each once), u16 title length,
//     u32 text length, the title's bytes, the text's bytes
// A text is the panel's lines joined by LF, without a last line end.
//
// The source (text, LF or CR LF line ends):
//   # a comment line
//   :panel NUMBER TITLE      starts a panel
//   any other line           the current panel's text (lines before the
//                            first panel other than blank ones are refused)
// Blank lines at the end of a panel's text are dropped.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace stelo {

struct HelpPanel {
  uint16_t number = 0;
  std::string title;
  std::string text;
};

struct HelpLibrary {
  std::vector<HelpPanel> panels;
  const HelpPanel* find(uint32_t number) const;
};

// The library's bytes.
std::string writeHelpLibrary(const HelpLibrary& library);
// false (error names the offset) for bytes that are no library.
bool readHelpLibrary(std::span<const uint8_t> bytes, HelpLibrary& out, std::string& error);
// false (error names the line) for a source that cannot be compiled.
bool compileHelpSource(std::string_view source, HelpLibrary& out, std::string& error);

}  // namespace stelo
