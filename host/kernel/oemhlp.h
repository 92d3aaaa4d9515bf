// The system's "OEMHLP$" device: category 0x80 function 8 answers the
// display adapter's vendor (+0, 16 bits) and chip (+2, 16 bits) in the data
// packet. The machine's adapter is configurable; "oemhlp.ioctl" fails a
// request on demand.
#pragma once
#include <cstdint>

namespace stelo {

class MachineBase;

// Registers the device with the machine's kernel (once).
void attachOemHelp(MachineBase& m);
// The adapter the device reports (vendor 0, chip 0 until set).
void setDisplayAdapter(MachineBase& m, uint16_t vendor, uint16_t chip);

}  // namespace stelo
