// Fuzz target: the private-command envelope (function 0x79): the header
// {record length, command word} as the data packet, the record as the
// parameter packet, against a machine booted once with the driver opened.
//
// Input: the command (1 byte: below 17 one of the driver's commands in
// their order, else the word follows in 4 bytes), a record length (2
// bytes), how much shorter the parameter packet really is (1 byte), then
// the record's bytes (zeros past the input's end). Each command begins with
// the built-in settings in use (function 0x62); what it changes in them
// stays for later inputs.
#include "driver/fuzz/booted.h"

namespace {

constexpr uint32_t kWords[] = {
    VCA_ESC_GET_OVERLAY,    VCA_ESC_SET_OVERLAY,  VCA_ESC_GET_SYNC_LOCK,  VCA_ESC_SET_SYNC_LOCK,
    VCA_ESC_GET_GEOMETRY,   VCA_ESC_SET_GEOMETRY, VCA_ESC_HARDWARE_INFO,  VCA_ESC_I2C,
    VCA_ESC_REINITIALISE,   VCA_ESC_REGISTER,     VCA_ESC_SET_CHROMA_KEY, VCA_ESC_GET_CHROMA_KEY,
    VCA_ESC_SET_TUNER,      VCA_ESC_GET_TUNER,    VCA_ESC_VARIABLE,       VCA_ESC_READ_PALETTE,
    VCA_ESC_REAPPLY_WINDOW,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  drvfuzz::Booted& b = drvfuzz::booted();
  stelo::FuzzInput in{data, size};
  const uint8_t pick = in.u8();
  const uint32_t word = pick < std::size(kWords) ? kWords[pick] : in.u32();
  const uint32_t length = in.u16();
  const uint32_t shortBy = in.u8();
  std::string header(VCA_PRIVATE_HEADER_SIZE, '\0');
  stelo::put32(reinterpret_cast<uint8_t*>(header.data()) + VCA_PH_LENGTH, length);
  stelo::put32(reinterpret_cast<uint8_t*>(header.data()) + VCA_PH_WORD, word);
  std::string record = in.bytes(length > shortBy ? length - shortBy : 0);
  b.request(VCA_IOCTL_CATEGORY, VCA_FN_RESET_SETTINGS);
  b.request(VCA_IOCTL_CATEGORY, VCA_FN_AUDIO, std::move(record), std::move(header));
  return 0;
}
