// The multimedia subsystem's codec caller: it loads a compressor module by
// its platform name, finds CodecEntry, builds the records the subsystem hands
// to a codec, opens it, compresses frame after frame and closes it. What
// crosses CodecEntry is recorded in the machine's log under "codec".
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/mmcodec.h"

namespace stelo {

class MachineBase;

// Installs the multimedia subsystem's files into a machine: the resource
// library as <base>\DLL\IOPRNLS.DLL. Returns 0 or a kernel error code.
uint32_t installMultimedia(MachineBase& m, std::string_view platformBase = "C:\\MMOS2");

struct CodecOpenParams {
  ULONG width = 0, height = 0;
  ULONG encoding = ENC_Y422;
  ULONG dstWidth = 0, dstHeight = 0;  // 0: the source size
  ULONG bitCount = 16;
  ULONG capsFlags = 0;  // capabilities the caller requires
  ULONG quality = 10000;
  ULONG keyFrameRate = 15;
  ULONG scale = 1, rate = 15;
  ULONG dataConstraint = 0, constraintInterval = 0;
};

class CodecCaller {
 public:
  CodecCaller() = default;
  ~CodecCaller();
  CodecCaller(const CodecCaller&) = delete;
  CodecCaller& operator=(const CodecCaller&) = delete;

  // DosLoadModule by platform name, then DosQueryProcAddr of "CodecEntry".
  APIRET load(std::string_view moduleName);
  void unload();
  PFN_CODECENTRY entry() const { return entry_; }
  HMODULE module() const { return module_; }

  // Builds CODECOPEN with its headers and MMVIDEOOPEN and sends CDC_MSG_OPEN
  // on the caller's slot (NULL for the first open of a stream).
  LONG open(const CodecOpenParams& p);
  // Sends CDC_MSG_COMPRESS. dstLen is the room at dst on entry and the frame's
  // length on return; flags are MMCOMPRESS.ulFlags in and out.
  LONG compress(const void* src, ULONG srcLen, uint8_t* dst, ULONG& dstLen, ULONG& flags);
  LONG close();
  bool isOpen() const { return open_; }
  // CDC_MSG_QUERY_NAME_LENGTH then CDC_MSG_QUERY_NAME.
  LONG queryName(std::string& name);

  PVOID slot() const { return slot_; }

  // Room a caller provides for one frame of either compressor.
  static ULONG maxFrameBytes(ULONG width, ULONG height);

 private:
  void note(std::string text);
  HMODULE module_ = 0;
  std::string name_;
  PFN_CODECENTRY entry_ = nullptr;
  PVOID slot_ = nullptr;
  bool open_ = false;
  CODECVIDEOHEADER src_{}, dst_{};
  MMVIDEOOPEN vopen_{};
  CODECOPEN copen_{};
  MMVIDEOCOMPRESS runtime_{};
};

}  // namespace stelo
