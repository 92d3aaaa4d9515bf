// The runner's command line, as checks outside the project use it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/display/screen.h"
#include "host/kernel/kernel.h"
#include "host/machine/machine.h"
#include "platform/prf.h"
#include "platform/shell.h"
#include "stelo/bytes.h"

namespace {

struct Result {
  int status;
  std::string out, err;
};

std::string tempFile() {
  char name[] = "/tmp/stelo-test-XXXXXX";
  int fd = mkstemp(name);
  if (fd >= 0) close(fd);
  return name;
}

Result run(const std::string& args, const std::string& cwd = "", const std::string& env = "") {
  std::string errFile = tempFile();
  std::string cmd = (cwd.empty() ? "" : "cd " + cwd + " && ") + env +
                    std::string(STELO_BINARY_DIR) + "/tools/stelo/stelo " + args + " 2>" + errFile;
  Result r{};
  FILE* p = popen(cmd.c_str(), "r");
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  std::ifstream e(errFile);
  r.err.assign(std::istreambuf_iterator<char>(e), {});
  std::remove(errFile.c_str());
  return r;
}

std::string readAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

std::string banner() {
  std::string s = "Tolvarine Signal Devices Inc.";
  s += '\0';
  s += "\r\nZephTV - Solstrand VCA       ";
  s += '\0';
  s += "\r\nVersion 3.001C   ";
  s += '\0';
  return s;
}

TEST(SteloBoot, ConsoleBytesAndResultLines) {
  Result r = run("boot '\\STELO\\BOOT\\SOLST.SYS /N=3' 'SOLST.SYS /N=9'");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "installed SOLST 3$\nnot installed\n");
  EXPECT_EQ(r.out.substr(0, banner().size()), banner());
  EXPECT_NE(r.out.find("Initialization successful\r\n"), std::string::npos);
  EXPECT_NE(r.out.find("Device id out of range 1 - 8"), std::string::npos);
  r = run("boot --board vanta VANTA.SYS");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "installed VANTA 1$\n");
  r = run("boot --board none --keys '' SOLST.SYS");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "not installed\n");
  EXPECT_EQ(run("boot --board purple SOLST.SYS").status, 2);
  EXPECT_EQ(run("boot").status, 2);
  EXPECT_EQ(run("frobnicate").status, 2);
}

// A screenshot the runner wrote, as pels (0xRRGGBB); y counts from the
// bottom, as the platform counts it.
struct Picture {
  uint32_t width = 0, height = 0;
  std::vector<uint32_t> rgb;
  explicit Picture(const std::string& path) {
    if (!stelo::decodePng(readAll(path), rgb, width, height)) width = height = 0;
  }
  uint32_t at(int x, int y) const { return rgb[size_t(height - 1 - uint32_t(y)) * width + x]; }
  // The pels of a rectangle (left, bottom inclusive; right, top exclusive),
  // every step-th one each way.
  std::vector<uint32_t> sample(int left, int bottom, int right, int top, int step = 3) const {
    std::vector<uint32_t> out;
    for (int y = bottom; y < top; y += step)
      for (int x = left; x < right; x += step) out.push_back(at(x, y));
    return out;
  }
  std::set<uint32_t> colours(int left, int bottom, int right, int top, int step = 3) const {
    std::vector<uint32_t> pels = sample(left, bottom, right, top, step);
    return {pels.begin(), pels.end()};
  }
};

// Where the runs on a 1024 x 768 screen of 256 colours put things
// (platform coordinates): the desktop's background, the key colour the
// driver chose (index 13), the "ZephTv" icon, the Device page's video area
// in the settings notebook, and the inside of the television window's
// bevel (the window at its first place, 50, 50, 350 x 350).
constexpr uint32_t kBackground = 0x336699, kKey = 0x008080;
constexpr uint32_t kBevelDark = 0x808080, kBevelPale = 0xCCCCCC;
struct Box {
  int left, bottom, right, top;
};
constexpr Box kIcon{48, 720, 80, 752}, kPreview{68, 128, 279, 246}, kTvVideo{65, 65, 386, 346};

// The video a screenshot shows in a box: more than one colour, and no
// pel of the key colour (where the overlay should show) or of the
// background left.
void expectVideo(const Picture& p, const Box& b, const std::string& what) {
  ASSERT_EQ(p.width, 1024u) << what;
  std::set<uint32_t> c = p.colours(b.left, b.bottom, b.right, b.top, 1);
  EXPECT_GE(c.size(), 2u) << what;
  EXPECT_EQ(c.count(kKey), 0u) << what;
  EXPECT_EQ(c.count(kBackground), 0u) << what;
}

// The television window's bevel at the left of the picture: its dark side
// from the bottom of the picture to the top.
void expectLeftBevel(const Picture& p, const std::string& what) {
  for (int y = kTvVideo.bottom; y < kTvVideo.top; ++y) {
    EXPECT_EQ(p.at(56, y), kBevelPale) << what << " y " << y;
    EXPECT_EQ(p.at(62, y), kBevelDark) << what << " y " << y;
  }
}

// The scenario the README gives for the viewer, then what its steps tell a
// person to do: the first double click on the icon opens the settings,
// whose Scan finds the stations; closed, the next double click opens the
// television on the first of them, and "+" gives the next.
TEST(SteloRun, TvScenarioPlays) {
  char root[] = "/tmp/stelo-tv-XXXXXX";
  ASSERT_NE(mkdtemp(root), nullptr);
  const std::string dir = root, script = dir + "/steps.scn";
  std::ofstream(script) << readAll(std::string(STELO_SOURCE_DIR) + "/scenarios/tv.scn")
                        << "show shell\n"
                           "dblclick 64 736\n"
                           "page Channels\n"
                           "press 6040\n"
                           "idle\n"
                           "select 6110 \"C021 - (blank)\"\n"
                           "press 6130\n"
                           "shell close <WP_TV> settings\n"
                           "dblclick 64 736\n"
                           "key +\n"
                           "advance 200\n"
                           "screenshot "
                        << dir << "/tv.png\n";
  Result r = run("run --root " + dir + " " + script);
  Picture tv(dir + "/tv.png");
  EXPECT_EQ(std::system(("rm -rf " + dir).c_str()), 0);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("installed SOLST 1$"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("object <WP_TV> 131073 wpTelevision \"ZephTv\"\n  icon "), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("key + window 0x"), std::string::npos) << r.out;
  expectVideo(tv, kTvVideo, "the television");
}

TEST(SteloRun, DemoScenarioPlays) {
  // The demo writes its pictures below build/demo of the folder it runs in.
  char dir[] = "/tmp/stelo-demo-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string cwd = dir;
  ASSERT_EQ(std::system(("mkdir -p " + cwd + "/build/demo " + cwd + "/drive").c_str()), 0);
  Result r = run(std::string("run --root drive ") + STELO_SOURCE_DIR + "/scenarios/demo.scn", cwd);
  EXPECT_GT(readAll(cwd + "/build/demo/zephtv.avi").size(), 1000u);
  EXPECT_EQ(readAll(cwd + "/build/demo/still.bmp").substr(0, 2), "BM");
  EXPECT_GT(readAll(cwd + "/build/demo/tv.avi").size(), 1000u);
  const std::string shots = cwd + "/build/demo/";
  Picture desktop(shots + "desktop.png"), device(shots + "device-page.png"),
      tv23(shots + "tv-23.png"), tv26(shots + "tv-26.png"), after(shots + "tv-after.png");
  const std::string snapshot = readAll(cwd + "/drive/TMP/SHOT.BMP");
  EXPECT_EQ(std::system(("rm -rf " + cwd).c_str()), 0);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("installed SOLST 1$"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("installed VANTA 1$"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("not installed"), std::string::npos) << r.out;
  // The first run's help, then each page's Help button and Edit Details'.
  EXPECT_NE(r.out.find("tables panels 10000\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("tables panels 3600 3700 3900\n"), std::string::npos) << r.out;

  // The desktop: the background with the icon's picture on it (the
  // column of icons and their titles at the left, no window yet).
  ASSERT_EQ(desktop.width, 1024u);
  EXPECT_GE(desktop.colours(kIcon.left, kIcon.bottom, kIcon.right, kIcon.top, 1).size(), 4u);
  EXPECT_EQ(desktop.colours(160, 0, 1024, 768, 7), std::set<uint32_t>{kBackground});
  // The Device page's preview shows the station to the edges of its area.
  expectVideo(device, kPreview, "the Device page's preview");
  // The television window on 23, then 26: pictures inside the bevel, which
  // the picture never covers, and different ones.
  expectVideo(tv23, kTvVideo, "channel 23");
  expectVideo(tv26, kTvVideo, "channel 26");
  expectVideo(after, kTvVideo, "after the recording");
  expectLeftBevel(tv23, "channel 23");
  expectLeftBevel(tv26, "channel 26");
  expectLeftBevel(after, "after the recording");
  const std::vector<uint32_t> on23 = tv23.sample(kTvVideo.left, kTvVideo.bottom, kTvVideo.right,
                                                 kTvVideo.top),
                              on26 = tv26.sample(kTvVideo.left, kTvVideo.bottom, kTvVideo.right,
                                                 kTvVideo.top);
  size_t differ = 0;
  for (size_t i = 0; i < on23.size(); ++i) differ += on23[i] != on26[i];
  EXPECT_GT(differ, on23.size() / 2);
  // The snapshot saved on the drive: a bitmap file; two seconds of the
  // window's picture at 15 a second through LIVEPAK.
  EXPECT_EQ(snapshot.substr(0, 2), "BM");
  EXPECT_NE(r.out.find("record build/demo/tv.avi frames 30 key "), std::string::npos) << r.out;

  // The TV window stored its settings as it closed: the record's startup
  // channel is the one "+" chose, and that channel's entry (a 56-byte record:
  // number, title, fine frequency at 52) holds the fine tuning's 3 steps up.
  std::vector<std::string> values;
  for (size_t at = r.out.find("\nvalue "); at != std::string::npos;
       at = r.out.find("\nvalue ", at + 1)) {
    size_t hex = r.out.find(" bytes ", at) + 7;
    std::string bytes;
    EXPECT_TRUE(stelo::fromHex(r.out.substr(hex, r.out.find('\n', hex) - hex), bytes));
    values.push_back(bytes);
  }
  ASSERT_EQ(values.size(), 2u) << r.out;
  auto at = [](const std::string& b, size_t offset) {
    return reinterpret_cast<const uint8_t*>(b.data()) + offset;
  };
  EXPECT_EQ(stelo::get16(at(values[0], 0)), 26);
  ASSERT_EQ(values[1].size() % 56, 0u);
  std::vector<int> numbers;
  for (size_t entry = 0; entry < values[1].size(); entry += 56) {
    numbers.push_back(stelo::get16(at(values[1], entry)));
    if (numbers.back() == 26) {
      EXPECT_EQ(stelo::get32(at(values[1], entry + 52)), 51128u);
    }
  }
  // The channels the Scan found, less the new object's own channel 21.
  EXPECT_EQ(numbers, (std::vector<int>{23, 26, 30, 37, 40, 43})) << r.out;
}

TEST(SteloRun, ErrorsNameTheLine) {
  std::string path = tempFile();
  std::ofstream(path) << "# comment\nmachine board=vanta\nfly away\n";
  Result r = run("run " + path);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("error 3: unknown command fly"), std::string::npos) << r.out;
  std::remove(path.c_str());
}

}  // namespace

namespace {

TEST(SteloRun, CaptureStreamAndRecord) {
  std::string dir = tempFile();
  std::remove(dir.c_str());
  std::string script = dir + ".scn";
  std::ofstream(script) << "machine board=solstrand\n"
                           "install\n"
                           "boot \\STELO\\BOOT\\SOLST.SYS\n"
                           "open SOLST 1$\n"
                           "capture 0 0 64 48 "
                        << dir
                        << ".bmp\n"
                           "stream start 15 4\n"
                           "stream run 200\n"
                           "stream stop\n"
                           "record "
                        << dir
                        << ".avi 1 size=160x120\n"
                           "record "
                        << dir
                        << "-fp.avi 1 coder=framepak quality=5000 size=160x120\n"
                           "record "
                        << dir << "-bad.avi 1 size=0x5\n";
  Result r = run("run " + script);
  EXPECT_EQ(r.status, 1) << r.out;  // the last line is refused
  EXPECT_NE(r.out.find("status 0x0100 bytes 6144"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("frame 0 time"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("frames 15 key 1 missed 0"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("error 11: usage: record"), std::string::npos) << r.out;
  std::string bmp = readAll(dir + ".bmp");
  ASSERT_GT(bmp.size(), 54u);
  EXPECT_EQ(bmp.substr(0, 2), "BM");
  EXPECT_EQ(bmp.size(), 54u + 64 * 3 * 48);
  for (const char* suffix : {".avi", "-fp.avi"}) {
    std::string avi = readAll(dir + suffix);
    ASSERT_GT(avi.size(), 12u) << suffix;
    EXPECT_EQ(avi.substr(0, 4), "RIFF");
    EXPECT_EQ(avi.substr(8, 4), "AVI ");
    std::remove((dir + suffix).c_str());
  }
  std::remove((dir + ".bmp").c_str());
  std::remove(script.c_str());
}

}  // namespace

namespace {

TEST(SteloRun, BoardVerbs) {
  std::string script = tempFile();
  std::ofstream(script) << "machine board=solstrand stations=62325\n"
                           "boot SOLST.SYS\n"
                           "open SOLST 1$\n"
                           "show bus\n"
                           "show decoder\n"
                           "registers decoder\n"
                           "ioctl 1 0x8C 0x69 data=010000000C000000000000000000000075F30000\n"
                           "show bus\n"
                           "ioctl 1 0x8C 0x68\n"
                           "ioctl 1 0x8C 0x69 data=010000000C00000000000000000000001DEA0000\n"
                           "ioctl 1 0x8C 0x68\n"
                           "show ports\n"
                           "show ports\n"
                           "show console\n";
  Result r = run("run " + script);
  std::remove(script.c_str());
  EXPECT_EQ(r.status, 0) << r.out;
  // The first open tuned the start-up frequency: the tuner's four bytes.
  EXPECT_NE(r.out.find("start C0\nwrite 27 E2 8E 30\nstop\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("05=54 05=AA"), std::string::npos);  // the decoder probe, in order
  EXPECT_NE(r.out.find("00: 50 00 00 C0"), std::string::npos)
      << r.out;  // the register file's first row
  // Only the listed station carries a signal.
  size_t first = r.out.find("status 0x810A"), second = r.out.find("status 0x810B");
  EXPECT_NE(first, std::string::npos) << r.out;
  EXPECT_NE(second, std::string::npos) << r.out;
  EXPECT_LT(first, second);
  // Port accesses since the last show, then none.
  size_t ports = r.out.find("out 0x51C");
  EXPECT_NE(ports, std::string::npos);
  EXPECT_EQ(run("run /dev/null").status, 0);
  std::string bad = tempFile();
  std::ofstream(bad) << "machine stations=12x\n";
  EXPECT_EQ(run("run " + bad).status, 1);
  std::remove(bad.c_str());
}

}  // namespace

namespace {

// Every scenario error is printed once, as "error LINE: TEXT", and play stops there.
TEST(SteloRun, EachErrorOnceWithItsLine) {
  struct Case {
    const char* script;
    const char* error;
  } cases[] = {
      {"boot SOLST.SYS\nopen SOLST 1$\nioctl 7 0x8C 0x68\n", "error 3: no open device 7"},
      {"boot SOLST.SYS\nopen SOLST 1$\nclose 2\n", "error 3: no open device 2"},
      {"close one\n", "error 1: usage: close N"},
      {"boot SOLST.SYS\nopen SOLST 1$\nioctl 1 0x8C\n",
       "error 3: usage: ioctl N CATEGORY FUNCTION [param=HEX] [data=HEX]"},
      {"boot SOLST.SYS\nopen SOLST 1$\nioctl 1 0x8C 0x100\n",
       "error 3: usage: ioctl N CATEGORY FUNCTION [param=HEX] [data=HEX]"},
      {"boot SOLST.SYS\nopen SOLST 1$\nioctl 1 0x8C 0x68 data=XY\n", "error 3: bad packet data=XY"},
      {"machine board=purple\n", "error 1: unknown board purple"},
      {"boot SOLST.SYS\nmachine board=vanta\n", "error 2: machine must come before the first boot"},
      {"show nothing\n",
       "error 1: usage: show "
       "ports|bus|console|vp|decoder|mci|ioctl|controls|boxes|help|shell|beeps"},
      {"shell open <WP_NONE>\n", "error 1: no object <WP_NONE>"},
      {"shell open <WP_TV> sideways\n",
       "error 1: usage: shell open|close OBJECTID [default|settings|NUMBER] | settings OBJECTID | "
       "menu OBJECTID | select OBJECTID ITEM | destroy OBJECTID | trace N"},
      {"shell trace\n",
       "error 1: usage: shell open|close OBJECTID [default|settings|NUMBER] | settings OBJECTID | "
       "menu OBJECTID | select OBJECTID ITEM | destroy OBJECTID | trace N"},
      {"stream run 5\n", "error 1: stream not started"},
      {"stream\n", "error 1: usage: stream start RATE BUFFERS | run MS | stop | save DIR"},
      {"capture 0 0 8 8 x.bmp\n", "error 1: capture needs an open device"},
      {"record x.avi 1\n", "error 1: record needs an installed driver"},
      {"boot SOLST.SYS\nrecord x.avi 1 window=keep\n",
       "error 2: record window=keep: the digital-video device shows no video window"},
      {"\n# fine\nadvance soon\nadvance 1\n", "error 3: usage: advance MS"},
  };
  for (const Case& c : cases) {
    std::string path = tempFile();
    std::ofstream(path) << c.script;
    Result r = run("run " + path);
    std::remove(path.c_str());
    EXPECT_EQ(r.status, 1) << c.script;
    // The error is the last line, and its text appears nowhere else.
    std::string last = std::string(c.error) + "\n";
    ASSERT_GE(r.out.size(), last.size()) << c.script;
    EXPECT_EQ(r.out.substr(r.out.size() - last.size()), last) << c.script << r.out;
    std::string text = std::string(c.error).substr(std::string(c.error).find(": ") + 2);
    EXPECT_EQ(r.out.find(text), r.out.rfind(text)) << c.script << r.out;
  }
}

// The README's table of verbs is the one the runner knows.
TEST(SteloVerbs, TheReadmeTableIsTheRunnersVerbTable) {
  Result r = run("verbs");
  ASSERT_EQ(r.status, 0) << r.err;
  std::ifstream readme(std::string(STELO_SOURCE_DIR) + "/README.md");
  std::string line, table;
  bool in = false;
  while (std::getline(readme, line)) {
    if (line == "| command | result |") in = true;
    if (in && (line.empty() || line[0] != '|')) break;
    if (in) table += line + "\n";
  }
  EXPECT_EQ(table, r.out) << "README.md's verb table differs from the runner's; "
                             "`stelo verbs` writes the table to put there";
  for (const char* verb : {"machine", "ioctl", "install", "record"})
    EXPECT_NE(r.out.find(std::string("| `") + verb), std::string::npos) << verb;
}

// stelo profile and stelo shell read the stores of a drive that a machine left.
TEST(SteloStores, ProfileDumpAndShellList) {
  char dir[] = "/tmp/stelo-stores-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string root = dir;
  HOBJECT tv = 0;
  {
    stelo::MachineConfig config;
    config.root = root;
    config.board = stelo::BoardModel::None;
    stelo::Machine m(config);
    m.kernel().files().makeDirectories("C:\\MMOS2");
    HINI ini = PrfOpenProfile(0, "C:\\MMOS2\\RUMO.INI");
    PrfWriteProfileString(ini, "STPM_SettingsPage:12", "VantaPage", "VANTANB,InsertPage");
    PrfWriteProfileData(ini, "wpTelevision", "TV131073", "\x00\x10\xab", 3);
    PrfCloseProfile(ini);
    WinRegisterObjectClass("wpTelevision", "C:\\MMOS2\\DLL\\NIVO.DLL");
    tv = WinCreateObject("wpTelevision", "ZephTv", "OBJECTID=<WP_TV>", "<WP_DESKTOP>", 0);
    ASSERT_NE(tv, 0u);
    std::ofstream(m.root() / "MMOS2" / "BAD.INI") << "[App]\nKey=garbage\n";
  }
  Result r = run("profile dump --root " + root + " 'c:\\mmos2\\rumo.ini'");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "STPM_SettingsPage:12 VantaPage VANTANB,InsertPage\n"
            "wpTelevision TV131073 0010AB\n");
  r = run("profile dump --root " + root + " 'C:\\MMOS2\\BAD.INI'");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "stelo: profile C:\\MMOS2\\BAD.INI: malformed profile: not a profile (bad magic)\n");
  r = run("profile dump --root " + root + " 'C:\\NONE.INI'");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "stelo: profile C:\\NONE.INI: no such file\n");
  EXPECT_EQ(run("profile list").status, 2);
  r = run("shell list --root " + root);
  EXPECT_EQ(r.status, 0) << r.err;
  std::string listed = "class wpTelevision C:\\MMOS2\\DLL\\NIVO.DLL\n";
  listed += "object " + std::to_string(tv) + " wpTelevision \"ZephTv\" <WP_TV> <WP_DESKTOP>\n";
  EXPECT_EQ(r.out, listed);
  EXPECT_EQ(run("shell list --root").status, 2);
  EXPECT_EQ(std::system(("rm -rf " + root).c_str()), 0);
}

}  // namespace

namespace {

TEST(SteloRun, MultimediaVerbs) {
  char dir[] = "/tmp/stelo-mci-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string root = dir, script = root + "/mci.scn";
  std::ofstream(script) << "machine board=solstrand stations=59925\n"
                           "install\n"
                           "boot SOLST.SYS\n"
                           "mciconfig\n"
                           "mci open digitalvideo02 alias tv1 shareable wait\n"
                           "mci settuner tv1 tv channel 37 region UK       wait\n"
                           "mci status tv1 valid signal wait\n"
                           "mci status tv1 tuner frequency wait\n"
                           "mci acquire tv1 notify\n"
                           "mci open digitalvideo01 alias tv2 shareable wait\n"
                           "show mci\n"
                           "mciconfig Digitalvideo05 ZANDIGVIDSOL SOLST 4$\n"
                           "mciconfig\n"
                           "mci open digitalvideo05 alias x1 wait\n"
                           "show mci\n"
                           "fault mci.settuner\n"
                           "mci settuner tv1 tv channel 38 region UK wait\n"
                           "fault list\n"
                           "profile write C:\\STELO\\USER.INI wpTelevision TV1 0A0B0C\n"
                           "profile write C:\\NOWHERE\\USER.INI wpTelevision TV1 0A\n"
                           "profile read C:\\STELO\\USER.INI wpTelevision TV1\n"
                           "profile read C:\\STELO\\USER.INI wpTelevision TV2\n"
                           "mci\n";
  Result r = run("run --root " + root + " " + script);
  EXPECT_EQ(r.status, 1) << r.out;  // the last line is refused
  auto has = [&](const std::string& text) { return r.out.find(text) != std::string::npos; };
  EXPECT_TRUE(
      has("Digitalvideo01 DIGITALVIDEO\nDigitalvideo02 ZANDIGVIDSOL SOLST 1$\nrc 0 \"1\"\n"))
      << r.out;
  EXPECT_TRUE(has("rc 0 \"\"\nrc 0 \"TRUE\"\nrc 0 \"59925\"\nrc 0 \"\"\nrc 5387 \"\"\n")) << r.out;
  EXPECT_TRUE(has("mciSendString \"status tv1 valid signal wait\" rc 0 \"TRUE\"\n")) << r.out;
  EXPECT_TRUE(has("mciSendString \"acquire tv1 notify\" rc 0 \"\" notify ")) << r.out;
  EXPECT_TRUE(has("added Digitalvideo05 ZANDIGVIDSOL SOLST 4$\n")) << r.out;
  EXPECT_TRUE(has("Digitalvideo05 ZANDIGVIDSOL SOLST 4$\nDigitalvideo02 ZANDIGVIDSOL SOLST 1$\n"))
      << r.out;
  // The second show lists only what came after the first.
  size_t second = r.out.rfind("mciSendString \"open digitalvideo05 alias x1 wait\" rc 5387 \"\"\n");
  EXPECT_NE(second, std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("mciSendString \"settuner", second), std::string::npos) << r.out;
  EXPECT_TRUE(has("fault mci.settuner call 1 code 0x1514\nrc 5396 \"\"\n")) << r.out;
  EXPECT_TRUE(has("\nmci.sysinfo 0x1514 ")) << r.out;
  EXPECT_TRUE(has("written 3 bytes\n")) << r.out;
  EXPECT_TRUE(has("error 4355\n")) << r.out;
  EXPECT_TRUE(has("error 4355\nvalue 3 bytes 0A0B0C\nno value\n")) << r.out;
  EXPECT_TRUE(has("usage: mci TEXT")) << r.out;
  r = run("profile dump --root " + root + " 'C:\\STELO\\USER.INI'");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "wpTelevision TV1 0A0B0C\n");
  EXPECT_EQ(std::system(("rm -rf " + root).c_str()), 0);
}

// The fault verb: a named service fails at the chosen call; a name no
// service honours and a rule that never fired are errors of their line.
TEST(SteloRun, FaultsOnDemand) {
  const std::string boot = "machine board=solstrand\nboot SOLST.SYS\n";
  struct Case {
    std::string script;
    int status;
    std::vector<std::string> lines;  // in this order in the output
  } cases[] = {
      {boot + "fault kernel.DosOpen 1 0x20\nopen SOLST 1$\nopen SOLST 1$\n",
       0,
       {"fault kernel.DosOpen call 1 code 32\n", "error 32\n", "handle 1\n"}},
      {boot + "open SOLST 1$\nfault kernel.DosDevIOCtl 2\nioctl 1 0x8C 0x68\nioctl 1 0x8C 0x68\n",
       0,
       {"fault kernel.DosDevIOCtl call 2 code 87\n", "status 0x", "error 87\n"}},
      {"fault list\n" + boot, 0, {"kernel.DosOpen 5 DosOpen answers", "installed SOLST 1$\n"}},
      {boot + "fault kernel.DosOpne\n",
       1,
       {"error 3: unknown fault kernel.DosOpne (`fault list` names them)\n"}},
      {boot + "fault kernel.DosOpen 0\n", 1, {"error 3: usage: fault NAME [AT] [CODE] | list\n"}},
      {boot + "fault kernel.DosOpen 2\nopen SOLST 1$\n",
       1,
       {"handle 1\n",
        "error 3: fault kernel.DosOpen never fired: the service was called once after this "
        "line, not 2\n"}},
      {boot + "fault win.WinMessageBox\npoweroff\nmachine board=vanta\n",
       1,
       {"power off\n",
        "error 3: fault win.WinMessageBox never fired: the service was called 0 times after "
        "this line, not 1\n"}},
  };
  for (const Case& c : cases) {
    std::string path = tempFile();
    std::ofstream(path) << c.script;
    Result r = run("run " + path);
    std::remove(path.c_str());
    EXPECT_EQ(r.status, c.status) << c.script << r.out;
    size_t at = 0;
    for (const std::string& line : c.lines) {
      size_t found = r.out.find(line, at);
      EXPECT_NE(found, std::string::npos) << c.script << "\nwants: " << line << "\n" << r.out;
      if (found != std::string::npos) at = found + line.size();
    }
    EXPECT_EQ(r.err, "") << c.script;
  }
}

}  // namespace

namespace {

TEST(SteloRun, ScreenVerbs) {
  std::string shot = tempFile() + ".png";
  std::string script = tempFile();
  std::ofstream(script) << "machine display=320x240x256 stations=62325\n"
                           "boot SOLST.SYS\n"
                           "open SOLST 1$\n"
                           "pixel 50 190\n"
                        << ("screenshot " + shot + " 10 10 4 2\n")
                        << "ioctl 1 0x8C 0x69 data=010000000C000000000000000000000075F30000\n"
                           "ioctl 1 0x8C 0x81 data=0000\n"
                           "pixel 50 190\n"
                        << ("screenshot " + shot + " 300 200 100 100\n") << "pixel 320 0\n";
  Result r = run("run " + script);
  std::remove(script.c_str());
  EXPECT_EQ(r.status, 1) << r.out;  // the last pel lies off the screen
  // The desktop's background before the key is switched off: the desktop
  // holds no key colour.
  EXPECT_NE(r.out.find("pixel 50 190 336699\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("screenshot 4 2 crc32=C6507001\n"), std::string::npos) << r.out;
  // With the key off the driver's start-up window (100 x 100 at the top
  // left) shows the station.
  EXPECT_EQ(r.out.find("pixel 50 190 336699\n"), r.out.rfind("pixel 50 190 336699\n")) << r.out;
  EXPECT_NE(r.out.find("screenshot 20 40 crc32="), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("error 10: pixel: 320 0 lies off the screen"), std::string::npos) << r.out;
  std::string png = readAll(shot);
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  std::remove(shot.c_str());
  std::string bad = tempFile();
  std::ofstream(bad) << "machine display=320x240x100\n";
  EXPECT_EQ(run("run " + bad).status, 1);
  std::remove(bad.c_str());
}

}  // namespace

namespace {

// An X server of its own for the viewer, on a display it picks itself and
// reports once it takes clients.
struct Xserver {
  pid_t pid = -1;
  std::string display;
  explicit Xserver(const char* screen = "640x480x24") {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid = fork();
    if (pid == 0) {
      close(fds[0]);
      std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') display += c;
    close(fds[0]);
  }
  ~Xserver() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
};

TEST(SteloDesktop, TheViewersScreenshotIsTheHeadlessOne) {
  Xserver x;
  ASSERT_FALSE(x.display.empty()) << "Xvfb did not start";
  std::string base = tempFile();
  // The desktop with the station over the driver's start-up window (the
  // key off) and a window of the shell: frame, title bar, frame controls,
  // notebook, page and its controls.
  std::string scenario =
      "machine display=640x480x256 stations=62325\n"
      "install\n"
      "boot \\STELO\\BOOT\\SOLST.SYS /N=1\n"
      "open SOLST 1$\n"
      "ioctl 1 0x8C 0x69 data=010000000C000000000000000000000075F30000\n"
      "ioctl 1 0x8C 0x81 data=0000\n"
      "shell open <WP_TV> settings\n";
  std::ofstream(base + ".scn") << scenario;
  std::ofstream(base + "-run.scn")
      << scenario << "advance 500\nscreenshot " << base << "-run.png\n";
  // Each run installs on a drive of its own.
  char viewRoot[] = "/tmp/stelo-view-XXXXXX", runRoot[] = "/tmp/stelo-run-XXXXXX";
  ASSERT_NE(mkdtemp(viewRoot), nullptr);
  ASSERT_NE(mkdtemp(runRoot), nullptr);
  // The display libraries keep a little memory to the end; the leak check
  // is the headless run's.
  Result viewer =
      run("desktop --root " + std::string(viewRoot) + " --until 500 --screenshot " + base +
              "-view.png " + base + ".scn",
          "", "DISPLAY=:" + x.display + " SDL_VIDEODRIVER=x11 ASAN_OPTIONS=detect_leaks=0 ");
  EXPECT_EQ(viewer.status, 0) << viewer.out << viewer.err;
  Result headless = run("run --root " + std::string(runRoot) + " " + base + "-run.scn");
  EXPECT_EQ(headless.status, 0) << headless.out;
  std::string a = readAll(base + "-view.png"), b = readAll(base + "-run.png");
  EXPECT_GT(a.size(), 100u);
  EXPECT_TRUE(a == b) << "the viewer's screenshot differs from the headless one";
  for (const char* suffix : {".scn", "-run.scn", "-view.png", "-run.png", ""})
    std::remove((base + suffix).c_str());
  EXPECT_EQ(std::system(("rm -rf " + std::string(viewRoot) + " " + runRoot).c_str()), 0);
  EXPECT_EQ(run("desktop --screenshot x.png").status, 2);  // a screenshot needs --until
}

// A person at the viewer: the settings done (as the README's first run
// does them), a double click on the "ZephTv" icon opens the television
// and "+" changes the channel; the viewer's screenshot shows the picture of
// the next channel in the television window.
TEST(SteloDesktop, ADoubleClickAndPlusShowTheNextChannel) {
  Xserver x("1024x768x24");
  ASSERT_FALSE(x.display.empty()) << "Xvfb did not start";
  ASSERT_EQ(std::system("command -v xdotool >/dev/null"), 0)
      << "xdotool is missing (scripts/deps installs it)";
  char dir[] = "/tmp/stelo-user-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string root = dir, settings =
                                    "shell open <WP_TV>\n"
                                    "page Channels\n"
                                    "press 6040\n"
                                    "idle\n"
                                    "select 6110 \"C021 - (blank)\"\n"
                                    "press 6130\n"
                                    "shell close <WP_TV> settings\n";
  std::string tv = readAll(std::string(STELO_SOURCE_DIR) + "/scenarios/tv.scn");
  // A clip's picture depends on the moment, which the viewer (the wall
  // clock) and the runner (the virtual clock) reach differently: compared
  // here are the board's built-in pictures.
  for (size_t at = tv.find(" clips="); at != std::string::npos; at = tv.find(" clips="))
    tv.erase(at, tv.find_first_of(" \n", at + 1) - at);
  std::ofstream(root + "/view.scn") << tv << settings;
  // The same by the runner's verbs, for the picture channel 26 gives.
  std::ofstream(root + "/run.scn")
      << tv << settings << "dblclick 64 736\nkey +\nadvance 500\nscreenshot " << root
      << "/run.png\n";
  ASSERT_EQ(std::system(("mkdir -p " + root + "/view " + root + "/run").c_str()), 0);
  // xdotool waits for the viewer's window to show, then double-clicks the
  // icon (at 64, 32 from the top left) and types "+"; the viewer ends
  // 3 seconds after the scenario, long after that.
  const std::string display = "DISPLAY=:" + x.display + " ";
  const std::string user = display +
                           "timeout 60 xdotool search --sync --onlyvisible --name 'stelo desktop' "
                           "mousemove --window %1 --sync 64 32 click --repeat 2 --delay 20 1 "
                           "key plus >" +
                           root + "/xdotool.txt 2>&1 &";
  ASSERT_EQ(std::system(user.c_str()), 0);
  Result viewer = run("desktop --root " + root + "/view --until 3000 --screenshot " + root +
                          "/view.png " + root + "/view.scn",
                      "", display + "SDL_VIDEODRIVER=x11 ASAN_OPTIONS=detect_leaks=0 ");
  Result headless = run("run --root " + root + "/run " + root + "/run.scn");
  Picture seen(root + "/view.png"), wanted(root + "/run.png");
  const std::string xdotool = readAll(root + "/xdotool.txt");
  EXPECT_EQ(std::system(("rm -rf " + root).c_str()), 0);
  EXPECT_EQ(viewer.status, 0) << viewer.out << viewer.err;
  EXPECT_EQ(headless.status, 0) << headless.out;
  EXPECT_EQ(xdotool, "");
  expectVideo(seen, kTvVideo, "the viewer");
  expectVideo(wanted, kTvVideo, "the runner");
  // Channel 26's picture, as the runner shows it.
  EXPECT_EQ(seen.sample(kTvVideo.left, kTvVideo.bottom, kTvVideo.right, kTvVideo.top),
            wanted.sample(kTvVideo.left, kTvVideo.bottom, kTvVideo.right, kTvVideo.top));
}

}  // namespace

namespace {

// The desktop shell's verbs on an installed machine: the TV object's popup
// menu, an item of it, its state and trace lines; destroyed on the next
// machine over the same drive, it takes its stored settings with it.
TEST(SteloRun, ShellVerbs) {
  char dir[] = "/tmp/stelo-shell-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string root = dir, script = root + "/shell.scn";
  std::ofstream(script) << "machine board=solstrand\n"
                           "install\n"
                           "shell trace 1\n"
                           "shell menu <WP_TV>\n"
                           "shell select <WP_TV> 25861\n"
                           "show shell\n"
                           "setup close\n"
                           "shell open <WP_TV> 25858\n"
                           "dblclick 64 736\n"
                           "click 64 736 2\n"
                           "show shell\n"
                           "shell trace 0\n"
                           "shell open <WP_TV> settings\n"
                           "show shell\n"
                           "shell close <WP_TV> settings\n"
                           "show shell\n"
                           "profile write C:\\STELO\\USER.INI wpTelevision TV131073 0A0B\n"
                           "profile write C:\\STELO\\USER.INI wpTelevision TV131073Chan 0C\n";
  Result r = run("run --root " + root + " " + script);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  auto has = [&](const std::string& text) { return r.out.find(text) != std::string::npos; };
  EXPECT_TRUE(
      has("trace 1\n"
          "item 1 \"~Open\"\n"
          "  item 25861 \"~Multimedia Setup\"\n"
          "  item 25857 \"~Television\"\n"
          "  item 112 \"~Settings\"\n"
          "item 113 \"~Help\"\n"
          "item 114 \"~Delete\"\n"
          "selected <WP_TV> 25861 handled\n"))
      << r.out;
  // The setup item opened the multimedia setup object, whose view is the
  // setup program's frame; the script closes it.
  EXPECT_TRUE(has("object <RUMO2_SETUP> 131074 MMSetup \"Multimedia Setup\"\n  icon ")) << r.out;
  EXPECT_TRUE(has("\nsetup closed\nopened <WP_TV> view 25858 frame 0\n")) << r.out;
  // A double click on the icon views the object, button 2 asks for its popup.
  EXPECT_TRUE(has("dblclick 64 736 window 0x")) << r.out;
  EXPECT_TRUE(has("WPDesktop id 0\nclick 64 736 window 0x")) << r.out;
  EXPECT_TRUE(has("WPDesktop id 0\nobject <WP_TV> 131073 wpTelevision \"ZephTv\"\n  icon "))
      << r.out;
  auto count = [&](const std::string& text) {
    size_t n = 0;
    for (size_t at = r.out.find(text); at != std::string::npos; at = r.out.find(text, at + 1)) ++n;
    return n;
  };
  // The setup item, the television view and the double click; with no
  // settings stored, the view and the double click open the settings.
  EXPECT_EQ(count(":\\tIn wpTelevision:wpViewObject \\n"), 5u) << r.out;
  EXPECT_EQ(count(":\\tIn wpTelevision:wpFilterPopupMenu \\n"), 3u) << r.out;
  EXPECT_TRUE(has(" at 48 720 80 752\n")) << r.out;
  EXPECT_TRUE(has("trace \"NIVO\": ")) << r.out;
  EXPECT_TRUE(has(":\\tIn wpTelevision:wpMenuItemSelected \\n\n")) << r.out;
  EXPECT_TRUE(has(":\\tIn M_wpTelevision:nivo_wpclsQueryIconData \\n\n")) << r.out;
  // The settings notebook: its frame is a view of the object, with the
  // General page, then the TV class's Channels (loaded when first turned
  // to) and Device pages; level 0: the second show has no trace lines.
  size_t settings = r.out.find("opened <WP_TV> view 2 frame ");
  ASSERT_NE(settings, std::string::npos) << r.out;
  std::string frame = r.out.substr(settings + 28, r.out.find('\n', settings) - settings - 28);
  EXPECT_NE(frame, "0");
  EXPECT_TRUE(has("  view frame " + frame + " \"ZephTv - Settings\"\n  page ")) << r.out;
  EXPECT_TRUE(has(" \"General\"\n  page 65538 window 0 \"Channels\"\n  page ")) << r.out;
  EXPECT_TRUE(has(" \"Device\"\n  use type 5 view 2 frame " + frame + " state 1\n")) << r.out;
  EXPECT_EQ(r.out.find("trace ", settings), std::string::npos) << r.out;
  // Closed, the view leaves the use list.
  size_t closed = r.out.find("closed <WP_TV> view 2 frame " + frame + "\n");
  ASSERT_NE(closed, std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("use type", closed), std::string::npos) << r.out;
  r = run("profile dump --root " + root + " 'C:\\STELO\\USER.INI'");
  EXPECT_EQ(r.out, "wpTelevision TV131073 0A0B\nwpTelevision TV131073Chan 0C\n") << r.err;
  // The next machine: the keys were kept; destroyed, they go.
  std::ofstream(script) << "shell destroy <WP_TV>\n"
                           "shell select <WP_TV> 113\n";
  r = run("run --root " + root + " " + script);
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(has("destroyed <WP_TV> 131073\nerror 2: no object <WP_TV>\n")) << r.out;
  r = run("profile dump --root " + root + " 'C:\\STELO\\USER.INI'");
  EXPECT_EQ(r.out, "");
  // An item the popup does not offer cannot be chosen.
  std::ofstream(script) << "machine board=none\n"
                           "install\n"
                           "shell select <WP_TV> 116\n";
  r = run("run --root " + root + " " + script);
  EXPECT_TRUE(has("error 3: the popup menu of <WP_TV> has no item 116\n")) << r.out;
  EXPECT_EQ(std::system(("rm -rf " + root).c_str()), 0);
}

}  // namespace

namespace {

// A line of blanks alone (a form feed, a vertical tab, carriage returns) is
// an empty line, and any blank separates words, as the word splitter has it.
TEST(SteloRun, LinesOfBlanksAloneAreEmpty) {
  struct Case {
    const char* script;
    const char* out;
  } cases[] = {
      {"\f\n", ""},
      {"\v\n", ""},
      {"\r\r\n", ""},
      {" \f\t\v \r\n", ""},
      {"\f# a comment after a form feed\n", ""},
      {"\f\nadvance\f5\v\r\n", "time 5 ms\n"},
      {"\vadvance 7\f\f\n\r\n", "time 7 ms\n"},
  };
  for (const Case& c : cases) {
    std::string path = tempFile();
    std::ofstream(path) << c.script;
    Result r = run("run " + path);
    std::remove(path.c_str());
    EXPECT_EQ(r.status, 0) << testing::PrintToString(c.script) << r.out << r.err;
    EXPECT_EQ(r.out, c.out) << testing::PrintToString(c.script);
  }
}

// The clock moves at most an hour a line; a number past that, or past what
// 64 bits hold, is refused before anything moves.
TEST(SteloRun, AdvanceAndStreamRunMoveAtMostAnHourALine) {
  struct Case {
    const char* script;
    const char* last;  // the output's last line
  } cases[] = {
      {"advance 3600000\n", "time 3600000 ms"},
      {"advance 0x36EE80\nadvance 1\n", "time 3600001 ms"},
      {"advance 3600001\n", "error 1: at most 3600000 ms at a time"},
      {"advance 0x36EE81\n", "error 1: at most 3600000 ms at a time"},
      {"advance 1000000000000\n", "error 1: at most 3600000 ms at a time"},
      {"advance 18446744073709551615\n", "error 1: at most 3600000 ms at a time"},
      {"advance 18446744073709551616\n", "error 1: at most 3600000 ms at a time"},
      {"advance 0x10000000000000000\n", "error 1: at most 3600000 ms at a time"},
      {"advance -1\n", "error 1: usage: advance MS"},
      {"advance 5ms\n", "error 1: usage: advance MS"},
      {"machine board=solstrand\ninstall\nboot \\STELO\\BOOT\\SOLST.SYS\nstream start 15 4\n"
       "stream run 3600001\n",
       "error 5: at most 3600000 ms at a time"},
      {"machine board=solstrand\ninstall\nboot \\STELO\\BOOT\\SOLST.SYS\nstream start 15 4\n"
       "stream run 99999999999999999999\n",
       "error 5: at most 3600000 ms at a time"},
  };
  for (const Case& c : cases) {
    std::string path = tempFile();
    std::ofstream(path) << c.script;
    Result r = run("run " + path);
    std::remove(path.c_str());
    EXPECT_EQ(r.status, std::string(c.last).rfind("error", 0) == 0 ? 1 : 0) << c.script << r.out;
    std::string last = std::string(c.last) + "\n";
    ASSERT_GE(r.out.size(), last.size()) << c.script;
    EXPECT_EQ(r.out.substr(r.out.size() - last.size()), last) << c.script << r.out;
    // Nothing printed a time the clock did not reach.
    EXPECT_EQ(r.out.find("time 3600001 ms"), std::string(c.last) == "time 3600001 ms"
                                                 ? r.out.size() - last.size()
                                                 : std::string::npos)
        << c.script << r.out;
  }
}

TEST(SteloRun, ADirectoryIsNoScenario) {
  char dir[] = "/tmp/stelo-dir-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  for (const char* command : {"run ", "desktop --until 1 "}) {
    Result r = run(command + std::string(dir));
    EXPECT_EQ(r.status, 2) << command;
    EXPECT_EQ(r.err, "stelo: " + std::string(dir) + " is a directory, not a scenario\n") << command;
    EXPECT_EQ(r.out, "") << command;
  }
  rmdir(dir);
}

// A stream keeps only the frames `stream save` writes, the latest 100,
// however long it runs; they keep their numbers.
TEST(SteloRun, AStreamKeepsOnlyTheFramesItSaves) {
  char dir[] = "/tmp/stelo-save-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string script = std::string(dir) + ".scn";
  std::ofstream(script) << "machine board=solstrand\n"
                           "install\n"
                           "boot \\STELO\\BOOT\\SOLST.SYS\n"
                           "stream start 30 4\n"
                           "stream run 3000\n"
                           "advance 40\n"
                           "stream run 7000\n"
                           "stream save "
                        << dir << "\n";
  Result r = run("run " + script);
  std::remove(script.c_str());
  ASSERT_EQ(r.status, 0) << r.out;
  // Every filled frame was reported, numbered on across the runs.
  size_t frames = 0;
  for (size_t at = r.out.find("\nframe "); at != std::string::npos;
       at = r.out.find("\nframe ", at + 1))
    ++frames;
  ASSERT_GT(frames, 200u) << r.out;
  EXPECT_NE(r.out.find("frame " + std::to_string(frames - 1) + " time"), std::string::npos);
  EXPECT_NE(r.out.find("saved 100 frames\n"), std::string::npos) << r.out;
  for (size_t n : {frames - 100, frames - 1})
    EXPECT_GT(readAll(std::string(dir) + "/" + std::to_string(n) + ".y422").size(), 1000u) << n;
  EXPECT_EQ(readAll(std::string(dir) + "/" + std::to_string(frames - 101) + ".y422"), "");
  EXPECT_EQ(std::system(("rm -rf " + std::string(dir)).c_str()), 0);
}

TEST(SteloRun, TheTvSettingsPagesAnswerThePlayersVerbs) {
  std::string script = tempFile();
  std::ofstream(script) << "machine board=solstrand\n"
                           "install\n"
                           "boot \\STELO\\BOOT\\SOLST.SYS /N=1\n"
                           "shell settings <WP_TV>\n"
                           "show controls\n"
                           "page Channels\n"
                           "show controls\n"
                           "show mci\n"
                           "press 6040\n"
                           "idle\n"
                           "show controls\n"
                           "show mci\n"
                           "page 1\n"
                           "page \"Nowhere\"\n";
  Result r = run("run " + script);
  std::remove(script.c_str());
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  // In this order.
  const std::vector<std::string> wanted = {
      "opened <WP_TV> view 2 frame ",
      "7102 #ComboBox \"DIGITALVIDEO02\" enabled items \"digitalvideo02 \"\n",
      "7107 #SpinButton \"2\" enabled\n",
      "page 2 \"Channels\" id 65538\n",
      "6110 #ListBox \"\" enabled items \"C021 - (blank)\"\n",
      "mciSendString \"settuner st131073 region UK       wait\" rc 0 \"\"\n",
      "press 6040 window ",
      "6110 #ListBox \"\" enabled items \"C021 - (blank)\", \"C023 - (scanned)\", \"C026 - "
      "(scanned)\", \"C030 - (scanned)\", \"C037 - (scanned)\", \"C040 - (scanned)\", \"C043 - "
      "(scanned)\"\n",
      "6040 #Button \"Scan\" enabled\n",
      "7210 #Static \"Scanning Channel # 68\" enabled\n",
      "mciSendString \"settuner st131073 tv channel 68 wait \" rc 0 \"\"\n",
      "page 1 \"Device\" id 65539\n",
      "error 14: page: the notebook has no page \"Nowhere\"\n",
  };
  size_t at = 0;
  for (const std::string& w : wanted) {
    const size_t found = r.out.find(w, at);
    ASSERT_NE(found, std::string::npos) << w << "\n" << r.out;
    at = found + w.size();
  }
}

}  // namespace
