// Snapshots of the television window: the two image requests to the
// device, the Snap Shot dialog's picture, saving (the name's extension,
// overwriting, failures) and copying to the clipboard, as the media-control
// log, the machine's files, the boxes, the clipboard and the screen show
// them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/kernel/kernel.h"
#include "host/win/help.h"
#include "platform/gpi.h"
#include "stelo/bytes.h"
#include "tvobject/tests/tvrig.h"

using tvtest::TvRig;

namespace {

// On a display of 16777216 colours, so that the screen shows the picture's
// own colours.
struct SnapRig : TvRig {
  SnapRig() : TvRig(true, 16777216) {
    m->kernel().files().makeDirectories("C:\\TMP\\D.IR");
    frame = open();
  }
  // Takes a snapshot: the dialog, or 0 when none shows.
  HWND take() {
    command(IDC_SNAPSHOT);
    return dialog(IDD_SNAPSHOT);
  }
  void pressButton(HWND dlg, USHORT id) {
    const HWND button = WinWindowFromID(dlg, id);
    ASSERT_NE(button, 0u);
    clickAt(button, 5, 5);
  }
  std::string file(const char* path) {
    std::string bytes;
    return m->kernel().files().readFile(path, bytes) == 0 ? bytes : std::string("(none)");
  }
};

// The pel of a bitmap file at (x, y), as 0xRRGGBB.
uint32_t filePel(const std::string& bmp, uint32_t x, uint32_t y) {
  const auto* b = reinterpret_cast<const uint8_t*>(bmp.data());
  const uint32_t w = stelo::get32(b + 18);
  const uint32_t row = (w * 3 + 3) / 4 * 4;
  const uint8_t* p = b + stelo::get32(b + 10) + y * row + x * 3;
  return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

TEST(TvSnapShot, TheDevicesPictureShownAndSavedByteForByte) {
  SnapRig r;
  ASSERT_NE(r.frame, 0u);
  r.command(IDC_PREVIOUSCHANNEL);  // 23: a scene without fine detail
  r.ws().advance(200);
  const size_t from = r.mark("mci");
  const HWND dlg = r.take();
  ASSERT_NE(dlg, 0u);
  EXPECT_EQ(TvRig::windowText(dlg), "Snap Shot 1");
  // Two requests: the length, then the buffer of that length.
  std::vector<std::string> images;
  for (const std::string& l : r.since("mci", from))
    if (l.find(" image ") != std::string::npos) images.push_back(l);
  ASSERT_EQ(images.size(), 2u);
  const size_t at = images[0].find("\"length ");
  ASSERT_NE(at, std::string::npos) << images[0];
  const std::string n = images[0].substr(at + 8, images[0].size() - at - 9);
  EXPECT_EQ(images[0], "mciSendCommand 1 image flags 0x1402 size rc 0 \"length " + n + "\"");
  EXPECT_EQ(images[1],
            "mciSendCommand 1 image flags 0x1402 buffer " + n + " rc 0 \"length " + n + "\"");
  // Each button shows its picture.
  for (USHORT id : {IDD_SS_SAVE, IDD_SS_COPY, IDD_SS_CANCEL, IDD_SS_HELP}) {
    const HWND b = WinWindowFromID(dlg, id);
    EXPECT_TRUE(WinQueryWindowULong(b, QWL_STYLE) & BS_BITMAP) << id;
    EXPECT_NE(ULONG(WinSendMsg(b, BM_QUERYBITMAP, 0, 0)), 0u) << id;
  }
  // Saved as C:\TMP\SHOT.JPG: C:\TMP\SHOT.BMP holds the device's N bytes.
  r.ws().scriptFileDialog("C:\\TMP\\SHOT.JPG");
  SWP swp{}, save{};
  WinQueryWindowPos(dlg, &swp);
  WinQueryWindowPos(WinWindowFromID(dlg, IDD_SS_SAVE), &save);
  const LONG w = swp.cx - save.cx - 50, h = swp.cy - 20 - 8 - 40;
  const uint32_t centre = r.pixelOf(dlg, 20 + w / 2, 20 + h / 2);
  r.pressButton(dlg, IDD_SS_SAVE);
  const std::string bmp = r.file("C:\\TMP\\SHOT.BMP");
  ASSERT_EQ(std::to_string(bmp.size()), n);
  EXPECT_EQ(bmp.substr(0, 2), "BM");
  EXPECT_EQ(std::to_string(stelo::get32(reinterpret_cast<const uint8_t*>(bmp.data()) + 2)), n);
  // The dialog's picture is the file's, stretched: its centre is the
  // file's centre (within a pel of it).
  const uint32_t bw = stelo::get32(reinterpret_cast<const uint8_t*>(bmp.data()) + 18);
  const uint32_t bh = stelo::get32(reinterpret_cast<const uint8_t*>(bmp.data()) + 22);
  bool near = false;
  for (uint32_t y = bh / 2 - 1; y <= bh / 2 + 1; ++y)
    for (uint32_t x = bw / 2 - 1; x <= bw / 2 + 1; ++x) near |= filePel(bmp, x, y) == centre;
  EXPECT_TRUE(near) << std::hex << centre;
  ASSERT_FALSE(r.ws().fileDialogs().empty());
  const auto& asked = r.ws().fileDialogs().back();
  EXPECT_EQ(asked.title, "Save Image");
  EXPECT_EQ(asked.flags, 0x209u);
  EXPECT_EQ(asked.initial, "\\STELO\\BITMAP\\ZEPHTV1.BMP");
  EXPECT_EQ(r.boxes(),
            (std::vector<std::string>{"Save/The captured image was successfully saved."}));
  EXPECT_FALSE(WinIsWindow(0, dlg));
  // The next snapshot is number 1 again and offers the name saved; its
  // Help button and the help key show panel 4500, and the dialog stays.
  const HWND again = r.take();
  EXPECT_EQ(TvRig::windowText(again), "Snap Shot 1");
  r.pressButton(again, IDD_SS_HELP);
  r.vkey(VK_F1);
  EXPECT_EQ(stelo::helpInstances(*r.m).back().panelsShown, (std::vector<ULONG>{4500, 4500}));
  EXPECT_TRUE(WinIsWindowVisible(again));
  r.pressButton(again, IDD_SS_CANCEL);
  EXPECT_EQ(r.ws().fileDialogs().size(), 1u);
  r.vkey(VK_F3);
  std::string bytes;
  ASSERT_TRUE(r.key(r.settingsKey(), bytes));
  TVSETTINGS s{};
  DecodeTvSettings(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), s);
  EXPECT_STREQ(s.snapshotPath, "C:\\TMP\\SHOT.BMP");
}

TEST(TvSnapShot, TheNameEndsInBmpAndAnExistingFileIsAsked) {
  SnapRig r;
  ASSERT_NE(r.frame, 0u);
  struct Case {
    const char* chosen;
    const char* saved;
  };
  for (const Case& c :
       {Case{"C:\\TMP\\A", "C:\\TMP\\A.BMP"}, Case{"C:\\TMP\\B.JPG", "C:\\TMP\\B.BMP"},
        Case{"C:\\TMP\\c.bmp", "C:\\TMP\\c.BMP"}, Case{"C:\\TMP\\E.B.C", "C:\\TMP\\E.BMP"},
        Case{"C:\\TMP\\D.IR\\A", "C:\\TMP\\D.IR\\A.BMP"}}) {
    r.ws().scriptFileDialog(c.chosen);
    r.pressButton(r.take(), IDD_SS_SAVE);
    EXPECT_GT(r.file(c.saved).size(), 54u) << c.chosen;
  }
  stelo::clearMessageBoxes(*r.m);
  // An existing file: No brings the file dialog back (cancelled here), Yes
  // overwrites.
  r.m->kernel().files().writeFile("C:\\TMP\\A.BMP", "old");
  r.ws().scriptFileDialog("C:\\TMP\\A.JPG");
  r.ws().scriptFileDialog("");
  stelo::scriptMessageBoxAnswer(*r.m, MBID_NO);
  r.pressButton(r.take(), IDD_SS_SAVE);
  EXPECT_EQ(r.file("C:\\TMP\\A.BMP"), "old");
  EXPECT_EQ(r.boxes(),
            (std::vector<std::string>{"Save/The file specified already exists, overwrite?"}));
  EXPECT_EQ(TvRig::dialog(IDD_SNAPSHOT), 0u);
  stelo::clearMessageBoxes(*r.m);
  r.ws().scriptFileDialog("C:\\TMP\\A.JPG");
  stelo::scriptMessageBoxAnswer(*r.m, MBID_YES);
  r.pressButton(r.take(), IDD_SS_SAVE);
  EXPECT_GT(r.file("C:\\TMP\\A.BMP").size(), 54u);
  EXPECT_EQ(r.boxes(),
            (std::vector<std::string>{"Save/The file specified already exists, overwrite?",
                                      "Save/The captured image was successfully saved."}));
}

TEST(TvSnapShot, AFailedSaveShowsTheBoxAndTheFileDialogComesBack) {
  SnapRig r;
  ASSERT_NE(r.frame, 0u);
  struct Case {
    const char* how;
    const char* fault;  // or a name too long for a snapshot path
  };
  // 96 characters: with ".BMP" one more than a snapshot path holds.
  const std::string longName = "C:\\TMP\\" + std::string(89, 'L');
  int k = 0;
  for (const Case& c : {Case{"write", "kernel.DosWrite"}, Case{"close", "kernel.DosClose"},
                        Case{"open", "kernel.DosOpen"}, Case{"long name", nullptr}}) {
    stelo::clearMessageBoxes(*r.m);
    const size_t dialogs = r.ws().fileDialogs().size();
    if (c.fault) r.m->faults().failAt(c.fault, 1);
    r.ws().scriptFileDialog(c.fault ? "C:\\TMP\\F" + std::to_string(++k) : longName);
    r.ws().scriptFileDialog("");
    r.pressButton(r.take(), IDD_SS_SAVE);
    EXPECT_EQ(r.boxes(),
              (std::vector<std::string>{"Save/Error: The captured image was not saved."}))
        << c.how;
    EXPECT_EQ(r.ws().fileDialogs().size(), dialogs + 2) << c.how;
    EXPECT_EQ(TvRig::dialog(IDD_SNAPSHOT), 0u) << c.how;
  }
  // The longest name that takes ".BMP" is saved.
  stelo::clearMessageBoxes(*r.m);
  r.ws().scriptFileDialog(longName.substr(0, longName.size() - 1));
  r.pressButton(r.take(), IDD_SS_SAVE);
  EXPECT_EQ(r.boxes(),
            (std::vector<std::string>{"Save/The captured image was successfully saved."}));
}

TEST(TvSnapShot, CopyPutsThePictureOnTheClipboard) {
  SnapRig r;
  ASSERT_NE(r.frame, 0u);
  const HWND dlg = r.take();
  ASSERT_NE(dlg, 0u);
  r.pressButton(dlg, IDD_SS_COPY);
  EXPECT_EQ(r.boxes(), (std::vector<std::string>{"Clipboard/Image copied to Clipboard"}));
  EXPECT_FALSE(WinIsWindow(0, dlg));
  const auto* item = r.ws().clipboardItem(CF_BITMAP);
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->info & CFI_HANDLE);
  // The clipboard's bitmap is the picture: the same pels as a saved copy.
  BITMAPINFOHEADER2 header{};
  header.cbFix = sizeof header;
  ASSERT_TRUE(GpiQueryBitmapInfoHeader(HBITMAP(item->data), &header));
  r.ws().scriptFileDialog("C:\\TMP\\SAME");
  r.pressButton(r.take(), IDD_SS_SAVE);
  const std::string bmp = r.file("C:\\TMP\\SAME.BMP");
  ASSERT_GT(bmp.size(), 54u);
  const auto* b = reinterpret_cast<const uint8_t*>(bmp.data());
  EXPECT_EQ(header.cx, stelo::get32(b + 18));
  EXPECT_EQ(header.cy, stelo::get32(b + 22));
  std::vector<uint8_t> bits(size_t(header.cx + 1) * 3 * header.cy + 64);
  uint8_t info[BITMAPINFOHEADER2_SIZE] = {BITMAPINFOHEADER2_SIZE};
  info[12] = 1;
  info[14] = 24;
  HDC dc = DevOpenDC(0, OD_MEMORY, "*", 0, nullptr, 0);
  SIZEL size{0, 0};
  HPS ps = GpiCreatePS(0, dc, &size, PU_PELS | GPIA_ASSOC);
  GpiSetBitmap(ps, HBITMAP(item->data));
  ASSERT_EQ(GpiQueryBitmapBits(ps, 0, LONG(header.cy), bits.data(), info), LONG(header.cy));
  GpiSetBitmap(ps, 0);
  GpiDestroyPS(ps);
  DevCloseDC(dc);
  const size_t imageBytes = (header.cx * 3 + 3) / 4 * 4 * header.cy;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bits.data()), imageBytes),
            bmp.substr(stelo::get32(b + 10), imageBytes));
}

TEST(TvSnapShot, AFailedImageRequestShowsTheBoxAndNoDialog) {
  for (int call : {1, 2}) {
    SnapRig r;
    ASSERT_NE(r.frame, 0u);
    r.m->faults().failAt("mci.image", call);
    EXPECT_EQ(r.take(), 0u) << call;
    EXPECT_EQ(r.boxes(), (std::vector<std::string>{
                             "Snap Shot/Error: The image was not captured, refer to hardware "
                             "documentation "}))
        << call;
    EXPECT_EQ(r.data()->snapshots, 0u);
  }
}

}  // namespace
