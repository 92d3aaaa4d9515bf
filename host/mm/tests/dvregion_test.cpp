// Region files (the installed plans, the listing, the reader) and the
// device table's rows for booted capture drivers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/kernel/kernel.h"
#include "host/machine/install.h"
#include "host/machine/machine.h"
#include "host/machine/scenario.h"
#include "host/mm/dvregion.h"
#include "host/mm/mciconfig.h"
#include "host/mm/regionfiles.h"
#include "platform/mci.h"

using namespace stelo;

namespace {

// Puts the text through a real file in the machine's file system, so the tests cover opening and
// parsing together. The check is an EXPECT because gtest's ASSERT macros can't be used in a
// function that returns a value; after a failed read the caller still gets a table.
RegionTable readText(Machine& m, const std::string& text) {
  m.kernel().files().writeFile("C:\\T.RGN", text);
  RegionTable t;
  EXPECT_EQ(readRegionFile("C:\\T.RGN", t), 0u);
  return t;
}

TEST(RegionFiles, TheReaderTakesRunsOfDigits) {
  Machine m;
  // The first two numbers are the default and highest channel, and the rest fill the slots from
  // channel 0. In "12-5 -" the dash ends the run 12 and 5 starts a new slot, while the lone dash
  // still counts as a slot, with value 0. The fifteen-digit run stays one slot and saturates at
  // the largest 32-bit value instead of wrapping or splitting.
  struct Case {
    const char* what;
    std::string text;
    uint32_t defaultChannel, highest;
    std::vector<uint32_t> slots;
  } cases[] = {
      {"blanks", "2 99 100 200 300", 2, 99, {100, 200, 300}},
      {"any separator", "2,99\r\n100 x 200\n300\r\n", 2, 99, {100, 200, 300}},
      {"a sign is dropped", "1 5 12-5 -", 1, 5, {12, 5, 0}},
      {"a run longer than eleven digits", "1 5 123456789012345", 1, 5, {4294967295u}},
      {"nothing but the two", "21 68", 21, 68, {}},
      {"empty", "", 0, 0, {}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    RegionTable t = readText(m, c.text);
    EXPECT_EQ(t.defaultChannel, c.defaultChannel);
    EXPECT_EQ(t.highestChannel, c.highest);
    EXPECT_EQ(t.frequencies, c.slots);
  }
  // At most 256 slots; the highest channel is bounded by the last slot.
  std::string many = "0 300";
  // Slot i holds i + 1, so a full table ends with 256 in slot 255. The stated highest channel of
  // 300 then comes back as 255, and asking for channel 256 gives 0 rather than reading past the
  // slots.
  for (int i = 0; i < 300; ++i) many += " " + std::to_string(i + 1);
  RegionTable t = readText(m, many);
  EXPECT_EQ(t.frequencies.size(), kRegionSlots);
  EXPECT_EQ(t.highChannel(), 255u);
  EXPECT_EQ(t.frequency(256), 0u);
  RegionTable missing;
  EXPECT_EQ(readRegionFile("C:\\NONE.RGN", missing), ULONG(ERROR_FILE_NOT_FOUND));
}

TEST(RegionFiles, ThePlansAsInstalled) {
  Machine m;
  ASSERT_EQ(installRegionFiles(m, "C:\\MMOS2"), 0u);
  // The base path ends in a backslash and a semicolon, and neither may leak into the directory
  // built from it.
  m.kernel().setEnv("MMBASE", "C:\\MMOS2\\;");
  EXPECT_EQ(regionDirectory(), "C:\\MMOS2\\REGION");
  EXPECT_EQ(listRegionFiles(regionDirectory()),
            (std::vector<std::string>{"AUS.RGN", "CCIR.RGN", "JAPAN.RGN", "UK.RGN", "USA.RGN"}));
  struct Plan {
    const char* name;
    uint32_t defaultChannel, low, high;
    // A frequency of 0 marks a channel the plan doesn't have, such as UK 20, just below its first
    // channel, or the gap at CCIR 13.
    std::vector<std::pair<uint32_t, uint32_t>> channels;  // channel, frequency
  } plans[] = {
      {"UK", 21, 21, 68, {{21, 47125}, {37, 59925}, {38, 60725}, {68, 84725}, {20, 0}}},
      {"CCIR",
       2,
       2,
       69,
       {{2, 4825}, {4, 6225}, {5, 17525}, {12, 22425}, {13, 0}, {21, 47125}, {69, 85525}}},
      {"USA",
       2,
       2,
       69,
       {{2, 5525},
        {4, 6725},
        {5, 7725},
        {6, 8325},
        {7, 17525},
        {13, 21125},
        {14, 47125},
        {69, 80125}}},
      {"AUS",
       2,
       0,
       69,
       {{0, 4625},
        {1, 5725},
        {3, 8625},
        {5, 10225},
        {6, 17525},
        {10, 20925},
        {12, 22325},
        {13, 0},
        {28, 52725},
        {69, 81425}}},
      {"JAPAN",
       1,
       1,
       62,
       {{1, 9125},
        {3, 10325},
        {4, 17125},
        {7, 18925},
        {8, 19325},
        {12, 21725},
        {13, 47125},
        {62, 76525}}},
  };
  for (auto& p : plans) {
    SCOPED_TRACE(p.name);
    RegionTable t;
    ASSERT_EQ(readRegionFile(regionDirectory() + "\\" + p.name + ".RGN", t), 0u);
    EXPECT_EQ(t.defaultChannel, p.defaultChannel);
    // The file states no lowest channel, so it has to come from the slots: UK starts at 21 because
    // slot 20 is 0, and AUS at 0 because slot 0 is filled.
    EXPECT_EQ(t.lowChannel(), p.low);
    EXPECT_EQ(t.highChannel(), p.high);
    // Slots are indexed by channel number from 0, so UK with highest channel 68 needs 69 of them,
    // the unused low ones included.
    EXPECT_EQ(t.frequencies.size(), p.high + 1);
    for (auto [ch, f] : p.channels) EXPECT_EQ(t.frequency(ch), f) << "channel " << ch;
    // The default channel must be one that can be tuned.
    EXPECT_NE(t.frequency(t.defaultChannel), 0u);
  }
  // Lookup ignores case and trailing blanks; a name without a description comes back as itself,
  // trimmed.
  EXPECT_EQ(regionDescription("UK      "), "United Kingdom");
  EXPECT_EQ(regionDescription("ccir"), "Western Europe");
  EXPECT_EQ(regionDescription("NZ  "), "NZ");
}

TEST(RegionFiles, TheListingIsSortedAndBounded) {
  Machine m;
  FileSystem& f = m.kernel().files();
  m.kernel().setEnv("MMBASE", "C:\\MM\\");
  f.makeDirectories("C:\\MM\\REGION\\SUB.RGN");  // a directory is no region
  for (const char* n :
       {"b.rgn", "A.RGN", "c.Rgn", "ABCDEFGHIJKLMNOPQRS.RGN", "ABCDEFGHIJKLMNOPQRST.RGN", "D.TXT"})
    f.writeFile(std::string("C:\\MM\\REGION\\") + n, "1 1 1");
  // D.TXT drops out by its extension, and the names keep the case they were written in.
  auto listing = listRegionFiles(regionDirectory());
  // Without regard to case; a name of 24 characters is not listed.
  EXPECT_EQ(listing,
            (std::vector<std::string>{"A.RGN", "ABCDEFGHIJKLMNOPQRS.RGN", "b.rgn", "c.Rgn"}));
  // The result is an index into the listing, matched without extension, case or padding, so it
  // holds only for this same listing. A region that was left out, or an empty name, gives -1.
  EXPECT_EQ(findRegion(listing, "B       "), 2);
  EXPECT_EQ(findRegion(listing, "abcdefghijklmnopqrs"), 1);
  EXPECT_EQ(findRegion(listing, "ABCDEFGHIJKLMNOPQRST"), -1);
  EXPECT_EQ(findRegion(listing, ""), -1);
  // At most 32 files.
  for (int i = 0; i < 40; ++i)
    f.writeFile("C:\\MM\\REGION\\R" + std::to_string(100 + i) + ".RGN", "1 1 1");
  // The 4 files listed before and these 40 make 44 candidates, so the limit is what cuts the list.
  EXPECT_EQ(listRegionFiles(regionDirectory()).size(), kMaxRegionFiles);
  m.kernel().unsetEnv("MMBASE");
  EXPECT_EQ(regionDirectory(), "");
  EXPECT_TRUE(listRegionFiles(regionDirectory()).empty());
}

// ---- the device table -------------------------------------------------------

TEST(DeviceTable, BootedCaptureDriversHaveRows) {
  // The logical name's number is one above the driver's: no /N gives device 1 and Digitalvideo02,
  // /N=3 gives Digitalvideo04. Number 01 is left for the system's own device.
  struct Case {
    BoardModel model;
    const char* line;
    MciInstalledDevice row;
  } cases[] = {
      {BoardModel::Solstrand, "SOLST.SYS", {"Digitalvideo02", "ZANDIGVIDSOL", "SOLST 1$"}},
      {BoardModel::Solstrand, "SOLST.SYS /N=3", {"Digitalvideo04", "ZANDIGVIDSOL", "SOLST 3$"}},
      {BoardModel::Vanta, "VANTA.SYS /N=2", {"Digitalvideo03", "ZANDIGVIDVNT", "VANTA 2$"}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.line);
    MachineConfig config;
    config.board = c.model;
    Machine m(config);
    m.kernel().setAutoEnter(true);
    EXPECT_TRUE(mciDevices(m).empty());
    ASSERT_TRUE(bootDriver(m, c.line).installed);
    auto rows = mciDevices(m);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].logicalName, c.row.logicalName);
    EXPECT_EQ(rows[0].installName, c.row.installName);
    EXPECT_EQ(rows[0].pddName, c.row.pddName);
    // An added row of the same name comes first and hides it.
    mciInstallDevice(m, {c.row.logicalName, "OTHER", "OTHER 1$"});
    // The rows are a copy, so they must be fetched again after a change to the table.
    rows = mciDevices(m);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].installName, "OTHER");
    mciClearDevices(m);
    // Clearing removes the added row only; the booted driver's row shows again.
    EXPECT_EQ(mciDevices(m).size(), 1u);
  }
  // A driver that did not install has no row.
  MachineConfig none;
  none.board = BoardModel::None;
  Machine m(none);
  m.kernel().setAutoEnter(true);
  EXPECT_FALSE(bootDriver(m, "SOLST.SYS").installed);
  EXPECT_TRUE(mciDevices(m).empty());
}

TEST(DeviceTable, TheInstallStepAddsTheSystemsOwnDevice) {
  Machine m;
  m.kernel().setAutoEnter(true);
  ASSERT_TRUE(bootDriver(m, "SOLST.SYS").installed);
  std::vector<InstallStepResult> steps;
  installSystem(m, steps);
  installSystem(m, steps);  // a second install adds nothing twice
  auto rows = mciDevices(m);
  // The board's driver was booted first, yet its row comes after the one the install added.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].logicalName, "Digitalvideo01");
  EXPECT_EQ(rows[0].pddName, "");
  EXPECT_EQ(rows[1].logicalName, "Digitalvideo02");
  bool regions = false;
  // One successful "regions" step among those reported is enough.
  for (auto& s : steps) regions = regions || (s.step == "regions" && s.ok);
  EXPECT_TRUE(regions);
  std::string uk;
  ASSERT_EQ(m.kernel().files().readFile("C:\\MMOS2\\REGION\\UK.RGN", uk), 0u);
  // The file opens with default channel 21 and highest channel 68, each ended by CR LF, which
  // makes eight characters.
  EXPECT_EQ(uk.substr(0, 8), "21\r\n68\r\n");
  // The first device opens "not ready"; the board's opens.
  char reply[16];
  EXPECT_EQ(mciSendString("open digitalvideo01 alias a1 shareable wait", reply, sizeof reply, 0, 0),
            ULONG(MCIERR_DEVICE_NOT_READY));
  EXPECT_EQ(mciSendString("open digitalvideo02 alias a2 shareable wait", reply, sizeof reply, 0, 0),
            0u);
  // This needs alias a2 from the open above. Channel 37 lies within the UK plan's 21 to 68 and has
  // a frequency there.
  EXPECT_EQ(mciSendString("settuner a2 tv channel 37 region UK wait", reply, sizeof reply, 0, 0),
            0u);
}

}  // namespace
