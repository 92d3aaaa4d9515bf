// Programs that the system starts (an installer's helper, a cleanup program)
// run as child processes of the machine: the parent hands the child the
// machine's drive folders, current directory, environment and the faults it
// is to inject through the child's process environment; the child's start-up
// code (host/machine/program.h) builds a machine over the same folders, so
// both see the same files and profiles. At its end the child hands back its
// console output and its log.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dos.h"

namespace stelo {

class Log;
class MachineBase;

struct ProgramFault {
  std::string name;  // "win.WinInitialize"
  uint32_t nthCall = 1;
  uint32_t code = 1;
};

struct ProgramOptions {
  std::vector<std::string> arguments;
  // Failures the child's machine is to inject.
  std::vector<ProgramFault> faults;
};

struct ProgramResult {
  int exitCode = -1;
  std::string output;  // what the process wrote to its standard output
  std::string errors;  // and to its standard error
};

// Runs a program by platform name ("SCRUBINI", found in the modules folder)
// or platform path ("C:\MMOS2\INSTALL\SCRUBINI.EXE") and waits for it.
// Returns NO_ERROR (the exit code is in result) or ERROR_FILE_NOT_FOUND when
// there is no such program, ERROR_ACCESS_DENIED when it cannot start
// ("kernel.DosExecPgm" fails on demand with its code). The child's log
// entries are added to the machine's log with the text led by "NAME: ".
APIRET runProgram(MachineBase& m, std::string_view name, const ProgramOptions& options,
                  ProgramResult& result);

// What a program's process was handed by the machine that started it.
struct ProgramSetup {
  std::vector<std::pair<char, std::string>> drives;  // letter, host folder
  std::vector<std::pair<std::string, std::string>> environment;
  std::string currentDirectory;
  std::vector<ProgramFault> faults;
  std::string logFile;  // where the child's log goes back
};
// In a program: what its parent handed it; false when no machine started it.
bool readProgramSetup(ProgramSetup& setup);
// In a program: its machine's log, for the parent to read after it ends.
void writeProgramLog(const std::string& file, const Log& log);

}  // namespace stelo
