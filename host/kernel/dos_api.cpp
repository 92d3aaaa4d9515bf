// The kernel's program interface over the current machine.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>

#include "host/base/machine_base.h"
#include "host/kernel/kernel.h"
#include "host/kernel/threads.h"
#include "platform/devhlp.h"
#include "platform/dos.h"
#include "stelo/bytes.h"

namespace fs = std::filesystem;
using stelo::Kernel;
using stelo::MachineBase;

namespace {

// The kernel is looked up through the current machine at each use, so the calls below act on
// whichever machine is current and keep no state of their own here.
Kernel& K() { return MachineBase::current().service<Kernel>(); }
stelo::Log& L() { return MachineBase::current().log(); }
// Answers the code to fail with at the named call, or 0 to go on; callers return a nonzero code at
// once, so where the check stands decides what has already happened by then.
uint32_t fault(const char* name) { return MachineBase::current().faults().check(name); }

// Driver names come padded, so trailing blanks and NULs are cut: "ABC$    " becomes "ABC$". A name
// of nothing but padding becomes empty.
std::string trimmedDeviceName(const std::string& n) {
  std::string s = n;
  while (!s.empty() && (s.back() == ' ' || s.back() == 0)) s.pop_back();
  return s;
}

// Asks the driver to accept the open before a handle exists, so a refusal leaves nothing to undo
// and the caller's handle stays the 0 that DosOpen stored. The file number put in the packet is
// kept in the handle, because the close and ioctl packets must carry the same one.
APIRET openDevice(stelo::DriverDevice& d, HFILE* file) {
  Kernel::Handle h;
  h.kind = Kernel::HandleKind::Device;
  h.driver = &d;
  h.sfn = K().nextSfn();
  h.platformPath = trimmedDeviceName(d.deviceName());
  std::vector<uint8_t> pkt(RP_OPEN_SIZE, 0);
  pkt[RP_LENGTH] = uint8_t(pkt.size());
  pkt[RP_COMMAND] = CMD_OPEN;
  stelo::put16(pkt.data() + RP_OPEN_SFN, h.sfn);
  uint16_t status = K().sendRequest(d, pkt);
  // Only the low byte of the status goes into the answer: an error status whose low byte is 0x03
  // gives ERROR_DEVICE_BASE | 0x03.
  if (status & STATUS_ERROR) return ERROR_DEVICE_BASE | (status & 0xFF);
  *file = K().addHandle(std::move(h));
  return NO_ERROR;
}

}  // namespace

extern "C" {

// Tries the name as an installed driver's device, then as a host device, and only then as a file,
// so a device hides a file of the same bare name. The size and the last parameter are ignored, and
// the attributes matter only for a file this call creates.
APIRET DosOpen(PCSZ name, HFILE* file, ULONG* action, ULONG size, ULONG attributes,
               ULONG openFlags, ULONG openMode, PVOID) {
  (void)size;
  if (!name || !file) return ERROR_INVALID_PARAMETER;
  *file = 0;
  if (uint32_t rc = fault("kernel.DosOpen")) return rc;
  std::string n = name;
  L().add("kernel", "DosOpen " + n);
  // A device of an installed driver?
  // A device is named alone or as \DEV\NAME.
  std::string want = n.size() >= 5 && stelo::equalsNoCase(n.substr(0, 5), "\\DEV\\") ? n.substr(5) : n;
  // A backslash or colon left after the prefix is cut means a path: "\DEV\ABC$" is looked up as
  // "ABC$", while "C:\ABC$" goes straight to the file system.
  if (want.find('\\') == std::string::npos && want.find(':') == std::string::npos) {
    stelo::DriverDevices* drivers = K().driverDevices();
    if (stelo::DriverDevice* d = drivers ? drivers->findDevice(want) : nullptr) {
      if (action) *action = FILE_EXISTED;
      return openDevice(*d, file);
    }
    // A host device gets no open packet; DosDevIOCtl later finds it in the handle and calls it
    // directly.
    if (stelo::HostDevice* hd = K().hostDevice(want)) {
      Kernel::Handle h;
      h.kind = Kernel::HandleKind::Device;
      h.hostDevice = hd;
      h.platformPath = want;
      if (action) *action = FILE_EXISTED;
      *file = K().addHandle(std::move(h));
      return NO_ERROR;
    }
  }
  stelo::FileSystem::Resolved r;
  if (uint32_t rc = K().files().resolve(n, r)) return rc;
  if (r.directory) return ERROR_ACCESS_DENIED;
  // Only the access bits count here; the other bits of the open mode are ignored.
  ULONG access = openMode & 0x3;
  bool exists = r.exists;
  const char* mode = nullptr;
  ULONG act = 0;
  if (exists) {
    // The low four bits of the flags say what to do with a file that exists, the next four what to
    // do with one that does not.
    ULONG how = openFlags & 0x0F;
    if (how == OPEN_ACTION_FAIL_IF_EXISTS) return ERROR_FILE_EXISTS;
    if (how == OPEN_ACTION_REPLACE_IF_EXISTS) {
      // Replacing truncates the file as it opens, which needs write access, so a read-only request
      // has no mode and is refused before the file is touched.
      mode = access == OPEN_ACCESS_READONLY ? nullptr : (access == OPEN_ACCESS_WRITEONLY ? "wb" : "w+b");
      if (!mode) return ERROR_ACCESS_DENIED;
      act = FILE_TRUNCATED;
    } else {
      // A write-only open also uses "r+b", since "wb" would empty the file; canRead in the handle
      // is what keeps such a handle from reading.
      mode = access == OPEN_ACCESS_READONLY ? "rb" : "r+b";
      act = FILE_EXISTED;
    }
    std::error_code ec;
    auto perms = fs::status(r.host, ec).permissions();
    // The owner's write bit is tested here rather than left to fopen, which can succeed on a
    // read-only file for a privileged host user. It must come before fopen, because a replacing
    // open truncates at once.
    if (access != OPEN_ACCESS_READONLY && (perms & fs::perms::owner_write) == fs::perms::none)
      return ERROR_ACCESS_DENIED;
  } else {
    if ((openFlags & 0xF0) != OPEN_ACTION_CREATE_IF_NEW) return ERROR_FILE_NOT_FOUND;
    mode = "w+b";
    act = FILE_CREATED;
  }
  FILE* f = std::fopen(r.host.c_str(), mode);
  if (!f) return ERROR_ACCESS_DENIED;
  // Unbuffered: each DosWrite reaches the file before it answers, so a full
  // disk is reported by the write that met it.
  std::setvbuf(f, nullptr, _IONBF, 0);
  // The write permission is taken away after the open, so this handle can still fill the new file
  // while later opens for writing are refused.
  if (!exists && (attributes & FILE_READONLY)) {
    std::error_code ec;
    fs::permissions(r.host, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove, ec);
  }
  Kernel::Handle h;
  h.kind = Kernel::HandleKind::File;
  h.file = f;
  h.platformPath = K().files().absolute(n);
  h.canRead = access != OPEN_ACCESS_WRITEONLY;
  h.canWrite = access != OPEN_ACCESS_READONLY;
  *file = K().addHandle(std::move(h));
  if (action) *action = act;
  return NO_ERROR;
}

// Handle 0 is the keyboard and is served before the fault check and the handle table. For a file,
// reaching the end is no error: with 10 bytes left, a read of 100 answers NO_ERROR and an actual
// count of 10, and the next one a count of 0.
APIRET DosRead(HFILE file, PVOID buffer, ULONG length, ULONG* actual) {
  if (actual) *actual = 0;
  if (file == 0) return K().readKeyboard(static_cast<uint8_t*>(buffer), length, actual);
  if (uint32_t rc = fault("kernel.DosRead")) return rc;
  Kernel::Handle* h = K().handle(file);
  if (!h || h->kind != Kernel::HandleKind::File) return ERROR_INVALID_HANDLE;
  if (!h->canRead) return ERROR_ACCESS_DENIED;
  size_t n = std::fread(buffer, 1, length, h->file);
  if (actual) *actual = ULONG(n);
  // A short count alone may just be the end of the file; only the stream's error flag makes it a
  // failure.
  if (n < length && std::ferror(h->file)) return ERROR_READ_FAULT;
  return NO_ERROR;
}

// Handles 1 and 2 go to the console, past the fault check and the handle table, and count as
// written in full. For files a partial write still reports how many bytes went in, beside the
// error.
APIRET DosWrite(HFILE file, const void* buffer, ULONG length, ULONG* actual) {
  if (actual) *actual = 0;
  if (file == 1 || file == 2) {
    K().writeConsole(std::string_view(static_cast<const char*>(buffer), length));
    if (actual) *actual = length;
    return NO_ERROR;
  }
  if (uint32_t rc = fault("kernel.DosWrite")) return rc;
  Kernel::Handle* h = K().handle(file);
  if (!h || h->kind != Kernel::HandleKind::File) return ERROR_INVALID_HANDLE;
  if (!h->canWrite) return ERROR_ACCESS_DENIED;
  // Cleared so that a code left by some earlier call is not taken for the cause of a short write.
  errno = 0;
  size_t n = std::fwrite(buffer, 1, length, h->file);
  if (actual) *actual = ULONG(n);
  if (n == length) return NO_ERROR;
  // Saved before clearerr, which may change errno. The flag is cleared because DosRead would
  // otherwise take it for a read error at the next short read.
  const int error = errno;
  std::clearerr(h->file);
  return stelo::writeErrorCode(error);
}

// Files are closed on the host. Other handles are just removed, and when a driver stands behind
// one it is sent a close packet whose status is not passed on.
APIRET DosClose(HFILE file) {
  Kernel::Handle* h = K().handle(file);
  if (!h) return ERROR_INVALID_HANDLE;
  if (h->kind == Kernel::HandleKind::File) {
    // The handle is gone whatever the close answers.
    uint32_t rc = fault("kernel.DosClose");
    // The stream is closed even when a fault was asked for, so it does not leak; the fault's code
    // then wins over that of the close.
    if (std::fclose(h->file) != 0 && !rc) rc = stelo::writeErrorCode(errno);
    K().removeHandle(file);
    return rc;
  }
  std::vector<uint8_t> pkt(RP_OPEN_SIZE, 0);
  pkt[RP_LENGTH] = uint8_t(pkt.size());
  pkt[RP_COMMAND] = CMD_CLOSE;
  stelo::put16(pkt.data() + RP_OPEN_SFN, h->sfn);
  // Taken out of the handle first, because h must not be used once the handle is removed.
  stelo::DriverDevice* d = h->driver;
  K().removeHandle(file);
  if (d) K().sendRequest(*d, pkt);
  return NO_ERROR;
}

// Measures the file by seeking to its end, then works out the new position from the chosen base.
// In a file of 100 bytes at position 40, FILE_END with -30 gives 70; FILE_CURRENT with -50 would
// give -10, so the position goes back to 40 and the call fails.
APIRET DosSetFilePtr(HFILE file, int32_t distance, ULONG origin, ULONG* position) {
  Kernel::Handle* h = K().handle(file);
  if (!h || h->kind != Kernel::HandleKind::File) return ERROR_INVALID_HANDLE;
  int whence = origin == FILE_BEGIN ? SEEK_SET : origin == FILE_CURRENT ? SEEK_CUR : SEEK_END;
  if (origin > FILE_END) return ERROR_INVALID_FUNCTION;
  long here = std::ftell(h->file);
  std::fseek(h->file, 0, SEEK_END);
  long end = std::ftell(h->file);
  long base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? here : end;
  if (base + distance < 0) {
    std::fseek(h->file, here, SEEK_SET);
    return ERROR_NEGATIVE_SEEK;
  }
  std::fseek(h->file, base + distance, SEEK_SET);
  if (position) *position = ULONG(base + distance);
  return NO_ERROR;
}

APIRET DosDelete(PCSZ name) {
  if (!name) return ERROR_INVALID_PARAMETER;
  if (uint32_t rc = fault("kernel.DosDelete")) return rc;
  stelo::FileSystem::Resolved r;
  if (uint32_t rc = K().files().resolve(name, r)) return rc;
  if (!r.exists) return ERROR_FILE_NOT_FOUND;
  // Needed because fs::remove would also delete an empty directory.
  if (r.directory) return ERROR_ACCESS_DENIED;
  std::error_code ec;
  return fs::remove(r.host, ec) ? NO_ERROR : ERROR_ACCESS_DENIED;
}

APIRET DosCreateDir(PCSZ name, PVOID) {
  if (!name) return ERROR_INVALID_PARAMETER;
  stelo::FileSystem::Resolved r;
  if (uint32_t rc = K().files().resolve(name, r)) return rc;
  // A file of that name blocks the directory just as an existing directory does. Only the last
  // part of the path is created, so a missing parent fails below.
  if (r.exists) return ERROR_ACCESS_DENIED;
  std::error_code ec;
  return fs::create_directory(r.host, ec) ? NO_ERROR : ERROR_ACCESS_DENIED;
}

// The caller receives the very pointer the kernel's environment gave; no copy is made here.
APIRET DosScanEnv(PCSZ name, PCSZ* value) {
  if (!name || !value) return ERROR_INVALID_PARAMETER;
  const char* v = K().env(name);
  if (!v) return ERROR_ENVVAR_NOT_FOUND;
  *value = v;
  return NO_ERROR;
}

APIRET DosPutMessage(HFILE file, ULONG length, const char* message) {
  if (file != 1 && file != 2) return DosWrite(file, message, length, nullptr);
  K().writeConsole(std::string_view(message, length));
  return NO_ERROR;
}

APIRET DosLoadModule(PSZ failName, ULONG failLength, PCSZ name, HMODULE* module) {
  if (!name || !module) return ERROR_INVALID_PARAMETER;
  APIRET rc = K().loadModule(name, *module);
  // On failure the name asked for is reported, cut to the buffer with its terminator; on success
  // the buffer is left alone.
  if (rc && failName && failLength) {
    std::snprintf(failName, failLength, "%s", name);
  }
  return rc;
}

// A name, when given, wins over the ordinal.
APIRET DosQueryProcAddr(HMODULE module, ULONG ordinal, PCSZ name, PFN* address) {
  if (!address) return ERROR_INVALID_PARAMETER;
  *address = nullptr;
  if (!K().module(module)) return ERROR_INVALID_HANDLE;
  void* p = nullptr;
  if (name) {
    p = K().symbol(module, name);
  } else {
    // Exports by ordinal: a module lists them in its "ordinals" table of names.
    using Table = const char* const*;
    auto table = reinterpret_cast<Table>(K().symbol(module, "StelOrdinalNames"));
    if (table) {
      // Ordinals count from 1 and a null entry ends the table: with "A", "B", null, ordinal 2
      // finds "B", while 0 or 3 finds nothing.
      for (ULONG i = 0; table[i]; ++i)
        if (i + 1 == ordinal) p = K().symbol(module, table[i]);
    }
  }
  if (!p) return ERROR_PROC_NOT_FOUND;
  *address = reinterpret_cast<PFN>(p);
  return NO_ERROR;
}

APIRET DosQueryModuleName(HMODULE module, ULONG length, PSZ name) {
  Kernel::Module* m = K().module(module);
  if (!m) return ERROR_INVALID_HANDLE;
  std::string n = m->platformPath.empty() ? m->name : m->platformPath;
  // The terminator must fit too, so a name of 8 characters needs a length of 9; a shorter buffer
  // is left untouched.
  if (n.size() + 1 > length) return ERROR_BUFFER_OVERFLOW;
  std::memcpy(name, n.c_str(), n.size() + 1);
  return NO_ERROR;
}

APIRET DosQueryModuleHandle(PCSZ name, HMODULE* module) {
  if (!name || !module) return ERROR_INVALID_PARAMETER;
  // Only a module already loaded is found: by its platform path when the
  // name is a path, else by its name.
  std::string n = name;
  bool path = n.find_first_of("\\:/") != std::string::npos;
  if (path) {
    n = K().files().absolute(n);
  } else {
    // The name is cut at its first dot, so "ABC.DLL" is looked for as "ABC".
    size_t dot = n.find('.');
    if (dot != std::string::npos) n = n.substr(0, dot);
  }
  for (HMODULE h = 1; h < 4096; ++h) {
    Kernel::Module* m = K().module(h);
    // Slots without references are passed over, so a module that has been freed is not answered.
    if (!m || m->refs <= 0) continue;
    if (!n.empty() && stelo::equalsNoCase(path ? m->platformPath : m->name, n)) {
      *module = h;
      return NO_ERROR;
    }
  }
  return ERROR_MOD_NOT_FOUND;
}

APIRET DosFreeModule(HMODULE module) { return K().freeModule(module); }

// The address in the machine's linear space is itself the pointer handed out. Memory asked for
// without PAG_WRITE is marked read-only, which DosDevIOCtl later honours when it makes a selector
// for it.
APIRET DosAllocMem(PVOID* base, ULONG size, ULONG flags) {
  if (!base) return ERROR_INVALID_PARAMETER;
  *base = nullptr;
  if (size == 0) return ERROR_INVALID_PARAMETER;
  uint32_t at = K().memory().alloc(size);
  if (!at) return ERROR_NOT_ENOUGH_MEMORY;
  if (!(flags & PAG_WRITE)) K().memory().setReadOnly(at, true);
  *base = reinterpret_cast<void*>(uintptr_t(at));
  return NO_ERROR;
}

APIRET DosFreeMem(PVOID base) {
  return K().memory().free(uint32_t(reinterpret_cast<uintptr_t>(base))) ? NO_ERROR : ERROR_INVALID_ACCESS;
}

ULONG DosFlatToFar16(const void* p) {
  uintptr_t v = reinterpret_cast<uintptr_t>(p);
  // Only addresses below 4 GB can lie in the linear space; anything higher has no far form and
  // answers 0.
  if (v >> 32) return 0;
  return K().memory().tiledFar(uint32_t(v));
}

APIRET DosSleep(ULONG milliseconds) {
  MachineBase& m = MachineBase::current();
  // A thread the system started sleeps while the others run; any other
  // thread runs the clock out itself.
  if (stelo::Threads* t = m.findService<stelo::Threads>(); t && t->currentTid() != 0)
    return t->sleep(milliseconds);
  m.clock().advanceMs(milliseconds);
  return NO_ERROR;
}

APIRET DosCreateThread(TID* tid, PFNTHREAD fn, uintptr_t argument, ULONG flags, ULONG stackSize) {
  // A machine may run without the thread service; creating a thread then fails as if the limit
  // were reached, and the calls on a thread id find none.
  stelo::Threads* t = MachineBase::current().findService<stelo::Threads>();
  return t ? t->create(tid, fn, argument, flags, stackSize) : APIRET(ERROR_MAX_THRDS_REACHED);
}

APIRET DosResumeThread(TID tid) {
  stelo::Threads* t = MachineBase::current().findService<stelo::Threads>();
  return t ? t->resume(tid) : APIRET(ERROR_INVALID_THREADID);
}

APIRET DosWaitThread(TID* tid, ULONG option) {
  stelo::Threads* t = MachineBase::current().findService<stelo::Threads>();
  return t ? t->wait(tid, option) : APIRET(ERROR_INVALID_THREADID);
}

// The whole listing is taken now and kept in a search handle, so files made later do not show up
// in DosFindNext. The handle exists only when something was found, so an empty search leaves
// nothing to close.
APIRET DosFindFirst(PCSZ pattern, HDIR* dir, ULONG attributes, FILEFINDBUF* buffer, ULONG length,
                    ULONG* count, ULONG) {
  if (!pattern || !dir || !buffer || length < sizeof(FILEFINDBUF)) return ERROR_INVALID_PARAMETER;
  std::vector<stelo::FileSystem::Entry> found;
  uint32_t rc = K().files().find(pattern, found);
  if (rc && rc != ERROR_NO_MORE_FILES) return rc;
  std::erase_if(found, [&](const stelo::FileSystem::Entry& e) {
    // Directories appear only when asked for; asking for them does not drop the ordinary files.
    return (e.directory && !(attributes & FILE_DIRECTORY)) || e.name == "." || e.name == "..";
  });
  if (found.empty()) {
    if (count) *count = 0;
    return ERROR_NO_MORE_FILES;
  }
  Kernel::Handle h;
  h.kind = Kernel::HandleKind::Search;
  h.platformPath = pattern;
  h.found = std::move(found);
  HDIR id = K().addHandle(std::move(h));
  *dir = id;
  if (count) *count = 0;
  return DosFindNext(id, buffer, length, count);
}

// Gives one entry a call, whatever count the caller passed in, and moves the handle's index past
// it. A name too long for the record is cut to fit.
APIRET DosFindNext(HDIR dir, FILEFINDBUF* buffer, ULONG length, ULONG* count) {
  Kernel::Handle* h = K().handle(dir);
  if (!h || h->kind != Kernel::HandleKind::Search) return ERROR_INVALID_HANDLE;
  if (!buffer || length < sizeof(FILEFINDBUF)) return ERROR_INVALID_PARAMETER;
  if (count) *count = 0;
  if (h->next >= h->found.size()) return ERROR_NO_MORE_FILES;
  const stelo::FileSystem::Entry& e = h->found[h->next++];
  buffer->attributes = e.directory ? FILE_DIRECTORY : FILE_NORMAL;
  buffer->size = ULONG(e.size);
  std::snprintf(buffer->name, sizeof buffer->name, "%s", e.name.c_str());
  if (count) *count = 1;
  return NO_ERROR;
}

APIRET DosFindClose(HDIR dir) {
  Kernel::Handle* h = K().handle(dir);
  // Searches share the handle table with files and devices, so the kind is checked before anything
  // is removed.
  if (!h || h->kind != Kernel::HandleKind::Search) return ERROR_INVALID_HANDLE;
  K().removeHandle(dir);
  return NO_ERROR;
}

// A host device is called directly with the caller's pointers. For a driver both packets are made
// reachable through selectors, a request packet is built in a kernel buffer and passed to its
// strategy routine, and then everything is taken down again. The driver's status is remembered in
// lastDeviceStatus on both ways.
APIRET DosDevIOCtl(HFILE device, ULONG category, ULONG function, PVOID param, ULONG paramMax,
                   ULONG* paramLength, PVOID data, ULONG dataMax, ULONG* dataLength) {
  Kernel::Handle* h = K().handle(device);
  if (!h || h->kind != Kernel::HandleKind::Device) return ERROR_INVALID_HANDLE;
  if (uint32_t rc = fault("kernel.DosDevIOCtl")) return rc;
  if (h->hostDevice) {
    // A null packet is passed with length 0, whatever maximum the caller gave.
    uint16_t status = h->hostDevice->ioctl(uint8_t(category), uint8_t(function),
                                           static_cast<uint8_t*>(param), param ? paramMax : 0,
                                           static_cast<uint8_t*>(data), data ? dataMax : 0);
    K().lastDeviceStatus = status;
    if (status & STATUS_ERROR) return ERROR_DEVICE_BASE | (status & 0xFF);
    return NO_ERROR;
  }
  Kernel& k = K();
  auto& mem = k.memory();
  // Each packet is seen by the driver through a selector whose limit is the
  // packet's length. A packet outside the linear space goes through a
  // kernel buffer and is copied back after the call.
  struct Tile {
    // A selector of 0 means there is no packet, and the driver sees a null far pointer; a bounce
    // of 0 means the caller's own memory is used.
    uint16_t sel = 0;
    uint32_t bounce = 0;
    uint8_t* user = nullptr;
    uint32_t len = 0;
  };
  auto tile = [&](void* p, ULONG len) {
    Tile t;
    if (!p || !len) return t;
    t.user = static_cast<uint8_t*>(p);
    t.len = len;
    uint32_t lin = uint32_t(reinterpret_cast<uintptr_t>(p));
    // The upper half is tested first because cutting an address to 32 bits could hit an unrelated
    // place: 0x7F0000001000 would become 0x1000. The result is then compared with the caller's
    // pointer, so only memory really in the linear space is used directly.
    uint8_t* host = reinterpret_cast<uintptr_t>(p) >> 32 ? nullptr : mem.at(lin, len);
    if (host != t.user) {
      t.bounce = mem.alloc(len, nullptr);
      if (!t.bounce) return t;
      host = mem.at(t.bounce, len);
      std::memcpy(host, p, len);
      lin = t.bounce;
    }
    // Read-only memory gets a read-only selector, so the driver cannot write where the program
    // could not. A bounce buffer is the kernel's own copy and needs no such limit.
    bool ro = !t.bounce && mem.readOnly(lin);
    t.sel = mem.makeLdtSelector(host, lin, len, ro ? stelo::Memory::kReadOnlyData : stelo::Memory::kData);
    return t;
  };
  auto untile = [&](Tile& t) {
    if (t.bounce) {
      // The full length is copied back, not just what the driver changed, and this must happen
      // before the buffer is freed.
      std::memcpy(t.user, mem.at(t.bounce, t.len), t.len);
      mem.free(t.bounce);
    }
    if (t.sel) mem.freeSelector(t.sel);
  };
  Tile tp = tile(param, paramMax), td = tile(data, dataMax);
  auto buf = k.kernelBuffer(RP_IOCTL_SIZE);
  uint8_t* pkt = mem.at(buf.linear, RP_IOCTL_SIZE);
  pkt[RP_LENGTH] = RP_IOCTL_SIZE;
  pkt[RP_COMMAND] = CMD_IOCTL;
  pkt[RP_IOCTL_CATEGORY] = uint8_t(category);
  pkt[RP_IOCTL_FUNCTION] = uint8_t(function);
  // The offset is 0 because each selector starts exactly at its packet.
  stelo::put32(pkt + RP_IOCTL_PARAM, tp.sel ? MAKE_FAR(tp.sel, 0) : 0);
  stelo::put32(pkt + RP_IOCTL_DATA, td.sel ? MAKE_FAR(td.sel, 0) : 0);
  stelo::put16(pkt + RP_IOCTL_SFN, h->sfn);
  // The packet carries the caller's current length when one is given, else the maximum; the
  // selector's limit comes from the maximum in both cases.
  stelo::put16(pkt + RP_IOCTL_PARAM_LEN, uint16_t(paramLength ? *paramLength : paramMax));
  stelo::put16(pkt + RP_IOCTL_DATA_LEN, uint16_t(dataLength ? *dataLength : dataMax));
  uint16_t status = h->driver->strategy(buf.far());
  // Done before the status is looked at, so the driver's output reaches the caller and the
  // selectors are released even when the request failed.
  untile(tp);
  untile(td);
  k.releaseBuffer(buf);
  char line[96];
  std::snprintf(line, sizeof line, "ioctl cat=0x%02X fn=0x%02X status=0x%04X", unsigned(category),
                unsigned(function), status);
  L().add("ioctl", line);
  K().lastDeviceStatus = status;
  if (paramLength) *paramLength = paramMax;
  if (dataLength) *dataLength = dataMax;
  if (status & STATUS_ERROR) return ERROR_DEVICE_BASE | (status & 0xFF);
  return NO_ERROR;
}

}  // extern "C"
