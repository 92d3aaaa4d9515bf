// The library's exports. The page insertion (InsertPage, add_pages) joins
// with the pages.
#include "board.h"
#include "stelo/export.h"

STELO_EXPORT uint16_t CfgDllVersionQuery(void) { return nb::kBoard.version; }
