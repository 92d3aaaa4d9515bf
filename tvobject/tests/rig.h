// A machine with the TV class installed as the installer leaves it: MMBASE
// C:\MMOS2\, the library at C:\MMOS2\DLL\NIVO.DLL, the class registered and
// the object <WP_TV> on the desktop; the region files and the multimedia
// device table; a capture driver booted when the machine has a board.
#pragma once
#include <filesystem>
#include <memory>
#include <string>

#include "host/kernel/kernel.h"
#include "host/machine/machine.h"
#include "host/machine/scenario.h"
#include "host/mm/mciconfig.h"
#include "host/mm/regionfiles.h"
#include "host/prf/store.h"
#include "host/shell/shell.h"
#include "host/win/window.h"
#include "platform/shell.h"
#include "platform/wpobject.h"

namespace tvtest {

constexpr char kSetup[] = "TITLE=ZephTv;OBJECTID=<WP_TV>;NODELETE=NO;R";
constexpr char kModulePath[] = "C:\\MMOS2\\DLL\\NIVO.DLL";

struct Rig {
  std::unique_ptr<stelo::Machine> m;
  HOBJECT handle = 0;
  HWND window = 0;  // a window of the test's, for callbacks and owners

  explicit Rig(stelo::BoardModel board = stelo::BoardModel::Solstrand, std::string root = {},
               uint32_t colours = 256, uint32_t width = 1024, uint32_t height = 768) {
    stelo::MachineConfig c;
    c.board = board;
    c.root = root;
    c.displayColours = colours;
    c.displayWidth = width;
    c.displayHeight = height;
    m = std::make_unique<stelo::Machine>(c);
    m->kernel().setAutoEnter(true);
    if (board != stelo::BoardModel::None)
      stelo::bootDriver(*m, board == stelo::BoardModel::Vanta ? "VANTA.SYS" : "SOLST.SYS");
    m->kernel().setEnv("MMBASE", "C:\\MMOS2\\");
    m->kernel().files().makeDirectories("C:\\MMOS2\\DLL");
    stelo::installRegionFiles(*m, "C:\\MMOS2");
    stelo::mciInstallDevice(*m, {"Digitalvideo01", "DIGITALVIDEO", ""});
    placeLibrary();
    WinRegisterObjectClass("wpTelevision", kModulePath);
    if (HOBJECT old = WinQueryObject("<WP_TV>"))
      handle = old;
    else
      handle =
          WinCreateObject("wpTelevision", "ZephTv", kSetup, "<WP_DESKTOP>", CO_REPLACEIFEXISTS);
    window = stelo::createHostWindow(*m, "test");
  }

  void placeLibrary() {
    stelo::FileSystem::Resolved r;
    m->kernel().files().resolve(kModulePath, r);
    std::error_code ec;
    std::filesystem::copy_file(stelo::Kernel::moduleDirectory() / "NIVO.so", r.host,
                               std::filesystem::copy_options::overwrite_existing, ec);
  }

  // MMBASE as a test sets it; "-" unsets it.
  void setMmbase(const std::string& value) {
    if (value == "-")
      m->kernel().unsetEnv("MMBASE");
    else
      m->kernel().setEnv("MMBASE", value);
  }

  // The TV object, woken (its class loaded) on first use.
  WPObject* tv() {
    std::string error;
    WPObject* o = stelo::shell().object(handle, error);
    return o;
  }
  omClass* tvClass() { return tv() ? omGetClass(tv()) : nullptr; }

  // The user profile's application "wpTelevision".
  stelo::ProfileData profile() {
    stelo::FileSystem::Resolved r;
    stelo::ProfileData d;
    std::string error;
    if (m->kernel().files().resolve("C:\\STELO\\USER.INI", r) == NO_ERROR)
      stelo::loadProfile(r.host, d, error);
    return d;
  }
  // The bytes of a key of "wpTelevision"; false when there is none.
  bool key(const std::string& k, std::string& bytes) {
    stelo::ProfileData d = profile();
    const stelo::ProfileValue* v = d.find("wpTelevision", k);
    if (v) bytes = v->bytes;
    return v != nullptr;
  }
  bool hasKey(const std::string& k) {
    std::string bytes;
    return key(k, bytes);
  }
  std::string settingsKey() const { return "TV" + std::to_string(int32_t(handle)); }
};

}  // namespace tvtest
