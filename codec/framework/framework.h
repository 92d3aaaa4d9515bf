// The codec framework shared by both Ultimotion compressors: CodecEntry with
// its messages, open and close with the instance chain, the hook table and the
// display-name lookup in the multimedia subsystem's resource library. Each
// compressor build supplies its CoderProfile; everything else is one source.
#pragma once
#include <cstdint>

#include "platform/dos.h"
#include "platform/hhp.h"
#include "platform/mmcodec.h"

struct CODEC_INST;

typedef LONG (*PFN_INSTDATA)(CODEC_INST* pcodec_inst);
typedef LONG (*PFN_BUFFER)(MMCOMPRESS* pmmcompress, CODEC_INST* pcodec_inst);
typedef LONG (*PFN_HANDLER)(CODEC_INST* pcodec_inst, MPARAM_CODEC lParam);
typedef LONG (*PFN_QUERY)(PVOID* ppcodec_inst, USHORT wMessage, MPARAM_CODEC lParam1,
                          MPARAM_CODEC lParam2);

// The coder hooks, in the subsystem's order; NULL: not offered.
struct CODECFNS {
  PFN_INSTDATA pfnAllocInstData;
  PFN_INSTDATA pfnDeallocInstData;
  PFN_HANDLER pfnPaletteHandler;
  PFN_HANDLER pfnClipHandler;
  PFN_BUFFER pfnDecompressBuffer;
  PFN_BUFFER pfnCompressBuffer;
  PFN_QUERY pfnQryNameLength;
  PFN_QUERY pfnQryNameString;
};

// One per opened stream, shared by the instances opened on it.
struct E_MOVIE_INST {
  ULONG ulNumCodecs;
  CODEC_INST* pCodecInstAnchor;
  CODECOPEN codecopen;  // header pointers point at private copies
};

// One per open; the caller's slot holds its address.
struct CODEC_INST {
  PVOID pCodecPlugInstData;
  E_MOVIE_INST* pe_movie_inst;
  CODEC_INST* pNextCodecInst;
};

// What differs between the compressor builds.
struct CoderProfile {
  ULONG ulProcNameID;       // resource id of the display name
  ULONG ulGlobalCapsFlags;  // capabilities offered
  const char* pszModule;    // module name for the heap's diagnostics
  PFN_INSTDATA pfnAllocInstData;
  PFN_INSTDATA pfnDeallocInstData;
  PFN_BUFFER pfnCompressBuffer;
};

// Defined once by each compressor build.
extern const CoderProfile kCoderProfile;

// Result of CodecEntry while the library's start failed (no heap or mutex).
constexpr LONG kStartFailedResult = CDC_ERR_NO_MEMORY;

// Record allocation from the library's private heap, for the hooks.
PVOID CodecAllocMem(ULONG ulSize, ULONG ulLine);
void CodecFreeMem(PVOID p);

// Exposed for the framework's own tests.
LONG OpenCodec(PVOID* ppcodec_inst, CODECOPEN* pcodecopen);
LONG CloseCodec(PVOID* ppcodec_inst);
LONG RemoveCodecChainLink(CODEC_INST* pcodec_key);
ULONG IOPRNLS_GetFormatString(ULONG ulSearchId, char* pszFormatString, ULONG ulBufSize);
HMODULE LoadResourceDLL();
ULONG _DLL_InitTerm(ULONG hmod, ULONG fTerm);


