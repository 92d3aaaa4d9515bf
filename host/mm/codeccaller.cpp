/*
 * Drives one codec module through its single entry point, from loading it to closing the stream.
 * load has to succeed first, because open, compress, close and queryName send their messages
 * through the address it finds and return -1 without it. open builds the records and starts a
 * stream, and the address of the same slot goes out with each later message until close forgets
 * it. Teardown and logging first check that there is a current machine.
 */
#include "host/mm/codeccaller.h"

#include <filesystem>
#include <system_error>

#include "host/base/machine_base.h"
#include "host/kernel/kernel.h"

namespace stelo {

uint32_t installMultimedia(MachineBase& m, std::string_view platformBase) {
  std::string dll = std::string(platformBase) + "\\DLL";
  // The directory comes first so that the copy has somewhere to land. The machine path is then
  // resolved to the host path that copy_file needs, and the first kernel error ends the work.
  if (uint32_t rc = m.service<Kernel>().files().makeDirectories(dll)) return rc;
  FileSystem::Resolved target;
  if (uint32_t rc = m.service<Kernel>().files().resolve(dll + "\\IOPRNLS.DLL", target)) return rc;
  std::error_code ec;
  std::filesystem::copy_file(Kernel::moduleDirectory() / "IOPRNLS.so", target.host,
                             std::filesystem::copy_options::overwrite_existing, ec);
  return ec ? ERROR_FILE_NOT_FOUND : NO_ERROR;
}

CodecCaller::~CodecCaller() {
  // close has to come before unload, which clears the entry that the close message goes through.
  if (open_ && MachineBase::currentOrNull()) close();
  unload();
}

void CodecCaller::note(std::string text) {
  if (MachineBase* m = MachineBase::currentOrNull()) m->log().add("codec", std::move(text));
}

APIRET CodecCaller::load(std::string_view moduleName) {
  unload();
  name_ = std::string(moduleName);
  char fail[100] = {};
  APIRET rc = DosLoadModule(fail, sizeof fail, name_.c_str(), &module_);
  if (rc == NO_ERROR) {
    PFN fn = nullptr;
    rc = DosQueryProcAddr(module_, 0, "CodecEntry", &fn);
    entry_ = reinterpret_cast<PFN_CODECENTRY>(fn);
    // A module without the entry point is released at once, so a failed load leaves neither a
    // handle nor an entry. rc keeps the error of the lookup.
    if (rc != NO_ERROR) unload();
  } else {
    module_ = 0;
  }
  note("load " + name_ + " -> " + std::to_string(rc));
  return rc;
}

void CodecCaller::unload() {
  // Without a machine the module went with it.
  if (module_ && MachineBase::currentOrNull()) DosFreeModule(module_);
  module_ = 0;
  entry_ = nullptr;
  slot_ = nullptr;
  open_ = false;
}

LONG CodecCaller::open(const CodecOpenParams& p) {
  if (!entry_) return -1;
  src_ = CODECVIDEOHEADER{};
  src_.ulStructLen = sizeof src_;
  src_.cx = p.width;
  src_.cy = p.height;
  src_.cPlanes = 1;
  src_.cBitCount = USHORT(p.bitCount);
  src_.ulColorEncoding = p.encoding;
  dst_ = src_;
  // Each side falls back on its own: a 320x240 source with dstWidth 160 and dstHeight 0 gives a
  // 160x240 destination.
  dst_.cx = p.dstWidth ? p.dstWidth : p.width;
  dst_.cy = p.dstHeight ? p.dstHeight : p.height;
  dst_.ulColorEncoding = 0;
  vopen_ = MMVIDEOOPEN{sizeof(MMVIDEOOPEN), p.quality,        p.keyFrameRate,
                       p.scale,             p.rate,           p.dataConstraint,
                       p.constraintInterval};
  // copen_ points at the other three records. All are members, so the pointers stay good after
  // open returns, until the next open refills them.
  copen_ = CODECOPEN{p.capsFlags, nullptr, &src_, &dst_, &vopen_};
  LONG rc = entry_(&slot_, CDC_MSG_OPEN, reinterpret_cast<MPARAM_CODEC>(&copen_), 0);
  open_ = rc == 0;
  note("open " + name_ + " " + std::to_string(p.width) + "x" + std::to_string(p.height) +
       " encoding " + std::to_string(p.encoding) + " quality " + std::to_string(p.quality) +
       " -> " + std::to_string(rc));
  return rc;
}

LONG CodecCaller::compress(const void* src, ULONG srcLen, uint8_t* dst, ULONG& dstLen,
                           ULONG& flags) {
  if (!entry_) return -1;
  runtime_ = MMVIDEOCOMPRESS{};
  runtime_.ulStructLen = sizeof runtime_;
  MMCOMPRESS c{};
  c.ulStructLen = sizeof c;
  c.ulFlags = flags;
  c.ulSrcBufLen = srcLen;
  c.pSrcBuf = const_cast<void*>(src);
  c.ulDstBufLen = dstLen;
  c.pDstBuf = dst;
  c.pRunTimeInfo = &runtime_;
  LONG rc = entry_(&slot_, CDC_MSG_COMPRESS, reinterpret_cast<MPARAM_CODEC>(&c), 0);
  flags = c.ulFlags;
  // After a failure dstLen still holds the room the caller gave, while flags have been replaced
  // either way.
  if (rc == 0) dstLen = c.ulDstBufLen;
  // Called for every frame: the line is made only for a log that keeps it.
  MachineBase* m = MachineBase::currentOrNull();
  if (m && m->log().recording())
    note("compress " + std::to_string(srcLen) + " -> " + std::to_string(rc) + " length " +
         std::to_string(c.ulDstBufLen) + " flags " + std::to_string(c.ulFlags));
  return rc;
}

LONG CodecCaller::close() {
  if (!entry_) return -1;
  LONG rc = entry_(&slot_, CDC_MSG_CLOSE, 0, 0);
  note("close " + name_ + " -> " + std::to_string(rc));
  open_ = false;
  slot_ = nullptr;  // the codec leaves the slot as it was; the caller forgets it
  return rc;
}

LONG CodecCaller::queryName(std::string& name) {
  if (!entry_) return -1;
  ULONG len = 0;
  LONG rc = entry_(&slot_, CDC_MSG_QUERY_NAME_LENGTH, reinterpret_cast<MPARAM_CODEC>(&len), 0);
  if (rc == 0) {
    // The extra byte leaves room for a terminator. room goes in as the buffer's size and is read
    // back as the length of the name.
    std::string buf(len + 1, '\0');
    ULONG room = len + 1;
    rc = entry_(&slot_, CDC_MSG_QUERY_NAME, reinterpret_cast<MPARAM_CODEC>(buf.data()),
                reinterpret_cast<MPARAM_CODEC>(&room));
    if (rc == 0) name.assign(buf.data(), room);
  }
  note("query name " + name_ + " -> " + std::to_string(rc));
  return rc;
}

ULONG CodecCaller::maxFrameBytes(ULONG width, ULONG height) {
  // The 64-bit product cannot wrap before it is cut to the ULONG limit. 320x240 gives 40 * 30 =
  // 1200 blocks and 2 + 54 * 1200 + 1 = 64803 bytes.
  uint64_t blocks = uint64_t(width / 8) * (height / 8);
  uint64_t n = 2 + 54 * blocks + 1;
  return n > 0xFFFFFFFFu ? 0xFFFFFFFFu : ULONG(n);
}

}  // namespace stelo
