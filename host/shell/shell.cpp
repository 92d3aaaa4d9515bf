// The desktop shell's class registry and objects, kept in the system
// profile. Every call is logged as "shell"; "shell.WinRegisterObjectClass"
// and "shell.WinCreateObject" fail on demand.
#include "platform/shell.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <type_traits>

#include "host/base/machine_base.h"
#include "host/kernel/kernel.h"
#include "host/kernel/lasterror.h"
#include "host/prf/store.h"
#include "host/shell/registry.h"
#include "host/shell/shell.h"
#include "stelo/bytes.h"

namespace fs = std::filesystem;

namespace stelo {
namespace {

constexpr char kClasses[] = "Shell:Classes";
constexpr char kObjects[] = "Shell:Objects";
constexpr char kState[] = "Shell:State";
constexpr char kNextHandle[] = "NextHandle";
constexpr char kDesktop[] = "<WP_DESKTOP>";
constexpr size_t kObjectHeaderSize = 8;
constexpr uint16_t kObjectVersion = 1;

// Texts go into the profile with their closing zero byte, so "7" is stored as two bytes. The flag
// true marks the value as text; object records carry false.
ProfileValue text(std::string_view s) {
  std::string b(s);
  b += '\0';
  return {true, b};
}

// The inverse of text(): the last byte is taken to be the closing zero and dropped without a look
// at it. An empty value gives an empty text.
std::string textOf(const ProfileValue& v) {
  return v.bytes.empty() ? std::string() : v.bytes.substr(0, v.bytes.size() - 1);
}

// Finds the host file behind the profile's platform path, for writing. A profile that does not
// exist yet passes, since r.exists is not tested; a directory in its place is refused.
bool storeFile(MachineBase& m, fs::path& file, std::string& platform) {
  FileSystem& files = m.service<Kernel>().files();
  platform = files.absolute(systemProfilePath(m));
  if (platform.empty()) return false;
  size_t cut = platform.find_last_of('\\');
  // A cut of 2 is the backslash of a drive's root, which needs no making. For "C:\OS2\A.INI" the
  // cut is 6 and "C:\OS2" is made.
  if (cut > 2 && files.makeDirectories(platform.substr(0, cut)) != NO_ERROR) return false;
  FileSystem::Resolved r;
  if (files.resolve(platform, r) != NO_ERROR || r.directory) return false;
  file = r.host;
  return true;
}

std::vector<ShellObject> objectsOf(const ProfileData& d) {
  std::vector<ShellObject> out;
  if (const ProfileApp* a = d.app(kObjects)) {
    for (auto& [k, v] : a->keys) {
      ShellObject o;
      // Text values and records that do not decode are passed over, so one damaged record does not
      // hide the others. The handle comes from the record; the key is not compared with it.
      if (!v.text && decodeShellObject(v.bytes, o)) out.push_back(std::move(o));
    }
  }
  return out;
}

// Runs a change of the registry; false when the store cannot be read or
// written.
bool change(MachineBase& m, const std::function<bool(ProfileData&)>& fn, std::string& error) {
  fs::path file;
  std::string platform;
  if (!storeFile(m, file, platform)) {
    error = "no system profile";
    return false;
  }
  // A caller that must tell a refusal by its own fn from a failure of the store notes the refusal
  // in a captured variable, as WinCreateObject does with its error code.
  return updateProfile(file, &m.faults(), fn, error) == ProfileResult::Ok;
}

std::string quoted(const char* s) { return s ? "\"" + std::string(s) + "\"" : std::string("(none)"); }

// The stored counter when it is a decimal number a handle can be, else 0.
uint32_t counterValue(std::string_view text) {
  // Ten digits are the length of 4294967295, the highest handle. The limit also keeps the sum
  // below far from overflowing 64 bits.
  if (text.empty() || text.size() > 10) return 0;
  uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    v = v * 10 + uint64_t(c - '0');
  }
  // Numbers below the first handle (131073) or above 32 bits count as damaged. "131074" is taken,
  // "12" and "4294967296" give 0.
  return v >= kFirstObjectHandle && v <= 0xFFFFFFFFu ? uint32_t(v) : 0;
}

// A handle no stored object holds: the counter's, when it lies above every
// object's handle; else (a counter damaged, stale or missing) one past the
// highest handle, or the lowest free one when that is the last handle there is.
uint32_t newObjectHandle(const ProfileData& d, const std::vector<ShellObject>& objects) {
  uint32_t highest = 0;
  for (const ShellObject& o : objects) highest = std::max(highest, o.handle);
  uint32_t next = 0;
  if (const ProfileValue* v = d.find(kState, kNextHandle)) next = counterValue(textOf(*v));
  // With objects 131073 and 131080, a counter of 131090 is used as it is, so handles of objects
  // erased since are not given out again. A counter of 131078 is stale, and the result is 131081.
  if (next > highest) return next;
  // No objects and no usable counter: numbering starts here.
  if (highest < kFirstObjectHandle) return kFirstObjectHandle;
  if (highest < 0xFFFFFFFFu) return highest + 1;
  // Reached only when an object holds 0xFFFFFFFF, where highest + 1 would wrap to 0. The search
  // then goes up from the first handle.
  std::set<uint32_t> held;
  for (const ShellObject& o : objects) held.insert(o.handle);
  uint32_t h = kFirstObjectHandle;
  while (held.count(h) && h != 0xFFFFFFFFu) ++h;
  // The loop also stops at the last handle, so that one is tested again. 0 means that no handle is
  // free.
  return held.count(h) ? 0 : h;
}

}  // namespace

// The order of the fields must stay that of decodeShellObject, which has only the lengths to go
// by. A record with class "A" and four empty texts takes 8 + 3 + 4 * 2 = 19 bytes.
std::string encodeShellObject(const ShellObject& o) {
  ByteBuffer b;
  b.u16(kObjectVersion);
  b.u16(0);
  b.u32(o.handle);
  static_assert(2 + 2 + 4 == kObjectHeaderSize);
  for (std::string_view t : {std::string_view(o.className), std::string_view(o.title),
                             std::string_view(o.setup), std::string_view(o.location),
                             std::string_view(o.objectId)})
    b.text16(t);
  return b.release();
}

bool decodeShellObject(std::string_view bytes, ShellObject& o) {
  ByteReader in(bytes);
  uint16_t version = in.u16();
  // The reserved field is skipped unread, so a value other than 0 there does not make the record
  // fail.
  in.skip(2);
  // Decoding fills a local record, so the caller's object is left as it was when the bytes turn
  // out bad.
  ShellObject r;
  r.handle = in.u32();
  if (!in.ok() || version != kObjectVersion) return false;
  for (std::string* t : {&r.className, &r.title, &r.setup, &r.location, &r.objectId}) {
    uint16_t n = in.u16();
    *t = std::string(in.bytes(n));
  }
  // One test after the loop covers all five texts. Bytes left over fail the record too, and so
  // does handle 0, which stands for "no object" throughout.
  if (!in.ok() || !in.atEnd() || r.handle == 0) return false;
  o = std::move(r);
  return true;
}

// The first pair with the key wins, and its value runs to the next ';', further '=' signs
// included. "A=1;objectid=<X>" asked for "OBJECTID" gives "<X>". Blanks are not trimmed, and a
// missing key looks the same as an empty value.
std::string setupValue(std::string_view setup, std::string_view key) {
  size_t start = 0;
  // start may equal the size, after a closing ';' or for an empty setup string. substr allows that
  // and yields an empty pair, which has no '=' and ends the search.
  while (start <= setup.size()) {
    size_t end = setup.find(';', start);
    std::string_view pair = setup.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    size_t eq = pair.find('=');
    if (eq != std::string_view::npos && equalsNoCase(pair.substr(0, eq), key))
      return std::string(pair.substr(eq + 1));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return {};
}

bool readShellRegistry(MachineBase& m, std::vector<ShellClass>& classes,
                       std::vector<ShellObject>& objects, std::string& error) {
  // Cleared first, so that a failed read leaves the caller with empty lists and not with old
  // entries.
  classes.clear();
  objects.clear();
  FileSystem::Resolved r;
  // Resolves the path itself instead of calling storeFile, which would make the directories:
  // reading must not create anything.
  std::string platform = m.service<Kernel>().files().absolute(systemProfilePath(m));
  if (platform.empty() || m.service<Kernel>().files().resolve(platform, r) != NO_ERROR || !r.exists)
    return true;  // no store yet: nothing registered
  ProfileData d;
  switch (loadProfile(r.host, d, error)) {
    case ProfileResult::Ok:
    case ProfileResult::Missing:
      break;
    case ProfileResult::Malformed:
      error = platform + ": malformed profile: " + error;
      return false;
    case ProfileResult::IoError:
      error = platform + ": " + error;
      return false;
  }
  if (const ProfileApp* a = d.app(kClasses))
    for (auto& [k, v] : a->keys) classes.push_back({k, textOf(v)});
  objects = objectsOf(d);
  return true;
}

// Handles are shown as signed numbers here but stored unsigned in the profile's keys. Handle
// 0x80000000 prints as -2147483648, while its key is "2147483648".
std::string formatShellRegistry(const std::vector<ShellClass>& classes,
                                const std::vector<ShellObject>& objects) {
  std::string out;
  for (auto& c : classes) out += "class " + c.name + " " + c.module + "\n";
  for (auto& o : objects)
    out += "object " + std::to_string(int32_t(o.handle)) + " " + o.className + " \"" + o.title +
           "\" " + (o.objectId.empty() ? std::string("-") : o.objectId) + " " + o.location + "\n";
  return out;
}

namespace {

// The first of the store's records that pick takes; false when none does
// (or the store cannot be read).
template <class T, class Pick>
bool findRecord(MachineBase& m, Pick pick, T& out) {
  std::vector<ShellClass> classes;
  std::vector<ShellObject> objects;
  std::string error;
  // Each lookup reads the registry anew, so that changes made by other processes are seen. An
  // unreadable store and a missing record give the same false.
  if (!readShellRegistry(m, classes, objects, error)) return false;
  const std::vector<T>* list = nullptr;
  if constexpr (std::is_same_v<T, ShellObject>)
    list = &objects;
  else
    list = &classes;
  for (const T& x : *list)
    if (pick(x)) {
      out = x;
      return true;
    }
  return false;
}

}  // namespace

bool findShellObject(MachineBase& m, HOBJECT handle, ShellObject& o) {
  return findRecord(
      m, [&](const ShellObject& x) { return x.handle == handle; }, o);
}

bool findShellObjectById(MachineBase& m, std::string_view objectId, ShellObject& o) {
  // Objects without an OBJECTID store an empty one, so an empty id would match the first of them.
  return !objectId.empty() &&
         findRecord(
             m, [&](const ShellObject& x) { return x.objectId == objectId; }, o);
}

bool findShellClass(MachineBase& m, std::string_view name, ShellClass& c) {
  return findRecord(
      m, [&](const ShellClass& x) { return x.name == name; }, c);
}

bool storeShellObject(MachineBase& m, const ShellObject& o) {
  std::string error;
  // Handle 0 is refused before the store is touched, as decodeShellObject would reject such a
  // record later.
  return o.handle &&
         change(
             m,
             [&](ProfileData& d) {
               return d.set(kObjects, std::to_string(o.handle), {false, encodeShellObject(o)});
             },
             error);
}

bool eraseShellObject(MachineBase& m, HOBJECT handle) {
  bool found = false;
  std::string error;
  bool ok = change(
      m,
      [&](ProfileData& d) {
        found = d.erase(kObjects, std::to_string(handle));
        return found;
      },
      error);
  // Both are needed: found is set while the change runs, and the store may still fail to be
  // written after that.
  return ok && found;
}

}  // namespace stelo

using stelo::MachineBase;

extern "C" BOOL32 WinRegisterObjectClass(PCSZ className, PCSZ moduleName) {
  MachineBase& m = MachineBase::current();
  // The log text is built before the arguments are tested, so refused calls are logged too, with
  // "(none)" for a null pointer.
  std::string what = std::string("WinRegisterObjectClass ") + (className ? className : "(none)") +
                     " " + (moduleName ? moduleName : "(none)");
  if (!className || !*className || !moduleName || !*moduleName) {
    stelo::setLastError(m, PMERR_INVALID_PARAMETER);
    m.log().add("shell", what + " -> 0");
    return 0;
  }
  std::string error;
  bool ok = !m.faults().check("shell.WinRegisterObjectClass");
  if (!ok) error = "on demand";
  ok = ok && stelo::change(m, [&](stelo::ProfileData& d) {
    // Only the module's path is recorded. The module is not loaded or looked for here, so a wrong
    // path shows up when the class is first needed.
    return d.set(stelo::kClasses, className, stelo::text(moduleName));
  }, error);
  if (!ok) stelo::setLastError(m, PMERR_SHELL_STORE_FAILED);
  m.log().add("shell", what + " -> " + (ok ? "1" : "0") + (ok ? "" : " (" + error + ")"));
  return ok;
}

// Objects of the class keep their records. A null name, an unknown class and a failing store all
// end in PMERR_CLASS_NOT_REGISTERED.
extern "C" BOOL32 WinDeregisterObjectClass(PCSZ className) {
  MachineBase& m = MachineBase::current();
  bool found = false;
  std::string error;
  bool ok = className && stelo::change(m, [&](stelo::ProfileData& d) {
    found = d.erase(stelo::kClasses, className);
    return found;
  }, error);
  ok = ok && found;
  if (!ok) stelo::setLastError(m, PMERR_CLASS_NOT_REGISTERED);
  m.log().add("shell", std::string("WinDeregisterObjectClass ") + (className ? className : "(none)") +
                           " -> " + (ok ? "1" : "0"));
  return ok;
}

extern "C" HOBJECT WinCreateObject(PCSZ className, PCSZ title, PCSZ setupString, PCSZ location,
                                   ULONG options) {
  MachineBase& m = MachineBase::current();
  std::string what = std::string("WinCreateObject ") + (className ? className : "(none)") + " " +
                     stelo::quoted(title) + " " + stelo::quoted(setupString) + " " +
                     (location ? location : "(none)") + " " + std::to_string(options);
  auto fail = [&](uint32_t error, const std::string& why) {
    stelo::setLastError(m, error);
    m.log().add("shell", what + " -> 0 (" + why + ")");
    return HOBJECT(0);
  };
  // The comparison relies on CO_UPDATEIFEXISTS being the highest of the options.
  if (!className || !*className || !location || !*location || options > CO_UPDATEIFEXISTS)
    return fail(PMERR_INVALID_PARAMETER, "bad argument");
  // A fault code of 1 only says "fail" and becomes the general store error; any other code is
  // itself the error the caller sees.
  if (uint32_t code = m.faults().check("shell.WinCreateObject"))
    return fail(code == 1 ? uint32_t(PMERR_SHELL_STORE_FAILED) : code, "on demand");

  stelo::ShellObject obj;
  obj.className = className;
  obj.title = title ? title : "";
  obj.setup = setupString ? setupString : "";
  obj.location = location;
  obj.objectId = stelo::setupValue(obj.setup, "OBJECTID");

  uint32_t error = 0;
  std::string why;
  std::vector<stelo::ShellObject> replaced;
  HOBJECT result = 0;
  std::string storeError;
  // The checks and the writes share one change, so the new record rests on the same data that was
  // checked. A refusal sets error and why; a failure of the store leaves error 0 and fills
  // storeError.
  bool stored = stelo::change(m, [&](stelo::ProfileData& d) {
    if (!d.find(stelo::kClasses, obj.className)) {
      error = PMERR_CLASS_NOT_REGISTERED;
      why = "class not registered";
      return false;
    }
    std::vector<stelo::ShellObject> objects = stelo::objectsOf(d);
    // The location: the desktop, another object by its id, or a folder.
    bool placed = obj.location == stelo::kDesktop;
    // front() needs a non-empty location, which the argument test ensures. A location starting
    // with '<' is only looked up as an object's id, never tried as a folder.
    if (!placed && obj.location.front() == '<') {
      for (auto& o : objects) placed = placed || o.objectId == obj.location;
    } else if (!placed) {
      stelo::FileSystem::Resolved r;
      placed = m.service<stelo::Kernel>().files().resolve(obj.location, r) == NO_ERROR &&
               r.exists && r.directory;
    }
    if (!placed) {
      error = PMERR_LOCATION_NOT_FOUND;
      why = "no such location";
      return false;
    }
    // Points into objects, which must therefore not change while it is in use.
    const stelo::ShellObject* existing = nullptr;
    if (!obj.objectId.empty())
      for (auto& o : objects)
        if (o.objectId == obj.objectId) existing = &o;
    if (existing && options == CO_FAILIFEXISTS) {
      error = PMERR_OBJECT_EXISTS;
      why = "object exists";
      return false;
    }
    if (existing && options == CO_UPDATEIFEXISTS) {
      // An update keeps only the handle. Class, title, setup string and location all come from
      // this call and overwrite the old record.
      obj.handle = existing->handle;
    } else {
      if (existing) {
        // Copied, because the record is needed for retire() after the change, when objects is
        // gone.
        replaced.push_back(*existing);
        d.erase(stelo::kObjects, std::to_string(existing->handle));
      }
      // objects was read before the erase, so a replaced object's handle still counts as held. The
      // new object gets another one, and retiring the old handle cannot hit it.
      obj.handle = stelo::newObjectHandle(d, objects);
      if (obj.handle == 0) {
        error = PMERR_SHELL_STORE_FAILED;
        why = "no handle left";
        return false;
      }
      // Added in 64 bits: after handle 4294967295 the counter reads "4294967296", which
      // counterValue refuses, instead of wrapping to 0.
      d.set(stelo::kState, stelo::kNextHandle,
            stelo::text(std::to_string(uint64_t(obj.handle) + 1)));
    }
    d.set(stelo::kObjects, std::to_string(obj.handle), {false, stelo::encodeShellObject(obj)});
    result = obj.handle;
    return true;
  }, storeError);
  // A failure returns before anything is retired, so a replaced object is destroyed only once its
  // successor is stored.
  if (!stored && !error) return fail(PMERR_SHELL_STORE_FAILED, storeError);
  if (error) return fail(error, why);
  for (auto& old : replaced)
    m.log().add("shell", "object " + std::to_string(old.handle) + " " + obj.objectId + " replaced");
  m.log().add("shell", what + " -> " + std::to_string(result));
  // Comes after the store is written, since the icons are those of the stored objects.
  stelo::shell().desktopChanged();
  // A replaced object is destroyed: it takes its leave as any destroyed
  // object does.
  for (auto& old : replaced) stelo::shell().retire(old);
  return result;
}

extern "C" HOBJECT WinQueryObject(PCSZ objectId) {
  MachineBase& m = MachineBase::current();
  std::vector<stelo::ShellClass> classes;
  std::vector<stelo::ShellObject> objects;
  std::string error;
  // A null or empty id is not looked up: it would match objects that have none. An unreadable
  // store also ends as "not found".
  if (objectId && *objectId && stelo::readShellRegistry(m, classes, objects, error)) {
    for (auto& o : objects)
      if (o.objectId == objectId) return o.handle;
  }
  stelo::setLastError(m, PMERR_OBJECT_NOT_FOUND);
  return 0;
}

extern "C" BOOL32 WinDestroyObject(HOBJECT object) {
  MachineBase& m = MachineBase::current();
  // Goes through the shell and not straight to eraseShellObject, so that the object's views close
  // and its wpUnInitData runs. What that logs stands before this call's own line.
  bool ok = stelo::shell().destroyHandle(object);
  if (!ok) stelo::setLastError(m, PMERR_OBJECT_NOT_FOUND);
  m.log().add("shell", "WinDestroyObject " + std::to_string(object) + " -> " + (ok ? "1" : "0"));
  return ok;
}
