// The Preferences page as the user works it: slider moves and clicks through
// the window system, seen in the requests the driver answered, the driver's
// values and the board's registers (the Corvo build: its request trace).
#include <gtest/gtest.h>

#include <string>

#include "host/hw/board.h"
#include "notebook/tests/page_input.h"
#include "stelo/bytes.h"

namespace {

using nbtest::PageFixture;
namespace p = nb::ids::preferences;

// The signed result turns 0xFFFFFFFF into -1 and 0xFFFFFFFE into -2, the two markers the tests
// compare with. Nothing checks the length, so the packet must hold four bytes from the offset on.
int32_t field(const std::vector<uint8_t>& packet, size_t at) {
  return int32_t(stelo::get32(packet.data() + at));
}

// The parameter is a build's name. GoogleTest constructs the class anew for each test, so no
// slider or mute state carries over, and SetUp turns to the page before the body runs. Mute and
// Default have other control ids on Corvo, so tests get them through mute() and defaults().
class Preferences : public ::testing::TestWithParam<const char*> {
 protected:
  PageFixture f{GetParam()};
  bool corvo() const { return std::string(GetParam()) == "CORVONB"; }
  void SetUp() override { f.turnTo(nb::kPreferences); }
  uint32_t mute() const { return corvo() ? p::corvo::kMute : p::kMute; }
  uint32_t defaults() const { return corvo() ? p::corvo::kDefault : p::kDefault; }
};

TEST_P(Preferences, ArmPositionsSendTheirValues) {
  struct Case {
    LONG arm;
    uint32_t value;
  };
  // A value is twice the arm's position, held to 255: arm 127 gives 254, and arm 128 gives 255
  // rather than 256.
  for (Case c : {Case{128, 255}, Case{127, 254}, Case{0, 0}}) {
    SCOPED_TRACE(c.arm);
    // Marked before moveSlider puts the arm one increment short, so the single request expected
    // below also shows that this placing sends none.
    f.markIoctls();
    nbtest::markSent(f);
    nbtest::moveSlider(f, nb::kPreferences, p::kBrightness, c.arm);
    auto colour = nbtest::requests(f, VCA_FN_COLOUR);
    ASSERT_EQ(colour.size(), 1u);
    // The packet's order: brightness, hue, saturation, contrast.
    EXPECT_EQ(field(colour[0].data, VCA_CB_BRIGHTNESS), int32_t(c.value));
    EXPECT_EQ(field(colour[0].data, VCA_CB_HUE), -1);
    EXPECT_EQ(field(colour[0].data, VCA_CB_SATURATION), -1);
    EXPECT_EQ(field(colour[0].data, VCA_CB_CONTRAST), -1);
    if (!corvo()) {
      EXPECT_EQ(field(colour[0].data, VCA_CB_REPLY), int32_t(c.value));  // the driver holds it
      // The subtraction wraps into a byte: 255 gives 0x7F, 254 gives 0x7E and 0 gives 0x80, which
      // is -128 when signed.
      EXPECT_EQ(f.m().board()->vp().reg(0xC8), uint8_t(c.value - 128));  // signed brightness
    }
  }
}

TEST_P(Preferences, DeviceValuesShowAtHalfTheirValue) {
  for (USHORT v : {USHORT(255), USHORT(1), USHORT(128)}) {
    SCOPED_TRACE(v);
    f.onThread([&] { _VcaiVideoSet(v, 0xFFFF, 0xFFFF, 0xFFFF); });
    // The value was set behind the page's back, so the page is told to read it again.
    f.send(f.page(nb::kPreferences), nb::UM_REFRESH);
    f.settle();
    // Integer division drops the odd half: 255 shows at 127, 1 at 0 and 128 at 64.
    EXPECT_EQ(nbtest::armOf(f, nb::kPreferences, p::kBrightness), LONG(v / 2));
  }
}

TEST_P(Preferences, MuteTogglesOnEachClick) {
  f.markIoctls();
  nbtest::markSent(f);
  nbtest::clickOn(f, nb::kPreferences, mute());
  nbtest::clickOn(f, nb::kPreferences, mute());
  auto blocks = nbtest::audioBlocks(f);
  std::vector<int32_t> mutes;
  // Blocks with -1 in the mute field ask for no change and are passed over, which leaves one entry
  // for each click, in order.
  for (auto& b : blocks)
    if (field(b, VCA_AB_MUTE) != -1) mutes.push_back(field(b, VCA_AB_MUTE));
  EXPECT_EQ(mutes, (std::vector<int32_t>{1, 0}));
}

TEST_P(Preferences, APaintOfTheTopPageUnmutesAndShowsTheBoxUnchecked) {
  nbtest::clickOn(f, nb::kPreferences, mute());
  // The box must be checked first, or finding it unchecked after the paint would prove nothing.
  EXPECT_EQ(uint32_t(f.send(f.control(nb::kPreferences, mute()), BM_QUERYCHECK)), 1u);
  f.onThread([&] { WinInvalidateRect(f.page(nb::kPreferences), nullptr, TRUE); });
  f.settle();
  EXPECT_EQ(uint32_t(f.send(f.control(nb::kPreferences, mute()), BM_QUERYCHECK)), 0u);
}

TEST_P(Preferences, DefaultRestoresEveryValueAndShowsTheDriversDefaults) {
  // Moves brightness off its default, so that the last check can tell a restored arm from one left
  // at 20.
  nbtest::moveSlider(f, nb::kPreferences, p::kBrightness, 20);
  f.markIoctls();
  nbtest::markSent(f);
  nbtest::clickOn(f, nb::kPreferences, defaults());
  // Every picture and audio value to its default, each once.
  auto colour = nbtest::sent(f, VCA_FN_COLOUR);
  unsigned pictureDefaults = 0, audioDefaults = 0;
  for (auto& r : colour) {
    unsigned n = 0;
    // -2 asks for a default. A packet must carry it in all four fields or in none, so a mixed one
    // fails.
    for (size_t at : {VCA_CB_BRIGHTNESS, VCA_CB_HUE, VCA_CB_SATURATION, VCA_CB_CONTRAST})
      n += field(r, at) == -2;
    EXPECT_TRUE(n == 0 || n == 4) << n;
    pictureDefaults += n == 4;
  }
  for (auto& b : nbtest::audioBlocks(f)) {
    // The mute field counts one and the six levels after it one each, hence 7 for a full restore.
    unsigned n = field(b, VCA_AB_MUTE) == -2;
    for (size_t k = 0; k < 6; ++k) n += field(b, VCA_AB_LEVELS + 4 * k) == -2;
    EXPECT_TRUE(n == 0 || n == 7) << n;
    audioDefaults += n == 7;
  }
  EXPECT_EQ(pictureDefaults, 1u);
  EXPECT_EQ(audioDefaults, 1u);
  // The page shows what the driver restored.
  auto replies = nbtest::requests(f, VCA_FN_COLOUR);
  ASSERT_FALSE(replies.empty());
  const int32_t brightness = field(replies.back().data, VCA_CB_REPLY);
  EXPECT_EQ(nbtest::armOf(f, nb::kPreferences, p::kBrightness), brightness / 2);
  EXPECT_NE(nbtest::armOf(f, nb::kPreferences, p::kBrightness), 20);
}

TEST_P(Preferences, ARefreshSetsNothing) {
  f.markIoctls();
  nbtest::markSent(f);
  f.send(f.page(nb::kPreferences), nb::UM_REFRESH);
  f.settle();
  auto colour = nbtest::sent(f, VCA_FN_COLOUR);
  // A refresh still has to ask for the current values, and without a packet the loop below would
  // check nothing.
  ASSERT_FALSE(colour.empty());
  for (auto& r : colour)
    for (size_t at : {VCA_CB_BRIGHTNESS, VCA_CB_HUE, VCA_CB_SATURATION, VCA_CB_CONTRAST})
      EXPECT_EQ(field(r, at), -1);
  for (auto& b : nbtest::audioBlocks(f)) {
    EXPECT_EQ(field(b, VCA_AB_MUTE), -1);
    for (size_t k = 0; k < 6; ++k) EXPECT_EQ(field(b, VCA_AB_LEVELS + 4 * k), -1);
  }
}

TEST_P(Preferences, BassAndVolumeSetBothChannels) {
  // The device holds two different bass values.
  f.onThread([&] { _VcaiAudioSet(0xFFFF, 0xFFFF, 100, 200, 0xFFFF, 0xFFFF, 0xFFFF); });
  // The page takes in 100 and 200 before the marks, so the requests of this refresh stay out of
  // the count.
  f.send(f.page(nb::kPreferences), nb::UM_REFRESH);
  f.settle();
  f.markIoctls();
  nbtest::markSent(f);
  // Remembers how many writes came before the move, so that the loop at the end counts only later
  // ones.
  const size_t audioWrites = corvo() ? 0 : f.m().board()->audio().state().writes.size();
  const uint32_t slider = corvo() ? p::corvo::kVolume : p::kBass;
  nbtest::moveSlider(f, nb::kPreferences, slider, 40);
  auto blocks = nbtest::audioBlocks(f);
  ASSERT_EQ(blocks.size(), 1u);
  // Levels are four bytes each, so index 2 reads offsets 8 and 12 past VCA_AB_LEVELS. Arm 40 gives
  // 80 in both.
  const size_t first = corvo() ? 0 : 2;  // volume left and right, or bass left and right
  EXPECT_EQ(field(blocks[0], VCA_AB_LEVELS + 4 * first), 80);
  EXPECT_EQ(field(blocks[0], VCA_AB_LEVELS + 4 * (first + 1)), 80);
  if (corvo()) {
    EXPECT_EQ(field(blocks[0], VCA_AB_LEVELS + 8), 100);  // bass as the device reported it
    EXPECT_EQ(field(blocks[0], VCA_AB_LEVELS + 12), 200);
  } else {
    // The audio processor gets one bass value.
    const stelo::AudioProcessor& audio = f.m().board()->audio();
    unsigned bassWrites = 0;
    // Both channels carry 80 in the block, yet only one write to the bass subaddress may follow.
    for (size_t k = audioWrites; k < audio.state().writes.size(); ++k)
      bassWrites += audio.state().writes[k].sub == audio.bassSub();
    EXPECT_EQ(bassWrites, 1u);
  }
}

INSTANTIATE_TEST_SUITE_P(Builds, Preferences, nbtest::AllBuilds(), nbtest::BuildName);

}  // namespace
