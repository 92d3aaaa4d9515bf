/*
 * Holds one machine's kernel state: the selectors and information segment programs read,
 * environment, console and keyboard, far code, timer callbacks, open handles, devices and loaded
 * modules. The constructor lays out the fixed descriptors and ties the information segment to the
 * virtual clock. startProgram() and endProgram() bracket a program's life, and what it allocates
 * or loads in between is recorded under its number so that its end can give it back. Module images
 * are the exception: freeing only lowers a count, and the destructor unmaps them.
 */
#include "host/kernel/kernel.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "host/base/machine_base.h"
#include "host/hw/pc.h"
#include "platform/devhlp.h"
#include "stelo/bytes.h"

namespace fs = std::filesystem;

namespace stelo {

Kernel::Kernel(MachineBase& m, const KernelSetup& setup) : m_(m), memory_(m.faults()) {
  // The global information segment, kept equal to the virtual clock.
  infoLinear_ = memory_.allocSystem(0x1000);
  infoSel_ = 0x0220;
  memory_.setDescriptor(infoSel_, {memory_.at(infoLinear_, INFOSEG_SIZE), infoLinear_,
                                   INFOSEG_SIZE - 1, Memory::kReadOnlyData, false});
  // The flag byte lies 0x80 into the information segment's block. Its own selector has that byte
  // as base and a limit of 0, so the far pointer reaches this byte alone, at offset 0.
  yieldFlag_ = memory_.at(infoLinear_, 0x100) + 0x80;
  uint16_t ysel = 0x0228;
  memory_.setDescriptor(ysel, {yieldFlag_, infoLinear_ + 0x80, 0, Memory::kReadOnlyData, false});
  yieldFar_ = MAKE_FAR(ysel, 0);
  // The callback runs on later clock changes only; the direct call after it fills in the time
  // before anything reads the segment.
  m.clock().onChange([this] { updateInfoSeg(); });
  updateInfoSeg();

  // A few kernel descriptors below the flat one, which none of the driver's
  // tests for a flat selector accept, then the flat data selector itself.
  memory_.setDescriptor(0x0068, {nullptr, 0x00010000, 0xFFFF, Memory::kPresent | Memory::kSegment | Memory::kCode, false});
  memory_.setDescriptor(0x0070, {nullptr, 0x00020000, 0xFFFF, Memory::kData, false});
  memory_.setDescriptor(0x0078, {nullptr, 0, 0xFFFFFFFF, Memory::kPresent | Memory::kSegment | Memory::kCode | Memory::kWritable, true});
  memory_.setDescriptor(flatSel_, {nullptr, 0, 0xFFFFFFFF, Memory::kData, true});
  // The BIOS data area.
  memory_.setDescriptor(BIOS_DATA_SELECTOR,
                        {setup.biosData, kBiosDataBase, kBiosDataSize - 1, Memory::kData, false});
  memory_.mapPhysical(kBiosDataBase, kBiosDataSize, setup.biosData);
  memory_.mapPhysical(kUpperMemoryBase, kUpperMemorySize, setup.upperMemory);

  scratchFolder_ = setup.scratchFolder;
  moduleFolder_ = scratchFolder_ / "modules";
  // Asked anew at each lookup, so the current directory follows whichever program is running.
  files_.setProgramSource([this] { return memory_.program(); });
}

Memory::Owner Kernel::startProgram() {
  // Copied before the new program is made, so it is the starter's directory; later changes by
  // either do not reach the other.
  std::string directory = files_.currentDirectory();
  Memory::Owner program = memory_.newProgram();
  files_.startProgram(program, std::move(directory));
  m_.log().add("kernel", "program " + std::to_string(program) + " started");
  return program;
}

// The system and the first program are never ended: what they own lasts as long as the machine.
void Kernel::endProgram(Memory::Owner program) {
  if (program == Memory::kSystem || program == Memory::kFirstProgram) return;
  size_t modules = 0;
  // Searches again after each erase instead of stepping on from an iterator that is no longer
  // valid. Each entry gives back one count.
  for (auto it = programModules_.find(program); it != programModules_.end() && it->first == program;
       it = programModules_.find(program)) {
    const HMODULE h = it->second;
    programModules_.erase(it);
    if (Module* mod = module(h); mod && mod->refs > 0) --mod->refs;
    ++modules;
  }
  size_t blocks = memory_.freeProgram(program);
  files_.endProgram(program);
  m_.log().add("kernel", "program " + std::to_string(program) + " ended, " +
                             std::to_string(blocks) + " blocks and " + std::to_string(modules) +
                             " modules freed");
}

void Kernel::recordIoctl(IoctlRecord record) {
  ioctls_.push_back(std::move(record));
  if (ioctls_.size() > kIoctlTraceSize) ioctls_.pop_front();
  ++ioctlCount_;
}

// Records are numbered from 0 by the running count, and only the latest are kept. With 10 recorded
// and 4 kept, first is 6: asking since 8 gives numbers 8 and 9, asking since 3 starts at 6, the
// oldest left.
std::vector<Kernel::IoctlRecord> Kernel::ioctlsSince(uint64_t count) const {
  const uint64_t first = ioctlCount_ - ioctls_.size();
  std::vector<IoctlRecord> out;
  for (uint64_t i = count > first ? count : first; i < ioctlCount_; ++i)
    out.push_back(ioctls_[size_t(i - first)]);
  return out;
}

Kernel::~Kernel() {
  handles_.clear();  // closes the files still open
  for (auto& [h, mod] : modules_)
    if (mod.dl) dlclose(mod.dl);
  // With an error code, a folder that cannot be removed does not throw out of the destructor.
  std::error_code ec;
  fs::remove_all(moduleFolder_, ec);
}

void Kernel::updateInfoSeg() {
  uint8_t* p = memory_.at(infoLinear_, INFOSEG_SIZE);
  put32(p + INFOSEG_SECONDS, uint32_t(m_.clock().nowUs() / 1000000));
  put32(p + INFOSEG_MILLISECONDS, m_.clock().nowMs());
}

void Kernel::setEnv(std::string name, std::string value) { env_[upperCase(name)] = std::move(value); }
void Kernel::unsetEnv(const std::string& name) { env_.erase(upperCase(name)); }
// The pointer reaches into the stored string, so it holds only until that variable is set again or
// removed.
const char* Kernel::env(const std::string& name) const {
  auto it = env_.find(upperCase(name));
  return it == env_.end() ? nullptr : it->second.c_str();
}

std::string Kernel::takeConsole() {
  std::string out;
  out.swap(console_);
  return out;
}

void Kernel::typeKeys(std::string_view bytes) { keys_.insert(keys_.end(), bytes.begin(), bytes.end()); }

// Does not wait: it answers what is queued, possibly 0 bytes. With autoEnter_ on, a read that
// finds nothing gets a typed Enter instead. A one-byte read then takes the carriage return and
// leaves the line feed for the next read; a longer one takes both and stops, since n is no longer
// 0.
APIRET Kernel::readKeyboard(uint8_t* buffer, ULONG length, ULONG* actual) {
  ULONG n = 0;
  while (n < length) {
    if (keys_.empty()) {
      if (!autoEnter_ || n > 0) break;
      keys_.push_back('\r');
      keys_.push_back('\n');
      ++autoEnters_;
    }
    buffer[n++] = keys_.front();
    keys_.pop_front();
  }
  keysRead_ += n;
  if (actual) *actual = n;
  m_.log().add("kernel", "keyboard read " + std::to_string(length) + " -> " + std::to_string(n));
  return NO_ERROR;
}

uint32_t Kernel::registerFarCode(FarCode code) {
  // Far code lives in selector 0x0080's space, one entry per 16 bytes.
  uint32_t far = MAKE_FAR(0x0080, uint16_t(0x10 * ++farCodeNext_));
  farCode_[far] = std::move(code);
  return far;
}

void Kernel::unregisterFarCode(uint32_t far) { farCode_.erase(far); }

uint32_t Kernel::farCall(uint32_t far, void* argument) {
  auto it = farCode_.find(far);
  if (it == farCode_.end()) {
    m_.log().add("kernel", "far call to an empty address");
    return 0xFFFFFFFF;
  }
  // Called through a copy, so the code may unregister itself while it runs.
  FarCode code = it->second;
  return code(argument);
}

// Callbacks do not nest: one raised while another runs, or with interrupts off, waits in the
// queue. Those raised during fn run right after it, in the order they came.
void Kernel::raiseTimer(std::function<void()> fn) {
  if (!interruptsEnabled_ || timerDepth_ > 0) {
    pendingTimer_.push_back(std::move(fn));
    return;
  }
  ++timerDepth_;
  fn();
  --timerDepth_;
  runPendingTimers();
}

void Kernel::runPendingTimers() {
  // All conditions are tested anew on each pass, as a callback may turn interrupts off and leave
  // the rest waiting.
  while (interruptsEnabled_ && timerDepth_ == 0 && !pendingTimer_.empty()) {
    // Moved out and erased before the call, because the callback may itself queue another and so
    // shift the storage.
    auto fn = std::move(pendingTimer_.front());
    pendingTimer_.erase(pendingTimer_.begin());
    ++timerDepth_;
    fn();
    --timerDepth_;
  }
}

Kernel::Handle* Kernel::handle(HFILE h) {
  auto it = handles_.find(h);
  return it == handles_.end() ? nullptr : &it->second;
}

HFILE Kernel::addHandle(Handle h) {
  HFILE id = nextHandle_++;
  handles_[id] = std::move(h);
  return id;
}

void Kernel::removeHandle(HFILE h) { handles_.erase(h); }

Kernel::KernelBuffer Kernel::kernelBuffer(uint32_t size) {
  KernelBuffer b;
  b.linear = memory_.allocSystem(size);
  if (!b.linear) return b;
  b.sel = memory_.makeLdtSelector(memory_.at(b.linear, size), b.linear, size, Memory::kData,
                                  Memory::kSystem);
  return b;
}

// Takes a half-made buffer too, skipping a zero part. The selector goes before the memory it
// describes.
void Kernel::releaseBuffer(const KernelBuffer& b) {
  if (b.sel) memory_.freeSelector(b.sel);
  if (b.linear) memory_.free(b.linear);
}

// The driver takes a far address, so the packet is copied into kernel memory for the call. Its
// answers are written there and must be copied back before the buffer is released.
uint16_t Kernel::sendRequest(DriverDevice& device, std::vector<uint8_t>& packet) {
  KernelBuffer b = kernelBuffer(uint32_t(packet.size()));
  uint8_t* p = memory_.at(b.linear, uint32_t(packet.size()));
  std::memcpy(p, packet.data(), packet.size());
  uint16_t status = device.strategy(b.far());
  std::memcpy(packet.data(), p, packet.size());
  releaseBuffer(b);
  return status;
}

void Kernel::registerHostDevice(std::string name, std::unique_ptr<HostDevice> device) {
  hostDevices_.emplace_back(std::move(name), std::move(device));
}

// The kernel keeps ownership of the device. Of two registered under one name, the first is found.
HostDevice* Kernel::hostDevice(std::string_view name) {
  for (auto& [n, d] : hostDevices_)
    if (equalsNoCase(n, name)) return d.get();
  return nullptr;
}

fs::path Kernel::moduleDirectory() {
  if (const char* d = std::getenv("STELO_MODULE_DIR"); d && *d) return d;
#ifdef STELO_BUILD_MODULE_DIR
  return STELO_BUILD_MODULE_DIR;
#else
  return {};
#endif
}

namespace {
// "C:\MMOS2\audio.dll" gives "AUDIO". The cut is at the first dot, so "a.b.dll" gives "A", and
// ".dll" gives nothing, which the load refuses as an invalid name.
std::string baseName(std::string_view name) {
  std::string n(name);
  std::replace(n.begin(), n.end(), '/', '\\');
  size_t cut = n.find_last_of("\\:");
  if (cut != std::string::npos) n = n.substr(cut + 1);
  size_t dot = n.find('.');
  if (dot != std::string::npos) n = n.substr(0, dot);
  return upperCase(n);
}
// Only an ELF image can go to dlopen. Another file of that name on the drive is passed over, and
// the search goes on to the build's modules.
bool isElf(const fs::path& p) {
  FILE* f = std::fopen(p.c_str(), "rb");
  if (!f) return false;
  char magic[4] = {};
  size_t n = std::fread(magic, 1, 4, f);
  std::fclose(f);
  return n == 4 && std::memcmp(magic, "\x7f" "ELF", 4) == 0;
}
}  // namespace

// Makes a new instance even if the module is already loaded, and records no program as its user;
// loadModule() adds both. The lock must be recursive, as loadModule() already holds it when
// calling here.
APIRET Kernel::loadModuleInstance(std::string_view name, HMODULE& out) {
  std::lock_guard g(modulesLock_);
  out = 0;
  if (m_.faults().check("kernel.DosLoadModule")) return ERROR_MOD_NOT_FOUND;
  std::string base = baseName(name);
  if (base.empty()) return ERROR_INVALID_NAME;
  // A module is found on the machine's drive by its platform path, else in
  // the build's modules folder by its name.
  fs::path source;
  std::string platformPath;
  if (name.find_first_of("\\:/") != std::string_view::npos) {
    FileSystem::Resolved r;
    if (files_.resolve(name, r) == NO_ERROR && r.exists && !r.directory && isElf(r.host)) {
      source = r.host;
      platformPath = files_.absolute(name);
    }
  } else if (const char* libpath = env("LIBPATH")) {
    std::string lp = libpath;
    size_t start = 0;
    // Tries each folder in turn, skipping empty ones: for AUDIO, "C:\A;;C:\B" tries
    // "C:\A\AUDIO.DLL" and then "C:\B\AUDIO.DLL". The first ELF file wins.
    while (start <= lp.size()) {
      size_t end = lp.find(';', start);
      std::string dir = lp.substr(start, end == std::string::npos ? std::string::npos : end - start);
      if (!dir.empty()) {
        std::string cand = dir + (dir.back() == '\\' ? "" : "\\") + base + ".DLL";
        FileSystem::Resolved r;
        if (files_.resolve(cand, r) == NO_ERROR && r.exists && isElf(r.host)) {
          source = r.host;
          platformPath = files_.absolute(cand);
          break;
        }
      }
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  if (source.empty()) {
    // The base name is upper case, so on a host that minds case the built file must be named like
    // "AUDIO.so".
    fs::path built = moduleDirectory() / (base + ".so");
    std::error_code ec;
    if (!fs::exists(built, ec)) return ERROR_MOD_NOT_FOUND;
    source = built;
  }
  // Each load is a private copy, so its globals belong to this machine (and,
  // for a driver, to this configuration line) alone.
  std::error_code ec;
  fs::create_directories(moduleFolder_, ec);
  // The number makes each file name new. dlopen on a file already open would answer the same
  // image, with its globals shared.
  fs::path copy = moduleFolder_ / (base + "." + std::to_string(++moduleInstance_) + ".so");
  fs::copy_file(source, copy, fs::copy_options::overwrite_existing, ec);
  if (ec) return ERROR_MOD_NOT_FOUND;
  // RTLD_NOW makes a missing symbol fail the load here, not a later call; RTLD_LOCAL keeps one
  // module's exports from satisfying another's references.
  void* dl = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!dl) {
    m_.log().add("kernel", std::string("module load failed: ") + dlerror());
    return ERROR_MOD_NOT_FOUND;
  }
  HMODULE h = nextModule_++;
  modules_[h] = Module{base, platformPath, copy, dl, 1};
  m_.log().add("kernel", "module " + base + " loaded as " + std::to_string(h));
  out = h;
  return NO_ERROR;
}

APIRET Kernel::loadModule(std::string_view name, HMODULE& out) {
  // One load at a time, so two threads loading a module load it once.
  std::lock_guard g(modulesLock_);
  std::string base = baseName(name);
  APIRET rc = ERROR_MOD_NOT_FOUND;
  bool found = false;
  // Compares base names only, so a path finds a loaded module of that name from any folder. One
  // whose count fell to 0 is passed over and loaded afresh, with new globals.
  for (auto& [h, mod] : modules_) {
    if (mod.name == base && mod.refs > 0 && mod.dl) {
      ++mod.refs;
      out = h;
      rc = NO_ERROR;
      found = true;
      break;
    }
  }
  if (!found) rc = loadModuleInstance(name, out);
  // Only programs that endProgram() cleans up after are recorded.
  if (rc == NO_ERROR && memory_.program() > Memory::kFirstProgram)
    programModules_.emplace(memory_.program(), out);
  return rc;
}

// Also finds a module whose count is 0, as its entry stays; callers that care test refs.
Kernel::Module* Kernel::module(HMODULE h) {
  std::lock_guard g(modulesLock_);
  auto it = modules_.find(h);
  return it == modules_.end() ? nullptr : &it->second;
}

void* Kernel::symbol(HMODULE h, const char* name) {
  Module* mod = module(h);
  if (!mod || !mod->dl) return nullptr;
  return dlsym(mod->dl, name);
}

// A module from the build's folder has an empty platform path, so only its name finds it.
HMODULE Kernel::loadedModule(std::string_view name, bool byPath) {
  std::lock_guard g(modulesLock_);
  for (auto& [h, mod] : modules_)
    if (mod.refs > 0 && equalsNoCase(byPath ? mod.platformPath : mod.name, name)) return h;
  return 0;
}

APIRET Kernel::freeModule(HMODULE h) {
  std::lock_guard g(modulesLock_);
  Module* mod = module(h);
  if (!mod || mod->refs <= 0) return ERROR_INVALID_HANDLE;
  // Drops one of the program's records along with the count, so its end does not give the same
  // load back twice. After two loads and one free, one record is left for endProgram().
  for (auto it = programModules_.find(memory_.program());
       it != programModules_.end() && it->first == memory_.program(); ++it)
    if (it->second == h) {
      programModules_.erase(it);
      break;
    }
  // The image stays mapped until the machine goes, as code of it may still
  // be registered (a class, a timer); only the count drops.
  --mod->refs;
  return NO_ERROR;
}

}  // namespace stelo
