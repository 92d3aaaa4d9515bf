// Fuzz target: ultienc's y4m file reader. The input is a y4m file. Its header
// is parsed and its frames walked over the input's bytes, every plane byte
// of each frame read (a frame reaching past the input is caught); then the
// same bytes are written to a file and walked through the file's mapping,
// with windows of a page, which must find the same frames with the same
// bytes and never view past the file's end.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/ultienc/y4mfile.h"

namespace {

struct Walked {
  size_t at;
  uint32_t sum;
};

uint32_t sumOf(const uint8_t* p, size_t n) {
  uint32_t s = 0;
  for (size_t i = 0; i < n; ++i) s = s * 31 + p[i];
  return s;
}

std::string filePath() {
  static const std::string path = "/tmp/y4m_fuzz_" + std::to_string(::getpid()) + ".y4m";
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ultienc::Y4mStream s;
  const char* why = nullptr;
  if (!ultienc::parseY4mHeader(data, size, s, why)) return 0;
  if (s.headerBytes > size || s.frameBytes == 0) std::abort();
  std::vector<Walked> frames;
  for (size_t at = s.headerBytes;;) {
    size_t planes = 0, next = 0;
    if (ultienc::locateY4mFrame(data + at, size - at, s, planes, next) != ultienc::Y4mFrame::kFrame)
      break;
    if (planes > next || next > size - at || next - planes != s.frameBytes) std::abort();
    frames.push_back({at, sumOf(data + at + planes, s.frameBytes)});
    at += next;
  }

  const std::string path = filePath();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  const bool written = std::fwrite(data, 1, size, f) == size;
  if (std::fclose(f) != 0 || !written) return 0;
  {
    const size_t page = size_t(::sysconf(_SC_PAGESIZE));
    ultienc::Y4mMapping m(page);
    if (!m.open(path.c_str()) || m.size() != size) std::abort();
    size_t n = ultienc::kY4mHeaderMax;
    const uint8_t* head = m.view(0, n);
    if (!head || n > size || std::memcmp(head, data, n) != 0) std::abort();
    m.leastWindow(ultienc::kY4mFrameLineMax + s.frameBytes);
    size_t at = s.headerBytes, k = 0;
    for (;;) {
      n = ultienc::kY4mFrameLineMax + s.frameBytes;
      const uint8_t* p = m.view(at, n);
      if (!p && n) std::abort();  // a whole window always maps
      if (at + n > size) std::abort();
      size_t planes = 0, next = 0;
      if (ultienc::locateY4mFrame(p, n, s, planes, next) != ultienc::Y4mFrame::kFrame) break;
      if (k >= frames.size() || frames[k].at != at ||
          frames[k].sum != sumOf(p + planes, s.frameBytes))
        std::abort();
      ++k;
      at += next;
    }
    if (k != frames.size()) std::abort();
  }
  ::unlink(path.c_str());
  return 0;
}
