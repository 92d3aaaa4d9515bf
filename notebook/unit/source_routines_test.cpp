// The Source page's tables, region listing and channel choice.
#include <string>
#include <vector>

#include "notebook/unit/fixture.h"

using namespace nbtest;

namespace {

std::vector<std::string> Regions() {
  std::vector<std::string> out;
  for (unsigned k = 0; k < nb::gSource.regionCount; ++k) out.push_back(nb::gSource.regions[k]);
  return out;
}

TEST(SourceTables, EachBuildCopiesItsRowsUpToTheEmptyName) {
  nb::InputRow inputs[nb::kTableRows] = {};
  nb::FormatRow formats[nb::kTableRows] = {};
  const uint16_t n = nb::FillInputTable(inputs), f = nb::FillFormatTable(formats);
  std::vector<std::string> names;
  for (unsigned k = 0; k < n; ++k) names.push_back(inputs[k].name);
  switch (nb::kBoard.build) {
    case nb::Build::Vantanb:
      EXPECT_EQ(names, (std::vector<std::string>{"Ext 1", "Ext 2", "SVHS", "Testcard"}));
      EXPECT_EQ(f, 7u);
      break;
    case nb::Build::Solstnb:
      EXPECT_EQ(names,
                (std::vector<std::string>{"Ext 1", "Ext 2", "TV Tuner", "SVHS", "Testcard"}));
      EXPECT_EQ(inputs[2].input, 2);
      EXPECT_EQ(inputs[2].tuner, 1);
      EXPECT_EQ(f, 7u);
      break;
    case nb::Build::Corvonb:
      EXPECT_EQ(names, (std::vector<std::string>{"Ext 1", "Ext 2", "TV Tuner"}));
      EXPECT_EQ(f, 8u);
      EXPECT_STREQ(formats[7].name, "Black & White");
      break;
  }
  // Each format's number is its position.
  for (unsigned k = 0; k < f; ++k) EXPECT_EQ(formats[k].format, int16_t(k));
}

TEST(RegionListing, SortedCaseInsensitivelyAndBounded) {
  Notebook n(1, "C:\\MMOS2;");
  auto& files = n.m.kernel().files();
  files.writeFile("C:\\MMOS2\\REGION\\uk.rgn", "2 99 100");
  files.writeFile("C:\\MMOS2\\REGION\\FR.RGN", "1 9 100");
  files.writeFile("C:\\MMOS2\\REGION\\Aus.Rgn", "1 9 100");
  files.writeFile("C:\\MMOS2\\REGION\\notes.txt", "x");
  files.writeFile("C:\\MMOS2\\REGION\\ABCDEFGHIJKLMNOPQRS.RGN", "1");   // 23 characters
  files.writeFile("C:\\MMOS2\\REGION\\ABCDEFGHIJKLMNOPQRST.RGN", "1");  // 24: skipped
  ASSERT_EQ(nb::ScanRegionFiles(), nb::RegionScan::Listed);
  EXPECT_EQ(Regions(),
            (std::vector<std::string>{"ABCDEFGHIJKLMNOPQRS.RGN", "Aus.Rgn", "FR.RGN", "uk.rgn"}));
  EXPECT_STREQ(nb::gSource.regionDir, "C:\\MMOS2\\REGION\\");
  EXPECT_TRUE(n.boxes().empty());

  // At most 32 files: the first 32 of the sorted listing.
  for (int k = 0; k < 40; ++k)
    files.writeFile("C:\\MMOS2\\REGION\\R" + std::to_string(100 + k) + ".RGN", "1");
  ASSERT_EQ(nb::ScanRegionFiles(), nb::RegionScan::Listed);
  ASSERT_EQ(nb::gSource.regionCount, 32u);
  EXPECT_EQ(Regions()[3], "R100.RGN");
  EXPECT_EQ(Regions()[31], "R128.RGN");
}

TEST(RegionListing, NoEnvironmentAndNoFiles) {
  {
    Notebook n(1, nullptr);
    EXPECT_EQ(nb::ScanRegionFiles(), nb::RegionScan::NoEnvironment);
    // A directory too long for the region paths counts as no environment.
    n.m.kernel().setEnv("MMBASE", "C:\\" + std::string(250, 'D'));
    EXPECT_EQ(nb::ScanRegionFiles(), nb::RegionScan::NoEnvironment);
  }
  {
    Notebook n;
    EXPECT_EQ(nb::ScanRegionFiles(), nb::RegionScan::NoFiles);  // no REGION folder
    n.m.kernel().files().writeFile("C:\\MMOS2\\REGION\\notes.txt", "x");
    EXPECT_EQ(nb::ScanRegionFiles(), nb::RegionScan::NoFiles);
    EXPECT_EQ(nb::gSource.regionCount, 0u);
    // Only names too long for the list: no file the page can use.
    n.m.kernel().files().writeFile("C:\\MMOS2\\REGION\\ABCDEFGHIJKLMNOPQRST.RGN", "1");
    EXPECT_EQ(nb::ScanRegionFiles(), nb::RegionScan::NoFiles);
    EXPECT_EQ(nb::gSource.regionCount, 0u);
  }
}

TEST(ChannelChoice, LastSlotOfTheFrequencyOrTheDefault) {
  Notebook n;
  nb::gChannelTable.defaultChannel = 7;
  const uint32_t slots[] = {100, 200, 100, 300, 0};
  std::copy(std::begin(slots), std::end(slots), nb::gChannelTable.frequencies);
  const struct {
    uint32_t count, frequency, channel;
  } cases[] = {
      {4, 100, 2},               // the last of two slots
      {4, 200, 1}, {4, 555, 7},  // none: the default
      {2, 100, 7},               // only slot 0 among those read: the default
      {0, 100, 7},               // nothing read
      {3, 300, 7},               // slot 3 was not read from this file
  };
  for (const auto& c : cases)
    EXPECT_EQ(nb::ChannelForFrequency(c.count, c.frequency), c.channel)
        << c.count << " " << c.frequency;
  // A default channel past the table tunes its last slot.
  nb::gChannelTable.defaultChannel = 300;
  EXPECT_EQ(nb::ChannelForFrequency(4, 555), 255u);
  // A highest channel past the table counts as its last slot.
  nb::gChannelTable.highestChannel = 99;
  EXPECT_EQ(nb::HighestChannel(), 99u);
  nb::gChannelTable.highestChannel = 300;
  EXPECT_EQ(nb::HighestChannel(), 255u);
}

}  // namespace
