// The multimedia subsystem's codec interface: the records its codec caller
// hands to a compressor's CodecEntry, the message numbers, the flags and the
// result codes. Records keep the subsystem's field order and widths, with
// native pointers; a record's ulStructLen is its sizeof.
#pragma once
#include <cstdint>

#include "platform/dos.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t LONG;
// A message parameter: wide enough for a pointer.
typedef uintptr_t MPARAM_CODEC;

// Messages of CodecEntry.
enum {
  CDC_MSG_CLOSE = 3777,
  CDC_MSG_OPEN = 3778,
  CDC_MSG_QUERY_NAME = 3779,
  CDC_MSG_QUERY_NAME_LENGTH = 3780,
  CDC_MSG_COMPRESS = 3781,
  CDC_MSG_DECOMPRESS = 3782,
};

// Flags of MMCOMPRESS.ulFlags.
enum { CDC_FLAG_KEYFRAME = 0x2 };

// Result codes.
enum {
  CDC_ERR_NO_MEMORY = 6534,
  CDC_ERR_NO_BASE_DIR = 6526,
};

// Colour encodings of CODECVIDEOHEADER.ulColorEncoding.
enum : uint32_t {
  ENC_RGB565 = 1,
  ENC_RGB24 = 2,
  ENC_YUV411 = 4,
  ENC_Y411 = 0x31313459u,  // "Y411"
  ENC_Y422 = 0x32323459u,  // "Y422"
  ENC_R565 = 0x35363552u,  // "R565"
};

typedef struct {
  BYTE bBlue;
  BYTE bGreen;
  BYTE bRed;
  BYTE fcOptions;
} RGB2;

typedef struct {
  ULONG ulStartIndex;
  ULONG ulNumColors;
  RGB2* prgb2Entries;
} GENPAL;

typedef struct {
  ULONG ulStructLen;
  ULONG cx;
  ULONG cy;
  USHORT cPlanes;
  USHORT cBitCount;
  ULONG ulColorEncoding;
  GENPAL genpal;
} CODECVIDEOHEADER;

typedef struct {
  ULONG ulStructLen;
  ULONG ulQuality;             // 0..10000, larger is better
  ULONG ulKeyFrameRate;
  ULONG ulScale;
  ULONG ulRate;
  ULONG ulDataConstraint;      // bytes allowed per constraint interval
  ULONG ulConstraintInterval;  // frames per constraint interval
} MMVIDEOOPEN;

typedef struct {
  ULONG ulFlags;  // capabilities the caller requires
  PVOID pControlHdr;
  PVOID pSrcHdr;     // CODECVIDEOHEADER
  PVOID pDstHdr;     // CODECVIDEOHEADER
  PVOID pOtherInfo;  // MMVIDEOOPEN
} CODECOPEN;

typedef struct {
  ULONG ulStructLen;
  GENPAL genpalVideo;
  PVOID pControlHdr;
} MMVIDEOCOMPRESS;

typedef struct {
  ULONG ulStructLen;
  ULONG ulFlags;
  ULONG ulSrcBufLen;
  PVOID pSrcBuf;
  ULONG ulDstBufLen;  // in: room at pDstBuf; out: the frame's length
  PVOID pDstBuf;
  PVOID pRunTimeInfo;  // MMVIDEOCOMPRESS
} MMCOMPRESS;

// The export every compressor offers.
typedef LONG (*PFN_CODECENTRY)(PVOID* ppcodec_inst, USHORT wMessage, MPARAM_CODEC lParam1,
                               MPARAM_CODEC lParam2);

#ifdef __cplusplus
}
#endif
