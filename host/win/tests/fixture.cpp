#include "fixture.h"

namespace wintest {

std::map<HWND, Hook>& hooks() {
  static std::map<HWND, Hook> h;
  return h;
}

MRESULT testProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  auto it = hooks().find(hwnd);
  if (it != hooks().end()) {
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

std::vector<std::pair<HWND, ULONG>> WinTest::deliveries(const std::vector<ULONG>& messages) const {
  std::vector<std::pair<HWND, ULONG>> out;
  for (const stelo::TraceEntry& e : ws.trace().delivered(messages)) out.emplace_back(e.hwnd, e.msg);
  return out;
}

}  // namespace wintest
