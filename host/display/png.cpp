/*
 * Packs pictures of 0xRRGGBB pels into PNG bytes held in a std::string, unpacks them again, and
 * computes a checksum over the pels. Both directions hand libpng callbacks that work on memory, so
 * no file is opened. libpng reports an error by jumping back to the setjmp in encodePng or
 * decodePng, which then frees the structs, empties its outputs and returns false.
 */
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/display/screen.h"

namespace stelo {

uint32_t rgbCrc32(const std::vector<uint32_t>& rgb) {
  uLong crc = crc32(0L, Z_NULL, 0);
  std::vector<uint8_t> bytes;
  bytes.reserve(rgb.size() * 3);
  for (uint32_t c : rgb) {
    // Bytes go in as red, green, blue, whatever the host's byte order: 0x112233 adds 11, 22, 33.
    bytes.push_back(uint8_t(c >> 16));
    bytes.push_back(uint8_t(c >> 8));
    bytes.push_back(uint8_t(c));
  }
  // An empty picture keeps zlib's starting value, 0.
  if (!bytes.empty()) crc = crc32(crc, bytes.data(), uInt(bytes.size()));
  return uint32_t(crc);
}

namespace {
void appendBytes(png_structp png, png_bytep data, png_size_t n) {
  auto* out = static_cast<std::string*>(png_get_io_ptr(png));
  out->append(reinterpret_cast<const char*>(data), n);
}
void noFlush(png_structp) {}
}  // namespace

bool encodePng(const std::vector<uint32_t>& rgb, uint32_t width, uint32_t height,
               std::string& out) {
  out.clear();
  // Widening before the multiplication keeps a large width times height from wrapping in 32 bits
  // and matching a short vector.
  if (width == 0 || height == 0 || rgb.size() != size_t(width) * height) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // Declared ahead of setjmp, so a jump back from libpng does not leave its scope and skip the
  // destructor.
  std::vector<uint8_t> row(size_t(width) * 3);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    out.clear();
    return false;
  }
  png_set_write_fn(png, &out, appendBytes, noFlush);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (uint32_t y = 0; y < height; ++y) {
    const uint32_t* src = rgb.data() + size_t(y) * width;
    for (uint32_t x = 0; x < width; ++x) {
      row[3 * x] = uint8_t(src[x] >> 16);
      row[3 * x + 1] = uint8_t(src[x] >> 8);
      row[3 * x + 2] = uint8_t(src[x]);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

namespace {
// What a screenshot can be, with room to spare.
constexpr uint32_t kMaxPngSide = 16384;
// 67108864 pels, or 192 MiB at three bytes each. The side limit alone would let through four times
// as many.
constexpr size_t kMaxPngPels = size_t(1) << 26;
struct PngInput {
  const std::string* bytes;
  size_t at;
};
void takeBytes(png_structp png, png_bytep data, png_size_t n) {
  auto* in = static_cast<PngInput*>(png_get_io_ptr(png));
  // at never passes the end, so the subtraction cannot wrap. png_error does not return, so the
  // copy runs only when n bytes remain.
  if (in->bytes->size() - in->at < n) png_error(png, "short");
  std::copy_n(in->bytes->data() + in->at, n, reinterpret_cast<char*>(data));
  in->at += n;
}
}  // namespace

bool decodePng(const std::string& bytes, std::vector<uint32_t>& rgb, uint32_t& width,
               uint32_t& height) {
  rgb.clear();
  width = height = 0;
  // The length is tested first because the comparison reads eight bytes.
  if (bytes.size() < 8 || png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, 8))
    return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  // Reading starts at 0, not 8: libpng is not told that the signature was checked, so it expects
  // to read it itself.
  PngInput in{&bytes, 0};
  std::vector<uint8_t> pels;
  std::vector<png_bytep> rows;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    rgb.clear();
    width = height = 0;
    return false;
  }
  png_set_read_fn(png, &in, takeBytes);
  png_set_user_limits(png, kMaxPngSide, kMaxPngSide);
  png_read_info(png, info);
  // Every layout becomes 8-bit RGB.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_strip_alpha(png);
  png_set_gray_to_rgb(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const uint32_t w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  // The row buffers below hold exactly 3 * w bytes, so any other row size must stop here, before
  // libpng writes into them.
  if (png_get_rowbytes(png, info) != size_t(w) * 3 || size_t(w) * h > kMaxPngPels)
    png_error(png, "layout");
  pels.resize(size_t(w) * 3 * h);
  rows.resize(h);
  for (uint32_t y = 0; y < h; ++y) rows[y] = pels.data() + size_t(y) * w * 3;
  png_read_image(png, rows.data());
  png_destroy_read_struct(&png, &info, nullptr);
  rgb.resize(size_t(w) * h);
  for (size_t i = 0; i < rgb.size(); ++i)
    rgb[i] = uint32_t(pels[3 * i]) << 16 | uint32_t(pels[3 * i + 1]) << 8 | pels[3 * i + 2];
  // The size is set only once the pels are complete; until then the caller sees 0 x 0.
  width = w;
  height = h;
  return true;
}

}  // namespace stelo
