// LIVEPAK's per-process tables: the lookup table and its file, the
// comparison table and its thresholds, the chroma conversion tables.
#include <cstring>

#include "rtcomp.h"
#include "stelo/bytes.h"
#include "ultimotion/colour.h"

namespace livepak {

bool fLutInitialized = false;
std::array<uint16_t, 32768> _RGB16TOYUV{};
std::array<uint8_t, 65536> _compare{};
ProfileThresholds _profileThresholds{};
ULONG ulIFrameCounter = 0;
ULONG ulIFrameInterval = 0;
std::array<uint16_t, 65536> YUVBuf{};
std::array<uint32_t, 65536> YProfileBuf{};

// Rows by level 0..4; a higher level has lower thresholds and codes more.
const RTThresholds kThresholds[kLevels] = {
    {6, 4, 7, 5, 5, 4, 4}, {5, 3, 6, 4, 4, 3, 4}, {4, 2, 5, 3, 3, 2, 4},
    {3, 1, 4, 2, 2, 1, 4}, {2, 1, 3, 1, 1, 1, 4},
};

namespace {

constexpr int signed6(int v) { return v >= 32 ? v - 64 : v; }

constexpr std::array<uint8_t, 4096> makeUV422() {
  std::array<uint8_t, 4096> t{};
  for (int u = 0; u < 64; ++u)
    for (int v = 0; v < 64; ++v)
      t[u * 64 + v] = uint8_t(ultimotion::liveChromaU(u - 32) << 4 | ultimotion::liveChromaV(v - 32));
  return t;
}

// Three 4-bit groups, the first in bits 11-8; each group a 2-bit U piece in
// bits 3-2 and a 2-bit V piece in bits 1-0.
constexpr std::array<uint8_t, 4096> makeUV411() {
  std::array<uint8_t, 4096> t{};
  for (int n = 0; n < 4096; ++n) {
    const int g0 = n >> 8 & 15, g1 = n >> 4 & 15, g2 = n & 15;
    const int u = signed6((g0 >> 2) << 4 | (g1 >> 2) << 2 | g2 >> 2);
    const int v = signed6((g0 & 3) << 4 | (g1 & 3) << 2 | (g2 & 3));
    t[n] = uint8_t(ultimotion::liveChromaU(u) << 4 | ultimotion::liveChromaV(v));
  }
  return t;
}

constexpr char kLookupName[] = "\\RGBTOYUV.LUT";
constexpr size_t kPathBuffer = 260;

// The file is read here first, so that a short or bad file leaves the table
// as it was.
std::array<uint8_t, ultimotion::kLookupFileBytes + 1> lutFileBytes;

}  // namespace

const std::array<uint8_t, 4096> _UV422TOUV = makeUV422();
const std::array<uint8_t, 4096> _UV411TOUV = makeUV411();

ULONG QualityLevel(ULONG ulQualParm) {
  if (ulQualParm == 0xFFFFFFFFu) return 2;
  // Beyond the documented range: the middle of it.
  if (ulQualParm > 10000) return 5000 / 2000;
  return (ulQualParm > 9999 ? 9999 : ulQualParm) / 2000;
}

LONG SetupRTCompTable(ULONG ulQualParm) {
  const RTThresholds& t = kThresholds[QualityLevel(ulQualParm)];
  const ProfileThresholds profile{uint8_t(t.sYContThresh), uint8_t(t.sYHomThresh),
                                  uint8_t(t.sYSub4Thresh)};
  for (int a = 0; a < 256; ++a) {
    const int Ya = a & 63, Ua = a >> 4, Va = a & 15;
    for (int b = 0; b < 256; ++b) {
      const int Yb = b & 63, Ub = b >> 4, Vb = b & 15;
      const int dY = Ya > Yb ? Ya - Yb : Yb - Ya;
      const int dC = (Ua > Ub ? Ua - Ub : Ub - Ua) + (Va > Vb ? Va - Vb : Vb - Va);
      const int adder = (Ya > kYhi && Yb > kYhi) || (Ya < kYlo && Yb < kYlo) ? kEndAdder : 0;
      uint8_t f = ProfileFlags(uint8_t(Ya), uint8_t(Yb), profile);
      if (dY >= t.sYDeltaThresh + adder) f |= CMP_YDELTA;
      if (dC >= t.sUVDeltaThresh) f |= CMP_UVDELTA;
      if (dC >= t.sUCHROMThresh) f |= CMP_UCHROM;
      if (dY >= t.sHomFiltThresh) f |= CMP_HOMFILT;
      _compare[size_t(a) * 256 + size_t(b)] = f;
    }
  }
  _profileThresholds = profile;
  return 0;
}

LONG LoadLookupTable() {
  if (fLutInitialized) return LUT_OK;
  PCSZ pszBase = nullptr;
  if (DosScanEnv("MMBASE", &pszBase) != NO_ERROR || !pszBase) return LUT_NO_BASE;
  const size_t baseLen = std::strcspn(pszBase, ";");
  if (baseLen + sizeof kLookupName > kPathBuffer) return LUT_BAD_PATH;
  char szPath[kPathBuffer];
  std::memcpy(szPath, pszBase, baseLen);
  std::memcpy(szPath + baseLen, kLookupName, sizeof kLookupName);

  HFILE hf = 0;
  ULONG action = 0;
  if (DosOpen(szPath, &hf, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW,
              OPEN_ACCESS_READONLY | OPEN_SHARE_DENYREADWRITE, nullptr) != NO_ERROR)
    return LUT_BAD_FILE;
  // One byte more than the table: a longer file is not a lookup file either.
  ULONG got = 0;
  APIRET rc = DosRead(hf, lutFileBytes.data(), ULONG(lutFileBytes.size()), &got);
  DosClose(hf);
  if (rc != NO_ERROR || got != ultimotion::kLookupFileBytes) return LUT_BAD_FILE;
  for (uint32_t k = 0; k < ultimotion::kLookupEntries; ++k)
    if (lutFileBytes[2 * k] > 63) return LUT_BAD_FILE;  // the 6-bit payloads would overflow
  for (uint32_t k = 0; k < ultimotion::kLookupEntries; ++k)
    _RGB16TOYUV[k] = stelo::get16(lutFileBytes.data() + 2 * k);
  fLutInitialized = true;
  return LUT_OK;
}

}  // namespace livepak
