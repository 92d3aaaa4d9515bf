// A machine as the user has it when the notebook opens: installed, the
// build's board bound through its driver (VANTA.SYS, SOLST.SYS /N=1; the
// Corvo build through the Corvo test device of the recording driver), and
// the multimedia setup program open for "Digitalvideo02", so that the eight
// pages exist in the setup program's notebook. Everything a page does is
// seen where the system would see it: the IOCtls the driver answered, the
// message boxes, the driver's variables, the screen.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/kernel/kernel.h"
#include "host/kernel/threads.h"
#include "host/machine/install.h"
#include "host/machine/machine.h"
#include "host/machine/scenario.h"
#include "host/mm/mciconfig.h"
#include "host/mm/setup.h"
#include "host/vcai/tests/fakedrv.h"
#include "host/win/msgbox.h"
#include "host/win/winsys.h"
#include "notebook/ids.h"
#include "notebook/notebook.h"
#include "platform/vca.h"
#include "platform/winctl.h"
#include "platform/window.h"

namespace nbtest {

struct Build {
  const char* module;  // "SOLSTNB"
  stelo::BoardModel board;
  const char* driver;  // the configuration line; null: the Corvo test device
  const char* entry;   // the registration library's board entry
  const char* device;  // the driver's device name
};
inline const Build kBuilds[] = {
    {"VANTANB", stelo::BoardModel::Vanta, "VANTA.SYS", "VantaDLLEntry", "VANTA 1$"},
    {"SOLSTNB", stelo::BoardModel::Solstrand, "SOLST.SYS", "SolstrandDLLEntry", "SOLST 1$"},
    {"CORVONB", stelo::BoardModel::None, nullptr, "CorvoDLLEntry", "CORVO 1$"},
};
inline const Build& build(const std::string& module) {
  for (const Build& b : kBuilds)
    if (module == b.module) return b;
  return kBuilds[1];
}
// For INSTANTIATE_TEST_SUITE_P(..., nbtest::AllBuilds(), nbtest::BuildName).
inline auto AllBuilds() { return ::testing::Values("VANTANB", "SOLSTNB", "CORVONB"); }
inline std::string BuildName(const ::testing::TestParamInfo<const char*>& test) {
  return test.param;
}

struct Options {
  uint32_t colours = 256;
  bool open = true;  // start the setup program at once
  const char* deviceName = "Digitalvideo02";
  std::string profileFile = "; Version 2\n; display profiles\n; 1\n; SLDIVIDER,1\n";
};

class PageFixture {
 public:
  explicit PageFixture(const std::string& module, Options options = {})
      : build_(build(module)), options_(std::move(options)) {
    stelo::MachineConfig c;
    c.board = build_.board;
    c.displayColours = options_.colours;
    m_ = std::make_unique<stelo::Machine>(c);
    m_->kernel().setAutoEnter(true);
    if (build_.driver)
      stelo::bootDriver(*m_, build_.driver);
    else
      fake_ = std::make_unique<stelo::FakeVcaiDriver>(*m_, "CORVO", 1, "CORVO");
    std::vector<stelo::InstallStepResult> steps;
    stelo::InstallOptions install;
    install.boardEntries = {build_.entry};
    stelo::installSystem(*m_, steps, install);
    if (!build_.driver)
      stelo::mciInstallDevice(*m_, {"Digitalvideo02", "ZANDIGVIDCRV", "CORVO 1$"});
    if (!options_.profileFile.empty()) writeFile(profilePath(), options_.profileFile);
    if (options_.open) open();
  }
  ~PageFixture() {
    if (setup().running()) setup().close();
  }

  stelo::Machine& m() { return *m_; }
  stelo::MultimediaSetup& setup() { return m_->service<stelo::MultimediaSetup>(); }
  stelo::WindowSystem& ws() { return m_->service<stelo::WindowSystem>(); }
  stelo::FakeVcaiDriver* fake() { return fake_.get(); }
  const Build& board() const { return build_; }

  std::string mmbase() const { return "C:\\MMOS2"; }
  std::string profilePath() const { return mmbase() + "\\" + std::string(build_.module) + ".PRO"; }

  // Starts the setup program for the device; its entries' results.
  std::vector<stelo::MultimediaSetup::Entry> open(const std::string& device = {}) {
    std::vector<stelo::MultimediaSetup::Entry> entries;
    std::string error;
    setup().open(device.empty() ? options_.deviceName : device, entries, error);
    settle();
    return entries;
  }
  void close() {
    setup().close();
    settle();
  }
  void settle() { ws().settle(); }

  // The notebook's pages in order and the window of a page slot (the eight
  // minor pages after any major page).
  std::vector<stelo::MultimediaSetup::Page> pages() { return setup().pages(); }
  HWND page(nb::PageSlot slot) {
    unsigned k = 0;
    for (const auto& p : pages()) {
      if (!p.window) continue;
      if (k++ == unsigned(slot)) return p.window;
    }
    return 0;
  }
  ULONG pageId(nb::PageSlot slot) {
    unsigned k = 0;
    for (const auto& p : pages()) {
      if (!p.window) continue;
      if (k++ == unsigned(slot)) return p.id;
    }
    return 0;
  }
  HWND control(nb::PageSlot slot, uint32_t id) { return WinWindowFromID(page(slot), id); }
  void turnTo(nb::PageSlot slot) {
    const ULONG id = pageId(slot);
    onThread([&] { WinSendMsg(setup().notebook(), BKM_TURNTOPAGE, MPFROMLONG(id), 0); });
    settle();
  }
  // Sends on the setup program's thread, as the user's input would arrive.
  MRESULT send(HWND window, ULONG message, MPARAM mp1 = 0, MPARAM mp2 = 0) {
    MRESULT r = 0;
    onThread([&] { r = WinSendMsg(window, message, mp1, mp2); });
    return r;
  }
  void click(nb::PageSlot slot, uint32_t id) {
    send(control(slot, id), BM_CLICK, 0, 0);
    settle();
  }
  void onThread(const std::function<void()>& fn) { setup().onThread(fn); }

  // The IOCtls since the mark.
  void markIoctls() { ioctlMark_ = m_->kernel().ioctlCount(); }
  std::vector<stelo::Kernel::IoctlRecord> ioctls() { return m_->kernel().ioctlsSince(ioctlMark_); }
  // The capture-adapter requests since the mark, to the board's device.
  std::vector<stelo::Kernel::IoctlRecord> boardIoctls() {
    std::vector<stelo::Kernel::IoctlRecord> out;
    for (auto& r : ioctls())
      if (r.category == VCA_IOCTL_CATEGORY) out.push_back(r);
    return out;
  }

  const std::vector<stelo::MessageBoxRecord>& boxes() { return stelo::messageBoxes(*m_); }

  std::string file(const std::string& path) {
    std::string bytes;
    if (m_->kernel().files().readFile(path, bytes) != 0) return "<none>";
    return bytes;
  }
  void writeFile(const std::string& path, const std::string& bytes) {
    m_->kernel().files().writeFile(path, bytes);
  }
  // Places a module built in the tree at a platform path (an extension library).
  bool placeModule(const std::string& built, const std::string& path) {
    stelo::FileSystem::Resolved r;
    if (m_->kernel().files().resolve(path, r) != NO_ERROR) return false;
    std::error_code ec;
    std::filesystem::copy_file(stelo::Kernel::moduleDirectory() / (built + ".so"), r.host,
                               std::filesystem::copy_options::overwrite_existing, ec);
    return !ec;
  }

 private:
  const Build& build_;
  Options options_;
  std::unique_ptr<stelo::Machine> m_;
  std::unique_ptr<stelo::FakeVcaiDriver> fake_;
  uint64_t ioctlMark_ = 0;
};

}  // namespace nbtest
