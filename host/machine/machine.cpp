#include "host/machine/machine.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "host/devkit/drivers.h"
#include "host/devkit/fault_points.h"
#include "host/display/screen.h"
#include "host/gpi/fault_points.h"
#include "host/gpi/state.h"
#include "host/hw/display.h"
#include "host/kernel/fault_points.h"
#include "host/kernel/kernel.h"
#include "host/kernel/lasterror.h"
#include "host/kernel/oemhlp.h"
#include "host/kernel/sems.h"
#include "host/kernel/threads.h"
#include "host/mm/dvdevice.h"
#include "host/mm/fault_points.h"
#include "host/mm/hhp.h"
#include "host/mm/mciconfig.h"
#include "host/mm/resource.h"
#include "host/mm/setup.h"
#include "host/prf/fault_points.h"
#include "host/prf/handles.h"
#include "host/shell/fault_points.h"
#include "host/shell/objmodel.h"
#include "host/shell/shell.h"
#include "host/vcai/requests.h"
#include "host/win/anchor.h"
#include "host/win/fault_points.h"
#include "host/win/graphics.h"
#include "host/win/help.h"
#include "host/win/msgbox.h"
#include "host/win/winsys.h"
#include "stelo/bytes.h"

namespace fs = std::filesystem;

namespace stelo {

namespace {
fs::path makeTemp(const char* stem) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + stem + "-XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back(0);
  if (!mkdtemp(buf.data())) {
    std::perror("stelo: mkdtemp");
    std::abort();
  }
  return fs::path(buf.data());
}
}  // namespace

Machine& Machine::current() {
  Machine* m = dynamic_cast<Machine*>(&MachineBase::current());
  if (!m) {
    std::fprintf(stderr, "stelo: the current machine is not a wired Machine\n");
    std::abort();
  }
  return *m;
}

void Machine::setRecording(bool on) {
  log().setRecording(on);
  ports_->setRecording(on);
  if (board_) board_->setRecording(on);
}

Machine* Machine::currentOrNull() { return dynamic_cast<Machine*>(MachineBase::currentOrNull()); }

Machine::Machine(MachineConfig config) : config_(std::move(config)) {
  // The fault names every service of the machine honours.
  using Points = std::span<const FaultPoint>;
  for (Points points :
       {Points(kKernelFaultPoints), Points(kDevkitFaultPoints), Points(kPrfFaultPoints),
        Points(kWinFaultPoints), Points(kMmFaultPoints), Points(kDigitalVideoFaultPoints),
        Points(kShellFaultPoints), Points(kGpiFaultPoints)})
    faults().declare(points);
  scratch_ = makeTemp("stelo-scratch");
  if (config_.root.empty()) {
    root_ = makeTemp("stelo-drive");
    ownRoot_ = true;
  } else {
    root_ = fs::absolute(config_.root);
    std::error_code ec;
    fs::create_directories(root_, ec);
  }

  // The hardware first, so that it outlives everything that drives it.
  ports_ = &addService<PortBus>(&clock().nowUsRef());
  if (config_.board != BoardModel::None) {
    board_ = &addService<CaptureBoard>(config_.board, config_.portBase);
    board_->setClock(&clock());
    ports_->claim(config_.portBase, uint16_t(config_.portBase + CaptureBoard::kPortCount - 1),
                  board_);
  }
  wirePlatformDevices();

  // The platform libraries' state. It comes before the kernel, so that it
  // outlives the modules the kernel unloads: a module's end still calls
  // them (a coder closes its semaphore and destroys its heap).
  // The machine's threads: one scheduler, whose thread 1 is this one.
  threads_ = &addService<Threads>(*this);
  addService<LastErrors>();
  addService<Semaphores>();
  addService<Heaps>();
  addService<ResourceBlocks>();
  addService<ProfileHandles>();
  addService<AnchorBlocks>();
  addService<gpi::GpiState>();
  WindowSystem::Config screen;
  if (DisplayAdapter* d = findDisplayAdapter(*this)) {
    screen.screenWidth = LONG(d->screenWidth);
    screen.screenHeight = LONG(d->screenHeight);
  }
  WindowSystem& ws = addService<WindowSystem>(*this, *threads_, screen);
  addService<WindowGraphics>(ws, service<Screen>());
  addService<MessageBoxes>();
  addService<HelpInstances>();
  addService<MciDevices>();
  addService<DigitalVideoDevices>();
  addService<VcaiLibrary>();

  kernel_ = &addService<Kernel>(*this, KernelSetup{biosData_, upperMemory_.data(), scratch_});
  kernel_->files().mapDrive('C', root_);
  // The board decodes its memory window inside the adapter region.
  const uint32_t at = config_.memoryWindow;
  if (board_ && at >= kUpperMemoryBase &&
      uint64_t(at) + FrameMemory::kBankSize <= uint64_t(kUpperMemoryBase) + kUpperMemorySize)
    kernel_->memory().mapWindow(at, FrameMemory::kBankSize, board_->frames().view());
  drivers_ = &addService<DriverModel>(*this, *kernel_);
  attachOemHelp(*this);
  // The desktop shell and its object model, whose classes the kernel's
  // modules build: they end before the modules do.
  addService<ObjectModel>(*this);
  addService<Shell>(*this);
  addService<MultimediaSetup>(*this);
}

Machine::~Machine() {
  // The machine's threads end first, while every service they may use is
  // still there.
  if (threads_) threads_->stopAll();
  destroyServices();
  std::error_code ec;
  fs::remove_all(scratch_, ec);
  if (ownRoot_) fs::remove_all(root_, ec);
}

}  // namespace stelo
