// A frame shown scaled: stretched over the window's pixels like a plain bilinear sampler clamped at
// the frame's edges, and, after a change, stretched again only where that change shows, to the
// same pixels as a stretch of the whole new frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "engine/painter_cpu.h"

namespace kx {
namespace {

constexpr int kW = 96, kH = 80;

BitmapPtr noise(unsigned seed) {
  auto b = Bitmap::create(kW, kH);
  std::mt19937 rng(seed);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) b->pixels()[size_t(y) * b->pitchPixels() + x] = 0xFF000000u | (rng() & 0xFFFFFFu);
  b->changed();
  return b;
}

// The frame: the noise, and over it a grey box (none when its rectangle is empty).
const Bitmap& paint(CpuPainter& painter, const Bitmap& picture, const CpuPainter::Rect& box) {
  painter.beginFrame(kW, kH);
  painter.draw({&picture, {0, 0, kW, kH}, {0, 0, kW, kH}, {}, {1, 1, 1, 1}, BlendMode::normal});
  if (box.x0 < box.x1)
    painter.draw({nullptr, {}, {double(box.x0), double(box.y0), double(box.x1), double(box.y1)}, {}, {0.5f, 0.5f, 0.5f, 1},
                  BlendMode::normal});
  painter.endFrame();
  return *painter.frame();
}

// Window pixels w × h in rows a few pixels longer, whose ends must stay as they were.
struct Window {
  static constexpr uint32_t kUntouched = 0x12345678u;
  int w, h, pitch;
  std::vector<uint32_t> pixels;
  Window(int w, int h) : w(w), h(h), pitch(w + 3), pixels(size_t(pitch) * h, kUntouched) {}
  uint32_t at(int x, int y) const { return pixels[size_t(y) * pitch + x]; }
  std::vector<CpuPainter::Rect> stretch(CpuPainter& painter, const std::vector<CpuPainter::Rect>& changed) {
    std::vector<CpuPainter::Rect> shown;
    painter.stretchFrame(pixels.data(), pitch, w, h, changed, shown);
    return shown;
  }
};

const CpuPainter::Rect kWhole{0, 0, kW, kH};

TEST(CpuPainterStretch, ShowsTheFrameAsABilinearSamplerClampedAtItsEdges) {
  const BitmapPtr picture = noise(5);
  CpuPainter painter(1);
  const Bitmap& frame = paint(painter, *picture, {});
  for (const auto& [w, h] : {std::pair{73, 61}, std::pair{150, 131}, std::pair{96, 80}, std::pair{41, 120}}) {
    SCOPED_TRACE(testing::Message() << w << " x " << h);
    Window window(w, h);
    const auto shown = window.stretch(painter, {kWhole});
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].x0 == 0 && shown[0].y0 == 0 && shown[0].x1 == w && shown[0].y1 == h);
    int worst = 0;
    for (int y = 0; y < h; ++y) {
      const double v = (y + 0.5) * kH / h - 0.5;
      const int iv = int(std::floor(v));
      const double fv = v - iv;
      for (int x = 0; x < w; ++x) {
        const double u = (x + 0.5) * kW / w - 0.5;
        const int iu = int(std::floor(u));
        const double fu = u - iu;
        const auto texel = [&](int i, int j, int shift) {
          return double((frame.pixel(std::clamp(i, 0, kW - 1), std::clamp(j, 0, kH - 1)) >> shift) & 0xFF);
        };
        for (int shift : {0, 8, 16, 24}) {
          const double want = (texel(iu, iv, shift) * (1 - fu) + texel(iu + 1, iv, shift) * fu) * (1 - fv) +
                              (texel(iu, iv + 1, shift) * (1 - fu) + texel(iu + 1, iv + 1, shift) * fu) * fv;
          worst = std::max(worst, std::abs(int((window.at(x, y) >> shift) & 0xFF) - int(std::lround(want))));
        }
      }
      for (int x = w; x < window.pitch; ++x) ASSERT_EQ(window.at(x, y), Window::kUntouched) << "past the row, at " << y;
    }
    EXPECT_LE(worst, 2) << "levels off, with 8-bit weights across and down";
  }
}

TEST(CpuPainterStretch, AChangeIsStretchedAgainOnlyOnTheRowsThatShowIt) {
  const BitmapPtr picture = noise(7);
  // Boxes at the frame's top and bottom edges, one row high, one pixel, and in the middle.
  const CpuPainter::Rect boxes[] = {{0, 0, kW, 3}, {10, kH - 1, 30, kH}, {40, 33, 41, 34}, {20, 50, 70, 61}};
  for (const auto& [w, h] : {std::pair{73, 61}, std::pair{150, 131}}) {
    for (const CpuPainter::Rect& box : boxes) {
      SCOPED_TRACE(testing::Message() << w << " x " << h << ", box at rows " << box.y0 << ".." << box.y1);
      CpuPainter painter(1);
      Window shown(w, h), whole(w, h);
      paint(painter, *picture, {});
      shown.stretch(painter, {kWhole});
      paint(painter, *picture, box);
      const auto rows = shown.stretch(painter, {box});
      whole.stretch(painter, {kWhole});
      EXPECT_EQ(shown.pixels, whole.pixels);
      int stretched = 0;
      for (const CpuPainter::Rect& r : rows) stretched += r.y1 - r.y0;
      // The box's own rows scaled, with a few to spare.
      EXPECT_LE(stretched, int(std::ceil((box.y1 - box.y0) * double(h) / kH)) + 6);
    }
  }
}

}  // namespace
}  // namespace kx
