// The file the notebook writes, read back by the driver at start-up (option
// /F): every value comes back except the three whose names hold digits,
// which the driver's reader cannot match and which keep their defaults.
// Not built for CORVONB: no driver of this system serves the Corvo board.
#include "host/machine/scenario.h"
#include "notebook/unit/fixture.h"

using namespace nbtest;

namespace {

TEST(DriverFileRoundTrip, WrittenFileReadByTheDriver) {
  bool vanta = nb::kBoard.build == nb::Build::Vantanb;
  stelo::MachineConfig cfg;
  cfg.board = vanta ? stelo::BoardModel::Vanta : stelo::BoardModel::Solstrand;
  stelo::Machine m(cfg);
  ResetProcess();
  m.kernel().setAutoEnter(true);
  m.kernel().files().makeDirectories("C:\\MMOS2");
  m.kernel().setEnv("MMBASE", "C:\\MMOS2;");
  std::string sys = vanta ? "VANTA.SYS" : "SOLST.SYS";
  stelo::bootDriver(m, sys);
  nb::NotebookInstance inst{};
  nb::InitInstance(&inst);
  inst.deviceNumber = 1;
  inst.DevHandle = _VcaiDeviceOpen(nb::kBoard.word, 1);
  ASSERT_GE(inst.DevHandle, 0);
  nb::BuildIniPath(&inst);
  nb::ReadDriverVariables(&inst);
  nb::gReady = 1;
  char probe[40];
  ULONG v = 0;
  ASSERT_TRUE(_VcaiVarEnum(probe, 0, 0, &v));
  _VcaiVarWrite("XOFFSET", 0, 140);
  _VcaiVarWrite("TUNERFREQ", 0, 85525);
  _VcaiVarWrite("CROPLEFT", 1, 44);
  _VcaiVarWrite("SLREG1", 1, 50);
  nb::SaveDriverVariables(&inst);
  std::string bytes;
  ASSERT_EQ(m.kernel().files().readFile(inst.iniPath, bytes), 0u);
  EXPECT_EQ(bytes.rfind("XPOSITION=", 0), 0u);  // upper-case names, table order
  EXPECT_NE(bytes.find("SLREG1=50\n"), std::string::npos);

  // A second device of the same driver starts from that file.
  stelo::bootDriver(m, sys + " /N2 /F\"" + inst.iniPath + "\"");
  int16_t second = _VcaiDeviceOpen(nb::kBoard.word, 2);
  ASSERT_GE(second, 0);
  struct Row {
    std::string name;
    USHORT cls;
    ULONG first, second;
  };
  std::vector<Row> rows;
  for (USHORT cls : {USHORT(0), USHORT(1)}) {
    for (USHORT j = 0;; ++j) {
      Row r{"", cls, 0, 0};
      char name[40];
      _VcaiDeviceConnect(inst.DevHandle);
      if (!_VcaiVarEnum(name, cls, j, &r.first)) break;
      r.name = name;
      _VcaiDeviceConnect(second);
      ASSERT_TRUE(_VcaiVarEnum(name, cls, j, &r.second));
      rows.push_back(r);
    }
  }
  std::vector<std::string> differing;
  for (auto& r : rows)
    if (r.first != r.second) differing.push_back(r.name);
  // SLREG1 was changed; SLREG2 and SLPLLN1 hold their defaults on both sides.
  EXPECT_EQ(differing, std::vector<std::string>{"SLREG1"});
  _VcaiDeviceConnect(second);
  EXPECT_EQ(_VcaiVarRead("TUNERFREQ", 0, &v), 1);
  EXPECT_EQ(v, 85525u);
  EXPECT_EQ(_VcaiVarRead("SLREG1", 1, &v), 1);
  EXPECT_NE(v, 50u);  // not the file's value: the reader takes the key as "SLREG"
}

}  // namespace
