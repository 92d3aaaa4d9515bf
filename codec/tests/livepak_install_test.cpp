// The install step's lookup file: written under MMBASE, the generated layout,
// and what LIVEPAK opens with.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "codec/tests/codec_fixture.h"
#include "codec/ultimotion/colour.h"
#include "host/mm/lookupfile.h"

namespace codectest {
namespace {

// Writes the lookup file through installLookupFile, reads it back from the host disk and compares
// it byte for byte with what buildLookupFile generates, then opens LIVEPAK on it. The later
// installs rerun the step without MMBASE and with an explicit base.
class LookupInstallTest : public MachineTest {};

TEST_F(LookupInstallTest, WritesTheGeneratedFileUnderMmbase) {
  // Two directories, the first with a trailing backslash: the file is expected under the first,
  // with the separator not doubled in the path that is resolved below.
  kernel().setEnv("MMBASE", "C:\\MMBASE\\;D:\\ELSE");
  ASSERT_EQ(stelo::installLookupFile(*machine), 0u);
  stelo::FileSystem::Resolved r;
  ASSERT_EQ(kernel().files().resolve("C:\\MMBASE\\RGBTOYUV.LUT", r), 0u);
  ASSERT_TRUE(r.exists);
  std::ifstream in(r.host, std::ios::binary);
  std::vector<uint8_t> got{std::istreambuf_iterator<char>(in), {}};
  std::vector<uint8_t> expect(ultimotion::kLookupFileBytes);
  ultimotion::buildLookupFile(expect.data());
  EXPECT_EQ(got, expect);

  stelo::CodecCaller caller;
  ASSERT_EQ(caller.load("LIVEPAK"), 0u);
  stelo::CodecOpenParams p;
  p.width = 64;
  p.height = 64;
  p.encoding = ENC_RGB565;
  EXPECT_EQ(caller.open(p), 0) << "LIVEPAK opens with it";
  EXPECT_EQ(caller.close(), 0);
  caller.unload();

  kernel().unsetEnv("MMBASE");
  EXPECT_EQ(stelo::installLookupFile(*machine), uint32_t(ERROR_ENVVAR_NOT_FOUND));
  EXPECT_EQ(stelo::installLookupFile(*machine, "C:\\OTHER"), 0u) << "an explicit base";
  ASSERT_EQ(kernel().files().resolve("C:\\OTHER\\RGBTOYUV.LUT", r), 0u);
  EXPECT_TRUE(r.exists);
}

}  // namespace
}  // namespace codectest
