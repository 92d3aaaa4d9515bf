// Profile files: encoding, checking and atomic replacement.
#include "host/prf/store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/base/log.h"
#include "host/base/machine_base.h"
#include "host/kernel/kernel.h"
#include "stelo/bytes.h"

namespace fs = std::filesystem;

namespace stelo {

// ---- the data -------------------------------------------------------------

const ProfileApp* ProfileData::app(std::string_view name) const {
  // The pointer returned leads into the vector, so it holds only until applications are added or
  // removed.
  for (auto& a : apps)
    if (a.name == name) return &a;
  return nullptr;
}

const ProfileValue* ProfileData::find(std::string_view app, std::string_view key) const {
  const ProfileApp* a = this->app(app);
  if (!a) return nullptr;
  for (auto& [k, v] : a->keys)
    if (k == key) return &v;
  return nullptr;
}

// Answers whether the content changed. A replaced value keeps its place and new names go to the
// end, so the file keeps the order of first writing.
bool ProfileData::set(std::string_view app, std::string_view key, ProfileValue value) {
  auto a = std::find_if(apps.begin(), apps.end(), [&](const ProfileApp& x) { return x.name == app; });
  if (a == apps.end()) {
    apps.push_back({std::string(app), {}});
    // Adding to the vector invalidates the iterator, so it is taken anew.
    a = apps.end() - 1;
  }
  for (auto& [k, v] : a->keys) {
    if (k != key) continue;
    // The kind counts as well as the bytes: the same bytes stored as data instead of a string are
    // a change.
    if (v.text == value.text && v.bytes == value.bytes) return false;
    v = std::move(value);
    return true;
  }
  a->keys.emplace_back(std::string(key), std::move(value));
  return true;
}

bool ProfileData::erase(std::string_view app, std::string_view key) {
  auto a = std::find_if(apps.begin(), apps.end(), [&](const ProfileApp& x) { return x.name == app; });
  if (a == apps.end()) return false;
  auto k = std::find_if(a->keys.begin(), a->keys.end(), [&](auto& kv) { return kv.first == key; });
  if (k == a->keys.end()) return false;
  a->keys.erase(k);
  // An application leaves with its last key, because the file format has no form for one without
  // keys.
  if (a->keys.empty()) apps.erase(a);
  return true;
}

bool ProfileData::eraseApp(std::string_view app) {
  auto a = std::find_if(apps.begin(), apps.end(), [&](const ProfileApp& x) { return x.name == app; });
  if (a == apps.end()) return false;
  apps.erase(a);
  return true;
}

// ---- encoding -------------------------------------------------------------

uint32_t crc32(std::string_view bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : bytes) {
    crc ^= c;
    // The subtraction makes a mask of all ones when the low bit is set and zero when it is not, so
    // the polynomial is applied without a branch. Empty input gives 0.
    for (int i = 0; i < 8; ++i) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

namespace {

constexpr char kMagic[4] = {'S', 'P', 'R', 'F'};
constexpr uint16_t kVersion = 1;
// These values are written to the files, so renumbering them would change how existing profiles
// read.
enum : uint8_t { kKindData = 0, kKindString = 1 };

std::string at(size_t offset) { return " at byte " + std::to_string(offset); }

bool readName(ByteReader& r, const char* what, std::string& name, std::string& error) {
  // Taken before the length is read, so that an error points at the start of the entry.
  size_t where = r.offset();
  uint16_t len = r.u16();
  name = std::string(r.bytes(len));
  if (!r.ok()) {
    error = std::string("truncated ") + what + at(where);
    return false;
  }
  // A NUL inside a name would split it in two in the lists nameList builds.
  if (len == 0 || len > kMaxName || name.find('\0') != std::string::npos) {
    error = std::string("bad ") + what + at(where);
    return false;
  }
  return true;
}

}  // namespace

std::string encodeProfile(const ProfileData& data) {
  ByteBuffer body;
  // The count must leave out the same empty applications that the loop below skips, or the decoder
  // would run past the end or meet an application without keys.
  uint32_t apps = 0;
  for (auto& a : data.apps)
    if (!a.keys.empty()) ++apps;
  body.u32(apps);
  for (auto& a : data.apps) {
    if (a.keys.empty()) continue;
    body.text16(a.name);
    body.u32(uint32_t(a.keys.size()));
    for (auto& [k, v] : a.keys) {
      body.text16(k);
      body.u8(v.text ? kKindString : kKindData);
      body.u32(uint32_t(v.bytes.size()));
      body.bytes(v.bytes);
    }
  }
  // The body comes first because the header holds its length and checksum. One application A with
  // key K and string x has a body of 4 + 3 + 4 + 3 + 1 + 4 + 2 = 21 bytes, which makes a file of
  // 37.
  ByteBuffer out;
  out.bytes({kMagic, sizeof kMagic});
  out.u16(kVersion);
  out.u16(0);
  out.u32(uint32_t(body.size()));
  out.u32(crc32(body.str()));
  static_assert(sizeof(kMagic) + 2 + 2 + 4 + 4 == kProfileHeaderSize);
  out.bytes(body.str());
  return out.release();
}

bool decodeProfile(std::string_view bytes, ProfileData& data, std::string& error) {
  // Cleared at the start and filled only after the last check, so a refused file leaves no
  // half-read content with the caller.
  data.apps.clear();
  if (bytes.size() < kProfileHeaderSize) {
    error = "too short for a profile header (" + std::to_string(bytes.size()) + " bytes)";
    return false;
  }
  ByteReader header(bytes.substr(0, kProfileHeaderSize));
  std::string_view magic = header.bytes(sizeof kMagic);
  uint16_t version = header.u16();
  uint16_t reserved = header.u16();
  uint32_t length = header.u32();
  uint32_t checksum = header.u32();
  if (magic != std::string_view(kMagic, sizeof kMagic)) {
    error = "not a profile (bad magic)";
    return false;
  }
  if (version != kVersion) {
    error = "unknown profile version " + std::to_string(version);
    return false;
  }
  // A nonzero word is refused because the encoder writes 0; letting it pass would give one content
  // two files.
  if (reserved != 0) {
    error = "reserved header word is " + std::to_string(reserved) + ", not 0";
    return false;
  }
  // The size check above keeps this subtraction from wrapping. The length must match exactly, so
  // both cut and extended files fail here.
  if (length != bytes.size() - kProfileHeaderSize) {
    error = "body length " + std::to_string(length) + " does not match the file (" +
            std::to_string(bytes.size() - kProfileHeaderSize) + " bytes)";
    return false;
  }
  std::string_view body = bytes.substr(kProfileHeaderSize);
  if (crc32(body) != checksum) {
    error = "checksum mismatch";
    return false;
  }
  ByteReader r(body, kProfileHeaderSize);
  uint32_t apps = r.u32();
  if (!r.ok()) {
    error = "truncated application count" + at(r.failedAt());
    return false;
  }
  ProfileData out;
  // Nothing is reserved from the stored count, so a huge one simply fails at the first name that
  // is not there.
  for (uint32_t i = 0; i < apps; ++i) {
    ProfileApp app;
    size_t where = r.offset();
    if (!readName(r, "application name", app.name, error)) return false;
    // Lookups stop at the first match, so a second application of the same name could never be
    // reached.
    if (out.app(app.name)) {
      error = "application \"" + app.name + "\" appears twice" + at(where);
      return false;
    }
    uint32_t keys = r.u32();
    if (!r.ok()) {
      error = "truncated key count" + at(r.failedAt());
      return false;
    }
    if (keys == 0) {
      error = "application \"" + app.name + "\" has no keys" + at(where);
      return false;
    }
    for (uint32_t k = 0; k < keys; ++k) {
      std::string key;
      size_t keyAt = r.offset();
      if (!readName(r, "key name", key, error)) return false;
      for (auto& kv : app.keys) {
        if (kv.first == key) {
          error = "key \"" + key + "\" appears twice" + at(keyAt);
          return false;
        }
      }
      ProfileValue v;
      size_t valueAt = r.offset();
      uint8_t kind = r.u8();
      uint32_t len = r.u32();
      if (!r.ok()) {
        error = "truncated value" + at(valueAt);
        return false;
      }
      if (kind != kKindData && kind != kKindString) {
        error = "unknown value kind " + std::to_string(kind) + at(valueAt);
        return false;
      }
      // The limit is tested before the bytes are taken, so an oversized length is refused without
      // a copy.
      if (len <= kMaxValue) v.bytes = std::string(r.bytes(len));
      if (len > kMaxValue || !r.ok()) {
        error = "value of " + std::to_string(len) + " bytes runs past the end" + at(valueAt);
        return false;
      }
      v.text = kind == kKindString;
      // The first NUL must be the last byte: x NUL passes with 1 equal to 1, while x NUL y NUL
      // fails with 1 against 3. Emptiness needs its own test, because size minus one would wrap to
      // the very value find returns for no match.
      if (v.text && (v.bytes.empty() || v.bytes.find('\0') != v.bytes.size() - 1)) {
        error = "string value of \"" + key + "\" is not one terminated text" + at(valueAt);
        return false;
      }
      app.keys.emplace_back(std::move(key), std::move(v));
    }
    out.apps.push_back(std::move(app));
  }
  if (!r.atEnd()) {
    error = "trailing bytes" + at(r.offset());
    return false;
  }
  data = std::move(out);
  return true;
}

// ---- files ----------------------------------------------------------------

fs::path profileSideFile(const fs::path& file) {
  // The side file lies next to the profile, so the rename stays within one folder and can replace
  // it in a single step.
  fs::path side = file;
  side += ".~new";
  return side;
}

// Takes no lock: writers swap in a finished file by rename, so a reader sees the old profile or
// the new one whole. Missing is an answer of its own, with empty data and no error text.
ProfileResult loadProfile(const fs::path& file, ProfileData& data, std::string& error) {
  data.apps.clear();
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return ProfileResult::Missing;
    error = std::string("cannot open: ") + std::strerror(errno);
    return ProfileResult::IoError;
  }
  std::string bytes;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = std::string("cannot read: ") + std::strerror(errno);
      ::close(fd);
      return ProfileResult::IoError;
    }
    if (n == 0) break;
    bytes.append(buf, size_t(n));
    // Checked after each chunk, so memory stays within the limit plus one buffer however large the
    // file is.
    if (bytes.size() > kProfileHeaderSize + 64 * size_t(kMaxValue)) {
      ::close(fd);
      error = "file too large for a profile";
      return ProfileResult::Malformed;
    }
  }
  ::close(fd);
  if (!decodeProfile(bytes, data, error)) return ProfileResult::Malformed;
  return ProfileResult::Ok;
}

namespace {

// A write may take only part of the bytes, so it goes on from where the last one stopped. A result
// of 0 counts as failure, which keeps the loop from spinning.
bool writeAll(int fd, const char* p, size_t n) {
  while (n) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= size_t(w);
  }
  return true;
}

// Holds the folder's lock while a writer reads, changes and replaces.
class FolderLock {
 public:
  explicit FolderLock(const fs::path& folder) {
    // The folder is locked rather than the profile, because the rename puts a new file in the
    // profile's place and a lock on the old one would no longer keep writers apart. Close-on-exec
    // keeps a started program from inheriting the descriptor and holding the lock.
    fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ >= 0) {
      while (::flock(fd_, LOCK_EX) < 0 && errno == EINTR) {
      }
    }
  }
  ~FolderLock() {
    // Closing the descriptor also gives up the lock.
    if (fd_ >= 0) ::close(fd_);
  }
  bool held() const { return fd_ >= 0; }
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

}  // namespace

ProfileResult updateProfile(const fs::path& file, Faults* faults,
                            const std::function<bool(ProfileData&)>& change, std::string& error) {
  fs::path folder = file.parent_path();
  // Held until the function returns, so that no other writer's change falls between the load and
  // the rename and is lost. It also guards the side file, whose name is the same for all writers
  // of a profile.
  FolderLock lock(folder);
  if (!lock.held()) {
    error = "cannot lock the folder: " + std::string(std::strerror(errno));
    return ProfileResult::IoError;
  }
  ProfileData data;
  ProfileResult loaded = loadProfile(file, data, error);
  // A missing profile goes on as an empty one, so the first write creates it. A damaged one is
  // left as it is, not overwritten.
  if (loaded == ProfileResult::Malformed || loaded == ProfileResult::IoError) return loaded;
  ProfileData before = data;
  // Content that ends up the same leaves the file untouched, even if the change function reported
  // a change.
  if (!change(data) || data == before) return ProfileResult::Ok;

  std::string bytes = encodeProfile(data);
  fs::path side = profileSideFile(file);
  // Truncating clears away what an interrupted write may have left under this name.
  int fd = ::open(side.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = "cannot create " + side.filename().string() + ": " + std::strerror(errno);
    return ProfileResult::IoError;
  }
  if (faults && faults->check("prf.commit")) {
    // As a crash in the middle of the write would leave it: half a side
    // file, the profile itself untouched.
    writeAll(fd, bytes.data(), bytes.size() / 2);
    ::close(fd);
    error = "write interrupted";
    return ProfileResult::IoError;
  }
  // The bytes must be on disk before the rename; otherwise a crash could leave the profile's name
  // on an incomplete file.
  bool ok = writeAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
  // The close stands first so that it runs even after a failed write.
  ok = (::close(fd) == 0) && ok;
  if (!ok || ::rename(side.c_str(), file.c_str()) != 0) {
    // The message is built before the side file is removed, since that call may overwrite errno.
    error = "cannot replace the profile: " + std::string(std::strerror(errno));
    ::unlink(side.c_str());
    return ProfileResult::IoError;
  }
  ::fsync(lock.fd());
  return ProfileResult::Ok;
}

std::string userProfilePath(MachineBase& m) {
  const char* p = m.service<Kernel>().env("USER_INI");
  // A variable that is set but empty counts as unset.
  return p && *p ? std::string(p) : std::string("C:\\STELO\\USER.INI");
}

std::string systemProfilePath(MachineBase& m) {
  const char* p = m.service<Kernel>().env("SYSTEM_INI");
  return p && *p ? std::string(p) : std::string("C:\\STELO\\SYSTEM.INI");
}

// ---- people's view --------------------------------------------------------

std::string dumpProfile(const ProfileData& data) {
  std::string out;
  for (auto& a : data.apps) {
    for (auto& [k, v] : a.keys) {
      std::string_view text(v.bytes);
      bool plain = v.text;
      if (plain) {
        // The stored terminator is dropped for printing. A control character then sends the whole
        // value to hex, with the terminator included again, so that a line break in a value cannot
        // split its line. Bytes from 0x80 up are printed as they are.
        text.remove_suffix(1);
        for (unsigned char c : text)
          if (c < 0x20 || c == 0x7F) plain = false;
      }
      out += a.name + ' ' + k + ' ';
      if (plain)
        out += text;
      else
        out += toHex(std::span(reinterpret_cast<const uint8_t*>(v.bytes.data()), v.bytes.size()));
      out += '\n';
    }
  }
  return out;
}

}  // namespace stelo
