// The object model runtime and the desktop's classes as class libraries
// call them: static class information refused or built, parent resolution,
// method dispatch to overrides, and the objects' use lists and views.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/machine/machine.h"
#include "host/machine/scenario_verbs.h"
#include "host/shell/objmodel.h"
#include "host/shell/shell.h"
#include "platform/om.h"
#include "platform/wpobject.h"

using stelo::Machine;

namespace {

// Each Info points its class at this one pair of records, so building a second class overwrites
// what the first build left in them. A test that still needs the earlier values has to copy them
// before the next build.
omClassDataStructure cds;
omCClassDataStructure ccds;

// Answers of a test class's overrides.
ULONG testStyle(M_WPObject*) { return 0x1234; }
PCSZ testTitle(M_WPObject*) { return "Test title"; }

// Static class information together with the arrays it points to. The info holds pointers into
// this same struct, so an Info must stay where it was built: a copy would still point at the
// original's parents and overrides. There is room for one parent and two overrides.
struct Info {
  omStaticClassInfo info{};
  omId parents[1] = {};
  omOverrideMethod overrides[2] = {};
  // Describes a class of version 1.2 with one parent. Without a metaclass name the class asks for
  // its parent's metaclass; with one, the metaclass is looked up by id and so must already be
  // built.
  Info(const char* name, const char* parent, const char* meta = nullptr) {
    info.layoutVersion = OM_STATIC_CLASS_INFO_LAYOUT;
    info.majorVersion = 1;
    info.minorVersion = 2;
    info.numParents = 1;
    info.classId = omIdFromString(name);
    info.explicitMetaId = meta ? omIdFromString(meta) : 0;
    info.implicitParentMeta = meta ? 0 : 1;
    parents[0] = omIdFromString(parent);
    info.parents = parents;
    info.cds = &cds;
    info.ccds = &ccds;
  }
  void override(const char* method, omMethodProc proc) {
    // The count doubles as the next free index, and starts at 0 because info is value-initialized.
    // Nothing checks the bound, so a third call would write past the array.
    overrides[info.numStaticOverrides++] = {omIdFromString(method), proc};
    info.overrides = overrides;
  }
};

// The text of the newest refusal in the log, or an empty string if there was none. The rfind at
// position 0 is a prefix test. Keeping the last match matters because one machine's log gathers
// the refusals of many builds.
std::string lastRefusal(Machine& m) {
  std::string last;
  for (auto& line : m.log().of("classes"))
    if (line.rfind("refused", 0) == 0) last = line;
  return last;
}

TEST(ObjectModel, IdsAreTheNamesOfOneMachine) {
  Machine m;
  omId a = omIdFromString("WPObject::wpOpen");
  EXPECT_NE(a, 0u);
  EXPECT_EQ(omIdFromString("WPObject::wpOpen"), a);
  EXPECT_NE(omIdFromString("WPObject::wpopen"), a);  // case counts
  EXPECT_STREQ(omStringFromId(a), "WPObject::wpOpen");
  // Id 0 stands for no name: empty and null both give it, and turning it back gives null rather
  // than an empty string.
  EXPECT_EQ(omIdFromString(""), 0u);
  EXPECT_EQ(omIdFromString(nullptr), 0u);
  EXPECT_EQ(omStringFromId(0), nullptr);
  EXPECT_EQ(omStringFromId(999999), nullptr);
  // The desktop's tokens are the ids of their qualified names.
  EXPECT_EQ(WPObjectClassData.wpOpen, a);
  EXPECT_EQ(M_WPObjectClassData.wpclsQueryTitle, omIdFromString("M_WPObject::wpclsQueryTitle"));
}

TEST(ObjectModel, StaticClassInformationIsCheckedBeforeAnythingIsBuilt) {
  Machine m;
  // Every case starts from the same description and makes one change to it. The reason is only a
  // part of the refusal's text, so the wording around it may change without breaking the test.
  struct Case {
    const char* what;
    void (*change)(Info&);
    const char* reason;
  } cases[] = {
      {"layout 3", [](Info& i) { i.info.layoutVersion = 3; }, "layout version 3"},
      {"new methods", [](Info& i) { i.info.numStaticMethods = 1; }, "introduces methods or data"},
      {"instance data", [](Info& i) { i.info.instanceDataSize = 4; }, "introduces methods or data"},
      {"two parents", [](Info& i) { i.info.numParents = 2; }, "2 parents"},
      {"no class data", [](Info& i) { i.info.cds = nullptr; }, "no class data records"},
      {"unknown parent", [](Info& i) { i.parents[0] = omIdFromString("WPNowhere"); },
       "the parent WPNowhere is not built"},
      {"unknown metaclass", [](Info& i) { i.info.explicitMetaId = omIdFromString("M_None"); },
       "the metaclass M_None is not built"},
      {"a metaclass that is not one",
       [](Info& i) { i.info.explicitMetaId = omIdFromString("WPObject"); },
       "the metaclass is not a metaclass"},
      {"a metaclass off the parent's line",
       [](Info& i) { i.info.explicitMetaId = omIdFromString("OMClass"); },
       "does not descend from the parent's metaclass M_WPAbstract"},
      {"an override of nothing",
       [](Info& i) { i.override("WPObject::wpFly", reinterpret_cast<omMethodProc>(testStyle)); },
       "overrides WPObject::wpFly, which WPAbstract does not have"},
      {"an override of the other side's method",
       [](Info& i) {
         // Class methods belong to the metaclass. The same override is accepted in the next test,
         // where M_wpTest makes it.
         i.override("M_WPObject::wpclsQueryStyle", reinterpret_cast<omMethodProc>(testStyle));
       },
       "overrides M_WPObject::wpclsQueryStyle, which WPAbstract does not have"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh description for each case, so that one case's change does not reach the next.
    Info i("wpTest", "WPAbstract");
    c.change(i);
    // Cleared first, so that the null check below speaks of this build and not of an earlier one.
    cds = {};
    EXPECT_EQ(omBuildClass(1, &i.info, 1, 2), nullptr);
    EXPECT_NE(lastRefusal(m).find(c.reason), std::string::npos) << lastRefusal(m);
    EXPECT_EQ(cds.classObject, nullptr);
    // A refused class must not be left behind under its name either, or the next case would find
    // it there.
    EXPECT_EQ(omFindClass(omIdFromString("wpTest")), nullptr);
  }
  // Versions: the class's major must be the caller's, its minor at least.
  Info i("wpTest", "WPAbstract");
  // The class is 1.2: a caller asking for 2.0 fails on the major, one asking for 1.3 on the minor,
  // since 2 is less than 3.
  EXPECT_EQ(omBuildClass(1, &i.info, 2, 0), nullptr);
  EXPECT_EQ(omBuildClass(1, &i.info, 1, 3), nullptr);
  EXPECT_EQ(omBuildClass(1, nullptr, 1, 2), nullptr);
}

TEST(ObjectModel, ABuiltClassRunsItsOverridesAndItsParentsOtherwise) {
  Machine m;
  // The metaclass has to come first, because wpTest names it explicitly and a metaclass that is
  // not built is a reason for refusal.
  Info meta("M_wpTest", "M_WPAbstract");
  meta.override("M_WPObject::wpclsQueryStyle", reinterpret_cast<omMethodProc>(testStyle));
  meta.override("M_WPObject::wpclsQueryTitle", reinterpret_cast<omMethodProc>(testTitle));
  omClass* metaclass = omBuildClass(1, &meta.info, 1, 2);
  ASSERT_NE(metaclass, nullptr);
  EXPECT_EQ(cds.classObject, metaclass);
  // Copied now, because building wpTest below fills the same ccds and the metaclass's parent table
  // is needed further down.
  omCClassDataStructure metaCcds = ccds;
  Info cls("wpTest", "WPAbstract", "M_wpTest");
  // A caller's version of 0.0 is accepted for this 1.2 class, although 2.0 is refused for its
  // major.
  omClass* c = omBuildClass(1, &cls.info, 0, 0);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(omGetClass(c), metaclass);
  EXPECT_TRUE(omDescendsFrom(c, omFindClass(omIdFromString("WPObject"))));
  EXPECT_FALSE(omDescendsFrom(metaclass, c));
  // Built again: the same class (versions checked again).
  EXPECT_EQ(omBuildClass(1, &cls.info, 1, 1), c);
  // An existing class does not get round the version check: 1.1 above passes, 1.9 asks for more
  // than minor 2.
  EXPECT_EQ(omBuildClass(1, &cls.info, 1, 9), nullptr);
  // Class methods dispatch through the metaclass.
  EXPECT_EQ(wpclsQueryStyle(c), 0x1234u);
  EXPECT_STREQ(wpclsQueryTitle(c), "Test title");
  EXPECT_EQ(wpclsQueryDefaultView(c), ULONG(OPEN_SETTINGS));  // WPObject's
  // The parent's procedures, through the parents' method tables.
  using Style = ULONG (*)(M_WPObject*);
  // The resolver returns an untyped procedure, which must be cast to the method's real signature
  // before it is called.
  auto parentStyle = reinterpret_cast<Style>(
      omParentNumResolve(metaCcds.parentMtab, 1, M_WPObjectClassData.wpclsQueryStyle));
  ASSERT_NE(parentStyle, nullptr);
  // The same class object answers 0x1234 through normal dispatch; calling the parent's procedure
  // directly goes past the override.
  EXPECT_EQ(parentStyle(c), ULONG(CLSSTYLE_NEVERCOPY));  // M_WPAbstract's
  // Parents are counted from 1 and this metaclass has one, so 2 and 0 are both out of range and
  // resolve to null.
  EXPECT_EQ(omParentNumResolve(metaCcds.parentMtab, 2, M_WPObjectClassData.wpclsQueryStyle),
            nullptr);
  EXPECT_EQ(omParentNumResolve(metaCcds.parentMtab, 0, M_WPObjectClassData.wpclsQueryStyle),
            nullptr);
  EXPECT_EQ(omParentNumResolve(metaCcds.parentMtab, 1, omIdFromString("M_WPObject::nothing")),
            nullptr);
  EXPECT_EQ(omParentNumResolve(nullptr, 1, M_WPObjectClassData.wpclsQueryStyle), nullptr);
  // Methods called on what is not a desktop object or class answer 0.
  int notAnObject = 0;
  EXPECT_EQ(wpQueryHandle(reinterpret_cast<WPObject*>(&notAnObject)), 0u);
  EXPECT_EQ(wpclsQueryStyle(reinterpret_cast<M_WPObject*>(&notAnObject)), 0u);
  EXPECT_EQ(wpclsQueryStyle(omFindClass(omIdFromString("OMObject"))), 0u);
  EXPECT_EQ(omResolve(reinterpret_cast<omObject*>(&notAnObject), WPObjectClassData.wpOpen),
            nullptr);
}

TEST(ObjectModel, TracePrintsGoToTheLog) {
  Machine m;
  EXPECT_EQ(omTraceLevel(), 0);
  m.service<stelo::ObjectModel>().setTraceLevel(2);
  EXPECT_EQ(omTraceLevel(), 2);
  // The result is the number of characters after formatting: 3 for the quoted X, 2 for the colon
  // and space, 3 for "7:" and the tab, 3 for "In ", 3 for "c:m", then a space and a newline make
  // 16.
  EXPECT_EQ(omPrintf("\"%s\": %d:\tIn %s:%s \n", "X", 7, "c", "m"), 16);
  // Empty output leaves no entry in the log, which is why one line is expected below.
  EXPECT_EQ(omPrintf("%s", ""), 0);
  EXPECT_EQ(m.log().of("om"), std::vector<std::string>{"\"X\": 7:\tIn c:m \n"});
}

// An object of a host class: its use list, views, title and icon.
TEST(DesktopObjects, UseListViewsTitleAndIcon) {
  Machine m;
  std::string error;
  std::vector<ULONG> opened;
  ASSERT_TRUE(stelo::shell().defineHostClass("HostThing",
                                             {"Thing", OPEN_USER,
                                              [&](WPObject*, ULONG v) {
                                                // Records the view asked for and returns no frame.
                                                // The vector is captured by reference, so it must
                                                // outlive every opening.
                                                opened.push_back(v);
                                                return HWND(0);
                                              }},
                                             error))
      << error;
  HOBJECT h = WinCreateObject("HostThing", "Gadget", "OBJECTID=<GADGET>", "<WP_DESKTOP>", 0);
  ASSERT_NE(h, 0u);
  WPObject* o = stelo::shell().objectById("<GADGET>", error);
  ASSERT_NE(o, nullptr) << error;
  EXPECT_EQ(wpQueryHandle(o), h);
  EXPECT_STREQ(wpQueryTitle(o), "Gadget");
  EXPECT_STREQ(wpclsQueryTitle(omGetClass(o)), "Thing");
  // Two views' records and a memory record, as callers keep them.
  struct Item {
    // The view record must directly follow the use item: an open view's details are found behind
    // its USEITEM.
    USEITEM use;
    VIEWITEM view;
  } a{{USAGE_OPENVIEW, nullptr}, {25858, 0x123, VIEWSTATE_OPENING, 0, nullptr}},
      b{{USAGE_OPENVIEW, nullptr}, {OPEN_SETTINGS, 0x456, VIEWSTATE_OPENING, 0, nullptr}};
  USEITEM mem{USAGE_MEMORY, nullptr};
  // The list links the caller's own records through pNext instead of copying them, so each must
  // stay alive until it is deleted from the list.
  EXPECT_TRUE(wpAddToObjUseList(o, &a.use));
  EXPECT_TRUE(wpAddToObjUseList(o, &mem));
  EXPECT_TRUE(wpAddToObjUseList(o, &b.use));
  EXPECT_FALSE(wpAddToObjUseList(o, &b.use));  // once
  EXPECT_FALSE(wpAddToObjUseList(o, nullptr));
  EXPECT_EQ(a.use.pNext, &mem);
  EXPECT_EQ(wpFindUseItem(o, USAGE_OPENVIEW, nullptr), &a.use);
  // The search goes on after the item given and passes over mem, which is of another type.
  EXPECT_EQ(wpFindUseItem(o, USAGE_OPENVIEW, &a.use), &b.use);
  EXPECT_EQ(wpFindUseItem(o, USAGE_OPENVIEW, &b.use), nullptr);
  EXPECT_TRUE(wpDeleteFromObjUseList(o, &mem));
  EXPECT_FALSE(wpDeleteFromObjUseList(o, &mem));
  EXPECT_EQ(a.use.pNext, &b.use);
  // Frame 291 is 0x123 in decimal, and view 25858 comes from the VIEWITEM behind the use item.
  EXPECT_EQ(m.log().count("shell",
                          "use " + std::to_string(h) + " add type 5 view 25858 frame 291 state 1"),
            1u);
  EXPECT_TRUE(wpRegisterView(o, 0x123, "Gadget - one"));
  // The same frame again replaces the title instead of adding a second view.
  EXPECT_TRUE(wpRegisterView(o, 0x123, "Gadget - two"));
  EXPECT_FALSE(wpRegisterView(o, 0, "none"));
  stelo::DesktopObject* d = stelo::shell().data(o);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->views.size(), 1u);
  EXPECT_EQ(d->views[0].title, "Gadget - two");
  // Taking out the use item for frame 0x123 also drops the view registered for that frame.
  EXPECT_TRUE(wpDeleteFromObjUseList(o, &a.use));
  EXPECT_TRUE(d->views.empty());
  EXPECT_TRUE(wpSetIcon(o, 77));
  EXPECT_EQ(wpQueryIcon(o), 77u);
  EXPECT_TRUE(wpSetTitle(o, "Renamed"));
  // The title reaches the store; the default view is the class's.
  std::vector<stelo::ShellClass> classes;
  std::vector<stelo::ShellObject> objects;
  ASSERT_TRUE(stelo::readShellRegistry(m, classes, objects, error));
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_EQ(objects[0].title, "Renamed");
  // OPEN_DEFAULT reaches the opener as OPEN_USER, the class's default view, and the call succeeds
  // even though the opener returned no frame.
  EXPECT_TRUE(WinOpenObject(h, OPEN_DEFAULT, TRUE));
  EXPECT_EQ(opened, std::vector<ULONG>{OPEN_USER});
  EXPECT_FALSE(WinOpenObject(h + 1000, OPEN_DEFAULT, TRUE));
  // The record is a local that goes away before the machine does, so it leaves the list first.
  EXPECT_TRUE(wpDeleteFromObjUseList(o, &b.use));
}

TEST(DesktopObjects, AnObjectWhoseClassCannotBeHadIsStillDestroyed) {
  Machine m;
  // Registering does not load the module, and neither does creating the object. The missing DLL
  // only shows when the object itself is asked for.
  ASSERT_TRUE(WinRegisterObjectClass("wpGone", "C:\\NOWHERE\\GONE.DLL"));
  HOBJECT h = WinCreateObject("wpGone", "Gone", "OBJECTID=<GONE>", "<WP_DESKTOP>", 0);
  ASSERT_NE(h, 0u);
  std::string error;
  EXPECT_EQ(stelo::shell().object(h, error), nullptr);
  EXPECT_NE(error.find("cannot load C:\\NOWHERE\\GONE.DLL"), std::string::npos) << error;
  // Destroying needs only the handle, not a live object; the second call fails because the handle
  // is gone.
  EXPECT_TRUE(WinDestroyObject(h));
  EXPECT_EQ(WinQueryObject("<GONE>"), 0u);
  EXPECT_FALSE(WinDestroyObject(h));
}

TEST(ShellViews, WordsOfTheVerbs) {
  // The runner's usage text names the words this header defines.
  EXPECT_NE(stelo::shellVerbs()[0].usage.find(stelo::kShellViewWords), std::string::npos);
  // Words are matched by case, numbers are taken in decimal or hex (0x6502 is 25858), and a sign,
  // an empty word or a value too large for a ULONG is refused.
  struct Case {
    const char* word;
    bool ok;
    ULONG view;
  } cases[] = {{"default", true, OPEN_DEFAULT},
               {"settings", true, OPEN_SETTINGS},
               {"25858", true, 25858},
               {"0x6502", true, 0x6502},
               {"-1", false, 0},
               {"Settings", false, 0},
               {"", false, 0},
               {"99999999999", false, 0}};
  for (auto& c : cases) {
    // A start value no case expects, so a parse that reports success without setting the view is
    // caught.
    ULONG view = 12345;
    EXPECT_EQ(stelo::parseShellView(c.word, view), c.ok) << c.word;
    if (c.ok) {
      EXPECT_EQ(view, c.view) << c.word;
    }
  }
}

}  // namespace
