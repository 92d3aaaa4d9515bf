// The setup program inserting the notebook's pages: per build, what the
// notebook holds and what the driver was told; the refusals; the extension
// libraries.
#include <gtest/gtest.h>

#include <algorithm>

#include "host/display/screen.h"
#include "host/shell/shell.h"
#include "host/vcai/requests.h"
#include "host/win/help.h"
#include "notebook/tests/page_fixture.h"
#include "platform/prf.h"
#include "platform/shell.h"
#include "platform/wpobject.h"
#include "stelo/bytes.h"

namespace {

using nbtest::PageFixture;
using Record = stelo::Kernel::IoctlRecord;

// In notebook order: pages[k].tab is compared with kTabs[k], and the same k gives the status text,
// so k = 0 pairs "Setup" with "Page 1 of 8".
constexpr const char* kTabs[] = {"Setup",    "Source",      "Align",     "Cropping",
                                 "VGA Sync", "Preferences", "Color Key", "Capture"};

// Audio blocks and variable escapes travel under the same function code, VCA_FN_AUDIO, and are
// told apart by a word in their data. The size is checked first so that a short record is rejected
// before that word is read.
bool IsAudio(const Record& r) {
  return r.function == VCA_FN_AUDIO && r.data.size() >= VCA_AUDIO_BLOCK_SIZE &&
         stelo::get32(r.data.data() + VCA_AB_TAG) == VCA_AUDIO_TAG;
}
// Same function code as an audio block, but recognised by the escape word in the private header,
// and with that header's size as the minimum.
bool IsVariable(const Record& r) {
  return r.function == VCA_FN_AUDIO && r.data.size() >= VCA_PRIVATE_HEADER_SIZE &&
         stelo::get32(r.data.data() + VCA_PH_WORD) == VCA_ESC_VARIABLE;
}
// The index of the first record after `from` that fits, or the count.
template <class F>
size_t Find(const std::vector<Record>& rs, size_t from, F fits) {
  // The record at `from` is itself tested, so a chained search may start at the previous hit as
  // long as the two predicates cannot fit the same record. With `from` equal to the count the loop
  // does not run and the count comes back, which lets one miss carry through a whole chain.
  for (size_t k = from; k < rs.size(); ++k)
    if (fits(rs[k])) return k;
  return rs.size();
}

// The parameter is the build's module name, such as "SOLSTNB", which the tests hand straight to
// PageFixture.
class Insertion : public ::testing::TestWithParam<const char*> {};

TEST_P(Insertion, EightMinorPagesInOrderAndNoBox) {
  // The setup program is not started by the fixture, so the trace can be running before the first
  // page is created and catches its first placement.
  PageFixture f(GetParam(), {.open = false});
  f.ws().trace().start();
  const auto entries = f.open();
  f.ws().trace().stop();
  ASSERT_EQ(entries.size(), 1u);
  // The entry's key differs per build; the last branch stands for CORVONB.
  EXPECT_EQ(entries[0].key, std::string(GetParam()) == "VANTANB"   ? "VantaPage"
                            : std::string(GetParam()) == "SOLSTNB" ? "SolstrandPage"
                                                                   : "CorvoPage");
  EXPECT_EQ(entries[0].result, 1u) << entries[0].error;
  const auto pages = f.pages();
  ASSERT_EQ(pages.size(), 8u);
  RECTL area{};
  WinQueryWindowRect(f.setup().notebook(), &area);
  // With TRUE the notebook turns its own window rectangle into the page area, in place. The sizes
  // below are therefore compared with what this notebook computes, not with fixed numbers.
  f.send(f.setup().notebook(), BKM_CALCPAGERECT, MPFROMP(&area), MPFROMSHORT(TRUE));
  for (unsigned k = 0; k < 8; ++k) {
    SCOPED_TRACE(kTabs[k]);
    EXPECT_EQ(pages[k].tab, kTabs[k]);
    EXPECT_EQ(pages[k].status, "Page " + std::to_string(k + 1) + " of 8");
    // Each page was first placed at an eighth of the screen, three quarters
    // of its size, then sized to the page area by the notebook.
    std::vector<SWP> asked;
    // Keeps this page's position requests in the order they were delivered, so the front is the
    // first placement and the back is the size the page finally got.
    for (const auto& e : f.ws().trace().delivered({WM_ADJUSTWINDOWPOS}))
      if (e.hwnd == pages[k].window && e.hasSwp) asked.push_back(e.swp);
    ASSERT_GE(asked.size(), 2u);
    // On the 1024 x 768 screen an eighth is 1024 / 8 = 128 and 768 / 8 = 96; three quarters are
    // 768 and 576.
    EXPECT_EQ(asked[0].x, 128);
    EXPECT_EQ(asked[0].y, 96);
    EXPECT_EQ(asked[0].cx, 768);
    EXPECT_EQ(asked[0].cy, 576);
    EXPECT_EQ(asked[0].fl & (SWP_SIZE | SWP_MOVE | SWP_SHOW),
              ULONG(SWP_SIZE | SWP_MOVE | SWP_SHOW));
    EXPECT_EQ(asked.back().cx, area.xRight - area.xLeft);
    EXPECT_EQ(asked.back().cy, area.yTop - area.yBottom);
    SWP swp{};
    WinQueryWindowPos(pages[k].window, &swp);
    EXPECT_EQ(swp.cx, area.xRight - area.xLeft);
    EXPECT_EQ(swp.cy, area.yTop - area.yBottom);
  }
  EXPECT_TRUE(f.ws().findClass("FullScreen"));
  // Reporting each box as its own failure puts its text in the test output, where a bare count
  // would not tell what went wrong.
  for (const auto& b : f.boxes()) ADD_FAILURE() << "box: " << b.text;
}

TEST_P(Insertion, TheDriverHearsMuteVariablesScreenMonitorLiveInThatOrder) {
  PageFixture f(GetParam(), {.open = false});
  f.markIoctls();
  f.open();
  const auto rs = f.boardIoctls();
  // Each search starts where the one before it ended, so a hit proves order as well as presence.
  // If one step is missing, its index is the record count and all later ones are too.
  const size_t mute = Find(rs, 0, [](const Record& r) {
    return IsAudio(r) && stelo::get32(r.data.data() + VCA_AB_MUTE) == 1;
  });
  const size_t variables = Find(rs, mute, IsVariable);
  const size_t screen =
      Find(rs, variables, [](const Record& r) { return r.function == VCA_FN_SCREEN_INFO; });
  const size_t monitor = Find(rs, screen, [](const Record& r) {
    return r.function == VCA_FN_MONITOR && r.data.size() >= 2 && r.data[0] == 1;
  });
  const size_t live = Find(rs, monitor, [](const Record& r) { return r.function == VCA_FN_LIVE; });
  // Checking the last index is enough for the whole chain, since an earlier miss makes `live`
  // equal the count. In the message, the first index that equals the count names the missing step.
  ASSERT_LT(live, rs.size()) << "mute " << mute << " variables " << variables << " screen "
                             << screen << " monitor " << monitor;
  // The screen: its size, colours and the display's 256 real colours.
  const auto& info = rs[screen].data;
  // The exact size must hold before the palette loop, which reads 256 entries of four bytes, the
  // last at VCA_SI_PALETTE + 1020.
  ASSERT_EQ(info.size(), size_t(VCA_SCREEN_INFO_SIZE));
  EXPECT_EQ(stelo::get32(info.data() + VCA_SI_SIZE), uint32_t(VCA_SCREEN_INFO_SIZE));
  EXPECT_EQ(stelo::get32(info.data() + VCA_SI_WIDTH), 1024u);
  EXPECT_EQ(stelo::get32(info.data() + VCA_SI_HEIGHT), 768u);
  EXPECT_EQ(stelo::get32(info.data() + VCA_SI_COLOURS), 256u);
  const auto& palette = f.m().service<stelo::Screen>().palette();
  for (unsigned i = 0; i < 256; ++i)
    ASSERT_EQ(stelo::get32(info.data() + VCA_SI_PALETTE + 4 * i), palette[i]) << "entry " << i;
}

TEST_P(Insertion, MoreThan256ColoursSendAZeroPalette) {
  PageFixture f(GetParam(), {.colours = 65536, .open = false});
  f.markIoctls();
  f.open();
  const auto rs = f.boardIoctls();
  const size_t screen =
      Find(rs, 0, [](const Record& r) { return r.function == VCA_FN_SCREEN_INFO; });
  ASSERT_LT(screen, rs.size());
  const auto& info = rs[screen].data;
  // The colour count still goes out unchanged at 65536; it is the 256 palette entries that are
  // zero.
  EXPECT_EQ(stelo::get32(info.data() + VCA_SI_COLOURS), 65536u);
  for (unsigned i = 0; i < 256; ++i)
    ASSERT_EQ(stelo::get32(info.data() + VCA_SI_PALETTE + 4 * i), 0u) << "entry " << i;
}

INSTANTIATE_TEST_SUITE_P(Builds, Insertion, nbtest::AllBuilds(), nbtest::BuildName);

// ---- Refusals ----

// Adds an entry to the setup profile, after those the install step wrote.
void AddEntry(PageFixture& f, const char* key, const char* value) {
  // Has to run before open(), because the entries are taken from this profile when the setup
  // program starts. The value has the form "module,function". The new entry comes second, so its
  // outcome is entries[1] and the installed one's is entries[0].
  f.onThread([&] {
    HINI ini = PrfOpenProfile(0, "C:\\MMOS2\\RUMO.INI");
    PrfWriteProfileString(ini, stelo::MultimediaSetup::kApplication, key, value);
    PrfCloseProfile(ini);
  });
}

TEST(InsertionRefusals, EachFailsAloneAndShowsOnlyItsBox) {
  struct Case {
    const char* name;
    const char* device;  // the setup program's device
    // Runs on the installed machine before the setup program opens. It may be null, which the loop
    // tests, since calling an empty std::function throws.
    std::function<void(PageFixture&)> prepare;
    // The length matters too: it fixes how many entries must have run, so {1, 0} means the
    // installed entry succeeded and the added one was refused.
    std::vector<ULONG> results;      // per entry
    std::vector<std::string> boxes;  // their texts
  };
  const Case cases[] = {
      {"a name neither TV0 nor Digitalvideo0", "Videodisc01", nullptr, {0}, {}},
      {"a name of the right form in the wrong case", "digitalvideo02", nullptr, {0}, {}},
      {"the wrong board for the build",
       "Digitalvideo02",
       [](PageFixture& f) { AddEntry(f, "VantaPage", "VANTANB,InsertPage"); },
       {1, 0},
       {}},
      {"the same driver twice in one process",
       "Digitalvideo02",
       [](PageFixture& f) { AddEntry(f, "Again", "SOLSTNB,InsertPage"); },
       {1, 0},
       {}},
      {"a device that does not open",
       "Digitalvideo03",
       [](PageFixture& f) {
         // The build's driver is named "SOLST 1$", so this registers a device with a valid name
         // whose driver name differs. The expected box spells it "DigitalVideo03", and the
         // comparison is exact.
         stelo::mciInstallDevice(f.m(), {"Digitalvideo03", "ZANDIGVIDSOL", "SOLST 2$"});
       },
       {0},
       {"Cannot Connect To DigitalVideo03 !"}},
      {"the own module not under MMBASE",
       "Digitalvideo02",
       [](PageFixture& f) {
         // Both profiles are copied to the new base so that the entry is still found and run
         // there. The module itself stays under the old directory, which leaves its location as
         // the reason for the refusal.
         f.m().kernel().files().makeDirectories("C:\\ELSE");
         f.writeFile("C:\\ELSE\\RUMO.INI", f.file("C:\\MMOS2\\RUMO.INI"));
         f.writeFile("C:\\ELSE\\SOLSTNB.PRO", f.file(f.profilePath()));
         f.m().kernel().setEnv("MMBASE", "C:\\ELSE\\");
       },
       {0},
       {}},
      {"a page template missing",
       "Digitalvideo02",
       [](PageFixture& f) { f.m().faults().failAt("win.WinLoadDlg", 3); },
       {0},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new machine per case keeps injected faults, environment changes and driver claims from
    // leaking into the next one. It stays unopened so that prepare can act first.
    PageFixture f("SOLSTNB", {.open = false});
    if (c.prepare) c.prepare(f);
    const auto entries = f.open(c.device);
    // Must stop here on a mismatch, because the loop below indexes c.results by entry.
    ASSERT_EQ(entries.size(), c.results.size());
    for (size_t k = 0; k < entries.size(); ++k) EXPECT_EQ(entries[k].result, c.results[k]);
    std::vector<std::string> texts;
    for (const auto& b : f.boxes()) texts.push_back(b.text);
    EXPECT_EQ(texts, c.boxes);
  }
}

TEST(InsertionRefusals, AnOlderInterfaceLibraryWarnsOnceAndThePagesStillCome) {
  PageFixture f("SOLSTNB", {.open = false});
  // The high byte is the major and the low byte the minor version, so 0x0306 shows as "3.6" in the
  // box. It is set before open() so that the insertion meets it.
  f.m().service<stelo::VcaiLibrary>().version = 0x0306;
  const auto entries = f.open();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].result, 1u);
  EXPECT_EQ(f.pages().size(), 8u);
  ASSERT_EQ(f.boxes().size(), 1u);
  EXPECT_EQ(f.boxes()[0].text, "Latest Version 3.7\nYour Version 3.6");
  EXPECT_EQ(f.boxes()[0].title, "Incorrect VCAI.DLL Version");
}

TEST(InsertionRefusals, AFailureBeforeThePagesGivesTheDriverBack) {
  // The first entry cannot load its first page; the driver it claimed is
  // free for the second.
  PageFixture f("SOLSTNB", {.open = false});
  // Loads are counted from 1, so the very first template load fails and no page has been inserted
  // yet. The second entry needs eight good loads, so the fault must strike this one load alone.
  f.m().faults().failAt("win.WinLoadDlg", 1);
  AddEntry(f, "Again", "SOLSTNB,InsertPage");
  const auto entries = f.open();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].result, 0u);
  EXPECT_EQ(entries[1].result, 1u);
  EXPECT_EQ(f.pages().size(), 8u);
}

TEST(InsertionRefusals, AFailureAfterTheFirstPageKeepsTheDriverClaimed) {
  PageFixture f("SOLSTNB", {.open = false});
  // Load 1 succeeds and its page goes in; load 2 fails. From then on the driver stays claimed, so
  // the second entry is refused although its own loads would work. Compare the test above, where
  // the failure comes one load earlier.
  f.m().faults().failAt("win.WinLoadDlg", 2);
  AddEntry(f, "Again", "SOLSTNB,InsertPage");
  const auto entries = f.open();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].result, 0u);
  EXPECT_EQ(entries[1].result, 0u);
  // The page that was inserted stays.
  EXPECT_EQ(f.pages().size(), 1u);
}

TEST(InsertionRefusals, ClosingTheProgramGivesTheNextOneFreshLibraryData) {
  // This fixture opens the setup program at once, so the open() below is the second start on the
  // same machine.
  PageFixture f("SOLSTNB");
  EXPECT_EQ(f.pages().size(), 8u);
  // A second notebook closes the first; the driver claimed by the first
  // process is free in the second.
  const auto entries = f.open();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].result, 1u);
  EXPECT_EQ(f.pages().size(), 8u);
  f.close();
  EXPECT_FALSE(f.setup().running());
}

// ---- Extensions ----

struct Extensions : PageFixture {
  // Left unopened so that a test can place its libraries before the insertion looks for them.
  explicit Extensions(const char* build = "VANTANB") : PageFixture(build, {.open = false}) {}
  void place(const char* built, char letter) {
    // The file name is the build's module plus the letter, so 'a' gives C:\MMOS2\DLL\VANTANBa.DLL.
    // A failed assertion here leaves place() but not the calling test.
    ASSERT_TRUE(
        placeModule(built, std::string("C:\\MMOS2\\DLL\\") + board().module + letter + ".DLL"));
  }
  std::string calls() { return file("C:\\EXTCALLS.TXT"); }
};

TEST(InsertionExtensions, BothAreCalledInOrderAfterTheEightPages) {
  Extensions f;
  f.place("NBEXTA", 'a');
  f.place("NBEXTB", 'b');
  const auto entries = f.open();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].result, 1u);
  // One exact string checks three things: both libraries ran, A came before B, and eight pages
  // were already present at each call.
  EXPECT_EQ(f.calls(),
            "NBEXTA add_pages Digitalvideo02 pages 8\nNBEXTB add_pages Digitalvideo02 pages 8\n");
  // No major tab without a "TV0" name.
  EXPECT_EQ(f.pages().size(), 8u);
  EXPECT_EQ(stelo::helpInstances(f.m()).size(), 1u);
}

TEST(InsertionExtensions, WithoutTheFirstTheSecondIsNeverLookedFor) {
  Extensions f;
  f.place("NBEXTB", 'b');
  const auto entries = f.open();
  EXPECT_EQ(entries[0].result, 1u);
  EXPECT_EQ(f.calls(), "<none>");
}

TEST(InsertionExtensions, ARefusalFailsTheInsertionBeforeTheHelp) {
  Extensions f;
  f.place("NBEXTA", 'a');
  f.place("NBEXTB", 'b');
  // Makes the second library answer 0. Both are still called, but the insertion's result becomes 0
  // and no help instance exists afterwards, which places the help after the extensions.
  f.m().kernel().setEnv("NBEXTB_RESULT", "0");
  const auto entries = f.open();
  EXPECT_EQ(entries[0].result, 0u);
  EXPECT_EQ(f.calls(),
            "NBEXTA add_pages Digitalvideo02 pages 8\nNBEXTB add_pages Digitalvideo02 pages 8\n");
  EXPECT_TRUE(stelo::helpInstances(f.m()).empty());
}

TEST(InsertionExtensions, TheMajorTabComesOnlyForATv0NameWithTheFirstExtension) {
  struct Case {
    const char* device;
    bool first;
    size_t pages;
  };
  // The first row meets both conditions and gets 8 + 1 = 9 pages; the other two rows each drop one
  // condition and stay at 8.
  const Case cases[] = {{"TV01", true, 9}, {"TV01", false, 8}, {"Digitalvideo02", true, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.device) + (c.first ? " with" : " without") + " VANTANBa");
    Extensions f;
    if (c.first) f.place("NBEXTA", 'a');
    const auto entries = f.open(c.device);
    EXPECT_EQ(entries[0].result, 1u);
    const auto pages = f.pages();
    ASSERT_EQ(pages.size(), c.pages);
    if (c.pages == 9) {
      EXPECT_EQ(pages[0].tab, "Vantanb");
      // The major page comes first and has no window. PageFixture::page() skips such entries, so
      // page slots still count from "Setup".
      EXPECT_EQ(pages[0].window, 0u);
      EXPECT_EQ(pages[1].tab, "Setup");
    }
  }
}

}  // namespace

namespace {

// The multimedia setup object the install step puts on the desktop, opened
// as the user opens it: a double click on its icon, and the TV object's
// "Multimedia Setup" item.
TEST(SetupObject, TheDesktopIconAndTheTvItemOpenTheSetupProgramForTheSecondDevice) {
  PageFixture f("SOLSTNB", {.open = false});
  stelo::Shell& s = stelo::shell();
  const HWND desktop = s.desktopWindow();
  ASSERT_NE(desktop, 0u);
  f.settle();
  const HOBJECT object = WinQueryObject("<RUMO2_SETUP>");
  ASSERT_NE(object, 0u);
  // Starts negative as the mark for "not found"; the check after the loop relies on a real icon
  // having x of at least 0. The click point is 16 pels in from the icon's lower-left corner.
  POINTL at{-1, -1};
  for (const stelo::Shell::Icon& icon : s.icons())
    if (icon.object->handle == object) at = {icon.rect.xLeft + 16, icon.rect.yBottom + 16};
  ASSERT_GE(at.x, 0) << "no desktop icon";
  auto dblclick = [&] {
    auto g = f.ws().gate();
    f.ws().click(at, 1);
    f.settle();
    f.ws().click(at, 1);
    f.settle();
  };
  // Used after both ways of opening. A failed ASSERT inside leaves this lambda only, and the test
  // continues.
  auto expectSetupFrame = [&] {
    ASSERT_TRUE(f.setup().running());
    EXPECT_EQ(f.setup().device(), "Digitalvideo02");
    const HWND frame = f.setup().frame();
    char title[64] = {};
    WinQueryWindowText(frame, sizeof title, title);
    EXPECT_STREQ(title, "Multimedia Setup");
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), frame);
    // The notebook is the frame's client's, and holds the eight pages.
    EXPECT_EQ(WinQueryWindow(WinQueryWindow(f.setup().notebook(), QW_PARENT), QW_PARENT), frame);
    const auto pages = f.pages();
    ASSERT_EQ(pages.size(), 8u);
    EXPECT_EQ(pages[0].tab, "Setup");
    EXPECT_EQ(pages[7].tab, "Capture");
    EXPECT_TRUE(f.boxes().empty());
  };

  dblclick();
  expectSetupFrame();
  // It runs on the program's own thread, not the desktop's.
  EXPECT_NE(f.setup().thread(), s.windowThread());
  // Opened again while it runs: the same program's frame comes forward.
  const HWND frame = f.setup().frame();
  // Kept to show that opening again starts no second program: the frame handle, the thread and the
  // page count must all stay the same.
  const TID thread = f.setup().thread();
  std::string error;
  WPObject* setupObject = s.object(object, error);
  ASSERT_NE(setupObject, nullptr) << error;
  HWND reopened = 0;
  s.onWindowThread([&] { reopened = wpViewObject(setupObject, 0, OPEN_DEFAULT, 0); });
  f.settle();
  EXPECT_EQ(reopened, frame);
  EXPECT_EQ(f.setup().thread(), thread);
  EXPECT_EQ(f.pages().size(), 8u);
  // The program has to be gone before the TV item is tried; otherwise the old frame would satisfy
  // the checks without the item having started anything.
  f.close();
  ASSERT_FALSE(f.setup().running());

  // The TV object's item opens the same object in its default view.
  WPObject* tv = s.objectById("<WP_TV>", error);
  ASSERT_NE(tv, nullptr) << error;
  BOOL32 handled = FALSE;
  s.onWindowThread([&] { handled = wpMenuItemSelected(tv, 0, 25861); });
  f.settle();
  EXPECT_TRUE(handled);
  expectSetupFrame();
}

}  // namespace

namespace {

// At 1024 x 768 the board's pels are two screen pels and the driver,
// told the screen and asked what the board is, halves what it writes: the
// video covers a large preview whole (the Preferences page's, the width of
// the page), bar the key band the placement leaves at its left and bottom.
// Undo All restores the board's settings but not the screen the driver was
// told after binding: the preview stays whole.
class InsertionScreen : public ::testing::TestWithParam<bool> {};

TEST_P(InsertionScreen, ALargePreviewShowsTheVideoOverAllOfIt) {
  PageFixture f("SOLSTNB");
  if (GetParam()) {
    // Marked just before the click so that the variables written during the insertion are not
    // counted as Undo All's.
    f.markIoctls();
    f.click(nb::kSetup, nb::ids::setup::kUndoAll);
    unsigned writes = 0;
    for (const Record& r : f.boardIoctls()) {
      // Leaves variable writes only: other requests, records too short to hold the whole name
      // field, and requests without the write flag are skipped.
      if (!IsVariable(r) || r.param.size() < VCA_VR_NAME + VCA_VR_NAME_WIDTH ||
          !(stelo::get16(r.param.data() + VCA_VR_FLAGS) & VCA_VR_WRITE))
        continue;
      ++writes;
      // The name sits in a field of fixed width and may fill it without a terminating zero, so its
      // length is bounded by the width.
      const std::string name(
          reinterpret_cast<const char*>(r.param.data() + VCA_VR_NAME),
          strnlen(reinterpret_cast<const char*>(r.param.data() + VCA_VR_NAME), VCA_VR_NAME_WIDTH));
      for (const char* screen :
           {"SCREENWIDTH", "SCREENHEIGHT", "NUMCOLOURS", "SCALEHORIZ", "SCALEVERT"})
        EXPECT_NE(name, screen) << "written back";
      // rfind with position 0 is a prefix test: 0 means the name starts with "SCREEN". This also
      // catches names with that prefix that the list above lacks.
      EXPECT_NE(name.rfind("SCREEN", 0), 0u) << "written back: " << name;
    }
  }
  f.turnTo(nb::kPreferences);
  const HWND preview = f.control(nb::kPreferences, nb::ids::preferences::kPreview);
  RECTL r{};
  WinQueryWindowRect(preview, &r);
  // A RECTL is laid out as two POINTLs, so a count of 2 maps both corners to screen coordinates.
  WinMapWindowPoints(preview, HWND_DESKTOP, reinterpret_cast<POINTL*>(&r), 2);
  // The preview must be wider than half of the 1024-pel screen, or covering it would not show that
  // the driver handles a large one.
  ASSERT_GT(r.xRight - r.xLeft, 512);
  stelo::Screen& screen = f.m().service<stelo::Screen>();
  const uint32_t key = screen.paletteEntry(13);
  const LONG cx = WinQuerySysValue(HWND_DESKTOP, SV_CXDLGFRAME);
  const LONG cy = WinQuerySysValue(HWND_DESKTOP, SV_CYDLGFRAME);
  unsigned keyed = 0, seen = 0;
  // Starts past the key band at the left and bottom, and keeps one pel away from the edges. Every
  // fifth pel is sampled both ways, so 1000 samples stand for about 25,000 pels.
  for (LONG y = r.yBottom + cy + 1; y < r.yTop - 1; y += 5)
    for (LONG x = r.xLeft + cx + 1; x < r.xRight - 1; x += 5, ++seen)
      keyed += screen.pixel(int32_t(x), int32_t(y)) == key;
  // Guards against an empty loop, which would leave `keyed` at 0 and pass without looking at
  // anything.
  EXPECT_GT(seen, 1000u);
  EXPECT_EQ(keyed, 0u);
  // The far corner of the preview too.
  EXPECT_NE(screen.pixel(int32_t(r.xRight - 2), int32_t(r.yBottom + cy + 1)), key);
  // The steps of 5 may miss the last columns and rows, so the right-hand corners, bottom and top,
  // are read directly.
  EXPECT_NE(screen.pixel(int32_t(r.xRight - 2), int32_t(r.yTop - 2)), key);
}

// Runs the test twice, once on the notebook as opened and once after Undo All, with the same pixel
// checks.
INSTANTIATE_TEST_SUITE_P(AfterUndoAll, InsertionScreen, ::testing::Bool(), [](const auto& test) {
  return std::string(test.param ? "AfterUndoAll" : "AsOpened");
});

}  // namespace
