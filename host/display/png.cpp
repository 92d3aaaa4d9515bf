#include <png.h>
#include <zlib.h>

#include <string>

#include "host/display/screen.h"

namespace stelo {

uint32_t rgbCrc32(const std::vector<uint32_t>& rgb) {
  uLong crc = crc32(0L, Z_NULL, 0);
  std::vector<uint8_t> bytes;
  bytes.reserve(rgb.size() * 3);
  for (uint32_t c : rgb) {
    bytes.push_back(uint8_t(c >> 16));
    bytes.push_back(uint8_t(c >> 8));
    bytes.push_back(uint8_t(c));
  }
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
  if (width == 0 || height == 0 || rgb.size() != size_t(width) * height) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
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

}  // namespace stelo
