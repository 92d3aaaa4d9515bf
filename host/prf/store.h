// The profile files behind the profile functions, for host code and tools.
//
// On-disk format (all integers little-endian):
//
//   header, 16 bytes
//     0  4  magic "SPRF"
//     4  2  format version, 1
//     6  2  reserved, 0
//     8  4  body length in bytes (the file is exactly header + body)
//    12  4  CRC-32 (the zip polynomial, reflected 0xEDB88320) of the body
//   body
//     u32 application count, then per application:
//       u16 name length (1..kMaxName), name bytes (no NUL)
//       u32 key count (at least 1), then per key:
//         u16 key length (1..kMaxName), key bytes (no NUL)
//         u8  kind: 0 binary data, 1 string
//         u32 value length (up to kMaxValue), value bytes
//
// A string value holds its text and one terminating NUL and no other NUL;
// binary data is kept byte for byte. Names are compared exactly (case
// counts); no application or key appears twice; an application without keys
// is not kept. Applications and keys keep the order in which they were first
// written.
//
// Every change replaces the whole file atomically: the new contents go to a
// side file "<name>.~new" in the same folder, are flushed to disk and then
// renamed over the profile, so a reader (or a crash) sees the old file or the
// new one, never a mixture. Writers of one folder are serialised with a lock
// on the folder itself, so two processes of one machine never lose each
// other's changes. A change that changes nothing leaves the file untouched
// (and a profile that does not exist is not created by a deletion).
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace stelo {

class Faults;

struct ProfileValue {
  bool text = false;   // written as a string
  std::string bytes;   // for a string: the text and its terminating NUL
  bool operator==(const ProfileValue&) const = default;
};

struct ProfileApp {
  std::string name;
  std::vector<std::pair<std::string, ProfileValue>> keys;
  bool operator==(const ProfileApp&) const = default;
};

struct ProfileData {
  std::vector<ProfileApp> apps;

  const ProfileApp* app(std::string_view name) const;
  const ProfileValue* find(std::string_view app, std::string_view key) const;
  // Each returns whether the data changed.
  bool set(std::string_view app, std::string_view key, ProfileValue value);
  bool erase(std::string_view app, std::string_view key);
  bool eraseApp(std::string_view app);
  bool operator==(const ProfileData&) const = default;
};

inline constexpr size_t kProfileHeaderSize = 16;
inline constexpr size_t kMaxName = 1024;
inline constexpr size_t kMaxValue = 16u << 20;

std::string encodeProfile(const ProfileData& data);
// False with a reason ("bad magic", "truncated at byte 40", ...) on anything
// that is not a well-formed profile.
bool decodeProfile(std::string_view bytes, ProfileData& data, std::string& error);

uint32_t crc32(std::string_view bytes);

enum class ProfileResult { Ok, Missing, Malformed, IoError };

// Reads a profile file. Missing: no file (data is empty). Malformed and
// IoError come with a reason in error.
ProfileResult loadProfile(const std::filesystem::path& file, ProfileData& data, std::string& error);

// Reads the profile under the folder's lock, lets change edit it and, when
// change returns true and the data differs, replaces the file atomically.
// faults (optional) can interrupt the replacement ("prf.commit": the side
// file is left half written and the profile untouched, as a crash would).
ProfileResult updateProfile(const std::filesystem::path& file, Faults* faults,
                            const std::function<bool(ProfileData&)>& change, std::string& error);

// The side file a replacement writes first.
std::filesystem::path profileSideFile(const std::filesystem::path& file);

// Where the machine keeps its two standing profiles (platform paths): the
// environment's USER_INI and SYSTEM_INI, else "C:\STELO\USER.INI" and
// "C:\STELO\SYSTEM.INI".
class MachineBase;
std::string userProfilePath(MachineBase& m);
std::string systemProfilePath(MachineBase& m);

// Formats a profile as "APP KEY VALUE" lines, strings as text and binary
// data (and strings that hold control characters) as hex digits.
std::string dumpProfile(const ProfileData& data);

}  // namespace stelo
