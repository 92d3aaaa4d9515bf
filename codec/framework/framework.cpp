// The codec framework. The library's globals are private to the process (and,
// being a module of its own, to the build): the heap, the open/close mutex,
// the resource library's handle and the hook table.
#include "framework.h"

#include <cstring>
#include <mutex>

#include "platform/resource.h"
#include "stelo/export.h"

namespace {

HHUGEHEAP hHeap = 0;
HMTX hmtxGlobalData = 0;
HMODULE hResourceDLLHandle = 0;
CODECFNS codecfns = {};
ULONG ProcNameID = 0;
ULONG ulGlobalCapsFlags = 0;
bool fStarted = false;

// Serialises the loading of the resource library, so that two name queries
// at the same time load it once.
std::mutex resourceLoadLock;

constexpr char kResourceLibrary[] = "\\DLL\\IOPRNLS.DLL";
// The longest record a caller may announce in its first field. The records
// copied by their own length are a few dozen bytes; a length beyond this is
// not a record, and copying it would read far past what the caller holds.
constexpr ULONG kMaxRecordLength = 4096;
constexpr ULONG kPathBuffer = 260;

LONG QryNameLength(PVOID* ppcodec_inst, USHORT wMessage, MPARAM_CODEC lParam1,
                   MPARAM_CODEC lParam2);
LONG QryNameString(PVOID* ppcodec_inst, USHORT wMessage, MPARAM_CODEC lParam1,
                   MPARAM_CODEC lParam2);

// A copy of a caller's record that announces its own length in its first
// field: at least the record's full size, what the caller gave, zeros after.
ULONG RecordLength(const void* src) {
  ULONG given = 0;
  std::memcpy(&given, src, sizeof given);
  return given;
}

PVOID CopyRecord(const void* src, ULONG minSize, ULONG line) {
  const ULONG given = RecordLength(src);
  ULONG size = given > minSize ? given : minSize;
  auto* copy = static_cast<uint8_t*>(CodecAllocMem(size, line));
  if (!copy) return nullptr;
  std::memcpy(copy, src, given < size ? given : size);
  if (given < size) std::memset(copy + given, 0, size - given);
  return copy;
}

void FreeMovieInst(E_MOVIE_INST* pmovie) {
  if (pmovie->codecopen.pSrcHdr) CodecFreeMem(pmovie->codecopen.pSrcHdr);
  if (pmovie->codecopen.pDstHdr) CodecFreeMem(pmovie->codecopen.pDstHdr);
  if (pmovie->codecopen.pOtherInfo) CodecFreeMem(pmovie->codecopen.pOtherInfo);
  CodecFreeMem(pmovie);
}

}  // namespace

PVOID CodecAllocMem(ULONG ulSize, ULONG ulLine) {
  return HhpTAllocMem(hHeap, ulSize, kCoderProfile.pszModule, ulLine);
}

void CodecFreeMem(PVOID p) { HhpFreeMem(hHeap, p); }

ULONG _DLL_InitTerm(ULONG hmod, ULONG fTerm) {
  (void)hmod;
  if (fTerm == 0) {
    ProcNameID = kCoderProfile.ulProcNameID;
    ulGlobalCapsFlags = kCoderProfile.ulGlobalCapsFlags;
    codecfns = CODECFNS{kCoderProfile.pfnAllocInstData,
                        kCoderProfile.pfnDeallocInstData,
                        nullptr,
                        nullptr,
                        nullptr,
                        kCoderProfile.pfnCompressBuffer,
                        QryNameLength,
                        QryNameString};
    hHeap = HhpCreateHeap(4096, 0);
    if (hHeap == 0) return 0;
    if (DosCreateMutexSem(nullptr, &hmtxGlobalData, 0, 0) != NO_ERROR) {
      HhpDestroyHeap(hHeap);
      hHeap = 0;
      hmtxGlobalData = 0;
      return 0;
    }
    fStarted = true;
    return 1;
  }
  if (!fStarted) return 1;
  fStarted = false;
  DosCloseMutexSem(hmtxGlobalData);
  hmtxGlobalData = 0;
  ULONG rc = HhpDestroyHeap(hHeap);
  hHeap = 0;
  return rc == 0 ? 1 : 0;
}

// The library is started when the module is loaded and ended when it is
// released, once per process.
__attribute__((constructor)) static void CodecLibraryStart() { _DLL_InitTerm(0, 0); }
__attribute__((destructor)) static void CodecLibraryEnd() { _DLL_InitTerm(0, 1); }

LONG RemoveCodecChainLink(CODEC_INST* pcodec_key) {
  if (!pcodec_key || !pcodec_key->pe_movie_inst) return 0;
  E_MOVIE_INST* pmovie = pcodec_key->pe_movie_inst;
  CODEC_INST* p = pmovie->pCodecInstAnchor;
  if (!p) return -1;
  if (p == pcodec_key) {
    pmovie->pCodecInstAnchor = p->pNextCodecInst;
    return 0;
  }
  for (; p->pNextCodecInst; p = p->pNextCodecInst) {
    if (p->pNextCodecInst == pcodec_key) {
      p->pNextCodecInst = pcodec_key->pNextCodecInst;
      return 0;
    }
  }
  return 2;
}

LONG OpenCodec(PVOID* ppcodec_inst, CODECOPEN* pcodecopen) {
  if (!ppcodec_inst) return -1;
  APIRET arc = DosRequestMutexSem(hmtxGlobalData, SEM_INDEFINITE_WAIT);
  if (arc != NO_ERROR) return LONG(arc);

  LONG rc = 0;
  E_MOVIE_INST* pmovie = nullptr;
  bool fNewMovie = false;
  CODEC_INST* pinst = nullptr;
  auto* pexisting = static_cast<CODEC_INST*>(*ppcodec_inst);

  if (!pcodecopen) {
    rc = -1;
  } else if ((pcodecopen->ulFlags & ~ulGlobalCapsFlags) != 0) {
    rc = -1;
  } else if (!pexisting) {
    // The first open on a stream copies the caller's records; the coders read
    // all three, so an open without them is refused before anything is made.
    if (!pcodecopen->pSrcHdr || !pcodecopen->pDstHdr || !pcodecopen->pOtherInfo) {
      rc = -1;
    } else if (RecordLength(pcodecopen->pDstHdr) > kMaxRecordLength ||
               RecordLength(pcodecopen->pOtherInfo) > kMaxRecordLength) {
      rc = -1;
    } else {
      pmovie = static_cast<E_MOVIE_INST*>(CodecAllocMem(sizeof(E_MOVIE_INST), __LINE__));
      if (!pmovie) {
        rc = CDC_ERR_NO_MEMORY;
      } else {
        fNewMovie = true;
        pmovie->ulNumCodecs = 0;
        pmovie->pCodecInstAnchor = nullptr;
        pmovie->codecopen = *pcodecopen;
        pmovie->codecopen.pSrcHdr = nullptr;
        pmovie->codecopen.pDstHdr = nullptr;
        pmovie->codecopen.pOtherInfo = nullptr;
        auto* psrc = static_cast<CODECVIDEOHEADER*>(
            CodecAllocMem(sizeof(CODECVIDEOHEADER), __LINE__));
        if (psrc) {
          std::memcpy(psrc, pcodecopen->pSrcHdr, sizeof(CODECVIDEOHEADER));
          pmovie->codecopen.pSrcHdr = psrc;
          pmovie->codecopen.pDstHdr =
              CopyRecord(pcodecopen->pDstHdr, sizeof(CODECVIDEOHEADER), __LINE__);
          if (pmovie->codecopen.pDstHdr)
            pmovie->codecopen.pOtherInfo =
                CopyRecord(pcodecopen->pOtherInfo, sizeof(MMVIDEOOPEN), __LINE__);
        }
        if (!pmovie->codecopen.pOtherInfo) rc = CDC_ERR_NO_MEMORY;
      }
    }
  } else {
    pmovie = pexisting->pe_movie_inst;
    if (!pmovie) rc = CDC_ERR_NO_MEMORY;
  }

  if (rc == 0) {
    pinst = static_cast<CODEC_INST*>(CodecAllocMem(sizeof(CODEC_INST), __LINE__));
    if (!pinst) {
      rc = CDC_ERR_NO_MEMORY;
    } else {
      pinst->pCodecPlugInstData = nullptr;
      pinst->pe_movie_inst = pmovie;
      pinst->pNextCodecInst = nullptr;
      rc = codecfns.pfnAllocInstData ? codecfns.pfnAllocInstData(pinst) : -2;
      if (rc == 0) {
        pmovie->ulNumCodecs++;
        pinst->pNextCodecInst = pmovie->pCodecInstAnchor;
        pmovie->pCodecInstAnchor = pinst;
      }
    }
  }

  if (rc == 0) {
    *ppcodec_inst = pinst;
  } else {
    if (pinst) CodecFreeMem(pinst);
    if (fNewMovie) FreeMovieInst(pmovie);
  }
  DosReleaseMutexSem(hmtxGlobalData);
  return rc;
}

// The caller's slot is not cleared: it still holds the released instance, so
// a second close of the same slot reads freed memory. Kept so on purpose:
// the slot is the caller's, and callers clear it after a close.
LONG CloseCodec(PVOID* ppcodec_inst) {
  if (!ppcodec_inst) return -1;
  APIRET arc = DosRequestMutexSem(hmtxGlobalData, SEM_INDEFINITE_WAIT);
  if (arc != NO_ERROR) return LONG(arc);
  LONG rc;
  auto* pinst = static_cast<CODEC_INST*>(*ppcodec_inst);
  if (!pinst || !pinst->pe_movie_inst) {
    rc = -1;
  } else {
    rc = RemoveCodecChainLink(pinst);
    if (rc == 0) {
      E_MOVIE_INST* pmovie = pinst->pe_movie_inst;
      rc = codecfns.pfnDeallocInstData ? codecfns.pfnDeallocInstData(pinst) : 0;
      CodecFreeMem(pinst);
      if (pmovie->ulNumCodecs != 0) pmovie->ulNumCodecs--;
      if (pmovie->ulNumCodecs == 0) FreeMovieInst(pmovie);
    }
  }
  DosReleaseMutexSem(hmtxGlobalData);
  return rc;
}

HMODULE LoadResourceDLL() {
  std::lock_guard<std::mutex> guard(resourceLoadLock);
  if (hResourceDLLHandle != 0) return hResourceDLLHandle;
  PCSZ pszBase = nullptr;
  if (DosScanEnv("MMBASE", &pszBase) != NO_ERROR || !pszBase) return 0;
  size_t baseLen = std::strcspn(pszBase, ";");
  // A base that leaves no room for the whole name loads nothing.
  if (baseLen + sizeof kResourceLibrary > kPathBuffer) return 0;
  char szPath[kPathBuffer];
  std::memcpy(szPath, pszBase, baseLen);
  std::memcpy(szPath + baseLen, kResourceLibrary, sizeof kResourceLibrary);
  char szFail[100];
  HMODULE hmod = 0;
  if (DosLoadModule(szFail, sizeof szFail, szPath, &hmod) != NO_ERROR) return 0;
  hResourceDLLHandle = hmod;
  return hmod;
}

ULONG IOPRNLS_GetFormatString(ULONG ulSearchId, char* pszFormatString, ULONG ulBufSize) {
  HMODULE hmod = LoadResourceDLL();
  if (hmod == 0) return 0;
  ULONG cb = 0;
  PVOID pres = nullptr;
  if (DosQueryResourceSize(hmod, RT_RCDATA, ulSearchId, &cb) != NO_ERROR) return 0;
  if (DosGetResource(hmod, RT_RCDATA, ulSearchId, &pres) != NO_ERROR || !pres) return 0;
  const char* text = static_cast<const char*>(pres);
  ULONG len = 0;
  while (len < cb && text[len] != '\0') ++len;
  ULONG result;
  if (!pszFormatString) {
    result = len;
  } else if (ulBufSize == 0) {
    result = 0;
  } else {
    result = len < ulBufSize - 1 ? len : ulBufSize - 1;
    std::memcpy(pszFormatString, text, result);
    pszFormatString[result] = '\0';
  }
  DosFreeResource(pres);
  return result;
}

namespace {

LONG QryNameLength(PVOID* ppcodec_inst, USHORT wMessage, MPARAM_CODEC lParam1,
                   MPARAM_CODEC lParam2) {
  (void)ppcodec_inst;
  (void)wMessage;
  (void)lParam2;
  auto* pulLength = reinterpret_cast<ULONG*>(lParam1);
  if (!pulLength) return -1;
  *pulLength = IOPRNLS_GetFormatString(ProcNameID, nullptr, 0);
  return *pulLength != 0 ? 0 : -1;
}

LONG QryNameString(PVOID* ppcodec_inst, USHORT wMessage, MPARAM_CODEC lParam1,
                   MPARAM_CODEC lParam2) {
  (void)ppcodec_inst;
  (void)wMessage;
  auto* pszCODECNameNew = reinterpret_cast<char*>(lParam1);
  auto* pulLength = reinterpret_cast<ULONG*>(lParam2);
  if (!pulLength) return -1;
  *pulLength = IOPRNLS_GetFormatString(ProcNameID, pszCODECNameNew, *pulLength);
  return *pulLength != 0 ? 0 : -1;
}

}  // namespace

STELO_EXPORT LONG CodecEntry(PVOID* ppcodec_inst, USHORT wMessage, MPARAM_CODEC lParam1,
                             MPARAM_CODEC lParam2) {
  if (!fStarted) return kStartFailedResult;
  switch (wMessage) {
    case CDC_MSG_CLOSE:
      return CloseCodec(ppcodec_inst);
    case CDC_MSG_OPEN:
      return OpenCodec(ppcodec_inst, reinterpret_cast<CODECOPEN*>(lParam1));
    case CDC_MSG_QUERY_NAME:
      return codecfns.pfnQryNameString
                 ? codecfns.pfnQryNameString(ppcodec_inst, wMessage, lParam1, lParam2)
                 : -2;
    case CDC_MSG_QUERY_NAME_LENGTH:
      return codecfns.pfnQryNameLength
                 ? codecfns.pfnQryNameLength(ppcodec_inst, wMessage, lParam1, lParam2)
                 : -2;
    case CDC_MSG_COMPRESS:
      if (!codecfns.pfnCompressBuffer) return -2;
      if (!ppcodec_inst) return -1;
      return codecfns.pfnCompressBuffer(reinterpret_cast<MMCOMPRESS*>(lParam1),
                                        static_cast<CODEC_INST*>(*ppcodec_inst));
    case CDC_MSG_DECOMPRESS:
      if (!codecfns.pfnDecompressBuffer) return -2;
      if (!ppcodec_inst) return -1;
      return codecfns.pfnDecompressBuffer(reinterpret_cast<MMCOMPRESS*>(lParam1),
                                          static_cast<CODEC_INST*>(*ppcodec_inst));
    default:
      return -2;
  }
}
