// The stream handler's own side: the report entry it registers decodes the
// record a producer passes by far address, keeps the frames of filled
// buffers, and refuses commands before a driver is bound.
#include <gtest/gtest.h>

#include <cstring>

#include "host/devkit/drivers.h"
#include "host/kernel/kernel.h"
#include "host/machine/machine.h"
#include "host/mm/stream.h"
#include "stelo/bytes.h"

using namespace stelo;

namespace {

TEST(StreamHandler, CommandsNeedABoundDriver) {
  Machine m;
  StreamHandler sh(m);
  EXPECT_NE(sh.open("NOSUCH 1$"), 0u);
  EXPECT_EQ(sh.registerStream(1), uint32_t(ERROR_INVALID_HANDLE));
  EXPECT_EQ(sh.control(StreamHandler::START), uint32_t(ERROR_INVALID_HANDLE));
}

TEST(StreamHandler, ReportEntryDecodesTheRecordAndKeepsFilledFrames) {
  Machine m;
  StreamHandler sh(m);
  uint32_t buffer = sh.allocBuffer(32 + 8);
  uint8_t* b = m.kernel().memory().at(buffer, 40);
  for (int i = 0; i < 40; ++i) b[i] = uint8_t(i);
  DriverModel::KernelBuffer rec = m.drivers().kernelBuffer(24);
  uint8_t* r = m.kernel().memory().at(rec.linear, 24);
  struct Case {
    uint32_t buffer, flags, length, time;
  };
  for (const Case& k : {Case{buffer, 1, 8, 500}, Case{0, 0x80, 5626, 566}}) {
    put32(r, 0);
    put32(r + 4, 7);
    put32(r + 8, k.buffer);
    put32(r + 12, k.flags);
    put32(r + 16, k.length);
    put32(r + 20, k.time);
    uint32_t argument = rec.far();
    m.kernel().farCall(sh.reportEntry(), &argument);
  }
  ASSERT_EQ(sh.reports().size(), 2u);
  EXPECT_TRUE(sh.reports()[0].filled());
  EXPECT_EQ(sh.reports()[0].handle, 7u);
  EXPECT_EQ(sh.reports()[0].streamTime, 500u);
  EXPECT_FALSE(sh.reports()[1].filled());
  EXPECT_EQ(sh.reports()[1].length, 5626u);
  // Only the filled buffer is kept: its header and the bytes behind it.
  ASSERT_EQ(sh.frames().size(), 1u);
  EXPECT_EQ(sh.frames()[0].buffer, buffer);
  EXPECT_EQ(sh.frames()[0].header.size(), 32u);
  EXPECT_EQ(sh.frames()[0].data, std::vector<uint8_t>({32, 33, 34, 35, 36, 37, 38, 39}));
  EXPECT_EQ(m.log().count("stream", "report"), 2u);
  m.drivers().releaseBuffer(rec);
}

TEST(StreamHandler, FilledReportWithALyingLengthKeepsNoBytes) {
  Machine m;
  StreamHandler sh(m);
  uint32_t buffer = sh.allocBuffer(64);
  DriverModel::KernelBuffer rec = m.drivers().kernelBuffer(24);
  uint8_t* r = m.kernel().memory().at(rec.linear, 24);
  // Lengths far past the buffer, two of them wrapping with the header added.
  for (uint32_t length : {0xFFFFFFE0u, 0xFFFFFFF0u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(length);
    sh.clearFrames();
    put32(r, 0);
    put32(r + 4, 7);
    put32(r + 8, buffer);
    put32(r + 12, 1);
    put32(r + 16, length);
    put32(r + 20, 0);
    uint32_t argument = rec.far();
    m.kernel().farCall(sh.reportEntry(), &argument);
    ASSERT_EQ(sh.frames().size(), 1u);
    EXPECT_TRUE(sh.frames()[0].header.empty());
    EXPECT_TRUE(sh.frames()[0].data.empty());
  }
  m.drivers().releaseBuffer(rec);
}

}  // namespace
