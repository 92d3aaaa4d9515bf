// The system information command over the machine's device table: the two
// items a settings library asks, the bytes they fill, and every refusal.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/machine/machine.h"
#include "host/mm/mciconfig.h"
#include "stelo/bytes.h"

using stelo::Machine;

namespace {

constexpr uint8_t kFill = 0xA5;  // what the caller's record holds outside the fields

struct Rig {
  Machine m;
  Rig() {
    stelo::mciInstallDevice(m, {"Digitalvideo02", "ZANDIGVIDVNT", "VANTA 1$"});
    stelo::mciInstallDevice(m, {"Digitalvideo03", "ZANDIGVIDSOL", "SOLST 2$x"});  // fills the 9-byte field
    stelo::mciInstallDevice(m, {"Digitalvideo04", "ZANDIGVIDCRV", "CORVO 1$TOO_LONG"});
  }
  // Query names: the install name for a logical name.
  ULONG queryNames(const std::string& logical, std::vector<uint8_t>& rec) {
    rec.assign(MCI_QUERY_NAMES_SIZE, kFill);
    stelo::putText(rec.data() + MCI_QN_LOGICAL_NAME, MCI_NAME_FIELD, logical);
    MCI_SYSINFO_PARMS p{};
    p.ulItem = MCI_SYSINFO_QUERY_NAMES;
    p.pSysInfoParm = rec.data();
    return mciSendCommand(0, MCI_SYSINFO, MCI_SYSINFO_ITEM, &p, 0);
  }
  // Query driver: the driver device name for an install name.
  ULONG queryDriver(const std::string& install, std::vector<uint8_t>& rec) {
    rec.assign(MCI_LOGICAL_DEVICE_SIZE, kFill);
    stelo::putText(rec.data() + MCI_LD_INSTALL_NAME, MCI_NAME_FIELD, install);
    MCI_SYSINFO_PARMS p{};
    p.ulItem = MCI_SYSINFO_QUERY_DRIVER;
    p.pSysInfoParm = rec.data();
    return mciSendCommand(0, MCI_SYSINFO, MCI_SYSINFO_ITEM, &p, 0);
  }
};

// Every byte outside [from, from + width) still holds the caller's fill.
void expectUntouchedOutside(const std::vector<uint8_t>& rec, size_t from, size_t width, size_t givenFrom,
                            size_t givenWidth) {
  for (size_t k = 0; k < rec.size(); ++k) {
    if ((k >= from && k < from + width) || (k >= givenFrom && k < givenFrom + givenWidth)) continue;
    ASSERT_EQ(rec[k], kFill) << "byte " << k;
  }
}

TEST(MciSysInfo, QueryNamesTable) {
  struct Case {
    const char* logical;
    ULONG rc;
    const char* install;  // returned when rc is 0
  } cases[] = {
      {"Digitalvideo02", MCIERR_SUCCESS, "ZANDIGVIDVNT"},
      {"DIGITALVIDEO03", MCIERR_SUCCESS, "ZANDIGVIDSOL"},  // logical names ignore case
      {"Digitalvideo09", MCIERR_DEVICE_NOT_INSTALLED, nullptr},
      {"", MCIERR_DEVICE_NOT_INSTALLED, nullptr},
  };
  Rig r;
  for (auto& c : cases) {
    SCOPED_TRACE(c.logical);
    std::vector<uint8_t> rec;
    EXPECT_EQ(r.queryNames(c.logical, rec), c.rc);
    if (c.install) {
      EXPECT_EQ(stelo::getText(rec.data() + MCI_QN_INSTALL_NAME, MCI_NAME_FIELD), c.install);
      // NUL-padded to the end of its field, nothing written past it.
      EXPECT_EQ(rec[MCI_QN_INSTALL_NAME + std::strlen(c.install)], 0);
      EXPECT_EQ(rec[size_t(MCI_QN_INSTALL_NAME) + MCI_NAME_FIELD - 1], 0);
      expectUntouchedOutside(rec, MCI_QN_INSTALL_NAME, MCI_NAME_FIELD, MCI_QN_LOGICAL_NAME, MCI_NAME_FIELD);
    } else {
      expectUntouchedOutside(rec, 0, 0, MCI_QN_LOGICAL_NAME, MCI_NAME_FIELD);
    }
  }
  EXPECT_EQ(r.m.log().of("mm").front(), "mciSendCommand SYSINFO QUERYNAMES Digitalvideo02 -> 0");
}

TEST(MciSysInfo, QueryDriverTable) {
  struct Case {
    const char* install;
    ULONG rc;
    std::string pdd;  // the field's 9 bytes, when rc is 0
  } cases[] = {
      {"ZANDIGVIDVNT", MCIERR_SUCCESS, std::string("VANTA 1$\0", 9)},
      {"ZANDIGVIDSOL", MCIERR_SUCCESS, "SOLST 2$x"},  // no room for a terminator
      {"ZANDIGVIDCRV", MCIERR_SUCCESS, "CORVO 1$T"},  // cut to the field
      {"zandigvidvnt", MCIERR_DEVICE_NOT_INSTALLED, ""},  // install names are exact
      {"ZANDIGVIDDLN", MCIERR_DEVICE_NOT_INSTALLED, ""},
  };
  Rig r;
  for (auto& c : cases) {
    SCOPED_TRACE(c.install);
    std::vector<uint8_t> rec;
    EXPECT_EQ(r.queryDriver(c.install, rec), c.rc);
    if (c.rc == MCIERR_SUCCESS) {
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec.data() + MCI_LD_PDD_NAME), MCI_PDD_NAME_FIELD),
                c.pdd);
      expectUntouchedOutside(rec, MCI_LD_PDD_NAME, MCI_PDD_NAME_FIELD, MCI_LD_INSTALL_NAME, MCI_NAME_FIELD);
    } else {
      expectUntouchedOutside(rec, 0, 0, MCI_LD_INSTALL_NAME, MCI_NAME_FIELD);
    }
  }
}

TEST(MciSysInfo, RefusalsTouchNoRecord) {
  Rig r;
  std::vector<uint8_t> rec(MCI_LOGICAL_DEVICE_SIZE, kFill);
  stelo::putText(rec.data() + MCI_LD_INSTALL_NAME, MCI_NAME_FIELD, "ZANDIGVIDVNT");
  const std::vector<uint8_t> before = rec;
  MCI_SYSINFO_PARMS good{};
  good.ulItem = MCI_SYSINFO_QUERY_DRIVER;
  good.pSysInfoParm = rec.data();
  MCI_SYSINFO_PARMS noRecord = good;
  noRecord.pSysInfoParm = nullptr;
  MCI_SYSINFO_PARMS badItem = good;
  badItem.ulItem = 0x0800;
  struct Case {
    const char* what;
    USHORT device, message;
    ULONG flags;
    MCI_SYSINFO_PARMS* parms;
    ULONG rc;
  } cases[] = {
      {"another command", 0, 0x0D, MCI_SYSINFO_ITEM, &good, MCIERR_UNRECOGNIZED_COMMAND},
      {"a device id", 1, MCI_SYSINFO, MCI_SYSINFO_ITEM, &good, MCIERR_INVALID_FLAG},
      {"no item flag", 0, MCI_SYSINFO, 0, &good, MCIERR_INVALID_FLAG},
      {"no parameters", 0, MCI_SYSINFO, MCI_SYSINFO_ITEM, nullptr, MCIERR_MISSING_PARAMETER},
      {"no item record", 0, MCI_SYSINFO, MCI_SYSINFO_ITEM, &noRecord, MCIERR_MISSING_PARAMETER},
      {"an unknown item", 0, MCI_SYSINFO, MCI_SYSINFO_ITEM, &badItem, MCIERR_INVALID_ITEM},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(mciSendCommand(c.device, c.message, c.flags, c.parms, 0), c.rc);
    EXPECT_EQ(rec, before);
  }
  EXPECT_EQ(r.m.log().count("mm", "mciSendCommand"), std::size(cases));

  // A query failed on demand answers the code and fills nothing.
  r.m.faults().failAt("mm.mciSendCommand", 1, 0x1505);
  EXPECT_EQ(mciSendCommand(0, MCI_SYSINFO, MCI_SYSINFO_ITEM, &good, 0), 0x1505u);
  EXPECT_EQ(rec, before);
  EXPECT_EQ(mciSendCommand(0, MCI_SYSINFO, MCI_SYSINFO_ITEM, &good, 0), ULONG(MCIERR_SUCCESS));
  EXPECT_NE(rec, before);

  // An empty table knows no device.
  stelo::mciClearDevices(r.m);
  EXPECT_TRUE(stelo::mciDevices(r.m).empty());
  std::vector<uint8_t> names;
  EXPECT_EQ(r.queryNames("Digitalvideo02", names), ULONG(MCIERR_DEVICE_NOT_INSTALLED));
}

}  // namespace
