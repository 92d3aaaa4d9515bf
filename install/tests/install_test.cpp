// NIVOREG and SCRUBINI as the installer uses them: the library loaded by the
// kernel and called through its exports, the program run as a child process
// of the machine; results read from the profile, the shell and the log.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/kernel/kernel.h"
#include "host/machine/install.h"
#include "host/machine/machine.h"
#include "host/machine/program.h"
#include "host/prf/store.h"
#include "host/shell/registry.h"
#include "platform/prf.h"
#include "platform/shell.h"
#include "platform/win.h"
#include "stelo/bytes.h"

namespace fs = std::filesystem;
using stelo::Machine;

namespace {

// A separate copy of the application name that NIVOREG and SCRUBINI each spell out for themselves.
// If either program's literal changes alone, the lookups under this name fail.
constexpr char kApp[] = "STPM_SettingsPage:12";
using Entry = ULONG (*)(USHORT, ULONG);

// Binary mode keeps the bytes as stored. A file that cannot be opened gives an empty string and no
// error, so a caller that needs the file to exist must check the size or content itself.
std::string slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Every file under the drive with its bytes, to see that nothing changed.
std::vector<std::pair<std::string, std::string>> snapshot(const fs::path& root) {
  std::vector<std::pair<std::string, std::string>> out;
  // Directories are entered with a marker in place of contents, so a newly made empty folder also
  // counts as a change.
  for (auto& e : fs::recursive_directory_iterator(root))
    out.emplace_back(e.path().string(), e.is_regular_file() ? slurp(e.path()) : std::string("<dir>"));
  // Directory iteration has no defined order. Without the sort, two snapshots of the same tree
  // could compare unequal.
  std::sort(out.begin(), out.end());
  return out;
}

class Nivoreg : public ::testing::Test {
 protected:
  Machine m;
  HMODULE module = 0;
  void SetUp() override {
    // The trailing backslash matters: the library drops the last character whatever it is. With
    // "C:\MMOS2" the profile would be sought at C:\MMOS\RUMO.INI.
    m.kernel().setEnv("MMBASE", "C:\\MMOS2\\");
    m.kernel().files().makeDirectories("C:\\MMOS2\\DLL");
    // A fatal failure in SetUp keeps the test body from running, so no test goes on with an
    // unloaded module.
    ASSERT_EQ(DosLoadModule(nullptr, 0, "NIVOREG", &module), NO_ERROR);
  }
  // Looks the export up by name, with ordinal 0. The ASSERT_ macros work only in functions
  // returning void, so a failed lookup is recorded with EXPECT_EQ and the name is printed.
  Entry entry(const char* name) {
    PFN fn = nullptr;
    EXPECT_EQ(DosQueryProcAddr(module, 0, name, &fn), NO_ERROR) << name;
    return reinterpret_cast<Entry>(fn);
  }
  // Reads the profile from the host's file and not through the Prf calls, so it shows what was
  // really stored. A path that does not resolve gives an empty ProfileData, and only a malformed
  // file counts as a failure. Tests can therefore look for an absent key after the profile has
  // been removed.
  stelo::ProfileData profile(const char* path = "C:\\MMOS2\\RUMO.INI") {
    stelo::FileSystem::Resolved r;
    stelo::ProfileData d;
    std::string error;
    if (m.kernel().files().resolve(path, r) == NO_ERROR) {
      EXPECT_NE(stelo::loadProfile(r.host, d, error), stelo::ProfileResult::Malformed) << error;
    }
    return d;
  }
};

TEST_F(Nivoreg, ExportsByNameAndOrdinal) {
  const char* names[] = {"VantaDLLEntry", "CorvoDLLEntry", "RegisterZephTv", "SolstrandDLLEntry"};
  // Ordinals start at 1, so ordinal n must give the same address as names[n - 1]. Reordering
  // StelOrdinalNames breaks this even when each name still resolves.
  for (ULONG ordinal = 1; ordinal <= 4; ++ordinal) {
    PFN byOrdinal = nullptr;
    ASSERT_EQ(DosQueryProcAddr(module, ordinal, nullptr, &byOrdinal), NO_ERROR) << ordinal;
    EXPECT_EQ(byOrdinal, reinterpret_cast<PFN>(entry(names[ordinal - 1]))) << ordinal;
  }
  PFN none = nullptr;
  // Four names are exported; the fifth place in the library's table holds the terminating nullptr,
  // which must not be handed out as an entry.
  EXPECT_NE(DosQueryProcAddr(module, 5, nullptr, &none), NO_ERROR);
}

// The module's ELF file: no initialisation routine of its own (no DT_INIT
// and no C++ static constructors).
TEST(NivoregModule, HasNoInitialisationRoutine) {
  std::string elf = slurp(stelo::Kernel::moduleDirectory() / "NIVOREG.so");
  // The 64-bit ELF header is 64 bytes long, so the header fields read below lie inside the string.
  // This also stops the test when the module file could not be read.
  ASSERT_GT(elf.size(), 64u);
  auto* p = reinterpret_cast<const uint8_t*>(elf.data());
  ASSERT_EQ(elf.substr(0, 4), "\x7f" "ELF");
  // The section header table's file offset is a 64-bit field, put together from its low and high
  // halves. The size and number of the table's entries follow as 16-bit fields.
  uint64_t shoff = uint64_t(stelo::get32(p + 0x28)) | uint64_t(stelo::get32(p + 0x2C)) << 32;
  uint16_t shentsize = stelo::get16(p + 0x3A), shnum = stelo::get16(p + 0x3C);
  // The whole table must lie within the file before the loop forms pointers into it.
  ASSERT_LE(shoff + uint64_t(shentsize) * shnum, elf.size());
  bool sawDynamic = false;
  for (uint16_t i = 0; i < shnum; ++i) {
    const uint8_t* sh = p + shoff + uint64_t(i) * shentsize;
    uint32_t type = stelo::get32(sh + 4);
    uint64_t off = stelo::get32(sh + 0x18) | uint64_t(stelo::get32(sh + 0x1C)) << 32;
    uint64_t size = stelo::get32(sh + 0x20) | uint64_t(stelo::get32(sh + 0x24)) << 32;
    ASSERT_LE(off + size, elf.size());
    if (type == 6) {  // the dynamic section: tag/value pairs
      sawDynamic = true;
      // Each entry is an 8-byte tag and an 8-byte value. The condition d + 16 <= size keeps a
      // partial entry at the end from being read.
      for (uint64_t d = 0; d + 16 <= size; d += 16) {
        uint32_t tag = stelo::get32(p + off + d);
        EXPECT_NE(tag, 12u) << "DT_INIT";
        EXPECT_NE(tag, 13u) << "DT_FINI";
      }
    }
  }
  // Without this check a file with no dynamic section would pass, since the tag checks in the loop
  // would never have run.
  EXPECT_TRUE(sawDynamic);
  // GCC and Clang begin the name of the function that runs a source file's static constructors
  // with this text, so finding it means that a global object needs code at load time.
  EXPECT_EQ(elf.find("_GLOBAL__sub_I"), std::string::npos) << "a static constructor";
}

// What one board entry is expected to do: the key and value it writes, and whether it beeps when
// WinInitialize gives no anchor block.
struct BoardCase {
  const char* entry;
  const char* key;
  const char* value;
  bool beepsWithoutAnchor;
};
const BoardCase kBoards[] = {
    {"VantaDLLEntry", "VantaPage", "VANTANB,InsertPage", false},
    {"CorvoDLLEntry", "CorvoPage", "CORVONB,InsertPage", true},
    {"SolstrandDLLEntry", "SolstrandPage", "SOLSTNB,InsertPage", true},
};

TEST_F(Nivoreg, BoardEntriesWriteExactlyTheirKey) {
  for (auto& b : kBoards) {
    SCOPED_TRACE(b.entry);
    // Each board starts without a profile; otherwise the key of the board before it would still be
    // there and the counts of one below would fail.
    fs::remove(m.root() / "MMOS2" / "RUMO.INI");
    m.log().clear();
    // The entries ignore both parameters, so arbitrary values here and zeros in the next call must
    // give the same result.
    EXPECT_EQ(entry(b.entry)(7, 0x12345678), 1u);
    EXPECT_EQ(entry(b.entry)(0, 0), 1u);  // a second call leaves one key
    stelo::ProfileData d = profile();
    ASSERT_EQ(d.apps.size(), 1u);
    EXPECT_EQ(d.apps[0].name, kApp);
    ASSERT_EQ(d.apps[0].keys.size(), 1u);
    EXPECT_EQ(d.apps[0].keys[0].first, b.key);
    EXPECT_TRUE(d.apps[0].keys[0].second.text);
    // The stored text includes its terminating NUL: "VANTANB,InsertPage" is 18 characters and is
    // kept as 19 bytes.
    EXPECT_EQ(d.apps[0].keys[0].second.bytes, std::string(b.value) + '\0');
    EXPECT_EQ(m.log().count("win", "WinInitialize -> "), 2u);
    EXPECT_EQ(m.log().count("win", "WinTerminate"), 2u);
    EXPECT_EQ(m.log().count("kernel", "DosBeep"), 0u);
    EXPECT_EQ(m.log().count("shell"), 0u);
  }
  // Entries for other boards add their keys beside the others.
  entry("VantaDLLEntry")(0, 0);
  // The last pass of the loop left only SolstrandPage in the profile, so adding VantaPage makes
  // two keys.
  EXPECT_EQ(profile().apps[0].keys.size(), 2u);
}

TEST_F(Nivoreg, ARefusedAnchorBlockBeepsOnlyForCorvoAndSolstrand) {
  for (auto& b : kBoards) {
    SCOPED_TRACE(b.entry);
    fs::remove(m.root() / "MMOS2" / "RUMO.INI");
    m.log().clear();
    uint64_t before = m.clock().nowUs();
    // Makes the next WinInitialize fail, so the entry goes on with a null anchor block.
    m.faults().failAt("win.WinInitialize", 1);
    // The release of no anchor block fails, and that is the result.
    EXPECT_EQ(entry(b.entry)(0, 0), 0u);
    EXPECT_EQ(m.log().count("kernel", "DosBeep 200 600"), b.beepsWithoutAnchor ? 1u : 0u);
    // The beep lasts 600 ms, which is 600000 microseconds on the machine's clock. Vanta does not
    // beep, so its call must take no time at all.
    EXPECT_EQ(m.clock().nowUs() - before, b.beepsWithoutAnchor ? 600000u : 0u);
    // The entry still goes on and writes its key.
    EXPECT_NE(profile().find(kApp, b.key), nullptr);
  }
}

// The entry returns what WinTerminate returns and passes on no failure to open or write the
// profile. A result of 1 therefore does not mean that the key was written, and 0 does not mean
// that it is missing.
TEST_F(Nivoreg, ReturnsTheReleaseResultWhatTheProfileDoes) {
  struct Case {
    const char* what;
    const char* fault;  // nullptr: none
    bool written;
    ULONG result;
  } cases[] = {
      {"release fails", "win.WinTerminate", true, 0},
      {"profile cannot be opened", "prf.PrfOpenProfile", false, 1},
      {"write fails", "prf.PrfWriteProfileString", false, 1},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(m.root() / "MMOS2" / "RUMO.INI");
    m.faults().failAt(c.fault, 1);
    EXPECT_EQ(entry("SolstrandDLLEntry")(0, 0), c.result);
    EXPECT_EQ(profile().find(kApp, "SolstrandPage") != nullptr, c.written);
  }
  // A missing MMBASE folder: the profile cannot be opened either.
  m.kernel().setEnv("MMBASE", "C:\\NOWHERE\\");
  // PrfOpenProfile fails for the absent folder, but the anchor block is still released
  // successfully, hence 1.
  EXPECT_EQ(entry("VantaDLLEntry")(0, 0), 1u);
  EXPECT_FALSE(fs::exists(m.root() / "NOWHERE"));
}

TEST_F(Nivoreg, AMmbaseEndingInASemicolonLosesIt) {
  // Dropping the last character, here the semicolon, leaves C:\MMOS2, which is the right folder
  // for the profile.
  m.kernel().setEnv("MMBASE", "C:\\MMOS2;");
  EXPECT_EQ(entry("CorvoDLLEntry")(0, 0), 1u);
  EXPECT_NE(profile().find(kApp, "CorvoPage"), nullptr);
  m.kernel().setEnv("MMBASE", "C:\\MMOS2\\;");  // only the last character goes
  m.kernel().files().makeDirectories("C:\\MMOS2\\DLL");
  EXPECT_EQ(entry("RegisterZephTv")(0, 0) != 0, true);
  std::vector<stelo::ShellClass> classes;
  std::vector<stelo::ShellObject> objects;
  std::string error;
  ASSERT_TRUE(stelo::readShellRegistry(m, classes, objects, error));
  ASSERT_EQ(classes.size(), 1u);
  // Only the semicolon was removed, so the remaining backslash meets the one that starts the tail.
  // The class is recorded with the doubled separator as built.
  EXPECT_EQ(classes[0].module, "C:\\MMOS2\\\\DLL\\NIVO.DLL");
}

// Without a usable MMBASE nothing is written or registered anywhere.
TEST_F(Nivoreg, WithoutAUsableMmbaseNothingHappens) {
  // The buffer takes 100 bytes with the NUL, and MMBASE loses one character. "\DLL\NIVO.DLL" has
  // 13 characters, so 87 is the longest MMBASE that registers: 86 + 13 + 1 = 100. "\RUMO.INI" has
  // 9, so 91 is the longest for the board entries: 90 + 9 + 1 = 100.
  std::string folder87 = "C:\\" + std::string(83, 'M') + "\\";  // 87 characters
  std::string folder91 = "C:\\" + std::string(87, 'M') + "\\";  // 91 characters
  ASSERT_EQ(folder87.size(), 87u);
  ASSERT_EQ(folder91.size(), 91u);
  m.kernel().files().makeDirectories(folder87 + "DLL");
  m.kernel().files().makeDirectories(folder91 + "DLL");
  // One character past each limit: 88 is too long for the class path but not for the profile, and
  // 92 is too long for both. These folders are made as well, so a refusal comes from the length
  // and not from a missing folder.
  std::string folder88 = "C:\\" + std::string(84, 'M') + "\\";
  std::string folder92 = "C:\\" + std::string(88, 'M') + "\\";
  m.kernel().files().makeDirectories(folder88 + "DLL");
  m.kernel().files().makeDirectories(folder92 + "DLL");
  struct Case {
    const char* what;
    std::string mmbase;  // "(unset)": no variable
    bool boardWrites;
    bool registers;
  } cases[] = {
      {"unset", "(unset)", false, false},
      {"empty", "", false, false},
      {"87 characters", folder87, true, true},
      {"88 characters", folder88, true, false},
      {"91 characters", folder91, true, false},
      {"92 characters", folder92, false, false},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.mmbase == "(unset)")
      m.kernel().unsetEnv("MMBASE");
    else
      m.kernel().setEnv("MMBASE", c.mmbase);
    m.log().clear();
    auto before = snapshot(m.root());
    ULONG board = entry("CorvoDLLEntry")(0, 0);
    ULONG object = entry("RegisterZephTv")(0, 0);
    EXPECT_EQ(board, c.boardWrites ? 1u : 0u);
    EXPECT_EQ(object != 0, c.registers);
    // The full comparison applies only where both exports must refuse; in the other cases at least
    // the profile is written and the drive does change.
    if (!c.boardWrites && !c.registers) {
      EXPECT_EQ(snapshot(m.root()), before);
      EXPECT_EQ(m.log().count("prf"), 0u);
      EXPECT_EQ(m.log().count("shell"), 0u);
      EXPECT_EQ(m.log().count("win"), 0u);  // no anchor block is asked for
      EXPECT_EQ(m.log().count("kernel", "DosBeep"), 0u);
    }
    if (c.boardWrites) {
      // Builds the path as the library does, without the last character and with the tail added.
      std::string path = c.mmbase.substr(0, c.mmbase.size() - 1) + "\\RUMO.INI";
      EXPECT_NE(profile(path.c_str()).find(kApp, "CorvoPage"), nullptr);
    }
    EXPECT_EQ(m.log().count("shell", "WinRegisterObjectClass"), c.registers ? 1u : 0u);
  }
}

TEST_F(Nivoreg, RegisterZephTvRegistersTheClassAndReplacesTheObject) {
  m.log().clear();
  ULONG first = entry("RegisterZephTv")(0, 0);
  ASSERT_NE(first, 0u);
  EXPECT_EQ(m.log().count("win"), 0u);  // no anchor block
  std::vector<stelo::ShellClass> classes;
  std::vector<stelo::ShellObject> objects;
  std::string error;
  ASSERT_TRUE(stelo::readShellRegistry(m, classes, objects, error));
  ASSERT_EQ(classes.size(), 1u);
  EXPECT_EQ(classes[0].name, "wpTelevision");
  EXPECT_EQ(classes[0].module, "C:\\MMOS2\\DLL\\NIVO.DLL");
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_EQ(objects[0].handle, first);
  EXPECT_EQ(objects[0].className, "wpTelevision");
  EXPECT_EQ(objects[0].title, "ZephTv");
  EXPECT_EQ(objects[0].setup, "TITLE=ZephTv;OBJECTID=<WP_TV>;NODELETE=NO;R");
  EXPECT_EQ(objects[0].location, "<WP_DESKTOP>");
  EXPECT_EQ(objects[0].objectId, "<WP_TV>");

  // The second call uses the same OBJECTID with CO_REPLACEIFEXISTS, so it must replace the first
  // object and not add another beside it.
  ULONG second = entry("RegisterZephTv")(0, 0);
  ASSERT_NE(second, 0u);
  ASSERT_TRUE(stelo::readShellRegistry(m, classes, objects, error));
  ASSERT_EQ(objects.size(), 1u);  // the old <WP_TV> is gone
  EXPECT_EQ(objects[0].handle, second);
  EXPECT_EQ(WinQueryObject("<WP_TV>"), second);
  EXPECT_EQ(m.log().count("shell", "object " + std::to_string(first) + " <WP_TV> replaced"), 1u);

  // The export returns the handle from WinCreateObject directly, so a failed creation shows as 0.
  m.faults().failAt("shell.WinCreateObject", 1);
  EXPECT_EQ(entry("RegisterZephTv")(0, 0), 0u);
  // The result of the registration is ignored. The class is still known from the earlier calls, so
  // the object can be created all the same.
  m.faults().failAt("shell.WinRegisterObjectClass", 1);  // not examined; the class stays
  EXPECT_NE(entry("RegisterZephTv")(0, 0), 0u);
}

TEST(Beep, IsRecordedAndTakesItsTime) {
  Machine m;
  EXPECT_EQ(DosBeep(440, 250), NO_ERROR);
  EXPECT_EQ(m.log().of("kernel").back(), "DosBeep 440 250");
  EXPECT_EQ(m.clock().nowMs(), 250u);
  m.faults().failAt("kernel.DosBeep", 1, ERROR_INVALID_PARAMETER);
  EXPECT_EQ(DosBeep(440, 250), ULONG(ERROR_INVALID_PARAMETER));
  // The refused beep adds no DosBeep line, so the count stays at the one successful call.
  EXPECT_EQ(m.log().count("kernel", "DosBeep"), 1u);
}

// ---- SCRUBINI -------------------------------------------------------------

class Scrubini : public ::testing::Test {
 protected:
  Machine m;
  // The host's path of the same file that the machine knows as C:\MMOS2\RUMO.INI.
  fs::path ini() const { return m.root() / "MMOS2" / "RUMO.INI"; }
  void SetUp() override {
    m.kernel().setEnv("MMBASE", "C:\\MMOS2\\");
    m.kernel().files().makeDirectories("C:\\MMOS2");
  }
  // Writes a profile with the old driver's key between two others. Without withApp the
  // settings-page application is left out, so SCRUBINI finds nothing to delete.
  void seed(bool withApp, const std::string& path = "C:\\MMOS2\\RUMO.INI") {
    HINI h = PrfOpenProfile(0, path.c_str());
    ASSERT_NE(h, 0u);
    if (withApp) {
      PrfWriteProfileString(h, kApp, "VantaPage", "VANTANB,InsertPage");
      PrfWriteProfileString(h, kApp, "KVD_SetupPage", "KVDNB,InsertPage");
      PrfWriteProfileString(h, kApp, "SolstrandPage", "SOLSTNB,InsertPage");
    }
    // The same key name under another application shows whether the deletion is limited to the
    // settings-page application.
    PrfWriteProfileString(h, "Other", "KVD_SetupPage", "kept");
    // A binary record with a zero byte would be damaged if the profile were rewritten as plain
    // text. The length is passed because the data cannot be measured as a string.
    PrfWriteProfileData(h, "Binary", "Record", "\x00\x01", 2);
    PrfCloseProfile(h);
  }
  stelo::ProfileResult load(stelo::ProfileData& d) {
    std::string error;
    return stelo::loadProfile(ini(), d, error);
  }
  // The program reports nothing, whether it deleted the key or not, so success here says only that
  // it ran. Callers must look at the profile or the log for the effect. A failed ASSERT_EQ leaves
  // this helper, not the test that called it.
  void runClean(const stelo::ProgramOptions& options = {}) {
    stelo::ProgramResult r;
    ASSERT_EQ(stelo::runProgram(m, "SCRUBINI", options, r), NO_ERROR);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(r.errors, "");
  }
};

TEST_F(Scrubini, DeletesOnlyTheOldDriversKey) {
  seed(true);
  runClean({{"ignored", "arguments"}, {}});
  stelo::ProfileData d;
  ASSERT_EQ(load(d), stelo::ProfileResult::Ok);
  EXPECT_EQ(d.find(kApp, "KVD_SetupPage"), nullptr);
  ASSERT_NE(d.app(kApp), nullptr);
  EXPECT_EQ(d.app(kApp)->keys.size(), 2u);
  EXPECT_NE(d.find(kApp, "VantaPage"), nullptr);
  EXPECT_NE(d.find(kApp, "SolstrandPage"), nullptr);
  EXPECT_NE(d.find("Other", "KVD_SetupPage"), nullptr);
  EXPECT_EQ(d.find("Binary", "Record")->bytes, std::string("\x00\x01", 2));
  // The child's own calls come back in the machine's log.
  EXPECT_EQ(m.log().count("win", "SCRUBINI: WinInitialize -> "), 1u);
  // The null value that SCRUBINI passes to PrfWriteProfileString asks for the key to be deleted,
  // which the log shows as "(delete)".
  EXPECT_EQ(m.log().count("prf", "SCRUBINI: PrfWriteProfileString C:\\MMOS2\\RUMO.INI " +
                                     std::string(kApp) + " KVD_SetupPage (delete) -> 1"),
            1u);
  EXPECT_EQ(m.log().count("win", "SCRUBINI: WinTerminate"), 1u);

  // A second run changes nothing.
  std::string after = slurp(ini());
  runClean();
  EXPECT_EQ(slurp(ini()), after);
}

TEST_F(Scrubini, LeavesEverythingElseExactlyAsItWas) {
  struct Case {
    const char* what;
    bool seeded;
    const char* mmbase;  // nullptr: unset
    std::vector<stelo::ProgramFault> faults;
  } cases[] = {
      {"no such application", true, "C:\\MMOS2\\", {}},
      {"no profile", false, "C:\\MMOS2\\", {}},
      {"MMBASE unset", true, nullptr, {}},
      {"MMBASE empty", true, "", {}},
      {"MMBASE too long", true, nullptr, {}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(ini());
    // The case's text also steers the setup, here and for the long MMBASE below. Rewording one
    // means changing the comparison too.
    if (c.seeded) seed(std::string(c.what) != "no such application");
    if (c.mmbase) m.kernel().setEnv("MMBASE", c.mmbase);
    else m.kernel().unsetEnv("MMBASE");
    if (std::string(c.what) == "MMBASE too long") {
      // 92 characters: the profile's path does not fit the program's
      // buffer, so the profile there (which the host can reach) must stay.
      std::string tooLong = "C:\\MMOS2\\" + std::string(82, 'X') + "\\";
      // 9 + 82 + 1 = 92. Without its last character the folder takes 91 bytes, and the tail with
      // its NUL takes 10, which makes 101 and is one more than the buffer holds.
      ASSERT_EQ(tooLong.size(), 92u);
      m.kernel().files().makeDirectories(tooLong);
      seed(true, tooLong + "RUMO.INI");
      m.kernel().setEnv("MMBASE", tooLong);
    }
    // Taken after all seeding and folder making, so any difference comes from SCRUBINI alone. In
    // the case without a profile, this also shows that none is created.
    auto before = snapshot(m.root());
    runClean();
    EXPECT_EQ(snapshot(m.root()), before);
  }
}

TEST_F(Scrubini, ARefusedAnchorBlockStillCleansUp) {
  seed(true);
  // SCRUBINI does not test the anchor block; it passes the null handle on and the profile still
  // opens.
  runClean({{}, {{"win.WinInitialize", 1, 1}}});
  stelo::ProfileData d;
  ASSERT_EQ(load(d), stelo::ProfileResult::Ok);
  EXPECT_EQ(d.find(kApp, "KVD_SetupPage"), nullptr);
  EXPECT_EQ(m.log().count("win", "SCRUBINI: WinInitialize refused"), 1u);
}

TEST_F(Scrubini, AMalformedProfileIsLeftAlone) {
  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // snapshot. It contains the old key's name but is not a valid profile.
  std::ofstream(ini(), std::ios::binary) << "KVD_SetupPage=1\n";
  auto before = snapshot(m.root());
  runClean();
  EXPECT_EQ(snapshot(m.root()), before);
}

TEST(ScrubiniProgram, RecordsItsDescription) {
  std::string exe = slurp(stelo::Kernel::moduleDirectory() / "SCRUBINI");
  // The note as SCRUBINI's assembly lays it out: owner size 6, description size 55 (0x37) and type
  // 1, then the owner padded to 8 bytes. The length 20 is given because the zero bytes would
  // otherwise end the string early.
  std::string note = std::string("\x06\x00\x00\x00\x37\x00\x00\x00\x01\x00\x00\x00STELO\0\0\0", 20) +
                     "Cleanup Old Tolvarine Solstrand (VIDTOLV.SYS) settings";
  EXPECT_NE(exe.find(note + '\0'), std::string::npos);
}

TEST(Programs, UnknownProgramsAndRefusals) {
  Machine m;
  stelo::ProgramResult r;
  EXPECT_EQ(stelo::runProgram(m, "NOSUCHPGM", {}, r), ULONG(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(stelo::runProgram(m, "C:\\NOSUCH.EXE", {}, r), ULONG(ERROR_FILE_NOT_FOUND));
  // The injected error must come back unchanged as runProgram's result, although the program
  // itself exists.
  m.faults().failAt("kernel.DosExecPgm", 1, ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(stelo::runProgram(m, "SCRUBINI", {}, r), ULONG(ERROR_NOT_ENOUGH_MEMORY));
}

// ---- the machine's install step -------------------------------------------

TEST(InstallStep, LaysOutTheDriveRegistersAndCleansUp) {
  Machine m;
  m.kernel().files().makeDirectories("C:\\MMOS2");
  // Puts the old driver's key in place before the install, so that the SCRUBINI step has something
  // to remove.
  HINI h = PrfOpenProfile(0, "C:\\MMOS2\\RUMO.INI");
  PrfWriteProfileString(h, kApp, "KVD_SetupPage", "KVDNB,InsertPage");
  PrfCloseProfile(h);

  std::vector<stelo::InstallStepResult> steps;
  ASSERT_TRUE(stelo::installSystem(m, steps)) << stelo::formatInstallSteps(steps);
  std::vector<std::string> names;
  for (auto& s : steps) names.push_back(s.step);
  // The order is part of the check. The step mmbase has to come before the NIVOREG exports and
  // SCRUBINI, which do nothing while MMBASE is unset.
  EXPECT_EQ(names, (std::vector<std::string>{"mmbase", "copy", "multimedia", "regions",
                                             "RegisterZephTv", "SolstrandDLLEntry", "SCRUBINI"}));
  EXPECT_EQ(std::string(m.kernel().env("MMBASE")), "C:\\MMOS2\\");
  for (const char* file : {"C:\\MMOS2\\DLL\\NIVOREG.DLL", "C:\\MMOS2\\DLL\\IOPRNLS.DLL"}) {
    stelo::FileSystem::Resolved r;
    ASSERT_EQ(m.kernel().files().resolve(file, r), NO_ERROR);
    EXPECT_TRUE(r.exists) << file;
  }
  // The real-time compressor's lookup table, 64 KiB.
  std::string lut;
  ASSERT_EQ(m.kernel().files().readFile("C:\\MMOS2\\RGBTOYUV.LUT", lut), 0u);
  EXPECT_EQ(lut.size(), 65536u);

  HINI ini = PrfOpenProfile(0, "C:\\MMOS2\\RUMO.INI");
  char value[64];
  EXPECT_GT(PrfQueryProfileString(ini, kApp, "SolstrandPage", nullptr, value, sizeof value), 0u);
  EXPECT_STREQ(value, "SOLSTNB,InsertPage");
  // With no default given, a length of 0 means that the key is gone.
  EXPECT_EQ(PrfQueryProfileString(ini, kApp, "KVD_SetupPage", nullptr, value, sizeof value), 0u);
  PrfCloseProfile(ini);
  EXPECT_NE(WinQueryObject("<WP_TV>"), 0u);
  std::string lines = stelo::formatInstallSteps(steps);
  EXPECT_EQ(lines.substr(0, lines.find('\n')), "ok mmbase C:\\MMOS2\\");
  EXPECT_NE(lines.find("ok SCRUBINI exit 0\n"), std::string::npos);
}

}  // namespace
