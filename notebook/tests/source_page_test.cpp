// The Source page as the user works it: inputs, regions and formats picked
// from the lists with the mouse, channels and frequencies typed, the fine
// tune slider moved; seen in the requests the driver answered (the IOCtl
// trace), the tuner's bytes on the board's serial bus, the controls'
// enabled states and the message boxes. The Corvo build is checked at its
// request trace only.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "host/display/screen.h"
#include "host/hw/board.h"
#include "host/win/help.h"
#include "host/win/trace.h"
#include "notebook/tests/page_input.h"
#include "notebook/tests/requests.h"
#include "stelo/bytes.h"

namespace {

using nbtest::PageFixture;
using Record = stelo::Kernel::IoctlRecord;
namespace s = nb::ids::source;

constexpr uint32_t kTunerControls[] = {s::kRegionGroup, s::kRegion, s::kFrequency, s::kChannel,
                                       s::kFineTune};

// Two regions, listed FR.RGN (0) then UK.RGN (1). UK: default channel 23,
// highest 99; channels 21-68 every 8 MHz from 471.25 MHz (23 is 487.25, 37
// is 599.25, both stations of the board's broadcast), channel 90 repeats
// 599.25, slot 0 holds 175.25 and slot 99 855.25.
std::string UkRegion() {
  std::string text = "23\r\n99\r\n";
  for (uint32_t k = 0; k <= 99; ++k) {
    uint32_t f = 0;
    if (k == 0) f = 17525;
    if (k >= 21 && k <= 68) f = 47125 + 800 * (k - 21);
    if (k == 90) f = 59925;
    if (k == 99) f = 85525;
    text += std::to_string(f) + "\r\n";
  }
  return text;
}
// FR: default channel 5, highest 9, ten channels.
const char kFrRegion[] = "5 9 17525 18525 19525 20525 21025 22525 23525 24525 25525 26525";

constexpr uint32_t UkFrequency(uint32_t channel) {
  return channel == 0                     ? 17525
         : channel == 90                  ? 59925
         : channel == 99                  ? 85525
         : channel >= 21 && channel <= 68 ? 47125 + 800 * (channel - 21)
                                          : 0;
}

// What the page asked of the tuner: one set request.
struct TunerSet {
  uint32_t region, channel, frequency, fineTune, afc, polarisation;
  bool operator==(const TunerSet&) const = default;
};
std::ostream& operator<<(std::ostream& o, const TunerSet& t) {
  return o << "{" << t.region << " " << t.channel << " " << t.frequency << " " << t.fineTune << " "
           << t.afc << " " << t.polarisation << "}";
}

using nbtest::privateWord;

struct SourceSetup {
  bool regions = true;  // UK.RGN and FR.RGN only; else an empty REGION folder
};

class Source {
 public:
  explicit Source(const char* build, SourceSetup setup = {})
      : f(build, {.open = false}), build_(build) {
    // The installed region files make way for the two of the test.
    stelo::FileSystem::Resolved r;
    if (f.m().kernel().files().resolve(f.mmbase() + "\\REGION", r) == NO_ERROR)
      std::filesystem::remove_all(r.host);
    f.m().kernel().files().makeDirectories(f.mmbase() + "\\REGION");
    if (setup.regions) {
      f.writeFile(f.mmbase() + "\\REGION\\UK.RGN", UkRegion());
      f.writeFile(f.mmbase() + "\\REGION\\FR.RGN", kFrRegion);
    }
    f.open();
    f.turnTo(nb::kSource);
  }

  PageFixture f;
  bool tunerRow() const { return build_ != "VANTANB"; }
  bool corvo() const { return build_ == "CORVONB"; }

  HWND page() { return f.page(nb::kSource); }
  HWND control(uint32_t id) { return f.control(nb::kSource, id); }
  std::string text(uint32_t id) {
    char t[128] = {};
    WinQueryWindowText(control(id), sizeof t, t);
    return t;
  }
  bool enabled(uint32_t id) { return WinIsWindowEnabled(control(id)); }
  LONG items(uint32_t id) { return LONGFROMMR(f.send(control(id), LM_QUERYITEMCOUNT)); }

  // A pick from a combo box as the user makes it: a click on its drop
  // button, then one on the item in the list that drops down.
  void pick(uint32_t combo, const std::string& item) {
    const HWND box = control(combo);
    const LONG index = LONGFROMMR(f.send(
        box, LM_SEARCHSTRING, MPFROM2SHORT(LSS_CASESENSITIVE, LIT_FIRST), MPFROMP(item.c_str())));
    ASSERT_GE(index, 0) << item;
    const stelo::Rect r = f.ws().screenRect(box);
    nbtest::clickAt(f, {r.right - 8, r.top - 8});
    const HWND list = WinWindowFromID(box, CBID_LIST);
    ASSERT_TRUE(f.ws().showing(list)) << item;
    const stelo::Rect l = f.ws().screenRect(list);
    const LONG h = f.ws().measurer().lineHeight() + 2;
    nbtest::clickAt(f, {(l.left + l.right) / 2, l.top - 1 - index * h - h / 2});
    ASSERT_EQ(text(combo), item);
  }
  // Typing into a field (a combo box's entry too): a click on it, the old
  // text struck out, then the characters.
  void clear(uint32_t id) {
    HWND field = control(id);
    if (HWND entry = WinWindowFromID(field, CBID_EDIT)) field = entry;
    nbtest::clickAt(f, nbtest::centreOf(f, field));
    ASSERT_EQ(f.ws().focus(), field);
    for (size_t n = text(id).size(); n > 0; --n) key(0, VK_BACKSPACE);
  }
  void type(const std::string& chars) {
    for (char c : chars) key(USHORT(uint8_t(c)), 0);
  }
  void key(USHORT ch, USHORT vk) {
    f.ws().keyStroke(vk ? KC_VIRTUALKEY : KC_CHAR, ch, vk);
    f.settle();
  }

  // The device's tuner, set as another program would.
  void tuneDevice(uint32_t region, uint32_t channel, uint32_t frequency, uint32_t fineTune) {
    f.onThread([&] { _VcaiTunerSet(region, channel, frequency, fineTune, 0, 0); });
  }
  void mark() {
    f.markIoctls();
    if (f.m().board()) f.m().board()->takeBusLines();
  }
  std::vector<TunerSet> tunerSets() {
    std::vector<TunerSet> out;
    for (const Record& r : f.boardIoctls())
      if (privateWord(r) == VCA_ESC_SET_TUNER && r.param.size() >= VCA_TUNER_RECORD_SIZE) {
        const uint8_t* p = r.param.data();
        out.push_back({stelo::get32(p + VCA_TR_REGION), stelo::get32(p + VCA_TR_CHANNEL),
                       stelo::get32(p + VCA_TR_FREQUENCY), stelo::get32(p + VCA_TR_FINE_TUNE),
                       stelo::get16(p + VCA_TR_AFC), stelo::get16(p + VCA_TR_POLARIZATION)});
      }
    return out;
  }
  std::vector<uint32_t> inputSets() {
    std::vector<uint32_t> out;
    for (const auto& d : nbtest::sent(f, VCA_FN_VIDEO_INPUT))
      if (d.size() >= 4 && stelo::get32(d.data()) != VCA_KEEP)
        out.push_back(stelo::get32(d.data()));
    return out;
  }
  // The input-format word of each geometry set.
  std::vector<uint16_t> formatSets() {
    std::vector<uint16_t> out;
    for (const Record& r : f.boardIoctls())
      if (privateWord(r) == VCA_ESC_SET_GEOMETRY) out.push_back(nbtest::geometryOf(r).InputFormat);
    return out;
  }
  // The tuner's divider the driver writes for a frequency (PAL BGHI).
  static uint16_t divider(uint32_t frequency, uint32_t fineTune) {
    return uint16_t(((frequency + 3890) * 16) / 100 + fineTune);
  }
  // The serial-bus lines since the mark hold a write to the tuner.
  bool tunerWritten() {
    bool started = false, written = false;
    for (const std::string& line : f.m().board()->takeBusLines()) {
      if (line == "start C0") started = true;
      if (started && line.rfind("write", 0) == 0) written = true;
      if (line == "stop") started = false;
    }
    return written;
  }

 private:
  std::string build_;
};

class SourcePage : public ::testing::TestWithParam<const char*> {};

TEST_P(SourcePage, TheTunerInputEnablesTheTunerControlsInOrderAndOthersDisableThem) {
  Source p(GetParam());
  p.pick(s::kInput, "Ext 1");
  for (uint32_t id : kTunerControls) EXPECT_FALSE(p.enabled(id)) << id;
  if (!p.tunerRow()) {
    // No tuner input: the controls stay disabled whatever is chosen.
    for (const char* input : {"Ext 2", "SVHS", "Testcard"}) {
      p.pick(s::kInput, input);
      for (uint32_t id : kTunerControls) EXPECT_FALSE(p.enabled(id)) << input << " " << id;
    }
    return;
  }
  p.mark();
  nbtest::markSent(p.f);
  p.f.ws().trace().start();
  p.pick(s::kInput, "TV Tuner");
  p.f.ws().trace().stop();
  std::vector<HWND> order;
  for (const auto& e : p.f.ws().trace().delivered({WM_ENABLE}))
    if (SHORT1FROMMP(e.mp1)) order.push_back(e.hwnd);
  std::vector<HWND> expected;
  for (uint32_t id : kTunerControls) expected.push_back(p.control(id));
  EXPECT_EQ(order, expected);
  // The pick notifies twice (the entry's text, then the selection), and the
  // page's paint when the list closes selects the input again.
  EXPECT_FALSE(p.inputSets().empty());
  for (uint32_t input : p.inputSets()) EXPECT_EQ(input, 2u);
  for (uint32_t id : kTunerControls) EXPECT_TRUE(p.enabled(id)) << id;

  p.pick(s::kInput, "Ext 2");
  for (uint32_t id : kTunerControls) EXPECT_FALSE(p.enabled(id)) << id;
}

TEST_P(SourcePage, ChoosingAFormatSendsItsPositionAsTheInputFormat) {
  Source p(GetParam());
  p.mark();
  p.pick(s::kFormat, "SECAM");
  // Each request of the pick (and of the refresh its repaint posts) sends it.
  EXPECT_FALSE(p.formatSets().empty());
  for (uint16_t format : p.formatSets()) EXPECT_EQ(format, 2u);
  // The device keeps it.
  VcaiConfig config{};
  p.f.onThread([&] { _VcaiConfigGet(&config); });
  EXPECT_EQ(config.InputFormat, 2u);
  p.mark();
  p.pick(s::kFormat, p.corvo() ? "Black & White" : "External Src");
  EXPECT_FALSE(p.formatSets().empty());
  for (uint16_t format : p.formatSets()) EXPECT_EQ(format, p.corvo() ? 7u : 6u);
}

TEST_P(SourcePage, AnEntryTextEqualToNoItemDoesNothing) {
  Source p(GetParam());
  if (p.tunerRow()) p.pick(s::kInput, "TV Tuner");
  p.mark();
  nbtest::markSent(p.f);
  p.clear(s::kFormat);
  p.type("SECA");
  p.clear(s::kInput);
  p.type("Ext");
  if (p.tunerRow()) {
    p.clear(s::kRegion);
    p.type("UK.RG");
  }
  EXPECT_TRUE(p.formatSets().empty());
  EXPECT_TRUE(p.inputSets().empty());
  EXPECT_TRUE(p.tunerSets().empty());
  // Typing the whole name acts as a pick does.
  p.clear(s::kFormat);
  p.type("SECAM");
  EXPECT_EQ(p.formatSets(), (std::vector<uint16_t>{2}));
  p.clear(s::kInput);
  p.type("Ext 2");
  EXPECT_EQ(p.inputSets(), (std::vector<uint32_t>{1}));
}

TEST_P(SourcePage, APostedRefreshIsIgnored) {
  Source p(GetParam());
  p.mark();
  p.f.onThread([&] { WinPostMsg(p.page(), nb::UM_REFRESH, 0, 0); });
  p.f.settle();
  EXPECT_TRUE(p.f.boardIoctls().empty());
}

TEST_P(SourcePage, ARegionChoiceTunesTheLastSlotOfTheTunersFrequency) {
  Source p(GetParam());
  if (!p.tunerRow()) GTEST_SKIP() << "no tuner input";
  p.pick(s::kInput, "TV Tuner");
  struct Case {
    const char* why;
    uint32_t deviceFrequency;
    const char* region;
    uint32_t channel, frequency;
  };
  const Case cases[] = {
      {"in two slots: the last", 59925, "UK.RGN", 90, 59925},
      {"only in slot 0: the default channel", 17525, "UK.RGN", 23, 48725},
      {"in no slot: the default channel", 12345, "UK.RGN", 23, 48725},
      {"in one slot", 20525, "FR.RGN", 3, 20525},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    p.tuneDevice(0, 1, c.deviceFrequency, 0);
    p.mark();
    p.pick(s::kRegion, c.region);
    const uint32_t region = std::string(c.region) == "FR.RGN" ? 0 : 1;
    const std::vector<TunerSet> sets = p.tunerSets();
    ASSERT_FALSE(sets.empty());
    // The choice's request, and the fields' echoes of it.
    for (const TunerSet& t : sets)
      EXPECT_EQ(t, (TunerSet{region, c.channel, c.frequency, 0, 0, 0}));
    EXPECT_EQ(p.text(s::kChannel), std::to_string(c.channel));
    EXPECT_EQ(p.text(s::kFrequency), std::to_string(c.frequency));
    if (!p.corvo()) {
      EXPECT_TRUE(p.tunerWritten());
      EXPECT_EQ(p.f.m().board()->tuner().state().divider, Source::divider(c.frequency, 0));
    }
  }
  // A board on a station of the broadcast receives it.
  if (!p.corvo()) {
    p.tuneDevice(0, 1, 59925, 0);
    p.pick(s::kRegion, "UK.RGN");
    ASSERT_TRUE(p.f.m().board()->tuner().locked());
    EXPECT_EQ(p.f.m().board()->tuner().station()->frequency, 59925u);
  }
}

TEST_P(SourcePage, TypedChannelsAndFrequenciesTune) {
  Source p(GetParam());
  if (!p.tunerRow()) GTEST_SKIP() << "no tuner input";
  p.pick(s::kInput, "TV Tuner");
  p.tuneDevice(0, 1, 12345, 0);
  p.pick(s::kRegion, "UK.RGN");  // channel 23, highest 99

  // A channel above the highest: the field says the highest, which tunes.
  p.clear(s::kChannel);
  p.mark();
  p.type("300");
  EXPECT_EQ(p.text(s::kChannel), "99");
  EXPECT_EQ(p.text(s::kFrequency), "85525");
  ASSERT_FALSE(p.tunerSets().empty());
  EXPECT_EQ(p.tunerSets().back(), (TunerSet{1, 99, 85525, 0, 0, 0}));
  // "3" and "30" tuned on the way.
  EXPECT_EQ(p.tunerSets().front(), (TunerSet{1, 3, UkFrequency(3), 0, 0, 0}));

  // Channel 0 tunes the first frequency of the file.
  p.clear(s::kChannel);
  p.mark();
  p.type("0");
  ASSERT_FALSE(p.tunerSets().empty());
  EXPECT_EQ(p.tunerSets().back(), (TunerSet{1, 0, 17525, 0, 0, 0}));
  EXPECT_EQ(p.text(s::kFrequency), "17525");

  // A frequency is sent as typed; the channel stays.
  p.clear(s::kFrequency);
  p.mark();
  p.type("61000");
  ASSERT_FALSE(p.tunerSets().empty());
  EXPECT_EQ(p.tunerSets().back(), (TunerSet{1, 0, 61000, 0, 0, 0}));
  EXPECT_EQ(p.text(s::kChannel), "0");
  if (!p.corvo()) {
    EXPECT_EQ(p.f.m().board()->tuner().state().divider, Source::divider(61000, 0));
  }

  // A field struck out to its last digit sends nothing for the empty text.
  p.mark();
  p.clear(s::kFrequency);
  for (const TunerSet& t : p.tunerSets()) EXPECT_NE(t.frequency, 0u) << t;
  EXPECT_EQ(p.text(s::kFrequency), "");
}

TEST_P(SourcePage, TheFineTuneSliderSendsItsArm) {
  Source p(GetParam());
  if (!p.tunerRow()) GTEST_SKIP() << "no tuner input";
  p.pick(s::kInput, "TV Tuner");
  p.tuneDevice(1, 37, 59925, 0);
  const HWND slider = p.control(s::kFineTune);
  p.f.send(slider, SLM_SETSLIDERINFO, MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE),
           MPFROMLONG(39));
  p.mark();
  // A click on the shaft above the arm: one increment up.
  const stelo::Rect r = p.f.ws().screenRect(slider);
  nbtest::clickAt(p.f, {(r.left + r.right) / 2, r.top - 3});
  EXPECT_EQ(nbtest::armOf(p.f, nb::kSource, s::kFineTune), 40);
  ASSERT_FALSE(p.tunerSets().empty());
  EXPECT_EQ(p.tunerSets().back(), (TunerSet{1, 37, 59925, 40, 0, 0}));
  if (!p.corvo()) {
    EXPECT_EQ(p.f.m().board()->tuner().state().divider, Source::divider(59925, 40));
  }
}

TEST_P(SourcePage, TheRefreshShowsTheDeviceAndEndsWithItsValues) {
  Source p(GetParam());
  if (p.tunerRow()) p.pick(s::kInput, "TV Tuner");
  struct Case {
    const char* why;
    TunerSet device;
    const char* region;
    TunerSet last;  // the refresh's last request
    const char *channel, *frequency;
  };
  const Case cases[] = {
      // The field shows the table's frequency; the device keeps its own.
      {"a fine-tuned frequency",
       {1, 37, 59950, 10, 0, 0},
       "UK.RGN",
       {1, 37, 59950, 10, 0, 0},
       "37",
       "59925"},
      {"a channel above the highest",
       {1, 150, 40000, 0, 0, 0},
       "UK.RGN",
       {1, 99, 85525, 0, 0, 0},
       "99",
       "85525"},
      {"a region no file has", {5, 37, 59925, 0, 0, 0}, "", {5, 37, 59925, 0, 0, 0}, "37", "59925"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // The UK table is the one in memory.
    p.tuneDevice(1, 23, 48725, 0);
    if (p.tunerRow()) p.pick(s::kRegion, "UK.RGN");
    p.tuneDevice(c.device.region, c.device.channel, c.device.frequency, c.device.fineTune);
    p.mark();
    p.f.onThread([&] { WinPostMsg(p.page(), nb::UM_SHOW_TUNER, 0, 0); });
    p.f.settle();
    const std::vector<TunerSet> sets = p.tunerSets();
    if (!p.tunerRow()) {
      // VANTA$ has no tuner: it refuses every tuner request, and the page
      // shows the zeros the library gives for a refused read. Its own text
      // sets retune on the way (channel 0 shows the table's first
      // frequency); the last request is the refresh's.
      ASSERT_FALSE(sets.empty());
      EXPECT_EQ(sets.back(), (TunerSet{0, 0, 0, 0, 0, 0}));
      for (const Record& r : p.f.boardIoctls()) {
        if (privateWord(r) == VCA_ESC_SET_TUNER || privateWord(r) == VCA_ESC_GET_TUNER) {
          EXPECT_EQ(r.status, 0x8104) << std::hex << privateWord(r);
        }
      }
      EXPECT_EQ(p.text(s::kChannel), "0");
      EXPECT_EQ(p.text(s::kFrequency), "17525");
      EXPECT_EQ(p.text(s::kRegion), "FR.RGN");
      for (uint32_t id : kTunerControls) EXPECT_FALSE(p.enabled(id)) << id;
      return;
    }
    ASSERT_FALSE(sets.empty());
    EXPECT_EQ(sets.back(), c.last);
    EXPECT_EQ(p.text(s::kRegion), c.region);
    EXPECT_EQ(p.text(s::kChannel), c.channel);
    EXPECT_EQ(p.text(s::kFrequency), c.frequency);
    EXPECT_EQ(nbtest::armOf(p.f, nb::kSource, s::kFineTune), LONG(c.last.fineTune));
    EXPECT_EQ(p.text(s::kInput), "TV Tuner");
    if (!p.corvo()) {
      EXPECT_EQ(p.f.m().board()->tuner().state().divider,
                Source::divider(c.last.frequency, c.last.fineTune));
    }
  }
}

TEST_P(SourcePage, AChangeThenAPageTurnWritesTheInitialisationFileOnce) {
  Source p(GetParam());
  auto writes = [&] { return p.f.m().faults().calls("kernel.DosMove"); };
  auto loseFocus = [&] {
    p.f.send(p.page(), WM_SETFOCUS, MPFROMHWND(p.page()), MPFROMSHORT(FALSE));
    p.f.settle();
  };
  loseFocus();  // the file holds what the device has
  const uint32_t before = writes();
  loseFocus();  // nothing changed since
  EXPECT_EQ(writes(), before);
  p.pick(s::kFormat, "SECAM");
  p.f.turnTo(nb::kAlign);
  EXPECT_EQ(writes(), before + 1);
  const char* word = std::string(GetParam()) == "VANTANB"   ? "vanta"
                     : std::string(GetParam()) == "SOLSTNB" ? "solst"
                                                            : "corvo";
  const std::string ini = p.f.file(p.f.mmbase() + "\\" + word + " 1.INI");
  EXPECT_NE(ini.find("INPUTFORMAT=2\n"), std::string::npos);
  // The page tunes with AFC off (the tuner request's last words are 0), and
  // the board that has a tuner keeps it so.
  if (std::string(GetParam()) == "SOLSTNB") {
    EXPECT_NE(ini.find("TUNERAFC=0\n"), std::string::npos);
  }
}

TEST_P(SourcePage, HelpButtonAndHelpKeyShowThePagesPanel) {
  Source p(GetParam());
  auto panels = [&] {
    std::vector<ULONG> out;
    for (const auto& h : stelo::helpInstances(p.f.m()))
      out.insert(out.end(), h.panelsShown.begin(), h.panelsShown.end());
    return out;
  };
  nbtest::clickOn(p.f, nb::kSource, s::kHelp);
  EXPECT_EQ(panels(), (std::vector<ULONG>{1100}));
  EXPECT_EQ(uint32_t(p.f.send(p.page(), WM_HELP)), 1u);
  EXPECT_EQ(panels(), (std::vector<ULONG>{1100, 1100}));
}

INSTANTIATE_TEST_SUITE_P(Builds, SourcePage, nbtest::AllBuilds(), nbtest::BuildName);

// The device on the Setup page's test card when the page is made: the page
// shows and selects the input the Setup page kept.
TEST(SourcePageCreation, TheTestCardGivesWayToTheKeptInput) {
  Source p("SOLSTNB");
  p.pick(s::kInput, "TV Tuner");
  p.f.turnTo(nb::kSetup);  // the Setup page shows the test card, keeping input 2
  uint32_t input = 0;
  p.f.onThread([&] { input = _VcaiVideoInputQuery(); });
  ASSERT_EQ(input, 4u);
  p.f.send(p.page(), WM_INITDLG, 0, 0);  // the page made again
  p.f.settle();
  for (uint32_t id : kTunerControls) EXPECT_TRUE(p.enabled(id)) << id;
  nbtest::markSent(p.f);
  p.f.turnTo(nb::kSource);
  EXPECT_EQ(p.text(s::kInput), "TV Tuner");
  ASSERT_FALSE(p.inputSets().empty());
  for (uint32_t set : p.inputSets()) EXPECT_EQ(set, 2u);
}

// No region file, then no MMBASE: a box each, and the region list stays
// empty and deaf.
TEST(SourcePageCreation, WithoutRegionFilesOrMmbaseTheRegionListStaysEmpty) {
  Source p("SOLSTNB", {.regions = false});
  ASSERT_EQ(p.f.boxes().size(), 1u);
  EXPECT_EQ(p.f.boxes()[0].text, "DosFindFirst Error");
  EXPECT_EQ(p.f.boxes()[0].title, "Error");
  EXPECT_EQ(p.f.boxes()[0].style & 0xF0u, uint32_t(MB_INFORMATION));
  EXPECT_EQ(p.items(s::kRegion), 0);

  p.pick(s::kInput, "TV Tuner");
  p.mark();
  p.clear(s::kRegion);
  p.type("UK.RGN");
  EXPECT_TRUE(p.tunerSets().empty());

  p.f.m().kernel().unsetEnv("MMBASE");
  p.f.send(p.page(), WM_INITDLG, 0, 0);  // the page made again
  p.f.settle();
  ASSERT_EQ(p.f.boxes().size(), 2u);
  EXPECT_EQ(p.f.boxes()[1].text, "Unable to scan environment.");
  EXPECT_EQ(p.f.boxes()[1].title, "Error");
  EXPECT_EQ(p.f.boxes()[1].style & 0xF0u, uint32_t(MB_CRITICAL));
  EXPECT_EQ(p.items(s::kRegion), 0);
  p.mark();
  p.clear(s::kRegion);
  p.type("FR.RGN");
  EXPECT_TRUE(p.tunerSets().empty());
}

// Tuned to a station of the broadcast, the preview shows its picture: no
// pel of the key colour is left inside the frame but its band at the edges.
TEST(SourcePagePreview, TheTunedStationShowsInThePreview) {
  Source p("SOLSTNB");
  p.pick(s::kInput, "TV Tuner");
  p.tuneDevice(1, 1, 59925, 0);
  p.pick(s::kRegion, "UK.RGN");  // channel 90, 599.25 MHz
  ASSERT_TRUE(p.f.m().board()->tuner().locked());
  auto& screen = p.f.m().service<stelo::Screen>();
  const uint32_t key = screen.paletteEntry(13);
  const stelo::Rect r = p.f.ws().screenRect(p.control(s::kPreview));
  const LONG band = 8;
  unsigned keyed = 0, pels = 0;
  for (LONG y = r.bottom + band; y < r.top - 1; y += 5)
    for (LONG x = r.left + band; x < r.right - 1; x += 5, ++pels)
      keyed += screen.pixel(int32_t(x), int32_t(y)) == key;
  EXPECT_GT(pels, 100u);
  EXPECT_EQ(keyed, 0u);
  EXPECT_EQ(screen.pixel(int32_t(r.left + 1), int32_t((r.bottom + r.top) / 2)), key);
}

// The page lays its controls out for its size (the template has them
// elsewhere): the preview in the lower left third, the slider on the right.
TEST(SourcePageLayout, ThePageLaysItsControlsOutForItsSize) {
  Source p("SOLSTNB");
  RECTL page{};
  WinQueryWindowRect(p.page(), &page);
  const LONG w = page.xRight, h = page.yTop;
  const struct {
    uint32_t id;
    std::vector<LONG> place;
  } expected[] = {
      {s::kPreview, {8, 0, w / 2, h / 3}},
      {s::kFineTune, {w - (w / 5 - 8), 0, w / 5 - 8, h - 40}},
  };
  for (const auto& e : expected) {
    SWP swp{};
    WinQueryWindowPos(p.control(e.id), &swp);
    EXPECT_EQ((std::vector<LONG>{swp.x, swp.y, swp.cx, swp.cy}), e.place) << e.id;
  }
}

}  // namespace
