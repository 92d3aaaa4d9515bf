// User input on a page's controls as the window system takes it (clicks at
// screen points), and the board's requests of one function.
#pragma once
#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <string>
#include <vector>

#include "host/vcai/requests.h"
#include "notebook/tests/page_fixture.h"
#include "platform/vca.h"
#include "platform/vcai.h"
#include "platform/winctl.h"
#include "stelo/bytes.h"

namespace nbtest {

inline POINTL centreOf(PageFixture& f, HWND window) {
  const stelo::Rect r = f.ws().screenRect(window);
  return {(r.left + r.right) / 2, (r.bottom + r.top) / 2};
}

// A button-1 click at a screen point, later than the double-click time
// after the one before.
inline void clickAt(PageFixture& f, POINTL at) {
  f.ws().advance(1000);
  f.ws().click(at, 1);
  f.settle();
}

// A click at the centre of a control of the page.
inline void clickOn(PageFixture& f, nb::PageSlot slot, uint32_t id) {
  clickAt(f, centreOf(f, f.control(slot, id)));
}

// The arm of a slider, in increments of its primary scale.
inline LONG armOf(PageFixture& f, nb::PageSlot slot, uint32_t id) {
  return LONG(uint32_t(f.send(f.control(slot, id), SLM_QUERYSLIDERINFO,
                              MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE))) &
              0xFFFF);
}

// Moves a slider's arm to a position as the user does: the arm is put one
// increment short of it, then a click on the shaft beyond the arm moves it
// the last increment (and notifies the page).
inline void moveSlider(PageFixture& f, nb::PageSlot slot, uint32_t id, LONG position) {
  const HWND slider = f.control(slot, id);
  const LONG from = position == 0 ? 1 : position - 1;
  f.send(slider, SLM_SETSLIDERINFO, MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE),
         MPFROMLONG(from));
  const stelo::Rect r = f.ws().screenRect(slider);
  clickAt(f, {position == 0 ? r.left + 1 : r.right - 2, (r.bottom + r.top) / 2});
}

// The board's requests of one function since the fixture's mark.
inline std::vector<stelo::Kernel::IoctlRecord> requests(PageFixture& f, uint8_t function) {
  std::vector<stelo::Kernel::IoctlRecord> out;
  for (auto& r : f.boardIoctls())
    if (r.function == function) out.push_back(r);
  return out;
}

// What the pages sent through the interface library since markSent: the
// packets as they left (the driver answers in place, so the IOCtl's packets
// after the call hold its replies).
inline void markSent(PageFixture& f) {
  f.onThread([&] { stelo::vcaiClearRequests(f.m()); });
}
inline std::vector<std::vector<uint8_t>> sent(PageFixture& f, uint8_t function) {
  std::vector<std::vector<uint8_t>> out;
  f.onThread([&] {
    for (auto& r : stelo::vcaiRequests(f.m()))
      if (r.function == function) out.push_back(r.dataSent);
  });
  return out;
}
// The audio blocks among them (function 0x79 with the block's tag).
inline std::vector<std::vector<uint8_t>> audioBlocks(PageFixture& f) {
  std::vector<std::vector<uint8_t>> out;
  for (auto& d : sent(f, VCA_FN_AUDIO))
    if (d.size() >= VCA_AUDIO_BLOCK_SIZE && stelo::get32(d.data() + VCA_AB_TAG) == VCA_AUDIO_TAG)
      out.push_back(d);
  return out;
}

// A horizontal scroll bar's gesture as the bar tells its owner: the command
// (with the thumb's position for SB_SLIDERTRACK and SB_SLIDERPOSITION), then
// SB_ENDSCROLL, which ends every gesture.
inline void scroll(PageFixture& f, nb::PageSlot slot, uint32_t bar, USHORT command,
                   SHORT position = 0) {
  const HWND page = f.page(slot);
  f.send(page, WM_HSCROLL, MPFROMSHORT(bar), MPFROM2SHORT(position, command));
  f.send(page, WM_HSCROLL, MPFROMSHORT(bar), MPFROM2SHORT(position, SB_ENDSCROLL));
  f.settle();
}

// A click on a horizontal scroll bar's left or right arrow.
inline void clickArrow(PageFixture& f, nb::PageSlot slot, uint32_t bar, bool right) {
  const stelo::Rect r = f.ws().screenRect(f.control(slot, bar));
  clickAt(f, {right ? r.right - 2 : r.left + 1, (r.bottom + r.top) / 2});
}

// The thumb of a horizontal scroll bar at its first position dragged to the
// right by the pels given, one pointer move each, then released.
inline void dragThumbFromStart(PageFixture& f, nb::PageSlot slot, uint32_t bar,
                               std::initializer_list<LONG> moves) {
  const stelo::Rect r = f.ws().screenRect(f.control(slot, bar));
  const LONG cx = r.right - r.left, cy = r.top - r.bottom;
  const LONG arrow = std::min(cy, cx / 3);
  const POINTL at{r.left + arrow + 2, (r.bottom + r.top) / 2};  // on the thumb
  f.ws().advance(1000);
  f.ws().mouseMove(at);
  f.ws().mouseButton(1, true, at);
  f.settle();
  for (LONG dx : moves) {
    f.ws().mouseMove({at.x + dx, at.y});
    f.settle();
  }
  f.ws().mouseButton(1, false, {at.x + *(moves.end() - 1), at.y});
  f.settle();
}

// The thumb position of a scroll bar.
inline SHORT thumbOf(PageFixture& f, nb::PageSlot slot, uint32_t bar) {
  return SHORT(SHORT1FROMMR(f.send(f.control(slot, bar), SBM_QUERYPOS)));
}

// Typing into an entry field as the user does: a click into it, End, the
// old text struck out with Backspace, then the new text a character at a
// time (each keystroke notifies the page).
inline void typeInto(PageFixture& f, nb::PageSlot slot, uint32_t id, const std::string& text) {
  const HWND field = f.control(slot, id);
  clickAt(f, centreOf(f, field));
  f.ws().keyStroke(KC_VIRTUALKEY, 0, VK_END);
  f.settle();
  for (LONG n = WinQueryWindowTextLength(field); n > 0; --n) {
    f.ws().keyStroke(KC_VIRTUALKEY, 0, VK_BACKSPACE);
    f.settle();
  }
  for (char ch : text) {
    f.ws().keyStroke(KC_CHAR, USHORT(static_cast<unsigned char>(ch)), 0);
    f.settle();
  }
}

// The driver initialisation file the notebook saves to ("solst 1.INI").
inline std::string iniPathOf(PageFixture& f) {
  std::string word = std::string(f.board().module).substr(0, 5);
  for (char& ch : word) ch = char(std::tolower(static_cast<unsigned char>(ch)));
  return f.mmbase() + "\\" + word + " 1.INI";
}

}  // namespace nbtest
