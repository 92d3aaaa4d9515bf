// The three notebook modules as the setup program loads them.
#include <gtest/gtest.h>

#include "host/machine/machine.h"
#include "platform/dos.h"

namespace {

// Loads each module by name and calls its version query through the address looked up. The pointer
// is cast to the export's real signature before the call, and the module is freed only afterwards,
// since the code lives in it.
TEST(NotebookModules, EachBuildReportsItsVersion) {
  stelo::Machine m;
  const struct {
    const char* module;
    uint16_t version;
  } builds[] = {{"VANTANB", 0x0103}, {"SOLSTNB", 0x0305}, {"CORVONB", 0x0104}};
  for (auto& b : builds) {
    HMODULE h = 0;
    ASSERT_EQ(DosLoadModule(nullptr, 0, b.module, &h), NO_ERROR) << b.module;
    PFN fn = nullptr;
    ASSERT_EQ(DosQueryProcAddr(h, 0, "CfgDllVersionQuery", &fn), NO_ERROR);
    EXPECT_EQ(reinterpret_cast<uint16_t (*)()>(fn)(), b.version) << b.module;
    DosFreeModule(h);
  }
}

}  // namespace
