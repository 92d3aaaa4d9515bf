// stelo shell list: the desktop shell's registered classes and objects.
#include <string>
#include <vector>

#include "host/machine/machine.h"
#include "host/shell/registry.h"
#include "tools/stelo/commands.h"

namespace stelo::runner {

// Lists the shell's classes and objects from a drive folder by reading the registry through a
// machine without a board, returning 2 for bad arguments and 1, with the reason in err, when the
// read fails.
int shellCommand(int argc, char** argv, std::string& out, std::string& err) {
  const char* usage = "usage: stelo shell list [--root DIR]\n";
  if (argc < 2 || std::string(argv[1]) != "list") {
    err = usage;
    return 2;
  }
  std::string root;
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--root" && i + 1 < argc) {
      root = argv[++i];
    } else {
      // "shell list --root" ends here with 2, because --root needs a folder after it.
      err = usage;
      return 2;
    }
  }
  Machine machine(storeMachine(root));
  std::vector<ShellClass> classes;
  std::vector<ShellObject> objects;
  std::string error;
  if (!readShellRegistry(machine, classes, objects, error)) {
    err = "stelo: shell: " + error + "\n";
    return 1;
  }
  out = formatShellRegistry(classes, objects);
  return 0;
}

}  // namespace stelo::runner
