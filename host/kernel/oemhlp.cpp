/*
 * Answers adapter queries on a host device by copying two configured 16-bit values into the
 * caller's data packet, and logs each request with the status it got. setDisplayAdapter attaches
 * the device before it writes the fields, so it works whether or not attachOemHelp ran earlier.
 */
#include "host/kernel/oemhlp.h"

#include <cstdio>
#include <memory>

#include "host/base/machine_base.h"
#include "host/kernel/kernel.h"
#include "platform/vca.h"
#include "stelo/bytes.h"

namespace stelo {
namespace {

constexpr uint8_t kCategory = 0x80;
constexpr uint8_t kDisplayAdapter = 0x08;
constexpr uint32_t kAdapterPacket = 4;  // vendor and chip

class OemHelpDevice : public HostDevice {
 public:
  explicit OemHelpDevice(MachineBase& m) : m_(m) {}
  uint16_t vendor = 0, chip = 0;

  uint16_t ioctl(uint8_t category, uint8_t function, uint8_t*, uint32_t, uint8_t* data,
                 uint32_t dataLength) override {
    char line[96];
    std::snprintf(line, sizeof line, "ioctl cat=0x%02X fn=0x%02X", category, function);
    // It answers with the status words capture drivers use.
    uint16_t status = VCA_ST_DONE;
    // The injected fault is consulted last, so a request that is already refused or has too small
    // a packet never reaches it. Only the final branch writes to data.
    if (category != kCategory || function != kDisplayAdapter)
      status = VCA_ST_REFUSED;
    else if (!data || dataLength < kAdapterPacket)
      status = VCA_ST_NOT_ACCESSIBLE;
    else if (m_.faults().check("oemhlp.ioctl"))
      status = VCA_ST_REFUSED;
    else {
      put16(data, vendor);
      put16(data + 2, chip);
    }
    char tail[48];
    std::snprintf(tail, sizeof tail, " status=0x%04X", status);
    m_.log().add("oemhlp", std::string(line) + tail);
    return status;
  }

 private:
  MachineBase& m_;
};

}  // namespace

void attachOemHelp(MachineBase& m) {
  Kernel& k = m.service<Kernel>();
  // Keeping the existing device also keeps the adapter values set on it.
  if (k.hostDevice("OEMHLP$")) return;
  k.registerHostDevice("OEMHLP$", std::make_unique<OemHelpDevice>(m));
}

void setDisplayAdapter(MachineBase& m, uint16_t vendor, uint16_t chip) {
  attachOemHelp(m);
  auto* d = static_cast<OemHelpDevice*>(m.service<Kernel>().hostDevice("OEMHLP$"));
  d->vendor = vendor;
  d->chip = chip;
}

}  // namespace stelo
