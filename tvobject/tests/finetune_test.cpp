// Fine tuning the television window's channel: the dialog's label and
// slider, the live retuning as the slider moves, Cancel and OK, and the
// frequency the channel keeps in the profile and tunes by from then on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/win/help.h"
#include "tvobject/tests/tvrig.h"

using tvtest::TvRig;

namespace {

// Channel 37 (the station at 59925) is the current one.
struct TuneRig : TvRig {
  TuneRig() : TvRig(false) {
    TVSETTINGS s = tvtest::storedRecord();
    s.currentChannel = 37;
    storeRecord(s, tvtest::storedChannels());
    frame = open();
  }
  std::string alias() { return "tv" + std::to_string(int32_t(handle)); }
  HWND show() {
    command(IDC_FINETUNE);
    return dialog(IDD_FINETUNE);
  }
  LONG shaft(HWND dlg) {
    return SHORT1FROMMR(WinSendMsg(WinWindowFromID(dlg, IDD_FT_SLIDER), SLM_QUERYSLIDERINFO,
                                   MPFROM2SHORT(SMA_SHAFTDIMENSIONS, SMA_RANGEVALUE), 0));
  }
  LONG arm(HWND dlg) {
    return SHORT1FROMMR(WinSendMsg(WinWindowFromID(dlg, IDD_FT_SLIDER), SLM_QUERYSLIDERINFO,
                                   MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_RANGEVALUE), 0));
  }
  // The arm moved to pel p, as the slider tells its dialog.
  void moveArm(HWND dlg, LONG p) {
    WinSendMsg(WinWindowFromID(dlg, IDD_FT_SLIDER), SLM_SETSLIDERINFO,
               MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_RANGEVALUE), MPFROMLONG(p));
    WinSendMsg(dlg, WM_CONTROL, MPFROM2SHORT(IDD_FT_SLIDER, SLN_SLIDERTRACK), MPFROMLONG(p));
    WinSendMsg(dlg, WM_CONTROL, MPFROM2SHORT(IDD_FT_SLIDER, SLN_CHANGE), MPFROMLONG(p));
    ws().settle();
  }
  void pressButton(HWND dlg, USHORT id) { clickAt(WinWindowFromID(dlg, id), 5, 5); }
  std::string label(HWND dlg) { return windowText(WinWindowFromID(dlg, IDD_FT_LABEL)); }
  int32_t fine37() {
    for (int16_t i = 0; i < data()->settings.channelCount; ++i)
      if (data()->channels[i].number == 37) return data()->channels[i].fineFrequency;
    return -1;
  }
};

TEST(TvFineTune, TheSliderRetunesAroundTheFrequencyAndCancelTunesBack) {
  TuneRig r;
  ASSERT_NE(r.frame, 0u);
  const size_t from = r.mark("mci");
  const HWND dlg = r.show();
  ASSERT_NE(dlg, 0u);
  EXPECT_EQ(TvRig::windowText(dlg), "Fine Tuning");
  EXPECT_EQ(r.strings(from, "status"),
            std::vector<std::string>{"status " + r.alias() + " tuner frequency wait"});
  EXPECT_EQ(r.label(dlg), "Frequency - 59925 MHz");
  const LONG shaft = r.shaft(dlg);
  ASSERT_GT(shaft, 100);
  EXPECT_EQ(r.arm(dlg), shaft / 2);
  for (USHORT id : {IDD_FT_OK, IDD_FT_CANCEL, IDD_FT_HELP})
    EXPECT_TRUE(WinQueryWindowULong(WinWindowFromID(dlg, id), QWL_STYLE) & BS_BITMAP) << id;
  // The arm at pel 0 stands for the frequency less half the shaft.
  size_t mark = r.mark("mci");
  r.moveArm(dlg, 0);
  const std::string low = std::to_string(59925 - shaft / 2);
  EXPECT_EQ(r.strings(mark, "settuner"),
            (std::vector<std::string>(2, "settuner " + r.alias() + " frequency " + low)));
  EXPECT_EQ(r.label(dlg), "Frequency - " + low + " MHz");
  // Cancel: back on the frequency, nothing kept.
  mark = r.mark("mci");
  r.pressButton(dlg, IDD_FT_CANCEL);
  EXPECT_FALSE(WinIsWindow(0, dlg));
  const std::vector<std::string> tunes = r.strings(mark, "settuner " + r.alias() + " frequency");
  ASSERT_FALSE(tunes.empty());
  EXPECT_EQ(tunes.back(), "settuner " + r.alias() + " frequency 59925");
  EXPECT_EQ(r.fine37(), 0);
  // Help stays in the dialog.
  const HWND again = r.show();
  r.pressButton(again, IDD_FT_HELP);
  EXPECT_TRUE(WinIsWindowVisible(again));
  EXPECT_EQ(stelo::helpInstances(*r.m).back().panelsShown, std::vector<ULONG>{4000});
  // OK without a move keeps the frequency itself.
  r.pressButton(again, IDD_FT_OK);
  EXPECT_EQ(r.fine37(), 59925);
}

TEST(TvFineTune, TheChosenFrequencyIsKeptAndTunedByAfterAReopen) {
  TuneRig r;
  ASSERT_NE(r.frame, 0u);
  HWND dlg = r.show();
  r.moveArm(dlg, r.shaft(dlg) / 2 + 3);
  EXPECT_EQ(r.label(dlg), "Frequency - 59928 MHz");
  r.pressButton(dlg, IDD_FT_OK);
  EXPECT_EQ(r.fine37(), 59928);
  r.vkey(VK_F3);
  std::string bytes;
  ASSERT_TRUE(r.key(r.settingsKey() + "Chan", bytes));
  ASSERT_EQ(bytes.size(), 3 * kTvChannelSize);
  TVCHANNEL c{};
  DecodeTvChannel(reinterpret_cast<const uint8_t*>(bytes.data()) + 2 * kTvChannelSize, c);
  EXPECT_EQ(c.number, 37);
  EXPECT_EQ(c.fineFrequency, 59928);
  // Reopened, the channel is tuned by its frequency, and 30 kHz off the
  // station still has its picture.
  const size_t from = r.mark("mci");
  ASSERT_NE(r.open(), 0u);
  const std::vector<std::string> tunes = r.strings(from, "settuner");
  ASSERT_FALSE(tunes.empty());
  EXPECT_EQ(tunes.front(), "settuner " + r.alias() + " frequency 59928");
  r.ws().advance(100);
  RECTL rect;
  WinQueryWindowRect(r.client(), &rect);
  const LONG cx = rect.xRight / 2, cy = rect.yTop / 2;
  EXPECT_NE(r.pixelOf(r.client(), cx, cy), 0u);
  EXPECT_NE(r.pixelOf(r.client(), cx, cy), uint32_t(r.data()->keyColour));
  // 400 kHz off there is no picture: black.
  dlg = r.show();
  r.moveArm(dlg, r.shaft(dlg) / 2 + 40);
  r.ws().advance(100);
  EXPECT_EQ(r.pixelOf(r.client(), cx, cy), 0u);
  r.pressButton(dlg, IDD_FT_CANCEL);
}

TEST(TvFineTune, TheFrequencyNeverGoesBelowOne) {
  TuneRig r;
  ASSERT_NE(r.frame, 0u);
  // The frequency cannot be read: the slider works around 0, and no
  // frequency of 0 or less is sent.
  r.m->faults().failAt("mci.status", 1);
  const HWND dlg = r.show();
  ASSERT_NE(dlg, 0u);
  EXPECT_EQ(r.label(dlg), "Frequency - 0 MHz");
  const size_t mark = r.mark("mci");
  r.moveArm(dlg, 0);
  EXPECT_EQ(r.label(dlg), "Frequency - 1 MHz");
  EXPECT_EQ(r.strings(mark, "settuner"),
            (std::vector<std::string>(2, "settuner " + r.alias() + " frequency 1")));
  r.pressButton(dlg, IDD_FT_CANCEL);
  for (const std::string& s : r.strings(mark, "settuner"))
    EXPECT_EQ(s.find("frequency 0"), std::string::npos) << s;
}

}  // namespace
