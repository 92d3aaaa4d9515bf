// Platform paths over the machine's drive folders: drive letters, "\"
// separators, names looked up without regard to case (blanks allowed), and a
// current directory.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace stelo {

class FileSystem {
 public:
  void mapDrive(char letter, std::filesystem::path folder);
  std::filesystem::path driveFolder(char letter) const;

  // The current directory of the program whose calls run now, as an
  // absolute platform path ("C:\", "C:\MMOS2"). Each program has its own;
  // the machine's own program (and any program the source does not name)
  // has the machine's.
  const std::string& currentDirectory() const;
  // Fails (returns an error code) when the directory does not exist.
  uint32_t setCurrentDirectory(std::string_view platformPath);
  // Tells which program runs now (the kernel's memory knows).
  void setProgramSource(std::function<uint16_t()> current) { program_ = std::move(current); }
  // A program's directory starts as the given one (its starter's) and is
  // forgotten when the program ends.
  void startProgram(uint16_t program, std::string directory);
  void endProgram(uint16_t program);

  // Makes a platform path absolute and normal: drive letter upper case,
  // "\" separators, "." and ".." folded. Empty on a malformed path.
  std::string absolute(std::string_view platformPath) const;

  struct Resolved {
    std::filesystem::path host;  // the host path (existing case where found)
    bool exists = false;
    bool directory = false;
  };
  // Resolves a platform path. The folder part must exist (else
  // ERROR_PATH_NOT_FOUND); the last component may be missing, and then keeps
  // the case given, for creation. Returns 0 or the error code.
  uint32_t resolve(std::string_view platformPath, Resolved& out) const;

  // Directory listing for a wildcard pattern ("*" and "?", case-insensitive),
  // sorted by name without regard to case.
  struct Entry {
    std::string name;
    bool directory;
    uint64_t size;
  };
  uint32_t find(std::string_view platformPattern, std::vector<Entry>& out) const;

  // Convenience for hosts and tests: writes and reads whole files by platform path.
  uint32_t writeFile(std::string_view platformPath, std::string_view bytes);
  uint32_t readFile(std::string_view platformPath, std::string& bytes) const;
  uint32_t makeDirectories(std::string_view platformPath);

 private:
  std::map<char, std::filesystem::path> drives_;
  std::string current_ = "C:\\";  // the machine's own program's
  std::map<uint16_t, std::string> programs_;
  std::function<uint16_t()> program_;
  std::string& programDirectory();
};

// Writes bytes to a file of the computer running the machine, replacing it,
// and answers only when they have reached the file: 0; ERROR_DISK_FULL when
// there is no room (a full disk, the file size limit); ERROR_WRITE_FAULT for
// another write error; ERROR_PATH_NOT_FOUND or ERROR_ACCESS_DENIED when the
// file cannot be made.
uint32_t writeHostFile(const std::filesystem::path& file, std::string_view bytes);
// The platform's code for a failed write of the computer running the
// machine, from its errno.
uint32_t writeErrorCode(int error);

bool wildcardMatch(std::string_view pattern, std::string_view name);
bool equalsNoCase(std::string_view a, std::string_view b);
std::string upperCase(std::string_view s);

}  // namespace stelo
