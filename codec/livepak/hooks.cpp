// LIVEPAK's hooks for the codec framework, and its build's profile. The
// coders keep their settings in the process's state (rtcomp.h); the instance
// data only marks an open instance.
#include "framework/framework.h"
#include "rtcomp.h"

namespace livepak {
namespace {

// Never read by the coders.
struct ULTIM_RT_COMPRESSION_PARMS {
  ULONG aulReserved[10];
};
static_assert(sizeof(ULTIM_RT_COMPRESSION_PARMS) == 40);

struct ULTIMREC_INST {
  ULTIM_RT_COMPRESSION_PARMS* pCompressionParms;
};

bool sizesAccepted(const CODECVIDEOHEADER& src, const CODECVIDEOHEADER& dst) {
  const bool same = dst.cx == src.cx && dst.cy == src.cy;
  const bool doubled = uint64_t(dst.cx) == 2 * uint64_t(src.cx) && uint64_t(dst.cy) == 2 * uint64_t(src.cy);
  return (same || doubled) && validFrameSize(src.cx, src.cy);
}

}  // namespace

LONG AllocUltimRecInst(CODEC_INST* pcodec_inst) {
  auto* pinst = static_cast<ULTIMREC_INST*>(CodecAllocMem(sizeof(ULTIMREC_INST), __LINE__));
  if (!pinst) return CDC_ERR_NO_MEMORY;
  const CODECOPEN& open = pcodec_inst->pe_movie_inst->codecopen;
  const auto* src = static_cast<const CODECVIDEOHEADER*>(open.pSrcHdr);
  const auto* dst = static_cast<const CODECVIDEOHEADER*>(open.pDstHdr);
  const auto* vopen = static_cast<const MMVIDEOOPEN*>(open.pOtherInfo);
  if (!src || !dst || !vopen) {
    CodecFreeMem(pinst);
    return -1;
  }
  ulIFrameInterval = vopen->ulKeyFrameRate;
  ulIFrameCounter = 0;
  // Sizes the coders' indexes cannot hold, and encodings no coder codes, are
  // refused here rather than coding nothing at every frame.
  if (!sizesAccepted(*src, *dst) || CodersFor(src->ulColorEncoding).pfnKey == nullptr) {
    CodecFreeMem(pinst);
    return -1;
  }
  auto* parms = static_cast<ULTIM_RT_COMPRESSION_PARMS*>(
      CodecAllocMem(sizeof(ULTIM_RT_COMPRESSION_PARMS), __LINE__));
  if (!parms) {
    CodecFreeMem(pinst);
    return CDC_ERR_NO_MEMORY;
  }
  *parms = ULTIM_RT_COMPRESSION_PARMS{};
  pinst->pCompressionParms = parms;
  pcodec_inst->pCodecPlugInstData = pinst;
  const LONG lut = LoadLookupTable();
  if (lut != LUT_OK) {
    CodecFreeMem(parms);
    CodecFreeMem(pinst);
    pcodec_inst->pCodecPlugInstData = nullptr;
    return lut == LUT_NO_BASE ? CDC_ERR_NO_BASE_DIR : -1;
  }
  return SetupRTCompTable(vopen->ulQuality);
}

LONG DeallocUltimRecInst(CODEC_INST* pcodec_inst) {
  auto* pinst = static_cast<ULTIMREC_INST*>(pcodec_inst->pCodecPlugInstData);
  if (pinst) {
    if (pinst->pCompressionParms) CodecFreeMem(pinst->pCompressionParms);
    CodecFreeMem(pinst);
    pcodec_inst->pCodecPlugInstData = nullptr;
  }
  return 0;
}

LONG CompressBuffer(MMCOMPRESS* pmmcompress, CODEC_INST* pcodec_inst) {
  if (!pmmcompress || !pcodec_inst || !pcodec_inst->pCodecPlugInstData || !pcodec_inst->pe_movie_inst)
    return -1;
  const auto* src = static_cast<const CODECVIDEOHEADER*>(pcodec_inst->pe_movie_inst->codecopen.pSrcHdr);
  if (!src || !pmmcompress->pSrcBuf || !pmmcompress->pDstBuf) return -1;
  const RTCoderPair coders = CodersFor(src->ulColorEncoding);
  if (!coders.pfnKey) return -1;
  // The whole source frame, and room for the largest frame, before anything
  // is coded: the coders write without looking at the room.
  if (pmmcompress->ulSrcBufLen < src->cx * src->cy * 2) return -1;
  if (pmmcompress->ulDstBufLen < maxFrameBytes(src->cx, src->cy)) return -1;

  if (ulIFrameCounter == 0) pmmcompress->ulFlags |= CDC_FLAG_KEYFRAME;
  if (++ulIFrameCounter == ulIFrameInterval && ulIFrameInterval != 0) ulIFrameCounter = 0;
  const PFN_RTCOMPRESS coder =
      (pmmcompress->ulFlags & CDC_FLAG_KEYFRAME) != 0 ? coders.pfnKey : coders.pfnDelta;
  ULONG length = pmmcompress->ulDstBufLen;
  coder(static_cast<const uint8_t*>(pmmcompress->pSrcBuf), src->cx, src->cy,
        static_cast<uint8_t*>(pmmcompress->pDstBuf), &length);
  pmmcompress->ulDstBufLen = length;
  return 0;
}

}  // namespace livepak

extern const CoderProfile kCoderProfile = {
    1701,        // display name resource
    0x00104001,  // capabilities
    "livepak",   livepak::AllocUltimRecInst, livepak::DeallocUltimRecInst,
    livepak::CompressBuffer,
};
