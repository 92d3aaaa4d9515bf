// The audio processor: model detection through the loop-back, the level
// scaling, the switch and the audio block, observed on the bus device.
#include "driver/unit/chip_fixture.h"

#include "stelo/bytes.h"

using namespace drv;
using chiptest::Chip;

namespace {

class Audio : public Chip {
 protected:
  // Flattens the device's write log to sub-address and value pairs in bus order, so that one
  // comparison checks the values, their order and the absence of extra writes.
  std::vector<std::pair<int, int>> writes() {
    std::vector<std::pair<int, int>> out;
    for (const auto& w : board().audio().state().writes) out.push_back({w.sub, w.value});
    return out;
  }
};

class AudioModels : public Audio, public ::testing::WithParamInterface<AudioModel> {};

// The fitted model is the test parameter, cast because the simulated board has its own
// enumeration. Detection must name that model and leave the board register equal to the driver's
// image of it.
TEST_P(AudioModels, Detection) {
  board().setAudioModel(stelo::AudioModel(GetParam()));
  EXPECT_EQ(DetectAudioProcessor(), GetParam());
  // The image was written back unchanged at the end.
  EXPECT_EQ(board().reg2(), gBoard.SLReg2);
}
INSTANTIATE_TEST_SUITE_P(Fitted, AudioModels, ::testing::Values(AUDIO_MODEL_6300, AUDIO_MODEL_6320),
                         [](const auto& test) { return "Model" + std::to_string(test.param); });

// This test builds its own machine instead of using the fixture, so it sets the port base, the
// presence flag and the settings itself before the driver code runs. The flag is 1 although no
// board is fitted.
TEST(AudioNoBoard, AnAbsentBoardReadsAsTheSixThreeHundred) {
  stelo::MachineConfig c;
  c.board = stelo::BoardModel::None;
  stelo::Machine m{c};
  gPortBase = 0x500;
  gHardwarePresent = 1;
  SetSettingsDefaults();
  EXPECT_EQ(DetectAudioProcessor(), AUDIO_MODEL_6300);
}

// Volumes scale by 63/256 and tones by 15/256, rounded down: 176 * 63 / 256 gives 43 and 128 * 15
// / 256 gives 7. Full scale, 255, therefore reaches 62 and 14, not 63 and 15.
TEST_F(Audio, LevelScaling) {
  board().setAudioModel(stelo::AudioModel::M6300);
  SetVolumeLeft(176);
  SetVolumeLeft(255);
  SetVolumeRight(128);
  SetBass(128);
  SetTreble(255);
  EXPECT_EQ(writes(), (std::vector<std::pair<int, int>>{{0, 43}, {0, 62}, {1, 31}, {2, 7}, {3, 14}}));
}

TEST_F(Audio, SixThreeTwentyPutsBothVolumesOnOneSubAddress) {
  board().setAudioModel(stelo::AudioModel::M6320);
  // Unequal levels show which write came last: left 255 becomes 62, right 128 becomes 31.
  SetVolume(255, 128);
  EXPECT_EQ(writes(), (std::vector<std::pair<int, int>>{{0, 62}, {0, 31}}));
  EXPECT_EQ(board().audio().reg(0), 31);  // the right volume wins
}

// One input and mute setting with the single bus write expected for it. The switch sits at
// sub-address 5 on one model and 7 on the other, and the same input has different codes on each.
struct SwitchCase {
  AudioModel model;
  uint16_t input;
  uint32_t mute;
  int sub, value;
};
class AudioSwitch : public Audio, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(AudioSwitch, SourceAndMute) {
  const SwitchCase& c = GetParam();
  board().setAudioModel(stelo::AudioModel(c.model));
  // The input is read from the settings, so it must be in place before the switch call; only the
  // mute state is passed as an argument.
  gSettings->VideoInput = c.input;
  SetAudioSwitch(c.mute);
  EXPECT_EQ(writes(), (std::vector<std::pair<int, int>>{{c.sub, c.value}}));
}
INSTANTIATE_TEST_SUITE_P(Inputs, AudioSwitch,
                         ::testing::Values(SwitchCase{AUDIO_MODEL_6300, 2, 1, 5, 0x84},
                                           SwitchCase{AUDIO_MODEL_6300, 0, 0, 5, 0x01},
                                           SwitchCase{AUDIO_MODEL_6300, 3, 0, 5, 0x00},
                                           SwitchCase{AUDIO_MODEL_6320, 0, 0, 7, 0x07},
                                           SwitchCase{AUDIO_MODEL_6320, 2, 1, 7, 0x80}),
                         [](const auto& test) {
                           // The name is built from model, input and mute because the test
                           // framework needs unique names; two rows equal in all three would
                           // clash.
                           return "Model" + std::to_string(test.param.model) + "Input" +
                                  std::to_string(test.param.input) +
                                  (test.param.mute ? "Muted" : "");
                         });

TEST_F(Audio, BlockKeepsDefaultsAndSetsAndSendsTheLargerOfEachPair) {
  board().setAudioModel(stelo::AudioModel::M6300);
  uint8_t block[VCA_AUDIO_BLOCK_SIZE] = {};
  auto put = [&](unsigned off, uint32_t v) { stelo::put32(block + off, v); };
  auto get = [&](unsigned off) { return stelo::get32(block + off); };

  // All -1: nothing changes, the current values come back.
  for (unsigned off = 8; off < 40; off += 4) put(off, 0xFFFFFFFF);
  // A value unlike the default shows that -1 returns the current setting and not the default.
  gSettings->VolumeLeft = 100;
  HandleAudioBlock(block);
  EXPECT_EQ(get(16), 100u);
  EXPECT_EQ(get(20), kBoard.volumeDefault);
  EXPECT_EQ(gSettings->VolumeLeft, 100u);

  // -2 takes the default, a value sets the low word, mute takes bit 0.
  board().audio().reset();
  // Only bit 0 of the 3 counts, so mute reads back as 1.
  put(8, 3);
  put(16, 0xFFFFFFFE);
  // The high word is dropped: 0x00010040 is stored as 0x40.
  put(20, 0x00010040);
  // The larger value of each tone pair is sent, whichever half holds it: 200 of 50 and 200, then
  // 255 of 255 and 10.
  put(24, 50);
  put(28, 200);
  put(32, 255);
  put(36, 10);
  HandleAudioBlock(block);
  EXPECT_EQ(gSettings->Mute, 1u);
  EXPECT_EQ(get(8), 1u);
  EXPECT_EQ(get(16), kBoard.volumeDefault);
  EXPECT_EQ(gSettings->VolumeRight, 0x40u);
  gSettings->VideoInput = 2;
  // Computed from the build's default volume, since that differs between builds.
  uint8_t vl = uint8_t((kBoard.volumeDefault * 63) >> 8);
  EXPECT_EQ(writes(), (std::vector<std::pair<int, int>>{
                          {5, 0x84}, {0, vl}, {1, (0x40 * 63) >> 8}, {2, (200 * 15) >> 8}, {3, 14}}));
}

TEST_F(Audio, DefaultsPerBuild) {
  uint16_t volume, bass, treble, mute;
  DefaultAudioValues(&volume, &bass, &treble, &mute);
  EXPECT_EQ(volume, isVanta() ? 128 : 176);
  EXPECT_EQ(bass, 128);
  EXPECT_EQ(treble, 128);
  EXPECT_EQ(mute, 0);
}

}  // namespace
