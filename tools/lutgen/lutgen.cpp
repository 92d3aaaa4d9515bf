// lutgen: writes "RGBTOYUV.LUT", the 65536-byte 5-6-5 lookup file that LIVEPAK
// reads from the multimedia base directory. Nothing in the system makes one.
//
// Entry k (little-endian, 16 bits) serves the 5-6-5 pixels 2k and 2k+1: the
// frame conversion's 5-6-5 luma and chroma tables give an 8-bit luma and
// signed U and V for pixel 2k; the luma is truncated to 6 bits (at most 63),
// as LIVEPAK truncates 4:2:2 and 4:1:1 luma, and U and V become indexes
// through LIVEPAK's own chroma mappings, so that a 5-6-5 frame codes nearly
// as the same picture in 4:2:2 does. Bits 15-12 U index, 11-8 V index, 7-0
// luma. The output is the same on every run.
#include <cstdio>
#include <cstring>
#include <vector>

#include "codec/ultimotion/colour.h"

int main(int argc, char** argv) {
  const char* out = ultimotion::kLookupFileName;
  if (argc > 2 || (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0))) {
    std::fprintf(stderr, "usage: lutgen [FILE]   (default %s)\n", ultimotion::kLookupFileName);
    return 2;
  }
  if (argc == 2) out = argv[1];
  std::vector<uint8_t> bytes(ultimotion::kLookupFileBytes);
  ultimotion::buildLookupFile(bytes.data());
  std::FILE* f = std::fopen(out, "wb");
  if (!f) {
    std::fprintf(stderr, "lutgen: cannot write %s\n", out);
    return 1;
  }
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (std::fclose(f) != 0 || !ok) {
    std::fprintf(stderr, "lutgen: cannot write %s\n", out);
    return 1;
  }
  std::printf("%s: %zu bytes\n", out, bytes.size());
  return 0;
}
