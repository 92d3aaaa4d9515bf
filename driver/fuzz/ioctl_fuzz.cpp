// Fuzz target: the driver's IOCtl dispatcher against a machine booted once
// with the driver opened: a request an input, or a few in a row when the
// input holds more, so that a request which depends on what an earlier one
// set (a capture in a window the request before placed) fails within one
// input and its input reproduces it.
//
// Input: up to four requests, each a function (1 byte), a category (1 byte:
// 0 means the driver's 0x8C), a parameter length (1 byte), a data length (2
// bytes), then the parameter packet's bytes and the data packet's (zeros
// past the input's end). The input begins with the built-in settings in use
// (function 0x62); what the requests change in them stays for later inputs,
// as it stays for a program's later requests.
#include "driver/fuzz/booted.h"

namespace {

constexpr int kMaxRequests = 4;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  drvfuzz::Booted& b = drvfuzz::booted();
  stelo::FuzzInput in{data, size};
  b.request(VCA_IOCTL_CATEGORY, VCA_FN_RESET_SETTINGS);
  for (int i = 0; i < kMaxRequests && (i == 0 || !in.atEnd()); ++i) {
    const uint8_t function = in.u8();
    const uint8_t category = in.u8();
    const size_t paramLength = in.u8();
    // At most 4 KiB: every record fits, and a long teletext read stays short.
    const size_t dataLength = in.u16() % 4097;
    std::string param = in.bytes(paramLength);
    std::string packet = in.bytes(dataLength);
    b.request(category ? category : uint8_t(VCA_IOCTL_CATEGORY), function, std::move(param),
              std::move(packet));
  }
  return 0;
}
