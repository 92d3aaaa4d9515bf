// Message boxes, MMBASE, parsing helpers, the display adapter's name and help.
#include <fstream>
#include <iterator>

#include "host/kernel/kernel.h"
#include "host/kernel/oemhlp.h"
#include "host/win/help.h"
#include "notebook/unit/fixture.h"
#include "platform/win.h"

using namespace nbtest;

namespace {

// Each row plants a vendor and chip number with setDisplayAdapter and compares the whole text. A
// known vendor with a chip not in its list still gets a name: vendor 3 with chip 12 gives "Unknown
// (12)". Vendor 0 falls back to the generic VGA text with the raw number.
TEST(Services, ChipNameTable) {
  struct Case {
    uint16_t vendor, chip;
    const char* text;
  } cases[] = {
      {3, 4, "Tseng Labs chip type ET4000W32I"},
      {3, 12, "Tseng Labs chip type Unknown (12)"},
      {3, 0, "Tseng Labs chip type Unknown (0)"},
      {0, 5, "VGA Adapter Indeterminate chip type 5"},
      {6, 2, "ZAN Technologies chip type"},
      {9, 3, "Weitek chip type W5286"},
      {12, 1, "c chip type 1"},
  };
  for (const Case& c : cases) {
    Notebook n;
    stelo::setDisplayAdapter(n.m, c.vendor, c.chip);
    char text[80] = "unchanged";
    EXPECT_EQ(nb::QueryVideoChipName(text, sizeof text), 1);
    EXPECT_STREQ(text, c.text);
    EXPECT_EQ(nb::gOemHelp, 0u);  // closed after the request
  }
}

TEST(Services, ChipNameWhenTheDeviceFails) {
  Notebook n;
  stelo::setDisplayAdapter(n.m, 3, 4);
  // Only the request fails here, the open still succeeds. The function then reports success with
  // the text for vendor 0, chip 0, so the planted 3 and 4 must not show up.
  n.m.faults().failAt("oemhlp.ioctl", 1);
  char text[80] = "unchanged";
  EXPECT_EQ(nb::QueryVideoChipName(text, sizeof text), 1);
  EXPECT_STREQ(text, "VGA Adapter Indeterminate chip type 0");
  // With no device to open the function returns 0 and must leave the caller's buffer alone, which
  // is why the buffer is refilled with a marker first.
  n.m.faults().failAt("kernel.DosOpen", 1, ERROR_FILE_NOT_FOUND);
  std::strcpy(text, "unchanged");
  EXPECT_EQ(nb::QueryVideoChipName(text, sizeof text), 0);
  EXPECT_STREQ(text, "unchanged");
  EXPECT_EQ(n.m.log().count("oemhlp"), 1u);
}

TEST(Services, MmbaseMissingShortAndCut) {
  struct Case {
    const char* value;  // null: unset
    const char* path;
    std::vector<std::string> boxes;
  } cases[] = {
      {nullptr, "", {"Unable to scan environment !", "MMBASE environment variable error !"}},
      {"C:", "C:", {"MMBASE environment variable error !"}},
      {"C:\\MMOS2;", "C:\\MMOS2", {}},
      {"C:\\MMOS2", "C:\\MMOS2", {}},
  };
  for (const Case& c : cases) {
    Notebook n(1, c.value);
    // An absent variable is a different case from a short one: the failed scan adds its own box
    // before the general one, so two boxes are expected instead of one.
    if (!c.value) n.m.kernel().unsetEnv("MMBASE");
    // The buffer starts with a character in it, so an empty result proves that the function wrote
    // the terminator itself.
    char path[64] = "x";
    nb::GetMmBasePath(path, sizeof path);
    EXPECT_STREQ(path, c.path);
    // This stops the test on a wrong count, because the loop below indexes both lists up to the
    // expected size.
    ASSERT_EQ(n.boxes().size(), c.boxes.size());
    for (size_t k = 0; k < c.boxes.size(); ++k) {
      EXPECT_EQ(n.boxes()[k].text, c.boxes[k]);
      EXPECT_EQ(n.boxes()[k].title, "Information");
      EXPECT_EQ(n.boxes()[k].style, ULONG(MB_INFORMATION));
    }
  }
  // A value longer than the buffer never overruns it.
  Notebook n(1, "C:\\A_VERY_LONG_DIRECTORY_NAME");
  char small[8];
  nb::GetMmBasePath(small, sizeof small);
  // The 29 characters do not fit in 8 bytes. The result is emptied instead of cut to "C:\A_VE", so
  // no caller can take a partial path for a real directory.
  EXPECT_STREQ(small, "");
  ASSERT_EQ(n.boxes().size(), 1u);
  EXPECT_EQ(n.boxes()[0].text, "MMBASE environment variable error !");
}

TEST(Services, BoxesParsingAndNames) {
  Notebook n;
  nb::ErrorBox("text", "Error", MB_CRITICAL);
  ASSERT_EQ(n.boxes().size(), 1u);
  const auto& b = n.boxes()[0];
  EXPECT_EQ(b.parent, HWND(HWND_DESKTOP));
  EXPECT_EQ(b.owner, HWND(HWND_DESKTOP));
  EXPECT_EQ(b.id, 400u);
  EXPECT_EQ(b.style, ULONG(MB_OK | MB_CRITICAL));
  HAB hab = WinInitialize(0);
  WinQuerySysValue(HWND(77), SV_CXSCREEN);  // fails: sets the last error
  // The number in the box comes from the last error, so no other failing call may come between the
  // query above and this one.
  nb::ApiErrorBox(hab, "GpiQueryRealColors");
  EXPECT_EQ(n.boxes()[1].text, "GpiQueryRealColors error 1004");
  WinTerminate(hab);
  // Leading characters that are not digits are skipped and reading ends at the first one after the
  // digits, so the 4 behind the x is not joined on. Text without digits and a null pointer both
  // give 0.
  EXPECT_EQ(nb::ParseDecimal("abc 123x4"), 123u);
  EXPECT_EQ(nb::ParseDecimal("none"), 0u);
  EXPECT_EQ(nb::ParseDecimal(nullptr), 0u);
  // The third argument limits the comparison: with 2, the differing C and D are not reached.
  // Further down, a null name sorts before a real one.
  EXPECT_EQ(nb::CompareNames("ABC", "ABD", 2), 0);
  EXPECT_NE(nb::CompareNames("abc", "ABC", 3), 0);  // case counts
  EXPECT_EQ(nb::CompareNames("A", nullptr, 1), 1);
  EXPECT_EQ(nb::CompareNames(nullptr, "A", 1), -1);
}

// Adds to the notebook fixture what the help code needs: an anchor block, the resource module, a
// window to associate with, and the help library under the MMBASE directory.
struct HelpRig : Notebook {
  HWND notebookWindow;
  HelpRig() {
    inst.anchor = WinInitialize(0);
    // The library itself stands in for the resource module.
    m.kernel().loadModule(nb::kBoard.module, inst.resourceModule);
    notebookWindow = stelo::createHostWindow(m, "notebook");
    // The build's own help library, as the install step places it.
    std::ifstream built(stelo::Kernel::moduleDirectory() / nb::kBoard.helpFile, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(built)),
                            std::istreambuf_iterator<char>());
    // An EXPECT, because the ASSERT macros return from the function and cannot be used in a
    // constructor.
    EXPECT_FALSE(bytes.empty()) << nb::kBoard.helpFile << " is not built";
    m.kernel().files().writeFile(std::string("C:\\MMOS2\\HELP\\") + nb::kBoard.helpFile, bytes);
  }
  // Runs before the Notebook base is destroyed, so the machine still exists when the anchor block
  // is ended.
  ~HelpRig() { WinTerminate(inst.anchor); }
};

TEST(Help, CreatedAssociatedAndShowingPanels) {
  HelpRig r;
  nb::InitNotebookHelp(&r.inst, r.notebookWindow);
  EXPECT_TRUE(r.boxes().empty());
  ASSERT_EQ(stelo::helpInstances(r.m).size(), 1u);
  const auto& h = stelo::helpInstances(r.m)[0];
  EXPECT_EQ(h.library, std::string("C:\\MMOS2\\HELP\\") + nb::kBoard.helpFile);
  EXPECT_EQ(h.title, "Mavo Configuration Utility Help");
  EXPECT_EQ(h.associated, r.notebookWindow);
  ASSERT_EQ(h.tablesLoaded.size(), 1u);
  EXPECT_EQ(h.tablesLoaded[0].first, 2050u);
  nb::ShowPageHelp(1400);
  EXPECT_EQ(stelo::helpInstances(r.m)[0].panelsShown, std::vector<ULONG>{1400});
  // The fault is set only after one panel was shown, so the box below can come only from the
  // second request.
  r.m.faults().failAt("win.HM_DISPLAY_HELP", 1);
  nb::ShowPageHelp(1500);
  ASSERT_EQ(r.boxes().size(), 1u);
  EXPECT_EQ(r.boxes()[0].text, "Error displaying help panel");
}

// A failure to create or associate the help instance shows two boxes, the plain message and then
// the call with its error, and leaves help off. A failure to load the help table shows one box,
// and help stays ready.
TEST(Help, FailuresAndMissingMmbase) {
  struct Case {
    const char* fault;
    std::vector<std::string> boxes;
    bool ready;
  } cases[] = {
      {"win.WinCreateHelpInstance", {"Error creating help instance", "WinCreateHelpInstance error 1301"}, false},
      {"win.HelpInitReturnCode", {"Error creating help instance", "WinCreateHelpInstance error 0"}, false},
      {"win.WinAssociateHelpInstance", {"Error associating help instance", "WinAssociateHelpInstance error 1302"}, false},
      {"win.HM_LOAD_HELP_TABLE", {"Error = 0"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    HelpRig r;
    r.m.faults().failAt(c.fault, 1);
    nb::InitNotebookHelp(&r.inst, r.notebookWindow);
    ASSERT_EQ(r.boxes().size(), c.boxes.size());
    for (size_t k = 0; k < c.boxes.size(); ++k) {
      EXPECT_EQ(r.boxes()[k].text, c.boxes[k]);
      EXPECT_EQ(r.boxes()[k].title, "Error");
    }
    EXPECT_EQ(nb::gHelpReady, c.ready ? 1u : 0u);
  }
  HelpRig r;
  r.m.kernel().unsetEnv("MMBASE");
  // Without MMBASE the setup gives up silently: no box and no instance, unlike GetMmBasePath,
  // which reports the missing variable.
  nb::InitNotebookHelp(&r.inst, r.notebookWindow);
  EXPECT_TRUE(r.boxes().empty());
  EXPECT_TRUE(stelo::helpInstances(r.m).empty());
  nb::ShowPageHelp(1000);  // no help: nothing happens
  EXPECT_TRUE(r.boxes().empty());
}

}  // namespace
