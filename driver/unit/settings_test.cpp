// The settings tables and the initialisation-file reader, in each build.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/profile.h"
#include "driver/settings.h"
#include "host/kernel/kernel.h"
#include "host/machine/machine.h"

using namespace drv;

namespace {

// Exercises the two settings tables, generic and board, by name and by index, and then the file
// reader that fills them. Set-up restores the default values and turns the table names to upper
// case, which has to happen before a lookup because names are compared exactly. The settings are
// global and outlive a test, so the defaults are loaded afresh each time. Files are written to the
// simulated machine's file system and read back through the driver.
class Settings : public ::testing::Test {
 protected:
  stelo::Machine m;
  void SetUp() override {
    SetSettingsDefaults();
    UpperCaseVariableNames(VCA_VARIABLE_GENERIC);
    UpperCaseVariableNames(VCA_VARIABLE_BOARD);
  }
  uint32_t get(const char* name, VariableTable t = VCA_VARIABLE_GENERIC) {
    // Starts from a value no setting here should have, so a call that reports success without
    // storing anything is noticed.
    uint32_t v = 0xDEADBEEF;
    EXPECT_EQ(GetSettingVariable(name, &v, t), 1) << name;
    return v;
  }
  std::string nameAt(unsigned i, VariableTable t) {
    char buf[kNameBufferSize];
    // The buffer is filled with a letter, so the terminating zero has to come from the call
    // itself.
    std::memset(buf, 'x', sizeof buf);
    if (!GetSettingVariableName(buf, i, t)) return "<none>";
    return buf;
  }
  // A failed ASSERT leaves this helper but not the test that called it, whose own checks still
  // run.
  void readFile(const std::string& text) {
    ASSERT_EQ(m.kernel().files().writeFile("C:\\T.INI", text), 0u);
    ASSERT_EQ(ReadInitFile("C:\\T.INI"), 0u);
  }
};

TEST_F(Settings, GenericTableOrder) {
  const char* names[] = {
      "XPOSITION", "YPOSITION", "XOFFSET", "YOFFSET", "SCREENWIDTH", "SCREENHEIGHT", "HSCALE", "VSCALE",
      "SCALEHORIZ", "SCALEVERT", "ZOOMHORIZ", "ZOOMVERT", "VZOOMFACTOR", "VZOOMTEARPOINT", "NUMCOLOURS",
      "FREEZESTATUS", "VIDEOINPUT", "BRIGHTNESS", "HUE", "SATURATION", "CONTRAST", "CAPTUREFORMAT",
      "CAPTUREBPP", "CAPTUREMASK", "MUTE", "VOLUMELEFT", "VOLUMERIGHT", "BASSLEFT", "BASSRIGHT",
      "TREBLELEFT", "TREBLERIGHT", "MONITOR", "COLOURKEY", "COLOURKEYFLAG", "CHROMAKEYFLAG",
      "INPUTFORMAT", "TUNERREGION", "TUNERCHANNEL", "TUNERFREQ", "TUNERFINETUNE", "TUNERAFC",
      "TUNERPOLARIZATION", "TUNERMUTE"};
  ASSERT_EQ(VariableCount(VCA_VARIABLE_GENERIC), 43u);
  // The position is part of what is tested: callers can list variables by index, so moving an
  // entry changes what an index means.
  for (unsigned i = 0; i < 43; ++i) EXPECT_EQ(nameAt(i, VCA_VARIABLE_GENERIC), names[i]) << i;
  EXPECT_EQ(nameAt(43, VCA_VARIABLE_GENERIC), "<none>");
}

TEST_F(Settings, BoardTablePerBuild) {
  std::vector<std::string> names = {
      "CROPLEFT", "CROPTOP", "CROPRIGHT", "CROPBOTTOM", "HSYNCVGA", "VSYNCVGA", "SYNCVGAAUTO",
      "INTERLACEVGA", "CHROMAREDLOW", "CHROMAREDHIGH", "CHROMAGREENLOW", "CHROMAGREENHIGH",
      "CHROMABLUELOW", "CHROMABLUEHIGH", "CAPTUREBRIGHTNESS", "CAPTUREHUE", "CAPTURESATURATION",
      "CAPTURECONTRAST", "SUBCARRIERLO", "SUBCARRIERHI", "HDELAY", "SLAUTO", "SLREG1", "SLREG2",
      "SLDIVIDER", "SLVCOGAIN", "SLPHDETGAIN", "SLPLLN1", "QFACTOR", "QAUTO", "VERTICALINTERPOLATION",
      "CAPTUREINTERPOLATION", "UNIFORMFLAG", "FILTERSETTING", "INTERLEAVE"};
  // Where the variable exists it takes index 35 and pushes the last two names to 36 and 37, which
  // makes 38 entries instead of 37.
  if (kBoard.hasTunerType) names.push_back("TUNERTYPE");
  names.push_back("COLOURKEYFUDGE");
  names.push_back("VGACOLOUR");
  ASSERT_EQ(VariableCount(VCA_VARIABLE_BOARD), isVanta() ? 37u : 38u);
  for (unsigned i = 0; i < names.size(); ++i) EXPECT_EQ(nameAt(i, VCA_VARIABLE_BOARD), names[i]) << i;
  EXPECT_EQ(nameAt(unsigned(names.size()), VCA_VARIABLE_BOARD), "<none>");
}

TEST_F(Settings, StartUpValues) {
  struct {
    const char* name;
    uint32_t solstrand, vanta;
  } generic[] = {{"VIDEOINPUT", 2, 2},        {"SCREENWIDTH", 640, 640},   {"XOFFSET", 128, 128},
                 {"HSCALE", 138, 138},        {"VSCALE", 117, 117},        {"VZOOMTEARPOINT", 464, 512},
                 {"NUMCOLOURS", 256, 256},    {"COLOURKEY", 13, 13},       {"VOLUMELEFT", 176, 128},
                 {"VOLUMERIGHT", 176, 128},   {"TREBLERIGHT", 128, 128},   {"CAPTUREFORMAT", 0x32323459, 0x32323459},
                 {"CAPTUREBPP", 16, 16},      {"CAPTUREMASK", 2, 2},       {"MONITOR", 1, 1},
                 {"COLOURKEYFLAG", 1, 1},     {"CHROMAKEYFLAG", 0, 0},     {"TUNERREGION", 2, 0},
                 {"TUNERCHANNEL", 37, 0},     {"TUNERFREQ", 59925, 0},     {"TUNERAFC", 1, 0}};
  for (auto& g : generic) EXPECT_EQ(get(g.name), isVanta() ? g.vanta : g.solstrand) << g.name;
  struct {
    const char* name;
    uint32_t value;
  } board[] = {{"CROPRIGHT", 800},      {"CROPBOTTOM", 640},     {"VSYNCVGA", 1},
               {"CHROMAGREENLOW", 255}, {"CHROMAGREENHIGH", 15}, {"CAPTURESATURATION", 128},
               {"SLREG1", 104},         {"SLREG2", 12},          {"SLPHDETGAIN", 2},
               {"QAUTO", 1},            {"CAPTUREINTERPOLATION", 13}, {"FILTERSETTING", 3},
               {"INTERLEAVE", 2},       {"COLOURKEYFUDGE", 144}};
  for (auto& b : board) EXPECT_EQ(get(b.name, VCA_VARIABLE_BOARD), b.value) << b.name;
  uint32_t v = 0;
  // In the build without this variable the name must be unknown, not present with a dummy value.
  EXPECT_EQ(GetSettingVariable("TUNERTYPE", &v, VCA_VARIABLE_BOARD), kBoard.hasTunerType ? 1 : 0);
}

TEST_F(Settings, WidthsOfWhatMoves) {
  // 32-bit variables take all bits; a 16-bit value into a 32-bit field fills its low half.
  gSettings->VolumeLeft = 0x00120000;
  EXPECT_EQ(SetSettingVariable("VOLUMELEFT", 70000, VCA_VARIABLE_GENERIC), 1);
  // 70000 does not fit 16 bits and becomes 70000 - 65536 = 4464. The high half set beforehand
  // survives, and reading the variable back returns the low half alone.
  EXPECT_EQ(gSettings->VolumeLeft, 0x00120000u | 4464u);
  EXPECT_EQ(get("VOLUMELEFT"), 4464u);
  EXPECT_EQ(SetSettingVariable("TUNERFREQ", 0x12345678, VCA_VARIABLE_GENERIC), 1);
  EXPECT_EQ(get("TUNERFREQ"), 0x12345678u);
  // A 16-bit variable keeps the low half of what it is given: 0x12345 becomes 0x2345.
  EXPECT_EQ(SetSettingVariable("XPOSITION", 0x12345, VCA_VARIABLE_GENERIC), 1);
  EXPECT_EQ(get("XPOSITION"), 0x2345u);
  // Names compare exactly; the tables are upper case.
  EXPECT_EQ(SetSettingVariable("XPosition", 1, VCA_VARIABLE_GENERIC), 0);
  // The table is part of the lookup: a board name is not found among the generic ones.
  EXPECT_EQ(SetSettingVariable("CROPLEFT", 1, VCA_VARIABLE_GENERIC), 0);
  EXPECT_EQ(SetSettingVariable("CROPLEFT", 1, VCA_VARIABLE_BOARD), 1);
}

TEST_F(Settings, RequestNamesAreComparedWithinTheirBuffer) {
  // A 40-byte name with no terminator matches nothing and reads nothing past it.
  char* name = new char[kNameBufferSize];
  std::memset(name, 'X', kNameBufferSize);
  uint32_t v = 0;
  EXPECT_EQ(GetSettingVariable(name, &v, VCA_VARIABLE_GENERIC), 0);
  // Four bytes include the terminator, so the name ends there although the rest of the buffer
  // still holds X.
  std::memcpy(name, "HUE", 4);
  EXPECT_EQ(GetSettingVariable(name, &v, VCA_VARIABLE_GENERIC), 1);
  EXPECT_EQ(v, 128u);
  delete[] name;
}

TEST_F(Settings, InitFileLines) {
  // Each line tries one rule of the reader. Keys may be in mixed case, unlike names passed to the
  // lookup, and section headings, comments, blank lines and unknown keys are passed over without
  // ending the read.
  readFile(
      "[Settings]\n"
      "TUNERFREQ=85525\n"
      "VolumeLeft=70000\n"
      "XPosition = 5\n"
      "YPosition=7 ;left\n"
      "SLReg1=99\n"
      "xoffset=-3\n"
      "HUE=1=2\r\n"
      "; comment\n"
      "\n"
      "CropLeft=44\n"
      "NoSuchKey=5\n"
      "Contrast=9");
  EXPECT_EQ(get("TUNERFREQ"), 85525u);
  EXPECT_EQ(get("VOLUMELEFT"), 4464u);
  // The spaces around the equals sign keep the line from taking effect, so the default 0 stays.
  EXPECT_EQ(get("XPOSITION"), 0u);
  EXPECT_EQ(get("YPOSITION"), 7u);
  EXPECT_EQ(get("SLREG1", VCA_VARIABLE_BOARD), 104u);  // digits end the key: SLREG matches nothing
  EXPECT_EQ(get("XOFFSET"), 3u);                        // the minus sign is passed over
  // The number ends at the first character that is not a digit, here the second equals sign.
  EXPECT_EQ(get("HUE"), 1u);
  EXPECT_EQ(get("CROPLEFT", VCA_VARIABLE_BOARD), 44u);
  EXPECT_EQ(get("CONTRAST"), 128u);                     // a last line with no line end is lost
}

TEST_F(Settings, OverLongLinesAndKeysStayInTheirBuffers) {
  std::string longKey(80, 'A');
  std::string longLine = "BRIGHTNESS=" + std::string(400, '7');
  // The line is far longer than the line buffer, but its value stands at the front and survives
  // the cut.
  std::string commentLine = "SATURATION=42;" + std::string(500, 'z');
  readFile(longKey + "=5\n" + longLine + "\n" + commentLine + "\nHUE=3\n");
  // The over-long line keeps its first 299 characters: its value wraps as an
  // unsigned 32-bit number and lands in the low 16 bits.
  uint32_t wrapped = 0;
  // The key and equals sign take 11 of the 299 characters, which leaves 288 sevens. Unsigned
  // arithmetic wraps modulo 2 to the power 32, so this loop gives a defined result to compare
  // with.
  for (int i = 0; i < 299 - 11; ++i) wrapped = wrapped * 10 + 7;
  EXPECT_EQ(get("BRIGHTNESS"), wrapped & 0xFFFF);
  EXPECT_EQ(get("SATURATION"), 42u);
  // Had the tail of a long line been taken as a new line, or too much been skipped, this last key
  // would be lost.
  EXPECT_EQ(get("HUE"), 3u);  // reading went on at the right place
}

TEST_F(Settings, MissingAndReadOnlyFiles) {
  EXPECT_NE(ReadInitFile("C:\\NONE.INI"), 0u);
  // A file that cannot be opened gives an error and leaves the settings at their defaults.
  EXPECT_EQ(get("XPOSITION"), 0u);
  ASSERT_EQ(m.kernel().files().writeFile("C:\\RO.INI", "XPOSITION=9\n"), 0u);
  stelo::FileSystem::Resolved r;
  ASSERT_EQ(m.kernel().files().resolve("C:\\RO.INI", r), 0u);
  // Removing write permission on the host file proves that the reader asks for read access alone.
  // The lower-case path in the next call must find the same file.
  std::filesystem::permissions(r.host, std::filesystem::perms::owner_read);
  EXPECT_EQ(ReadInitFile("c:\\ro.ini"), 0u);
  EXPECT_EQ(get("XPOSITION"), 9u);
}

}  // namespace
