// What the fuzz targets read their inputs with: numbers and runs of bytes
// taken front to back, little-endian; past the input's end every byte is 0,
// so any input, however short, gives every field a value.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace stelo {

struct FuzzInput {
  const uint8_t* data;
  size_t size;
  size_t at = 0;

  bool atEnd() const { return at >= size; }
  uint8_t u8() { return at < size ? data[at++] : 0; }
  uint16_t u16() { return uint16_t(u8() | u8() << 8); }
  uint32_t u32() { return uint32_t(u16()) | uint32_t(u16()) << 16; }
  // n bytes, zeros past the end.
  std::string bytes(size_t n) {
    std::string out(n, '\0');
    for (size_t i = 0; i < n && at < size; ++i) out[i] = char(data[at++]);
    return out;
  }
};

}  // namespace stelo
