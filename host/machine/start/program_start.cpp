// Start-up code of a program that the machine starts: linked into each
// program (not into libstelo), so that it runs after the platform library
// is initialised and before main(), and ends the machine after main().
#include "host/machine/program.h"

namespace {

struct ProgramStart {
  ProgramStart() { stelo::startProgramMachine(); }
  ~ProgramStart() { stelo::endProgramMachine(); }
};

ProgramStart start;

}  // namespace
