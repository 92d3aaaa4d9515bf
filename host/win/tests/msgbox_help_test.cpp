// Windows, message boxes and the help manager as callers see them: replies,
// last errors, the recorded boxes and help instances, and the "win"/"help"
// logs.
#include <gtest/gtest.h>

#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "host/kernel/files.h"
#include "host/kernel/kernel.h"
#include "host/machine/machine.h"
#include "host/win/help.h"
#include "host/win/helplib.h"
#include "host/win/msgbox.h"
#include "host/win/window.h"
#include "platform/win.h"

using stelo::Machine;

namespace {

// ---- windows and the desktop ----------------------------------------------

TEST(Windows, DesktopSysValuesAndMessages) {
  // Width and height differ, so a query that mixed up the two axes would fail the checks below.
  stelo::MachineConfig config;
  config.displayWidth = 800;
  config.displayHeight = 600;
  Machine m(config);
  EXPECT_EQ(WinQueryDesktopWindow(0, 0), HWND(HWND_DESKTOP));
  EXPECT_EQ(WinIsWindow(0, HWND_DESKTOP), 1u);
  EXPECT_EQ(WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN), 800);
  EXPECT_EQ(WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN), 600);
  struct Bad {
    HWND desktop;
    LONG index;
  } bad[] = {{HWND(77), SV_CXSCREEN}, {HWND_DESKTOP, 9999}};
  // Zero alone could pass for a value, so the last error is what tells a caller that the query
  // failed. A wrong desktop handle and an unknown index give the same error.
  for (auto& b : bad) {
    EXPECT_EQ(WinQuerySysValue(b.desktop, b.index), 0);
    EXPECT_EQ(WinGetLastError(0), ERRORID(PMERR_INVALID_PARAMETER));
  }

  std::vector<ULONG> received;
  // The procedure holds a reference to received, so the vector has to outlive the window; the
  // window is destroyed further down while the vector is still in scope. Its reply is mp1 + 1,
  // which lets a sender check that the answer really came from here.
  HWND w = stelo::createHostWindow(m, "probe", [&](HWND self, ULONG msg, MPARAM mp1, MPARAM) -> MRESULT {
    EXPECT_NE(self, 0u);
    received.push_back(msg);
    return MRESULT(mp1 + 1);
  });
  EXPECT_EQ(WinIsWindow(0, w), 1u);
  EXPECT_EQ(stelo::windowClass(m, w), "probe");
  // A send runs the procedure before it returns and hands back its reply: 41 goes in as mp1 and 42
  // comes out.
  EXPECT_EQ(WinSendMsg(w, 0x100, 41, 0), MRESULT(42));
  EXPECT_EQ(WinPostMsg(w, 0x101, 1, 2), 1u);
  EXPECT_EQ(WinPostMsg(w, 0x102, 3, 4), 1u);
  // The exact comparison also shows that creating the window sent nothing to its procedure.
  EXPECT_EQ(received, std::vector<ULONG>{0x100});  // posted messages wait
  ASSERT_EQ(stelo::postedMessages(m).size(), 2u);
  // The return value is the number of messages delivered. They arrive in the order of posting,
  // 0x101 before 0x102, and the queue is empty afterwards.
  EXPECT_EQ(stelo::dispatchPostedMessages(m), 2u);
  EXPECT_EQ(received, (std::vector<ULONG>{0x100, 0x101, 0x102}));
  EXPECT_TRUE(stelo::postedMessages(m).empty());

  // A window that does not exist (or no longer) takes nothing.
  stelo::destroyHostWindow(m, w);
  EXPECT_EQ(WinIsWindow(0, w), 0u);
  EXPECT_EQ(WinSendMsg(w, 0x100, 1, 0), MRESULT(0));
  EXPECT_EQ(WinGetLastError(0), ERRORID(PMERR_INVALID_PARAMETER));
  EXPECT_EQ(WinPostMsg(w, 0x100, 1, 0), 0u);
  // The desktop passes WinIsWindow, yet a post to it is refused like one to a destroyed window.
  EXPECT_EQ(WinPostMsg(HWND_DESKTOP, 0x100, 1, 0), 0u);
  // Still the three messages from before the destruction: neither the send nor the posts reached
  // the old procedure.
  EXPECT_EQ(received.size(), 3u);
}

// ---- message boxes --------------------------------------------------------

TEST(MessageBoxes, RecordedAndAnsweredInOrderWithoutWaiting) {
  Machine m;
  HWND owner = stelo::createHostWindow(m, "owner");
  // Each box shown takes one answer from the front of the script, whether or not it has that
  // button. The third box takes MBID_NO, has only OK and answers MBID_OK; the fourth takes
  // MBID_YES and also answers MBID_OK. Had the unfit MBID_NO stayed in the script, the later
  // Yes/No box would have answered it instead of MBID_YES.
  stelo::scriptMessageBoxAnswer(m, MBID_CANCEL);
  stelo::scriptMessageBoxAnswer(m, MBID_NO);
  stelo::scriptMessageBoxAnswer(m, MBID_NO);   // no button of an OK box: not given
  stelo::scriptMessageBoxAnswer(m, MBID_YES);  // nor of an OK/Cancel box
  struct Case {
    HWND parent, owner;
    const char* text;
    const char* title;
    ULONG id, style;
    ULONG answer;
  } cases[] = {
      {HWND_DESKTOP, HWND_DESKTOP, "DosOpen Error 2", "Error", 400, MB_OKCANCEL | MB_CRITICAL,
       MBID_CANCEL},
      {HWND_DESKTOP, owner, "Version", "Warning", 401, MB_YESNO | MB_WARNING, MBID_NO},
      {HWND_DESKTOP, owner, "Saved", "Information", 404, MB_OK | MB_INFORMATION, MBID_OK},
      {HWND_DESKTOP, owner, "Go on?", "Warning", 405, MB_OKCANCEL | MB_WARNING, MBID_OK},
      {HWND_DESKTOP, 0, "no owner", "Query", 402, MB_YESNO | MB_QUERY, MBID_YES},  // script used up
      {HWND_DESKTOP, HWND_DESKTOP, nullptr, nullptr, 403, MB_OK, MBID_OK},
  };
  // The boxes must be shown in table order, because the expected answers depend on how much of the
  // script the earlier ones have used.
  for (auto& c : cases) EXPECT_EQ(WinMessageBox(c.parent, c.owner, c.text, c.title, c.id, c.style), c.answer);
  const auto& boxes = stelo::messageBoxes(m);
  ASSERT_EQ(boxes.size(), std::size(cases));
  for (size_t k = 0; k < boxes.size(); ++k) {
    SCOPED_TRACE(k);
    const Case& c = cases[k];
    EXPECT_EQ(boxes[k].parent, c.parent);
    EXPECT_EQ(boxes[k].owner, c.owner);
    // A null text or title is accepted and recorded as an empty string.
    EXPECT_EQ(boxes[k].text, c.text ? c.text : "");
    EXPECT_EQ(boxes[k].title, c.title ? c.title : "");
    EXPECT_EQ(boxes[k].id, c.id);
    EXPECT_EQ(boxes[k].style, c.style);
    EXPECT_EQ(boxes[k].answer, c.answer);
  }
  // The line has the title in quotes and then the text. It is the first in the "win" log, so
  // creating the owner window wrote nothing there.
  EXPECT_EQ(m.log().of("win").front(), "WinMessageBox \"Error\": DosOpen Error 2");
  size_t notGiven = 0;
  for (const auto& line : m.log().of("win"))
    notGiven += line.find("is no button") != std::string::npos;
  // One line for each scripted answer that did not fit its box, the third and the fourth. The
  // fifth and sixth boxes found the script empty, which is not logged this way.
  EXPECT_EQ(notGiven, 2u);
  stelo::clearMessageBoxes(m);
  EXPECT_TRUE(stelo::messageBoxes(m).empty());
}

TEST(MessageBoxes, RefusalsShowNothing) {
  Machine m;
  // The handle belonged to a real window that is now destroyed, so the first two cases test a
  // stale handle and not just a made-up number.
  HWND gone = stelo::createHostWindow(m, "gone");
  stelo::destroyHostWindow(m, gone);
  struct Case {
    const char* what;
    HWND parent, owner;
    uint32_t fault;  // 0: none; else the code "win.WinMessageBox" fails with
    ERRORID error;
  } cases[] = {
      {"no such parent", gone, HWND_DESKTOP, 0, PMERR_INVALID_PARAMETER},
      {"no such owner", HWND_DESKTOP, gone, 0, PMERR_INVALID_PARAMETER},
      {"refused on demand", HWND_DESKTOP, HWND_DESKTOP, 1, PMERR_INVALID_PARAMETER},
      {"refused with a code", HWND_DESKTOP, HWND_DESKTOP, 0x1234, 0x1234},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The count 1 means the next call after this line, not the first call of the test, which is
    // why it can be set again for each case. Code 1 gives the call's usual error, here
    // PMERR_INVALID_PARAMETER; another code, such as 0x1234, becomes the last error as it is.
    if (c.fault) m.faults().failAt("win.WinMessageBox", 1, c.fault);
    EXPECT_EQ(WinMessageBox(c.parent, c.owner, "text", "title", 1, MB_OK), ULONG(MBID_ERROR));
    EXPECT_EQ(WinGetLastError(0), c.error);
  }
  EXPECT_TRUE(stelo::messageBoxes(m).empty());
  // A scripted answer is kept for the next box that is shown.
  stelo::scriptMessageBoxAnswer(m, MBID_NO);
  m.faults().failAt("win.WinMessageBox", 1);
  // The refused box must leave the script alone. The second call then gets MBID_NO, which can only
  // come from the script, since a Yes/No box without one answers MBID_YES.
  EXPECT_EQ(WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "a", "b", 1, MB_YESNO), ULONG(MBID_ERROR));
  EXPECT_EQ(WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "a", "b", 1, MB_YESNO), ULONG(MBID_NO));
}

// ---- the help manager -----------------------------------------------------

struct HelpRig {
  // The machine is the first member, so it is built before the members that depend on it and
  // destroyed after them.
  Machine m;
  HMODULE module = 0;
  HWND app = 0;
  std::string library = "C:\\MMOS2\\HELP\\TEST.HLP";
  HELPINIT init{};
  HelpRig() {
    // The loaded module's handle is needed twice: in the init record, and as the second parameter
    // of HM_LOAD_HELP_TABLE, which refuses a module that is not loaded.
    EXPECT_EQ(m.kernel().loadModule("NIVOREG", module), NO_ERROR);
    m.kernel().files().makeDirectories("C:\\MMOS2\\HELP");
    stelo::HelpLibrary panels;
    panels.panels = {{1000, "General", "The general panel."}, {1400, "Page", "A page's panel."}};
    m.kernel().files().writeFile(library, stelo::writeHelpLibrary(panels));
    app = stelo::createHostWindow(m, "application");
    init.cb = sizeof init;
    // A marker that shows whether creation wrote to the field: success leaves 0 there, while a
    // record refused for its size or missing library name keeps 0xDEAD.
    init.ulReturnCode = 0xDEAD;
    init.phtHelpTable = HELP_TABLE_RESOURCE(2050);
    init.hmodHelpTableModule = module;
    init.pszHelpWindowTitle = "Help Title";
    // The record points into the library member, so the rig must not be copied and the string must
    // not change while init is in use.
    init.pszHelpLibraryName = library.c_str();
  }
};

TEST(HelpManager, CreateAssociateLoadAndDisplay) {
  HelpRig r;
  HWND help = WinCreateHelpInstance(0x10001, &r.init);
  ASSERT_NE(help, 0u);
  EXPECT_EQ(r.init.ulReturnCode, 0u);
  EXPECT_EQ(WinIsWindow(0, help), 1u);
  EXPECT_EQ(WinAssociateHelpInstance(help, r.app), 1u);
  // For these messages a reply of 0 means success and anything else is the error code itself, so
  // the last error is not consulted.
  EXPECT_EQ(WinSendMsg(help, HM_LOAD_HELP_TABLE, 2050, MPARAM(r.module)), MRESULT(0));
  EXPECT_EQ(WinSendMsg(help, HM_DISPLAY_HELP, 1400, HM_RESOURCEID), MRESULT(0));
  EXPECT_EQ(WinSendMsg(help, HM_DISPLAY_HELP, 1000, HM_RESOURCEID), MRESULT(0));

  const auto& all = stelo::helpInstances(r.m);
  ASSERT_EQ(all.size(), 1u);
  const auto& h = all[0];
  EXPECT_EQ(h.handle, help);
  EXPECT_EQ(h.hab, 0x10001u);
  EXPECT_EQ(h.library, r.library);
  EXPECT_EQ(h.title, "Help Title");
  EXPECT_EQ(h.helpTable, HELP_TABLE_RESOURCE(2050));
  EXPECT_EQ(h.tableModule, r.module);
  EXPECT_EQ(h.associated, r.app);
  // One entry, from the message above: naming a table in the init record only records it and does
  // not count as loading it.
  ASSERT_EQ(h.tablesLoaded.size(), 1u);
  EXPECT_EQ(h.tablesLoaded[0], (std::pair<ULONG, HMODULE>(2050, r.module)));
  // Panels are listed in the order they were asked for, which here is the reverse of their order
  // in the library.
  EXPECT_EQ(h.panelsShown, (std::vector<ULONG>{1400, 1000}));
  EXPECT_EQ(r.m.log().of("help"),
            (std::vector<std::string>{"WinCreateHelpInstance " + r.library + " \"Help Title\" rc 0",
                                      "WinAssociateHelpInstance " + std::to_string(r.app),
                                      "HM_LOAD_HELP_TABLE 2050", "HM_DISPLAY_HELP 1400",
                                      "HM_DISPLAY_HELP 1000"}));

  // A destroyed instance answers nothing any more.
  EXPECT_EQ(WinDestroyHelpInstance(help), 1u);
  EXPECT_EQ(WinIsWindow(0, help), 0u);
  EXPECT_EQ(WinSendMsg(help, HM_DISPLAY_HELP, 1400, HM_RESOURCEID), MRESULT(0));
  // The reply of 0 from a destroyed instance looks just like success, so the unchanged count of
  // two panels is the proof that nothing was shown. The record itself stays in the list after the
  // instance is gone.
  EXPECT_EQ(stelo::helpInstances(r.m)[0].panelsShown.size(), 2u);
  EXPECT_EQ(WinAssociateHelpInstance(help, r.app), 0u);
  EXPECT_EQ(WinGetLastError(0), ERRORID(HMERR_NO_WINDOW));
  EXPECT_EQ(WinDestroyHelpInstance(help), 0u);
}

TEST(HelpManager, CreationRefusals) {
  struct Case {
    const char* what;
    ULONG cb;            // the record's size field
    bool library;        // a library name is given
    const char* fault;   // nullptr: none
    uint32_t code;
    bool created;
    // Tells how far creation got. A bad record is refused before the field is touched, so 0xDEAD
    // stays; a refusal on demand comes after it was set to 0. A library that can't be loaded still
    // yields an instance and no last error, so a caller who checks only the handle misses
    // HMERR_LOAD_LIBRARY here.
    ULONG returnCode;    // in the record afterwards
    ERRORID error;       // WinGetLastError afterwards
  } cases[] = {
      {"wrong record size", 44, true, nullptr, 0, false, 0xDEAD, HMERR_INVALID_INIT},
      {"no library name", sizeof(HELPINIT), false, nullptr, 0, false, 0xDEAD, HMERR_INVALID_INIT},
      {"refused on demand", sizeof(HELPINIT), true, "win.WinCreateHelpInstance", 1, false, 0, HMERR_INVALID_INIT},
      {"refused with a code", sizeof(HELPINIT), true, "win.WinCreateHelpInstance", 0x2222, false, 0, 0x2222},
      {"library cannot be loaded", sizeof(HELPINIT), true, "win.HelpInitReturnCode", 1, true,
       HMERR_LOAD_LIBRARY, PMERR_OK},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new rig for each case gives it an empty instance list and a fresh marker in the return
    // code.
    HelpRig r;
    r.init.cb = c.cb;
    if (!c.library) r.init.pszHelpLibraryName = nullptr;
    if (c.fault) r.m.faults().failAt(c.fault, 1, c.code);
    HWND help = WinCreateHelpInstance(0, &r.init);
    EXPECT_EQ(help != 0, c.created);
    EXPECT_EQ(r.init.ulReturnCode, c.returnCode);
    EXPECT_EQ(WinGetLastError(0), c.error);
    EXPECT_EQ(stelo::helpInstances(r.m).size(), c.created ? 1u : 0u);
  }
  Machine m;
  EXPECT_EQ(WinCreateHelpInstance(0, nullptr), 0u);
  EXPECT_EQ(WinGetLastError(0), ERRORID(HMERR_INVALID_INIT));
}

TEST(HelpManager, AssociationTableAndPanelFailures) {
  HelpRig r;
  HWND help = WinCreateHelpInstance(0, &r.init);
  ASSERT_NE(help, 0u);
  HWND gone = stelo::createHostWindow(r.m, "gone");
  stelo::destroyHostWindow(r.m, gone);

  // Associations.
  struct Assoc {
    const char* what;
    HWND help, app;
    const char* fault;
    uint32_t code;
    ERRORID error;
  } assoc[] = {
      {"no such instance", HWND(12345), r.app, nullptr, 0, HMERR_NO_WINDOW},
      {"no such application window", help, gone, nullptr, 0, HMERR_NO_WINDOW},
      {"refused on demand", help, r.app, "win.WinAssociateHelpInstance", 1, HMERR_NO_WINDOW},
      {"refused with a code", help, r.app, "win.WinAssociateHelpInstance", 0x3333, 0x3333},
  };
  for (auto& a : assoc) {
    SCOPED_TRACE(a.what);
    if (a.fault) r.m.faults().failAt(a.fault, 1, a.code);
    EXPECT_EQ(WinAssociateHelpInstance(a.help, a.app), 0u);
    EXPECT_EQ(WinGetLastError(0), a.error);
  }
  // None of the four refusals left an association behind, not even the ones where both windows
  // were valid.
  EXPECT_EQ(stelo::helpInstances(r.m)[0].associated, 0u);

  // Messages: each failure is a nonzero reply and records nothing.
  struct Msg {
    const char* what;
    ULONG message;
    MPARAM mp1, mp2;
    const char* fault;
    uint32_t code;
    MRESULT reply;
  } msgs[] = {
      {"table from a module that is not loaded", HM_LOAD_HELP_TABLE, 2050, 0x7777, nullptr, 0, HMERR_NO_TABLE},
      {"table refused on demand", HM_LOAD_HELP_TABLE, 2050, MPARAM(r.module), "win.HM_LOAD_HELP_TABLE", 1,
       HMERR_NO_TABLE},
      {"table refused with a code", HM_LOAD_HELP_TABLE, 2050, MPARAM(r.module), "win.HM_LOAD_HELP_TABLE", 0x44,
       0x44},
      {"panel by name", HM_DISPLAY_HELP, 1400, HM_PANELNAME, nullptr, 0, HMERR_NO_PANEL},
      {"panel refused on demand", HM_DISPLAY_HELP, 1400, HM_RESOURCEID, "win.HM_DISPLAY_HELP", 1, HMERR_NO_PANEL},
      {"panel refused with a code", HM_DISPLAY_HELP, 1400, HM_RESOURCEID, "win.HM_DISPLAY_HELP", 0x55, 0x55},
  };
  for (auto& c : msgs) {
    SCOPED_TRACE(c.what);
    // Code 1 again stands for the usual error, which depends on the message: HMERR_NO_TABLE for a
    // table, HMERR_NO_PANEL for a panel. Codes 0x44 and 0x55 come back unchanged as the reply.
    if (c.fault) r.m.faults().failAt(c.fault, 1, c.code);
    EXPECT_EQ(WinSendMsg(help, c.message, c.mp1, c.mp2), c.reply);
  }
  // A library that is not on the disks cannot show a panel.
  std::filesystem::remove(r.m.root() / "MMOS2" / "HELP" / "TEST.HLP");
  // The library was on the disk when the instance was created, so this failure shows that the file
  // is needed again when a panel is displayed.
  EXPECT_EQ(WinSendMsg(help, HM_DISPLAY_HELP, 1400, HM_RESOURCEID), MRESULT(HMERR_LOAD_LIBRARY));
  const auto& h = stelo::helpInstances(r.m)[0];
  EXPECT_TRUE(h.tablesLoaded.empty());
  EXPECT_TRUE(h.panelsShown.empty());
  EXPECT_EQ(r.m.log().count("help", "HM_DISPLAY_HELP 1400: no library"), 1u);
}

TEST(HelpManager, APanelShowsInTheHelpWindowFromItsLibrary) {
  HelpRig r;
  HWND help = WinCreateHelpInstance(0, &r.init);
  ASSERT_NE(help, 0u);
  ASSERT_EQ(WinSendMsg(help, HM_DISPLAY_HELP, 1400, HM_RESOURCEID), MRESULT(0));
  // The help window's handle is kept in the instance's record, separate from the handle of the
  // instance, which is the one that messages go to.
  const stelo::HelpInstanceRecord& h = stelo::helpInstances(r.m)[0];
  ASSERT_NE(h.window, 0u);
  EXPECT_TRUE(WinIsWindowVisible(h.window));
  char text[128] = {};
  WinQueryWindowText(h.window, sizeof text, text);
  EXPECT_STREQ(text, "Help Title");
  // The frame's text is the title from the init record, while the panel is in the client window:
  // its title, an empty line, then its text.
  WinQueryWindowText(WinWindowFromID(h.window, FID_CLIENT), sizeof text, text);
  EXPECT_STREQ(text, "Page\n\nA page's panel.");
  // The next panel in the same window.
  ASSERT_EQ(WinSendMsg(help, HM_DISPLAY_HELP, 1000, HM_RESOURCEID), MRESULT(0));
  EXPECT_EQ(stelo::helpInstances(r.m)[0].shownTitle, "General");
  // A copy of the handle, so that the last check does not depend on what the record holds once the
  // instance is destroyed.
  const HWND window = stelo::helpInstances(r.m)[0].window;
  EXPECT_EQ(window, h.window);
  // A panel the library lacks, and a library that is damaged.
  EXPECT_EQ(WinSendMsg(help, HM_DISPLAY_HELP, 2000, HM_RESOURCEID), MRESULT(HMERR_NO_PANEL));
  stelo::HelpLibrary one;
  one.panels = {{1000, "General", "x"}};
  std::string bytes = stelo::writeHelpLibrary(one);
  // Replaces the good file with one that is a byte short. Panel 1000 was shown from the good file
  // a moment ago, so the failure also proves that the display does not rely on what was read
  // earlier.
  r.m.kernel().files().writeFile(r.library, bytes.substr(0, bytes.size() - 1));
  EXPECT_EQ(WinSendMsg(help, HM_DISPLAY_HELP, 1000, HM_RESOURCEID), MRESULT(HMERR_LOAD_LIBRARY));
  // Neither the missing panel nor the damaged library added an entry.
  EXPECT_EQ(stelo::helpInstances(r.m)[0].panelsShown, (std::vector<ULONG>{1400, 1000}));
  // The window goes with its instance.
  ASSERT_TRUE(WinDestroyHelpInstance(help));
  EXPECT_FALSE(WinIsWindow(0, window));
}

TEST(HelpLibrary, TheSourceCompilesAndTheLibraryReadsBack) {
  // Mixes both line endings, and puts comments and empty lines before, between and inside the
  // panels. The last line has no line end and must still be kept.
  const std::string source =
      "# a comment\r\n"
      "\n"
      ":panel 1000 General help\r\n"
      "\n"
      "First line.\n"
      "# not a comment inside? it is one\n"
      "  Indented line.\n"
      "\n"
      "\n"
      ":panel 65535   Last  \n"
      "Only line.";
  stelo::HelpLibrary lib;
  std::string error;
  ASSERT_TRUE(stelo::compileHelpSource(source, lib, error)) << error;
  ASSERT_EQ(lib.panels.size(), 2u);
  EXPECT_EQ(lib.panels[0].number, 1000);
  EXPECT_EQ(lib.panels[0].title, "General help");
  // The comment inside the panel disappears without leaving an empty line, and the empty lines
  // around the text are dropped, but the indentation of a line is kept.
  EXPECT_EQ(lib.panels[0].text, "First line.\n  Indented line.");
  // The spaces on both sides of the title are removed.
  EXPECT_EQ(lib.panels[1].title, "Last");
  EXPECT_EQ(lib.panels[1].text, "Only line.");
  const std::string bytes = stelo::writeHelpLibrary(lib);
  // The file starts with eight fixed characters, and the version follows at offset 8; the damage
  // done further down relies on this layout.
  EXPECT_EQ(bytes.substr(0, 8), "STELOHLP");
  stelo::HelpLibrary back;
  ASSERT_TRUE(stelo::readHelpLibrary(
      std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), back, error));
  ASSERT_EQ(back.panels.size(), 2u);
  EXPECT_EQ(back.find(65535)->text, "Only line.");
  // A number the library lacks gives a null pointer, so a caller has to check the result before
  // using it.
  EXPECT_EQ(back.find(7), nullptr);
  // Sources that do not compile, with the line that says why.
  struct Bad {
    const char* source;
    const char* error;
  } bad[] = {
      {"text first\n:panel 1 A\n", "line 1: text before the first panel"},
      {":panel 0 Zero\n", "line 1: a panel needs a number from 1 to 65535"},
      {":panel 65536 Big\n", "line 1: a panel needs a number from 1 to 65535"},
      {":panel x Name\n", "line 1: a panel needs a number from 1 to 65535"},
      {":panel 5\n", "line 1: panel 5 needs a title"},
      {":panel 5 A\ntext\n:panel 5 B\n", "line 3: panel 5 is there already"},
  };
  // The numbers 0 and 65536 lie just outside the allowed range, whose upper end, 65535, compiled
  // above. For a repeated number the error names the line of the second panel, 3, not that of the
  // first.
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.source);
    EXPECT_FALSE(stelo::compileHelpSource(b.source, lib, error));
    EXPECT_EQ(error, b.error);
  }
  // Bytes that are no library: every cut of a good one, another magic,
  // another version.
  for (size_t n = 0; n < bytes.size(); ++n)
    EXPECT_FALSE(stelo::readHelpLibrary(
        std::span(reinterpret_cast<const uint8_t*>(bytes.data()), n), back, error))
        << n;
  std::string other = bytes;
  other[0] = 'X';
  EXPECT_FALSE(stelo::readHelpLibrary(
      std::span(reinterpret_cast<const uint8_t*>(other.data()), other.size()), back, error));
  // Starts again from the good bytes, so that the version is the only thing wrong this time.
  other = bytes;
  other[8] = 2;
  EXPECT_FALSE(stelo::readHelpLibrary(
      std::span(reinterpret_cast<const uint8_t*>(other.data()), other.size()), back, error));
  // The message names the version found, its offset and the one expected, which shows that the
  // reader got past the magic and stopped at the version.
  EXPECT_EQ(error, "help library version 2 at offset 8, not 1");
}

}  // namespace
