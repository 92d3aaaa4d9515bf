/*
 * Sets up the machine, queue and window classes each test starts from, and gives helpers that make
 * windows and bitmaps and read the trace. Messages for the test classes reach testProc, which
 * looks the window up in the shared hook map and falls back to the default procedure. The map
 * outlives a test, so both constructor and destructor empty it. The module and the memory
 * presentation space are made on first use and kept.
 */
#include "fixture.h"

#include "platform/gpi.h"

namespace wintest {

std::map<HWND, Hook>& hooks() {
  static std::map<HWND, Hook> h;
  return h;
}

MRESULT testProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  auto it = hooks().find(hwnd);
  if (it != hooks().end()) {
    // Called through a copy, so a hook may replace or remove its own map entry while it runs.
    Hook h = it->second;
    return h(hwnd, msg, mp1, mp2);
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

WinTest::WinTest() : ws(m.service<stelo::WindowSystem>()) {
  hooks().clear();
  hab = WinInitialize(0);
  hmq = WinCreateMsgQueue(hab, 0);
  WinRegisterClass(hab, "TestWindow", testProc, CS_MOVENOTIFY, 8);
  WinRegisterClass(hab, "TestControl", testProc, 0, 4);
}

WinTest::~WinTest() {
  ws.trace().stop();
  hooks().clear();
}

HMODULE WinTest::module() {
  if (!module_) {
    EXPECT_EQ(m.kernel().loadModule("WINTEST", module_), 0u);
  }
  return module_;
}

HWND WinTest::window(HWND parent, LONG x, LONG y, LONG cx, LONG cy, bool visible, ULONG id) {
  return WinCreateWindow(parent, "TestWindow", "", visible ? WS_VISIBLE : 0, x, y, cx, cy, 0,
                         HWND_TOP, id, nullptr, nullptr);
}

HWND WinTest::frame(ULONG flags, HWND* client, bool visible) {
  HWND c = 0;
  HWND f = WinCreateStdWindow(HWND_DESKTOP, visible ? WS_VISIBLE : 0, &flags, "TestWindow", "Frame",
                              0, 0, 1, &c);
  if (client) *client = c;
  return f;
}

HBITMAP WinTest::bitmap(LONG cx, LONG cy) {
  if (!memoryPs_) {
    HDC dc = DevOpenDC(hab, OD_MEMORY, "*", 0, nullptr, 0);
    SIZEL size{1, 1};
    memoryPs_ = GpiCreatePS(hab, dc, &size, PU_PELS | GPIA_ASSOC);
  }
  uint8_t header[BITMAPINFOHEADER2_SIZE] = {};
  auto put32 = [&](size_t at, uint32_t v) {
    // Writes the value low byte first, whatever the host's order: a width of 52 becomes the bytes
    // 52, 0, 0, 0.
    for (int i = 0; i < 4; ++i) header[at + size_t(i)] = uint8_t(v >> (8 * i));
  };
  put32(0, BITMAPINFOHEADER2_SIZE);
  put32(4, uint32_t(cx));
  put32(8, uint32_t(cy));
  header[12] = 1;   // planes
  header[14] = 24;  // bits a pel
  HBITMAP b = GpiCreateBitmap(memoryPs_, header, 0, nullptr, nullptr);
  EXPECT_NE(b, 0u);
  return b;
}

POINTL WinTest::centre(HWND hwnd) {
  stelo::Rect r = ws.screenRect(hwnd);
  return POINTL{(r.left + r.right) / 2, (r.bottom + r.top) / 2};
}

POINTL WinTest::itemCentre(HWND menu, USHORT id) {
  RECTL r{};
  // TRUE lets the search go down into submenus.
  EXPECT_TRUE(WinSendMsg(menu, MM_QUERYITEMRECT, MPFROM2SHORT(id, TRUE), MPFROMP(&r)));
  POINTL p{(r.xLeft + r.xRight) / 2, (r.yBottom + r.yTop) / 2};
  // The item's rectangle is in the menu's own coordinates, while clicks are given in desktop
  // coordinates.
  WinMapWindowPoints(menu, HWND_DESKTOP, &p, 1);
  return p;
}

std::vector<std::pair<HWND, ULONG>> WinTest::deliveries(const std::vector<ULONG>& messages) const {
  std::vector<std::pair<HWND, ULONG>> out;
  for (const stelo::TraceEntry& e : ws.trace().delivered(messages)) out.emplace_back(e.hwnd, e.msg);
  return out;
}

}  // namespace wintest
