// Verbs that look at the screen as the monitor shows it (device values
// turned into colours and the board's overlay keyed in), and at the
// clipboard's bitmap. Coordinates are the platform's screen coordinates,
// origin at the lower left.
#include <cstdio>
#include <string>
#include <vector>

#include "host/display/screen.h"
#include "host/gpi/gpihost.h"
#include "host/machine/scenario_verbs.h"
#include "host/win/winsys.h"

namespace stelo {

namespace {

// A coordinate or size word (decimal or 0x hexadecimal, a leading minus
// allowed).
bool coordinate(const std::string& text, int64_t& out) {
  // The sign is taken off here and only the digits go to parseNumber. The limit of 0x7FFFFFFF
  // applies to the magnitude, so both signs fit the int32_t the callers narrow to.
  bool negative = !text.empty() && text[0] == '-';
  uint64_t v = 0;
  if (!ScenarioPlayer::parseNumber(negative ? text.substr(1) : text, v) || v > 0x7FFFFFFF)
    return false;
  out = negative ? -int64_t(v) : int64_t(v);
  return true;
}

bool screenshot(VerbCall& c) {
  if (c.words.size() != 1 && c.words.size() != 5) return c.usage();
  // The words after the file name fill v as X, Y, W, H; with the file name alone the loop does not
  // run and v is not used.
  int64_t v[4] = {};
  for (size_t i = 1; i < c.words.size(); ++i)
    if (!coordinate(c.words[i], v[i - 1])) return c.usage();
  Screen& screen = c.machine().service<Screen>();
  Rect r = screen.bounds();
  if (c.words.size() == 5) {
    if (v[2] <= 0 || v[3] <= 0) return c.usage();
    // Right and top are exclusive edges: X 10 with W 5 spans 10 to 15 and is 5 pels wide.
    r = Rect{int32_t(v[0]), int32_t(v[1]), int32_t(v[0] + v[2]), int32_t(v[1] + v[3])};
  }
  // Clipping comes before the scan, so the size printed can be smaller than the one asked for: X
  // -10 with W 50 gives the pels from 0 to 40, a width of 40. Only a rectangle with nothing left
  // on the screen fails.
  r = r.intersect(screen.bounds());
  if (r.empty()) return c.fail("screenshot: the rectangle lies off the screen");
  std::vector<uint32_t> rgb = screen.scanOut(r);
  std::string png;
  if (!encodePng(rgb, uint32_t(r.width()), uint32_t(r.height()), png) ||
      !writeMachineFile(c.machine(), c.words[0], png))
    return c.fail("screenshot: cannot write " + c.words[0]);
  // The CRC is taken over the scanned colours and not over the PNG, so it does not depend on how
  // the file is compressed. The line is printed only once the file has been written.
  char line[80];
  std::snprintf(line, sizeof line, "screenshot %d %d crc32=%08X\n", r.width(), r.height(),
                rgbCrc32(rgb));
  c.out << line;
  return true;
}

bool pixel(VerbCall& c) {
  int64_t x = 0, y = 0;
  if (c.words.size() != 2 || !coordinate(c.words[0], x) || !coordinate(c.words[1], y))
    return c.usage();
  Screen& screen = c.machine().service<Screen>();
  // A point off the screen fails here, before the pel is read; there is no clipping as for a
  // screenshot.
  if (!screen.bounds().contains(int32_t(x), int32_t(y)))
    return c.fail("pixel: " + std::to_string(x) + " " + std::to_string(y) + " lies off the screen");
  char line[80];
  std::snprintf(line, sizeof line, "pixel %d %d %06X\n", int(x), int(y),
                screen.pixel(int32_t(x), int32_t(y)));
  c.out << line;
  return true;
}

bool clipboard(VerbCall& c) {
  if (c.words.size() != 2 || c.words[0] != "save") return c.usage();
  WindowSystem& ws = c.machine().service<WindowSystem>();
  // The gate is held to the end, because `item` points at the window system's own clipboard entry
  // and is used until the file has been built.
  auto gate = ws.gate();
  const WindowSystem::ClipItem* item = ws.clipboardItem(CF_BITMAP);
  int32_t cx = 0, cy = 0, bits = 0;
  // An absent item and a handle that yields no bitmap size get the same message. The size and
  // depth read here are those printed at the end.
  if (!item || !gpi::bitmapSize(HBITMAP(item->data), cx, cy, &bits))
    return c.fail("clipboard: it holds no bitmap");
  // The whole file is built in memory first, which gives the byte count for the output.
  std::string file = gpi::bitmapFile(HBITMAP(item->data));
  if (!writeMachineFile(c.machine(), c.words[1], file))
    return c.fail("clipboard: cannot write " + c.words[1]);
  c.out << "clipboard " << cx << " " << cy << " bits " << bits << " bytes " << file.size() << "\n";
  return true;
}

constexpr Verb kVerbs[] = {
    {"screenshot", "screenshot FILE.png [X Y W H]",
     "the screen as the monitor shows it (the board's overlay keyed in), or a rectangle of it "
     "clipped to the screen: `screenshot W H crc32=XXXXXXXX`, the CRC-32 of its R, G, B bytes, "
     "top row first",
     screenshot},
    {"pixel", "pixel X Y", "one pel as the monitor shows it: `pixel X Y RRGGBB`", pixel},
    {"clipboard", "clipboard save FILE.bmp",
     "writes the clipboard's bitmap as a bitmap file (the platform's 64-byte information header, "
     "its own depth and colours): `clipboard W H bits N bytes B`",
     clipboard},
};

}  // namespace

std::span<const Verb> screenVerbs() { return kVerbs; }

}  // namespace stelo
