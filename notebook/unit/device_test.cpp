// Device lookup through the machine's multimedia configuration.
#include "host/mm/mciconfig.h"
#include "notebook/unit/fixture.h"

using namespace nbtest;

namespace {

// One process run of device lookups. The lookups before the last one serve to leave claims behind;
// their own results are overwritten and not compared.
struct LookupCase {
  const char* name;
  std::vector<stelo::MciInstalledDevice> table;
  std::vector<const char*> lookups;  // made in order in one process
  uint32_t vantanb, solstnb, corvonb;  // result of the last lookup per build
  bool tv0;
};

// Picks the column of the running build, since one table serves all three. The columns differ in
// the SOLST row alone: 2 for Solstnb, 0 for the others.
uint32_t expected(const LookupCase& c) {
  switch (nb::kBoard.build) {
    case nb::Build::Vantanb: return c.vantanb;
    case nb::Build::Solstnb: return c.solstnb;
    default: return c.corvonb;
  }
}

TEST(FindCaptureDevice, NamesTable) {
  const std::vector<stelo::MciInstalledDevice> solst2 = {{"Digitalvideo02", "ZANDIGVIDSOL", "SOLST 2$"}};
  // Two logical devices bound to one driver name. The first lookup claims that name and gives 1,
  // so the second, for Digitalvideo03, finds it taken and gives 0.
  const std::vector<stelo::MciInstalledDevice> own = {
      {"Digitalvideo02", "ZANDIGVIDVNT", std::string(nb::kBoard.word) + " 1$"},
      {"Digitalvideo03", "ZANDIGVIDDLN", std::string(nb::kBoard.word) + " 1$"}};
  // A driver name of the right form is not enough: with an install name that belongs to no board
  // the lookup gives 0 in every build.
  const std::vector<stelo::MciInstalledDevice> other = {{"Digitalvideo02", "OTHERVID", "VANTA 1$"}};
  const std::vector<stelo::MciInstalledDevice> nine = {
      {"Digitalvideo02", "ZANDIGVIDCRV", std::string(nb::kBoard.word) + " 1$x"}};
  const LookupCase cases[] = {
      {"TV0 form gives the digit", {}, {"TV03"}, 3, 3, 3, true},
      {"lower-case tv", {}, {"tv03"}, 0, 0, 0, false},
      {"TV without the zero", {}, {"TV3"}, 0, 0, 0, false},
      {"lower-case digitalvideo", solst2, {"digitalvideo02"}, 0, 0, 0, false},
      {"SOLST driver, device 2", solst2, {"Digitalvideo02"}, 0, 2, 0, false},
      {"own board once", own, {"Digitalvideo02"}, 1, 1, 1, false},
      {"the same driver bound twice", own, {"Digitalvideo02", "Digitalvideo03"}, 0, 0, 0, false},
      {"install name of no board", other, {"Digitalvideo02"}, 0, 0, 0, false},
      {"nine-character driver name", nine, {"Digitalvideo02"}, 0, 0, 0, false},
      {"not configured", {}, {"Digitalvideo05"}, 0, 0, 0, false},
  };
  for (const LookupCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new fixture per case clears the claimed list and the TV0 flag, which are process-wide;
    // without it the claim of one case would refuse a later case that uses the same driver name.
    Notebook n;
    for (auto& d : c.table) stelo::mciInstallDevice(n.m, d);
    // No row expects 99, so a case whose lookup list was left empty would fail.
    uint32_t got = 99;
    char pdd[20];
    for (const char* name : c.lookups) got = nb::FindCaptureDevice(name, pdd, &n.inst);
    EXPECT_EQ(got, expected(c));
    EXPECT_EQ(nb::gTv0Flag, c.tv0 ? 1u : 0u);
    EXPECT_TRUE(n.boxes().empty());  // refusals are silent
    // The refused name still reaches the caller's buffer, so a filled buffer does not mean a
    // device was found; the return value decides. No claim is made for it.
    if (std::string(c.name) == "nine-character driver name") {
      EXPECT_EQ(nb::gClaimed.count, 0);
      EXPECT_STREQ(pdd, (std::string(nb::kBoard.word) + " 1$x").c_str());
    }
  }
}

TEST(FindCaptureDevice, AFailedQueryRefusesAndTheListStaysBounded) {
  Notebook n;
  std::string word = nb::kBoard.word;
  stelo::mciInstallDevice(n.m, {"Digitalvideo02", "ZANDIGVIDSOL", word + " 1$"});
  n.m.faults().failAt("mm.mciSendCommand", 1, 0x1505);
  char pdd[20];
  EXPECT_EQ(nb::FindCaptureDevice("Digitalvideo02", pdd, &n.inst), 0u);
  n.m.faults().failAt("mm.mciSendCommand", 2, 0x1505);  // the driver query
  EXPECT_EQ(nb::FindCaptureDevice("Digitalvideo02", pdd, &n.inst), 0u);
  // Neither failure may leave a claim. A leftover row would make the third lookup look like a
  // second binding of the same driver and give 0 instead of 1.
  EXPECT_EQ(nb::gClaimed.count, 0);
  EXPECT_EQ(nb::FindCaptureDevice("Digitalvideo02", pdd, &n.inst), 1u);
  EXPECT_TRUE(n.boxes().empty());
  // Fourteen rows at most.
  for (int k = 0; k < 20; ++k) {
    std::string logical = "Digitalvideo0" + std::string(1, char('A' + k));
    std::string install = "ZANDIGVIDVNT";
    // Letters A to T give twenty different driver names, so none is turned away as a repeat and
    // each one tries to take a new row.
    std::string name = word + " " + char('A' + k) + "$";
    // Clearing the devices leaves one configured entry per pass, while the claimed list lives in
    // the process and keeps growing.
    stelo::mciClearDevices(n.m);
    stelo::mciInstallDevice(n.m, {logical, install, name});
    nb::FindCaptureDevice(logical.c_str(), pdd, &n.inst);
  }
  EXPECT_EQ(nb::gClaimed.count, nb::kClaimedRows);
  EXPECT_EQ(nb::FindCaptureDevice(nullptr, pdd, &n.inst), 0u);
}

}  // namespace
