// Writers on a full disk: every file write the platform, the runner and the
// installer make reports the failure to its caller instead of success.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "host/kernel/kernel.h"
#include "host/machine/install.h"
#include "host/machine/machine.h"
#include "host/machine/scenario.h"
#include "platform/dos.h"

namespace fs = std::filesystem;
using namespace stelo;

namespace {

// A drive C: whose files C:\A.TXT and C:\MMOS2\RGBTOYUV.LUT lie on a device
// that never has room.
class FullDrive {
 public:
  FullDrive() {
    // A writable array, because mkdtemp puts the folder's name over the X's in place. On failure
    // the root stays empty, which the test asserts on before it runs a writer.
    char name[] = "/tmp/stelo-full-XXXXXX";
    root = mkdtemp(name) ? fs::path(name) : fs::path();
    fs::create_directories(root / "MMOS2");
    // Opening /dev/full for writing succeeds and each write to it fails for want of space, so it
    // is the write that fails here, not the open.
    fs::create_symlink("/dev/full", root / "A.TXT");
    fs::create_symlink("/dev/full", root / "MMOS2" / "RGBTOYUV.LUT");
  }
  // Removes the links themselves, not the device they point to. The error code overload keeps a
  // failed removal from throwing out of the destructor.
  ~FullDrive() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  MachineConfig config() const {
    MachineConfig c;
    c.root = root;
    return c;
  }
  // Gives back everything the runner printed, so a failing verb is seen as its error line.
  std::string play(const std::string& scenario) const {
    ScenarioPlayer player(root);
    std::istringstream in(scenario);
    std::ostringstream out;
    player.play(in, out);
    return out.str();
  }
  fs::path root;
};

struct Writer {
  const char* what;
  // A plain function pointer: the lambdas below capture nothing and get the drive as their
  // argument.
  std::string (*write)(const FullDrive& drive);  // what the writer's caller sees
  const char* sees;
};

const Writer kWriters[] = {
    {"DosWrite",
     [](const FullDrive& d) {
       Machine m(d.config());
       HFILE h = 0;
       // Starts at 99 so that the 0 in the expected text proves DosWrite stored a count even
       // though it failed.
       ULONG action = 0, written = 99;
       APIRET rc = DosOpen("C:\\A.TXT", &h, &action, 0, FILE_NORMAL,
                           OPEN_ACTION_REPLACE_IF_EXISTS | OPEN_ACTION_CREATE_IF_NEW,
                           OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE, nullptr);
       if (rc) return "open " + std::to_string(rc);
       rc = DosWrite(h, "hello", 5, &written);
       std::string seen = "write " + std::to_string(rc) + " wrote " + std::to_string(written);
       // The write has already reported the error, so the close is expected to succeed with 0.
       return seen + " close " + std::to_string(DosClose(h));
     },
     "write 112 wrote 0 close 0"},
    {"DosCloseFailing",
     [](const FullDrive& d) {
       Machine m(d.config());
       // Makes the first DosClose fail with 112. C:\B.TXT is an ordinary file in the drive's
       // folder, so its write succeeds and the close is the first call to report anything.
       m.faults().failAt("kernel.DosClose", 1, ERROR_DISK_FULL);
       HFILE h = 0;
       ULONG action = 0, written = 0;
       DosOpen("C:\\B.TXT", &h, &action, 0, FILE_NORMAL, OPEN_ACTION_CREATE_IF_NEW,
               OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE, nullptr);
       APIRET rc = DosWrite(h, "hello", 5, &written);
       std::string seen = "write " + std::to_string(rc) + " close " + std::to_string(DosClose(h));
       // The handle is gone all the same.
       return seen + " again " + std::to_string(DosClose(h));
     },
     "write 0 close 112 again 6"},
    {"WholeFile",
     [](const FullDrive& d) {
       Machine m(d.config());
       // The result of writeFile is itself the error code, 0 being success.
       return std::to_string(m.kernel().files().writeFile("C:\\A.TXT", "hello"));
     },
     "112"},
    {"FileVerb", [](const FullDrive& d) { return d.play("file C:\\A.TXT hello\n"); },
     "error 1: cannot write C:\\A.TXT: error 112\n"},
    // A file of the computer running the machine, as the runner's picture
    // and frame writers make them.
    {"HostFileOfAVerb", [](const FullDrive& d) { return d.play("screenshot /dev/full 0 0 2 2\n"); },
     "error 1: screenshot: cannot write /dev/full\n"},
    {"InstallsLookupFile",
     [](const FullDrive& d) {
       Machine m(d.config());
       std::vector<InstallStepResult> steps;
       installSystem(m, steps);
       // The install's other steps are left out of the comparison; only the one that writes the
       // lookup file onto the full device counts.
       for (const InstallStepResult& s : steps)
         if (s.step == "multimedia") return formatInstallSteps({s});
       return std::string("no multimedia step");
     },
     "error multimedia lookup file: error 112\n"},
};

class FullDisk : public ::testing::TestWithParam<Writer> {};

TEST_P(FullDisk, TheWriterReportsIt) {
  FullDrive drive;
  ASSERT_FALSE(drive.root.empty());
  const Writer& w = GetParam();
  // The left side is a std::string, so this compares the text and not the pointers.
  EXPECT_EQ(w.write(drive), w.sees);
}

// The entry's name becomes part of the test's name, so it has to be unique in the table and made
// of letters and digits.
INSTANTIATE_TEST_SUITE_P(Writers, FullDisk, ::testing::ValuesIn(kWriters),
                         [](const auto& test) { return std::string(test.param.what); });

}  // namespace
