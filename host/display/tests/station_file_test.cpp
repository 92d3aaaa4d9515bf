// Stations that send a video file: the file's frame k is picture k, on the
// overlay and in a still capture; bad files fail the machine line.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "driver/tests/capture_fixture.h"
#include "host/display/screen.h"
#include "host/gpi/gpihost.h"
#include "host/hw/videoclip.h"
#include "host/machine/scenario.h"

namespace {

namespace fs = std::filesystem;
using drvtest::le32;

// Writes small Y4M clips whose frames can be told apart by their pels, gives them to a station,
// and checks which frame reaches the overlay and the still capture. framePel defines the content
// for the files, and the tests compare against the same solid colours and bar counts. ClipRig
// tunes the station and paints the key under the window, liveAt steps the machine clock to a
// wanted picture, and barsIn and near read a scanned row back. The later tests skip the rig: they
// load clips directly, or play machine lines and look at the stations or the error text.
constexpr int kW = 64, kH = 48, kFrames = 10;

struct Yuv {
  uint8_t y, u, v;
};
// Limited-range BT.601 red, green and blue.
constexpr Yuv kSolid[3] = {{81, 90, 240}, {145, 54, 34}, {41, 240, 110}};

// Frame k: a solid colour for k < 3, else k white bars on black.
Yuv framePel(int k, int x) {
  if (k < 3) return kSolid[k];
  // Bars are 4 pels wide on a pitch of 6, the first at x 4; with k 9 the last covers 52 to 55,
  // inside the 64. Division truncates towards zero, so x 0 to 3 also give bar 0, and only the x >=
  // 4 test keeps that margin black.
  int bar = (x - 4) / 6;
  bool on = x >= 4 && bar < k && (x - 4) % 6 < 4;
  return on ? Yuv{235, 128, 128} : Yuv{16, 128, 128};
}

fs::path writeClip(const fs::path& dir, int frames, int w = kW, int h = kH) {
  fs::path p = dir / "clip.y4m";
  std::ofstream f(p, std::ios::binary);
  // C444 gives the three planes the full picture size, so one loop writes them alike. 25 frames a
  // second is the 40 ms a picture that liveAt counts with.
  f << "YUV4MPEG2 W" << w << " H" << h << " F25:1 Ip A1:1 C444\n";
  for (int k = 0; k < frames; ++k) {
    f << "FRAME\n";
    for (int plane = 0; plane < 3; ++plane)
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          // The content repeats after kFrames, so a clip may be longer than the ten patterns.
          Yuv c = framePel(k % kFrames, x);
          f.put(char(plane == 0 ? c.y : plane == 1 ? c.u : c.v));
        }
  }
  // The stream closes on return, so the caller finds the whole file on disk.
  return p;
}

// Bright bars across a row of RGB pels.
int barsIn(const std::vector<uint32_t>& row) {
  int bars = 0;
  bool in = false;
  for (uint32_t c : row) {
    bool bright = ((c >> 8) & 0xFF) > 128;
    // A bar is counted where it begins, so one that runs to the end of the row still counts once.
    if (bright && !in) ++bars;
    in = bright;
  }
  return bars;
}

// Compares each of the three colour bytes by itself; the casts to int let a difference go negative
// instead of wrapping round.
bool near(uint32_t a, uint32_t b, int tolerance) {
  for (int s = 0; s < 24; s += 8)
    if (std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)) > tolerance) return false;
  return true;
}

struct ClipRig : drvtest::CaptureRig {
  explicit ClipRig(const fs::path& clip) {
    std::vector<stelo::Station> stations;
    std::string why;
    EXPECT_TRUE(stelo::parseStationList("59925:" + clip.string() + ",62325", stations, &why))
        << why;
    // Set before the tune below, so that 59925 already names the station with the clip.
    board().setStations(stations);
    EXPECT_EQ(ioctl(0x69, le32({1, 8 | 4, 0, 0, 59925})).status, 0x0100);
    // The screen, as a program tells the driver: the overlay's scaling
    // follows it.
    drvtest::Bytes screen(1052, 0);
    stelo::put32(screen.data(), 1052);
    stelo::put32(screen.data() + 8, 1024);
    stelo::put32(screen.data() + 12, 768);
    stelo::put32(screen.data() + 16, 256);
    EXPECT_EQ(ioctl(0x7C, screen).status, 0x0100);
    EXPECT_EQ(window(100, 418, 200, 150), 0x0100);
    ps = stelo::gpi::createTargetPS(
        stelo::gpi::screenTarget(m.service<stelo::Screen>(), 0, 0,
                                 stelo::Region(m.service<stelo::Screen>().bounds())),
        0);
    // The window's own rectangle: 418 lines down a 768-line screen puts its top at 350, and 150
    // lines lower is 200. No key is sent, so the checks rely on 13 being the key the driver starts
    // with.
    stelo::gpi::fillRect(ps, {100, 200, 300, 350}, 13);
  }
  // Moves the clock to the next time the live picture is k (modulo the clip).
  void liveAt(uint32_t k) {
    // Adding kFrames before the modulo keeps the unsigned step from wrapping below zero. From 9 to
    // 3 it is (3 + 10 - 9) % 10 = 4 pictures, so the clock moves 161 ms; the extra millisecond
    // steps past the exact boundary.
    uint32_t now = frames().livePicture() % kFrames;
    m.clock().advanceMs(((k + kFrames - now) % kFrames) * 40 + 1);
    ASSERT_EQ(frames().livePicture() % kFrames, k);
  }
  // The overlay's middle row.
  std::vector<uint32_t> overlayRow() {
    return m.service<stelo::Screen>().scanOut({100, 275, 300, 276});
  }
  HPS ps = 0;
};

class StationFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together keep tests that run side by side out of each other's
    // directory.
    dir_ = fs::temp_directory_path() /
           ("stelo-clip-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(StationFile, TheOverlayShowsTheFilesFrame) {
  ClipRig rig(writeClip(dir_, kFrames));
  const uint32_t red = stelo::yuvToRgb(81, 90, 240), green = stelo::yuvToRgb(145, 54, 34);
  rig.liveAt(0);
  for (uint32_t c : rig.overlayRow()) ASSERT_TRUE(near(c, red, 6)) << std::hex << c;
  rig.liveAt(1);
  for (uint32_t c : rig.overlayRow()) ASSERT_TRUE(near(c, green, 6)) << std::hex << c;
  for (uint32_t k : {3u, 6u, 9u}) {
    rig.liveAt(k);
    EXPECT_EQ(barsIn(rig.overlayRow()), int(k));
  }
  // The clip loops: picture 13 is frame 3.
  rig.liveAt(3);
  EXPECT_EQ(barsIn(rig.overlayRow()), 3);
}

TEST_F(StationFile, AStillCaptureShowsTheFilesFrame) {
  ClipRig rig(writeClip(dir_, kFrames));
  drvtest::ProgramBuffer buf(size_t(kW) * kH * 2);
  bool sawSolid = false, sawBars = false;
  for (int i = 0; i < 6; ++i) {
    // Captured at the clip's own size, so no scaling disturbs the bars. Which frame arrives is not
    // chosen here; the frame counter tells afterwards.
    ASSERT_EQ(rig.captureRequest(1, buf.linear(), 100, 418, kW, kH).status, 0x0100);
    // The capture shows the frame of the last acquisition's number.
    int k = int((rig.frames().frames() - 1) % kFrames);
    std::vector<uint32_t> rgb = stelo::y422ToRgb(buf.p, kW, kH);
    std::vector<uint32_t> row(rgb.begin() + kW * (kH / 2), rgb.begin() + kW * (kH / 2 + 1));
    if (k < 3) {
      Yuv c = kSolid[k];
      for (uint32_t p : row) ASSERT_TRUE(near(p, stelo::yuvToRgb(c.y, c.u, c.v), 6)) << k;
      sawSolid = true;
    } else {
      EXPECT_EQ(barsIn(row), k);
      sawBars = true;
    }
  }
  // Without this the loop could pass having met only one kind of frame.
  EXPECT_TRUE(sawSolid && sawBars);
}

TEST_F(StationFile, TheClipKeepsTheFrameMemorysRange) {
  fs::path p = writeClip(dir_, kFrames);
  std::string why;
  auto clip = stelo::VideoClip::load(p.string(), why);
  ASSERT_TRUE(clip) << why;
  EXPECT_EQ(clip->frameCount(), uint32_t(kFrames));
  EXPECT_EQ(clip->width(), uint32_t(kW));
  // Limited-range black and white stay 16 and 235.
  const std::vector<uint8_t>& f = clip->frame(3);
  // Pels take two bytes with the luma first: byte 0 is pel 0 in the black margin, byte 10 is pel 5
  // inside the first bar. A stretch to full range would give about 0 and 255.
  EXPECT_NEAR(f[0], 16, 1);
  EXPECT_NEAR(f[2 * 5], 235, 1);
}

TEST_F(StationFile, AtMostTwoHundredAndFiftyFramesAreKept) {
  std::string why;
  auto clip = stelo::VideoClip::load(writeClip(dir_, 260, 16, 8).string(), why);
  ASSERT_TRUE(clip) << why;
  // The longer clip is cut, not refused.
  EXPECT_EQ(clip->frameCount(), stelo::VideoClip::kMaxFrames);
}

TEST_F(StationFile, ABadFileFailsTheMachineLineNamingIt) {
  fs::path text = dir_ / "notes.y4m";
  std::ofstream(text) << "not a video\n";
  fs::path missing = dir_ / "missing.y4m";
  for (const fs::path& p : {text, missing}) {
    stelo::ScenarioPlayer player;
    std::ostringstream out;
    std::string error;
    EXPECT_FALSE(player.playLine("machine stations=59925:" + p.string(), out, error));
    EXPECT_NE(error.find(p.string()), std::string::npos) << error;
    EXPECT_NE(error.find("video file"), std::string::npos) << error;
  }
}

TEST_F(StationFile, ClipsGiveStationsAlreadyThereTheirPictures) {
  const fs::path clip = writeClip(dir_, kFrames);
  // A relative name that is not found is looked for beside the modules.
  const char* was = std::getenv("STELO_MODULE_DIR");
  // Copied because setenv may invalidate the string getenv returned; afterwards was only tells
  // whether the variable existed.
  const std::string kept = was ? was : "";
  setenv("STELO_MODULE_DIR", dir_.c_str(), 1);
  struct Case {
    std::string line;
    size_t stations;  // 0: the line fails
    uint32_t fed;     // the station with the clip
    const char* why;  // in the error
  } cases[] = {
      {"machine clips=59925:" + clip.string(), stelo::Broadcast::defaultStations().size(), 59925,
       nullptr},
      {"machine clips=59925:clip.y4m", stelo::Broadcast::defaultStations().size(), 59925, nullptr},
      {"machine stations=62325,17525 clips=17525:" + clip.string(), 2, 17525, nullptr},
      {"machine clips=12345:" + clip.string(), 0, 0, "no station at 12345"},
      {"machine clips=59925", 0, 0, "clips needs FREQ:FILE"},
      {"machine clips=59925:elsewhere.y4m", 0, 0, "elsewhere.y4m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    stelo::ScenarioPlayer player;
    std::ostringstream out;
    std::string error;
    const bool played = player.playLine(c.line, out, error);
    ASSERT_EQ(played, c.stations != 0) << error;
    if (!played) {
      EXPECT_NE(error.find(c.why), std::string::npos) << error;
      continue;
    }
    const std::vector<stelo::Station> stations = player.stations();
    ASSERT_EQ(stations.size(), c.stations);
    // Checks both ways: the named station has a feed, and the others have none.
    for (const stelo::Station& st : stations) EXPECT_EQ(bool(st.feed), st.frequency == c.fed);
  }
  // The default broadcast keeps what else its stations send.
  stelo::ScenarioPlayer player;
  std::ostringstream out;
  std::string error;
  ASSERT_TRUE(player.playLine("machine clips=54325:" + clip.string(), out, error)) << error;
  const auto defaults = stelo::Broadcast::defaultStations();
  const auto fed = player.stations();
  for (size_t i = 0; i < defaults.size(); ++i) {
    // Compared index by index, so the stations must also keep their default order.
    EXPECT_EQ(fed[i].picture, defaults[i].picture);
    EXPECT_EQ(fed[i].teletext, defaults[i].teletext);
  }
  if (was)
    setenv("STELO_MODULE_DIR", kept.c_str(), 1);
  else
    unsetenv("STELO_MODULE_DIR");
}

}  // namespace
