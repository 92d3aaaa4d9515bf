// Start-up as the kernel runs it: a driver loaded from a configuration line,
// its console text, its header and its reply.
#include <gtest/gtest.h>

#include <string>

#include "host/devkit/drivers.h"
#include "host/kernel/kernel.h"
#include "host/machine/machine.h"
#include "host/machine/scenario.h"

using namespace stelo;

namespace {

// Boots a simulated machine with one configuration line per case and compares what the driver
// leaves behind with fixed expectations. The helpers build the exact console text, NUL padding
// included, and search the machine's log for kernel calls. Two parameterised suites share the
// pattern: one varies the line and the board, the other makes a chosen call fail and checks the
// message and the release of resources. The remaining tests look at single effects such as port
// probes, keys read and selector calls. Board setup, key supply and faults must be in place before
// bootDriver runs, since the whole start-up happens inside it.
std::string field(const char* text, size_t width) {
  std::string s(text);
  // Pads with NULs, or cuts text that is too long. "3.001C   " has nine characters, so width 10
  // adds one NUL, and the string comparison counts it.
  s.resize(width, '\0');
  return s;
}

std::string banner(bool vanta) {
  return field("Tolvarine Signal Devices Inc.", 30) + "\r\n" +
         field(vanta ? "ZephTV - Vanta VCA           " : "ZephTV - Solstrand VCA       ", 30) +
         "\r\nVersion " + field(vanta ? "3.001A   " : "3.001C   ", 10);
}

// Each line ends with the arrow of the next, so the prompt that follows this text lands behind the
// last arrow. Keep it defined above kUnknownQ, which copies it during static initialisation.
const std::string kHelp =
    "Valid Parameter Settings are :-\r\n ===> "
    "/M=xxxxx     - Memory address\r\n ===> "
    "/I=xx        - Hardware Interrupt number\r\n ===> "
    "/P=xxx       - IO Port Base address\r\n ===> "
    "/N=x         - Device Number\r\n ===> "
    "/D=x         - DMA channel\r\n ===> "
    "/F=file_name - INItialization file name\r\n ===> "
    "/X or /X1    - Force install, access hardware if present\r\n ===> "
    "/X2          - Force install, access hardware even if not present\r\n ===> ";

// The prompt here ends in a space before the line break, while the one for an unknown option ends
// in a full stop; the exact comparison tells them apart.
std::string failure(const std::string& msg, bool help) {
  return "not installed\r\n ===> " + msg + "\r\n" + (help ? kHelp : "") + "Hit enter key to continue \r\n";
}

const std::string kOk = "Initialization successful\r\n";

bool logged(Machine& m, const char* source, const std::string& text) {
  for (auto& e : m.log().of(source))
    if (e.find(text) != std::string::npos) return true;
  return false;
}

// An empty device also means that installation must fail, and an empty iniOpened skips the check
// of the file name.
struct BootCase {
  const char* name;
  BoardModel board;
  uint16_t port;
  std::string line;
  std::string console;  // after the banner
  std::string device;   // "" when not installed
  std::string iniOpened;
};

class StartupTable : public ::testing::TestWithParam<BootCase> {};

TEST_P(StartupTable, ConsoleHeaderAndReply) {
  const BootCase& c = GetParam();
  MachineConfig cfg;
  cfg.board = c.board;
  cfg.portBase = c.port;
  Machine m(cfg);
  m.kernel().setAutoEnter(true);
  BootResult r = bootDriver(m, c.line);
  // The banner follows the driver named in the line, not the board: AssumeBoard has no board and
  // still expects the Vanta text.
  bool vanta = c.line.find("VANTA") != std::string::npos;
  EXPECT_EQ(r.console, banner(vanta) + c.console);
  EXPECT_EQ(r.installed, !c.device.empty());
  EXPECT_EQ(r.name, c.device);
  DeviceDriver* d = m.drivers().drivers().back().get();
  EXPECT_EQ(d->attribute(), 0xC980);
  EXPECT_EQ(d->capabilities(), 0x10u);
  if (c.device.empty()) {
    // A driver that returns zero for both ends tells OS/2 to keep none of it.
    EXPECT_EQ(d->codeEnd, 0);
    EXPECT_EQ(d->dataEnd, 0);
  } else {
    EXPECT_NE(d->codeEnd, 0);
    EXPECT_NE(d->dataEnd, 0);
  }
  if (!c.iniOpened.empty()) {
    EXPECT_TRUE(logged(m, "kernel", "DosOpen " + c.iniOpened)) << c.iniOpened;
  }
}

// An unknown option is only reported: there is no "not installed", and start-up goes on, so the
// cases append kOk.
const std::string kUnknownQ = " ===> Unknown parameter /Q\r\n" + kHelp + "Hit enter key to continue.\r\n";

// Port values are hexadecimal and masked with 0x5E0, so -p=300 gives 0x300 & 0x5E0 = 0x100, where
// DashOption puts its board; the same line with the board at 0x500 finds nothing. A dash starts an
// option even inside an unquoted file name: D:\A-B\X.INI is opened whole, yet -B\X.INI is also
// reported, printed with a slash. A bare /N counts as an id out of range, while a lone slash or
// dash is ignored. The default file name has a space for SOLST but none for VANTA.
INSTANTIATE_TEST_SUITE_P(
    Lines, StartupTable,
    ::testing::Values(
        BootCase{"NoOptions", BoardModel::Solstrand, 0x500, "\\STELO\\BOOT\\SOLST.SYS", kOk,
                 "SOLST 1$", "SOLST 1.INI"},
        BootCase{"VantaNoOptions", BoardModel::Vanta, 0x500, "\\STELO\\BOOT\\VANTA.SYS", kOk,
                 "VANTA 1$", "VANTA1.INI"},
        BootCase{"DeviceAndFile", BoardModel::Solstrand, 0x500,
                 "SOLST.SYS /N=3 /F=D:\\DRV\\SOLST.INI", kOk, "SOLST 3$", "D:\\DRV\\SOLST.INI"},
        BootCase{"QuotedName", BoardModel::Solstrand, 0x500,
                 "SOLST.SYS /F=\"C:\\MY TV\\A B.INI\" /N=2", kOk, "SOLST 2$", "C:\\MY TV\\A B.INI"},
        BootCase{"SingleQuoted", BoardModel::Solstrand, 0x500, "SOLST.SYS /F='C:\\MY TV\\A.INI'",
                 kOk, "SOLST 1$", "C:\\MY TV\\A.INI"},
        BootCase{"DeviceOutOfRange", BoardModel::Solstrand, 0x500, "SOLST.SYS /N=9",
                 failure("Device id out of range 1 - 8", true), "", ""},
        BootCase{"UnknownOption", BoardModel::Solstrand, 0x500, "SOLST.SYS /Q", kUnknownQ + kOk,
                 "SOLST 1$", ""},
        BootCase{"DashOption", BoardModel::Solstrand, 0x100, "SOLST.SYS -p=300", kOk, "SOLST 1$",
                 ""},
        BootCase{"DashOptionWrongPort", BoardModel::Solstrand, 0x500, "SOLST.SYS -p=300",
                 failure("TV Hardware not present", true), "", ""},
        BootCase{"ZeroPassedOver", BoardModel::Solstrand, 0x100, "SOLST.SYS /I=0 /P=300",
                 failure("Could not allocate interrupt vector", true), "", ""},
        BootCase{"ForceWithoutBoard", BoardModel::None, 0x500, "SOLST.SYS /X", kOk, "SOLST 1$", ""},
        BootCase{"NoBoard", BoardModel::None, 0x500, "SOLST.SYS",
                 failure("TV Hardware not present", true), "", ""},
        BootCase{"AssumeBoard", BoardModel::None, 0x500, "VANTA.SYS /X2", kOk, "VANTA 1$", ""},
        BootCase{"EndsInN", BoardModel::Solstrand, 0x500, "SOLST.SYS /N",
                 failure("Device id out of range 1 - 8", true), "", ""},
        BootCase{"EndsInSlash", BoardModel::Solstrand, 0x500, "SOLST.SYS /", kOk, "SOLST 1$", ""},
        BootCase{"EndsInDash", BoardModel::Solstrand, 0x500, "SOLST.SYS -", kOk, "SOLST 1$", ""},
        BootCase{"DashInFileName", BoardModel::Solstrand, 0x500, "SOLST.SYS /F=D:\\A-B\\X.INI",
                 " ===> Unknown parameter /B\\X.INI\r\n" + kHelp +
                     "Hit enter key to continue.\r\n" + kOk,
                 "SOLST 1$", "D:\\A-B\\X.INI"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(Startup, KeptValuesReachTheKernel) {
  // Port base, memory window and interrupt as the kernel sees them.
  MachineConfig cfg;
  cfg.portBase = 0x520;
  Machine m(cfg);
  m.kernel().setAutoEnter(true);
  BootResult r = bootDriver(m, "SOLST.SYS /P=53F /M=D0000 /I=A");
  EXPECT_TRUE(r.installed);
  // 0x53F masked with 0x5E0 is 0x520: the probe reaches the board there.
  bool probed = false;
  // 0x537 is the masked base 0x520 plus 0x17; with the mask left out the write would go to 0x53F +
  // 0x17 = 0x556.
  for (auto& a : m.ports().log())
    if (a.write && a.port == 0x537 && a.value == 0x05) probed = true;
  EXPECT_TRUE(probed);
  // The space after the A keeps a longer number such as 0xA5 from matching.
  EXPECT_TRUE(logged(m, "devhlp", "SetIRQ a=0xA "));
  EXPECT_TRUE(logged(m, "devhlp", "PhysToGDTSelector a=0xD0000 b=0x8000"));
}

TEST(Startup, NoInterruptAndDefaultWindow) {
  Machine m;
  m.kernel().setAutoEnter(true);
  EXPECT_TRUE(bootDriver(m, "SOLST.SYS").installed);
  EXPECT_FALSE(logged(m, "devhlp", "SetIRQ"));
  EXPECT_TRUE(logged(m, "devhlp", "PhysToGDTSelector a=0xB8000 b=0x8000"));
  // A missing initialisation file adds nothing to the console.
  EXPECT_EQ(m.kernel().enterPressesSupplied(), 0u);
}

TEST(Startup, EnterKeysRead) {
  // A failure reads one byte, an unknown option two.
  for (auto [line, bytes] : {std::pair{"SOLST.SYS /N=9", 1u}, std::pair{"SOLST.SYS /Q", 2u}}) {
    Machine m;
    // Four bytes are more than either line needs, so the count shows what the driver chose to
    // read, not where the input ran out.
    m.kernel().typeKeys("\r\n\r\n");
    bootDriver(m, line);
    EXPECT_EQ(m.kernel().keyboardBytesRead(), bytes) << line;
  }
}

struct FailCase {
  const char* fault;
  const char* line;
  const char* message;
  bool help;
};

class StartupFailures : public ::testing::TestWithParam<FailCase> {};

TEST_P(StartupFailures, MessageAndRelease) {
  const FailCase& c = GetParam();
  Machine m;
  m.kernel().setAutoEnter(true);
  // The second argument picks which call fails, here the first one.
  m.faults().failAt(c.fault, 1, 87);
  BootResult r = bootDriver(m, c.line);
  EXPECT_FALSE(r.installed);
  EXPECT_EQ(r.console, banner(false) + failure(c.message, c.help));
  // Whatever the driver took from the kernel before the failure it gave back.
  DeviceDriver* d = m.drivers().drivers().back().get();
  EXPECT_EQ(d->irq, 0);
  EXPECT_TRUE(d->selectors.empty());
}

// The rows with /I=5 ask for an interrupt, so a later failure such as PhysToGDTSelector has one to
// give back.
INSTANTIATE_TEST_SUITE_P(
    Faults, StartupFailures,
    ::testing::Values(
        FailCase{"cpu.lsl", "SOLST.SYS /I=5", "Could not set up segment limits for driver", false},
        FailCase{"devhlp.AllocGDTSelector", "SOLST.SYS",
                 "Could not map memory on to the video board", false},
        FailCase{"devhlp.SetIRQ", "SOLST.SYS /I=5", "Could not allocate interrupt vector", true},
        FailCase{"devhlp.PhysToGDTSelector", "SOLST.SYS /I=5", "Hardware specific error", true}),
    [](const auto& test) {
      std::string n = test.param.fault;
      // Test names may hold only letters, digits and underscores, so "devhlp.SetIRQ" becomes
      // "SetIRQ". Names must also be unique: a second row with the same fault would clash.
      return n.substr(n.find('.') + 1);
    });

TEST(Startup, WindowSelectorFailureReleasesTheHeaderSelector) {
  // The second selector (the memory window's) fails: the first is given back.
  Machine m;
  m.kernel().setAutoEnter(true);
  m.faults().failAt("devhlp.AllocGDTSelector", 2, 8);
  BootResult r = bootDriver(m, "SOLST.SYS /I=5");
  EXPECT_FALSE(r.installed);
  // The same call failing the first time gives "Could not map memory on to the video board"
  // instead, so the message depends on which selector was being requested.
  EXPECT_NE(r.console.find("Hardware specific error"), std::string::npos);
  // The interrupt is taken before the window's selector is requested, so this failure has to undo
  // it too.
  EXPECT_TRUE(logged(m, "devhlp", "UnSetIRQ a=0x5"));
  EXPECT_TRUE(logged(m, "devhlp", "FreeGDTSelector"));
  EXPECT_TRUE(m.drivers().drivers().back()->selectors.empty());
}

TEST(Startup, FlatSelectorFallback) {
  // The flat selector search is visible as GetDescInfo calls from 0x68 on.
  Machine m;
  m.kernel().setAutoEnter(true);
  bootDriver(m, "SOLST.SYS");
  auto calls = m.log().of("devhlp");
  ASSERT_FALSE(calls.empty());
  size_t first = 0;
  while (first < calls.size() && calls[first].find("GetDescInfo") == std::string::npos) ++first;
  // Stops the test when no such call was logged; the next check would otherwise index past the
  // end.
  ASSERT_LT(first, calls.size());
  EXPECT_NE(calls[first].find("a=0x68 "), std::string::npos);
  // It stops at the kernel's flat selector.
  size_t n = 0;
  for (auto& c : calls) n += c.find("GetDescInfo") != std::string::npos;
  // Selectors are 8 apart and both ends are counted: (0x150 - 0x68) / 8 = 29 steps, so 30 calls. A
  // GetDescInfo call made anywhere else during start-up would upset this count.
  EXPECT_EQ(n, (0x150u - 0x68u) / 8 + 1);
}

}  // namespace
