// A y4m file read in place: the stream header and the frames' lines are
// parsed from the file's bytes, and a frame's planes are used where they lie
// in a read-only mapping of the file, without a copy.
//
// The parsing is plain functions over a span of bytes (the fuzz target
// drives them over its input); Y4mMapping holds the file and maps a window
// of it at a time. Nothing is read past the span or the file's size.
#pragma once
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace ultienc {

enum class Y4mChroma { k420, k422, k444, k411, kMono };

// The stream header's geometry, and where the first frame's line begins.
struct Y4mStream {
  uint32_t width = 0, height = 0;
  Y4mChroma chroma = Y4mChroma::k420;
  enum Range { kUnstated, kLimited, kFull } range = kUnstated;
  size_t headerBytes = 0;  // the header line, its newline included
  int planes = 3;
  size_t rowBytes[3] = {};    // a row of each plane (planes lie without padding)
  size_t planeBytes[3] = {};  // each plane whole
  size_t frameBytes = 0;      // the planes of one frame
};

// The longest header line taken, and the largest side: a frame of that size
// is far beyond what any coder takes, and its byte count is far from
// overflowing.
constexpr size_t kY4mHeaderMax = 1024;
constexpr uint32_t kY4mSideMax = 16383;
// A frame's line ("FRAME", parameters, newline) is at most this long.
constexpr size_t kY4mFrameLineMax = 80;

namespace y4m_detail {

// A decimal number of at most kY4mSideMax in p[0, n): the whole token.
inline bool side(const char* p, size_t n, uint32_t& out) {
  if (n == 0 || n > 5) return false;
  uint32_t v = 0;
  for (size_t i = 0; i < n; ++i) {
    if (p[i] < '0' || p[i] > '9') return false;
    v = v * 10 + uint32_t(p[i] - '0');
  }
  if (v == 0 || v > kY4mSideMax) return false;
  out = v;
  return true;
}

inline bool is(const char* p, size_t n, const char* word) {
  return std::strlen(word) == n && std::memcmp(p, word, n) == 0;
}

}  // namespace y4m_detail

// Parses the stream header at the start of p[0, n). False, with why set, for
// anything but a header of 8-bit planar pictures this reader takes (other
// sample layouts, a header line without its newline, a missing or
// out-of-range width or height, a frame larger than the span's type holds).
inline bool parseY4mHeader(const uint8_t* p, size_t n, Y4mStream& s, const char*& why) {
  s = Y4mStream{};
  static constexpr char kMagic[] = "YUV4MPEG2";
  const size_t magic = sizeof kMagic - 1;
  if (n < magic || std::memcmp(p, kMagic, magic) != 0) {
    why = "not a y4m stream";
    return false;
  }
  const size_t limit = n < kY4mHeaderMax ? n : kY4mHeaderMax;
  const void* nl = std::memchr(p, '\n', limit);
  if (!nl) {
    why = "the header line has no end";
    return false;
  }
  const char* line = reinterpret_cast<const char*>(p);
  const size_t end = size_t(static_cast<const uint8_t*>(nl) - p);
  if (end > magic && line[magic] != ' ') {
    why = "not a y4m stream";
    return false;
  }
  bool haveW = false, haveH = false;
  for (size_t i = magic; i < end;) {
    while (i < end && line[i] == ' ') ++i;
    size_t j = i;
    while (j < end && line[j] != ' ') ++j;
    if (j == i) break;
    const char* t = line + i;
    const size_t len = j - i;
    const char* v = t + 1;
    const size_t vn = len - 1;
    switch (t[0]) {
      case 'W':
        if (!y4m_detail::side(v, vn, s.width)) {
          why = "the width is not one this reader takes";
          return false;
        }
        haveW = true;
        break;
      case 'H':
        if (!y4m_detail::side(v, vn, s.height)) {
          why = "the height is not one this reader takes";
          return false;
        }
        haveH = true;
        break;
      case 'C':
        if (y4m_detail::is(v, vn, "420jpeg") || y4m_detail::is(v, vn, "420mpeg2") ||
            y4m_detail::is(v, vn, "420paldv") || y4m_detail::is(v, vn, "420"))
          s.chroma = Y4mChroma::k420;
        else if (y4m_detail::is(v, vn, "422"))
          s.chroma = Y4mChroma::k422;
        else if (y4m_detail::is(v, vn, "444"))
          s.chroma = Y4mChroma::k444;
        else if (y4m_detail::is(v, vn, "411"))
          s.chroma = Y4mChroma::k411;
        else if (y4m_detail::is(v, vn, "mono"))
          s.chroma = Y4mChroma::kMono;
        else {
          why = "a sample layout this reader does not take";
          return false;
        }
        break;
      case 'X':
        if (y4m_detail::is(v, vn, "COLORRANGE=FULL")) s.range = Y4mStream::kFull;
        if (y4m_detail::is(v, vn, "COLORRANGE=LIMITED")) s.range = Y4mStream::kLimited;
        break;
      default: break;  // rate, interlacing, aspect: not the planes' business
    }
    i = j;
  }
  if (!haveW || !haveH) {
    why = "the header gives no width or height";
    return false;
  }
  const size_t w = s.width, h = s.height;
  size_t cw = 0, ch = 0;
  switch (s.chroma) {
    case Y4mChroma::k420: cw = (w + 1) / 2, ch = (h + 1) / 2; break;
    case Y4mChroma::k422: cw = (w + 1) / 2, ch = h; break;
    case Y4mChroma::k444: cw = w, ch = h; break;
    case Y4mChroma::k411: cw = (w + 3) / 4, ch = h; break;
    case Y4mChroma::kMono: break;
  }
  s.planes = s.chroma == Y4mChroma::kMono ? 1 : 3;
  s.rowBytes[0] = w;
  s.planeBytes[0] = w * h;
  for (int i = 1; i < s.planes; ++i) {
    s.rowBytes[i] = cw;
    s.planeBytes[i] = cw * ch;
  }
  s.frameBytes = s.planeBytes[0] + s.planeBytes[1] + s.planeBytes[2];
  s.headerBytes = end + 1;
  return true;
}

enum class Y4mFrame {
  kFrame,     // a whole frame
  kEnd,       // nothing left: the stream ended after a whole frame
  kCutShort,  // a frame's line or planes stop at the end of the bytes
  kNotAFrame  // the bytes there are no frame's line
};

// The frame whose line begins p[0, n), n being every byte from there to the
// stream's end (or at least kY4mFrameLineMax + s.frameBytes of them): the
// offsets of its planes and of the next frame's line. A frame's line begins
// with "FRAME" and ends with a newline within kY4mFrameLineMax bytes; what
// lies between (parameters) is not looked at.
inline Y4mFrame locateY4mFrame(const uint8_t* p, size_t n, const Y4mStream& s, size_t& planes,
                               size_t& next) {
  if (n == 0) return Y4mFrame::kEnd;
  static constexpr char kFrame[] = "FRAME";
  const size_t word = sizeof kFrame - 1;
  if (std::memcmp(p, kFrame, n < word ? n : word) != 0) return Y4mFrame::kNotAFrame;
  const size_t limit = n < kY4mFrameLineMax ? n : kY4mFrameLineMax;
  const void* nl = std::memchr(p, '\n', limit);
  if (!nl) return n < kY4mFrameLineMax ? Y4mFrame::kCutShort : Y4mFrame::kNotAFrame;
  const size_t line = size_t(static_cast<const uint8_t*>(nl) - p) + 1;
  if (n - line < s.frameBytes) return Y4mFrame::kCutShort;
  planes = line;
  next = line + s.frameBytes;
  return Y4mFrame::kFrame;
}

// A regular file mapped read-only a window at a time. view() maps the part
// asked for (clipped at the file's end) with its pages present, so that the
// cost of bringing them in falls where view() is called; what lies before
// a new window is unmapped, so a long file never holds more than a window.
class Y4mMapping {
 public:
  // Windows this long: a few frames of the sizes the coders take, few
  // enough mappings over a file to cost nothing beside its pages.
  static constexpr size_t kWindow = size_t(4) << 20;

  // window: the length of a mapping (a longer one when a view needs it).
  explicit Y4mMapping(size_t window = kWindow) : window_(window) {}
  Y4mMapping(const Y4mMapping&) = delete;
  Y4mMapping& operator=(const Y4mMapping&) = delete;
  ~Y4mMapping() {
    unmap();
    if (fd_ >= 0) ::close(fd_);
  }

  // Opens path if it is a regular file of at least one byte (never waits
  // for a writer, as opening a FIFO would).
  bool open(const char* path) {
    fd_ = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);  // a FIFO does not wait
    if (fd_ < 0) return false;
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
      ::close(fd_);
      fd_ = -1;
      return false;
    }
    size_ = size_t(st.st_size);
    page_ = size_t(::sysconf(_SC_PAGESIZE));
    return true;
  }
  // Windows hold at least `bytes` from any offset (a frame and its line).
  void leastWindow(size_t bytes) {
    if (window_ < bytes + page_) window_ = bytes + page_;
  }
  size_t size() const { return size_; }

  // The bytes [off, off + len) of the file, len cut at the file's end (0
  // at or past it, with nullptr), their pages present; the end is the one
  // the file has when a view reaches it. nullptr with len left
  // nonzero: the bytes could not be mapped (len above the least window, or
  // the system refused). The pointer holds until the next call.
  const uint8_t* view(size_t off, size_t& len) {
    // The file's size now, at every view: bytes another program cut off the
    // file are not read (reading them through the mapping would end this
    // program), and a window reaching past the new end is mapped again.
    measure();
    if (map_ && size_ < mapOff_ + mapLen_) unmap();
    if (off >= size_) {
      len = 0;
      return nullptr;
    }
    if (len > size_ - off) len = size_ - off;
    if (!map_ || off < mapOff_ || off - mapOff_ + len > mapLen_) {
      unmap();
      mapOff_ = off - off % page_;
      mapLen_ = size_ - mapOff_ < window_ ? size_ - mapOff_ : window_;
      if (off - mapOff_ + len > mapLen_) return nullptr;
      // A page of zeros follows the window: a converter that reads a little
      // past a picture's last row (as one reading a library's padded frames
      // may) reads zeros there, not past the mapping.
      void* r = ::mmap(nullptr, mapLen_ + page_, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (r == MAP_FAILED) return nullptr;
      map_ = static_cast<uint8_t*>(r);
      if (::mmap(r, mapLen_, PROT_READ, MAP_PRIVATE | MAP_FIXED, fd_, off_t(mapOff_)) ==
          MAP_FAILED) {
        unmap();
        return nullptr;
      }
      ::madvise(map_, mapLen_, MADV_SEQUENTIAL);
    }
    const uint8_t* p = map_ + (off - mapOff_);
    bringIn(p, len);
    return p;
  }

 private:
  // The fault that touches a page maps the present pages around it up to
  // this far (aligned); a read of each such block brings a frame's pages
  // in, where a read of every page, or having the system populate them
  // (page by page), costs more.
  static constexpr uintptr_t kFaultAround = 65536;
  void bringIn(const uint8_t* p, size_t len) {
    if (len == 0) return;
    const uintptr_t first = reinterpret_cast<uintptr_t>(p), last = first + len - 1;
    for (uintptr_t a = first & ~(kFaultAround - 1); a <= last; a += kFaultAround)
      (void)*reinterpret_cast<const volatile uint8_t*>(a < first ? first : a);
    (void)*reinterpret_cast<const volatile uint8_t*>(last);
  }
  // The file's size now: one still being written (a capture to a file) is
  // read as far as it reaches, as reads would; one cut short, as far as it
  // still holds.
  void measure() {
    struct stat st {};
    if (fd_ >= 0 && ::fstat(fd_, &st) == 0 && st.st_size >= 0) size_ = size_t(st.st_size);
  }
  void unmap() {
    if (map_) ::munmap(map_, mapLen_ + page_);
    map_ = nullptr;
  }
  int fd_ = -1;
  size_t size_ = 0, page_ = 4096, window_ = kWindow;
  uint8_t* map_ = nullptr;
  size_t mapOff_ = 0, mapLen_ = 0;
};

}  // namespace ultienc
