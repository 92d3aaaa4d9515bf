#include "host/machine/machine.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <system_error>

#include "host/common/bytes.h"
#include "host/devkit/drivers.h"
#include "host/kernel/kernel.h"

namespace fs = std::filesystem;

namespace stelo {

namespace {
std::mutex gCurrentLock;
Machine* gCurrent = nullptr;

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
  Machine* m = currentOrNull();
  if (!m) {
    std::fprintf(stderr, "stelo: a platform call was made with no machine running\n");
    std::abort();
  }
  return *m;
}

Machine* Machine::currentOrNull() {
  std::lock_guard g(gCurrentLock);
  return gCurrent;
}

Machine::Machine(MachineConfig config)
    : config_(std::move(config)), ports_(&clock_.nowUsRef()) {
  log_.setTime(&clock_.nowUsRef());
  scratch_ = makeTemp("stelo-scratch");
  if (config_.root.empty()) {
    root_ = makeTemp("stelo-drive");
    ownRoot_ = true;
  } else {
    root_ = fs::absolute(config_.root);
    std::error_code ec;
    fs::create_directories(root_, ec);
  }
  {
    std::lock_guard g(gCurrentLock);
    previous_ = gCurrent;
    gCurrent = this;
  }
  // The BIOS data word at 0x40:0x63 names the display's CRT controller port.
  put16(biosData_ + 0x63, 0x03D4);

  kernel_ = std::make_unique<Kernel>(*this);
  kernel_->files().mapDrive('C', root_);
  drivers_ = std::make_unique<DriverModel>(*this);
  if (config_.board != BoardModel::None) {
    board_ = std::make_unique<CaptureBoard>(config_.board, config_.portBase);
    ports_.claim(config_.portBase, uint16_t(config_.portBase + CaptureBoard::kPortCount - 1),
                 board_.get());
  }
  attachPlatformDevices();
}

Machine::~Machine() {
  drivers_.reset();
  kernel_.reset();
  {
    std::lock_guard g(gCurrentLock);
    if (gCurrent == this) gCurrent = previous_;
  }
  std::error_code ec;
  fs::remove_all(scratch_, ec);
  if (ownRoot_) fs::remove_all(root_, ec);
}

}  // namespace stelo
