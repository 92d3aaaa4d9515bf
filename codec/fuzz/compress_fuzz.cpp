// Fuzz target: the compressors' open and compress through CodecEntry, the
// records and the sizes taken from the input, with both coders loaded once
// on one machine with the multimedia subsystem and the real-time coder's
// lookup file installed.
//
// Input: the coder (1 byte: even FRAMEPAK, odd LIVEPAK); the source and
// destination video headers, the video-open record and the open flags as
// raw bytes (each record in room of the largest length a record may
// announce, pointers cleared); the number of frames (1 byte, at most 4);
// per frame the compress flags, the source and destination lengths (4
// bytes each, at most 4 MiB) and the run-time record; then the source
// frames' bytes (the rest of the input, repeated). Each buffer is exactly as
// long as the caller says, so a read or write past it is caught.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/base/faults.h"
#include "host/base/testing/fuzz_input.h"
#include "host/kernel/kernel.h"
#include "host/machine/machine.h"
#include "host/mm/codeccaller.h"
#include "host/mm/lookupfile.h"
#include "platform/mmcodec.h"

namespace {

// The longest record a caller may announce (the framework's limit).
constexpr size_t kRecordRoom = 4096;
constexpr size_t kMaxBuffer = 4u << 20;
constexpr unsigned kMaxFrames = 4;

struct Coders {
  stelo::Machine m;
  stelo::CodecCaller framepak, livepak;
  Coders() {
    if (stelo::installMultimedia(m) != 0 || stelo::installLookupFile(m, "C:\\MMOS2") != 0)
      __builtin_trap();
    m.kernel().setEnv("MMBASE", "C:\\MMOS2;");
    if (framepak.load("FRAMEPAK") != 0 || livepak.load("LIVEPAK") != 0) __builtin_trap();
  }
};

Coders& coders() {
  static Coders* c = [] {
    stelo::setFaultReporter([](const std::string&) {});
    return new Coders;
  }();
  return *c;
}

// A record of n bytes from the input in room of kRecordRoom.
std::unique_ptr<uint8_t[]> record(stelo::FuzzInput& in, size_t n) {
  auto r = std::make_unique<uint8_t[]>(kRecordRoom);
  std::memset(r.get(), 0, kRecordRoom);
  const std::string bytes = in.bytes(n);
  std::memcpy(r.get(), bytes.data(), n);
  return r;
}

template <class T>
T* as(const std::unique_ptr<uint8_t[]>& r) {
  return reinterpret_cast<T*>(r.get());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Coders& c = coders();
  c.m.log().clear();
  stelo::FuzzInput in{data, size};
  PFN_CODECENTRY entry = (in.u8() & 1) ? c.livepak.entry() : c.framepak.entry();
  auto src = record(in, sizeof(CODECVIDEOHEADER));
  auto dst = record(in, sizeof(CODECVIDEOHEADER));
  auto video = record(in, sizeof(MMVIDEOOPEN));
  as<CODECVIDEOHEADER>(src)->genpal.prgb2Entries = nullptr;
  as<CODECVIDEOHEADER>(dst)->genpal.prgb2Entries = nullptr;
  CODECOPEN open{in.u32(), nullptr, src.get(), dst.get(), video.get()};
  struct Frame {
    ULONG flags, srcLen, dstLen;
    std::unique_ptr<uint8_t[]> runtime;
  };
  std::vector<Frame> frames(std::min<unsigned>(in.u8(), kMaxFrames));
  for (Frame& f : frames) {
    f.flags = in.u32();
    f.srcLen = ULONG(std::min<size_t>(in.u32(), kMaxBuffer));
    f.dstLen = ULONG(std::min<size_t>(in.u32(), kMaxBuffer));
    f.runtime = record(in, sizeof(MMVIDEOCOMPRESS));
    as<MMVIDEOCOMPRESS>(f.runtime)->genpalVideo.prgb2Entries = nullptr;
    as<MMVIDEOCOMPRESS>(f.runtime)->pControlHdr = nullptr;
  }
  const uint8_t* pixels = data + in.at;
  const size_t pixelBytes = size - std::min(size, in.at);

  PVOID slot = nullptr;
  if (entry(&slot, CDC_MSG_OPEN, reinterpret_cast<MPARAM_CODEC>(&open), 0) != 0) return 0;
  for (Frame& f : frames) {
    std::vector<uint8_t> source(f.srcLen), frame(f.dstLen);
    for (size_t i = 0; i < source.size() && pixelBytes; ++i) source[i] = pixels[i % pixelBytes];
    MMCOMPRESS mc{sizeof mc, f.flags,      f.srcLen,       source.data(),
                  f.dstLen,  frame.data(), f.runtime.get()};
    entry(&slot, CDC_MSG_COMPRESS, reinterpret_cast<MPARAM_CODEC>(&mc), 0);
    // A coder never claims more than the room it was given.
    if (mc.ulDstBufLen > f.dstLen) __builtin_trap();
  }
  entry(&slot, CDC_MSG_CLOSE, 0, 0);
  return 0;
}
