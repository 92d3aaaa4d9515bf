/*
 * Turns platform paths into host files in two steps. absolute() works on text alone, folding a
 * path against the current directory of the running program; resolve() then walks the drive's
 * mapped folder one component at a time, comparing names without case. Searching, reading, writing
 * and making directories all go through these two and answer platform error codes, 0 for success.
 * Nothing found on the host is cached, so each call sees the folders as they are then. A drive has
 * to be mapped before its paths resolve.
 */
#include "host/kernel/files.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/dos.h"

namespace fs = std::filesystem;

namespace stelo {

// The casts to uint8_t matter: toupper is undefined for the negative values a plain char can hold.
bool equalsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(uint8_t(a[i])) != std::toupper(uint8_t(b[i]))) return false;
  return true;
}

std::string upperCase(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = char(std::toupper(uint8_t(c)));
  return out;
}

// Matches greedily and remembers only the last "*": on a mismatch that star swallows one more
// character and matching resumes behind it. With "*B" and "ABAB" the B at index 1 matches first,
// the A at index 2 has no pattern left, so the star grows to take "ABA" and the last B fits.
bool wildcardMatch(std::string_view p, std::string_view n) {
  size_t pi = 0, ni = 0, star = std::string_view::npos, mark = 0;
  while (ni < n.size()) {
    if (pi < p.size() && (p[pi] == '?' || std::toupper(uint8_t(p[pi])) == std::toupper(uint8_t(n[ni])))) {
      ++pi;
      ++ni;
    } else if (pi < p.size() && p[pi] == '*') {
      star = pi++;
      mark = ni;
    } else if (star != std::string_view::npos) {
      pi = star + 1;
      ni = ++mark;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  // "*.*" matches names without an extension, as the platform's search does.
  if (pi + 2 == p.size() && p.substr(pi) == ".*") return true;
  return pi == p.size();
}

uint32_t writeErrorCode(int error) {
  return error == ENOSPC || error == EDQUOT || error == EFBIG ? uint32_t(ERROR_DISK_FULL)
                                                              : uint32_t(ERROR_WRITE_FAULT);
}

uint32_t writeHostFile(const fs::path& file, std::string_view bytes) {
  std::FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) return errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED;
  // The bytes count as written once the stream has handed them over and the
  // file is closed: a full disk shows only then.
  const bool written =
      std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() && std::fflush(f) == 0;
  // Kept before fclose, which may overwrite errno.
  const int error = written ? 0 : errno;
  const bool closed = std::fclose(f) == 0;
  if (!written) return writeErrorCode(error);
  return closed ? uint32_t(NO_ERROR) : writeErrorCode(errno);
}

void FileSystem::mapDrive(char letter, fs::path folder) {
  drives_[char(std::toupper(uint8_t(letter)))] = std::move(folder);
}

fs::path FileSystem::driveFolder(char letter) const {
  auto it = drives_.find(char(std::toupper(uint8_t(letter))));
  return it == drives_.end() ? fs::path() : it->second;
}

// Must choose the same string as programDirectory(), its writable twin, or a program would set one
// directory and read another.
const std::string& FileSystem::currentDirectory() const {
  if (program_)
    if (auto it = programs_.find(program_()); it != programs_.end()) return it->second;
  return current_;
}

std::string& FileSystem::programDirectory() {
  if (program_)
    if (auto it = programs_.find(program_()); it != programs_.end()) return it->second;
  return current_;
}

// From here the program has its own copy; without an entry its calls would use, and change, the
// machine's directory.
void FileSystem::startProgram(uint16_t program, std::string directory) {
  programs_[program] = std::move(directory);
}

void FileSystem::endProgram(uint16_t program) { programs_.erase(program); }

std::string FileSystem::absolute(std::string_view path) const {
  const std::string& cur = currentDirectory();
  std::string p(path);
  std::replace(p.begin(), p.end(), '/', '\\');
  std::string drive;
  std::string rest;
  if (p.size() >= 2 && p[1] == ':' && std::isalpha(uint8_t(p[0]))) {
    drive = std::string(1, char(std::toupper(uint8_t(p[0])))) + ":";
    rest = p.substr(2);
    // With "C:\MMOS2" current, "c:x" becomes "C:\MMOS2\x", while "d:x" becomes "D:\x", as no
    // directory is remembered for other drives.
    if (rest.empty() || rest[0] != '\\') {
      // Drive-relative: relative to the current directory when on that drive.
      std::string base = cur[0] == drive[0] ? cur.substr(2) : "\\";
      rest = base + (base.back() == '\\' ? "" : "\\") + rest;
    }
  } else if (!p.empty() && p[0] == '\\') {
    drive = cur.substr(0, 2);
    rest = p;
  } else {
    drive = cur.substr(0, 2);
    std::string base = cur.substr(2);
    rest = base + (base.back() == '\\' ? "" : "\\") + p;
  }
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(rest);
  while (std::getline(in, part, '\\')) {
    if (part.empty() || part == ".") continue;
    // At the root ".." has nothing to remove and is dropped, so "C:\..\A" gives "C:\A" and a path
    // cannot climb out of its drive.
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    // Wildcards are refused here too; find() relies on the empty answer to tell a pattern from a
    // plain name.
    if (part.find_first_of(":*?\"<>|") != std::string::npos) return {};
    parts.push_back(part);
  }
  // The result has at least three characters, even for a root ("C:\"), so callers may skip the
  // first three without a length check.
  std::string out = drive + "\\";
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? "\\" : "") + parts[i];
  return out;
}

uint32_t FileSystem::resolve(std::string_view platformPath, Resolved& out) const {
  std::string abs = absolute(platformPath);
  if (abs.empty()) return ERROR_INVALID_NAME;
  fs::path folder = driveFolder(abs[0]);
  if (folder.empty()) return ERROR_PATH_NOT_FOUND;
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(abs.substr(3));
  while (std::getline(in, part, '\\'))
    if (!part.empty()) parts.push_back(part);
  fs::path cur = folder;
  std::error_code ec;
  for (size_t i = 0; i < parts.size(); ++i) {
    bool last = i + 1 == parts.size();
    fs::path found;
    // Where host names differ only in case, the first one the host lists is taken.
    for (auto& e : fs::directory_iterator(cur, ec)) {
      if (equalsNoCase(e.path().filename().string(), parts[i])) {
        found = e.path();
        break;
      }
    }
    // A missing last component is still NO_ERROR, with exists false, so callers that need the file
    // must test exists themselves.
    if (found.empty()) {
      if (!last) return ERROR_PATH_NOT_FOUND;
      out.host = cur / parts[i];
      out.exists = false;
      out.directory = false;
      return NO_ERROR;
    }
    if (!last && !fs::is_directory(found, ec)) return ERROR_PATH_NOT_FOUND;
    cur = found;
  }
  // The root of a drive has no components and comes straight here, answering the mapped folder
  // itself.
  out.host = cur;
  out.exists = true;
  out.directory = fs::is_directory(cur, ec);
  return NO_ERROR;
}

uint32_t FileSystem::setCurrentDirectory(std::string_view platformPath) {
  Resolved r;
  uint32_t rc = resolve(platformPath, r);
  if (rc) return rc;
  if (!r.exists || !r.directory) return ERROR_PATH_NOT_FOUND;
  // Stored only after the checks, so a failed change leaves the old directory. The text keeps the
  // caller's case, not the host's.
  programDirectory() = absolute(platformPath);
  return NO_ERROR;
}

uint32_t FileSystem::find(std::string_view pattern, std::vector<Entry>& out) const {
  out.clear();
  std::string abs = absolute(pattern);
  if (abs.empty()) {
    // The pattern's wildcards make absolute() refuse it; split them off first.
    std::string p(pattern);
    std::replace(p.begin(), p.end(), '/', '\\');
    // "C:\DOS\*.TXT" is cut at index 6 into the folder "C:\DOS\" and the name "*.TXT". Wildcards
    // in the folder part fail, as absolute() refuses them again.
    size_t cut = p.find_last_of('\\');
    std::string dir = cut == std::string::npos ? std::string() : p.substr(0, cut + 1);
    std::string name = cut == std::string::npos ? p : p.substr(cut + 1);
    if (name.find_first_of(":\"<>|\\") != std::string::npos) return ERROR_INVALID_NAME;
    Resolved r;
    std::string dirAbs = absolute(dir.empty() ? "." : dir);
    if (dirAbs.empty()) return ERROR_INVALID_NAME;
    uint32_t rc = resolve(dirAbs, r);
    if (rc) return rc;
    if (!r.exists || !r.directory) return ERROR_PATH_NOT_FOUND;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(r.host, ec)) {
      std::string n = e.path().filename().string();
      if (wildcardMatch(name, n))
        out.push_back({n, e.is_directory(ec), e.is_regular_file(ec) ? uint64_t(e.file_size(ec)) : 0});
    }
  } else {
    Resolved r;
    uint32_t rc = resolve(abs, r);
    if (rc) return rc;
    // A plain name gives at most one entry, spelled as on the host. A missing one leaves the list
    // empty, which ends as ERROR_NO_MORE_FILES.
    if (r.exists) {
      std::error_code ec;
      out.push_back({r.host.filename().string(), r.directory,
                     r.directory ? 0 : uint64_t(fs::file_size(r.host, ec))});
    }
  }
  // Names equal but for case are ordered by their exact bytes, so the result does not depend on
  // the host's listing order.
  std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) {
    std::string ua = upperCase(a.name), ub = upperCase(b.name);
    return ua != ub ? ua < ub : a.name < b.name;
  });
  return out.empty() ? ERROR_NO_MORE_FILES : NO_ERROR;
}

uint32_t FileSystem::makeDirectories(std::string_view platformPath) {
  std::string abs = absolute(platformPath);
  if (abs.empty()) return ERROR_INVALID_NAME;
  std::string sofar = abs.substr(0, 2);
  std::istringstream in(abs.substr(3));
  std::string part;
  while (std::getline(in, part, '\\')) {
    if (part.empty()) continue;
    // Grows the path from the top, "C:\A" and then "C:\A\B", because resolve() wants each parent
    // to exist. Folders made before a failure stay.
    sofar += "\\" + part;
    Resolved r;
    uint32_t rc = resolve(sofar, r);
    if (rc) return rc;
    if (!r.exists) {
      std::error_code ec;
      if (!fs::create_directory(r.host, ec)) return ERROR_ACCESS_DENIED;
    } else if (!r.directory) {
      return ERROR_PATH_NOT_FOUND;
    }
  }
  return NO_ERROR;
}

uint32_t FileSystem::writeFile(std::string_view platformPath, std::string_view bytes) {
  std::string abs = absolute(platformPath);
  if (abs.empty()) return ERROR_INVALID_NAME;
  size_t cut = abs.find_last_of('\\');
  // "C:\A.TXT" has its last separator at index 2 and needs no folder; "C:\A\B.TXT" has it at 4, so
  // "C:\A" is made first.
  if (cut > 2) {
    if (uint32_t rc = makeDirectories(abs.substr(0, cut))) return rc;
  }
  Resolved r;
  if (uint32_t rc = resolve(abs, r)) return rc;
  if (r.directory) return ERROR_ACCESS_DENIED;
  return writeHostFile(r.host, bytes);
}

uint32_t FileSystem::readFile(std::string_view platformPath, std::string& bytes) const {
  Resolved r;
  if (uint32_t rc = resolve(platformPath, r)) return rc;
  if (!r.exists) return ERROR_FILE_NOT_FOUND;
  if (r.directory) return ERROR_ACCESS_DENIED;
  std::ifstream f(r.host, std::ios::binary);
  if (!f) return ERROR_ACCESS_DENIED;
  std::ostringstream s;
  s << f.rdbuf();
  // Set only at the end, so a failed call leaves the caller's string as it was. An empty file
  // gives an empty string and NO_ERROR.
  bytes = s.str();
  return NO_ERROR;
}

}  // namespace stelo
