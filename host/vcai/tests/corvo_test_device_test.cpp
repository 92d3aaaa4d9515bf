// The Corvo board's test device (the recording driver's CORVO profile)
// through the interface library: what it keeps and gives back, and what
// it refuses.
#include <gtest/gtest.h>

#include <cstring>

#include "host/kernel/kernel.h"
#include "host/machine/machine.h"
#include "host/vcai/tests/fakedrv.h"
#include "platform/vcai.h"
#include "stelo/bytes.h"

using namespace stelo;

namespace {

// Each test here drives the CORVO profile through the interface library and checks what comes
// back. The fixture boots the recording driver on its own machine, opens the device as "CORVO" 1
// and connects it, so the library calls in a test body reach that driver. The members depend on
// their order: the driver handle boots on the machine and keeps a reference to it, so the machine
// must be built first. A set call is followed by the matching query, and often by a variable read,
// because the driver mirrors several settings into its variable table.
struct Corvo {
  Machine m;
  FakeVcaiDriver fake{m, "CORVO", 1, "CORVO"};
  int16_t h = -1;
  Corvo() {
    h = _VcaiDeviceOpen("CORVO", 1);
    _VcaiDeviceConnect(h);
  }
  ULONG variable(const char* name, USHORT cls) {
    ULONG v = 0xDEAD;
    // A failed read is reported with the variable's name but does not stop the test.
    EXPECT_TRUE(_VcaiVarRead(name, cls, &v)) << name;
    return v;
  }
};

TEST(CorvoTestDevice, KeepsItsVariablesAndTheRequestsThatMirrorThem) {
  Corvo c;
  ASSERT_GE(c.h, 0);
  EXPECT_EQ(c.variable("DIGITIZER", VCA_VARIABLE_BOARD), 0u);
  EXPECT_EQ(c.variable("VGASKEW", VCA_VARIABLE_BOARD), 0u);
  EXPECT_TRUE(_VcaiVarWrite("DIGITIZER", VCA_VARIABLE_BOARD, 1));
  EXPECT_TRUE(_VcaiVarWrite("VGASKEW", VCA_VARIABLE_BOARD, 7));
  EXPECT_EQ(c.variable("DIGITIZER", VCA_VARIABLE_BOARD), 1u);
  EXPECT_EQ(c.variable("VGASKEW", VCA_VARIABLE_BOARD), 7u);
  ULONG unknown = 5;
  // The driver searches only the table the class selects. DIGITIZER is in the board table alone,
  // so the same name under the generic class must fail.
  EXPECT_FALSE(_VcaiVarRead("DIGITIZER", VCA_VARIABLE_GENERIC, &unknown));

  _VcaiVideoInputSet(2);
  EXPECT_EQ(_VcaiVideoInputQuery(), 2u);
  EXPECT_EQ(c.variable("VIDEOINPUT", VCA_VARIABLE_GENERIC), 2u);
  // This read expects the starting key, so it has to come before the set below.
  EXPECT_EQ(_VcaiColourkeyGet(), 13u);
  _VcaiColourkeySet(9);
  EXPECT_EQ(_VcaiColourkeyGet(), 9u);
  EXPECT_EQ(c.variable("COLOURKEY", VCA_VARIABLE_GENERIC), 9u);
  _VcaiTunerSet(3, 21, 47125, 4, 0, 0);
  ULONG region = 0, channel = 0, frequency = 0, fine = 0;
  _VcaiTunerGet(&region, &channel, &frequency, &fine);
  EXPECT_EQ(region, 3u);
  EXPECT_EQ(channel, 21u);
  EXPECT_EQ(frequency, 47125u);
  EXPECT_EQ(fine, 4u);
  EXPECT_EQ(c.variable("TUNERFREQ", VCA_VARIABLE_GENERIC), 47125u);

  USHORT l = 0, r = 0, bl = 0, br = 0, tl = 0, tr = 0, mute = 9;
  _VcaiAudioSet(80, 70, 50, 50, 40, 40, 1);
  // 0xFFFF leaves a value as it was. Only the right level changes here, from 70 to 60, while left
  // stays 80, treble 40 and mute 1.
  _VcaiAudioSet(0xFFFF, 60, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF);
  _VcaiAudioGet(&l, &r, &bl, &br, &tl, &tr, &mute);
  EXPECT_EQ(l, 80);
  EXPECT_EQ(r, 60);
  EXPECT_EQ(tl, 40);
  EXPECT_EQ(mute, 1);

  USHORT bright = 0, contrast = 0, saturation = 0, hue = 0;
  // The arguments run brightness, contrast, saturation, hue. Contrast (0xFFFF) and saturation
  // (0xFFFE) must both read 128, so neither may reach the driver as a plain number, which it would
  // cut to 255 as it does hue 300.
  _VcaiVideoSet(200, 0xFFFF, 0xFFFE, 300);
  _VcaiVideoGet(&bright, &contrast, &saturation, &hue);
  EXPECT_EQ(bright, 200);
  EXPECT_EQ(contrast, 128);
  EXPECT_EQ(saturation, 128);
  EXPECT_EQ(hue, 255);  // the colour values stop at 255

  VcaiDeviceInfo info{};
  // The driver refuses a block whose size field is below the record size, so Size is filled in
  // before the call.
  info.Size = VCAI_DEVICE_INFO_SIZE;
  _VcaiDeviceInfoGet(&info);
  EXPECT_STREQ(info.Product, "Corvo test device");
}

TEST(CorvoTestDevice, TheGeometryWordAt0x16IsAClockSelectAndFormatSevenIsTaken) {
  Corvo c;
  VcaiConfig config{};
  _VcaiConfigGet(&config);
  EXPECT_EQ(config.ScreenWidth, 640);
  struct Case {
    USHORT format, clock;
    bool taken;
  } cases[] = {{7, 3, true}, {8, 0, false}, {0, 4, false}, {5, 0, true}};
  for (const Case& k : cases) {
    // Read afresh in each round because a taken case changes the record: after 7/3 is taken, the
    // two refused rounds must both still find 7/3.
    VcaiConfig before{};
    _VcaiConfigGet(&before);
    VcaiConfig set = before;
    set.InputFormat = k.format;
    set.SLDivider = k.clock;  // the Corvo reads this word as its video clock
    _VcaiConfigSet(&set);
    VcaiConfig after{};
    _VcaiConfigGet(&after);
    const VcaiConfig& expect = k.taken ? set : before;
    EXPECT_EQ(after.InputFormat, expect.InputFormat) << k.format << " " << k.clock;
    EXPECT_EQ(after.SLDivider, expect.SLDivider) << k.format << " " << k.clock;
    if (k.taken) {
      EXPECT_EQ(c.variable("INPUTFORMAT", VCA_VARIABLE_GENERIC), k.format);
    }
  }
}

TEST(CorvoTestDevice, ACaptureWritesColourBarsOfTheSizeAsked) {
  Corvo c;
  PVOID buffer = nullptr;
  const USHORT w = 16, h = 4, size = w * h * 2;
  ASSERT_EQ(DosAllocMem(&buffer, size, PAG_COMMIT | PAG_READ | PAG_WRITE), NO_ERROR);
  // The fill differs from the values checked below (235, 128 and 16), so a capture that wrote
  // nothing fails.
  std::memset(buffer, 0xAA, size);
  _VcaiImageScaleGet(size, ULONG(uintptr_t(buffer)), 0, 0, 0, 0, 0, 0, w, h);
  const uint8_t* p = static_cast<const uint8_t*>(buffer);
  // White at the left, black at the right, on every row.
  for (int row = 0; row < h; ++row) {
    const uint8_t* r = p + row * w * 2;
    EXPECT_EQ(r[0], 235);
    EXPECT_EQ(r[1], 128);
    // The last pixel pair starts at x = 14, and 14 * 8 / 16 picks bar 7, black, whose luma is 16.
    // Pixels take two bytes, so its offset in the row is 28.
    EXPECT_EQ(r[(w - 2) * 2], 16);
  }
  DosFreeMem(buffer);
}

}  // namespace
