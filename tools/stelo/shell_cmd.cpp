// stelo shell: reads the desktop shell's registry of a machine's drive.
#include <cstdio>
#include <string>

#include "host/shell/registry.h"

int steloShellCommand(int argc, char** argv) {
  std::string out, err;
  int rc = stelo::shellCommand(argc, argv, out, err);
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fwrite(err.data(), 1, err.size(), stderr);
  return rc;
}
