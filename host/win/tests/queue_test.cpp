// Queues, sends and posts, modal loops and timers, across the machine's
// threads (rules R1, R2 and R9 of host/win/README.md).
#include <string>
#include <vector>

#include "fixture.h"

namespace wintest {
namespace {

// A second thread with its own anchor block, queue and window, running a
// message loop until WM_QUIT. What it is to do first is in `start`.
struct Peer {
  HWND window = 0;
  HWND target = 0;  // a window of thread 1 it may send to
  std::vector<std::string>* log = nullptr;
  std::function<void(Peer&)> start;
  TID tid = 0;
};

void peerMain(uintptr_t arg) {
  Peer& p = *reinterpret_cast<Peer*>(arg);
  HAB hab = WinInitialize(0);
  HMQ hmq = WinCreateMsgQueue(hab, 0);
  p.window = WinCreateWindow(HWND_OBJECT, "TestWindow", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 0, nullptr,
                             nullptr);
  if (p.start) p.start(p);
  QMSG q;
  while (WinGetMsg(hab, &q, 0, 0, 0)) WinDispatchMsg(hab, &q);
  WinDestroyMsgQueue(hmq);
  WinTerminate(hab);
}

class Queues : public WinTest {
 protected:
  std::vector<std::string> log;
  void note(const std::string& s) { log.push_back(s); }
  // A window that notes every user message it gets.
  HWND noting(HWND hwnd, const std::string& name) {
    hooks()[hwnd] = [this, name](HWND h, ULONG msg, MPARAM mp1, MPARAM mp2) -> MRESULT {
      if (msg >= WM_USER) {
        note(name + " " + std::to_string(msg - WM_USER));
        return MRFROMLONG(msg - WM_USER + 100);
      }
      return WinDefWindowProc(h, msg, mp1, mp2);
    };
    return hwnd;
  }
  TID startPeer(Peer& p) {
    p.log = &log;
    EXPECT_EQ(DosCreateThread(&p.tid, peerMain, reinterpret_cast<uintptr_t>(&p), 0, 16000), 0u);
    return p.tid;
  }
  void endPeer(Peer& p) {
    WinPostMsg(p.window, WM_QUIT, 0, 0);
    TID t = p.tid;
    EXPECT_EQ(DosWaitThread(&t, DCWW_WAIT), 0u);
  }
};

TEST_F(Queues, R1_SameThreadSendRunsAtOncePostsWaitInOrder) {
  HWND w = noting(window(HWND_OBJECT, 0, 0, 0, 0, false), "w");
  EXPECT_EQ(WinSendMsg(w, WM_USER + 1, 0, 0), MRESULT(101));
  EXPECT_EQ(log, std::vector<std::string>{"w 1"});
  for (int i = 2; i <= 4; ++i) EXPECT_TRUE(WinPostMsg(w, WM_USER + ULONG(i), 0, 0));
  EXPECT_EQ(log.size(), 1u);  // posts run only when taken
  QMSG q;
  for (int i = 2; i <= 4; ++i) {
    ASSERT_TRUE(WinPeekMsg(hab, &q, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(q.msg, WM_USER + ULONG(i));
    WinDispatchMsg(hab, &q);
  }
  EXPECT_EQ(log, (std::vector<std::string>{"w 1", "w 2", "w 3", "w 4"}));
  EXPECT_FALSE(WinPeekMsg(hab, &q, 0, 0, 0, PM_REMOVE));
}

TEST_F(Queues, R1_CrossThreadSendWaitsForTheReceiverAndGoesBeforeItsPosts) {
  // The peer is busy (a semaphore wait of 100 ms) when thread 1 posts and
  // then sends to it: the send waits until the peer takes messages, and is
  // delivered before the post that came first.
  HEV busy = 0;
  ASSERT_EQ(DosCreateEventSem(nullptr, &busy, 0, FALSE), 0u);
  Peer p;
  p.start = [&](Peer& self) {
    noting(self.window, "peer");
    DosWaitEventSem(busy, 100);
    note("peer loops at " + std::to_string(m.clock().nowMs()));
  };
  startPeer(p);
  ws.settle();  // the peer starts and waits
  ASSERT_NE(p.window, 0u);
  EXPECT_TRUE(WinPostMsg(p.window, WM_USER + 1, 0, 0));
  EXPECT_EQ(WinSendMsg(p.window, WM_USER + 2, 0, 0), MRESULT(102));
  // The peer went on with its loop until it waited again before thread 1
  // resumed: the post came after the send.
  EXPECT_EQ(log, (std::vector<std::string>{"peer loops at 100", "peer 2", "peer 1"}));
  endPeer(p);
  DosCloseEventSem(busy);
}

TEST_F(Queues, R1_MutualSendsDoNotDeadlock) {
  // Thread 1 sends to the peer, whose handler sends back to thread 1's
  // window while thread 1 still waits in its own send.
  HWND mine = noting(window(HWND_OBJECT, 0, 0, 0, 0, false), "mine");
  Peer p;
  p.target = mine;
  p.start = [&](Peer& self) {
    hooks()[self.window] = [&, target = self.target](HWND h, ULONG msg, MPARAM mp1,
                                                     MPARAM mp2) -> MRESULT {
      if (msg == WM_USER + 7) {
        MRESULT back = WinSendMsg(target, WM_USER + 8, 0, 0);
        note("peer got " + std::to_string(back));
        return back + 1;
      }
      return WinDefWindowProc(h, msg, mp1, mp2);
    };
  };
  startPeer(p);
  ws.settle();
  EXPECT_EQ(WinSendMsg(p.window, WM_USER + 7, 0, 0), MRESULT(109));
  EXPECT_EQ(log, (std::vector<std::string>{"mine 8", "peer got 108"}));
  endPeer(p);
}

TEST_F(Queues, R2_ModalLoopDeliversToTheThreadsOtherWindows) {
  // While WinDlgBox runs, a post and another thread's send reach a window
  // of thread 1 that is not the dialog; the dialog ends with its result.
  HWND other = noting(window(HWND_OBJECT, 0, 0, 0, 0, false), "other");
  WinPostMsg(other, WM_USER + 1, 0, 0);
  Peer p;
  p.target = other;
  p.start = [](Peer& self) {
    DosSleep(50);
    WinSendMsg(self.target, WM_USER + 2, 0, 0);
  };
  startPeer(p);
  auto dialogProc = [](HWND d, ULONG msg, MPARAM mp1, MPARAM mp2) -> MRESULT {
    if (msg == WM_INITDLG) WinStartTimer(0, d, 9, 200);
    if (msg == WM_TIMER) {
      WinDismissDlg(d, 4242);
      return 0;
    }
    return WinDefDlgProc(d, msg, mp1, mp2);
  };
  EXPECT_EQ(WinDlgBox(HWND_DESKTOP, 0, dialogProc, module(), 200, nullptr), 4242u);
  EXPECT_EQ(log, (std::vector<std::string>{"other 1", "other 2"}));
  EXPECT_EQ(m.clock().nowMs(), 200u);
  endPeer(p);
}

TEST_F(Queues, R2_LoopThatDoesNotDispatchStillTakesSendsAndEndsOnQuit) {
  // A private loop takes messages itself; sends from another thread still
  // run their window's procedure inside WinGetMsg, and WM_QUIT ends it.
  HWND mine = noting(window(HWND_OBJECT, 0, 0, 0, 0, false), "mine");
  Peer p;
  p.target = mine;
  p.start = [](Peer& self) {
    WinSendMsg(self.target, WM_USER + 3, 0, 0);
    WinPostMsg(self.target, WM_USER + 4, 0, 0);
    WinPostQueueMsg(WinQueryWindowULong(self.target, QWL_HMQ), WM_QUIT, 0, 0);
  };
  startPeer(p);
  std::vector<ULONG> taken;
  QMSG q;
  while (WinGetMsg(hab, &q, 0, 0, 0)) taken.push_back(q.msg);
  EXPECT_EQ(taken, std::vector<ULONG>{WM_USER + 4});
  EXPECT_EQ(log, std::vector<std::string>{"mine 3"});
  EXPECT_EQ(q.msg, WM_QUIT);
  endPeer(p);
}

TEST_F(Queues, R2_WinGetMsgOnTheFirstThreadEndsWhenNothingCanCome) {
  // No window, timer or thread can bring a message: the wait ends instead of hanging.
  QMSG q;
  EXPECT_FALSE(WinGetMsg(hab, &q, 0, 0, 0));
  EXPECT_EQ(m.log().count("win", "WinGetMsg on thread 1: no message can ever come"), 1u);
}

TEST_F(Queues, R9_TimersRepeatAtMostOneWaitsRestartAndStop) {
  HWND w = window(HWND_OBJECT, 0, 0, 0, 0, false);
  std::vector<std::string> fired;
  hooks()[w] = [&](HWND h, ULONG msg, MPARAM mp1, MPARAM mp2) -> MRESULT {
    if (msg == WM_TIMER)
      fired.push_back(std::to_string(SHORT1FROMMP(mp1)) + "@" + std::to_string(m.clock().nowMs()));
    return WinDefWindowProc(h, msg, mp1, mp2);
  };
  // Every period of the virtual clock, with its id.
  EXPECT_EQ(WinStartTimer(hab, w, 7, 100), 7u);
  ws.advance(350);
  EXPECT_EQ(fired, (std::vector<std::string>{"7@100", "7@200", "7@300"}));
  // At most one waits: the clock runs 500 ms with nobody taking messages.
  fired.clear();
  m.clock().advanceMs(500);
  ws.pump();
  EXPECT_EQ(fired, std::vector<std::string>{"7@850"});
  // Starting the id again restarts its period (from 870: next at 970).
  fired.clear();
  ws.advance(20);
  EXPECT_EQ(WinStartTimer(hab, w, 7, 100), 7u);
  ws.advance(120);
  EXPECT_EQ(fired, std::vector<std::string>{"7@970"});
  // Stopping drops a WM_TIMER that waits.
  fired.clear();
  m.clock().advanceMs(100);
  EXPECT_TRUE(WinStopTimer(hab, w, 7));
  ws.advance(300);
  EXPECT_TRUE(fired.empty());
  EXPECT_FALSE(WinStopTimer(hab, w, 7));
}

TEST_F(Queues, R9_ASleepingThreadMovesTheClockAndTimersArriveInTheirOwnQueue) {
  // Thread 1 waits in its loop; the peer sleeps 1000 ms. The clock moves
  // with the sleep, and thread 1's 300 ms timer is delivered on thread 1.
  HWND w = window(HWND_OBJECT, 0, 0, 0, 0, false);
  std::vector<std::string> fired;
  hooks()[w] = [&](HWND h, ULONG msg, MPARAM mp1, MPARAM mp2) -> MRESULT {
    if (msg == WM_TIMER)
      fired.push_back(std::to_string(m.clock().nowMs()) + " on " +
                      std::to_string(ws.threads().currentTid()));
    if (msg == WM_USER) WinPostQueueMsg(WinQueryWindowULong(h, QWL_HMQ), WM_QUIT, 0, 0);
    return WinDefWindowProc(h, msg, mp1, mp2);
  };
  WinStartTimer(hab, w, 1, 300);
  Peer p;
  p.target = w;
  p.start = [](Peer& self) {
    DosSleep(1000);
    WinPostMsg(self.target, WM_USER, 0, 0);
  };
  startPeer(p);
  QMSG q;
  while (WinGetMsg(hab, &q, 0, 0, 0)) WinDispatchMsg(hab, &q);
  EXPECT_EQ(fired, (std::vector<std::string>{"300 on 1", "600 on 1", "900 on 1"}));
  EXPECT_EQ(m.clock().nowMs(), 1000u);
  endPeer(p);
}

}  // namespace
}  // namespace wintest
