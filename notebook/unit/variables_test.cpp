// Driver variables and the driver initialisation file.
#include <filesystem>

#include "notebook/unit/fixture.h"

using namespace nbtest;

namespace {

std::string expectedFile(const Rows& generic, const Rows& board) {
  std::string s;
  for (auto& r : generic) s += r.first + "=" + std::to_string(r.second) + "\n";
  for (auto& r : board) s += r.first + "=" + std::to_string(r.second) + "\n";
  return s;
}

std::string iniPath(int device) {
  return std::string("C:\\MMOS2\\") + nb::kBoard.iniWord + " " + char('0' + device) + ".INI";
}

TEST(DriverVariables, ReadEnumeratesBothClassesWithOneIndex) {
  Notebook n;
  n.fake->setTable(0, GenericRows());
  n.bind();
  Rows all = GenericRows();
  for (auto& r : BoardRows()) all.push_back(r);
  for (size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(n.inst.OrigSettings[i], all[i].second) << all[i].first;
    EXPECT_EQ(n.inst.CurSettings[i], all[i].second) << all[i].first;
  }
  EXPECT_EQ(n.inst.currentInput, n.fake->input());
  EXPECT_EQ(n.inst.keptInput, n.inst.currentInput);
  EXPECT_STREQ(n.inst.iniPath, iniPath(1).c_str());
}

TEST(DriverVariables, NoFileWithoutAChangeOrBeforeTheNotebookIsReady) {
  Notebook n;
  n.bind();
  nb::SaveDriverVariables(&n.inst);
  EXPECT_EQ(n.file(iniPath(1)), "<none>");
  // Changed and changed back before the save: still nothing.
  _VcaiVarWrite("XOFFSET", 0, 140);
  _VcaiVarWrite("XOFFSET", 0, 128);
  nb::SaveDriverVariables(&n.inst);
  EXPECT_EQ(n.file(iniPath(1)), "<none>");
  _VcaiVarWrite("XOFFSET", 0, 140);
  nb::gReady = 0;
  nb::SaveDriverVariables(&n.inst);
  EXPECT_EQ(n.file(iniPath(1)), "<none>");
}

TEST(DriverVariables, OneChangeWritesTheWholeFileInTableOrder) {
  Notebook n;
  n.bind();
  _VcaiVarWrite("TUNERFREQ", 0, 4000000000u);  // all 32 bits of a class-0 value
  nb::SaveDriverVariables(&n.inst);
  Rows g = GenericRows();
  g[7].second = 4000000000u;
  EXPECT_EQ(n.file(iniPath(1)), expectedFile(g, BoardRows()));
  EXPECT_EQ(n.file(iniPath(1)).find('\r'), std::string::npos);
  EXPECT_TRUE(n.boxes().empty());
  // Saved: the next save finds nothing new and leaves the file alone.
  n.m.kernel().files().writeFile(iniPath(1), "marker");
  nb::SaveDriverVariables(&n.inst);
  EXPECT_EQ(n.file(iniPath(1)), "marker");
}

TEST(DriverVariables, DeviceTwoAndAnMmbaseEndingInSemicolon) {
  Notebook n(2, "C:\\MMOS2;");
  n.bind();
  EXPECT_STREQ(n.inst.iniName, (std::string(nb::kBoard.iniWord) + " 2.INI").c_str());
  EXPECT_STREQ(n.inst.iniPath, iniPath(2).c_str());
  _VcaiVarWrite("CROPLEFT", 1, 31);
  nb::SaveDriverVariables(&n.inst);
  EXPECT_NE(n.file(iniPath(2)), "<none>");
}

// A save that cannot write its file whole: the old file stands, the side
// file is gone, one box tells, and the next save writes every value.
struct FailedSave {
  const char* what;
  void (*fail)(Notebook& n);
  const char* box;
};

class SaveFailure : public ::testing::TestWithParam<FailedSave> {};

TEST_P(SaveFailure, KeepsTheOldFileAndTriesEveryValueAgain) {
  const FailedSave& k = GetParam();
  Notebook n;
  n.bind();
  n.m.kernel().files().writeFile(iniPath(1), "OLD=1\n");
  _VcaiVarWrite("XPOSITION", 0, 7);
  _VcaiVarWrite("YPOSITION", 0, 8);
  const std::vector<uint32_t> saved(n.inst.CurSettings, n.inst.CurSettings + nb::kSettingsSlots);
  k.fail(n);
  nb::SaveDriverVariables(&n.inst);
  stelo::FileSystem::Resolved ini;
  ASSERT_EQ(n.m.kernel().files().resolve(iniPath(1), ini), 0u);
  ASSERT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(ini.host)))
      << "the side file took the initialisation file's place";
  EXPECT_EQ(n.file(iniPath(1)), "OLD=1\n");
  EXPECT_EQ(n.file(iniPath(1) + "$"), "<none>");
  ASSERT_EQ(n.boxes().size(), 1u);
  EXPECT_EQ(n.boxes()[0].text, k.box);
  EXPECT_EQ(n.boxes()[0].title, "Error");
  EXPECT_EQ(n.boxes()[0].style, ULONG(MB_CRITICAL));
  EXPECT_EQ(std::vector<uint32_t>(n.inst.CurSettings, n.inst.CurSettings + nb::kSettingsSlots),
            saved)
      << "nothing counts as saved";
  // The next save writes the whole file.
  nb::SaveDriverVariables(&n.inst);
  Rows g = GenericRows();
  g[0].second = 7;
  g[1].second = 8;
  EXPECT_EQ(n.file(iniPath(1)), expectedFile(g, BoardRows()));
  EXPECT_EQ(n.boxes().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, SaveFailure,
    ::testing::Values(
        // Every line written, the close finds the disk full.
        FailedSave{"CloseFails",
                   [](Notebook& n) { n.m.faults().failAt("kernel.DosClose", 1, ERROR_DISK_FULL); },
                   "DosWrite Error 112"},
        // The first line fails, the others are written.
        FailedSave{"OneLineFails",
                   [](Notebook& n) { n.m.faults().failAt("kernel.DosWrite", 1, ERROR_DISK_FULL); },
                   "DosWrite Error 112"},
        FailedSave{"EveryLineFails",
                   [](Notebook& n) {
                     const auto lines = uint32_t(GenericRows().size() + BoardRows().size());
                     n.m.faults().failAt("kernel.DosWrite", 1, ERROR_WRITE_FAULT, lines);
                   },
                   "DosWrite Error 29"},
        // The side file lies on a device that never has room.
        FailedSave{"FullDisk",
                   [](Notebook& n) {
                     stelo::FileSystem::Resolved r;
                     ASSERT_EQ(n.m.kernel().files().resolve(iniPath(1) + "$", r), 0u);
                     std::filesystem::create_symlink("/dev/full", r.host);
                   },
                   "DosWrite Error 112"}),
    [](const auto& test) { return std::string(test.param.what); });

TEST(DriverVariables, OpenAndReplaceFailuresKeepTheOldFile) {
  Notebook n;
  n.bind();
  n.m.kernel().files().writeFile(iniPath(1), "OLD=1\n");
  _VcaiVarWrite("XPOSITION", 0, 7);
  n.m.faults().failAt("kernel.DosOpen", 1, ERROR_ACCESS_DENIED);
  nb::SaveDriverVariables(&n.inst);
  ASSERT_EQ(n.boxes().size(), 1u);
  EXPECT_EQ(n.boxes()[0].text, "DosOpen Error 5");
  EXPECT_EQ(n.file(iniPath(1)), "OLD=1\n");
  // The new file cannot take the old one's name: the old file stays whole,
  // no scratch file is left, and the next save tries again.
  n.m.faults().failAt("kernel.DosMove", 1, ERROR_ACCESS_DENIED);
  nb::SaveDriverVariables(&n.inst);
  EXPECT_EQ(n.file(iniPath(1)), "OLD=1\n");
  EXPECT_EQ(n.file(iniPath(1) + "$"), "<none>");
  ASSERT_EQ(n.boxes().size(), 2u);
  EXPECT_EQ(n.boxes()[1].text, "DosMove Error 5");
  nb::SaveDriverVariables(&n.inst);
  EXPECT_NE(n.file(iniPath(1)).find("XPOSITION=7\n"), std::string::npos);
}

TEST(DriverVariables, UndoAllRestoresTheDriverThenTheFile) {
  Notebook n;
  HWND align = stelo::createHostWindow(n.m, "page");
  n.inst.pages[nb::kAlign] = align;
  n.bind();
  _VcaiVarWrite("XOFFSET", 0, 200);
  _VcaiVarWrite("TUNERFREQ", 0, 1000);
  _VcaiVarWrite("VIDEOINPUT", 0, 1);
  _VcaiVarWrite("CROPLEFT", 1, 99);
  nb::SaveDriverVariables(&n.inst);
  n.fake->clear();
  nb::UndoAllSettings(&n.inst);
  for (auto& r : GenericRows()) {
    uint32_t v = 0;
    ASSERT_TRUE(n.fake->variable(0, r.first, v));
    EXPECT_EQ(v, r.second) << r.first;
  }
  uint32_t crop = 0;
  n.fake->variable(1, "CROPLEFT", crop);
  EXPECT_EQ(crop, 30u);
  EXPECT_EQ(n.inst.currentInput, 2u);
  // Reset, redraw, then the tuner with the kept values and 0, 0.
  auto q = n.fake->requests();
  ASSERT_GE(q.size(), 3u);
  auto word = [](const stelo::FakeVcaiDriver::Request& r) { return r.data.size() >= 8 ? stelo::get32(r.data.data() + 4) : 0; };
  EXPECT_EQ(word(q[q.size() - 3]), 0x45534309u);
  EXPECT_EQ(word(q[q.size() - 2]), 0x45534311u);
  EXPECT_EQ(word(q.back()), 0x4553430Du);
  EXPECT_EQ(stelo::toHex(q.back().param), "020000002500000015EA000000000000" "00000000");
  ASSERT_EQ(stelo::postedMessages(n.m).size(), 1u);
  EXPECT_EQ(stelo::postedMessages(n.m)[0].window, align);
  EXPECT_EQ(stelo::postedMessages(n.m)[0].message, ULONG(nb::UM_REFRESH));
  // The file still holds the changes until the next save.
  EXPECT_NE(n.file(iniPath(1)).find("XOFFSET=200\n"), std::string::npos);
  nb::SaveDriverVariables(&n.inst);
  EXPECT_EQ(n.file(iniPath(1)), expectedFile(GenericRows(), BoardRows()));
}

TEST(DriverVariables, MmbaseTooLongIsReportedAndTakenAsEmpty) {
  std::string longBase = "C:\\" + std::string(300, 'D');
  Notebook n(1, longBase.c_str());
  n.bind();
  // As with MMBASE unset, the path starts at the root of the current drive.
  EXPECT_EQ(std::string(n.inst.iniPath), "\\" + std::string(nb::kBoard.iniWord) + " 1.INI");
  ASSERT_EQ(n.boxes().size(), 1u);
  EXPECT_EQ(n.boxes()[0].text, "MMBASE environment variable error !");
  EXPECT_EQ(n.boxes()[0].title, "Information");
}

}  // namespace
