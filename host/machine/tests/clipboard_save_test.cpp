// The clipboard verb writes the clipboard's bitmap as a bitmap file.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "host/gpi/gpihost.h"
#include "host/machine/scenario.h"
#include "platform/gpi.h"
#include "platform/window.h"

namespace {

// Drives the clipboard verb and the platform calls side by side: the save is first refused on an
// empty clipboard, then the test acts as the program and puts a bitmap there, and the same line is
// played again. The second save runs after the presentation space and device context are gone, so
// the bitmap has to outlive both.
TEST(ClipboardVerb, SavesTheBitmapAProgramCopied) {
  stelo::ScenarioPlayer player;
  std::ostringstream out;
  std::string error;
  const std::string path = ::testing::TempDir() + "stelo-clipboard.bmp";
  player.machine();
  // Nothing there yet.
  EXPECT_FALSE(player.playLine("clipboard save " + path, out, error));
  EXPECT_EQ(error, "clipboard: it holds no bitmap");
  // A program copies a 2 x 2 24-bit bitmap, as the snapshot dialog does.
  HAB hab = WinInitialize(0);
  WinCreateMsgQueue(hab, 0);
  const PCSZ data[2] = {"*", "DISPLAY"};
  HDC dc = DevOpenDC(hab, OD_MEMORY, "*", 2, data, 0);
  SIZEL one{1, 1};
  HPS ps = GpiCreatePS(hab, dc, &one, PU_PELS | GPIT_MICRO | GPIA_ASSOC);
  // Little-endian header fields: length 64, width 2, height 2, one plane, 24 bits a pixel.
  uint8_t info[64] = {64, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0};
  // A row is 2 * 3 = 6 bytes, padded to 8 because rows end on a four-byte boundary.
  uint8_t bits[16] = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0, 0,
                      0x70, 0x80, 0x90, 0xA0, 0xB0, 0xC0, 0, 0};
  HBITMAP bmp = GpiCreateBitmap(ps, info, CBM_INIT, bits, info);
  ASSERT_NE(bmp, 0u);
  ASSERT_TRUE(WinOpenClipbrd(hab));
  ASSERT_TRUE(WinSetClipbrdData(hab, bmp, CF_BITMAP, CFI_HANDLE));
  ASSERT_TRUE(WinCloseClipbrd(hab));
  GpiDestroyPS(ps);
  DevCloseDC(dc);
  ASSERT_TRUE(player.playLine("clipboard save " + path, out, error)) << error;
  // 94 is 14 bytes of file header, 64 of bitmap header and 16 of pixels.
  EXPECT_EQ(out.str(), "clipboard 2 2 bits 24 bytes 94\n");
  std::ifstream f(path, std::ios::binary);
  std::string file((std::istreambuf_iterator<char>(f)), {});
  EXPECT_EQ(file, stelo::gpi::bitmapFile(bmp));
  // The pixels start at 14 + 64 = 78; these six bytes are the first row without its padding.
  EXPECT_EQ(file.substr(78, 6), std::string("\x10\x20\x30\x40\x50\x60", 6));
  std::remove(path.c_str());
  EXPECT_FALSE(player.playLine("clipboard load x.bmp", out, error));
}

}  // namespace
