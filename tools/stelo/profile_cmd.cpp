// stelo profile: reads the profiles of a machine's drive.
#include <cstdio>
#include <string>

#include "host/prf/store.h"

int steloProfileCommand(int argc, char** argv) {
  std::string out, err;
  int rc = stelo::profileCommand(argc, argv, out, err);
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fwrite(err.data(), 1, err.size(), stderr);
  return rc;
}
