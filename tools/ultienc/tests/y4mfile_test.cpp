// The y4m file reader: headers taken and refused, frames' lines found and
// damaged ones told apart, and the mapping's views of a file, which hold the
// file's bytes across windows and never reach past its end. Every span
// handed to the parsers is exactly as long as its bytes, so that the
// sanitizer build catches a read past it.
#include "tools/ultienc/y4mfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using ultienc::Y4mChroma;
using ultienc::Y4mFrame;
using ultienc::Y4mStream;

std::vector<uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

TEST(Y4mHeader, TakesPlanarLayoutsAndTheirPlaneSizes) {
  struct Case {
    std::string header;
    Y4mChroma chroma;
    Y4mStream::Range range;
    size_t luma, chromaPlane, chromaRow;
  } cases[] = {
      {"YUV4MPEG2 W64 H48 F15:1 Ip A1:1 C422\n", Y4mChroma::k422, Y4mStream::kUnstated, 3072, 1536,
       32},
      {"YUV4MPEG2 W64 H48 C422 XYSCSS=422 XCOLORRANGE=LIMITED\n", Y4mChroma::k422,
       Y4mStream::kLimited, 3072, 1536, 32},
      {"YUV4MPEG2 W64 H48 C422 XCOLORRANGE=FULL\n", Y4mChroma::k422, Y4mStream::kFull, 3072, 1536,
       32},
      // Odd sides round the chroma up.
      {"YUV4MPEG2 W63 H47 C420jpeg\n", Y4mChroma::k420, Y4mStream::kUnstated, 2961, 768, 32},
      {"YUV4MPEG2 W64 H48 C420paldv\n", Y4mChroma::k420, Y4mStream::kUnstated, 3072, 768, 32},
      {"YUV4MPEG2 W64 H48\n", Y4mChroma::k420, Y4mStream::kUnstated, 3072, 768, 32},
      {"YUV4MPEG2 W66 H2 C411\n", Y4mChroma::k411, Y4mStream::kUnstated, 132, 34, 17},
      {"YUV4MPEG2 W8 H8 C444\n", Y4mChroma::k444, Y4mStream::kUnstated, 64, 64, 8},
      {"YUV4MPEG2 W8 H8 Cmono\n", Y4mChroma::kMono, Y4mStream::kUnstated, 64, 0, 0},
      // The last of a repeated parameter holds.
      {"YUV4MPEG2 W32 W64 H48  C422\n", Y4mChroma::k422, Y4mStream::kUnstated, 3072, 1536, 32},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> b = bytes(c.header + "FRAME\n");
    Y4mStream s;
    const char* why = nullptr;
    ASSERT_TRUE(ultienc::parseY4mHeader(b.data(), b.size(), s, why)) << c.header << why;
    EXPECT_EQ(s.chroma, c.chroma) << c.header;
    EXPECT_EQ(s.range, c.range) << c.header;
    EXPECT_EQ(s.headerBytes, c.header.size()) << c.header;
    EXPECT_EQ(s.planeBytes[0], c.luma) << c.header;
    EXPECT_EQ(s.planeBytes[1], c.chromaPlane) << c.header;
    EXPECT_EQ(s.planeBytes[2], c.chromaPlane) << c.header;
    EXPECT_EQ(s.rowBytes[1], c.chromaRow) << c.header;
    EXPECT_EQ(s.frameBytes, c.luma + 2 * c.chromaPlane) << c.header;
    EXPECT_EQ(s.planes, c.chroma == Y4mChroma::kMono ? 1 : 3) << c.header;
  }
}

TEST(Y4mHeader, RefusesWhatItDoesNotTake) {
  const std::string longLine =
      "YUV4MPEG2 W64 H48 C422 X" + std::string(ultienc::kY4mHeaderMax, 'a') + "\n";
  const std::string cases[] = {
      "",
      "YUV4MPEG",
      "YUV4MPEG2X W64 H48\n",
      "YUV4MPEG1 W64 H48\n",
      "YUV4MPEG2 W64 H48 C422",  // no newline
      "YUV4MPEG2 H48\n",
      "YUV4MPEG2 W64\n",
      "YUV4MPEG2 W0 H48\n",
      "YUV4MPEG2 W16384 H48\n",
      "YUV4MPEG2 W64 H99999999999999999999\n",
      "YUV4MPEG2 W-64 H48\n",
      "YUV4MPEG2 W64x H48\n",
      "YUV4MPEG2 W H48\n",
      "YUV4MPEG2 W64 H48 C420p10\n",
      "YUV4MPEG2 W64 H48 C444alpha\n",
      "YUV4MPEG2 W64 H48 C\n",
      longLine,
  };
  for (const std::string& c : cases) {
    const std::vector<uint8_t> b = bytes(c);
    Y4mStream s;
    const char* why = nullptr;
    EXPECT_FALSE(ultienc::parseY4mHeader(b.data(), b.size(), s, why)) << c;
    EXPECT_NE(why, nullptr) << c;
  }
}

TEST(Y4mFrames, LinesAndPlanesFoundOrTheDamageNamed) {
  Y4mStream s;
  const char* why = nullptr;
  const std::vector<uint8_t> h = bytes("YUV4MPEG2 W4 H1 C422\n");
  ASSERT_TRUE(ultienc::parseY4mHeader(h.data(), h.size(), s, why));
  ASSERT_EQ(s.frameBytes, 8u);
  const std::string planes = "abcdefgh";
  const std::string line80 = "FRAME X" + std::string(80 - 8, 'p') + "\n";
  const std::string line81 = "FRAME X" + std::string(81 - 8, 'p') + "\n";
  struct Case {
    std::string at;
    Y4mFrame want;
    size_t planes, next;
  } cases[] = {
      {"FRAME\n" + planes, Y4mFrame::kFrame, 6, 14},
      {"FRAME\n" + planes + "FRAME\n", Y4mFrame::kFrame, 6, 14},
      {"FRAME Ib XA=1\n" + planes, Y4mFrame::kFrame, 14, 22},
      {"FRAMEX\r\n" + planes, Y4mFrame::kFrame, 8, 16},
      {line80 + planes, Y4mFrame::kFrame, 80, 88},
      {"", Y4mFrame::kEnd, 0, 0},
      {"FRAME\n" + planes.substr(0, 7), Y4mFrame::kCutShort, 0, 0},
      {"FRAME\n", Y4mFrame::kCutShort, 0, 0},
      {"FRAME", Y4mFrame::kCutShort, 0, 0},
      {"FRA", Y4mFrame::kCutShort, 0, 0},
      {"FRAME Ib", Y4mFrame::kCutShort, 0, 0},
      {line81 + planes, Y4mFrame::kNotAFrame, 0, 0},
      {"FRAMX\n" + planes, Y4mFrame::kNotAFrame, 0, 0},
      {"FRAM\n" + planes, Y4mFrame::kNotAFrame, 0, 0},
      {"\nFRAME\n" + planes, Y4mFrame::kNotAFrame, 0, 0},
      {"x", Y4mFrame::kNotAFrame, 0, 0},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> b = bytes(c.at);
    size_t planesAt = 0, next = 0;
    EXPECT_EQ(ultienc::locateY4mFrame(b.data(), b.size(), s, planesAt, next), c.want) << c.at;
    if (c.want == Y4mFrame::kFrame) {
      EXPECT_EQ(planesAt, c.planes) << c.at;
      EXPECT_EQ(next, c.next) << c.at;
    }
  }
}

class Y4mMappingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("y4mfile_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::string write(const std::string& name, const std::vector<uint8_t>& content) {
    const std::string path = (dir / name).string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(content.data()), std::streamsize(content.size()));
    return path;
  }
  std::filesystem::path dir;
};

// Views across windows of a page, at the end and past it: the file's bytes,
// cut at its size, and zeros (not a fault) just past its end, whether that
// ends a page or not.
TEST_F(Y4mMappingTest, ViewsHoldTheFilesBytesAndStopAtItsEnd) {
  const size_t page = size_t(::sysconf(_SC_PAGESIZE));
  for (size_t size : {3 * page + 123, 3 * page}) {
    std::vector<uint8_t> content(size);
    for (size_t i = 0; i < content.size(); ++i) content[i] = uint8_t(i * 31 + i / 251 + 1);
    const std::string path = write("bytes", content);
    ultienc::Y4mMapping m(page);
    ASSERT_TRUE(m.open(path.c_str()));
    m.leastWindow(300);
    EXPECT_EQ(m.size(), content.size());
    struct View {
      size_t off, len, want;
    } views[] = {
        {0, 100, 100},
        {page - 50, 300, 300},  // across a page: a new window
        {10, 300, 300},         // back to the start
        {2 * page + 7, 300, 300},
        {content.size() - 1, 1, 1},
        {content.size() - 10, 300, 10},
    };
    const uint8_t* p = nullptr;
    size_t len = 0;
    for (const View& v : views) {
      len = v.len;
      p = m.view(v.off, len);
      ASSERT_NE(p, nullptr) << size << " " << v.off;
      ASSERT_EQ(len, v.want) << size << " " << v.off;
      EXPECT_TRUE(std::equal(p, p + len, content.begin() + std::ptrdiff_t(v.off))) << v.off;
    }
    for (size_t i = 0; i < 64; ++i) EXPECT_EQ(p[len + i], 0) << size << " past the end +" << i;
    for (size_t off : {content.size(), content.size() + 1, size_t(-1)}) {
      len = 5;
      EXPECT_EQ(m.view(off, len), nullptr);
      EXPECT_EQ(len, 0u);
    }
    // More than a window holds from there: refused, not cut.
    len = 2 * page;
    EXPECT_EQ(m.view(0, len), nullptr);
    EXPECT_NE(len, 0u);
  }
}

// A file still being written is read on to the end it has when a view
// reaches it.
TEST_F(Y4mMappingTest, AGrowingFileIsReadOnToItsNewEnd) {
  const std::string path = write("growing", bytes("FRAME\nabc"));
  ultienc::Y4mMapping m(size_t(::sysconf(_SC_PAGESIZE)));
  ASSERT_TRUE(m.open(path.c_str()));
  size_t len = 100;
  const uint8_t* p = m.view(0, len);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::string(p, p + len), "FRAME\nabc");
  std::ofstream(path, std::ios::binary | std::ios::app) << "defgh";
  len = 100;
  p = m.view(6, len);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::string(p, p + len), "abcdefgh");
  len = 1;
  EXPECT_EQ(m.view(14, len), nullptr);
  EXPECT_EQ(len, 0u);
}

// A file another program cuts short while it is read is read as far as it
// still reaches: the bytes cut off are never touched through the mapping
// (which would end the program), and just past the new end lie zeros.
TEST_F(Y4mMappingTest, AFileCutShortIsReadToItsNewEnd) {
  const size_t page = size_t(::sysconf(_SC_PAGESIZE));
  std::vector<uint8_t> content(4 * page, 0x5A);
  const std::string path = write("shrinking", content);
  ultienc::Y4mMapping m(4 * page);
  ASSERT_TRUE(m.open(path.c_str()));
  size_t len = 100;
  ASSERT_NE(m.view(0, len), nullptr);
  std::filesystem::resize_file(path, page + 10);
  len = 100;
  EXPECT_EQ(m.view(2 * page, len), nullptr);
  EXPECT_EQ(len, 0u);
  len = 100;
  const uint8_t* p = m.view(page, len);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(len, 10u);
  EXPECT_TRUE(std::all_of(p, p + len, [](uint8_t b) { return b == 0x5A; }));
  for (size_t i = 0; i < 64; ++i) EXPECT_EQ(p[len + i], 0) << "past the new end +" << i;
}

TEST_F(Y4mMappingTest, OnlyRegularFilesWithBytesOpen) {
  const std::string empty = write("empty", {});
  const std::string fifo = (dir / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {empty, fifo, dir.string(), (dir / "missing").string()}) {
    ultienc::Y4mMapping m;
    EXPECT_FALSE(m.open(path.c_str())) << path;
    size_t len = 10;
    EXPECT_EQ(m.view(0, len), nullptr) << path;
    EXPECT_EQ(len, 0u) << path;
  }
}

}  // namespace
