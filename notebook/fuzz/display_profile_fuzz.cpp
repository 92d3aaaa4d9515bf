// Fuzz target: the notebook's display-profile reader, then each profile it
// kept applied through the interface library, as the Setup page would. The
// input is the profile file's bytes.
#include "notebook/fuzz/notebook_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  nbfuzz::NotebookMachine& n = nbfuzz::notebookMachine();
  if (!n.put(std::string("C:\\MMOS2\\") + nb::kBoard.profileFile, data, size)) return 0;
  if (nb::ReadDisplayProfiles(&n.inst, nb::kBoard.profileFile))
    for (unsigned k = 0; k < n.inst.profileCount; ++k) nb::ApplyDisplayProfile(&n.inst, k);
  return 0;
}
