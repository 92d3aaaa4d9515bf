// The multimedia subsystem's resource library, installed as "\DLL\IOPRNLS.DLL"
// under the multimedia base directory. It holds the display names of the
// codecs as data resources.
#include "platform/resource.h"
#include "stelo/export.h"

namespace {
constexpr char kFramePakName[] = "Ultimotion Compressor (off-line)";
constexpr char kLivePakName[] = "Ultimotion Compressor (real-time)";
}  // namespace

STELO_EXPORT const RESOURCEENTRY SteloResourceTable[] = {
    {RT_RCDATA, 1700, sizeof kFramePakName, kFramePakName},
    {RT_RCDATA, 1701, sizeof kLivePakName, kLivePakName},
    {0, 0, 0, nullptr},
};
