// The system information command over the machine's device table. Every
// query is logged as "mm"; "mm.mciSendCommand" fails a query on demand. The
// other command messages go to the digital-video devices (dvdevice.cpp).
#include "host/mm/mciconfig.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "host/base/machine_base.h"
#include "host/devkit/drivers.h"
#include "host/kernel/files.h"
#include "host/mm/dvdevice.h"
#include "stelo/bytes.h"

namespace stelo {
namespace {
MciDevices& config(MachineBase& m) { return m.service<MciDevices>(); }

// The capture drivers' install names by board word.
constexpr struct {
  // The board word is five letters long; the match in mciDevices() counts on that length.
  const char* word;
  const char* installName;
} kCaptureDrivers[] = {{"SOLST", "ZANDIGVIDSOL"}, {"VANTA", "ZANDIGVIDVNT"}};
}  // namespace

void mciInstallDevice(MachineBase& m, MciInstalledDevice device) {
  MciDevices& c = config(m);
  std::lock_guard<std::mutex> g(c.lock);
  // Duplicates are not checked: two rows with one logical name both stay, and the name query
  // answers with the earlier one.
  c.devices.push_back(std::move(device));
}

void mciClearDevices(MachineBase& m) {
  MciDevices& c = config(m);
  std::lock_guard<std::mutex> g(c.lock);
  c.devices.clear();
}

// Copies the added rows under the lock and appends the drivers' rows to that copy, never to the
// stored table. Each call therefore shows the drivers installed at that moment, and
// mciClearDevices() has no driver rows to remove.
std::vector<MciInstalledDevice> mciDevices(MachineBase& m) {
  std::vector<MciInstalledDevice> rows;
  {
    MciDevices& c = config(m);
    std::lock_guard<std::mutex> g(c.lock);
    rows = c.devices;
  }
  DriverModel* model = m.findService<DriverModel>();
  if (!model) return rows;
  for (const auto& d : model->drivers()) {
    if (!d->installed) continue;
    std::string name = d->deviceName();  // "SOLST 1$"
    for (const auto& cd : kCaptureDrivers) {
      // A name passes only as five letters, a space, one digit and '$': "VANTA 1$" does, "VANTA
      // 12$" has nine characters and does not. The length is tested first, which keeps the reads
      // of name[6] and name[7] inside the string.
      if (name.size() != 8 || name.compare(0, 6, std::string(cd.word) + " ") != 0 ||
          name[7] != '$' || name[6] < '0' || name[6] > '9')
        continue;
      char logical[20];
      // The number is the digit plus one, in at least two places: "SOLST 0$" gives
      // "Digitalvideo01" and "SOLST 9$" gives "Digitalvideo10".
      std::snprintf(logical, sizeof logical, "Digitalvideo%02d", name[6] - '0' + 1);
      bool taken = false;
      // The search covers driver rows appended earlier in this loop too, so of "SOLST 1$" and
      // "VANTA 1$" only the driver listed first gets "Digitalvideo02".
      for (const auto& r : rows) taken = taken || equalsNoCase(r.logicalName, logical);
      if (!taken) rows.push_back({logical, cd.installName, name});
    }
  }
  return rows;
}

}  // namespace stelo

using stelo::MachineBase;

extern "C" ULONG mciSendCommand(USHORT deviceId, USHORT message, ULONG flags, PVOID params,
                                USHORT userParm) {
  // The digital-video devices answer the open, audio-level and image
  // messages and the quantity of devices; the configuration query is here.
  if (message == MCI_OPEN || message == MCI_SET_AUDIO_LEVELS || message == MCI_GET_IMAGE ||
      (message == MCI_SYSINFO && (flags & MCI_SYSINFO_QUANTITY) && !(flags & MCI_SYSINFO_ITEM)))
    return stelo::digitalVideoCommand(deviceId, message, flags, params, userParm);
  MachineBase& m = MachineBase::current();
  // Logs the outcome and hands rc back unchanged, so every return below leaves a line in the log.
  auto result = [&](ULONG rc, const std::string& what) {
    char b[32];
    std::snprintf(b, sizeof b, " -> %lu", static_cast<unsigned long>(rc));
    m.log().add("mm", "mciSendCommand " + what + b);
    return rc;
  };
  if (message != MCI_SYSINFO) return result(MCIERR_UNRECOGNIZED_COMMAND, "message " + std::to_string(message));
  // The flags must equal MCI_SYSINFO_ITEM exactly; a further bit, such as the quantity flag, is
  // refused.
  if (deviceId != 0 || flags != MCI_SYSINFO_ITEM) return result(MCIERR_INVALID_FLAG, "SYSINFO flags");
  auto* p = static_cast<MCI_SYSINFO_PARMS*>(params);
  if (!p || !p->pSysInfoParm) return result(MCIERR_MISSING_PARAMETER, "SYSINFO without record");
  auto* rec = static_cast<uint8_t*>(p->pSysInfoParm);
  const auto& devices = stelo::mciDevices(m);
  if (p->ulItem == MCI_SYSINFO_QUERY_NAMES) {
    std::string logical = stelo::getText(rec + MCI_QN_LOGICAL_NAME, MCI_NAME_FIELD);
    std::string what = "SYSINFO QUERYNAMES " + logical;
    // The name is read before the fault check so that the log line of a forced failure still says
    // what was asked. The caller's record stays unwritten.
    if (uint32_t rc = m.faults().check("mm.mciSendCommand")) return result(rc, what);
    for (auto& d : devices) {
      if (!stelo::equalsNoCase(d.logicalName, logical)) continue;
      stelo::putText(rec + MCI_QN_INSTALL_NAME, MCI_NAME_FIELD, d.installName);
      return result(MCIERR_SUCCESS, what);
    }
    return result(MCIERR_DEVICE_NOT_INSTALLED, what);
  }
  if (p->ulItem == MCI_SYSINFO_QUERY_DRIVER) {
    std::string install = stelo::getText(rec + MCI_LD_INSTALL_NAME, MCI_NAME_FIELD);
    std::string what = "SYSINFO QUERYDRIVER " + install;
    if (uint32_t rc = m.faults().check("mm.mciSendCommand")) return result(rc, what);
    for (auto& d : devices) {
      // Install names are compared with case, unlike logical names. Two boards of one kind share
      // an install name, and the first row's driver is the answer.
      if (d.installName != install) continue;
      // The field holds 9 bytes; a name of 9 fills it without a terminator.
      stelo::putText(rec + MCI_LD_PDD_NAME, MCI_PDD_NAME_FIELD, d.pddName);
      return result(MCIERR_SUCCESS, what);
    }
    return result(MCIERR_DEVICE_NOT_INSTALLED, what);
  }
  return result(MCIERR_INVALID_ITEM, "SYSINFO item " + std::to_string(p->ulItem));
}
