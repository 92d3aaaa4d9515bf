// The built-in controls at the message boundary: what their owner hears
// and when (rules R12 to R21).
#include <cstring>
#include <string>
#include <vector>

#include "fixture.h"

namespace wintest {
namespace {

// Fixture that puts one control at a time, or a few, under a shown owner window and records what
// reaches that owner. A test makes its controls with control(), drives them by messages or by
// simulated input on ws, and compares the recorded vectors. The records pile up until clear(), so
// a test clears them before the step it wants to judge.
class Controls : public WinTest {
 protected:
  // The frame and its client window. The client is both parent and owner of the controls, so their
  // notifications arrive at its hook.
  HWND f = 0, owner = 0;
  struct Note {
    USHORT id, code;
    MPARAM data;
    // Leaves data out: an expected Note{202, BN_CLICKED, 0} matches whatever mp2 came with it.
    // Tests that care about data read the field themselves.
    bool operator==(const Note& o) const { return id == o.id && code == o.code; }
  };
  std::vector<Note> notes;                         // WM_CONTROL the owner heard
  std::vector<USHORT> commands;                    // WM_COMMAND ids
  std::vector<std::pair<USHORT, USHORT>> scrolls;  // WM_HSCROLL/VSCROLL (position, command)
  // Called while the control's WM_CONTROL is still being handled, after the note is recorded, so a
  // test can query the state the control has at that very moment.
  std::function<void(const Note&)> onNote;

  void SetUp() override {
    ULONG flags = FCF_TITLEBAR | FCF_SIZEBORDER;
    f = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, "TestWindow", "Controls", 0, 0, 1, &owner);
    WinSetWindowPos(f, HWND_TOP, 50, 50, 600, 500, SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_ACTIVATE);
    // Installed only after the window exists, so its creation messages are not recorded. Recording
    // changes nothing for the window: every message still goes on to WinDefWindowProc.
    hooks()[owner] = [this](HWND h, ULONG msg, MPARAM mp1, MPARAM mp2) -> MRESULT {
      if (msg == WM_CONTROL) {
        // WM_CONTROL carries the control's id in the low word of mp1 and the notification code in
        // the high word; the meaning of mp2 depends on the code.
        Note n{SHORT1FROMMP(mp1), SHORT2FROMMP(mp1), mp2};
        notes.push_back(n);
        if (onNote) onNote(n);
      }
      if (msg == WM_COMMAND) commands.push_back(SHORT1FROMMP(mp1));
      if (msg == WM_HSCROLL || msg == WM_VSCROLL)
        scrolls.emplace_back(SHORT1FROMMP(mp2), SHORT2FROMMP(mp2));
      return WinDefWindowProc(h, msg, mp1, mp2);
    };
    ws.settle();
  }
  HWND control(const char* cls, ULONG style, LONG x, LONG y, LONG cx, LONG cy, ULONG id,
               PVOID ctl = nullptr, const char* text = "") {
    // HWND_BOTTOM puts each new control below its earlier siblings, so the order of creation is
    // the order from top to bottom. The radio button groups and the drop-down lying over a button
    // both depend on this.
    HWND h = WinCreateWindow(owner, cls, text, WS_VISIBLE | style, x, y, cx, cy, owner, HWND_BOTTOM,
                             id, ctl, nullptr);
    EXPECT_NE(h, 0u) << cls;
    return h;
  }
  void clear() {
    notes.clear();
    commands.clear();
    scrolls.clear();
  }
  // Takes a point in h's own coordinates, with y growing upward from the bottom edge. The click
  // goes to the desktop point, so whichever window is on top there gets it, not necessarily h.
  void clickAt(HWND h, LONG x, LONG y) {
    POINTL p{x, y};
    WinMapWindowPoints(h, HWND_DESKTOP, &p, 1);
    ws.advance(1000);  // never a double click
    ws.click(p, 1);
    ws.settle();
  }
  // What the control of that id told, leaving out its focus notifications.
  std::vector<Note> only(USHORT id) const {
    std::vector<Note> out;
    for (const Note& n : notes) {
      if (n.id != id) continue;
      // Codes are plain numbers that control classes reuse with other meanings, so each pair of
      // focus codes is dropped only for the id of the control that sends it. A test that gives
      // such a control another id gets its focus notes too.
      const bool focus = (n.code == EN_SETFOCUS || n.code == EN_KILLFOCUS) && id == 305;
      const bool listFocus = (n.code == LN_SETFOCUS || n.code == LN_KILLFOCUS) && id == 6100;
      const bool sliderFocus = (n.code == SLN_SETFOCUS || n.code == SLN_KILLFOCUS) && id == 2001;
      if (!focus && !listFocus && !sliderFocus) out.push_back(n);
    }
    return out;
  }
};

TEST_F(Controls, R12_NotebookPagesTurnAsTheSetupProgramAndTheShellExpect) {
  HWND book = control(WC_NOTEBOOK, 0, 0, 0, 560, 440, 100);
  ULONG major = ULONG(
      WinSendMsg(book, BKM_INSERTPAGE, 0, MPFROM2SHORT(BKA_MAJOR | BKA_AUTOPAGESIZE, BKA_LAST)));
  ULONG minor =
      ULONG(WinSendMsg(book, BKM_INSERTPAGE, 0,
                       MPFROM2SHORT(BKA_MINOR | BKA_STATUSTEXTON | BKA_AUTOPAGESIZE, BKA_LAST)));
  EXPECT_NE(major, 0u);
  EXPECT_NE(minor, 0u);
  EXPECT_NE(major, minor);
  // Both pages are loaded from the same template, so each has its own controls 301 and 302.
  HWND p1 = WinLoadSecondaryWindow(book, book, WinDefSecondaryWindowProc, module(), 300, nullptr);
  HWND p2 = WinLoadSecondaryWindow(book, book, WinDefSecondaryWindowProc, module(), 300, nullptr);
  EXPECT_TRUE(WinSendMsg(book, BKM_SETPAGEWINDOWHWND, MPFROMLONG(major), MPFROMHWND(p1)));
  EXPECT_TRUE(WinSendMsg(book, BKM_SETPAGEWINDOWHWND, MPFROMLONG(minor), MPFROMHWND(p2)));
  WinSendMsg(book, BKM_SETTABTEXT, MPFROMLONG(major), MPFROMP("~Setup"));
  WinSendMsg(book, BKM_SETSTATUSLINETEXT, MPFROMLONG(minor), MPFROMP("Page 2 of 2"));
  char text[32] = {};
  // BOOKTEXT names the buffer and its size; the same one serves both queries, the second
  // overwriting the first. The tilde that marks the mnemonic comes back as part of the tab text.
  BOOKTEXT bt{text, sizeof text};
  WinSendMsg(book, BKM_QUERYTABTEXT, MPFROMLONG(major), MPFROMP(&bt));
  EXPECT_STREQ(text, "~Setup");
  WinSendMsg(book, BKM_QUERYSTATUSLINETEXT, MPFROMLONG(minor), MPFROMP(&bt));
  EXPECT_STREQ(text, "Page 2 of 2");
  // The first page is on top, sized to the page area; the other hidden.
  EXPECT_EQ(ULONG(WinSendMsg(book, BKM_QUERYPAGEID, 0, MPFROM2SHORT(BKA_TOP, BKA_MAJOR))), major);
  EXPECT_TRUE(WinIsWindowVisible(p1));
  EXPECT_FALSE(WinIsWindowVisible(p2));
  RECTL area{0, 0, 560, 440};
  // Works in place: with TRUE the notebook's rectangle in area is replaced by that of its page
  // window, which p1 must fill exactly.
  WinSendMsg(book, BKM_CALCPAGERECT, MPFROMP(&area), MPFROMSHORT(TRUE));
  SWP pos;
  WinQueryWindowPos(p1, &pos);
  EXPECT_EQ((std::vector<LONG>{pos.x, pos.y, pos.cx, pos.cy}),
            (std::vector<LONG>{area.xLeft, area.yBottom, area.xRight - area.xLeft,
                               area.yTop - area.yBottom}));
  // Focus is put inside the first page so that the turn has to take it away. It goes to 302 on
  // purpose: after the turn focus is expected on 301 of the new page, not on the counterpart of
  // the old one.
  WinSetFocus(HWND_DESKTOP, WinWindowFromID(p1, 302));
  ws.pump();
  // The turn.
  traceOn();
  clear();
  ASSERT_TRUE(WinSendMsg(book, BKM_TURNTOPAGE, MPFROMLONG(minor), 0));
  ws.pump();
  EXPECT_FALSE(WinIsWindowVisible(p1));
  EXPECT_TRUE(WinIsWindowVisible(p2));
  EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), WinWindowFromID(p2, 301));
  ASSERT_EQ(only(100).size(), 1u);
  EXPECT_EQ(only(100)[0].code, USHORT(BKN_PAGESELECTED));
  // Any style: the top is the page on show, minor as it is.
  EXPECT_EQ(ULONG(WinSendMsg(book, BKM_QUERYPAGEID, 0, MPFROM2SHORT(BKA_TOP, BKA_MAJOR))), minor);
  // Order: the old page's focus loss, then the notification, then the new
  // page's paint; the old page paints no more.
  long loss = -1, paint = -1, selected = -1, oldPaint = -1;
  const auto& e = ws.trace().entries();
  for (size_t i = 0; i < e.size(); ++i) {
    // A posted message is also entered when it is queued. Skipping those entries makes the indexes
    // stand for deliveries, which is the order under test.
    if (e[i].kind == stelo::TraceEntry::Kind::Post) continue;
    if (e[i].hwnd == p1 && e[i].msg == WM_FOCUSCHANGE && loss < 0) loss = long(i);
    if (e[i].hwnd == owner && e[i].msg == WM_CONTROL && selected < 0) selected = long(i);
    if (e[i].hwnd == p2 && e[i].msg == WM_PAINT && paint < 0) paint = long(i);
    if (e[i].hwnd == p1 && e[i].msg == WM_PAINT) oldPaint = long(i);
  }
  EXPECT_GE(loss, 0);
  // As loss is at least 0 here, this also fails if the new page was never painted and paint is
  // still -1.
  EXPECT_LT(loss, paint);
  EXPECT_LT(selected, paint);
  EXPECT_EQ(oldPaint, -1);
  // A tab click turns back.
  clear();
  RECTL book_r;
  WinQueryWindowRect(book, &book_r);
  // The tabs lie along the top edge: in a book 440 high this is y = 432, near the left end where
  // the first tab is.
  clickAt(book, 10, book_r.yTop - 8);
  EXPECT_EQ(ULONG(WinSendMsg(book, BKM_QUERYPAGEID, 0, MPFROM2SHORT(BKA_TOP, 0))), major);
  EXPECT_EQ(only(100).size(), 1u);
}

TEST_F(Controls, R13_ButtonsClickOnceAndSetsAreSilent) {
  HWND push = control(WC_BUTTON, BS_PUSHBUTTON, 10, 10, 80, 24, 201, nullptr, "OK");
  clickAt(push, 40, 12);
  EXPECT_EQ(commands, std::vector<USHORT>{201});
  // BM_CLICK is synchronous: the command came before it returned.
  commands.clear();
  WinSendMsg(push, BM_CLICK, 0, 0);
  EXPECT_EQ(commands, std::vector<USHORT>{201});
  // A check box: one BN_CLICKED after the state changed.
  HWND check = control(WC_BUTTON, BS_AUTOCHECKBOX, 10, 40, 80, 20, 202);
  // No check state has this value, so reading 1 later proves that the note came and that the state
  // had already changed.
  USHORT stateAtNote = 99;
  onNote = [&](const Note& n) {
    if (n.id == 202) stateAtNote = SHORT1FROMMR(WinSendMsg(check, BM_QUERYCHECK, 0, 0));
  };
  clear();
  clickAt(check, 5, 5);
  EXPECT_EQ(only(202), (std::vector<Note>{Note{202, BN_CLICKED, 0}}));
  EXPECT_EQ(stateAtNote, 1);
  // Sets are silent; the states read 0, 1, 2.
  clear();
  // A click only switches this box between 0 and 1, but a set may also give it the third state, 2.
  for (USHORT s : {0, 1, 2}) {
    WinSendMsg(check, BM_SETCHECK, MPFROMSHORT(s), 0);
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(check, BM_QUERYCHECK, 0, 0)), s);
  }
  EXPECT_TRUE(notes.empty());
  // Auto radio buttons clear their group.
  HWND r1 = control(WC_BUTTON, BS_AUTORADIOBUTTON | WS_GROUP, 10, 70, 80, 20, 211);
  HWND r2 = control(WC_BUTTON, BS_AUTORADIOBUTTON, 10, 90, 80, 20, 212);
  HWND r3 = control(WC_BUTTON, BS_AUTORADIOBUTTON, 10, 110, 80, 20, 213);
  HWND other = control(WC_BUTTON, BS_AUTORADIOBUTTON | WS_GROUP, 10, 130, 80, 20, 221);
  // Each group starts with one button checked, so the click on r3 has something to clear in its
  // own group and something to leave alone in the other.
  WinSendMsg(r1, BM_SETCHECK, MPFROMSHORT(1), 0);
  WinSendMsg(other, BM_SETCHECK, MPFROMSHORT(1), 0);
  clear();
  clickAt(r3, 5, 5);
  EXPECT_EQ(SHORT1FROMMR(WinSendMsg(r1, BM_QUERYCHECK, 0, 0)), 0);
  EXPECT_EQ(SHORT1FROMMR(WinSendMsg(r2, BM_QUERYCHECK, 0, 0)), 0);
  EXPECT_EQ(SHORT1FROMMR(WinSendMsg(r3, BM_QUERYCHECK, 0, 0)), 1);
  EXPECT_EQ(SHORT1FROMMR(WinSendMsg(other, BM_QUERYCHECK, 0, 0)), 1);  // another group
  // Compares all notes, not only those of 213: clearing r1 must not be reported.
  EXPECT_EQ(notes, (std::vector<Note>{Note{213, BN_CLICKED, 0}}));
  // Asked of r1, but the answer is for its whole group: the index from zero of the checked button,
  // so r3 is 2.
  EXPECT_EQ(SHORT(SHORT1FROMMR(WinSendMsg(r1, BM_QUERYCHECKINDEX, 0, 0))), 2);
  // A bitmap button keeps its control data's bitmap.
  BTNCDATA data{10, 0, 0, 628};
  HWND bmp = control(WC_BUTTON, BS_PUSHBUTTON | BS_BITMAP, 100, 10, 24, 24, 7003, &data);
  EXPECT_EQ(ULONG(WinSendMsg(bmp, BM_QUERYBITMAP, 0, 0)), 628u);
}

TEST_F(Controls, R14_ScrollBarSetsAreSilentAndGesturesEndWithEndScroll) {
  HWND sb = control(WC_SCROLLBAR, SBS_HORZ, 10, 10, 220, 20, 301);
  // Position 150 in a range of 0 to 100.
  WinSendMsg(sb, SBM_SETSCROLLBAR, MPFROMSHORT(150), MPFROM2SHORT(0, 100));
  EXPECT_EQ(SHORT1FROMMR(WinSendMsg(sb, SBM_QUERYPOS, 0, 0)), 100);  // shown clamped
  WinSendMsg(sb, SBM_SETPOS, MPFROMSHORT(50), 0);
  EXPECT_TRUE(scrolls.empty());
  using P = std::pair<USHORT, USHORT>;
  // The bar is 220 wide with its thumb near the middle at position 50. The four clicks hit the
  // left arrow, the right arrow, the shaft right of the thumb and the shaft left of it. Each
  // reports 50 because the bar never moves itself; only the owner's SBM_SETPOS would.
  clickAt(sb, 3, 10);
  EXPECT_EQ(scrolls, (std::vector<P>{{50, SB_LINELEFT}, {50, SB_ENDSCROLL}}));
  scrolls.clear();
  clickAt(sb, 216, 10);
  EXPECT_EQ(scrolls, (std::vector<P>{{50, SB_LINERIGHT}, {50, SB_ENDSCROLL}}));
  scrolls.clear();
  clickAt(sb, 190, 10);
  EXPECT_EQ(scrolls, (std::vector<P>{{50, SB_PAGERIGHT}, {50, SB_ENDSCROLL}}));
  scrolls.clear();
  clickAt(sb, 30, 10);
  EXPECT_EQ(scrolls, (std::vector<P>{{50, SB_PAGELEFT}, {50, SB_ENDSCROLL}}));
  // Dragging the thumb: a track for each new position, then the position.
  scrolls.clear();
  POINTL from{110, 10}, to{160, 10};
  WinMapWindowPoints(sb, HWND_DESKTOP, &from, 1);
  WinMapWindowPoints(sb, HWND_DESKTOP, &to, 1);
  ws.advance(1000);
  ws.mouseButton(1, true, from);
  ws.settle();
  // Five moves of 10 pels, each settled before the next so that the bar handles every one. The
  // last ends at the release point, so the release itself adds no movement.
  for (LONG x = from.x + 10; x <= to.x; x += 10) {
    ws.mouseMove(POINTL{x, from.y});
    ws.settle();
  }
  ws.mouseButton(1, false, to);
  ws.settle();
  ASSERT_GE(scrolls.size(), 3u);
  // Everything before the last two entries. Adding 2 to i, rather than subtracting from the
  // unsigned size, cannot wrap around.
  for (size_t i = 0; i + 2 < scrolls.size(); ++i)
    EXPECT_EQ(scrolls[i].second, USHORT(SB_SLIDERTRACK));
  EXPECT_EQ(scrolls[scrolls.size() - 2].second, USHORT(SB_SLIDERPOSITION));
  EXPECT_EQ(scrolls.back().second, USHORT(SB_ENDSCROLL));
  EXPECT_GT(scrolls[scrolls.size() - 2].first, 50);
  EXPECT_EQ(SHORT1FROMMR(WinSendMsg(sb, SBM_QUERYPOS, 0, 0)), 50);  // the owner moves it
}

TEST_F(Controls, R15_SliderScalesIncrementsSnappingAndSilentSets) {
  // After the size come the count and spacing of the first scale, then of the second.
  // SLS_PRIMARYSCALE2 makes the second one count: 129 increments, 2 pels apart.
  SLDCDATA data{sizeof(SLDCDATA), 64, 0, 129, 2};
  HWND sl = control(WC_SLIDER, SLS_HORIZONTAL | SLS_PRIMARYSCALE2 | SLS_SNAPTOINCREMENT, 10, 10,
                    300, 40, 2001, &data);
  const ULONG shaft =
      ULONG(WinSendMsg(sl, SLM_QUERYSLIDERINFO, MPFROM2SHORT(SMA_SHAFTDIMENSIONS, 0), 0));
  // The reply packs two dimensions; the shaft's length is the low word. 129 marks have 128 gaps of
  // 2 pels, plus the pel of the last mark: 257.
  const LONG length = LONG(shaft & 0xFFFF);
  EXPECT_EQ(length, 2 * 128 + 1);  // 129 increments of the second scale, 2 pels apart
  // In increments of the primary scale, or in pels: silent.
  EXPECT_TRUE(WinSendMsg(sl, SLM_SETSLIDERINFO,
                         MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE), MPFROMLONG(64)));
  EXPECT_EQ(LONG(WinSendMsg(sl, SLM_QUERYSLIDERINFO,
                            MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE), 0)),
            64);
  // Asked by range, the reply holds the arm's position in pels in its low word and the range in
  // the high word, hence the mask. Increment 64 lies at 64 * 2 = 128.
  EXPECT_EQ(LONG(WinSendMsg(sl, SLM_QUERYSLIDERINFO,
                            MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_RANGEVALUE), 0) &
                 0xFFFF),
            128);
  // 101 lies between the marks at 100 and 102. The arm goes to 102, which is increment 102 / 2 =
  // 51.
  WinSendMsg(sl, SLM_SETSLIDERINFO, MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_RANGEVALUE),
             MPFROMLONG(101));
  EXPECT_EQ(LONG(WinSendMsg(sl, SLM_QUERYSLIDERINFO,
                            MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_RANGEVALUE), 0) &
                 0xFFFF),
            102);  // snapped to an increment
  EXPECT_EQ(LONG(WinSendMsg(sl, SLM_QUERYSLIDERINFO,
                            MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE), 0)),
            51);
  EXPECT_TRUE(notes.empty());
  // A drag: a track for each new place, then the change at the release.
  POINTL from{8 + 102, 20}, to{8 + 150, 20};
  WinMapWindowPoints(sl, HWND_DESKTOP, &from, 1);
  WinMapWindowPoints(sl, HWND_DESKTOP, &to, 1);
  ws.advance(1000);
  ws.mouseButton(1, true, from);
  ws.settle();
  for (LONG x = from.x + 12; x <= to.x; x += 12) {
    ws.mouseMove(POINTL{x, from.y});
    ws.settle();
  }
  ws.mouseButton(1, false, to);
  ws.settle();
  std::vector<Note> got = only(2001);
  ASSERT_GE(got.size(), 2u);
  for (size_t i = 0; i + 1 < got.size(); ++i) {
    EXPECT_EQ(got[i].code, USHORT(SLN_SLIDERTRACK));
    // The data of both codes is the arm's position in pels, so a multiple of 2 is a mark.
    EXPECT_EQ(LONG(got[i].data) % 2, 0);  // on increments
  }
  EXPECT_EQ(got.back().code, USHORT(SLN_CHANGE));
  EXPECT_EQ(LONG(got.back().data), 150);
}

TEST_F(Controls, R16_EntryFieldsNotifyEveryChangeAndTheLimitCuts) {
  HWND ef = control(WC_ENTRYFIELD, ES_MARGIN, 10, 10, 200, 24, 305);
  // The limit holds for sets as well as typing: eight characters are cut to five, and the set
  // still notifies.
  WinSendMsg(ef, EM_SETTEXTLIMIT, MPFROMSHORT(5), 0);
  WinSetWindowText(ef, "abcdefgh");
  char text[16];
  WinQueryWindowText(ef, sizeof text, text);
  EXPECT_STREQ(text, "abcde");
  WinSetWindowText(ef, "abcde");  // the same text notifies too
  EXPECT_EQ(only(305).size(), 2u);
  clear();
  // Keystrokes go to the focus window. The focus note this causes is left out by only().
  WinSetFocus(HWND_DESKTOP, ef);
  WinSetWindowText(ef, "ab");
  ws.keyStroke(KC_CHAR, 'c', 0);
  ws.keyStroke(KC_VIRTUALKEY, 8, VK_BACKSPACE);
  ws.settle();
  WinQueryWindowText(ef, sizeof text, text);
  EXPECT_STREQ(text, "ab");
  std::vector<Note> got = only(305);
  EXPECT_EQ(got.size(), 3u);  // the set, the character, the deletion
  for (const Note& n : got) EXPECT_EQ(n.code, USHORT(EN_CHANGE));
  // Past the limit nothing is taken.
  WinSetWindowText(ef, "abcde");
  clear();
  ws.keyStroke(KC_CHAR, 'z', 0);
  ws.settle();
  EXPECT_TRUE(only(305).empty());
  // Read-only: no typing, but sets still notify.
  WinSendMsg(ef, EM_SETREADONLY, MPFROMSHORT(TRUE), 0);
  // Two characters under a limit of five: there is room for the x, so only the read-only state can
  // keep it out.
  WinSetWindowText(ef, "ro");
  ws.keyStroke(KC_CHAR, 'x', 0);
  ws.settle();
  WinQueryWindowText(ef, sizeof text, text);
  EXPECT_STREQ(text, "ro");
  EXPECT_EQ(only(305).size(), 1u);
}

TEST_F(Controls, R17_ComboSelectionCopiesThenSelectsAndSetsRaiseOne) {
  for (ULONG style : {CBS_DROPDOWN, CBS_DROPDOWNLIST}) {
    SCOPED_TRACE(style);
    HWND cb = control(WC_COMBOBOX, style, 10, 10, 200, 150, 7102);
    clear();
    for (const char* t : {"Vanta", "Solstrand", "Corvo"})
      WinSendMsg(cb, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(t));
    // Goes before the first item that sorts after it and leaves the rest as they are: Alpha,
    // Vanta, Solstrand, Corvo. That is why item 2 below is Solstrand.
    WinSendMsg(cb, LM_INSERTITEM, MPFROMSHORT(LIT_SORTASCENDING), MPFROMP("Alpha"));
    EXPECT_TRUE(notes.empty());  // inserts are silent
    // The index comes back as an unsigned word; the cast to SHORT turns 0xFFFF into -1, so that it
    // can equal LIT_NONE.
    EXPECT_EQ(SHORT(SHORT1FROMMR(WinSendMsg(cb, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), 0))),
              LIT_NONE);
    // Neither an index nor LIT_NONE, so it shows if the notification never came.
    LONG selAtOne = -2;
    onNote = [&](const Note& n) {
      if (n.code == CBN_EFCHANGE)
        selAtOne = LONGFROMMR(WinSendMsg(cb, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), 0));
    };
    WinSendMsg(cb, LM_SELECTITEM, MPFROMSHORT(2), MPFROMSHORT(TRUE));
    EXPECT_EQ(notes, (std::vector<Note>{Note{7102, CBN_EFCHANGE, 0}, Note{7102, CBN_LBSELECT, 0}}));
    EXPECT_EQ(selAtOne, 2);  // selected before the text was copied
    char text[32];
    WinQueryWindowText(cb, sizeof text, text);
    EXPECT_STREQ(text, "Solstrand");
    // A text set raises 1 only; opening the list raises 4.
    clear();
    WinSetWindowText(cb, "Anything");
    EXPECT_EQ(notes, (std::vector<Note>{Note{7102, CBN_EFCHANGE, 0}}));
    clear();
    WinSendMsg(cb, CBM_SHOWLIST, MPFROMSHORT(TRUE), 0);
    EXPECT_EQ(notes, (std::vector<Note>{Note{7102, CBN_SHOWLIST, 0}}));
    // A pick as a click would: the same order.
    clear();
    // Sent while the list is still down from the step before; the pick must also close it, as the
    // next check but one shows.
    WinSendMsg(cb, stelo::WM_HOSTPICKITEM, MPFROMSHORT(0), 0);
    EXPECT_EQ(notes, (std::vector<Note>{Note{7102, CBN_EFCHANGE, 0}, Note{7102, CBN_LBSELECT, 0}}));
    EXPECT_FALSE(WinSendMsg(cb, CBM_ISLISTSHOWING, 0, 0));
    // The callback refers to cb and selAtOne, which end with this round, so it must be gone before
    // the next box sends notes.
    onNote = nullptr;
    WinDestroyWindow(cb);
  }
  // Typing an item's text into a drop-down's entry selects nothing.
  HWND cb = control(WC_COMBOBOX, CBS_DROPDOWN, 10, 10, 200, 150, 7001);
  WinSendMsg(cb, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP("UK"));
  // The keys have to reach the entry field, which is a child window of the box with its own id.
  WinSetFocus(HWND_DESKTOP, WinWindowFromID(cb, CBID_EDIT));
  ws.keyStroke(KC_CHAR, 'U', 0);
  ws.keyStroke(KC_CHAR, 'K', 0);
  ws.settle();
  char text[8];
  WinQueryWindowText(cb, sizeof text, text);
  EXPECT_STREQ(text, "UK");
  EXPECT_EQ(SHORT(SHORT1FROMMR(WinSendMsg(cb, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), 0))),
            LIT_NONE);
}

TEST_F(Controls, R17_ADropDownLeavesTheRowsBelowItsEntryWhileItsListIsHidden) {
  // A box over a button (the box is the upper window of the two).
  HWND cb = control(WC_COMBOBOX, CBS_DROPDOWN, 10, 10, 200, 150, 7103);
  HWND button = control(WC_BUTTON, BS_PUSHBUTTON, 20, 20, 100, 30, 7104);
  WinSendMsg(cb, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP("UK"));
  std::vector<USHORT> pointerIds;
  // Wraps the fixture's hook instead of replacing it: h holds a copy of the old one, so notes and
  // commands are still recorded.
  hooks()[owner] = [this, &pointerIds, h = hooks()[owner]](HWND w, ULONG msg, MPARAM mp1,
                                                           MPARAM mp2) -> MRESULT {
    if (msg == WM_CONTROLPOINTER) pointerIds.push_back(SHORT1FROMMP(mp1));
    return h(w, msg, mp1, mp2);
  };
  ws.settle();
  // The button is seen and clicked through the box's empty rows.
  EXPECT_FALSE(ws.visibleRegion(button, false).empty());
  clear();
  // Clicks at the button's centre, (70, 35), but in the owner's coordinates, so the window on top
  // at that point decides who hears it.
  clickAt(owner, 70, 35);
  EXPECT_EQ(commands, (std::vector<USHORT>{7104}));
  // With the list down, the box covers it.
  WinSendMsg(cb, CBM_SHOWLIST, MPFROMSHORT(TRUE), 0);
  ws.settle();
  EXPECT_TRUE(ws.visibleRegion(button, false).empty());
  clear();
  clickAt(owner, 70, 35);
  EXPECT_TRUE(commands.empty());
  // Hidden again, the button is exposed to repaint.
  WinSendMsg(cb, CBM_SHOWLIST, MPFROMSHORT(FALSE), 0);
  // Checked before any settle, because painting the button would empty its update region again.
  EXPECT_FALSE(ws.find(button)->update.empty());
  // The pointer over the entry field is over the box, for the box's owner.
  pointerIds.clear();
  // 10 pels below the top edge of the box, so inside its entry field. The owner must be asked with
  // the box's id, not that of the inner field.
  POINTL entry{100, 150};
  WinMapWindowPoints(owner, HWND_DESKTOP, &entry, 1);
  ws.mouseMove(entry);
  ws.settle();
  EXPECT_EQ(pointerIds, (std::vector<USHORT>{7103}));
}

TEST_F(Controls, R18_ListBoxesNotifySelectionsAndKeepThemAcrossEdits) {
  HWND single = control(WC_LISTBOX, 0, 10, 10, 150, 200, 6100);
  HWND multi = control(WC_LISTBOX, LS_MULTIPLESEL, 200, 10, 150, 200, 6110);
  for (HWND lb : {single, multi})
    for (const char* t : {"one", "two", "three", "four"})
      WinSendMsg(lb, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(t));
  EXPECT_TRUE(notes.empty());
  // Walks the selection: LIT_FIRST asks for the first selected item, and each index found asks for
  // the next one after it, until LIT_NONE ends the loop.
  auto selected = [&](HWND lb) {
    std::vector<SHORT> out;
    for (SHORT i =
             SHORT(SHORT1FROMMR(WinSendMsg(lb, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), 0)));
         i != LIT_NONE;
         i = SHORT(SHORT1FROMMR(WinSendMsg(lb, LM_QUERYSELECTION, MPFROMSHORT(i), 0))))
      out.push_back(i);
    return out;
  };
  WinSendMsg(multi, LM_SELECTITEM, MPFROMSHORT(1), MPFROMSHORT(TRUE));
  WinSendMsg(multi, LM_SELECTITEM, MPFROMSHORT(3), MPFROMSHORT(TRUE));
  WinSendMsg(multi, LM_SELECTITEM, MPFROMSHORT(3), MPFROMSHORT(FALSE));
  WinSendMsg(multi, LM_SELECTITEM, MPFROMSHORT(2), MPFROMSHORT(TRUE));
  EXPECT_EQ(only(6110).size(), 4u);  // on or off, each notifies
  EXPECT_EQ(selected(multi), (std::vector<SHORT>{1, 2}));
  // Deleting and retexting keep the other selections.
  WinSendMsg(multi, LM_DELETEITEM, MPFROMSHORT(0), 0);
  EXPECT_EQ(selected(multi), (std::vector<SHORT>{0, 1}));
  WinSendMsg(multi, LM_SETITEMTEXT, MPFROMSHORT(0), MPFROMP("TWO"));
  EXPECT_EQ(selected(multi), (std::vector<SHORT>{0, 1}));
  WinSendMsg(multi, LM_SETITEMHANDLE, MPFROMSHORT(1), MPFROMLONG(0xCAFE));
  EXPECT_EQ(ULONG(WinSendMsg(multi, LM_QUERYITEMHANDLE, MPFROMSHORT(1), 0)), 0xCAFEu);
  // A click selects (single: only it) and notifies.
  clear();
  // Gives the click an earlier selection to replace. It notifies as well, so two LN_SELECT notes
  // are expected below.
  WinSendMsg(single, LM_SELECTITEM, MPFROMSHORT(0), MPFROMSHORT(TRUE));
  const LONG h = ws.measurer().lineHeight() + 2;
  // Rows are counted down from the top while y grows upward: one pel of border, two full rows and
  // half a row lead to the middle of the third. With rows of 18 pels that is 200 - 1 - 36 - 9 =
  // 154.
  clickAt(single, 20, 200 - 1 - h * 2 - h / 2);  // the third item
  EXPECT_EQ(selected(single), std::vector<SHORT>{2});
  EXPECT_EQ(only(6100), (std::vector<Note>{Note{6100, LN_SELECT, 0}, Note{6100, LN_SELECT, 0}}));
}

TEST_F(Controls, R19_SpinValueSetsNotifyEvenUnchangedAndTheQueryReadsTyping) {
  HWND spin = control(WC_SPINBUTTON, SPBS_NUMERICONLY | SPBS_MASTER, 10, 10, 80, 24, 7107);
  // The upper limit comes first: values run from 0 to 3.
  WinSendMsg(spin, SPBM_SETLIMITS, MPFROMLONG(3), MPFROMLONG(0));
  WinSendMsg(spin, SPBM_SETTEXTLIMIT, MPFROMSHORT(3), 0);
  WinSendMsg(spin, SPBM_SETCURRENTVALUE, MPFROMLONG(2), 0);
  WinSendMsg(spin, SPBM_SETCURRENTVALUE, MPFROMLONG(2), 0);
  EXPECT_EQ(only(7107),
            (std::vector<Note>{Note{7107, SPBN_CHANGE, 0}, Note{7107, SPBN_CHANGE, 0}}));
  EXPECT_EQ(SPBN_CHANGE, 0x20Du);
  WinSetWindowText(spin, "1");  // as typed
  LONG v = -1;
  // A buffer length of 0 in the low word of mp2 asks for the value as a number, written to the
  // LONG, rather than as text.
  EXPECT_TRUE(WinSendMsg(spin, SPBM_QUERYVALUE, MPFROMP(&v), MPFROM2SHORT(0, SPBQ_ALWAYSUPDATE)));
  EXPECT_EQ(v, 1);
  WinSetWindowText(spin, "9");  // outside the limits
  EXPECT_FALSE(WinSendMsg(spin, SPBM_QUERYVALUE, MPFROMP(&v), MPFROM2SHORT(0, SPBQ_ALWAYSUPDATE)));
  // The refused query leaves the caller's variable as it was, still 1 from the query before.
  EXPECT_EQ(v, 1);
}

TEST_F(Controls, R20_ValueSetSetsAreSilentAndAClickSelectsFromOne) {
  VSCDATA data{sizeof(VSCDATA), 4, 4};
  HWND vs = control(WC_VALUESET, VS_RGB | VS_ITEMBORDER, 10, 10, 164, 164, 1601, &data);
  for (USHORT r = 1; r <= 4; ++r)
    for (USHORT c = 1; c <= 4; ++c)
      WinSendMsg(vs, VM_SETITEM, MPFROM2SHORT(r, c), MPFROMLONG(r * 0x10 + c));
  WinSendMsg(vs, VM_SELECTITEM, MPFROM2SHORT(1, 1), 0);
  EXPECT_TRUE(notes.empty());
  EXPECT_EQ(ULONG(WinSendMsg(vs, VM_QUERYITEM, MPFROM2SHORT(3, 2), 0)), 0x32u);
  EXPECT_EQ(SHORT1FROMMR(WinSendMsg(vs, VM_QUERYITEMATTR, MPFROM2SHORT(3, 2), 0)) & VIA_RGB,
            USHORT(VIA_RGB));
  // The 164 pels are four cells of 40 and a margin of 2 on each side. x = 62 is the middle of
  // column 2; y = 61 is the middle of row 3, as rows run down from the top.
  clickAt(vs, 2 + 40 * 1 + 20, 164 - 1 - 2 - 40 * 2 - 20);  // row 3, column 2
  ASSERT_EQ(only(1601).size(), 1u);
  EXPECT_EQ(only(1601)[0].code, USHORT(VN_SELECT));
  EXPECT_EQ(SHORT1FROMMP(only(1601)[0].data), 3);
  EXPECT_EQ(SHORT2FROMMP(only(1601)[0].data), 2);
  // Row in the low word, column in the high word, the same packing as in the notification's data.
  EXPECT_EQ(ULONG(WinSendMsg(vs, VM_QUERYSELECTEDITEM, 0, 0)), 0x00020003u);
}

TEST_F(Controls, R21_StaticsNotifyNothingButThePointerOverThemIsAsked) {
  struct {
    ULONG style;
    ULONG id;
  } kinds[] = {{SS_TEXT | DT_CENTER | DT_WORDBREAK, 7001},
               {SS_GROUPBOX, 6050},
               {SS_FGNDFRAME, 6060},
               {SS_BKGNDRECT, 6700},
               {SS_TEXT | SS_BITMAP, 7002}};
  LONG y = 10;
  // The statics stay in place as the loop goes on. Each is 30 high and the step is 40, so they
  // never overlap and a click reaches just the new one.
  for (auto& k : kinds) {
    HWND s = control(WC_STATIC, k.style, 10, y, 100, 30, k.id, nullptr, "text");
    y += 40;
    clear();
    WinSetWindowText(s, "other");
    // Sent to every kind, text and frames too: each must give the handle back and still tell its
    // owner nothing.
    WinSendMsg(s, SM_SETHANDLE, MPFROMLONG(627), 0);
    clickAt(s, 10, 10);
    EXPECT_TRUE(notes.empty()) << k.id;
    EXPECT_TRUE(commands.empty()) << k.id;
    EXPECT_EQ(ULONG(WinSendMsg(s, SM_QUERYHANDLE, 0, 0)), 627u);
    // Comes after the click, whose own pointer messages would otherwise add to the single request
    // expected from this move.
    traceOn();
    ws.mouseMove(centre(s));
    ws.settle();
    auto asks = ws.trace().delivered({WM_CONTROLPOINTER});
    ASSERT_EQ(asks.size(), 1u) << k.id;
    EXPECT_EQ(SHORT1FROMMP(asks[0].mp1), k.id);
  }
}

}  // namespace
}  // namespace wintest
