// Programs as child processes of the machine (see programs.h).
#include "host/kernel/programs.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include "host/base/machine_base.h"
#include "host/kernel/kernel.h"
#include "stelo/bytes.h"

extern char** environ;

namespace fs = std::filesystem;

namespace stelo {
namespace {

// The process environment a parent hands its child.
constexpr char kDrives[] = "STELO_PROGRAM_DRIVES";
constexpr char kEnv[] = "STELO_PROGRAM_ENV";
constexpr char kCwd[] = "STELO_PROGRAM_CWD";
constexpr char kFaults[] = "STELO_PROGRAM_FAULTS";
constexpr char kLog[] = "STELO_PROGRAM_LOG";
// The variables above all start with this prefix, and runProgram strips inherited ones by it; a
// new variable must start with it too.
constexpr char kPrefix[] = "STELO_PROGRAM_";

// An environment value ends at its first NUL, so lists that contain NULs travel as hex.
std::string hexOf(std::string_view s) {
  return toHex(std::span(reinterpret_cast<const uint8_t*>(s.data()), s.size()));
}

// "a\0b\0" -> {"a", "b"}
std::vector<std::string> split0(const std::string& s) {
  std::vector<std::string> out;
  size_t start = 0;
  // Empty items in the middle are kept, so that pairs and triples stay aligned: "a\0\0b" gives
  // "a", "" and "b". The last item may lack its terminator.
  while (start < s.size()) {
    size_t end = s.find('\0', start);
    if (end == std::string::npos) end = s.size();
    out.push_back(s.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

std::vector<std::string> fromHexList(const char* hex) {
  std::string raw;
  // An absent variable and one that is not valid hex both give an empty list.
  if (!hex || !fromHex(hex, raw)) return {};
  return split0(raw);
}

// Keeps a log entry on one line of the log file. The backslash is escaped as well, so that
// unescape can tell a real line break from a literal backslash followed by n.
std::string escape(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\t')
      out += "\\t";
    else
      out += c;
  }
  return out;
}

std::string unescape(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      char n = s[++i];
      // Any character other than n or t stands for itself, which turns a doubled backslash back
      // into one. A lone backslash at the very end is kept by the other branch.
      out += n == 'n' ? '\n' : n == 't' ? '\t' : n;
    } else {
      out += s[i];
    }
  }
  return out;
}

bool findProgram(Kernel& k, std::string_view name, fs::path& exe, std::string& shown) {
  std::string n(name);
  std::error_code ec;
  // A name with a separator or drive colon is looked up on the machine's drives; a bare name is
  // looked up in the modules folder.
  if (n.find_first_of("\\:/") != std::string::npos) {
    FileSystem::Resolved r;
    if (k.files().resolve(n, r) != NO_ERROR || !r.exists || r.directory) return false;
    exe = r.host;
    shown = upperCase(r.host.stem().string());
  } else {
    shown = upperCase(n);
    size_t dot = shown.find('.');
    // The extension is dropped, so "scrubini.exe" looks for the host file "SCRUBINI".
    if (dot != std::string::npos) shown = shown.substr(0, dot);
    exe = Kernel::moduleDirectory() / shown;
    if (!fs::is_regular_file(exe, ec)) return false;
  }
  return ::access(exe.c_str(), X_OK) == 0;
}

// Reads both pipes together until each has ended, and closes them. Reading one to its end first
// could hang: the child would block on the other once that pipe was full.
void drain(int out, int err, ProgramResult& result) {
  pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
  std::string* sinks[2] = {&result.output, &result.errors};
  int open = 2;
  char buf[4096];
  while (open > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, size_t(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        // poll skips negative descriptors, so the finished pipe can keep its slot while the other
        // is still read.
        fds[i].fd = -1;
        --open;
      }
    }
  }
}

}  // namespace

APIRET runProgram(MachineBase& m, std::string_view name, const ProgramOptions& options,
                  ProgramResult& result) {
  Kernel& k = m.service<Kernel>();
  result = {};
  fs::path exe;
  std::string shown;
  if (!findProgram(k, name, exe, shown)) {
    m.log().add("kernel", "program " + std::string(name) + " not found");
    return ERROR_FILE_NOT_FOUND;
  }
  // Checked after the lookup, so a missing program reports ERROR_FILE_NOT_FOUND even when a fault
  // is set.
  if (APIRET rc = m.faults().check("kernel.DosExecPgm")) return rc;

  // What the child's machine is built from.
  std::string drives, env, faults;
  for (char d = 'A'; d <= 'Z'; ++d) {
    fs::path folder = k.files().driveFolder(d);
    if (!folder.empty()) drives += std::string(1, d) + '\0' + folder.string() + '\0';
  }
  // The child inherits the whole environment.
  for (auto& [n, v] : k.environment()) env += n + "=" + v + '\0';
  for (auto& f : options.faults)
    faults += f.name + '\0' + std::to_string(f.nthCall) + '\0' + std::to_string(f.code) + '\0';
  std::error_code ec;
  fs::create_directories(k.scratchFolder(), ec);
  // The process id separates machines in different processes that share a scratch folder, and the
  // serial separates the runs of one kernel.
  fs::path logFile = k.scratchFolder() / ("program-" + std::to_string(::getpid()) + "-" +
                                          std::to_string(k.nextProgramSerial()) + ".log");
  fs::remove(logFile, ec);

  std::vector<std::string> envp;
  // A program can itself start programs. Without this filter its child would get its parent's
  // setup variables beside the new ones, and getenv could find the old.
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, kPrefix, sizeof kPrefix - 1) != 0) envp.emplace_back(*e);
  envp.push_back(std::string(kDrives) + "=" + hexOf(drives));
  envp.push_back(std::string(kEnv) + "=" + hexOf(env));
  envp.push_back(std::string(kCwd) + "=" + k.files().currentDirectory());
  envp.push_back(std::string(kFaults) + "=" + hexOf(faults));
  envp.push_back(std::string(kLog) + "=" + logFile.string());
  std::vector<char*> envv;
  // These pointers refer into the strings of envp, so envp must not change from here until the
  // spawn; the same holds for args and argv below.
  for (auto& s : envp) envv.push_back(s.data());
  envv.push_back(nullptr);
  std::string exeName = exe.string();
  std::vector<std::string> args = {shown};
  args.insert(args.end(), options.arguments.begin(), options.arguments.end());
  std::vector<char*> argv;
  for (auto& s : args) argv.push_back(s.data());
  argv.push_back(nullptr);

  int out[2], err[2];
  // Close-on-exec keeps these descriptors out of other programs started meanwhile, which would
  // otherwise hold a write end open and delay the end of output. The copies that dup2 makes on 1
  // and 2 do not carry the flag.
  if (::pipe2(out, O_CLOEXEC) != 0) return ERROR_ACCESS_DENIED;
  if (::pipe2(err, O_CLOEXEC) != 0) {
    ::close(out[0]);
    ::close(out[1]);
    return ERROR_ACCESS_DENIED;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  pid_t pid = 0;
  int rc = ::posix_spawn(&pid, exeName.c_str(), &actions, nullptr, argv.data(), envv.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  ::close(err[1]);
  if (rc != 0) {
    ::close(out[0]);
    ::close(err[0]);
    m.log().add("kernel", "program " + shown + " cannot start: " + std::strerror(rc));
    return ERROR_ACCESS_DENIED;
  }
  // The parent's write ends are closed by now; with them open, the reads would never see the end.
  // Waiting for the exit comes after draining, because a child blocked on a full pipe does not
  // exit.
  drain(out[0], err[0], result);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child ended by a signal reports 128 plus its number, as shells do: signal 9 gives 137.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);

  std::ifstream log(logFile);
  std::string line;
  // A child that wrote no log file leaves the stream failed, so the loop adds nothing.
  while (std::getline(log, line)) {
    size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    m.log().add(line.substr(0, tab), shown + ": " + unescape(line.substr(tab + 1)));
  }
  log.close();
  fs::remove(logFile, ec);
  k.writeConsole(result.output);
  m.log().add("kernel", "program " + shown + " ended with " + std::to_string(result.exitCode));
  return NO_ERROR;
}

bool readProgramSetup(ProgramSetup& setup) {
  setup = {};
  const char* drivesHex = std::getenv(kDrives);
  // The drives variable is the mark of a started program: runProgram sets it even when the list is
  // empty.
  if (!drivesHex) return false;
  std::vector<std::string> drives = fromHexList(drivesHex);
  // The bound drops an incomplete pair at the end, as the faults loop below does with an
  // incomplete triple.
  for (size_t i = 0; i + 1 < drives.size(); i += 2)
    if (!drives[i].empty()) setup.drives.emplace_back(drives[i][0], drives[i + 1]);
  for (auto& pair : fromHexList(std::getenv(kEnv))) {
    // Only the first "=" splits, so "A=B=C" gives the name "A" and the value "B=C". Entries with
    // an empty name are skipped.
    size_t eq = pair.find('=');
    if (eq != std::string::npos && eq > 0)
      setup.environment.emplace_back(pair.substr(0, eq), pair.substr(eq + 1));
  }
  if (const char* cwd = std::getenv(kCwd)) setup.currentDirectory = cwd;
  std::vector<std::string> faults = fromHexList(std::getenv(kFaults));
  for (size_t i = 0; i + 2 < faults.size(); i += 3)
    setup.faults.push_back({faults[i], uint32_t(std::strtoul(faults[i + 1].c_str(), nullptr, 10)),
                            uint32_t(std::strtoul(faults[i + 2].c_str(), nullptr, 10))});
  if (const char* logFile = std::getenv(kLog)) setup.logFile = logFile;
  return true;
}

void writeProgramLog(const std::string& file, const Log& log) {
  if (file.empty()) return;
  std::ofstream out(file, std::ios::trunc);
  for (auto& e : log.entries()) out << e.source << '\t' << escape(e.text) << '\n';
}

}  // namespace stelo
