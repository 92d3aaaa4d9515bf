// clipgen: writes the demo's station clips, small synthetic video files in
// the YUV4MPEG2 format (4:2:0, limited range, BT.601), the same on every run.
//
//   clipgen orbit FILE   a colour wheel with a white disc circling over it
//   clipgen sweep FILE   colour bars drifting sideways under a grey ramp
//
// 320 x 240, 50 frames at 25 a second: two seconds, which a station loops.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kWidth = 320, kHeight = 240, kFrames = 50;
constexpr double kPi = 3.14159265358979323846;

struct Yuv {
  double y, u, v;  // limited range: y 16-235, u and v 16-240
};

// Full-range RGB (0-1) to limited-range BT.601.
Yuv fromRgb(double r, double g, double b) {
  const double y = 0.299 * r + 0.587 * g + 0.114 * b;
  return {16 + 219 * y, 128 + 224 * 0.564 * (b - y), 128 + 224 * 0.713 * (r - y)};
}

// A fully saturated colour of hue h (0-1).
Yuv hue(double h) {
  h -= std::floor(h);
  const double x = h * 6;
  const int sector = int(x) % 6;
  const double f = x - std::floor(x);
  double r = 0, g = 0, b = 0;
  switch (sector) {
    case 0: r = 1, g = f; break;
    case 1: r = 1 - f, g = 1; break;
    case 2: g = 1, b = f; break;
    case 3: g = 1 - f, b = 1; break;
    case 4: r = f, b = 1; break;
    default: r = 1, b = 1 - f; break;
  }
  return fromRgb(r, g, b);
}

Yuv orbit(int frame, int x, int y) {
  const double cx = kWidth / 2.0, cy = kHeight / 2.0;
  const double angle = 2 * kPi * frame / kFrames;
  const double dx = x - cx, dy = y - cy;
  // The disc, 24 pels in radius, 70 pels from the centre.
  const double px = cx + 70 * std::cos(angle), py = cy + 70 * std::sin(angle);
  if ((x - px) * (x - px) + (y - py) * (y - py) < 24 * 24) return fromRgb(1, 1, 1);
  const double r = std::sqrt(dx * dx + dy * dy);
  if (r < 12) return fromRgb(0, 0, 0);
  Yuv c = hue(std::atan2(dy, dx) / (2 * kPi));
  // Darker towards the corners.
  const double shade = r > 110 ? std::max(0.35, 1 - (r - 110) / 120) : 1;
  c.y = 16 + (c.y - 16) * shade;
  c.u = 128 + (c.u - 128) * shade;
  c.v = 128 + (c.v - 128) * shade;
  return c;
}

Yuv sweep(int frame, int x, int y) {
  if (y < kHeight / 4) {
    const double level = double(x) / (kWidth - 1);
    return fromRgb(level, level, level);
  }
  static const double bars[8][3] = {{1, 1, 1}, {1, 1, 0}, {0, 1, 1}, {0, 1, 0},
                                    {1, 0, 1}, {1, 0, 0}, {0, 0, 1}, {0, 0, 0}};
  const int shifted = (x + frame * kWidth / kFrames) % kWidth;
  const double* c = bars[shifted * 8 / kWidth];
  return fromRgb(0.75 * c[0], 0.75 * c[1], 0.75 * c[2]);
}

uint8_t clamp(double v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : std::lround(v)); }

}  // namespace

int main(int argc, char** argv) {
  Yuv (*pattern)(int, int, int) = nullptr;
  if (argc == 3 && std::strcmp(argv[1], "orbit") == 0) pattern = orbit;
  if (argc == 3 && std::strcmp(argv[1], "sweep") == 0) pattern = sweep;
  if (!pattern) {
    std::fprintf(stderr, "usage: clipgen orbit|sweep FILE\n");
    return 2;
  }
  std::FILE* f = std::fopen(argv[2], "wb");
  if (!f) {
    std::fprintf(stderr, "clipgen: cannot write %s\n", argv[2]);
    return 1;
  }
  std::fprintf(f, "YUV4MPEG2 W%d H%d F25:1 Ip A1:1 C420jpeg XCOLORRANGE=LIMITED\n", kWidth,
               kHeight);
  std::vector<uint8_t> y(kWidth * kHeight), u(kWidth * kHeight / 4), v(kWidth * kHeight / 4);
  std::vector<Yuv> row(kWidth * 2);
  for (int n = 0; n < kFrames; ++n) {
    for (int j = 0; j < kHeight; j += 2) {
      for (int k = 0; k < 2; ++k)
        for (int i = 0; i < kWidth; ++i) {
          row[k * kWidth + i] = pattern(n, i, j + k);
          y[(j + k) * kWidth + i] = clamp(row[k * kWidth + i].y);
        }
      // Chroma: the mean of each 2 x 2 square.
      for (int i = 0; i < kWidth; i += 2) {
        double su = 0, sv = 0;
        for (int k = 0; k < 2; ++k)
          for (int d = 0; d < 2; ++d) {
            su += row[k * kWidth + i + d].u;
            sv += row[k * kWidth + i + d].v;
          }
        u[(j / 2) * (kWidth / 2) + i / 2] = clamp(su / 4);
        v[(j / 2) * (kWidth / 2) + i / 2] = clamp(sv / 4);
      }
    }
    std::fputs("FRAME\n", f);
    std::fwrite(y.data(), 1, y.size(), f);
    std::fwrite(u.data(), 1, u.size(), f);
    std::fwrite(v.data(), 1, v.size(), f);
  }
  if (std::fclose(f) != 0) {
    std::fprintf(stderr, "clipgen: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
