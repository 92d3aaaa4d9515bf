// Fuzz target: the notebook's region-file reader (the tuner's channel
// table). The input is the file's bytes; the channel table is asked for
// every channel the file names.
#include "notebook/fuzz/notebook_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  nbfuzz::NotebookMachine& n = nbfuzz::notebookMachine();
  const char* path = "C:\\MMOS2\\REGION\\FUZZ.RGN";
  if (!n.put(path, data, size)) return 0;
  const uint32_t count = nb::ReadRegionFile(path);
  for (uint32_t channel : {nb::gChannelTable.defaultChannel, nb::gChannelTable.highestChannel,
                           count, count ? count - 1 : 0u})
    (void)nb::RegionChannelFrequency(channel);
  return 0;
}
