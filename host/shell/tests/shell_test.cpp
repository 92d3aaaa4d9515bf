// The shell's class registry and objects through the platform calls, read
// back from the store as another process of the machine would see them.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "host/kernel/kernel.h"
#include "host/machine/machine.h"
#include "host/shell/registry.h"
#include "platform/prf.h"
#include "platform/shell.h"

using stelo::Machine;

namespace {

// The OBJECTID in here makes objects created with this string compete for one id, which the option
// tests rely on. The last entry, R, has no "=" and is the key without a value in the record test.
constexpr char kSetup[] = "TITLE=ZephTv;OBJECTID=<WP_TV>;NODELETE=NO;R";

// A failed read marks the test as failed but does not stop it, so callers go on with whatever list
// was filled in, perhaps an empty one.
std::vector<stelo::ShellObject> objectsOf(Machine& m) {
  std::vector<stelo::ShellClass> classes;
  std::vector<stelo::ShellObject> objects;
  std::string error;
  EXPECT_TRUE(stelo::readShellRegistry(m, classes, objects, error)) << error;
  return objects;
}

TEST(Shell, CreatesObjectsOfRegisteredClassesOnly) {
  Machine m;
  EXPECT_EQ(WinCreateObject("wpTelevision", "ZephTv", kSetup, "<WP_DESKTOP>", CO_REPLACEIFEXISTS), 0u);
  // Asked for right after the refused call, before another call can set an error of its own.
  EXPECT_EQ(WinGetLastError(0), ERRORID(PMERR_CLASS_NOT_REGISTERED));
  ASSERT_TRUE(WinRegisterObjectClass("wpTelevision", "C:\\MMOS2\\DLL\\NIVO.DLL"));
  HOBJECT a = WinCreateObject("wpTelevision", "ZephTv", kSetup, "<WP_DESKTOP>", CO_REPLACEIFEXISTS);
  HOBJECT b = WinCreateObject("wpTelevision", "Other", "TITLE=Other", "<WP_DESKTOP>", CO_FAILIFEXISTS);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  EXPECT_NE(a, b);
  EXPECT_EQ(WinQueryObject("<WP_TV>"), a);
  EXPECT_EQ(WinQueryObject("<WP_NONE>"), 0u);
  // The expected line ends in the handle of a, so the refused first call, with the same class,
  // title and setup but no handle, is not counted. The 1 before the arrow is the option,
  // CO_REPLACEIFEXISTS.
  EXPECT_EQ(m.log().count("shell", "WinCreateObject wpTelevision \"ZephTv\" \"" + std::string(kSetup) +
                                       "\" <WP_DESKTOP> 1 -> " + std::to_string(a)),
            1u);
}

TEST(Shell, ObjectIdOptions) {
  Machine m;
  WinRegisterObjectClass("wpTelevision", "C:\\MMOS2\\DLL\\NIVO.DLL");
  HOBJECT first = WinCreateObject("wpTelevision", "ZephTv", kSetup, "<WP_DESKTOP>", CO_REPLACEIFEXISTS);
  ASSERT_NE(first, 0u);
  struct Case {
    ULONG option;
    const char* title;
    bool created;
    // Looked at only when created is true: a refused call has no handle to compare.
    bool sameHandle;
  } cases[] = {
      {CO_FAILIFEXISTS, "Refused", false, false},
      {CO_UPDATEIFEXISTS, "Updated", true, true},
      {CO_REPLACEIFEXISTS, "Replaced", true, false},
  };
  // The handle the id must lead to at this point. The cases build on each other in table order:
  // the refusal leaves it at first, the update keeps it, and the replacement moves it to a new
  // handle.
  HOBJECT current = first;
  for (auto& c : cases) {
    SCOPED_TRACE(c.title);
    HOBJECT h = WinCreateObject("wpTelevision", c.title, kSetup, "<WP_DESKTOP>", c.option);
    EXPECT_EQ(h != 0, c.created);
    if (c.created) {
      EXPECT_EQ(h == current, c.sameHandle);
    }
    auto objects = objectsOf(m);
    ASSERT_EQ(objects.size(), 1u);  // never two objects of one id
    if (c.created) {
      // kSetup still says TITLE=ZephTv, so this also shows that the title argument wins over the
      // one in the setup string.
      EXPECT_EQ(objects[0].title, c.title);
      current = h;
    }
    EXPECT_EQ(WinQueryObject("<WP_TV>"), current);
  }
  // 3 is none of the three options; it must be refused and not taken for one of them.
  EXPECT_EQ(WinCreateObject("wpTelevision", "x", kSetup, "<WP_DESKTOP>", 3), 0u);
}

TEST(Shell, LocationsMustExist) {
  Machine m;
  WinRegisterObjectClass("wpFolder", "C:\\STELO\\SHELL.DLL");
  // The third case needs this directory on the machine's drive; the fourth names one that was
  // never made.
  m.kernel().files().makeDirectories("C:\\DESKTOP\\GAMES");
  struct Case {
    const char* location;
    bool created;
  } cases[] = {
      {"<WP_DESKTOP>", true}, {"<WP_NOWHERE>", false}, {"C:\\DESKTOP\\GAMES", true},
      {"C:\\NO\\SUCH", false}, {"", false},
  };
  // The cases share the id <F>, so they use CO_UPDATEIFEXISTS: the folder left by an earlier case
  // must not be the reason that a later one is refused.
  for (auto& c : cases)
    EXPECT_EQ(WinCreateObject("wpFolder", "F", "OBJECTID=<F>", c.location, CO_UPDATEIFEXISTS) != 0, c.created)
        << c.location;
  // An object's id is a location too.
  EXPECT_NE(WinCreateObject("wpFolder", "Inner", "", "<F>", CO_FAILIFEXISTS), 0u);
}

TEST(Shell, TheStoreOutlivesTheMachineAndIsListed) {
  std::string root;
  HOBJECT tv;
  {
    Machine first;
    root = first.root().string();
    WinRegisterObjectClass("wpTelevision", "C:\\MMOS2\\DLL\\NIVO.DLL");
    tv = WinCreateObject("wpTelevision", "ZephTv", kSetup, "<WP_DESKTOP>", CO_REPLACEIFEXISTS);
    // Takes the handle tv + 1 and has no id, which the listing further down shows as a dash.
    WinCreateObject("wpTelevision", "No Id", "", "<WP_DESKTOP>", CO_FAILIFEXISTS);
    // A second machine over the same drive, as another process.
    stelo::MachineConfig config;
    config.root = root;
    Machine second(config);
    EXPECT_EQ(WinQueryObject("<WP_TV>"), tv);
    HOBJECT next = WinCreateObject("wpTelevision", "Third", "OBJECTID=<T3>", "<WP_DESKTOP>", 0);
    EXPECT_EQ(next, tv + 2);  // handles are never given twice
    EXPECT_TRUE(WinDestroyObject(next));
    // The handle no longer names an object, so destroying it a second time must fail.
    EXPECT_FALSE(WinDestroyObject(next));
    std::vector<stelo::ShellClass> classes;
    std::vector<stelo::ShellObject> objects;
    std::string error;
    ASSERT_TRUE(stelo::readShellRegistry(second, classes, objects, error)) << error;
    // Classes come first, then the objects by handle. The object "Third" is destroyed by now and
    // must leave no line behind.
    std::string listed = "class wpTelevision C:\\MMOS2\\DLL\\NIVO.DLL\n";
    listed += "object " + std::to_string(tv) + " wpTelevision \"ZephTv\" <WP_TV> <WP_DESKTOP>\n";
    listed += "object " + std::to_string(tv + 1) + " wpTelevision \"No Id\" - <WP_DESKTOP>\n";
    EXPECT_EQ(stelo::formatShellRegistry(classes, objects), listed);
    EXPECT_TRUE(WinDeregisterObjectClass("wpTelevision"));
    EXPECT_FALSE(WinDeregisterObjectClass("wpTelevision"));
  }
}

// A stored handle counter that is no number, or one no new handle can come
// from: the next objects get handles no object holds, and the objects
// already there stay as they were.
struct DamagedCounter {
  // Also becomes the name of the test case, so it must be unique and made of letters, digits or
  // underscores only.
  const char* what;
  // Written to the profile as it stands, which is why it is text and not a number.
  const char* counter;
  HOBJECT first, second;  // the handles the next two objects get
};

class HandleCounter : public ::testing::TestWithParam<DamagedCounter> {};

TEST_P(HandleCounter, IsRepairedFromTheStoredObjects) {
  const DamagedCounter& k = GetParam();
  Machine m;
  ASSERT_TRUE(WinRegisterObjectClass("wpTelevision", "C:\\MMOS2\\DLL\\NIVO.DLL"));
  HOBJECT tv = WinCreateObject("wpTelevision", "ZephTv", kSetup, "<WP_DESKTOP>", CO_FAILIFEXISTS);
  HOBJECT other = WinCreateObject("wpTelevision", "Other", "", "<WP_DESKTOP>", CO_FAILIFEXISTS);
  // The handles in the table are worked out from kFirstObjectHandle, so the test stops here if the
  // first two objects did not get the expected ones.
  ASSERT_EQ(tv, stelo::kFirstObjectHandle);
  ASSERT_EQ(other, tv + 1);
  // Goes past the shell, straight to the profile. The case with 200000 can only pass if the next
  // creation reads the counter from there again.
  ASSERT_TRUE(PrfWriteProfileString(HINI_SYSTEMPROFILE, "Shell:State", "NextHandle", k.counter));
  EXPECT_EQ(WinCreateObject("wpTelevision", "Third", "", "<WP_DESKTOP>", CO_FAILIFEXISTS), k.first);
  EXPECT_EQ(WinCreateObject("wpTelevision", "Fourth", "", "<WP_DESKTOP>", CO_FAILIFEXISTS),
            k.second);
  // Keyed by handle: had "Third" been given the handle of tv, the entry for "ZephTv" would be
  // missing and the maps would differ.
  std::map<HOBJECT, std::string> titles;
  for (const stelo::ShellObject& o : objectsOf(m)) titles[o.handle] = o.title;
  const std::map<HOBJECT, std::string> expected = {
      {tv, "ZephTv"}, {other, "Other"}, {k.first, "Third"}, {k.second, "Fourth"}};
  EXPECT_EQ(titles, expected) << "no object was overwritten";
  EXPECT_EQ(WinQueryObject("<WP_TV>"), tv);
}

// The lowest handle still free once the two objects of the test exist.
constexpr HOBJECT kThird = stelo::kFirstObjectHandle + 2;

// In the case TheLastHandle, 4294967295 is 0xFFFFFFFF and goes to "Third". No 32-bit number
// follows it, so "Fourth" must fall back to kThird. 4294967296 is already one too many and counts
// as damaged from the start.
INSTANTIATE_TEST_SUITE_P(
    Counters, HandleCounter,
    ::testing::Values(DamagedCounter{"NotANumber", "many", kThird, kThird + 1},
                      DamagedCounter{"Empty", "", kThird, kThird + 1},
                      DamagedCounter{"Negative", "-1", kThird, kThird + 1},
                      DamagedCounter{"PastTheLastHandle", "4294967296", kThird, kThird + 1},
                      DamagedCounter{"BelowTheObjects", "131073", kThird, kThird + 1},
                      // The last handle there is, then the lowest one free.
                      DamagedCounter{"TheLastHandle", "4294967295", 0xFFFFFFFFu, kThird},
                      // A sound counter above the objects is kept.
                      DamagedCounter{"AheadOfTheObjects", "200000", 200000, 200001}),
    [](const auto& test) { return std::string(test.param.what); });

TEST(Shell, FailsOnDemand) {
  Machine m;
  m.faults().failAt("shell.WinRegisterObjectClass", 1);
  EXPECT_FALSE(WinRegisterObjectClass("wpTelevision", "C:\\N.DLL"));
  // The fault was set for the first call only, so the same call now goes through, and the class is
  // there for the next step.
  EXPECT_TRUE(WinRegisterObjectClass("wpTelevision", "C:\\N.DLL"));
  m.faults().failAt("shell.WinCreateObject", 1);
  EXPECT_EQ(WinCreateObject("wpTelevision", "T", kSetup, "<WP_DESKTOP>", 1), 0u);
  // The failed creation must not leave a record behind in the store.
  EXPECT_TRUE(objectsOf(m).empty());
}

TEST(ShellRecords, RoundTripAndRefuseDamage) {
  stelo::ShellObject o{0x20001, "wpTelevision", "ZephTv", kSetup, "<WP_DESKTOP>", "<WP_TV>"};
  std::string bytes = stelo::encodeShellObject(o);
  stelo::ShellObject back;
  ASSERT_TRUE(stelo::decodeShellObject(bytes, back));
  EXPECT_EQ(back.setup, o.setup);
  EXPECT_EQ(back.handle, o.handle);
  // Cuts the record at each length from 0 to one byte short. Each cut must be refused, so that a
  // record written in part is never taken for a whole one.
  for (size_t n = 0; n < bytes.size(); ++n) EXPECT_FALSE(stelo::decodeShellObject(bytes.substr(0, n), back)) << n;
  EXPECT_FALSE(stelo::decodeShellObject(bytes + "x", back));
  // The key is found whatever its case: "objectid" matches OBJECTID.
  EXPECT_EQ(stelo::setupValue(kSetup, "objectid"), "<WP_TV>");
  EXPECT_EQ(stelo::setupValue(kSetup, "R"), "");
}

}  // namespace
