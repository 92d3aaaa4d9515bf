// FRAMEPAK's hooks for the codec framework, and its build's profile.
#include "compressor.h"
#include "framework/framework.h"

namespace framepak {
namespace {

// Never read: the coder keeps its settings in its own state.
struct ULTIM_ASYM_COMPRESSION_PARMS {
  ULONG ulReserved;
};
static_assert(sizeof(ULTIM_ASYM_COMPRESSION_PARMS) == 4);

// One open's record. Its presence in pCodecPlugInstData marks the open that owns the process-wide
// coder.
struct ULTIMREC_INST {
  ULTIM_ASYM_COMPRESSION_PARMS* pCompressionParms;
};

}  // namespace

LONG AllocUltimRecInst(CODEC_INST* pcodec_inst) {
  auto* pinst = static_cast<ULTIMREC_INST*>(CodecAllocMem(sizeof(ULTIMREC_INST), __LINE__));
  if (!pinst) return CDC_ERR_NO_MEMORY;
  const CODECOPEN& open = pcodec_inst->pe_movie_inst->codecopen;
  const auto* src = static_cast<const CODECVIDEOHEADER*>(open.pSrcHdr);
  const auto* dst = static_cast<const CODECVIDEOHEADER*>(open.pDstHdr);
  // The coder takes a single frame size and does not scale, so source and destination must agree.
  // pOtherInfo is required because it supplies the quality and rate settings.
  if (!src || !dst || !open.pOtherInfo || src->cx != dst->cx || src->cy != dst->cy) {
    CodecFreeMem(pinst);
    return -1;
  }
  auto* parms = static_cast<ULTIM_ASYM_COMPRESSION_PARMS*>(
      CodecAllocMem(sizeof(ULTIM_ASYM_COMPRESSION_PARMS), __LINE__));
  if (!parms) {
    CodecFreeMem(pinst);
    return CDC_ERR_NO_MEMORY;
  }
  parms->ulReserved = 0;
  pinst->pCompressionParms = parms;
  pcodec_inst->pCodecPlugInstData = pinst;
  // A refused set-up (another coder open among them) releases only this
  // open's records; the open coder is left as it is.
  if (Compressor_Init(src->cx, src->cy, static_cast<const MMVIDEOOPEN*>(open.pOtherInfo),
                      src->ulColorEncoding) != INIT_OK) {
    CodecFreeMem(parms);
    CodecFreeMem(pinst);
    // Must be cleared: a pointer left here would make a later DeallocUltimRecInst free the records
    // twice and close a coder that another open may own.
    pcodec_inst->pCodecPlugInstData = nullptr;
    return -1;
  }
  return 0;
}

LONG DeallocUltimRecInst(CODEC_INST* pcodec_inst) {
  auto* pinst = static_cast<ULTIMREC_INST*>(pcodec_inst->pCodecPlugInstData);
  if (pinst) {
    if (pinst->pCompressionParms) CodecFreeMem(pinst->pCompressionParms);
    CodecFreeMem(pinst);
    pcodec_inst->pCodecPlugInstData = nullptr;
    // Runs only for an open that holds a record, so closing a refused one does not take the planes
    // from the open in use.
    Compressor_End();
  }
  return 0;
}

LONG CompressBuffer(MMCOMPRESS* pmmcompress, CODEC_INST* pcodec_inst) {
  if (!pmmcompress || !pcodec_inst || !pmmcompress->pRunTimeInfo) return -1;
  if (!pcodec_inst->pCodecPlugInstData || !pmmcompress->pSrcBuf || !pmmcompress->pDstBuf)
    return -1;
  // The converters read a full frame without checking any length, so a short buffer has to be
  // stopped here. For 320x240 that means 230400 bytes in ENC_RGB24 and 153600 in the other
  // encodings.
  if (pmmcompress->ulSrcBufLen < SourceFrameBytes()) return -1;
  ULONG length = 0;
  if (Compressor_CompressFrame(pmmcompress->pSrcBuf, static_cast<uint8_t*>(pmmcompress->pDstBuf),
                               pmmcompress->ulDstBufLen, pmmcompress->ulFlags, &length) != 0)
    return -1;
  // The field carries the buffer's capacity in and the coded length out; after a failure it keeps
  // the capacity.
  pmmcompress->ulDstBufLen = length;
  return 0;
}

}  // namespace framepak

extern const CoderProfile kCoderProfile = {
    1700,        // display name resource
    0x00308001,  // capabilities
    "FRAMEPAK",  framepak::AllocUltimRecInst, framepak::DeallocUltimRecInst,
    framepak::CompressBuffer,
};
