// The TV class as the shell builds and calls it: NIVO loaded from its
// registration, its classes built through the object model, the overrides'
// trace lines and parent calls, and what each override answers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "host/display/screen.h"
#include "host/gpi/gpihost.h"
#include "host/kernel/resources.h"
#include "host/shell/objmodel.h"
#include "host/win/measure.h"
#include "host/win/msgbox.h"
#include "host/win/winsys.h"
#include "platform/prf.h"
#include "platform/winctl.h"
#include "tvobject/nivo.h"
#include "tvobject/tests/rig.h"

using tvtest::Rig;

namespace {

// Checks the television class from outside, through the host's object model, shell and log. A Rig
// sets up a machine with the object on its desktop, and calling tv() or tvClass() brings the class
// in. Many tests remember how many lines a log source holds, act, and compare what logSince
// returns, so the order of those steps matters. Others read back exports, menus, windows, screen
// pels or stored keys. Tests that need untouched class state or a restart build a second Rig.
std::vector<std::string> logSince(stelo::Machine& m, const char* source, size_t from) {
  std::vector<std::string> all = m.log().of(source);
  return {all.begin() + std::min(from, all.size()), all.end()};
}

omClass* classNamed(const char* name) { return omFindClass(omIdFromString(name)); }

TEST(TvClass, LoadingBuildsTheParentThenTheMetaclassThenTheClass) {
  Rig r;
  // Counted before tv(), because that call is what loads the module and builds the classes.
  size_t before = r.m->log().of("classes").size();
  ASSERT_NE(r.tv(), nullptr);
  // The whole list is compared, so an extra, missing or reordered build step fails, not just a
  // wrong line.
  EXPECT_EQ(logSince(*r.m, "classes", before),
            (std::vector<std::string>{
                "WPAbstractNewClass(1, 2)",
                "M_WPAbstractNewClass(1, 2)",
                "build M_wpTelevision 1.2 for 1.2",
                "built M_wpTelevision 1.2 parent M_WPAbstract metaclass OMClass introduces 0 "
                "overrides 5",
                "build wpTelevision 1.2 for 1.2",
                "built wpTelevision 1.2 parent WPAbstract metaclass M_wpTelevision introduces 0 "
                "overrides 8",
            }));
  EXPECT_EQ(r.m->log().count("shell", "class wpTelevision loaded from C:\\MMOS2\\DLL\\NIVO.DLL"),
            1u);
  omClass* cls = r.tvClass();
  ASSERT_NE(cls, nullptr);
  EXPECT_STREQ(omGetClassName(cls), "wpTelevision");
  EXPECT_EQ(omGetParent(cls), classNamed("WPAbstract"));
  EXPECT_EQ(omGetClass(cls), classNamed("M_wpTelevision"));
  EXPECT_EQ(omGetParent(omGetClass(cls)), classNamed("M_WPAbstract"));
  ULONG major = 0, minor = 0;
  ASSERT_TRUE(omGetVersion(cls, &major, &minor));
  // Version 1.2 gives 1 * 10 + 2 = 12.
  EXPECT_EQ(major * 10 + minor, 12u);
  // A second object of the class builds nothing more.
  HOBJECT other = WinCreateObject("wpTelevision", "Second", "", "<WP_DESKTOP>", CO_FAILIFEXISTS);
  // Counted again after the creation, so the check below covers turning the new handle into an
  // object.
  before = r.m->log().of("classes").size();
  std::string error;
  ASSERT_NE(stelo::shell().object(other, error), nullptr) << error;
  EXPECT_EQ(omGetClass(stelo::shell().object(other, error)), cls);
  EXPECT_TRUE(logSince(*r.m, "classes", before).empty());
}

TEST(TvClass, ExportsByOrdinalAndTheClassDataRecords) {
  Rig r;
  omClass* cls = r.tvClass();
  ASSERT_NE(cls, nullptr);
  HMODULE module = 0;
  ASSERT_EQ(DosQueryModuleHandle(tvtest::kModulePath, &module), NO_ERROR);
  const char* names[] = {"wpTelevisionClassData",   "wpTelevisionNewClass",
                         "wpTelevisionCClassData",  "M_wpTelevisionNewClass",
                         "M_wpTelevisionClassData", "M_wpTelevisionCClassData"};
  // Indexed by the ordinal itself, so entry 0 stays null and the seven places serve ordinals 1 to
  // 6.
  PFN byOrdinal[7] = {};
  for (ULONG ordinal = 1; ordinal <= 6; ++ordinal) {
    PFN byName = nullptr;
    ASSERT_EQ(DosQueryProcAddr(module, ordinal, nullptr, &byOrdinal[ordinal]), NO_ERROR);
    // Ordinal 0 makes the lookup go by name; names[] starts at 0, hence the ordinal less one.
    ASSERT_EQ(DosQueryProcAddr(module, 0, names[ordinal - 1], &byName), NO_ERROR);
    EXPECT_EQ(byOrdinal[ordinal], byName) << names[ordinal - 1];
  }
  PFN none = nullptr;
  // One past the last export, which shows that the table ends at 6.
  EXPECT_NE(DosQueryProcAddr(module, 7, nullptr, &none), NO_ERROR);
  // These ordinals export data, so the address is that of the record itself and not of a function.
  auto data = [&](ULONG ordinal) {
    return reinterpret_cast<omClassDataStructure*>(byOrdinal[ordinal]);
  };
  auto cdata = [&](ULONG ordinal) {
    return reinterpret_cast<omCClassDataStructure*>(byOrdinal[ordinal]);
  };
  EXPECT_EQ(data(1)->classObject, cls);
  EXPECT_EQ(data(5)->classObject, omGetClass(cls));
  EXPECT_NE(cdata(3)->parentMtab, nullptr);
  EXPECT_NE(cdata(6)->parentMtab, nullptr);
  // The class-building exports answer the classes built.
  using NewClass = omClass* (*)(ULONG, ULONG);
  EXPECT_EQ(reinterpret_cast<NewClass>(byOrdinal[2])(1, 2), cls);
  // Asking for 1.1 is answered by the 1.2 metaclass, so a lower minor version is accepted, while
  // 1.3 and 2.0 are refused below.
  EXPECT_EQ(reinterpret_cast<NewClass>(byOrdinal[4])(1, 1), omGetClass(cls));
  // A version the class does not have is refused.
  EXPECT_EQ(reinterpret_cast<NewClass>(byOrdinal[2])(2, 0), nullptr);
  EXPECT_EQ(reinterpret_cast<NewClass>(byOrdinal[2])(1, 3), nullptr);
}

// Calls every override once; view and item numbers chosen so that each
// prints exactly one line.
void callEveryOverride(WPObject* tv, omClass* cls) {
  char library[CCHMAXPATH];
  ULONG panel = 0;
  ICONINFO info{};
  SIZEL size{};
  // The calls stand in the order of the expected[] list in the trace test: eight on the object,
  // then five on its class. Moving or adding one means changing that list too.
  wpAddSettingsPages(tv, 0);
  wpUnInitData(tv);
  wpQueryDefaultHelp(tv, &panel, library);
  wpFilterPopupMenu(tv, 0xFFFFFFFF, 0, FALSE);
  wpModifyPopupMenu(tv, 0, 0, 0);
  // 9999 is no item of this class, so the call goes on to the parent instead of opening something.
  wpMenuItemSelected(tv, 0, 9999);
  wpOpen(tv, 0, 9999, 0);
  wpViewObject(tv, 0, OPEN_DEFAULT, 0);
  wpclsQueryIconData(cls, &info);
  wpclsQueryDefaultView(cls);
  wpclsQueryStyle(cls);
  wpclsQueryTitle(cls);
  wpclsQuerySettingsPageSize(cls, &size);
}

// The trace lines come out under the log source "om". Their text is matched line by line against
// the calls, then the same calls are made again with tracing off.
TEST(TvClass, EachOverridePrintsOneTraceLineWhileTheLevelIsAboveZero) {
  Rig r;
  WPObject* tv = r.tv();
  ASSERT_NE(tv, nullptr);
  stelo::ObjectModel& om = r.m->service<stelo::ObjectModel>();
  // The view counts as open, so that wpViewObject opens nothing more (whose
  // methods would print lines of their own).
  char name[16];
  // The atom's name is the object's handle as a signed decimal number, so a handle with its top
  // bit set is written with a minus sign.
  std::snprintf(name, sizeof name, "%d", int(int32_t(r.handle)));
  WinAddAtom(WinQuerySystemAtomTable(), name);
  om.setTraceLevel(1);
  // Counted after tv() has loaded the class, so that lines printed on loading do not count.
  size_t before = r.m->log().of("om").size();
  callEveryOverride(tv, omGetClass(tv));
  std::vector<std::string> lines = logSince(*r.m, "om", before);
  const char* expected[] = {"wpTelevision:wpAddSettingsPages",
                            "wpTelevision:wpUnInitData",
                            "wpTelevision:wpQueryDefaultHelp",
                            "wpTelevision:wpFilterPopupMenu",
                            "wpTelevision:wpModifyPopupMenu",
                            "wpTelevision:wpMenuItemSelected",
                            "wpTelevision:wpOpen",
                            "wpTelevision:wpViewObject",
                            "M_wpTelevision:nivo_wpclsQueryIconData",
                            "M_wpTelevision:nivo_wpclsQueryDefaultView",
                            "M_wpTelevision:nivo_wpclsQueryStyle",
                            "M_wpTelevision:nivo_wpclsQueryTitle",
                            "M_wpTelevision:nivo_wpclsQuerySettingsPageSize"};
  // Must stop the test on a mismatch, because the loop below uses the same index for both lists.
  ASSERT_EQ(lines.size(), std::size(expected));
  for (size_t i = 0; i < lines.size(); ++i) {
    std::smatch match;
    // The first group is a number that has to be positive, the second the class and method. The
    // class methods' names carry a nivo_ prefix, the object's do not.
    ASSERT_TRUE(std::regex_match(lines[i], match, std::regex("\"NIVO\": ([0-9]+):\tIn (.*) \n")))
        << lines[i];
    EXPECT_EQ(match[2].str(), expected[i]);
    EXPECT_GT(std::atoi(match[1].str().c_str()), 0);
  }
  // Level 0 (and below): nothing.
  for (LONG level : {0, -1}) {
    om.setTraceLevel(level);
    before = r.m->log().of("om").size();
    callEveryOverride(tv, omGetClass(tv));
    EXPECT_TRUE(logSince(*r.m, "om", before).empty()) << level;
  }
}

TEST(TvClass, EachParentIsResolvedOnceAndKept) {
  Rig r;
  WPObject* tv = r.tv();
  ASSERT_NE(tv, nullptr);
  stelo::ObjectModel& om = r.m->service<stelo::ObjectModel>();
  // Later rounds repeat the same calls. If a parent were looked up anew for each call, the counts
  // below would grow with the rounds.
  for (int round = 0; round < 3; ++round) {
    callEveryOverride(tv, omGetClass(tv));
    wpViewObject(tv, 0, 9999, 0);  // the one path of wpViewObject that calls its parent
  }
  // Seven instance overrides and two class overrides call their parents.
  EXPECT_EQ(om.parentResolutions("wpTelevision"), 7u);
  EXPECT_EQ(om.parentResolutions("M_wpTelevision"), 2u);
  // The two log lines name the class that supplies the method: WPObject and M_WPObject, one level
  // above the direct parents.
  EXPECT_EQ(r.m->log().count("classes", "resolve wpTelevision parent 1 WPObject::wpOpen"), 1u);
  EXPECT_EQ(
      r.m->log().count("classes", "resolve M_wpTelevision parent 1 M_WPObject::wpclsQueryStyle"),
      1u);
}

// The parent's filter, as a test replaces it.
ULONG parentFilterAnswer = 0;
ULONG fakeParentFilter(WPObject*, ULONG, HWND, BOOL32) { return parentFilterAnswer; }

TEST(TvClass, FilterClearsTheFourStandardItemsFromWhatTheParentAnswers) {
  Rig r;
  WPObject* tv = r.tv();
  ASSERT_NE(tv, nullptr);
  // The real parent keeps the standard items asked for.
  EXPECT_EQ(wpFilterPopupMenu(tv, 0xFFFFFFFF, 0, FALSE),
            ULONG(CTXT_OPEN | CTXT_HELP | CTXT_DELETE));
  // Another object, whose class's parent answers what the test says (the
  // cache of the first resolution is per class, so a fresh machine).
  Rig fresh;
  omClass* abstract = classNamed("WPAbstract");
  // Replaced before fresh.tv() wakes the object, so that the first parent lookup, whose result is
  // kept, finds the fake.
  abstract->methods[WPObjectClassData.wpFilterPopupMenu] =
      reinterpret_cast<omMethodProc>(fakeParentFilter);
  WPObject* tv2 = fresh.tv();
  ASSERT_NE(tv2, nullptr);
  // The mask removed is 0x00800301, four bits. From all ones that leaves 0xFF7FFCFE; from
  // 0x00000306 the bits 0x200 and 0x100 go and 0x00000006 stays.
  struct Case {
    ULONG parent, expected;
  } cases[] = {{0xFFFFFFFF, 0xFF7FFCFE}, {0x00800301, 0}, {0, 0}, {0x00000306, 0x00000006}};
  for (auto& c : cases) {
    parentFilterAnswer = c.parent;
    EXPECT_EQ(wpFilterPopupMenu(tv2, 0xFFFFFFFF, 0, FALSE), c.expected) << std::hex << c.parent;
  }
}

TEST(TvClass, IconDataTitleStylePageSize) {
  Rig r;
  omClass* cls = r.tvClass();
  ASSERT_NE(cls, nullptr);
  // With no structure to fill, the answer is still the size needed.
  EXPECT_EQ(wpclsQueryIconData(cls, nullptr), 28u);
  ICONINFO info;
  // The filler shows which fields the method writes: the three checked next must change, while cb
  // must keep 0xAAAAAAAA.
  std::memset(&info, 0xAA, sizeof info);
  EXPECT_EQ(wpclsQueryIconData(cls, &info), 28u);
  HMODULE module = 0;
  ASSERT_EQ(DosQueryModuleHandle(tvtest::kModulePath, &module), NO_ERROR);
  EXPECT_EQ(info.fFormat, ULONG(ICON_RESOURCE));
  EXPECT_EQ(info.hmod, module);
  EXPECT_EQ(info.resid, 1005u);
  EXPECT_EQ(info.cb, 0xAAAAAAAAu);  // the size field is the caller's
  // The title, and it stays where it is.
  PCSZ title = wpclsQueryTitle(cls);
  ASSERT_NE(title, nullptr);
  EXPECT_STREQ(title, "ZephTv");
  wpclsQueryStyle(cls);
  // Starts from values other than the expected ones, so that both members must really be written.
  SIZEL size{1, 1};
  EXPECT_TRUE(wpclsQuerySettingsPageSize(cls, &size));
  EXPECT_EQ(size.cx, 216);
  EXPECT_EQ(size.cy, 185);
  EXPECT_STREQ(title, "ZephTv");
  EXPECT_EQ(wpclsQueryTitle(cls), title);
  // The style: the parent's, bit 0x10 cleared.
  ULONG parentStyle = wpclsQueryStyle(classNamed("WPAbstract"));
  // Makes sure the parent's style is not zero, for which the comparison below would prove little.
  EXPECT_EQ(parentStyle & CLSSTYLE_NEVERCOPY, ULONG(CLSSTYLE_NEVERCOPY));
  EXPECT_EQ(wpclsQueryStyle(cls), parentStyle & ~0x10u);
  EXPECT_EQ(wpclsQueryDefaultView(cls), ULONG(OPEN_DEFAULT));
}

// The path is MMBASE without its last character, followed by \HELP\NIVO.HLP. The cases walk along
// the longest result allowed, which is 99 characters.
TEST(TvClass, HelpIsTheLibraryUnderMmbase) {
  Rig r;
  WPObject* tv = r.tv();
  ASSERT_NE(tv, nullptr);
  struct Case {
    const char* what;
    std::string mmbase;  // "-": unset
    // Null means the call must fail; an empty string means it succeeds and the expected path is
    // worked out in the loop.
    const char* library;
  } cases[] = {
      {"set", "C:\\MMOS2\\", "C:\\MMOS2\\HELP\\NIVO.HLP"},
      {"any last character goes", "D:\\MM;", "D:\\MM\\HELP\\NIVO.HLP"},
      {"unset", "-", nullptr},
      {"empty", "", nullptr},
      {"the longest that fits", "C:\\" + std::string(82, 'A') + "\\", ""},
      {"one longer", "C:\\" + std::string(83, 'A') + "\\", nullptr},
      {"100 characters", "C:\\" + std::string(96, 'A') + "\\", nullptr},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    r.setMmbase(c.mmbase);
    char library[CCHMAXPATH];
    // Known contents in both outputs show that a refused call writes to neither.
    std::memset(library, '#', sizeof library);
    ULONG panel = 77;
    BOOL32 ok = wpQueryDefaultHelp(tv, &panel, library);
    EXPECT_EQ(ok != 0, c.library != nullptr);
    if (!c.library) {
      EXPECT_EQ(panel, 77u);
      EXPECT_EQ(library[0], '#');
      continue;
    }
    std::string expected =
        *c.library ? c.library : c.mmbase.substr(0, c.mmbase.size() - 1) + "\\HELP\\NIVO.HLP";
    EXPECT_EQ(std::string(library), expected);
    EXPECT_LE(expected.size(), 99u);
    EXPECT_EQ(panel, 1000u);
  }
}

TEST(TvClass, MultimediaSetupOpensTheSetupObjectAndNoTelevisionWindow) {
  Rig r;
  WPObject* tv = r.tv();
  ASSERT_NE(tv, nullptr);
  // Without the setup object: nothing, and no box.
  EXPECT_TRUE(wpMenuItemSelected(tv, 0, 25861));
  EXPECT_TRUE(stelo::messageBoxes(*r.m).empty());
  // A stand-in for the setup object, whose open is host code.
  std::vector<ULONG> opened;
  std::string error;
  ASSERT_TRUE(stelo::shell().defineHostClass("SetupStandIn",
                                             {"Multimedia Setup", OPEN_USER + 1,
                                              [&](WPObject*, ULONG view) {
                                                opened.push_back(view);
                                                return HWND(0);
                                              }},
                                             error))
      << error;
  ASSERT_NE(WinCreateObject("SetupStandIn", "Multimedia Setup", "OBJECTID=<RUMO2_SETUP>",
                            "<WP_DESKTOP>", CO_REPLACEIFEXISTS),
            0u);
  EXPECT_TRUE(wpMenuItemSelected(tv, 0, 25861));
  // Comparing the whole list checks both that the view is right and that the object was opened
  // exactly once.
  EXPECT_EQ(opened, std::vector<ULONG>{OPEN_USER + 1});
  // Neither item leaves a television view: with nothing stored, the
  // television item opens the settings instead.
  EXPECT_TRUE(wpMenuItemSelected(tv, 0, 25857));
  stelo::DesktopObject* d = stelo::shell().data(tv);
  ASSERT_NE(d, nullptr);
  for (const USEITEM* u : d->useList) {
    if (u->type == USAGE_OPENVIEW) {
      // The view's record follows the use item's header directly in memory, so u + 1 points at it.
      // That holds for entries of type USAGE_OPENVIEW, hence the test before the cast.
      EXPECT_NE(reinterpret_cast<const VIEWITEM*>(u + 1)->view, ULONG(OPEN_TELEVISION));
    }
  }
  EXPECT_EQ(wpViewObject(tv, 0, OPEN_DEFAULT, 0), 0u);
  // Another item goes to the parent, which knows none by that number.
  EXPECT_FALSE(wpMenuItemSelected(tv, 0, 25859));
}

TEST(TvClass, ThePopupMenuOpensWithTheTwoViewsAndLacksTheFilteredItems) {
  Rig r;
  WPObject* tv = r.tv();
  ASSERT_NE(tv, nullptr);
  stelo::Shell& s = stelo::shell();
  HWND menu = s.popupMenu(tv, s.desktopWindow());
  ASSERT_NE(menu, 0u);
  using Items = std::vector<stelo::Shell::MenuItem>;
  // The third value is the depth: 0 for the menu itself, 1 for the entries under Open. The
  // comparison fixes the order too, with the class's two views ahead of Settings.
  EXPECT_EQ(stelo::Shell::menuItems(menu), (Items{{WPMENUID_OPEN, "~Open", 0, true},
                                                  {25861, "~Multimedia Setup", 1, false},
                                                  {25857, "~Television", 1, false},
                                                  {WPMENUID_SETTINGS, "~Settings", 1, false},
                                                  {WPMENUID_HELP, "~Help", 0, false},
                                                  {WPMENUID_DELETE, "~Delete", 0, false}}));
  // Menu 25860 is the library's but never offered.
  MENUITEM none{};
  // TRUE extends the search into the submenus, so the item is absent at every level.
  EXPECT_FALSE(WinSendMsg(menu, MM_QUERYITEM, MPFROM2SHORT(25859, TRUE), MPFROMP(&none)));
  WinDestroyWindow(menu);
  // The object's icon is the library's pointer 1005, loaded once for the class.
  HPOINTER icon = wpQueryIcon(tv);
  EXPECT_NE(icon, 0u);
  // A second query must give the same handle, which would not hold if the pointer were loaded
  // again for each call.
  EXPECT_EQ(wpQueryIcon(tv), icon);
  HMODULE module = 0;
  ASSERT_EQ(DosQueryModuleHandle(tvtest::kModulePath, &module), NO_ERROR);
  // Both pointers are read from the module's resources and decoded here, apart from the icon
  // handle above.
  for (ULONG id : {1005u, 1006u}) {
    std::span<const uint8_t> bytes;
    ASSERT_TRUE(stelo::findResource(r.m->kernel(), module, RT_POINTER, id, bytes)) << id;
    HBITMAP bitmap = stelo::gpi::bitmapFromFile(bytes.data(), bytes.size());
    int32_t cx = 0, cy = 0, bits = 0;
    ASSERT_TRUE(stelo::gpi::bitmapSize(bitmap, cx, cy, &bits)) << id;
    EXPECT_EQ(cx, 32);
    EXPECT_EQ(cy, 32);
    EXPECT_EQ(bits, 4);
    GpiDeleteBitmap(bitmap);
  }
}

TEST(TvClass, TheSettingsNotebookHasTheShellsPagesAtTheClassesSize) {
  Rig r;
  WPObject* tv = r.tv();
  ASSERT_NE(tv, nullptr);
  stelo::Shell& s = stelo::shell();
  HWND frame = 0;
  // A window belongs to the thread that creates it and gets its messages there, so the notebook is
  // opened on the shell's window thread.
  s.onWindowThread([&] { frame = wpViewObject(tv, 0, OPEN_SETTINGS, 0); });
  ASSERT_NE(frame, 0u);
  ASSERT_EQ(s.settingsViews().size(), 1u);
  stelo::SettingsView* v = s.settingsViews()[0];
  // The class's Device and Channels pages, then the General page; the
  // Device page is on top.
  ASSERT_EQ(v->pages.size(), 3u);
  HWND device = 0;
  // Found by its tab text, so the test does not depend on the page's place in the list.
  for (const stelo::SettingsPage& p : v->pages)
    if (p.tab == "Device") device = p.window;
  ASSERT_NE(device, 0u);
  HWND up = device;
  // The page window lies three levels below the frame.
  for (int i = 0; i < 3; ++i) up = WinQueryWindow(up, QW_PARENT);
  EXPECT_EQ(up, frame);
  EXPECT_NE(WinWindowFromID(frame, FID_SYSMENU), 0u);
  RECTL page{};
  WinQueryWindowRect(device, &page);
  stelo::Measurer& font = stelo::windowSystem().measurer();
  // The mean letter width, taken over the 52 letters of both cases, and the line height are the
  // base of dialog units: a quarter of the one across, an eighth of the other up. With a mean of 8
  // and a line of 16, the page of 216 by 185 units is 432 by 370 pels.
  const LONG mean = font.textExtent("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ").cx / 52;
  EXPECT_EQ(page.xRight, 216 * mean / 4);
  EXPECT_EQ(page.yTop, 185 * font.lineHeight() / 8);
  // Destroyed with its notebook open: the notebook closes, the keys go.
  TVSETTINGS settings;
  DefaultTvSettings(settings);
  // Stores a settings key first, so that its absence after the object is destroyed means
  // something.
  WriteTvSettings(tv, &settings, nullptr);
  std::string error;
  EXPECT_TRUE(s.destroy(tv, error)) << error;
  EXPECT_FALSE(WinIsWindow(0, frame));
  EXPECT_FALSE(r.hasKey(r.settingsKey()));
}

TEST(TvClass, TheDesktopShowsTheObjectsIconAndTitleOnItsCell) {
  Rig r;
  stelo::Shell& s = stelo::shell();
  ASSERT_NE(s.desktopWindow(), 0u);
  // Lets pending window work finish, since the pels are read straight from the screen.
  stelo::windowSystem().settle();
  std::vector<stelo::Shell::Icon> icons = s.icons();
  ASSERT_EQ(icons.size(), 1u);
  // A copy, because the place is sampled again after the object and its icon are gone.
  const RECTL at = icons[0].rect;
  stelo::Screen& screen = stelo::currentScreen();
  // Pointer 1005's pels: the dark screen inside the grey cabinet; around
  // the icon, the desktop's colour.
  EXPECT_EQ(screen.pixel(at.xLeft + 16, at.yBottom + 16), 0x000000u);
  EXPECT_EQ(screen.pixel(at.xLeft + 3, at.yBottom + 4), 0x808080u);
  // A point away from the icon serves as the reference colour. The two checks after it make sure
  // it differs from the icon's own colours, or the later comparisons would be empty.
  const uint32_t background = screen.pixel(600, 400);
  EXPECT_NE(background, 0x000000u);
  EXPECT_NE(background, 0x808080u);
  EXPECT_EQ(screen.pixel(at.xRight + 20, at.yTop - 5), background);
  // The title under the icon has pels of its own.
  bool title = false;
  // Looks at a strip from 20 to 3 pels below the icon, 16 pels wider on both sides. One pel that
  // differs from the background is enough, so neither the font nor the exact position matters.
  for (LONG x = at.xLeft - 16; x < at.xRight + 16; ++x)
    for (LONG y = at.yBottom - 20; y < at.yBottom - 2; ++y)
      title = title || screen.pixel(x, y) != background;
  EXPECT_TRUE(title);
  // Destroyed, the object leaves the desktop's colour behind.
  std::string error;
  ASSERT_TRUE(s.destroy(r.tv(), error)) << error;
  stelo::windowSystem().settle();
  EXPECT_EQ(screen.pixel(at.xLeft + 16, at.yBottom + 16), background);
}

// Makes a new directory and returns its path, or an empty string on failure. The caller removes
// it.
std::string tempRoot() {
  std::string pattern = (std::filesystem::temp_directory_path() / "nivo-root-XXXXXX").string();
  std::vector<char> buf(pattern.begin(), pattern.end());
  // mkdtemp writes the final name over the X's, so it needs a writable buffer ending in zero.
  buf.push_back(0);
  return mkdtemp(buf.data()) ? std::string(buf.data()) : std::string();
}

// Two machines run one after the other on the same root directory. The inner blocks end the first
// before the second starts, so what the second finds must have come from storage.
TEST(TvClass, DestroyRemovesBothKeysWhichOutliveTheMachineOtherwise) {
  std::string root = tempRoot();
  ASSERT_FALSE(root.empty());
  std::string settingsKey;
  {
    Rig r(stelo::BoardModel::None, root);
    WPObject* tv = r.tv();
    ASSERT_NE(tv, nullptr);
    TVSETTINGS s;
    DefaultTvSettings(s);
    // The count must match the channels passed along: here one, which is stored under the second
    // key, the same name with "Chan" added.
    s.channelCount = 1;
    TVCHANNEL c{21, "BBC", 0};
    WriteTvSettings(tv, &s, &c);
    settingsKey = r.settingsKey();
    ASSERT_TRUE(r.hasKey(settingsKey));
    ASSERT_TRUE(r.hasKey(settingsKey + "Chan"));
  }
  {
    // The machine ended with the object awake: nothing was taken away.
    Rig r(stelo::BoardModel::None, root);
    // The key's name must be the same after a restart, or the stored settings would no longer be
    // found.
    EXPECT_EQ(r.settingsKey(), settingsKey);
    EXPECT_TRUE(r.hasKey(settingsKey));
    EXPECT_TRUE(r.hasKey(settingsKey + "Chan"));
    WPObject* tv = r.tv();
    ASSERT_NE(tv, nullptr);
    std::string error;
    EXPECT_TRUE(stelo::shell().destroy(tv, error)) << error;
    EXPECT_FALSE(r.hasKey(settingsKey));
    EXPECT_FALSE(r.hasKey(settingsKey + "Chan"));
    EXPECT_EQ(WinQueryObject("<WP_TV>"), 0u);
    // Here the old pointer serves as a lookup key, and the shell must no longer know it.
    EXPECT_EQ(stelo::shell().data(tv), nullptr);
    // The object a replaced one leaves takes its keys with it too.
    r.handle = WinCreateObject("wpTelevision", "ZephTv", tvtest::kSetup, "<WP_DESKTOP>",
                               CO_REPLACEIFEXISTS);
    WPObject* again = r.tv();
    ASSERT_NE(again, nullptr);
    TVSETTINGS s;
    DefaultTvSettings(s);
    WriteTvSettings(again, &s, nullptr);
    ASSERT_TRUE(r.hasKey(r.settingsKey()));
    // Kept out of r.handle on purpose: the checks below ask about the key and the log line of the
    // object that was replaced.
    HOBJECT replacement = WinCreateObject("wpTelevision", "ZephTv", tvtest::kSetup, "<WP_DESKTOP>",
                                          CO_REPLACEIFEXISTS);
    EXPECT_NE(replacement, r.handle);
    EXPECT_FALSE(r.hasKey(r.settingsKey()));
    EXPECT_EQ(r.m->log().count("shell", "retired " + std::to_string(int32_t(r.handle))), 1u);
  }
  std::error_code ec;
  // Runs after both machines are gone. The error_code form does not throw, so a failed clean-up
  // does not fail the test.
  std::filesystem::remove_all(root, ec);
}

}  // namespace
