// The machine's install step (see install.h).
#include "host/machine/install.h"
#include "host/mm/codeccaller.h"
#include "host/mm/lookupfile.h"
#include "host/mm/mciconfig.h"
#include "host/mm/regionfiles.h"
#include "host/mm/setup.h"

#include <filesystem>
#include <thread>

#include "host/hw/board.h"
#include "host/kernel/kernel.h"
#include "host/machine/machine.h"
#include "host/machine/program.h"
#include "host/shell/shell.h"
#include "platform/shell.h"
#include "platform/win.h"

namespace fs = std::filesystem;

namespace stelo {
namespace {

// The system's libraries, by platform name, as they go into the DLL
// directory. The drivers are loaded from their configuration lines instead.
constexpr const char* kLibraries[] = {"NIVO", "NIVOREG", "VANTANB", "SOLSTNB", "CORVONB", "FRAMEPAK", "LIVEPAK"};

using BoardEntry = uint32_t (*)(uint16_t, uint32_t);

// The multimedia subsystem's own digital-video device: it plays files and
// drives no board, so opening it on this machine reports "not ready".
const MciInstalledDevice kSystemVideoDevice = {"Digitalvideo01", "DIGITALVIDEO", ""};

// The multimedia setup object and the device it sets up.
constexpr const char* kSetupClass = "MMSetup";
constexpr const char* kSetupObjectSetup = "OBJECTID=<RUMO2_SETUP>";
constexpr const char* kSetupDevice = "Digitalvideo02";

// The multimedia setup object's class, once a machine. Its default view is
// the setup program for the second digital-video device (the first drives
// no board); while that program runs, opening the object brings its frame
// forward instead of starting it again.
// Its icon comes from the multimedia subsystem's resource library in dll.
bool defineSetupClass(Machine& m, const std::string& dll, std::string& error) {
  Shell& shell = m.service<Shell>();
  if (shell.model().find(std::string_view(kSetupClass))) return true;
  HMODULE icons = 0;
  if (m.kernel().loadModule(dll + "\\IOPRNLS.DLL", icons) != NO_ERROR) icons = 0;
  Shell::HostClass hooks{
      MultimediaSetup::kTitle, OPEN_USER,
      [&m](WPObject*, ULONG) -> HWND {
        MultimediaSetup& setup = m.service<MultimediaSetup>();
        if (setup.running() && setup.device() == kSetupDevice && WinIsWindow(0, setup.frame())) {
          WinSetWindowPos(setup.frame(), HWND_TOP, 0, 0, 0, 0,
                          SWP_SHOW | SWP_ACTIVATE | SWP_ZORDER);
          return setup.frame();
        }
        std::vector<MultimediaSetup::Entry> called;
        std::string why;
        if (setup.open(kSetupDevice, called, why)) return setup.frame();
        m.log().add("setup", "the setup object opens nothing: " + why);
        return HWND(0);
      },
      icons, icons ? MultimediaSetup::kIconId : 0};
  return shell.defineHostClass(kSetupClass, std::move(hooks), error);
}

}  // namespace

bool installSystem(Machine& m, std::vector<InstallStepResult>& steps, const InstallOptions& options) {
  Kernel& k = m.kernel();
  FileSystem& files = k.files();
  bool all = true;
  auto report = [&](std::string step, bool ok, std::string detail) {
    steps.push_back({std::move(step), ok, std::move(detail)});
    all = all && ok;
    return ok;
  };

  // 1. MMBASE and its folders.
  const char* value = k.env("MMBASE");
  if (!value || !*value) k.setEnv("MMBASE", options.mmbase);
  std::string mmbase = k.env("MMBASE");
  std::string base = mmbase.substr(0, mmbase.size() - 1);
  std::string dll = base + "\\DLL";
  if (base.empty() || files.makeDirectories(base) != NO_ERROR || files.makeDirectories(dll) != NO_ERROR) {
    report("mmbase", false, "cannot make " + dll);
    return false;
  }
  report("mmbase", true, mmbase);
  // The system finds libraries loaded by name in the DLL directory.
  std::string libpath = k.env("LIBPATH") ? k.env("LIBPATH") : "";
  bool listed = false;
  for (size_t start = 0; start <= libpath.size() && !listed;) {
    size_t end = libpath.find(';', start);
    if (end == std::string::npos) end = libpath.size();
    listed = equalsNoCase(std::string_view(libpath).substr(start, end - start), dll);
    start = end + 1;
  }
  if (!listed) k.setEnv("LIBPATH", libpath.empty() ? dll : libpath + ";" + dll);

  // 2. The built libraries under their platform names, and the help
  // libraries of those that have one under HELP.
  std::string copied, helpCopied;
  const std::string helpDir = base + "\\HELP";
  bool haveRegistration = false;
  for (const char* name : kLibraries) {
    fs::path built = Kernel::moduleDirectory() / (std::string(name) + ".so");
    std::error_code ec;
    if (!fs::is_regular_file(built, ec)) continue;
    FileSystem::Resolved r;
    std::string target = dll + "\\" + name + ".DLL";
    if (files.resolve(target, r) != NO_ERROR || r.directory) {
      report("copy", false, "cannot place " + target);
      return false;
    }
    fs::copy_file(built, r.host, fs::copy_options::overwrite_existing, ec);
    if (ec) {
      report("copy", false, target + ": " + ec.message());
      return false;
    }
    copied += std::string(copied.empty() ? "" : " ") + name;
    haveRegistration = haveRegistration || std::string(name) == "NIVOREG";
    fs::path help = Kernel::moduleDirectory() / (std::string(name) + ".HLP");
    if (!fs::is_regular_file(help, ec)) continue;
    const std::string helpTarget = helpDir + "\\" + name + ".HLP";
    if (files.makeDirectories(helpDir) != NO_ERROR || files.resolve(helpTarget, r) != NO_ERROR ||
        r.directory) {
      report("copy", false, "cannot place " + helpTarget);
      return false;
    }
    fs::copy_file(help, r.host, fs::copy_options::overwrite_existing, ec);
    if (ec) {
      report("copy", false, helpTarget + ": " + ec.message());
      return false;
    }
    helpCopied += std::string(helpCopied.empty() ? "" : " ") + name + ".HLP";
  }
  if (!haveRegistration) {
    report("copy", false, "NIVOREG is not built");
    return false;
  }
  report("copy", true,
         copied + " to " + dll + (helpCopied.empty() ? "" : ", " + helpCopied + " to " + helpDir));

  // The multimedia subsystem's own files the compressors use: the resource
  // library of display names and the real-time coder's lookup file.
  if (APIRET rc = installMultimedia(m, base))
    report("multimedia", false, "resource library: error " + std::to_string(rc));
  else if (APIRET lut = installLookupFile(m, base))
    report("multimedia", false, "lookup file: error " + std::to_string(lut));
  else
    report("multimedia", true, base + "\\DLL\\IOPRNLS.DLL " + base + "\\RGBTOYUV.LUT");

  // The tuner's region files, and the system's own digital-video device,
  // which drives no board (the capture drivers' devices come with them).
  if (uint32_t rc = installRegionFiles(m, base)) {
    report("regions", false, "error " + std::to_string(rc));
  } else {
    std::string names;
    for (const RegionPlan& p : regionPlans())
      names += std::string(names.empty() ? "" : " ") + p.name + ".RGN";
    report("regions", true, base + "\\REGION " + names);
  }
  bool haveDevice = false;
  for (const auto& d : mciDevices(m))
    haveDevice = haveDevice || d.logicalName == kSystemVideoDevice.logicalName;
  if (!haveDevice) mciInstallDevice(m, kSystemVideoDevice);

  // 3. The registration library, called as the installer calls it.
  HMODULE module = 0;
  std::string regPath = dll + "\\NIVOREG.DLL";
  if (APIRET rc = k.loadModule(regPath, module)) {
    report("NIVOREG", false, "load failed with " + std::to_string(rc));
    return false;
  }
  std::vector<std::string> entries = options.boardEntries;
  if (entries.empty() && m.board()) {
    switch (m.board()->model()) {
      case BoardModel::Solstrand: entries.push_back("SolstrandDLLEntry"); break;
      case BoardModel::Vanta: entries.push_back("VantaDLLEntry"); break;
      case BoardModel::None: break;
    }
  }
  std::vector<std::string> calls = {"RegisterZephTv"};
  calls.insert(calls.end(), entries.begin(), entries.end());
  for (auto& name : calls) {
    auto fn = reinterpret_cast<BoardEntry>(k.symbol(module, name.c_str()));
    if (!fn) {
      report(name, false, "no such export");
      continue;
    }
    // The installer calls the entries from a thread of its own that holds
    // no anchor block; each call is complete before the next.
    uint32_t result = 0;
    m.startThread([&] { result = fn(0, 0); }).join();
    if (name == "RegisterZephTv")
      report(name, result != 0, "object " + std::to_string(int32_t(result)));
    else
      report(name, result != 0, "returned " + std::to_string(result));
  }
  k.freeModule(module);

  // The multimedia setup object on the desktop.
  {
    std::string error;
    if (!defineSetupClass(m, dll, error))
      report("setup object", false, error);
    else if (!WinCreateObject(kSetupClass, MultimediaSetup::kTitle, kSetupObjectSetup,
                              "<WP_DESKTOP>", CO_REPLACEIFEXISTS))
      report("setup object", false, "cannot create <RUMO2_SETUP>");
  }

  // 4. The cleanup program.
  ProgramResult run;
  APIRET rc = runProgram(m, "SCRUBINI", {}, run);
  if (rc != NO_ERROR)
    report("SCRUBINI", false, "cannot run: " + std::to_string(rc));
  else
    report("SCRUBINI", run.exitCode == 0 && run.output.empty() && run.errors.empty(),
           "exit " + std::to_string(run.exitCode) +
               (run.output.empty() && run.errors.empty() ? "" : " with output"));
  return all;
}

std::string formatInstallSteps(const std::vector<InstallStepResult>& steps) {
  std::string out;
  for (auto& s : steps) out += std::string(s.ok ? "ok " : "error ") + s.step + " " + s.detail + "\n";
  return out;
}

}  // namespace stelo
