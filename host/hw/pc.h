// The PC's physical memory map as the devices and the kernel share it.
#pragma once
#include <cstdint>

namespace stelo {

// The BIOS data area; the word at +0x63 names the display's CRT controller port.
inline constexpr uint32_t kBiosDataBase = 0x400;
inline constexpr uint32_t kBiosDataSize = 0x100;
// The adapter region (0xA0000..0xFFFFF); what no device drives reads 0xFF.
// The capture board's memory window lies in it.
inline constexpr uint32_t kUpperMemoryBase = 0xA0000;
inline constexpr uint32_t kUpperMemorySize = 0x60000;

}  // namespace stelo
