// The kernel as programs and drivers rely on it: platform paths and files,
// directory search, memory and selectors, modules, the clock and the
// interrupt flag.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "host/devkit/drivers.h"
#include "host/kernel/kernel.h"
#include "host/machine/machine.h"
#include "platform/devhlp.h"
#include "platform/dos.h"

using namespace stelo;

namespace {

HFILE openFile(const char* name, ULONG flags, ULONG mode, APIRET* rc = nullptr, ULONG* action = nullptr) {
  HFILE h = 0;
  ULONG act = 0;
  APIRET r = DosOpen(name, &h, &act, 0, FILE_NORMAL, flags, mode, nullptr);
  if (rc) *rc = r;
  if (action) *action = act;
  return r ? 0 : h;
}

TEST(Paths, CaseBlanksAndCurrentDirectory) {
  Machine m;
  FileSystem& fs = m.kernel().files();
  ASSERT_EQ(fs.writeFile("C:\\My Dir\\Tv File.INI", "x"), 0u);
  std::string text;
  EXPECT_EQ(fs.readFile("c:\\my dir\\TV FILE.ini", text), 0u);
  EXPECT_EQ(text, "x");
  EXPECT_EQ(fs.absolute("c:/a/./b/../c.txt"), "C:\\a\\c.txt");
  EXPECT_EQ(fs.setCurrentDirectory("C:\\MY DIR"), 0u);
  EXPECT_EQ(fs.readFile("tv file.ini", text), 0u);
  EXPECT_EQ(fs.absolute("..\\x"), "C:\\x");
  EXPECT_NE(fs.setCurrentDirectory("C:\\NOWHERE"), 0u);
  // A missing folder on the way is not the same as a missing file.
  FileSystem::Resolved r;
  EXPECT_EQ(fs.resolve("C:\\NOWHERE\\A.TXT", r), uint32_t(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(fs.resolve("C:\\MY DIR\\NEW.TXT", r), 0u);
  EXPECT_FALSE(r.exists);
  EXPECT_EQ(fs.absolute("C:\\A:B"), "");
}

TEST(Files, OpenModes) {
  Machine m;
  APIRET rc = 0;
  ULONG action = 0;
  // Open-existing only: a missing file fails.
  EXPECT_EQ(openFile("C:\\F.TXT", OPEN_ACTION_OPEN_IF_EXISTS, OPEN_ACCESS_READONLY, &rc), 0u);
  EXPECT_EQ(rc, uint32_t(ERROR_FILE_NOT_FOUND));
  HFILE h = openFile("C:\\F.TXT", OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_REPLACE_IF_EXISTS,
                     OPEN_ACCESS_WRITEONLY, &rc, &action);
  ASSERT_NE(h, 0u);
  EXPECT_EQ(action, ULONG(FILE_CREATED));
  ULONG n = 0;
  char buf[16];
  EXPECT_EQ(DosWrite(h, "hello\0world", 11, &n), NO_ERROR);
  EXPECT_EQ(n, 11u);
  EXPECT_EQ(DosRead(h, buf, 4, &n), uint32_t(ERROR_ACCESS_DENIED));
  EXPECT_EQ(DosClose(h), NO_ERROR);
  EXPECT_EQ(DosClose(h), uint32_t(ERROR_INVALID_HANDLE));
  h = openFile("c:\\f.txt", OPEN_ACTION_OPEN_IF_EXISTS, OPEN_ACCESS_READONLY);
  ASSERT_NE(h, 0u);
  EXPECT_EQ(DosRead(h, buf, sizeof buf, &n), NO_ERROR);
  EXPECT_EQ(n, 11u);
  EXPECT_EQ(std::memcmp(buf, "hello\0world", 11), 0);
  EXPECT_EQ(DosRead(h, buf, 1, &n), NO_ERROR);
  EXPECT_EQ(n, 0u);  // the end reads nothing
  EXPECT_EQ(DosWrite(h, "x", 1, &n), uint32_t(ERROR_ACCESS_DENIED));
  ULONG pos = 0;
  EXPECT_EQ(DosSetFilePtr(h, 6, FILE_BEGIN, &pos), NO_ERROR);
  EXPECT_EQ(DosRead(h, buf, 5, &n), NO_ERROR);
  EXPECT_EQ(std::string(buf, 5), "world");
  EXPECT_EQ(DosSetFilePtr(h, -100, FILE_CURRENT, &pos), uint32_t(ERROR_NEGATIVE_SEEK));
  DosClose(h);
  // Fail-if-exists, and a read-only file opened for writing.
  EXPECT_EQ(openFile("C:\\F.TXT", OPEN_ACTION_FAIL_IF_EXISTS | OPEN_ACTION_CREATE_IF_NEW, OPEN_ACCESS_READWRITE, &rc), 0u);
  EXPECT_EQ(rc, uint32_t(ERROR_FILE_EXISTS));
  FileSystem::Resolved r;
  m.kernel().files().resolve("C:\\F.TXT", r);
  std::filesystem::permissions(r.host, std::filesystem::perms::owner_read);
  EXPECT_EQ(openFile("C:\\F.TXT", OPEN_ACTION_OPEN_IF_EXISTS, OPEN_ACCESS_READWRITE, &rc), 0u);
  EXPECT_EQ(rc, uint32_t(ERROR_ACCESS_DENIED));
  EXPECT_NE(openFile("C:\\F.TXT", OPEN_ACTION_OPEN_IF_EXISTS, OPEN_ACCESS_READONLY), 0u);
  // A fault on demand.
  m.faults().failAt("kernel.DosOpen", 1, ERROR_SHARING_VIOLATION);
  EXPECT_EQ(openFile("C:\\F.TXT", OPEN_ACTION_OPEN_IF_EXISTS, OPEN_ACCESS_READONLY, &rc), 0u);
  EXPECT_EQ(rc, uint32_t(ERROR_SHARING_VIOLATION));
}

TEST(Files, DirectorySearchIsSortedWithoutRegardToCase) {
  Machine m;
  FileSystem& fs = m.kernel().files();
  for (const char* n : {"C:\\REGION\\uk.rgn", "C:\\REGION\\France.RGN", "C:\\REGION\\ITALY.rgn", "C:\\REGION\\notes.txt"})
    ASSERT_EQ(fs.writeFile(n, "1"), 0u);
  fs.makeDirectories("C:\\REGION\\SUB.RGN");
  FILEFINDBUF f;
  HDIR dir = HDIR_CREATE;
  ULONG count = 1;
  std::vector<std::string> names;
  ASSERT_EQ(DosFindFirst("C:\\REGION\\*.RGN", &dir, FILE_NORMAL, &f, sizeof f, &count, 1), NO_ERROR);
  do names.push_back(f.name);
  while (DosFindNext(dir, &f, sizeof f, &count) == NO_ERROR);
  DosFindClose(dir);
  EXPECT_EQ(names, (std::vector<std::string>{"France.RGN", "ITALY.rgn", "uk.rgn"}));
  EXPECT_EQ(DosFindFirst("C:\\REGION\\*.XYZ", &dir, FILE_NORMAL, &f, sizeof f, &count, 1),
            uint32_t(ERROR_NO_MORE_FILES));
  EXPECT_TRUE(wildcardMatch("?K.RGN", "uk.rgn"));
  EXPECT_FALSE(wildcardMatch("*.RGN", "uk.rgn.bak"));
}

// What a path names, as a save dialog asks before it overwrites.
TEST(Files, PathInfoOfFilesDirectoriesAndMissingNames) {
  Machine m;
  FileSystem& fs = m.kernel().files();
  ASSERT_EQ(fs.writeFile("C:\\TMP\\Shot.bmp", std::string(600, 'x')), 0u);
  FILESTATUS3 s{};
  ASSERT_EQ(DosQueryPathInfo("c:\\tmp\\SHOT.BMP", FIL_STANDARD, &s, sizeof s), NO_ERROR);
  EXPECT_EQ(s.cbFile, 600u);
  EXPECT_EQ(s.cbFileAlloc, 1024u);
  EXPECT_EQ(s.attrFile, ULONG(FILE_NORMAL));
  ASSERT_EQ(DosQueryPathInfo("C:\\TMP", FIL_STANDARD, &s, sizeof s), NO_ERROR);
  EXPECT_EQ(s.attrFile, ULONG(FILE_DIRECTORY));
  FileSystem::Resolved r;
  fs.resolve("C:\\TMP\\SHOT.BMP", r);
  std::filesystem::permissions(r.host, std::filesystem::perms::owner_read);
  ASSERT_EQ(DosQueryPathInfo("C:\\TMP\\SHOT.BMP", FIL_STANDARD, &s, sizeof s), NO_ERROR);
  EXPECT_EQ(s.attrFile, ULONG(FILE_READONLY));
  // Missing names, bad requests and a fault leave the record alone.
  const FILESTATUS3 before = s;
  struct Case {
    const char* path;
    ULONG level, length;
    APIRET rc;
  };
  for (const Case& c :
       {Case{"C:\\TMP\\NONE.BMP", FIL_STANDARD, sizeof s, ERROR_FILE_NOT_FOUND},
        Case{"C:\\NOWHERE\\A.BMP", FIL_STANDARD, sizeof s, ERROR_PATH_NOT_FOUND},
        Case{"C:\\TMP\\SHOT.BMP", 2, sizeof s, ERROR_INVALID_LEVEL},
        Case{"C:\\TMP\\SHOT.BMP", FIL_STANDARD, sizeof s - 1, ERROR_BUFFER_OVERFLOW},
        Case{nullptr, FIL_STANDARD, sizeof s, ERROR_INVALID_PARAMETER}}) {
    EXPECT_EQ(DosQueryPathInfo(c.path, c.level, &s, c.length), c.rc) << (c.path ? c.path : "null");
    EXPECT_EQ(std::memcmp(&s, &before, sizeof s), 0);
  }
  m.faults().failAt("kernel.DosQueryPathInfo", 1, ERROR_SHARING_VIOLATION);
  EXPECT_EQ(DosQueryPathInfo("C:\\TMP\\SHOT.BMP", FIL_STANDARD, &s, sizeof s),
            uint32_t(ERROR_SHARING_VIOLATION));
}

TEST(Environment, ScanEnv) {
  Machine m;
  PCSZ v = nullptr;
  EXPECT_EQ(DosScanEnv("MMBASE", &v), uint32_t(ERROR_ENVVAR_NOT_FOUND));
  m.kernel().setEnv("MMBASE", "C:\\MMOS2;");
  EXPECT_EQ(DosScanEnv("mmbase", &v), NO_ERROR);
  EXPECT_STREQ(v, "C:\\MMOS2;");
}

TEST(Memory, SelectorsLimitsAndRights) {
  Machine m;
  Memory& mem = m.kernel().memory();
  PVOID p = nullptr;
  ASSERT_EQ(DosAllocMem(&p, 100, PAG_COMMIT | PAG_READ | PAG_WRITE), NO_ERROR);
  uint32_t lin = uint32_t(reinterpret_cast<uintptr_t>(p));
  EXPECT_EQ(mem.at(lin, 100), static_cast<uint8_t*>(p));
  EXPECT_EQ(mem.at(lin + 4096, 1), nullptr);  // past the block's page
  uint16_t sel = mem.makeLdtSelector(static_cast<uint8_t*>(p), lin, 10, Memory::kData);
  EXPECT_EQ(mem.resolve(sel, 0, 10), static_cast<uint8_t*>(p));
  EXPECT_EQ(mem.resolve(sel, 1, 10), nullptr);
  EXPECT_EQ(mem.resolve(sel, 9, 1), static_cast<uint8_t*>(p) + 9);
  // The tiled form of a linear address reaches the same bytes.
  uint32_t far = DosFlatToFar16(static_cast<uint8_t*>(p) + 5);
  ASSERT_NE(far, 0u);
  EXPECT_EQ(mem.resolve(FAR_SEL(far), FAR_OFF(far), 1), static_cast<uint8_t*>(p) + 5);
  int local = 0;
  EXPECT_EQ(DosFlatToFar16(&local), 0u);
  // The flat selector takes linear addresses as offsets.
  EXPECT_EQ(mem.resolve(m.kernel().flatSelector(), lin, 100), static_cast<uint8_t*>(p));
  // An alias reaches the same memory at another address.
  uint32_t alias = mem.alias(lin, 100);
  ASSERT_NE(alias, 0u);
  EXPECT_NE(alias, lin);
  EXPECT_EQ(mem.at(alias + 3, 1), static_cast<uint8_t*>(p) + 3);
  EXPECT_TRUE(mem.unalias(alias));
  EXPECT_EQ(mem.at(alias, 1), nullptr);
  EXPECT_EQ(DosFreeMem(p), NO_ERROR);
  EXPECT_EQ(DosFreeMem(p), uint32_t(ERROR_INVALID_ACCESS));
  m.faults().failAt("kernel.DosAllocMem", 1);
  EXPECT_EQ(DosAllocMem(&p, 100, PAG_COMMIT | PAG_READ | PAG_WRITE), uint32_t(ERROR_NOT_ENOUGH_MEMORY));
}

TEST(Memory, MachinesGiveTheirBlocksBack) {
  size_t live = 0;
  {
    Machine m;
    PVOID p = nullptr;
    ASSERT_EQ(DosAllocMem(&p, 1 << 20, PAG_COMMIT | PAG_READ | PAG_WRITE), NO_ERROR);
    live = m.kernel().memory().liveBlocks();
    EXPECT_GE(live, 1u);
  }
  Machine again;
  PVOID p = nullptr;
  // The whole arena is free again: a block of most of it fits.
  EXPECT_EQ(DosAllocMem(&p, Memory::kArenaSize - (1u << 24), PAG_COMMIT | PAG_READ | PAG_WRITE), NO_ERROR);
  DosFreeMem(p);
}

TEST(Memory, AliasesGiveTheirAddressesBack) {
  // A driver maps a program's buffer globally for every still capture and
  // frees the mapping after it: far more captures than the aliases' range
  // holds at once never run it out, nor wrap into the programs' memory.
  Machine m;
  Memory& mem = m.kernel().memory();
  PVOID p = nullptr;
  const uint32_t frame = 640 * 480 * 2;
  ASSERT_EQ(DosAllocMem(&p, frame, PAG_COMMIT | PAG_READ | PAG_WRITE), NO_ERROR);
  const uint32_t lin = uint32_t(uintptr_t(p));
  const uint32_t first = mem.alias(lin, frame);
  ASSERT_NE(first, 0u);
  EXPECT_TRUE(mem.unalias(first));
  for (int capture = 0; capture < 10000; ++capture) {
    const uint32_t a = mem.alias(lin, frame);
    ASSERT_EQ(a, first) << capture;
    ASSERT_TRUE(mem.unalias(a));
  }
  // Live ones lie apart, each reaching its own bytes; a freed one's place is
  // taken again, and an external range keeps clear of them.
  const uint32_t a = mem.alias(lin, frame), b = mem.alias(lin + 8, 100);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  EXPECT_GE(b, a + frame);
  EXPECT_EQ(mem.at(b, 1), static_cast<uint8_t*>(p) + 8);
  EXPECT_EQ(mem.at(a + frame - 1, 1), static_cast<uint8_t*>(p) + frame - 1);
  EXPECT_TRUE(mem.unalias(a));
  uint8_t host[16] = {};
  const uint32_t x = mem.mapExternal(host, sizeof host);
  EXPECT_EQ(x, a);
  EXPECT_EQ(mem.at(x + 2, 1), host + 2);
  const uint32_t c = mem.alias(lin, frame);
  EXPECT_TRUE(c >= b + 100 || c + frame <= x) << std::hex << c;
  EXPECT_EQ(mem.at(b, 1), static_cast<uint8_t*>(p) + 8);
  DosFreeMem(p);
  // The range full, a mapping is refused rather than placed anywhere.
  const uint32_t big = 1u << 26;
  ASSERT_EQ(DosAllocMem(&p, big, PAG_COMMIT | PAG_READ | PAG_WRITE), NO_ERROR);
  std::vector<uint32_t> live;
  while (uint32_t more = mem.alias(uint32_t(uintptr_t(p)), big)) live.push_back(more);
  EXPECT_GT(live.size(), 10u);
  EXPECT_LE(uint64_t(live.back()) + big, 0xFFFFF000u);
  for (uint32_t l : live) EXPECT_TRUE(mem.unalias(l));
  DosFreeMem(p);
}

TEST(Clock, TimersFallDueInOrder) {
  Clock c;
  std::vector<std::string> order;
  int a = c.addPeriodic(30000, [&] { order.push_back("a" + std::to_string(c.nowMs())); });
  c.addPeriodic(50000, [&] { order.push_back("b" + std::to_string(c.nowMs())); });
  c.advanceMs(100);
  EXPECT_EQ(order, (std::vector<std::string>{"a30", "b50", "a60", "a90", "b100"}));
  c.remove(a);
  order.clear();
  c.advanceMs(50);
  EXPECT_EQ(order, (std::vector<std::string>{"b150"}));
}

TEST(Interrupts, TimerContextWaitsForTheFlag) {
  Machine m;
  Kernel& k = m.kernel();
  int ran = 0;
  uint32_t flags = k.cli();
  k.raiseTimer([&] { ++ran; });
  EXPECT_EQ(ran, 0);
  uint32_t inner = k.cli();  // nested masking keeps it pending
  k.restoreFlags(inner);
  EXPECT_EQ(ran, 0);
  k.restoreFlags(flags);
  EXPECT_EQ(ran, 1);
  bool nested = false;
  k.raiseTimer([&] {
    EXPECT_TRUE(k.inTimerContext());
    k.raiseTimer([&] { nested = true; });
    EXPECT_FALSE(nested);  // a tick never interrupts a tick
  });
  EXPECT_TRUE(nested);
}

TEST(InfoSeg, MillisecondsFollowTheClock) {
  Machine m;
  uint16_t g = 0, l = 0;
  ASSERT_EQ(DosGetInfoSeg(&g, &l), 0u);
  m.clock().advanceMs(1234);
  uint8_t* p = m.kernel().memory().resolve(g, INFOSEG_MILLISECONDS, 4);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(uint32_t(p[0] | p[1] << 8 | p[2] << 16 | p[3] << 24), 1234u);
}

TEST(Modules, EachMachineHasItsOwnCopy) {
  // A driver module's globals belong to its machine: the second boot of the
  // same file starts from the image as built.
  for (int i = 0; i < 2; ++i) {
    Machine m;
    m.kernel().setAutoEnter(true);
    DeviceDriver* d = m.drivers().load("SOLST.SYS /N=4");
    ASSERT_TRUE(d->installed);
    EXPECT_EQ(d->deviceName(), "SOLST 4$");
    DeviceDriver* e = m.drivers().load("SOLST.SYS");
    EXPECT_EQ(e->deviceName(), "SOLST 1$");
    EXPECT_EQ(d->deviceName(), "SOLST 4$");
  }
  Machine m;
  HMODULE h = 0;
  char fail[32] = {};
  EXPECT_EQ(DosLoadModule(fail, sizeof fail, "NOSUCH", &h), uint32_t(ERROR_MOD_NOT_FOUND));
  EXPECT_STREQ(fail, "NOSUCH");
  ASSERT_EQ(DosLoadModule(nullptr, 0, "SOLST", &h), NO_ERROR);
  HMODULE again = 0;
  EXPECT_EQ(DosLoadModule(nullptr, 0, "C:\\ANY\\solst.dll", &again), NO_ERROR);
  EXPECT_EQ(again, h);  // already loaded: the same module
  PFN fn = nullptr;
  EXPECT_EQ(DosQueryProcAddr(h, 0, STELO_DRIVER_IMAGE_SYMBOL, &fn), NO_ERROR);
  EXPECT_EQ(DosQueryProcAddr(h, 0, "NoSuchExport", &fn), uint32_t(ERROR_PROC_NOT_FOUND));
}

TEST(DeviceIoctl, StatusMappingAndHandles) {
  Machine m;
  ULONG dl = 0;
  EXPECT_EQ(DosDevIOCtl(1234, 0x8C, 0x60, nullptr, 0, nullptr, nullptr, 0, &dl), uint32_t(ERROR_INVALID_HANDLE));
  m.kernel().setAutoEnter(true);
  m.drivers().load("SOLST.SYS");
  HFILE h = 0;
  ULONG action = 0;
  ASSERT_EQ(DosOpen("solst 1$", &h, &action, 0, 0, 1, 2, nullptr), NO_ERROR);
  EXPECT_EQ(DosDevIOCtl(h, 0x8C, 0x60, nullptr, 0, nullptr, nullptr, 0, &dl), NO_ERROR);
  stelo::Kernel::IoctlReply reply =
      m.kernel().deviceIoctl(h, 0x8C, 0x60, nullptr, 0, nullptr, nullptr, 0, &dl);
  EXPECT_EQ(reply.rc, uint32_t(NO_ERROR));
  EXPECT_EQ(reply.status, 0x0100);
  EXPECT_EQ(DosDevIOCtl(h, 0x8C, 0x63, nullptr, 0, nullptr, nullptr, 0, &dl), uint32_t(ERROR_DEVICE_BASE | 0x04));
  HFILE dev = 0;
  ASSERT_EQ(DosOpen("\\DEV\\SOLST 1$", &dev, &action, 0, 0, 1, 2, nullptr), NO_ERROR);
  DosClose(dev);
  // A file handle is no device.
  m.kernel().files().writeFile("C:\\A", "");
  HFILE f = 0;
  ASSERT_EQ(DosOpen("C:\\A", &f, &action, 0, 0, 1, 0, nullptr), NO_ERROR);
  EXPECT_EQ(DosDevIOCtl(f, 0x8C, 0x60, nullptr, 0, nullptr, nullptr, 0, &dl), uint32_t(ERROR_INVALID_HANDLE));
  DosClose(f);
  DosClose(h);
}

TEST(Programs, EachHasItsCurrentDirectoryAndItsEndFreesItsMemory) {
  Machine m;
  Kernel& k = m.kernel();
  ASSERT_EQ(k.files().makeDirectories("C:\\MMOS2\\DLL"), 0u);
  ASSERT_EQ(DosSetCurrentDir("C:\\MMOS2"), NO_ERROR);
  Memory::Owner program = k.startProgram();
  char dir[64];
  ULONG length = sizeof dir;
  {
    Memory::ProgramScope scope(k.memory(), program);
    // It starts where its starter stood, then goes its own way.
    ASSERT_EQ(DosQueryCurrentDir(0, dir, &length), NO_ERROR);
    EXPECT_STREQ(dir, "MMOS2");
    ASSERT_EQ(DosSetCurrentDir("DLL"), NO_ERROR);
    length = sizeof dir;
    ASSERT_EQ(DosQueryCurrentDir(0, dir, &length), NO_ERROR);
    EXPECT_STREQ(dir, "MMOS2\\DLL");
    EXPECT_EQ(length, 10u);
    length = 4;
    EXPECT_EQ(DosQueryCurrentDir(0, dir, &length), uint32_t(ERROR_BUFFER_OVERFLOW));
    EXPECT_EQ(length, 10u);
    EXPECT_EQ(DosSetCurrentDir("C:\\NOWHERE"), uint32_t(ERROR_PATH_NOT_FOUND));
    PVOID a = nullptr, b = nullptr;
    ASSERT_EQ(DosAllocMem(&a, 100, PAG_COMMIT | PAG_READ | PAG_WRITE), NO_ERROR);
    ASSERT_EQ(DosAllocMem(&b, 5000, PAG_COMMIT | PAG_READ | PAG_WRITE), NO_ERROR);
  }
  EXPECT_EQ(k.files().currentDirectory(), "C:\\MMOS2");
  PVOID mine = nullptr;
  ASSERT_EQ(DosAllocMem(&mine, 100, PAG_COMMIT | PAG_READ | PAG_WRITE), NO_ERROR);
  const size_t before = k.memory().liveBlocks();
  k.endProgram(program);
  EXPECT_EQ(k.memory().liveBlocks(), before - 2);  // its two blocks, not the machine's
  EXPECT_NE(k.memory().at(uint32_t(uintptr_t(mine)), 100), nullptr);
  // A program that ended has the machine's directory again.
  Memory::ProgramScope scope(k.memory(), program);
  EXPECT_EQ(k.files().currentDirectory(), "C:\\MMOS2");
}

TEST(Paths, SearchPath) {
  Machine m;
  Kernel& k = m.kernel();
  ASSERT_EQ(k.files().writeFile("C:\\WORK\\Tool.dll", "here"), 0u);
  ASSERT_EQ(k.files().writeFile("C:\\MMOS2\\DLL\\TOOL.DLL", "dll"), 0u);
  ASSERT_EQ(k.files().writeFile("C:\\MMOS2\\DLL\\OTHER.DLL", "dll"), 0u);
  ASSERT_EQ(k.files().makeDirectories("C:\\MMOS2\\DLL\\SUB.DLL"), 0u);
  k.setEnv("DPATH", "C:\\NOWHERE;;C:\\MMOS2\\DLL\\");
  ASSERT_EQ(DosSetCurrentDir("C:\\WORK"), NO_ERROR);
  struct Case {
    ULONG control;
    const char* path;
    const char* name;
    APIRET rc;
    const char* found;
  } cases[] = {
      {SEARCH_CUR_DIRECTORY, "C:\\MMOS2\\DLL", "tool.DLL", NO_ERROR, "C:\\WORK\\tool.DLL"},
      {SEARCH_PATH, "C:\\MMOS2\\DLL", "tool.dll", NO_ERROR, "C:\\MMOS2\\DLL\\tool.dll"},
      {SEARCH_CUR_DIRECTORY, "C:\\MMOS2\\DLL", "other.dll", NO_ERROR, "C:\\MMOS2\\DLL\\other.dll"},
      {SEARCH_PATH, "C:\\NOWHERE;C:\\MMOS2\\DLL", "OTHER.DLL", NO_ERROR,
       "C:\\MMOS2\\DLL\\OTHER.DLL"},
      {SEARCH_ENVIRONMENT, "DPATH", "other.dll", NO_ERROR, "C:\\MMOS2\\DLL\\other.dll"},
      {SEARCH_PATH, "C:\\MMOS2\\DLL", "SUB.DLL", ERROR_FILE_NOT_FOUND, ""},  // a directory
      {SEARCH_PATH, "C:\\MMOS2", "other.dll", ERROR_FILE_NOT_FOUND, ""},
      {SEARCH_ENVIRONMENT, "NOSUCHVAR", "other.dll", ERROR_ENVVAR_NOT_FOUND, ""},
  };
  // The path is the directory's and the name as given (names are found
  // without regard to case).
  for (const Case& c : cases) {
    char result[CCHMAXPATH] = {};
    EXPECT_EQ(DosSearchPath(c.control, c.path, c.name, result, sizeof result), c.rc) << c.name;
    EXPECT_STREQ(result, c.found) << c.name;
  }
  char small[8];
  EXPECT_EQ(DosSearchPath(SEARCH_PATH, "C:\\MMOS2\\DLL", "OTHER.DLL", small, sizeof small),
            uint32_t(ERROR_BUFFER_OVERFLOW));
}

TEST(Modules, ALibraryLoadedByNameIsFoundByItsPath) {
  Machine m;
  Kernel& k = m.kernel();
  HMODULE byName = 0, found = 0;
  // From the build's folder it has no path on the machine.
  ASSERT_EQ(DosLoadModule(nullptr, 0, "VCAITEST", &byName), NO_ERROR);
  EXPECT_EQ(DosQueryModuleHandle("C:\\MMOS2\\DLL\\VCAITEST.DLL", &found),
            uint32_t(ERROR_MOD_NOT_FOUND));
  EXPECT_EQ(DosQueryModuleHandle("vcaitest", &found), NO_ERROR);
  EXPECT_EQ(found, byName);
  DosFreeModule(byName);
  // Through the library path: the file it came from is its path.
  std::string bytes;
  {
    std::ifstream in(Kernel::moduleDirectory() / "VCAITEST.so", std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_FALSE(bytes.empty());
  ASSERT_EQ(k.files().writeFile("C:\\MMOS2\\DLL\\VCAITEST.DLL", bytes), 0u);
  k.setEnv("LIBPATH", "C:\\OS2\\DLL;C:\\MMOS2\\DLL");
  ASSERT_EQ(DosLoadModule(nullptr, 0, "VCAITEST", &byName), NO_ERROR);
  EXPECT_EQ(DosQueryModuleHandle("c:\\mmos2\\dll\\vcaitest.dll", &found), NO_ERROR);
  EXPECT_EQ(found, byName);
  EXPECT_EQ(DosQueryModuleHandle("C:\\OTHER\\VCAITEST.DLL", &found), uint32_t(ERROR_MOD_NOT_FOUND));
  DosFreeModule(byName);
  // Freed, it is found no more.
  EXPECT_EQ(DosQueryModuleHandle("C:\\MMOS2\\DLL\\VCAITEST.DLL", &found),
            uint32_t(ERROR_MOD_NOT_FOUND));
}

TEST(DeviceIoctl, TheTraceKeepsEveryRequestWithItsPackets) {
  Machine m;
  m.kernel().setAutoEnter(true);
  m.drivers().load("SOLST.SYS /N=2");
  HFILE h = 0;
  ULONG action = 0;
  ASSERT_EQ(DosOpen("SOLST 2$", &h, &action, 0, 0, 1, 2, nullptr), NO_ERROR);
  const uint64_t start = m.kernel().ioctlCount();
  uint8_t input[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  ULONG dl = sizeof input;
  EXPECT_EQ(DosDevIOCtl(h, 0x8C, 0x6A, nullptr, 0, nullptr, input, sizeof input, &dl), NO_ERROR);
  EXPECT_NE(DosDevIOCtl(h, 0x8C, 0x63, nullptr, 0, nullptr, nullptr, 0, &dl), NO_ERROR);
  auto trace = m.kernel().ioctlsSince(start);
  ASSERT_EQ(trace.size(), 2u);
  EXPECT_EQ(trace[0].device, "SOLST 2$");
  EXPECT_EQ(trace[0].category, 0x8C);
  EXPECT_EQ(trace[0].function, 0x6A);
  EXPECT_EQ(trace[0].status, 0x0100);
  EXPECT_TRUE(trace[0].param.empty());
  // The data packet as the call left it: the input the driver answered.
  ASSERT_EQ(trace[0].data.size(), 4u);
  EXPECT_EQ(trace[0].data[0], input[0]);
  EXPECT_EQ(trace[1].function, 0x63);
  EXPECT_EQ(trace[1].status, 0x8104);
  EXPECT_EQ(m.kernel().ioctlsSince(start + 2).size(), 0u);
  DosClose(h);
}

}  // namespace

TEST(Memory, FreedBlocksJoinTheirNeighboursInAnyOrder) {
  // Blocks given back before, after and between their neighbours: the
  // free stretches join, so a block of most of the arena fits again, and a
  // freed block's place is the first a block of its size takes.
  Machine m;
  const ULONG flags = PAG_COMMIT | PAG_READ | PAG_WRITE;
  PVOID p[5] = {};
  for (int i = 0; i < 5; ++i) ASSERT_EQ(DosAllocMem(&p[i], (i + 1) * 4096, flags), NO_ERROR);
  // Each is given back beside no free stretch, after one, before one, or
  // between two.
  ASSERT_EQ(DosFreeMem(p[1]), NO_ERROR);
  PVOID again = nullptr;
  ASSERT_EQ(DosAllocMem(&again, 2 * 4096, flags), NO_ERROR);
  EXPECT_EQ(again, p[1]);
  for (PVOID q : {again, p[2], p[0], p[4], p[3]}) ASSERT_EQ(DosFreeMem(q), NO_ERROR);
  PVOID big = nullptr;
  ASSERT_EQ(DosAllocMem(&big, Memory::kArenaSize - (1u << 24), flags), NO_ERROR);
  EXPECT_EQ(DosFreeMem(big), NO_ERROR);
}
