// The profile functions over the profile files of the current machine.
// Writes are logged as "prf"; "prf.PrfOpenProfile", "prf.PrfWriteProfileString",
// "prf.PrfWriteProfileData" and "prf.PrfQueryProfileData" fail on demand.
#include "platform/prf.h"

#include <climits>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "host/base/machine_base.h"
#include "host/kernel/kernel.h"
#include "host/kernel/lasterror.h"
#include "host/prf/handles.h"
#include "host/prf/store.h"

namespace fs = std::filesystem;

namespace stelo {
namespace {

// Turns a profile handle into a file and serves the query and write calls from it. Queries pass
// through lookup and read, which load the whole file again at each call; writes hand a small
// change function to write, which lets updateProfile apply it and replace the file. The handle
// table is the only state kept here between calls, and its own mutex guards it. Failures leave
// their code with setLastError.
ProfileHandles& handles(MachineBase& m) { return m.service<ProfileHandles>(); }

// The platform path behind a handle; empty for an unknown one.
std::string pathOf(MachineBase& m, HINI ini) {
  // Both handles lead to the one user profile. Its path is worked out at each call, so a changed
  // USER_INI takes effect at the next one.
  if (ini == HINI_PROFILE || ini == HINI_USERPROFILE)
    return m.service<Kernel>().files().absolute(userProfilePath(m));
  if (ini == HINI_SYSTEMPROFILE) return m.service<Kernel>().files().absolute(systemProfilePath(m));
  ProfileHandles& h = handles(m);
  // The path is copied into the result before the guard lets go, so a close on another thread
  // cannot pull it away.
  std::lock_guard<std::mutex> g(h.lock);
  auto it = h.open.find(ini);
  return it == h.open.end() ? std::string() : it->second;
}

bool standing(HINI ini) {
  return ini == HINI_PROFILE || ini == HINI_USERPROFILE || ini == HINI_SYSTEMPROFILE;
}

// Resolves a handle to its file. The standing profiles get their folder on
// first use; an opened profile's folder must still exist.
bool fileOf(MachineBase& m, HINI ini, fs::path& file, std::string& platform) {
  platform = pathOf(m, ini);
  if (platform.empty()) {
    setLastError(m, PMERR_INVALID_HINI);
    return false;
  }
  FileSystem& files = m.service<Kernel>().files();
  if (standing(ini)) {
    // For C:\STELO\USER.INI the last backslash is at 8 and C:\STELO is made. For a file in the
    // drive's root it is at 2, and there is no folder to make.
    size_t cut = platform.find_last_of('\\');
    if (cut > 2) files.makeDirectories(platform.substr(0, cut));
  }
  FileSystem::Resolved r;
  if (files.resolve(platform, r) != NO_ERROR || r.directory) {
    setLastError(m, PMERR_INI_OPEN_FAILED);
    return false;
  }
  file = r.host;
  return true;
}

// A missing file counts as success with empty data, so a profile that was never written answers as
// one without keys.
bool read(MachineBase& m, HINI ini, ProfileData& data) {
  fs::path file;
  std::string platform, error;
  if (!fileOf(m, ini, file, platform)) return false;
  switch (loadProfile(file, data, error)) {
    case ProfileResult::Ok:
    case ProfileResult::Missing:
      return true;
    case ProfileResult::Malformed:
      m.log().add("prf", platform + ": malformed profile: " + error);
      setLastError(m, PMERR_INI_FILE_CORRUPT);
      return false;
    case ProfileResult::IoError:
      m.log().add("prf", platform + ": " + error);
      setLastError(m, PMERR_INI_READ_FAILED);
      return false;
  }
  return false;
}

// The change function tells whether it altered anything, but that does not reach the caller:
// deleting an absent key makes updateProfile answer Ok, and the call answers 1.
bool write(MachineBase& m, HINI ini, const char* call, std::string what,
           const std::function<bool(ProfileData&)>& change) {
  fs::path file;
  std::string platform, error;
  bool ok = fileOf(m, ini, file, platform);
  if (ok) {
    switch (updateProfile(file, &m.faults(), change, error)) {
      case ProfileResult::Ok:
      case ProfileResult::Missing:
        break;
      case ProfileResult::Malformed:
        error = "malformed profile: " + error;
        setLastError(m, PMERR_INI_FILE_CORRUPT);
        ok = false;
        break;
      case ProfileResult::IoError:
        setLastError(m, PMERR_INI_WRITE_FAILED);
        ok = false;
        break;
    }
  }
  // Successes and failures are both logged. The path is empty only for an unknown handle, shown as
  // a question mark; a path that would not resolve is still printed.
  m.log().add("prf", std::string(call) + " " + (platform.empty() ? "?" : platform) + " " + what +
                         " -> " + (ok ? "1" : "0") + (error.empty() ? "" : " (" + error + ")"));
  return ok;
}

// The same limits as readName in the decoder, so a name accepted here can be read back from the
// file.
bool validName(const char* s) { return s && *s && std::strlen(s) <= kMaxName; }

// The enumeration list of application or key names.
std::string nameList(const ProfileData& data, const char* app) {
  // Names are joined with a NUL after each and one more at the end: applications A and BC give A
  // NUL B C NUL NUL, six bytes. An unknown application gives the lone closing NUL, not an error.
  std::string list;
  if (!app) {
    for (auto& a : data.apps) list += a.name + '\0';
  } else if (const ProfileApp* a = data.app(app)) {
    for (auto& [k, v] : a->keys) list += k + '\0';
  }
  list += '\0';
  return list;
}

// The bytes a query of (app, key) sees: a value or a name list.
bool lookup(MachineBase& m, HINI ini, const char* app, const char* key, std::string& bytes) {
  ProfileData data;
  if (!read(m, ini, data)) return false;
  // Without an application the key is ignored and the applications are listed; with an application
  // but no key, its keys are.
  if (!app || !key) {
    bytes = nameList(data, app);
    return true;
  }
  const ProfileValue* v = data.find(app, key);
  if (!v) {
    setLastError(m, PMERR_INI_KEY_NOT_FOUND);
    return false;
  }
  bytes = v->bytes;
  return true;
}

std::string shown(const char* s) { return s ? std::string(s) : std::string("(all)"); }

}  // namespace
}  // namespace stelo

using stelo::MachineBase;

extern "C" HINI PrfOpenProfile(HAB, PCSZ fileName) {
  MachineBase& m = MachineBase::current();
  std::string name = fileName ? fileName : "";
  // The one way out for a refused open: it sets the error, logs the reason and yields the null
  // handle.
  auto refuse = [&](uint32_t error, const std::string& why) {
    stelo::setLastError(m, error);
    m.log().add("prf", "PrfOpenProfile " + name + " refused: " + why);
    return HINI(NULLHANDLE);
  };
  if (name.empty()) return refuse(PMERR_INVALID_PARAMETER, "no name");
  // A fault code of 1 stands for no particular error and becomes the call's own default; another
  // code is passed on as it is.
  if (uint32_t code = m.faults().check("prf.PrfOpenProfile"))
    return refuse(code == 1 ? uint32_t(PMERR_INI_OPEN_FAILED) : code, "on demand");
  stelo::FileSystem& files = m.service<stelo::Kernel>().files();
  std::string platform = files.absolute(name);
  stelo::FileSystem::Resolved r;
  if (platform.empty() || files.resolve(platform, r) != NO_ERROR || r.directory)
    return refuse(PMERR_INI_OPEN_FAILED, "no such folder or not a file");
  stelo::ProfileData data;
  std::string error;
  // The content is read only to refuse a damaged file early, then dropped. A missing file still
  // gets a handle, and the first write creates it.
  switch (stelo::loadProfile(r.host, data, error)) {
    case stelo::ProfileResult::Ok:
    case stelo::ProfileResult::Missing:
      break;
    case stelo::ProfileResult::Malformed:
      return refuse(PMERR_INI_FILE_CORRUPT, "malformed profile: " + error);
    case stelo::ProfileResult::IoError:
      return refuse(PMERR_INI_OPEN_FAILED, error);
  }
  stelo::ProfileHandles& h = stelo::handles(m);
  HINI ini;
  {
    // Taking the number and storing the path under one lock keeps two opens from sharing a handle.
    // Numbers count up from 0x1001, so the first open logs 4097 and the next 4098, even for the
    // same file.
    std::lock_guard<std::mutex> g(h.lock);
    ini = h.next++;
    h.open[ini] = platform;
  }
  m.log().add("prf", "PrfOpenProfile " + platform + " -> " + std::to_string(ini));
  return ini;
}

// Only the table entry goes, as writes have already reached the file. The standing profiles are
// not in the table, so closing one answers 0 with an invalid handle error.
extern "C" BOOL32 PrfCloseProfile(HINI ini) {
  MachineBase& m = MachineBase::current();
  stelo::ProfileHandles& h = stelo::handles(m);
  bool ok;
  {
    std::lock_guard<std::mutex> g(h.lock);
    ok = h.open.erase(ini) != 0;
  }
  if (!ok) stelo::setLastError(m, PMERR_INVALID_HINI);
  m.log().add("prf", "PrfCloseProfile " + std::to_string(ini) + " -> " + (ok ? "1" : "0"));
  return ok;
}

extern "C" BOOL32 PrfWriteProfileString(HINI ini, PCSZ app, PCSZ key, PCSZ value) {
  MachineBase& m = MachineBase::current();
  // The application is required even for deletes, so no call can empty a whole profile.
  if (!stelo::validName(app) || (key && !stelo::validName(key))) {
    stelo::setLastError(m, PMERR_INVALID_PARAMETER);
    return 0;
  }
  // The terminator is stored too and counts toward the limit.
  if (value && std::strlen(value) + 1 > stelo::kMaxValue) {
    stelo::setLastError(m, PMERR_INI_VALUE_TOO_LARGE);
    return 0;
  }
  std::string what = std::string(app) + " " + stelo::shown(key) + " " +
                     (value ? std::string(value) : std::string("(delete)"));
  if (uint32_t code = m.faults().check("prf.PrfWriteProfileString")) {
    stelo::setLastError(m, code == 1 ? uint32_t(PMERR_INI_WRITE_FAILED) : code);
    m.log().add("prf", "PrfWriteProfileString " + what + " -> 0 (on demand)");
    return 0;
  }
  return stelo::write(m, ini, "PrfWriteProfileString", what, [&](stelo::ProfileData& d) {
    // The key is tested first: without it the whole application goes, whatever the value. A null
    // value with a key deletes that key.
    if (!key) return d.eraseApp(app);
    if (!value) return d.erase(app, key);
    // The extra byte stores the terminating NUL, which the decoder demands of string values.
    return d.set(app, key, {true, std::string(value, std::strlen(value) + 1)});
  });
}

extern "C" BOOL32 PrfWriteProfileData(HINI ini, PCSZ app, PCSZ key, const void* value, ULONG length) {
  MachineBase& m = MachineBase::current();
  if (!stelo::validName(app) || (key && !stelo::validName(key))) {
    stelo::setLastError(m, PMERR_INVALID_PARAMETER);
    return 0;
  }
  // The length matters only with a value, since a null value means delete. A non-null value of
  // length 0 is stored as an empty value.
  if (value && length > stelo::kMaxValue) {
    stelo::setLastError(m, PMERR_INI_VALUE_TOO_LARGE);
    return 0;
  }
  std::string what = std::string(app) + " " + stelo::shown(key) + " " +
                     (value ? std::to_string(length) + " bytes" : std::string("(delete)"));
  if (uint32_t code = m.faults().check("prf.PrfWriteProfileData")) {
    stelo::setLastError(m, code == 1 ? uint32_t(PMERR_INI_WRITE_FAILED) : code);
    m.log().add("prf", "PrfWriteProfileData " + what + " -> 0 (on demand)");
    return 0;
  }
  return stelo::write(m, ini, "PrfWriteProfileData", what, [&](stelo::ProfileData& d) {
    if (!key) return d.eraseApp(app);
    if (!value) return d.erase(app, key);
    return d.set(app, key, {false, std::string(static_cast<const char*>(value), length)});
  });
}

extern "C" ULONG PrfQueryProfileString(HINI ini, PCSZ app, PCSZ key, PCSZ defaultValue,
                                       PVOID buffer, ULONG bufferMax) {
  MachineBase& m = MachineBase::current();
  if (!buffer || bufferMax == 0) {
    stelo::setLastError(m, PMERR_INVALID_PARAMETER);
    return 0;
  }
  std::string bytes;
  bool list = !app || !key;
  // The default stands in for any failed lookup, be it an absent key, an unknown handle or a
  // damaged file, and the last error stays set.
  if (!stelo::lookup(m, ini, app, key, bytes)) {
    if (!defaultValue) {
      static_cast<char*>(buffer)[0] = '\0';
      return 0;
    }
    bytes.assign(defaultValue, std::strlen(defaultValue) + 1);
  }
  auto* out = static_cast<char*>(buffer);
  if (list) {
    // The list is copied as it is, its last NUL kept when it fits.
    size_t n = std::min<size_t>(bytes.size(), bufferMax);
    std::memcpy(out, bytes.data(), n);
    // A list that is cut short still ends in a NUL: the six bytes of A and BC in a buffer of 4
    // become A NUL B NUL, and the answer is 4.
    if (n < bytes.size()) out[n - 1] = '\0';
    return ULONG(n);
  }
  // A value is copied up to its first NUL and terminated.
  size_t text = std::min(bytes.find('\0'), bytes.size());
  // One byte is kept back for the terminator, and the answer includes it: hello in a buffer of 4
  // becomes hel and a NUL, answering 4. Data without a NUL is taken at its full size.
  size_t n = std::min<size_t>(text, bufferMax - 1);
  std::memcpy(out, bytes.data(), n);
  out[n] = '\0';
  return ULONG(n + 1);
}

extern "C" BOOL32 PrfQueryProfileData(HINI ini, PCSZ app, PCSZ key, PVOID buffer, ULONG* length) {
  MachineBase& m = MachineBase::current();
  // A null buffer is accepted when the given length is 0.
  if (!length || (!buffer && *length)) {
    stelo::setLastError(m, PMERR_INVALID_PARAMETER);
    return 0;
  }
  if (uint32_t code = m.faults().check("prf.PrfQueryProfileData")) {
    stelo::setLastError(m, code == 1 ? uint32_t(PMERR_INI_READ_FAILED) : code);
    return 0;
  }
  std::string bytes;
  if (!stelo::lookup(m, ini, app, key, bytes)) return 0;
  // A value longer than the buffer is cut and the call still answers 1: ten bytes into four copies
  // four and reports 4. PrfQueryProfileSize gives the full size.
  size_t n = std::min<size_t>(bytes.size(), *length);
  if (n) std::memcpy(buffer, bytes.data(), n);
  *length = ULONG(n);
  return 1;
}

extern "C" BOOL32 PrfQueryProfileSize(HINI ini, PCSZ app, PCSZ key, ULONG* length) {
  MachineBase& m = MachineBase::current();
  if (!length) {
    stelo::setLastError(m, PMERR_INVALID_PARAMETER);
    return 0;
  }
  std::string bytes;
  // The size is that of the stored bytes, so the string hello counts 6. With a null application or
  // key it is the size of the name list.
  if (!stelo::lookup(m, ini, app, key, bytes)) return 0;
  *length = ULONG(bytes.size());
  return 1;
}

extern "C" LONG PrfQueryProfileInt(HINI ini, PCSZ app, PCSZ key, LONG defaultValue) {
  MachineBase& m = MachineBase::current();
  if (!app || !key) {
    stelo::setLastError(m, PMERR_INVALID_PARAMETER);
    return defaultValue;
  }
  std::string bytes;
  if (!stelo::lookup(m, ini, app, key, bytes)) return defaultValue;
  size_t i = 0;
  bool negative = false;
  // Reads one optional sign, then digits up to the first other byte: 12ab gives 12. Text without a
  // leading number gives 0, not the default, and leading blanks are not skipped.
  if (i < bytes.size() && (bytes[i] == '-' || bytes[i] == '+')) negative = bytes[i++] == '-';
  int64_t value = 0;
  for (; i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9'; ++i) {
    value = value * 10 + (bytes[i] - '0');
    // Holding the value at 2147483648 keeps the next multiplication far inside 64 bits, yet lets
    // the lowest 32-bit number through. So 9999999999 ends as 2147483647, and with a minus sign as
    // -2147483648.
    if (value > int64_t(INT32_MAX) + 1) value = int64_t(INT32_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT32_MAX) value = INT32_MAX;
  return LONG(value);
}
