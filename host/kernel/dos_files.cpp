// The kernel's file calls: opening (devices are opened in dos_devices.cpp),
// reading, writing, seeking, closing, deleting, moving, directories and
// directory searches, the search along a path and each program's current
// directory, over the machine's drives.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "host/kernel/dos_calls.h"
#include "host/kernel/files.h"

namespace fs = std::filesystem;
using stelo::Kernel;
using stelo::dos::fault;
using stelo::dos::K;
using stelo::dos::L;

extern "C" {

// Calls that take a file name have FileSystem::resolve turn it into a host path, learn whether it
// exists and is a directory, and then act through C streams or std::filesystem. Open files,
// devices and searches share the kernel's handle table, and a call given a handle of the wrong
// kind answers ERROR_INVALID_HANDLE. Reads from handle 0 and writes to 1 and 2 go to the keyboard
// and console without consulting that table. Many calls first ask the fault check under their own
// name and return its code if it is not zero. A search is collected whole by DosFindFirst, handed
// out by DosFindNext and released by DosFindClose.
APIRET DosOpen(PCSZ name, HFILE* file, ULONG* action, ULONG size, ULONG attributes, ULONG openFlags,
               ULONG openMode, PVOID) {
  (void)size;
  if (!name || !file) return ERROR_INVALID_PARAMETER;
  *file = 0;
  if (uint32_t rc = fault("kernel.DosOpen")) return rc;
  std::string n = name;
  L().add("kernel", "DosOpen " + n);
  // Devices come before files, and a device's answer is final even when it is an error.
  if (APIRET rc = 0; stelo::dos::openDevice(n, file, action, rc)) return rc;
  stelo::FileSystem::Resolved r;
  if (uint32_t rc = K().files().resolve(n, r)) return rc;
  if (r.directory) return ERROR_ACCESS_DENIED;
  ULONG access = openMode & 0x3;
  bool exists = r.exists;
  const char* mode = nullptr;
  ULONG act = 0;
  if (exists) {
    // The low four bits of openFlags decide about an existing file, the next four about a missing
    // one. Here any value other than fail or replace opens the file with its content kept.
    ULONG how = openFlags & 0x0F;
    if (how == OPEN_ACTION_FAIL_IF_EXISTS) return ERROR_FILE_EXISTS;
    if (how == OPEN_ACTION_REPLACE_IF_EXISTS) {
      mode = access == OPEN_ACCESS_READONLY ? nullptr
                                            : (access == OPEN_ACCESS_WRITEONLY ? "wb" : "w+b");
      if (!mode) return ERROR_ACCESS_DENIED;
      act = FILE_TRUNCATED;
    } else {
      // "r+b" also serves write-only access, because "wb" would empty the file. The stream could
      // then be read, so it is canRead in the handle that refuses it.
      mode = access == OPEN_ACCESS_READONLY ? "rb" : "r+b";
      act = FILE_EXISTED;
    }
    std::error_code ec;
    // This comes before fopen, so a replace of a read-only file is refused while its content is
    // still there.
    auto perms = fs::status(r.host, ec).permissions();
    if (access != OPEN_ACCESS_READONLY && (perms & fs::perms::owner_write) == fs::perms::none)
      return ERROR_ACCESS_DENIED;
  } else {
    if ((openFlags & 0xF0) != OPEN_ACTION_CREATE_IF_NEW) return ERROR_FILE_NOT_FOUND;
    // A missing file is created with "w+b" whatever access was asked for, since "rb" cannot create
    // one; canRead and canWrite then hold the caller to the requested access.
    mode = "w+b";
    act = FILE_CREATED;
  }
  FILE* f = std::fopen(r.host.c_str(), mode);
  if (!f) return ERROR_ACCESS_DENIED;
  // Unbuffered: each DosWrite reaches the file before it answers, so a full
  // disk is reported by the write that met it.
  std::setvbuf(f, nullptr, _IONBF, 0);
  // The attribute counts only for a file created by this call, and the write bits are taken away
  // after fopen has opened it for writing.
  if (!exists && (attributes & FILE_READONLY)) {
    std::error_code ec;
    fs::permissions(r.host,
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove, ec);
  }
  Kernel::FileHandle h;
  h.file.reset(f);
  h.platformPath = K().files().absolute(n);
  h.canRead = access != OPEN_ACCESS_WRITEONLY;
  h.canWrite = access != OPEN_ACCESS_READONLY;
  *file = K().addHandle(std::move(h));
  if (action) *action = act;
  return NO_ERROR;
}

APIRET DosRead(HFILE file, PVOID buffer, ULONG length, ULONG* actual) {
  if (actual) *actual = 0;
  if (file == 0) return K().readKeyboard(static_cast<uint8_t*>(buffer), length, actual);
  if (uint32_t rc = fault("kernel.DosRead")) return rc;
  Kernel::FileHandle* h = K().handleOf<Kernel::FileHandle>(file);
  if (!h) return ERROR_INVALID_HANDLE;
  if (!h->canRead) return ERROR_ACCESS_DENIED;
  // Reaching the end is not an error: of a 10-byte file, a read of 16 answers NO_ERROR with
  // *actual 10, and the next one NO_ERROR with 0.
  size_t n = std::fread(buffer, 1, length, h->file.get());
  if (actual) *actual = ULONG(n);
  if (n < length && std::ferror(h->file.get())) return ERROR_READ_FAULT;
  return NO_ERROR;
}

APIRET DosWrite(HFILE file, const void* buffer, ULONG length, ULONG* actual) {
  if (actual) *actual = 0;
  if (file == 1 || file == 2) {
    K().writeConsole(std::string_view(static_cast<const char*>(buffer), length));
    if (actual) *actual = length;
    return NO_ERROR;
  }
  if (uint32_t rc = fault("kernel.DosWrite")) return rc;
  Kernel::FileHandle* h = K().handleOf<Kernel::FileHandle>(file);
  if (!h) return ERROR_INVALID_HANDLE;
  if (!h->canWrite) return ERROR_ACCESS_DENIED;
  // Cleared so that a value left by an earlier call is not taken for the reason of this write's
  // failure.
  errno = 0;
  size_t n = std::fwrite(buffer, 1, length, h->file.get());
  if (actual) *actual = ULONG(n);
  if (n == length) return NO_ERROR;
  const int error = errno;
  // The stream's error flag would otherwise stay set, and a later short DosRead on this handle
  // would report ERROR_READ_FAULT. The errno value is saved first, as later calls may change it.
  std::clearerr(h->file.get());
  return stelo::writeErrorCode(error);
}

APIRET DosClose(HFILE file) {
  Kernel::Handle* any = K().handle(file);
  if (!any) return ERROR_INVALID_HANDLE;
  if (auto* h = std::get_if<Kernel::FileHandle>(any)) {
    // The handle is gone whatever the close answers.
    uint32_t rc = fault("kernel.DosClose");
    // release() gives up ownership before fclose, so removing the handle does not close the stream
    // a second time. The file is closed even when a fault is reported, and the fault's code takes
    // precedence over a close error.
    if (std::fclose(h->file.release()) != 0 && !rc) rc = stelo::writeErrorCode(errno);
    K().removeHandle(file);
    return rc;
  }
  // A device's driver has to be told, so closeDevice removes that handle itself; any other kind,
  // such as a search, is just dropped.
  if (std::holds_alternative<Kernel::DeviceHandle>(*any))
    stelo::dos::closeDevice(file);
  else
    K().removeHandle(file);
  return NO_ERROR;
}

APIRET DosSetFilePtr(HFILE file, int32_t distance, ULONG origin, ULONG* position) {
  Kernel::FileHandle* h = K().handleOf<Kernel::FileHandle>(file);
  if (!h) return ERROR_INVALID_HANDLE;
  FILE* f = h->file.get();
  // Values past FILE_END also fall into SEEK_END here, but the next line turns them away before
  // the stream is touched.
  int whence = origin == FILE_BEGIN ? SEEK_SET : origin == FILE_CURRENT ? SEEK_CUR : SEEK_END;
  if (origin > FILE_END) return ERROR_INVALID_FUNCTION;
  long here = std::ftell(f);
  // The size is found by moving to the end, so the old position is kept in here and must be
  // restored if the seek is refused. In a 100-byte file at 40, FILE_CURRENT with -50 gives -10 and
  // goes back to 40; FILE_END with -10 gives 90. A target past the end is accepted.
  std::fseek(f, 0, SEEK_END);
  long end = std::ftell(f);
  long base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? here : end;
  if (base + distance < 0) {
    std::fseek(f, here, SEEK_SET);
    return ERROR_NEGATIVE_SEEK;
  }
  std::fseek(f, base + distance, SEEK_SET);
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

APIRET DosMove(PCSZ oldName, PCSZ newName) {
  if (!oldName || !newName) return ERROR_INVALID_PARAMETER;
  L().add("kernel", std::string("DosMove ") + oldName + " -> " + newName);
  if (uint32_t rc = fault("kernel.DosMove")) return rc;
  stelo::FileSystem& files = K().files();
  stelo::FileSystem::Resolved from, to;
  if (uint32_t rc = files.resolve(oldName, from)) return rc;
  if (!from.exists) return ERROR_FILE_NOT_FOUND;
  if (uint32_t rc = files.resolve(newName, to)) return rc;
  // Only the target is checked for being a directory; the source may be one.
  if (to.directory) return ERROR_ACCESS_DENIED;
  std::error_code ec;
  std::filesystem::rename(from.host, to.host, ec);
  return ec ? ERROR_ACCESS_DENIED : NO_ERROR;
}

APIRET DosCreateDir(PCSZ name, PVOID) {
  if (!name) return ERROR_INVALID_PARAMETER;
  stelo::FileSystem::Resolved r;
  if (uint32_t rc = K().files().resolve(name, r)) return rc;
  if (r.exists) return ERROR_ACCESS_DENIED;
  std::error_code ec;
  // One level is created: with the parent directory missing, this fails and answers
  // ERROR_ACCESS_DENIED.
  return fs::create_directory(r.host, ec) ? NO_ERROR : ERROR_ACCESS_DENIED;
}

APIRET DosQueryPathInfo(PCSZ path, ULONG level, PVOID buffer, ULONG length) {
  if (!path || !buffer) return ERROR_INVALID_PARAMETER;
  if (level != FIL_STANDARD) return ERROR_INVALID_LEVEL;
  if (length < sizeof(FILESTATUS3)) return ERROR_BUFFER_OVERFLOW;
  if (uint32_t rc = fault("kernel.DosQueryPathInfo")) return rc;
  stelo::FileSystem::Resolved r;
  if (uint32_t rc = K().files().resolve(path, r)) return rc;
  if (!r.exists) return ERROR_FILE_NOT_FOUND;
  FILESTATUS3 status{};
  std::error_code ec;
  if (r.directory) {
    status.attrFile = FILE_DIRECTORY;
  } else {
    const uintmax_t size = fs::file_size(r.host, ec);
    // A size that cannot be read or does not fit 32 bits is reported as 0xFFFFFFFF. For a
    // directory both sizes stay 0.
    status.cbFile = ec || size > 0xFFFFFFFFu ? 0xFFFFFFFFu : ULONG(size);
    // Rounded up to whole 512-byte units: 0 stays 0, 512 stays 512, 513 becomes 1024. Above
    // 0xFFFFFE00 adding 511 would wrap around to a small number, hence the limit.
    status.cbFileAlloc =
        status.cbFile > 0xFFFFFE00u ? 0xFFFFFFFFu : (status.cbFile + 511) / 512 * 512;
    const auto perms = fs::status(r.host, ec).permissions();
    status.attrFile =
        (perms & fs::perms::owner_write) == fs::perms::none ? FILE_READONLY : FILE_NORMAL;
  }
  std::memcpy(buffer, &status, sizeof status);
  return NO_ERROR;
}

APIRET DosFindFirst(PCSZ pattern, HDIR* dir, ULONG attributes, FILEFINDBUF* buffer, ULONG length,
                    ULONG* count, ULONG) {
  if (!pattern || !dir || !buffer || length < sizeof(FILEFINDBUF)) return ERROR_INVALID_PARAMETER;
  std::vector<stelo::FileSystem::Entry> found;
  uint32_t rc = K().files().find(pattern, found);
  // ERROR_NO_MORE_FILES is let through so that it meets the same empty-list answer below, which
  // also sets *count to 0.
  if (rc && rc != ERROR_NO_MORE_FILES) return rc;
  // Directories stay only if the caller asked for them, and the "." and ".." entries go in any
  // case. This precedes the empty check, so no handle is made for a search with nothing to show.
  std::erase_if(found, [&](const stelo::FileSystem::Entry& e) {
    return (e.directory && !(attributes & FILE_DIRECTORY)) || e.name == "." || e.name == "..";
  });
  if (found.empty()) {
    if (count) *count = 0;
    return ERROR_NO_MORE_FILES;
  }
  Kernel::SearchHandle h;
  h.pattern = pattern;
  h.found = std::move(found);
  HDIR id = K().addHandle(std::move(h));
  *dir = id;
  if (count) *count = 0;
  // The first entry is delivered as any later one, so DosFindNext continues with the second.
  return DosFindNext(id, buffer, length, count);
}

APIRET DosFindNext(HDIR dir, FILEFINDBUF* buffer, ULONG length, ULONG* count) {
  Kernel::SearchHandle* h = K().handleOf<Kernel::SearchHandle>(dir);
  if (!h) return ERROR_INVALID_HANDLE;
  if (!buffer || length < sizeof(FILEFINDBUF)) return ERROR_INVALID_PARAMETER;
  if (count) *count = 0;
  if (h->next >= h->found.size()) return ERROR_NO_MORE_FILES;
  // The list was fixed by DosFindFirst, so files created since do not appear. One entry is given
  // per call, however large the buffer.
  const stelo::FileSystem::Entry& e = h->found[h->next++];
  buffer->attributes = e.directory ? FILE_DIRECTORY : FILE_NORMAL;
  buffer->size = ULONG(e.size);
  // A name too long for the field is cut, but still ends in a zero byte.
  std::snprintf(buffer->name, sizeof buffer->name, "%s", e.name.c_str());
  if (count) *count = 1;
  return NO_ERROR;
}

APIRET DosFindClose(HDIR dir) {
  if (!K().handleOf<Kernel::SearchHandle>(dir)) return ERROR_INVALID_HANDLE;
  K().removeHandle(dir);
  return NO_ERROR;
}

APIRET DosSearchPath(ULONG control, PCSZ path, PCSZ name, PSZ result, ULONG length) {
  if (!path || !name || !*name || !result || length == 0) return ERROR_INVALID_PARAMETER;
  stelo::Kernel& k = K();
  std::string list = path;
  // With this flag path is the name of an environment variable, whose value is the list to search.
  if (control & SEARCH_ENVIRONMENT) {
    const char* v = k.env(path);
    if (!v) return ERROR_ENVVAR_NOT_FOUND;
    list = v;
  }
  std::vector<std::string> dirs;
  if (control & SEARCH_CUR_DIRECTORY) dirs.push_back(k.files().currentDirectory());
  // Empty entries are skipped, so "A;;B" gives A and B; dir.back() below relies on no listed entry
  // being empty. At the last entry end is list.size(), and start then passes it and ends the loop.
  for (size_t start = 0; start <= list.size();) {
    size_t end = list.find(';', start);
    if (end == std::string::npos) end = list.size();
    if (end > start) dirs.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  for (const std::string& dir : dirs) {
    std::string candidate = dir + (dir.back() == '\\' ? "" : "\\") + name;
    stelo::FileSystem::Resolved r;
    // A directory that cannot be resolved does not end the search; the next one is tried.
    if (k.files().resolve(candidate, r) != NO_ERROR || !r.exists || r.directory) continue;
    std::string full = k.files().absolute(candidate);
    // The terminating zero counts too: a 12-character path needs length 13. The first match
    // decides, so a result that does not fit ends the search.
    if (full.size() + 1 > length) return ERROR_BUFFER_OVERFLOW;
    std::memcpy(result, full.c_str(), full.size() + 1);
    return NO_ERROR;
  }
  return ERROR_FILE_NOT_FOUND;
}

APIRET DosSetCurrentDir(PCSZ directory) {
  if (!directory || !*directory) return ERROR_INVALID_PARAMETER;
  return K().files().setCurrentDirectory(directory);
}

APIRET DosQueryCurrentDir(ULONG disk, PSZ buffer, ULONG* length) {
  if (!length) return ERROR_INVALID_PARAMETER;
  const std::string& current = K().files().currentDirectory();
  // Disk 0 is the current drive, 1 is A and 3 is C. Any drive other than the current one is
  // refused.
  if (disk != 0 && disk != ULONG(current[0] - 'A' + 1)) return ERROR_INVALID_PARAMETER;
  // The drive and root are left out: C:\DATA gives DATA, and the root itself gives an empty
  // string.
  std::string dir = current.substr(3);
  ULONG need = ULONG(dir.size() + 1);
  // A null buffer serves to ask for the size: *length comes back with the terminating zero
  // included, 5 for DATA.
  if (!buffer || *length < need) {
    *length = need;
    return ERROR_BUFFER_OVERFLOW;
  }
  std::memcpy(buffer, dir.c_str(), need);
  *length = need;
  return NO_ERROR;
}

}  // extern "C"
