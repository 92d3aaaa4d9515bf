// The Capture page: the still image from the request the page sends through
// the interface library to the driver's capture, to the bitmap the page
// draws and the pels on the screen; the capture colour controls down to the
// decoder's registers (the Corvo build: its request trace).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

#include "host/display/screen.h"
#include "host/gpi/gpihost.h"
#include "host/hw/board.h"
#include "host/hw/videoclip.h"
#include "notebook/tests/page_input.h"
#include "stelo/bytes.h"

namespace {

using nbtest::PageFixture;
namespace c = nb::ids::capture;

// The still image's conversion of one pel, integer arithmetic: the offsets
// of the pair's chroma shifted right (toward minus infinity), green from the
// luma less the clamped red and blue. Answers 0xRRGGBB.
uint32_t convertPel(int y, int u, int v) {
  auto clamp = [](int x) { return std::min(255, std::max(0, x)); };
  const int rOff = (v - 128) * 361 >> 8, bOff = (u - 128) * 456 >> 8;
  const int b = clamp(y + bOff), r = clamp(y + rOff);
  const int g = clamp((436 * y >> 8) - (130 * r >> 8) - (50 * b >> 8));
  return uint32_t(r << 16 | g << 8 | b);
}

class Capture : public ::testing::TestWithParam<const char*> {
 protected:
  std::string build = GetParam();
  bool corvo() const { return build == "CORVONB"; }
  uint32_t live() const { return corvo() ? c::corvo::kPreview : c::kPreview; }
  uint32_t still() const { return corvo() ? c::corvo::kStill : c::kStill; }
  uint32_t captureButton() const { return corvo() ? c::corvo::kCapture : c::kCapture; }
  uint32_t defaults() const { return corvo() ? c::corvo::kDefault : c::kDefault; }

  // The capture requests as sent (a size field of 0 asks for the size).
  static std::vector<std::vector<uint8_t>> captures(PageFixture& f) {
    std::vector<std::vector<uint8_t>> out;
    for (auto& d : nbtest::sent(f, VCA_FN_CAPTURE))
      if (stelo::get32(d.data() + VCA_CR_SIZE) != 0) out.push_back(d);
    return out;
  }
  // The bitmaps drawn since recording began, in order.
  static std::vector<HBITMAP> bitmapsDrawn() {
    std::vector<HBITMAP> out;
    for (auto& r : stelo::gpi::takeRecords())
      if (r.op == "bitmap" && r.args.size() >= 9) out.push_back(HBITMAP(r.args[8]));
    return out;
  }
  std::string text(PageFixture& f, uint32_t id) {
    char buffer[32] = {};
    f.onThread([&] { WinQueryWindowText(f.control(nb::kCapture, id), sizeof buffer, buffer); });
    return buffer;
  }
};

TEST_P(Capture, TheStillImageIsTheConversionOfTheFrameTheDriverCopied) {
  PageFixture f(build);
  stelo::gpi::setRecording(true);
  f.markIoctls();
  nbtest::markSent(f);
  f.turnTo(nb::kCapture);
  // The first paint of the top page takes exactly one still.
  ASSERT_EQ(captures(f).size(), 1u);
  std::vector<HBITMAP> drawn = bitmapsDrawn();
  ASSERT_FALSE(drawn.empty());
  const HBITMAP first = drawn.back();

  // A page of 608 x 398 (the Corvo page: 608 x 332) lays its still frame
  // out 229 x 150: captured at 224 x 144 at the live frame's screen position.
  const LONG pageHeight = corvo() ? 332 : 398;
  f.onThread([&] { WinSetWindowPos(f.page(nb::kCapture), 0, 0, 0, 608, pageHeight, SWP_SIZE); });
  f.settle();
  const stelo::Rect stillRect = f.ws().screenRect(f.control(nb::kCapture, still()));
  ASSERT_EQ(stillRect.right - stillRect.left, 229);
  ASSERT_EQ(stillRect.top - stillRect.bottom, 150);
  f.markIoctls();
  nbtest::markSent(f);
  nbtest::clickOn(f, nb::kCapture, captureButton());
  auto q = captures(f);
  ASSERT_EQ(q.size(), 1u);
  const uint8_t* p = q[0].data();
  EXPECT_EQ(stelo::get32(p + VCA_CR_SIZE), 64512u);
  EXPECT_EQ(stelo::get32(p + VCA_CR_WIDTH), 224u);
  EXPECT_EQ(stelo::get32(p + VCA_CR_HEIGHT), 144u);
  const stelo::Rect frame = f.ws().screenRect(f.control(nb::kCapture, live()));
  const LONG cxFrame = WinQuerySysValue(HWND_DESKTOP, SV_CXDLGFRAME);
  const LONG cyFrame = WinQuerySysValue(HWND_DESKTOP, SV_CYDLGFRAME);
  const LONG cyScreen = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
  EXPECT_EQ(int32_t(stelo::get32(p + VCA_CR_X)), frame.left + cxFrame);
  EXPECT_EQ(int32_t(stelo::get32(p + VCA_CR_Y)), cyScreen - frame.top - cyFrame);
  auto answered = nbtest::requests(f, VCA_FN_CAPTURE);
  ASSERT_FALSE(answered.empty());
  EXPECT_EQ(answered.back().status, VCA_ST_DONE);

  // The new image replaced the first, which is gone.
  drawn = bitmapsDrawn();
  ASSERT_FALSE(drawn.empty());
  const HBITMAP second = drawn.back();
  EXPECT_NE(second, first);
  int32_t cx = 0, cy = 0, bits = 0;
  EXPECT_FALSE(stelo::gpi::bitmapSize(first, cx, cy));
  ASSERT_TRUE(stelo::gpi::bitmapSize(second, cx, cy, &bits));
  EXPECT_EQ(cx, 224);
  EXPECT_EQ(cy, 144);
  EXPECT_EQ(bits, 24);
  if (!corvo()) {
    // Its rows, bottom first, hold the frame memory's rows converted: the
    // first captured row is the top row.
    const std::string file = stelo::gpi::bitmapFile(second);
    const size_t offset = stelo::get32(reinterpret_cast<const uint8_t*>(file.data()) + 10);
    ASSERT_EQ(file.size(), offset + 224u * 3 * 144);
    const uint8_t* yuv = f.m().board()->frames().data();
    size_t wrong = 0;
    for (unsigned row = 0; row < 144; ++row)
      for (unsigned x = 0; x < 224; ++x) {
        const uint8_t* pair = yuv + row * 448 + (x / 2) * 4;
        const uint32_t want = convertPel(pair[(x & 1) * 2], pair[1], pair[3]);
        const uint8_t* got =
            reinterpret_cast<const uint8_t*>(file.data()) + offset + (143 - row) * 672 + x * 3;
        wrong += uint32_t(got[2] << 16 | got[1] << 8 | got[0]) != want;
      }
    EXPECT_EQ(wrong, 0u);
  }
  stelo::gpi::setRecording(false);
  for (const auto& b : f.boxes()) ADD_FAILURE() << b.text;
  // The image belongs to the page: it goes with the page's window.
  f.close();
  EXPECT_FALSE(stelo::gpi::bitmapSize(second, cx, cy));
}

TEST_P(Capture, CaptureColourSlidersWriteTheVariableThenTheDecoder) {
  if (corvo()) {
    // No capture colour controls: Default still writes the three variables.
    PageFixture f(build);
    f.turnTo(nb::kCapture);
    EXPECT_EQ(f.control(nb::kCapture, c::kCaptureBrightnessValue), 0u);
    nbtest::clickOn(f, nb::kCapture, defaults());
    uint32_t v = 99;
    ASSERT_TRUE(f.fake()->variable(1, "CAPTUREBRIGHTNESS", v));
    EXPECT_EQ(v, 0u);
    ASSERT_TRUE(f.fake()->variable(1, "CAPTURECONTRAST", v));
    EXPECT_EQ(v, 128u);
    return;
  }
  PageFixture f(build);
  f.turnTo(nb::kCapture);
  struct Case {
    LONG arm;
    uint32_t device;
    const char* shown;
  };
  for (Case k : {Case{64, 0, "128"}, Case{0, 128, "0"}, Case{128, 127, "255"}}) {
    SCOPED_TRACE(k.arm);
    f.markIoctls();
    nbtest::markSent(f);
    nbtest::moveSlider(f, nb::kCapture, c::kCaptureBrightness, k.arm);
    // The variable's request comes before the register's.
    auto writes = nbtest::requests(f, VCA_FN_AUDIO);
    ASSERT_EQ(writes.size(), 2u);
    const std::string first(writes[0].param.begin(), writes[0].param.end());
    const std::string firstData(writes[0].data.begin(), writes[0].data.end());
    EXPECT_NE((first + firstData).find("CAPTUREBRIGHTNESS"), std::string::npos);
    EXPECT_EQ(f.m().board()->decoder().reg(8), uint8_t(k.device));
    EXPECT_EQ(text(f, c::kCaptureBrightnessValue), k.shown);
  }
  // A device value of 0x0105 shows as 133: the low 8 bits, bit 7 inverted.
  f.onThread([&] { _VcaiVarWrite("CAPTUREBRIGHTNESS", 1, 0x0105); });
  f.send(f.page(nb::kCapture), nb::UM_REFRESH);
  f.settle();
  EXPECT_EQ(text(f, c::kCaptureBrightnessValue), "133");
  EXPECT_EQ(nbtest::armOf(f, nb::kCapture, c::kCaptureBrightness), 66);

  // Default: 128 three times, and the decoder as the page shows it.
  nbtest::clickOn(f, nb::kCapture, defaults());
  for (uint32_t id :
       {c::kCaptureBrightnessValue, c::kCaptureSaturationValue, c::kCaptureContrastValue})
    EXPECT_EQ(text(f, id), "128") << id;
  EXPECT_EQ(f.m().board()->decoder().reg(8), 0);
  EXPECT_EQ(f.m().board()->decoder().reg(0x0A), 128);
  EXPECT_EQ(f.m().board()->decoder().reg(9), 128);
}

TEST_P(Capture, TheRefreshShowsEachPictureValueInItsOwnField) {
  PageFixture f(build);
  f.turnTo(nb::kCapture);
  f.onThread([&] { _VcaiVideoSet(200, 0xFFFF, 0xFFFF, 50); });
  f.send(f.page(nb::kCapture), nb::UM_REFRESH);
  f.settle();
  EXPECT_EQ(text(f, c::kBrightnessValue), "200");
  EXPECT_EQ(text(f, c::kHueValue), "50");
  EXPECT_EQ(nbtest::armOf(f, nb::kCapture, c::kBrightness), 100);
  EXPECT_EQ(nbtest::armOf(f, nb::kCapture, c::kHue), 25);
}

// A station sending one colour: the middle of the still frame on a
// direct-colour screen shows the page's conversion of what the station put
// in frame memory.
TEST(CaptureScreen, TheStillFrameShowsTheConvertedStationPicture) {
  PageFixture f("SOLSTNB", {.colours = 16777216, .open = false});
  // A clip of one colour, in the limited range the frame memory holds.
  const uint32_t w = 64, h = 48;
  std::string clip = "YUV4MPEG2 W64 H48 F25:1 Ip A1:1 C444\nFRAME\n";
  clip +=
      std::string(w * h, char(150)) + std::string(w * h, char(90)) + std::string(w * h, char(170));
  const std::string path = (f.m().scratch() / "solid.y4m").string();
  std::ofstream(path, std::ios::binary) << clip;
  std::string error;
  auto feed = stelo::VideoClip::load(path, error);
  ASSERT_TRUE(feed) << error;
  ULONG frequency = 0;
  f.open();
  f.onThread([&] { _VcaiVarRead("TUNERFREQ", 0, &frequency); });
  f.m().board()->setStations({stelo::Station{frequency, 0, false, feed}});
  f.turnTo(nb::kCapture);
  nbtest::clickOn(f, nb::kCapture, c::kCapture);

  const uint8_t* yuv = f.m().board()->frames().data();
  const uint32_t want = convertPel(yuv[0], yuv[1], yuv[3]);
  EXPECT_EQ(yuv[0], yuv[2]);  // one colour
  const stelo::Rect r = f.ws().screenRect(f.control(nb::kCapture, c::kStill));
  stelo::Screen& screen = f.m().service<stelo::Screen>();
  const uint32_t shown = screen.pixel((r.left + r.right) / 2, (r.bottom + r.top) / 2);
  char text[16];
  std::snprintf(text, sizeof text, "%06X", want);
  EXPECT_EQ(shown, want) << "want " << text;
}

INSTANTIATE_TEST_SUITE_P(Builds, Capture, nbtest::AllBuilds(), nbtest::BuildName);

}  // namespace
