// stelo profile dump: a profile's contents for people and checks.
#include <string>

#include "host/kernel/kernel.h"
#include "host/machine/machine.h"
#include "host/prf/store.h"
#include "tools/stelo/commands.h"

namespace stelo::runner {

// Dumps one profile from a drive folder: it parses the arguments, finds the host file for the
// platform path through a temporary machine, then loads the file and formats it into out. A bad
// command line returns 2; a profile that is missing, malformed or unreadable returns 1, with the
// reason in err and out untouched. After "dump", --root and the path may come in either order.
int profileCommand(int argc, char** argv, std::string& out, std::string& err) {
  const char* usage = "usage: stelo profile dump [--root DIR] PLATFORM-PATH\n";
  std::string root, path;
  int i = 1;
  if (i >= argc || std::string(argv[i]) != "dump") {
    err = usage;
    return 2;
  }
  for (++i; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--root" && i + 1 < argc) {
      root = argv[++i];
    } else if (!a.empty() && a[0] == '-') {
      err = usage;
      return 2;
    } else if (path.empty()) {
      path = a;
    } else {
      err = usage;
      return 2;
    }
  }
  if (path.empty()) {
    err = usage;
    return 2;
  }
  // A machine over the drive folder resolves the platform path as the
  // system would (drive letters, names without regard to case).
  Machine machine(storeMachine(root));
  FileSystem::Resolved r;
  std::string platform = machine.kernel().files().absolute(path);
  // The empty path is tested first, so resolve never gets one. A directory is reported as no such
  // file.
  if (platform.empty() || machine.kernel().files().resolve(platform, r) != 0 || !r.exists ||
      r.directory) {
    err = "stelo: profile " + path + ": no such file\n";
    return 1;
  }
  ProfileData data;
  std::string error;
  switch (loadProfile(r.host, data, error)) {
    case ProfileResult::Ok: out = dumpProfile(data); return 0;
    case ProfileResult::Missing: err = "stelo: profile " + platform + ": no such file\n"; return 1;
    case ProfileResult::Malformed:
      err = "stelo: profile " + platform + ": malformed profile: " + error + "\n";
      return 1;
    case ProfileResult::IoError: err = "stelo: profile " + platform + ": " + error + "\n"; return 1;
  }
  return 1;
}

}  // namespace stelo::runner
