// The still image through the driver: the page's request travels through
// the interface library to the driver, which copies the board's frame
// memory into the page's buffer; the page's bitmap holds its conversion.
// Not built for CORVONB: no driver of this system serves the Corvo board.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/gpi/gpihost.h"
#include "host/hw/board.h"
#include "host/machine/machine.h"
#include "host/machine/scenario.h"
#include "host/vcai/requests.h"
#include "host/win/msgbox.h"
#include "notebook/board.h"
#include "notebook/page_capture.h"
#include "notebook/unit/fixture.h"
#include "platform/gpi.h"
#include "platform/vca.h"
#include "platform/vcai.h"
#include "platform/winctl.h"
#include "stelo/bytes.h"

using namespace nbtest;

namespace {

// A machine with a booted driver, an opened device and a page window holding the still frame
// control. The tests call CaptureStillImage and then compare three things: the requests the driver
// received, the board's frame memory and the page's bitmap.
struct StillRig {
  stelo::Machine m;
  nb::NotebookInstance inst{};
  HAB hab = 0;
  HWND page = 0, still = 0;

  // Static, because it runs in the initializer of the first member, before the rest of the rig
  // exists.
  static stelo::MachineConfig config() {
    stelo::MachineConfig cfg;
    cfg.board = nb::kBoard.build == nb::Build::Vantanb ? stelo::BoardModel::Vanta
                                                       : stelo::BoardModel::Solstrand;
    return cfg;
  }
  StillRig() : m(config()) {
    ResetProcess();
    // The page's state is global and outlives a test. Its image has to be released before the
    // structure is cleared, or the handles would be lost.
    nb::ReleaseStillImage(&nb::gCapturePage.still);
    nb::gCapturePage = {};
    m.kernel().setAutoEnter(true);
    stelo::bootDriver(m, nb::kBoard.build == nb::Build::Vantanb ? "VANTA.SYS" : "SOLST.SYS");
    hab = WinInitialize(0);
    WinCreateMsgQueue(hab, 0);
    nb::InitInstance(&inst);
    inst.anchor = hab;
    inst.deviceNumber = 1;
    inst.DevHandle = _VcaiDeviceOpen(nb::kBoard.word, 1);
    EXPECT_GE(inst.DevHandle, 0);
    // The calls below carry no device handle and act on the connected device, so the connection
    // has to come first.
    _VcaiDeviceConnect(inst.DevHandle);
    ScreenInfo s{};
    s.Size = SCREEN_INFO_SIZE;
    s.Width = 1024;
    s.Height = 768;
    s.Colours = 256;
    _VcaiScreenInfoSet(&s);
    _VcaiOverlay(1);
    _VcaiVideoInputSet(4);  // the test card: a picture without a station
    page = WinCreateWindow(HWND_DESKTOP, WC_STATIC, "", WS_VISIBLE, 100, 100, 760, 576, 0, HWND_TOP,
                           1, nullptr, nullptr);
    // The control's size decides the capture size: 229 x 150 is rounded down to multiples of 8,
    // which gives 224 x 144.
    still = WinCreateWindow(page, WC_STATIC, "", WS_VISIBLE, 245, 8, 229, 150, page, HWND_TOP,
                            nb::CaptureIds().stillFrame, nullptr, nullptr);
    placeVideo(200, 300, 229, 150);
  }
  // The body runs before the members are destroyed, so the machine still exists when the bitmap is
  // released.
  ~StillRig() { nb::ReleaseStillImage(&nb::gCapturePage.still); }

  // The overlay window where the live frame is (screen pels, y from the top).
  void placeVideo(int16_t x, int16_t y, int16_t cx, int16_t cy) {
    // Keeps the driver's window and the page's recorded origin at the same corner. The size goes
    // to the driver only; a test that wants a larger still must resize the control as well.
    _VcaiDeviceConnect(inst.DevHandle);
    _VcaiVideoRectValidate(0, 0, 0, 0, x, y, cx, cy);
    nb::gCapturePage.captureOrigin[0] = x;
    nb::gCapturePage.captureOrigin[1] = y;
  }
  // Returns copies, so the result stays valid after the request log is cleared.
  std::vector<stelo::VcaiRequest> captures() {
    std::vector<stelo::VcaiRequest> out;
    for (auto& r : stelo::vcaiRequests(m))
      if (r.function == VCA_FN_CAPTURE) out.push_back(r);
    return out;
  }
  // The still's bits as the bitmap holds them, read back through the graphics layer.
  std::vector<uint8_t> bitmapBits() {
    const nb::StillImage& s = nb::gCapturePage.still;
    BITMAPINFOHEADER2 info = nb::StillBitmapHeader(s.width, s.height);
    // Three bytes a pel with no padding. Bitmap rows are aligned to 4 bytes, and a width that is a
    // multiple of 8 always meets that: 224 pels are 672 bytes.
    std::vector<uint8_t> bits(size_t(3) * s.width * s.height);
    EXPECT_EQ(GpiQueryBitmapBits(s.ps, 0, LONG(s.height), bits.data(), &info), LONG(s.height));
    return bits;
  }
  std::vector<uint8_t> frameMemory(size_t bytes) {
    const uint8_t* p = m.board()->frames().data();
    return std::vector<uint8_t>(p, p + bytes);
  }
};

TEST(StillCapture, TheBitmapHoldsTheConversionOfTheFrameMemory) {
  StillRig r;
  stelo::vcaiClearRequests(r.m);
  EXPECT_EQ(nb::CaptureStillImage(&r.inst, r.page), 0u);
  // The size query, then the capture: 224 x 144 pels, 64512 bytes, at the
  // live frame's screen position.
  auto q = r.captures();
  ASSERT_EQ(q.size(), 2u);
  const uint8_t* p = q[1].dataSent.data();
  // Two bytes a pel: 224 * 144 * 2 = 64512, which still fits in 16 bits, so the frame is not
  // halved.
  EXPECT_EQ(stelo::get32(p + VCA_CR_SIZE), 64512u);
  EXPECT_EQ(stelo::get32(p + VCA_CR_X), 200u);
  EXPECT_EQ(stelo::get32(p + VCA_CR_Y), 300u);
  EXPECT_EQ(stelo::get32(p + VCA_CR_WIDTH), 224u);
  EXPECT_EQ(stelo::get32(p + VCA_CR_HEIGHT), 144u);
  EXPECT_EQ(q[1].status, VCA_ST_DONE);

  const nb::StillImage& s = nb::gCapturePage.still;
  ASSERT_NE(s.bitmap, 0u);
  EXPECT_EQ(s.width, 224u);
  EXPECT_EQ(s.height, 144u);
  int32_t cx = 0, cy = 0, bits = 0;
  ASSERT_TRUE(stelo::gpi::bitmapSize(s.bitmap, cx, cy, &bits));
  EXPECT_EQ(cx, 224);
  EXPECT_EQ(cy, 144);
  EXPECT_EQ(bits, 24);
  // The board's frame, converted in the test: a picture, not a zeroed buffer.
  std::vector<uint8_t> yuv = r.frameMemory(64512);
  std::vector<uint8_t> want(3 * 224 * 144);
  // The expected picture comes from the same converter the page uses, so this checks the way from
  // frame memory to bitmap and not the colour arithmetic.
  nb::YuvToBgr24(144, 224, want.data(), yuv.data());
  std::vector<uint8_t> got = r.bitmapBits();
  EXPECT_TRUE(got == want);
  size_t nonzero = 0;
  for (uint8_t b : got) nonzero += b != 0;
  // An all-zero frame would not pass: blue and red get the offsets -228 and -181 and are held at
  // 0, so at most a third of the bytes could be nonzero.
  EXPECT_GT(nonzero, got.size() / 2);
  EXPECT_TRUE(stelo::messageBoxes(r.m).empty());
}

TEST(StillCapture, ALargeFrameIsCapturedSmallerToFitTheSize) {
  StillRig r;
  // 304 * 224 * 2 = 136192 bytes do not fit in 16 bits, so both sides are halved: 152 * 112 * 2 =
  // 34048.
  WinSetWindowPos(r.still, 0, 0, 0, 304, 224, SWP_SIZE);
  r.placeVideo(100, 100, 304, 224);
  stelo::vcaiClearRequests(r.m);
  nb::CaptureStillImage(&r.inst, r.page);
  auto q = r.captures();
  ASSERT_EQ(q.size(), 2u);
  const uint8_t* p = q[1].dataSent.data();
  EXPECT_EQ(stelo::get32(p + VCA_CR_SIZE), 34048u);
  EXPECT_EQ(stelo::get32(p + VCA_CR_WIDTH), 152u);
  EXPECT_EQ(stelo::get32(p + VCA_CR_HEIGHT), 112u);
  EXPECT_EQ(nb::gCapturePage.still.width, 152u);
  std::vector<uint8_t> want(3 * 152 * 112);
  nb::YuvToBgr24(112, 152, want.data(), r.frameMemory(34048).data());
  EXPECT_TRUE(r.bitmapBits() == want);
}

TEST(StillCapture, ARefusedCaptureKeepsThePreviousImage) {
  StillRig r;
  nb::CaptureStillImage(&r.inst, r.page);
  // A copy of the handles for comparison only. The page still owns the image, so nothing may be
  // released through this copy.
  const nb::StillImage first = nb::gCapturePage.still;
  ASSERT_NE(first.bitmap, 0u);
  std::vector<uint8_t> before = r.bitmapBits();
  // The video window is now smaller than the still: the driver refuses.
  r.placeVideo(200, 300, 100, 60);
  stelo::vcaiClearRequests(r.m);
  nb::CaptureStillImage(&r.inst, r.page);
  auto q = r.captures();
  ASSERT_FALSE(q.empty());
  // Only the last request counts, so the test holds whether the driver refuses the size query or
  // the capture itself.
  EXPECT_EQ(q.back().status, VCA_ST_OUTSIDE);
  EXPECT_EQ(nb::gCapturePage.still.bitmap, first.bitmap);
  // The handle alone would not show that the picture was overwritten, so the bits are compared
  // too.
  EXPECT_TRUE(r.bitmapBits() == before);
  EXPECT_TRUE(stelo::messageBoxes(r.m).empty());
}

TEST(StillCapture, TheNextCaptureReleasesThePreviousBitmap) {
  StillRig r;
  nb::CaptureStillImage(&r.inst, r.page);
  const HBITMAP first = nb::gCapturePage.still.bitmap;
  ASSERT_NE(first, 0u);
  nb::CaptureStillImage(&r.inst, r.page);
  EXPECT_NE(nb::gCapturePage.still.bitmap, 0u);
  int32_t cx = 0, cy = 0;
  // The lookup fails for a handle that no longer exists. This relies on the second bitmap not
  // getting the first one's handle.
  EXPECT_FALSE(stelo::gpi::bitmapSize(first, cx, cy)) << "the first bitmap still exists";
}

TEST(StillCapture, AFrameUnderEightPelsSendsNoRequest) {
  StillRig r;
  nb::CaptureStillImage(&r.inst, r.page);
  ASSERT_NE(nb::gCapturePage.still.bitmap, 0u);
  // A width of 7 rounds down to 0, so there is nothing to capture. Unlike after a refusal by the
  // driver, the previous image is dropped.
  WinSetWindowPos(r.still, 0, 0, 0, 7, 150, SWP_SIZE);
  stelo::vcaiClearRequests(r.m);
  nb::CaptureStillImage(&r.inst, r.page);
  EXPECT_TRUE(r.captures().empty());
  EXPECT_EQ(nb::gCapturePage.still.bitmap, 0u);
}

TEST(StillCapture, AFailedAllocationShowsOneBoxAndLeavesNoImage) {
  for (unsigned at : {1u, 2u}) {  // the frame's buffer, then the converted image's
    SCOPED_TRACE(at);
    StillRig r;
    nb::CaptureStillImage(&r.inst, r.page);
    ASSERT_NE(nb::gCapturePage.still.bitmap, 0u);
    // Set after the first capture, so the count covers only the allocations of the second one.
    r.m.faults().failAt("kernel.DosAllocMem", at);
    stelo::vcaiClearRequests(r.m);
    nb::CaptureStillImage(&r.inst, r.page);
    auto& boxes = stelo::messageBoxes(r.m);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "error - DosAllocMem 8");
    EXPECT_EQ(boxes[0].title, "Error");
    EXPECT_EQ(nb::gCapturePage.still.bitmap, 0u);
    // Holds for the second allocation too: both buffers must be there before the driver is asked
    // for anything.
    EXPECT_TRUE(r.captures().empty());
  }
}

}  // namespace

namespace {

TEST(StillCapture, AFailedBitmapCreationShowsTheCallAndLeavesNoImage) {
  StillRig r;
  r.m.faults().failAt("gpi.GpiCreateBitmap", 1, PMERR_INV_INFO_TABLE);
  nb::CaptureStillImage(&r.inst, r.page);
  auto& boxes = stelo::messageBoxes(r.m);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "GpiCreateBitmap error 1305");
  EXPECT_EQ(boxes[0].title, "Error");
  EXPECT_EQ(nb::gCapturePage.still.bitmap, 0u);
  // The pixel buffer must go together with the missing bitmap, so that no half-built image stays
  // in the page's state.
  EXPECT_EQ(nb::gCapturePage.still.pixels, nullptr);
}

}  // namespace
