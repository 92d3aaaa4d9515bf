// A coder build of the framework for the framework's own tests: its hooks
// keep one small record per open and write a fixed frame, so that several
// instances can share a stream. On a stream whose MMVIDEOOPEN.ulQuality is
// kFailQuality, an open that finds ulScale instances already there fails in
// the hook with ulKeyFrameRate as its code.
#include "framework/framework.h"

namespace testcoder {

constexpr ULONG kFailQuality = 0xFA11;

struct TESTREC_INST {
  ULONG ulFrames;
};

LONG AllocInst(CODEC_INST* pcodec_inst) {
  const auto* open = static_cast<const MMVIDEOOPEN*>(pcodec_inst->pe_movie_inst->codecopen.pOtherInfo);
  auto* p = static_cast<TESTREC_INST*>(CodecAllocMem(sizeof(TESTREC_INST), __LINE__));
  if (!p) return CDC_ERR_NO_MEMORY;
  if (open->ulQuality == kFailQuality &&
      pcodec_inst->pe_movie_inst->ulNumCodecs >= open->ulScale) {
    CodecFreeMem(p);
    return LONG(open->ulKeyFrameRate);
  }
  p->ulFrames = 0;
  pcodec_inst->pCodecPlugInstData = p;
  return 0;
}

LONG DeallocInst(CODEC_INST* pcodec_inst) {
  CodecFreeMem(pcodec_inst->pCodecPlugInstData);
  pcodec_inst->pCodecPlugInstData = nullptr;
  return 0;
}

LONG Compress(MMCOMPRESS* pmmcompress, CODEC_INST* pcodec_inst) {
  if (!pmmcompress || !pcodec_inst || !pcodec_inst->pCodecPlugInstData) return -1;
  auto* p = static_cast<TESTREC_INST*>(pcodec_inst->pCodecPlugInstData);
  if (pmmcompress->ulDstBufLen < 1) return -1;
  static_cast<uint8_t*>(pmmcompress->pDstBuf)[0] = 0x73;
  pmmcompress->ulDstBufLen = 1;
  ++p->ulFrames;
  return 0;
}

}  // namespace testcoder

extern const CoderProfile kCoderProfile = {
    1701, 0x00104001, "testcodec", testcoder::AllocInst, testcoder::DeallocInst,
    testcoder::Compress,
};
