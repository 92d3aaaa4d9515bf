// Fuzz target: the profile decoder, and the round trip of what it accepts.
//
// The input is a profile file. When its header's length and checksum do not
// fit its body, they are mended and the bytes decoded again, so the body's
// parser sees inputs a random checksum would never let through. Whatever
// decodes must encode to the very bytes it came from (the format has one
// form for each content) and decode again to the same content.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "host/prf/store.h"
#include "stelo/bytes.h"

namespace {

void roundTrip(const std::string& bytes) {
  stelo::ProfileData data;
  std::string error;
  if (!stelo::decodeProfile(bytes, data, error)) return;
  const std::string again = stelo::encodeProfile(data);
  if (again != bytes) std::abort();  // accepted, but not in the one form the encoder writes
  stelo::ProfileData back;
  if (!stelo::decodeProfile(again, back, error) || !(back == data)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  roundTrip(bytes);
  if (bytes.size() >= stelo::kProfileHeaderSize) {
    const std::string body = bytes.substr(stelo::kProfileHeaderSize);
    stelo::put32(reinterpret_cast<uint8_t*>(bytes.data()) + 8, uint32_t(body.size()));
    stelo::put32(reinterpret_cast<uint8_t*>(bytes.data()) + 12, stelo::crc32(body));
    roundTrip(bytes);
  }
  return 0;
}
