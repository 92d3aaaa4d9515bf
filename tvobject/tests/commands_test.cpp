// The television view's commands as the user gives them: clicks on the
// toolbar, keys through accelerator table 1000, the popup menu; seen in
// the media-control log, the beeps and the window data.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tvobject/tests/tvrig.h"

using tvtest::TvRig;

namespace {

// Drives an open television window with toolbar clicks, keys and posted messages, then compares
// what reached the logs and the window data with exact expectations. The helpers build the
// expected tuner strings and pick volume blocks, beeps and timers out of the rig's records. The
// log checks follow one order: take a mark, act, then read what was logged since that mark. An
// action that only prepares a case must therefore come before the mark, or its commands are
// counted too.
std::string alias(TvRig& r) { return "tv" + std::to_string(int32_t(r.handle)); }

// Gives the whole command for tuning by number. The tests compare complete strings, so the run of
// spaces after the region matters.
std::string tune(TvRig& r, int channel) {
  return "settuner " + alias(r) + " tv channel " + std::to_string(channel) +
         " region UK       wait";
}

// The volume blocks sent since the mark: the device value of level 0.
std::vector<int> volumes(TvRig& r, size_t from) {
  // Each matching line ends in the parameter block as hex, two digits to a byte. Digits 32 to 39
  // are the four bytes of level 0, and the first two hold its value, so "BF" gives 191. Blocks
  // with all four bytes FF are skipped, so moving another audio level adds nothing here.
  std::vector<int> out;
  for (const std::string& l : r.since("mci", from)) {
    const std::string head = "mciSendCommand 1 audio flags 0x0002 ";
    if (l.rfind(head, 0) != 0) continue;
    const std::string hex = l.substr(head.size(), 80);
    if (hex.substr(32, 8) == "FFFFFFFF") continue;  // another level
    out.push_back(std::stoi(hex.substr(32, 2), nullptr, 16));
  }
  return out;
}

// Keeps the full log line, so a comparison checks both numbers of the call, frequency in hertz
// then duration in milliseconds, as well as how many beeps there were.
std::vector<std::string> beeps(TvRig& r, size_t from) {
  std::vector<std::string> out;
  for (const std::string& l : r.since("kernel", from))
    if (l.rfind("DosBeep ", 0) == 0) out.push_back(l);
  return out;
}

// The window and the id must both match, because timer ids are only unique within one window.
bool timerRuns(TvRig& r, ULONG id) {
  for (const stelo::WinTimer& t : r.ws().timers())
    if (t.hwnd == r.client() && t.id == id) return true;
  return false;
}

// Places the view on a list entry without tuning, so nothing is sent. Index and number are set
// together to keep them in agreement; the index must lie within the list, as it is not checked.
void at(TvRig& r, int16_t index) {
  TVWINDATA* d = r.data();
  d->currentIndex = index;
  d->currentChannel = d->channels[index].number;
}

TEST(TvCommands, ChannelItemZones) {
  TvRig r;
  ASSERT_NE(r.open(), 0u);
  // The x values sit on both sides of each zone edge: up to 11 steps back, 12 and 40 retune the
  // current channel, 13 to 39 open the entry, and from 41 it steps forward.
  struct Case {
    LONG x;
    const char* what;  // "previous", "retune", "next" or "entry"
    int tuned;
  } cases[] = {
      {11, "previous", 23}, {12, "retune", 26}, {13, "entry", 26},
      {39, "entry", 26},    {40, "retune", 26}, {41, "next", 37},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    at(r, 1);
    const size_t from = r.mark("mci");
    r.clickAt(r.menu(), c.x, 12);
    EXPECT_EQ(r.data()->clickX, c.x);
    const bool entry = std::string(c.what) == "entry";
    EXPECT_EQ(timerRuns(r, TID_ENTRYBLINK), entry);
    // Esc ends the entry and tunes the old channel again. The mark was taken before the click, so
    // the click and Esc together may send just one tuner command.
    if (entry) r.vkey(VK_ESC);
    EXPECT_FALSE(timerRuns(r, TID_ENTRYBLINK));
    EXPECT_EQ(r.strings(from, "settuner"), std::vector<std::string>{tune(r, c.tuned)});
    // The volume goes off for the change and comes back (75 -> 191).
    EXPECT_EQ(volumes(r, from), (std::vector<int>{0, 191}));
    EXPECT_EQ(r.data()->currentChannel, c.tuned);
    char title[64] = {};
    WinQueryWindowText(r.frame, sizeof title, title);
    EXPECT_STREQ(title, c.tuned == 23 ? "One" : c.tuned == 26 ? "Two" : "Three");
  }
}

TEST(TvCommands, NextAndPreviousWrapAroundTheList) {
  TvRig r;
  ASSERT_NE(r.open(), 0u);
  // Here from is an index into the list of 23, 26 and 37. Going up from index 2 wraps to 23 and
  // going down from index 0 wraps to 37; the last two cases step without wrapping.
  struct Case {
    const char* key;
    int16_t from;
    int tuned;
  } cases[] = {
      {"+", 2, 23}, {"Up", 2, 23}, {"-", 0, 37}, {"Down", 0, 37}, {"+", 0, 26}, {"-", 2, 26},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    at(r, c.from);
    const size_t from = r.mark("mci");
    const std::string k = c.key;
    if (k == "+" || k == "-")
      r.press(k[0]);
    else
      r.vkey(k == "Up" ? VK_UP : VK_DOWN);
    EXPECT_EQ(r.strings(from, "settuner"), std::vector<std::string>{tune(r, c.tuned)});
  }
  // An entry with a fine-tuned frequency is tuned by it.
  r.data()->channels[2].fineFrequency = 60010;
  // One step up from index 1 lands on the entry that was just given a frequency.
  at(r, 1);
  const size_t from = r.mark("mci");
  r.press('+');
  EXPECT_EQ(r.strings(from, "settuner"),
            std::vector<std::string>{"settuner " + alias(r) + " frequency 60010"});
}

TEST(TvCommands, VolumeItemZonesMuteAndBeeps) {
  TvRig r;
  ASSERT_NE(r.open(), 0u);
  TVWINDATA* d = r.data();
  // The volume item starts 76 pels into the toolbar, hence the sums. A step is 2, and the device
  // value is the level times 2.55 with the fraction dropped: 77 gives 196.35, sent as 196.
  struct Case {
    LONG x;
    int16_t before;
    bool muted;  // afterwards
    int16_t after;
    std::vector<int> sent;
  } cases[] = {
      {76 + 12, 75, false, 73, {186}},  // down: 73 x 2.55
      {76 + 13, 75, true, 75, {0}},     // mute
      {76 + 35, 75, true, 75, {0}},
      {76 + 36, 75, false, 77, {196}},  // up
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    d->levels[0] = c.before;
    // The mute cases leave the view muted for the next one. Unmuting sends a volume block of its
    // own, so it has to happen before the mark.
    if (d->muted) r.clickAt(r.menu(), 76 + 20, 12);  // a click while muted unmutes
    ASSERT_FALSE(d->muted);
    const size_t from = r.mark("mci");
    r.clickAt(r.menu(), c.x, 12);
    EXPECT_EQ(bool(d->muted), c.muted);
    EXPECT_EQ(d->levels[0], c.after);
    EXPECT_EQ(volumes(r, from), c.sent);
  }
  // At the limits: 99 becomes 100 silently, then it beeps; 1 becomes 0,
  // then it beeps.
  ASSERT_FALSE(d->muted);
  // A step of 2 from 99 would give 101 and is held at 100. As the level still moved, there is no
  // beep; only the next click, which can change nothing, beeps.
  d->levels[0] = 99;
  size_t from = r.mark("kernel");
  r.clickAt(r.menu(), 76 + 40, 12);
  EXPECT_EQ(d->levels[0], 100);
  EXPECT_TRUE(beeps(r, from).empty());
  r.clickAt(r.menu(), 76 + 40, 12);
  EXPECT_EQ(d->levels[0], 100);
  EXPECT_EQ(beeps(r, from), std::vector<std::string>{"DosBeep 200 100"});
  r.ws().advance(100);
  d->levels[0] = 1;
  // A fresh mark leaves the beep at the upper limit out of the count.
  from = r.mark("kernel");
  r.clickAt(r.menu(), 76 + 5, 12);
  EXPECT_EQ(d->levels[0], 0);
  EXPECT_TRUE(beeps(r, from).empty());
  r.clickAt(r.menu(), 76 + 5, 12);
  EXPECT_EQ(beeps(r, from), std::vector<std::string>{"DosBeep 200 100"});
  // "v" while muted beeps low; "v" otherwise shows the volume.
  // A beep lasts its 100 ms on the window thread.
  r.ws().advance(100);
  r.press('q');
  ASSERT_TRUE(d->muted);
  from = r.mark("kernel");
  r.press('v');
  EXPECT_EQ(beeps(r, from), std::vector<std::string>{"DosBeep 100 100"});
  r.ws().advance(100);
  r.press('q');
  // Selecting another level first shows that "V" itself switches back to level 0.
  d->selectedLevel = 4;
  r.press('V');
  EXPECT_EQ(d->selectedLevel, 0);
  EXPECT_TRUE(d->levelShown);
}

TEST(TvCommands, MuteSendsVolumeZeroAndTheVolumeComesBack) {
  TvRig r;
  ASSERT_NE(r.open(), 0u);
  TVWINDATA* d = r.data();
  size_t from = r.mark("mci");
  r.press('q');
  EXPECT_TRUE(d->muted);
  EXPECT_EQ(volumes(r, from), std::vector<int>{0});
  // Mute is volume 0: the level itself stays, and level keys on the
  // volume do nothing while muted.
  EXPECT_EQ(d->levels[0], 75);
  // This mark covers both the ignored key and the unmute, so the single 191 also shows that the
  // level was still 75.
  from = r.mark("mci");
  r.vkey(VK_RIGHT);
  EXPECT_TRUE(r.since("mci", from).empty());
  r.press('Q');
  EXPECT_FALSE(d->muted);
  EXPECT_EQ(volumes(r, from), std::vector<int>{191});
}

TEST(TvCommands, LevelKeysMoveByTwoWithinTheRangeWithoutABeep) {
  TvRig r;
  ASSERT_NE(r.open(), 0u);
  TVWINDATA* d = r.data();
  struct Case {
    char show;
    int16_t level;
    const char* name;  // the attribute, or null for an audio level
  } cases[] = {{'c', 4, "saturation"}, {'n', 5, "contrast"}, {'b', 6, "brightness"},
               {'t', 7, "hue"},        {'s', 1, nullptr},    {'r', 2, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.show);
    r.press(c.show);
    EXPECT_EQ(d->selectedLevel, c.level);
    EXPECT_TRUE(timerRuns(r, TID_LEVELDISPLAY));
    // The first key takes 99 to 100 and the second leaves it there, yet both send the value.
    // Unlike the volume item's clicks, the keys stay silent at the limit.
    d->levels[c.level] = 99;
    const size_t from = r.mark("mci"), beeped = r.mark("kernel");
    r.vkey(VK_RIGHT);
    r.vkey(VK_RIGHT);
    EXPECT_EQ(d->levels[c.level], 100);
    if (c.name)
      EXPECT_EQ(r.strings(from),
                (std::vector<std::string>{"set " + alias(r) + " " + c.name + " 100",
                                          "set " + alias(r) + " " + c.name + " 100"}));
    else
      EXPECT_EQ(r.since("mci", from).size(), 2u);
    d->levels[c.level] = 1;
    r.vkey(VK_LEFT);
    r.vkey(VK_LEFT);
    EXPECT_EQ(d->levels[c.level], 0);
    EXPECT_TRUE(beeps(r, beeped).empty());
  }
  // Level 3 is sent nowhere.
  d->selectedLevel = 3;
  const size_t from = r.mark("mci");
  r.vkey(VK_RIGHT);
  EXPECT_TRUE(r.since("mci", from).empty());
}

TEST(TvCommands, TheConnectorWrapsToZeroPastTheLastTheDeviceTakes) {
  TvRig r;
  ASSERT_NE(r.open(), 0u);
  TVWINDATA* d = r.data();
  size_t from = r.mark("mci");
  r.press('i');
  EXPECT_EQ(r.strings(from), std::vector<std::string>{"connector " + alias(r) +
                                                      " enable number 3 type video in wait"});
  EXPECT_EQ(d->settings.connector, 3);
  // Makes the next connector command fail, which is how the view learns that 4 is past the last
  // input. It then enables 0.
  r.m->faults().failAt("mci.connector", 1);
  from = r.mark("mci");
  r.press('I');
  EXPECT_EQ(r.strings(from), (std::vector<std::string>{
                                 "connector " + alias(r) + " enable number 4 type video in wait",
                                 "connector " + alias(r) + " enable number 0 type video in"}));
  EXPECT_EQ(d->settings.connector, 0);
}

TEST(TvCommands, AnEmptyListLeavesTheChannelCommandsNothingToDo) {
  TvRig r(false);
  // The record has to be stored before the window opens, since the list is read from it then.
  r.storeRecord(tvtest::storedRecord(), {});
  ASSERT_NE(r.open(), 0u);
  TVWINDATA* d = r.data();
  ASSERT_EQ(d->settings.channelCount, 0);
  const size_t from = r.mark("mci");
  r.press('+');
  r.press('-');
  // These two clicks fall in the previous and retune zones of the channel item.
  r.clickAt(r.menu(), 5, 12);
  r.clickAt(r.menu(), 12, 12);
  r.post(WM_TVFINETUNED, 0, MPFROMLONG(12345));
  EXPECT_TRUE(r.since("mci", from).empty());
  EXPECT_EQ(d->currentChannel, 26);
  // The channel entry still tunes by number.
  r.press('c', KC_CTRL);
  r.press('4');
  r.press('2');
  EXPECT_EQ(r.strings(from, "settuner"), std::vector<std::string>{tune(r, 42)});
  char title[64] = {};
  WinQueryWindowText(r.frame, sizeof title, title);
  // No list entry supplies a name for 42, so the title is the number.
  EXPECT_STREQ(title, "42");
}

TEST(TvCommands, FineTuningSetsTheCurrentEntrysFrequency) {
  TvRig r;
  ASSERT_NE(r.open(), 0u);
  // The view starts on channel 26, which is index 1, so only that entry may take the frequency.
  r.post(WM_TVFINETUNED, 0, MPFROMLONG(51130));
  EXPECT_EQ(r.data()->channels[1].fineFrequency, 51130);
  EXPECT_EQ(r.data()->channels[0].fineFrequency, 0);
}

}  // namespace
