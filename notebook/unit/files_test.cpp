// The display-profile and region-file parsers over files under MMBASE.
#include "notebook/unit/fixture.h"

using namespace nbtest;

namespace {

// The parser is given the bare file name and finds it through MMBASE, which the fixture sets to
// C:\MMOS2, so the test files must be written there.
std::string proPath() { return std::string("C:\\MMOS2\\") + nb::kBoard.profileFile; }
// A header is a version line, a free line, the number of columns, then one line per column with
// its name and class. The class is the driver table the variable lives in: 1 for the first two
// columns, 0 for XOFFSET. The first line ends in CR LF and the rest in LF, so both endings are
// read.
const std::string kHeader = "; Version 2\r\n; display profiles\n; 3\n; SLDIVIDER,1\n; SLVCOGAIN,1\n; XOFFSET,0\n";

// The result is 1 where the header is accepted and 0 where it is refused; how many profiles were
// kept is checked apart, through the list of names.
struct ProfileCase {
  const char* name;
  std::string file;
  int result;
  std::vector<std::string> names;          // kept profiles in order
  std::vector<uint32_t> firstNumbers;      // numbers of the first kept profile
};

// A record is kept when its first three numbers equal the display's width, height and colours, so
// "other" with 65536 colours is dropped. Numbers are plain digit runs: -5 is read as 5. A line
// without quotes is skipped, but a quoted name without numbers ends the reading, and "b" after it
// is lost.
TEST(DisplayProfiles, ParserTable) {
  // The machine's display: 1024 x 768, 256 colours.
  const ProfileCase cases[] = {
      {"matching and not matching records", kHeader +
           "\"1024x768x256 default\" 1024 768 256 1344 0 128\n\"other\" 1024 768 65536 1 2 3\n",
       1, {"1024x768x256 default"}, {1024, 768, 256, 1344, 0, 128}},
      {"no blank before Version", ";Version 2\n; x\n; 1\n; A,0\n\"p\" 1024 768 256 1\n", 0, {}, {}},
      {"version only compared over ten characters", "; Version 2.5 extra\n; x\n; 1\n; A,0\n\"p\" 1024 768 256 1\n", 1,
       {"p"}, {1024, 768, 256, 1}},
      {"count 0", "; Version 2\n; x\n; 0\n\"p\" 1024 768 256\n", 0, {}, {}},
      {"header ends early", "; Version 2\n; x\n; 3\n; A,0\n", 0, {}, {}},
      {"commas, tabs and signs separate", kHeader + "\"p\" 1024,768\t256 -5;7\r\n", 1, {"p"}, {1024, 768, 256, 5, 7}},
      {"comments between records", kHeader + "comment without quotes\n\"a\" 1024 768 256 1\nmore\n\"b\" 1024 768 256 2\n", 1,
       {"a", "b"}, {1024, 768, 256, 1}},
      {"a record without numbers ends reading", kHeader + "\"a\" 1024 768 256 1\n\"stop\" none\n\"b\" 1024 768 256 2\n", 1,
       {"a"}, {1024, 768, 256, 1}},
      {"a name over 79 characters is cut", kHeader + "\"" + std::string(100, 'N') + "\" 1024 768 256 1\n", 1,
       {std::string(79, 'N')}, {1024, 768, 256, 1}},
      {"a line over 119 characters is cut", kHeader + "\"p\" 1024 768 256" + std::string(110, ' ') + "77 88\n", 1,
       {"p"}, {1024, 768, 256}},
      {"at most 32 numbers", kHeader + "\"p\" 1024 768 256" + [] {
         // The line has 16 + 80 = 96 characters, so it is read whole, and the limit of 32 numbers
         // is what drops the last 11 of its 43.
         std::string s;
         for (int i = 0; i < 40; ++i) s += " 1";
         return s;
       }() + "\n",
       1, {"p"}, std::vector<uint32_t>{1024, 768, 256, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                       1, 1, 1, 1, 1, 1, 1, 1}},
  };
  for (const ProfileCase& c : cases) {
    SCOPED_TRACE(c.name);
    Notebook n;
    n.m.kernel().files().writeFile(proPath(), c.file);
    EXPECT_EQ(nb::ReadDisplayProfiles(&n.inst, nb::kBoard.profileFile), c.result);
    // An assertion, because the loop below reads as many profile slots as names are expected; with
    // fewer kept it would compare unused slots.
    ASSERT_EQ(n.inst.profileCount, c.names.size());
    for (size_t k = 0; k < c.names.size(); ++k) EXPECT_EQ(std::string(n.inst.profiles[k].name), c.names[k]);
    if (!c.names.empty()) {
      const auto& p = n.inst.profiles[0];
      // Building the vector from the used part of the array checks the count and the values
      // together.
      EXPECT_EQ(std::vector<uint32_t>(p.numbers, p.numbers + p.numberCount), c.firstNumbers);
    }
    // Malformed contents are refused without a message box; a box appears when the file cannot be
    // opened.
    EXPECT_TRUE(n.boxes().empty());
  }
}

TEST(DisplayProfiles, ColumnsAndProfilesStayInsideTheirArrays) {
  Notebook n;
  // The header announces 40 columns and the file holds 140 matching profiles, both more than the
  // arrays take. The surplus is dropped and the result is still 1.
  std::string f = "; Version 2\n; x\n; 40\n";
  for (int c = 0; c < 40; ++c) f += "; COL" + std::to_string(c) + "," + std::to_string(c % 2) + "\n";
  for (int k = 0; k < 140; ++k) f += "\"p" + std::to_string(k) + "\" 1024 768 256 5 6\n";
  n.m.kernel().files().writeFile(proPath(), f);
  EXPECT_EQ(nb::ReadDisplayProfiles(&n.inst, nb::kBoard.profileFile), 1);
  EXPECT_EQ(n.inst.columnCount, nb::kColumnSlots);
  EXPECT_STREQ(n.inst.columns[31].name, "COL31");
  // Classes alternate 0 and 1, so column 31 must carry 31 % 2 = 1. A wrong value would mean that a
  // name and a class from different lines were paired.
  EXPECT_EQ(n.inst.columns[31].cls, 1);
  EXPECT_EQ(n.inst.profileCount, nb::kProfileSlots);
  EXPECT_STREQ(n.inst.profiles[127].name, "p127");
}

TEST(DisplayProfiles, ApplyingWritesOnlyTheNumbersTheRecordHas) {
  Notebook n;
  // Numbers after the first three belong to the columns in order: 9 goes to SLDIVIDER and 8 to
  // SLVCOGAIN, and XOFFSET is left without one.
  n.m.kernel().files().writeFile(proPath(), kHeader + "\"short\" 1024 768 256 9 8\n");
  ASSERT_EQ(nb::ReadDisplayProfiles(&n.inst, nb::kBoard.profileFile), 1);
  n.fake->setTable(1, {{"SLDIVIDER", 0}, {"SLVCOGAIN", 0}});
  n.fake->setTable(0, {{"XOFFSET", 128}});
  // Opening the device and filling the tables come first; emptying the record here makes the count
  // at the end cover the applying alone.
  n.fake->clear();
  nb::ApplyDisplayProfile(&n.inst, 0);
  uint32_t a = 0, b = 0, x = 0;
  n.fake->variable(1, "SLDIVIDER", a);
  n.fake->variable(1, "SLVCOGAIN", b);
  n.fake->variable(0, "XOFFSET", x);
  EXPECT_EQ(a, 9u);
  EXPECT_EQ(b, 8u);
  EXPECT_EQ(x, 128u);  // the third column has no number
  // One request for each number in the record. A third would mean that XOFFSET was written, even
  // if with its old value.
  EXPECT_EQ(n.fake->requests().size(), 2u);
}

TEST(DisplayProfiles, MissingFileIsReported) {
  Notebook n;
  EXPECT_EQ(nb::ReadDisplayProfiles(&n.inst, nb::kBoard.profileFile), 0);
  // Stops the test when no box was shown, as the next lines index the first one. Error 2 is the
  // system's code for a file that was not found.
  ASSERT_EQ(n.boxes().size(), 1u);
  EXPECT_EQ(n.boxes()[0].text, "DosOpen Error 2");
  EXPECT_EQ(n.boxes()[0].title, "Error");
}

// The first two values of a region file are the default and the highest channel. The count and the
// slots cover just the values after them.
struct RegionCase {
  const char* name;
  std::string file;
  uint32_t defaultChannel, highest, count;
  std::vector<uint32_t> slots;
};

TEST(RegionFile, ReaderTable) {
  // Digit runs are values and other characters end them, so the digits in "ch0=100" give 0 and
  // 100. A minus ends a run and starts a new value without a sign: 12-5 stores 12 and 5. The
  // fifteen-digit run is held to 4294967295 and stays one value, as the 7 after it lands in the
  // second slot.
  const RegionCase cases[] = {
      {"blanks", "2 99 100 200 300", 2, 99, 3, {100, 200, 300}},
      {"a minus joins two values", "1 5 12-5", 1, 5, 2, {12, 5}},
      {"CR LF, commas and words separate", "3\r\n40\r\nch0=100,ch1=200\r\n", 3, 40, 4, {0, 100, 1, 200}},
      {"a lone minus stores 0", "1 2 - 7", 1, 2, 2, {0, 7}},
      {"a run at the end of the file is stored", "1 2 3", 1, 2, 1, {3}},
      {"ends after the first number", "12", 12, 0, 0, {}},
      {"empty", "", 0, 0, 0, {}},
      {"a digit run longer than the buffer", "1 2 123456789012345 7", 1, 2, 2, {4294967295u, 7}},
  };
  for (const RegionCase& c : cases) {
    SCOPED_TRACE(c.name);
    Notebook n;
    n.m.kernel().files().writeFile("C:\\MMOS2\\REGION\\X.RGN", c.file);
    EXPECT_EQ(nb::ReadRegionFile("C:\\MMOS2\\REGION\\X.RGN"), c.count);
    EXPECT_EQ(nb::gChannelTable.defaultChannel, c.defaultChannel);
    EXPECT_EQ(nb::gChannelTable.highestChannel, c.highest);
    for (size_t k = 0; k < c.slots.size(); ++k) EXPECT_EQ(nb::gChannelTable.frequencies[k], c.slots[k]) << k;
  }
}

// The reader overwrites as many slots as the file has values and clears none. After A fills four
// slots and B has one value, slot 0 is 11 and slot 3 still holds 40, so the returned count is what
// tells which slots belong to the last file.
TEST(RegionFile, ShorterFileKeepsTheTailAndBoundsHold) {
  Notebook n;
  n.m.kernel().files().makeDirectories("C:\\MMOS2\\REGION");
  n.m.kernel().files().writeFile("C:\\MMOS2\\REGION\\A.RGN", "1 9 10 20 30 40");
  n.m.kernel().files().writeFile("C:\\MMOS2\\REGION\\B.RGN", "2 9 11");
  EXPECT_EQ(nb::ReadRegionFile("C:\\MMOS2\\REGION\\A.RGN"), 4u);
  EXPECT_EQ(nb::ReadRegionFile("C:\\MMOS2\\REGION\\B.RGN"), 1u);
  EXPECT_EQ(nb::gChannelTable.frequencies[0], 11u);
  EXPECT_EQ(nb::gChannelTable.frequencies[3], 40u);
  // More values than slots: 256 are kept, nothing past the table is touched.
  std::string big = "1 300";
  // The values equal their slot numbers, so slot 255 must hold 255; a value that was skipped or
  // stored twice would shift it.
  for (int k = 0; k < 400; ++k) big += " " + std::to_string(k);
  n.m.kernel().files().writeFile("C:\\MMOS2\\REGION\\C.RGN", big);
  EXPECT_EQ(nb::ReadRegionFile("C:\\MMOS2\\REGION\\C.RGN"), 256u);
  EXPECT_EQ(nb::gChannelTable.frequencies[255], 255u);
  // The highest channel is stored as the file gives it, 300, though the table ends at slot 255.
  // The lookup has to check the slot bound itself and answers 0.
  EXPECT_EQ(nb::RegionChannelFrequency(nb::gChannelTable.highestChannel), 0u);  // channel 300
  EXPECT_EQ(nb::RegionChannelFrequency(255), 255u);
  EXPECT_TRUE(n.boxes().empty());
  // An open failure: one critical box, count 0, table unchanged.
  EXPECT_EQ(nb::ReadRegionFile("C:\\MMOS2\\REGION\\NONE.RGN"), 0u);
  ASSERT_EQ(n.boxes().size(), 1u);
  EXPECT_EQ(n.boxes()[0].text, "DosOpen Error 2");
  EXPECT_EQ(n.boxes()[0].style, ULONG(MB_CRITICAL));
  EXPECT_EQ(nb::gChannelTable.frequencies[255], 255u);
}

}  // namespace
