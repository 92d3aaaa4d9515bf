// Little-endian helpers over byte spans. Every packet, record and file format
// in the system is read and written through these, never by casting a struct
// over foreign memory. Header-only; all but ByteBuffer are exception-free
// and allocate nothing, so deliverables use them too.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace stelo {

inline uint16_t get16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t get32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline void put16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void put32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

inline uint16_t get16(std::span<const uint8_t> s, size_t off) { return get16(s.data() + off); }
inline uint32_t get32(std::span<const uint8_t> s, size_t off) { return get32(s.data() + off); }
inline void put16(std::span<uint8_t> s, size_t off, uint16_t v) { put16(s.data() + off, v); }
inline void put32(std::span<uint8_t> s, size_t off, uint32_t v) { put32(s.data() + off, v); }

// A fixed-width text field: copies at most width bytes and pads with NUL.
inline void putText(uint8_t* p, size_t width, std::string_view text) {
  size_t n = text.size() < width ? text.size() : width;
  std::memcpy(p, text.data(), n);
  std::memset(p + n, 0, width - n);
}
// Reads a NUL-padded text field without assuming a terminator.
inline std::string getText(const uint8_t* p, size_t width) {
  size_t n = 0;
  while (n < width && p[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(p), n);
}

inline std::string toHex(std::span<const uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (uint8_t b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

inline int hexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Parses an even-length string of hex digits; false on anything else.
inline bool fromHex(std::string_view text, std::string& out) {
  out.clear();
  if (text.size() % 2) return false;
  for (size_t i = 0; i < text.size(); i += 2) {
    int hi = hexDigitValue(text[i]), lo = hexDigitValue(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out += char(hi * 16 + lo);
  }
  return true;
}

// ---- Checked access ---------------------------------------------------------

// A position in a span of bytes whose every access is checked against the
// end. A field that would pass the end is not touched and stops the cursor:
// ok() is false from then on and failedAt() is the offset of the field that
// did not fit. Offsets count from base, the position of these bytes in a
// larger record or file, so that an error names the byte a person would
// look for. Exception-free and allocation-free.
template <class Byte>
class ByteCursor {
 public:
  void skip(size_t n) { take(n); }
  // Moves to an offset of the record (counted from base); the end itself
  // may be reached.
  void seek(size_t offset) {
    if (offset < base_ || offset - base_ > b_.size())
      fail(offset);
    else if (ok_)
      pos_ = offset - base_;
  }
  size_t offset() const { return base_ + pos_; }
  // What is left to read or write; nothing once the cursor stopped.
  size_t remaining() const { return ok_ ? b_.size() - pos_ : 0; }
  bool atEnd() const { return pos_ == b_.size(); }
  bool ok() const { return ok_; }
  size_t failedAt() const { return failedAt_; }

 protected:
  ByteCursor(std::span<Byte> bytes, size_t base) : b_(bytes), base_(base) {}
  // The next n bytes, or null (and the cursor stopped) when they do not fit.
  Byte* take(size_t n) {
    if (!ok_) return nullptr;
    if (b_.size() - pos_ < n) {
      fail(base_ + pos_);
      return nullptr;
    }
    pos_ += n;
    return b_.data() + pos_ - n;
  }

 private:
  void fail(size_t at) {
    if (ok_) failedAt_ = at;
    ok_ = false;
  }
  std::span<Byte> b_;
  size_t base_;
  size_t pos_ = 0;
  bool ok_ = true;
  size_t failedAt_ = 0;
};

// Reads little-endian fields; a field that does not fit reads as 0 (or
// empty) and stops the reader. Each field has two forms: one returns the
// value (check ok() after a run of reads), the other fills a variable and
// returns whether it could (for chains of && and ||).
class ByteReader : public ByteCursor<const uint8_t> {
 public:
  explicit ByteReader(std::span<const uint8_t> bytes, size_t base = 0) : ByteCursor(bytes, base) {}
  explicit ByteReader(std::string_view bytes, size_t base = 0)
      : ByteReader(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), base) {}

  uint8_t u8() {
    const uint8_t* p = take(1);
    return p ? *p : 0;
  }
  uint16_t u16() {
    const uint8_t* p = take(2);
    return p ? get16(p) : 0;
  }
  uint32_t u32() {
    const uint8_t* p = take(4);
    return p ? get32(p) : 0;
  }
  // The next n bytes as they are.
  std::string_view bytes(size_t n) {
    const uint8_t* p = take(n);
    return p ? std::string_view(reinterpret_cast<const char*>(p), n) : std::string_view();
  }
  // A NUL-padded text field of width bytes: its text up to the first NUL.
  std::string_view text(size_t width) {
    std::string_view f = bytes(width);
    return f.substr(0, std::min(f.find('\0'), f.size()));
  }

  bool u8(uint8_t& v) { return fill(v, u8()); }
  bool u16(uint16_t& v) { return fill(v, u16()); }
  bool i16(int16_t& v) { return fill(v, int16_t(u16())); }
  bool u32(uint32_t& v) { return fill(v, u32()); }
  bool bytes(size_t n, std::span<const uint8_t>& out) {
    std::string_view b = bytes(n);
    return fill(out, std::span(reinterpret_cast<const uint8_t*>(b.data()), b.size()));
  }
  // Host code only: the string allocates.
  bool bytes(size_t n, std::string& out) { return fill(out, std::string(bytes(n))); }

 private:
  // Stores what a read gave when it succeeded; the variable is left alone
  // when it did not.
  template <class T, class V>
  bool fill(T& out, V&& value) {
    if (!ok()) return false;
    out = std::forward<V>(value);
    return true;
  }
};

// Writes little-endian fields into a fixed span; a field that does not fit
// writes nothing and stops the writer.
class ByteWriter : public ByteCursor<uint8_t> {
 public:
  explicit ByteWriter(std::span<uint8_t> bytes, size_t base = 0) : ByteCursor(bytes, base) {}
  ByteWriter(uint8_t* bytes, size_t size) : ByteWriter(std::span(bytes, size)) {}

  void u8(uint8_t v) {
    if (uint8_t* p = take(1)) *p = v;
  }
  void u16(uint16_t v) {
    if (uint8_t* p = take(2)) put16(p, v);
  }
  void u32(uint32_t v) {
    if (uint8_t* p = take(4)) put32(p, v);
  }
  void bytes(std::span<const uint8_t> v) {
    if (uint8_t* p = take(v.size())) std::memcpy(p, v.data(), v.size());
  }
  // A text field of width bytes: at most width bytes of text, NUL-padded.
  void text(size_t width, std::string_view v) {
    if (uint8_t* p = take(width)) putText(p, width, v);
  }
};

// A record field and the variable it mirrors: its offset and width (2 or 4
// bytes) in the record, and a 16- or 32-bit variable (neither: a reserved
// field, stored as 0 and not loaded). One list of them serves both ways, so
// a record's getter and setter cannot drift apart. A 32-bit field loaded into
// a 16-bit variable keeps the low 16 bits.
struct FieldBinding {
  uint16_t offset;
  uint8_t width;
  uint16_t* u16 = nullptr;
  uint32_t* u32 = nullptr;
  bool readOnly = false;  // stored, never loaded
};
constexpr FieldBinding bindField(uint16_t offset, uint8_t width, uint16_t& v) {
  return {offset, width, &v, nullptr};
}
constexpr FieldBinding bindField(uint16_t offset, uint8_t width, uint32_t& v) {
  return {offset, width, nullptr, &v};
}
constexpr FieldBinding reservedField(uint16_t offset, uint8_t width) { return {offset, width}; }
constexpr FieldBinding readOnly(FieldBinding f) {
  f.readOnly = true;
  return f;
}

// The variables into the record; false when a field does not fit.
inline bool storeFields(std::span<uint8_t> record, std::span<const FieldBinding> fields) {
  ByteWriter w(record);
  for (const FieldBinding& f : fields) {
    uint32_t v = f.u16 ? *f.u16 : f.u32 ? *f.u32 : 0;
    w.seek(f.offset);
    if (f.width == 2)
      w.u16(uint16_t(v));
    else
      w.u32(v);
  }
  return w.ok();
}
// The record into the variables (not the read-only ones); false, changing
// nothing, when a field does not fit.
inline bool loadFields(std::span<const uint8_t> record, std::span<const FieldBinding> fields) {
  for (const FieldBinding& f : fields)
    if (size_t(f.offset) + f.width > record.size()) return false;
  for (const FieldBinding& f : fields) {
    if (f.readOnly) continue;
    uint32_t v = f.width == 2 ? get16(record.data() + f.offset) : get32(record.data() + f.offset);
    if (f.u16) *f.u16 = uint16_t(v);
    if (f.u32) *f.u32 = v;
  }
  return true;
}

// A growing little-endian byte buffer for encoders in host code (it
// allocates, so deliverables use ByteWriter over memory they own instead).
class ByteBuffer {
 public:
  void u8(uint8_t v) { s_.push_back(char(v)); }
  void u16(uint16_t v) {
    uint8_t b[2];
    put16(b, v);
    s_.append(reinterpret_cast<const char*>(b), 2);
  }
  void u32(uint32_t v) {
    uint8_t b[4];
    put32(b, v);
    s_.append(reinterpret_cast<const char*>(b), 4);
  }
  void bytes(std::string_view v) { s_.append(v); }
  // A text preceded by its 16-bit length.
  void text16(std::string_view v) {
    u16(uint16_t(v.size()));
    bytes(v);
  }
  size_t size() const { return s_.size(); }
  std::span<const uint8_t> view() const {
    return {reinterpret_cast<const uint8_t*>(s_.data()), s_.size()};
  }
  const std::string& str() const { return s_; }
  std::string release() { return std::move(s_); }

 private:
  std::string s_;
};

}  // namespace stelo
