// The real-time compressor's 5-6-5 lookup file, "RGBTOYUV.LUT" under the
// multimedia base directory. Nothing in the system makes it; the build
// generates it with tools/lutgen beside the built modules, and the install
// step of a machine copies it from there.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace stelo {

class MachineBase;

inline constexpr char kLookupFileName[] = "RGBTOYUV.LUT";
inline constexpr size_t kLookupFileBytes = 65536;

// Writes <base>\RGBTOYUV.LUT (65536 bytes) on the machine's drives. With an
// empty base the machine's MMBASE is used, cut at its first ';'. Returns 0,
// ERROR_ENVVAR_NOT_FOUND without a base, ERROR_FILE_NOT_FOUND when the build
// made no lookup file, or the kernel's error code.
uint32_t installLookupFile(MachineBase& m, std::string_view platformBase = {});

// Writes any contents as the lookup file (tests use fixtures of their own).
uint32_t writeLookupFile(MachineBase& m, std::string_view platformBase, const uint8_t* data,
                         size_t size);

}  // namespace stelo
