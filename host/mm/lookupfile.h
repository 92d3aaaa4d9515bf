// The real-time compressor's 5-6-5 lookup file, "RGBTOYUV.LUT" under the
// multimedia base directory. Nothing in the system makes it; the install
// step of a machine writes the one this project generates.
#pragma once
#include <cstdint>
#include <string_view>

namespace stelo {

class Machine;

// Writes <base>\RGBTOYUV.LUT (65536 bytes) on the machine's drives. With an
// empty base the machine's MMBASE is used, cut at its first ';'. Returns 0,
// ERROR_ENVVAR_NOT_FOUND without a base, or the kernel's error code.
uint32_t installLookupFile(Machine& m, std::string_view platformBase = {});

// Writes any contents as the lookup file (tests use fixtures of their own).
uint32_t writeLookupFile(Machine& m, std::string_view platformBase, const uint8_t* data, size_t size);

}  // namespace stelo
