// What the window manager's tests share: a machine whose first thread has
// an anchor block and a queue, the test module's resources, a recording
// window class, and the message trace.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host/kernel/kernel.h"
#include "host/machine/machine.h"
#include "host/win/winsys.h"
#include "platform/winctl.h"
#include "platform/winres.h"

namespace wintest {

// Windows of class "TestWindow" and "TestControl" answer through a
// per-window hook when one is set (else the default procedure), and every
// message they get is in the trace.
using Hook = std::function<MRESULT(HWND, ULONG, MPARAM, MPARAM)>;
std::map<HWND, Hook>& hooks();
MRESULT testProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

class WinTest : public ::testing::Test {
 protected:
  WinTest();
  ~WinTest() override;

  stelo::Machine m;
  stelo::WindowSystem& ws;
  HAB hab = 0;
  HMQ hmq = 0;

  HMODULE module();
  // A top-level window of class TestWindow (visible when asked).
  HWND window(HWND parent, LONG x, LONG y, LONG cx, LONG cy, bool visible = true, ULONG id = 0);
  // A standard frame with a client of class TestWindow.
  HWND frame(ULONG flags, HWND* client, bool visible = true);
  // A bitmap of that size, made through the graphics library.
  HBITMAP bitmap(LONG cx, LONG cy);
  // The centre of a window on the screen.
  POINTL centre(HWND hwnd);
  // A menu item's centre on the screen.
  POINTL itemCentre(HWND menu, USHORT id);
  void traceOn() {
    ws.trace().clear();
    ws.trace().start();
  }
  std::vector<ULONG> received(HWND hwnd) const { return ws.trace().receivedBy(hwnd); }
  // Only the given messages, to whichever window, as (window, message).
  std::vector<std::pair<HWND, ULONG>> deliveries(const std::vector<ULONG>& messages) const;

 private:
  HMODULE module_ = 0;
  HPS memoryPs_ = 0;
};

}  // namespace wintest
