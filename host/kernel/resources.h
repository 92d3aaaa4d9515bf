// The resource tables of modules (platform/resource.h), read by module
// handle, type and id for the areas that load resources, and a
// bounds-checked little-endian reader for the resource formats.
#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "platform/resource.h"

namespace stelo {

class Kernel;

// The table entry for (type, id) of a module of the kernel, or null with the
// reason in err (ERROR_INVALID_HANDLE: no such module; ERROR_INVALID_PARAMETER:
// no such resource).
const RESOURCEENTRY* findResource(Kernel& kernel, HMODULE hmod, ULONG idType, ULONG idName,
                                  APIRET& err);
// The bytes of the module's resource (type, id); false when the module is
// not loaded or has no such resource.
bool findResource(Kernel& kernel, HMODULE hmod, ULONG idType, ULONG idName,
                  std::span<const uint8_t>& out);

// Reads fields one after the other; every read checks that the bytes are
// there and fails (leaving the reader failed) when they are not.
class ByteReader {
 public:
  explicit ByteReader(std::span<const uint8_t> bytes) : b_(bytes) {}
  bool u8(uint8_t& v) {
    if (!need(1)) return false;
    v = b_[at_++];
    return true;
  }
  bool u16(uint16_t& v) {
    if (!need(2)) return false;
    v = uint16_t(b_[at_] | (b_[at_ + 1] << 8));
    at_ += 2;
    return true;
  }
  bool i16(int16_t& v) {
    uint16_t u;
    if (!u16(u)) return false;
    v = int16_t(u);
    return true;
  }
  bool u32(uint32_t& v) {
    uint16_t lo, hi;
    if (!u16(lo) || !u16(hi)) return false;
    v = uint32_t(lo) | (uint32_t(hi) << 16);
    return true;
  }
  bool text(size_t n, std::string& out) {
    if (!need(n)) return false;
    out.assign(reinterpret_cast<const char*>(b_.data() + at_), n);
    at_ += n;
    return true;
  }
  bool bytes(size_t n, std::span<const uint8_t>& out) {
    if (!need(n)) return false;
    out = b_.subspan(at_, n);
    at_ += n;
    return true;
  }
  size_t offset() const { return at_; }
  size_t left() const { return ok_ ? b_.size() - at_ : 0; }
  bool ok() const { return ok_; }

 private:
  bool need(size_t n) {
    if (!ok_ || n > b_.size() - at_) {
      ok_ = false;
      return false;
    }
    return true;
  }
  std::span<const uint8_t> b_;
  size_t at_ = 0;
  bool ok_ = true;
};

}  // namespace stelo
