// Our CPU painter against a plain reference: every pixel of quads drawn scaled up and down, shifted
// by fractions of a pixel, turned, flipped, tinted and cut from a sheet, in each blend mode, over a
// noisy background, compared with a double-precision bilinear sampler and the exact blend formulas.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <ostream>
#include <random>
#include <string>

#include "engine/painter_cpu.h"
#include "engine/painter_cpu_picture.h"
#include "engine/painter_cpu_rows.h"

namespace kx {
namespace {

constexpr int kW = 160, kH = 120;

struct Px {
  double a, r, g, b;  // premultiplied, 0..255
};

Px unpackPremultiplied(uint32_t v) {
  const double a = v >> 24;
  return {a, ((v >> 16) & 0xFF) * a / 255, ((v >> 8) & 0xFF) * a / 255, (v & 0xFF) * a / 255};
}

// Noise with a transparent quarter and a half-transparent band, so that skipped and partly
// covered texels are both exercised.
BitmapPtr noisePicture(int w, int h, unsigned seed, bool opaque) {
  auto b = Bitmap::create(w, h);
  std::mt19937 rng(seed);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t a = opaque ? 255 : (x < w / 2 && y < h / 2) ? 0 : (y % 7 < 3 ? 128 : 255);
      const uint32_t rgb = rng() & 0xFFFFFFu;
      b->pixels()[size_t(y) * b->pitchPixels() + x] = (a << 24) | rgb;
    }
  b->changed();
  return b;
}

struct Case {
  std::string name;
  bool solid;       // a solid quad instead of a picture
  bool opaque;      // the picture has no transparent pixels
  Bounds src;       // in a 48 × 40 picture
  Bounds dst;
  double turn, scaleX, scaleY, x, y;  // transform: translate · turn · scale
  Color tint;
  BlendMode blend;
  bool smooth = false;  // a soft round light instead of noise
  // Frame pixels per content unit: away from 1, a solid box covers its edge pixels in part.
  double frameScale = 1;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

Affine transformOf(const Case& c) {
  return Affine::translate(c.x, c.y) * Affine::rotateDegrees(c.turn) * Affine::scale(c.scaleX, c.scaleY);
}

// What a pixel becomes: the picture sampled at the pixel's centre, clamped to the texels of the
// source rectangle, tinted and blended.
uint32_t referencePixel(const Case& c, const Bitmap* pic, uint32_t dst, int x, int y) {
  const Vec2 local = transformOf(c).inverse().apply({x + 0.5, y + 0.5});
  // In a scaled frame a solid box straight across covers each pixel by the part of it inside.
  double part = 1;
  if (c.solid && c.frameScale != 1 && c.turn == 0) {
    const Bounds box = transformOf(c).mapBounds(c.dst);
    const auto inside = [](double lo, double hi, int p) { return std::clamp(std::min(hi, p + 1.0) - std::max(lo, double(p)), 0.0, 1.0); };
    part = inside(box.xMin, box.xMax, x) * inside(box.yMin, box.yMax, y);
    if (part == 0) return dst;
  } else if (local.x < c.dst.xMin || local.x >= c.dst.xMax || local.y < c.dst.yMin || local.y >= c.dst.yMax) {
    return dst;
  }
  Px s{255 * part, 255 * part, 255 * part, 255 * part};
  if (!c.solid) {
    const double u = c.src.xMin + (local.x - c.dst.xMin) * c.src.width() / c.dst.width() - 0.5;
    const double v = c.src.yMin + (local.y - c.dst.yMin) * c.src.height() / c.dst.height() - 0.5;
    const int sx0 = int(std::floor(c.src.xMin)), sx1 = int(std::ceil(c.src.xMax)) - 1;
    const int sy0 = int(std::floor(c.src.yMin)), sy1 = int(std::ceil(c.src.yMax)) - 1;
    const int iu = int(std::floor(u)), iv = int(std::floor(v));
    const double fu = u - iu, fv = v - iv;
    const auto texel = [&](int i, int j) {
      return unpackPremultiplied(pic->pixel(std::clamp(i, sx0, sx1), std::clamp(j, sy0, sy1)));
    };
    const Px p00 = texel(iu, iv), p10 = texel(iu + 1, iv), p01 = texel(iu, iv + 1), p11 = texel(iu + 1, iv + 1);
    const auto mix = [&](double Px::*ch) {
      return (p00.*ch * (1 - fu) + p10.*ch * fu) * (1 - fv) + (p01.*ch * (1 - fu) + p11.*ch * fu) * fv;
    };
    s = {mix(&Px::a), mix(&Px::r), mix(&Px::g), mix(&Px::b)};
  }
  const double ta = c.tint.a;
  s = {s.a * ta, s.r * c.tint.r * ta, s.g * c.tint.g * ta, s.b * c.tint.b * ta};
  const double d[3] = {double((dst >> 16) & 0xFF), double((dst >> 8) & 0xFF), double(dst & 0xFF)};
  const double sc[3] = {s.r, s.g, s.b};
  uint32_t out = 0xFF000000u;
  for (int k = 0; k < 3; ++k) {
    double r = d[k];
    switch (c.blend) {
      case BlendMode::normal: r = sc[k] + d[k] * (1 - s.a / 255); break;
      case BlendMode::add: r = d[k] + sc[k]; break;
      case BlendMode::multiply: r = d[k] * (255 - s.a + sc[k]) / 255; break;
      case BlendMode::screen: r = sc[k] + d[k] * (255 - sc[k]) / 255; break;
    }
    out |= uint32_t(std::clamp(std::lround(r), 0L, 255L)) << (16 - 8 * k);
  }
  return out;
}

// A soft round light: bright in the middle, fading to nothing before the edges.
BitmapPtr lightPicture(int w, int h) {
  auto b = Bitmap::create(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double dx = (x + 0.5 - w / 2.0) / (w / 2.0), dy = (y + 0.5 - h / 2.0) / (h / 2.0);
      const double v = std::max(0.0, 1 - std::sqrt(dx * dx + dy * dy) * 1.15);
      const uint32_t a = uint32_t(std::lround(255 * v * v));
      b->pixels()[size_t(y) * b->pitchPixels() + x] = (a << 24) | 0xFFD8A0u;
    }
  b->changed();
  return b;
}

// The picture at the left of a sheet 64 pixels wide, the rest white: nothing beyond a draw's
// source rectangle may show, and the painter's copy of a sheet this wide has rows longer than its
// pixels.
BitmapPtr inWiderSheet(const Bitmap& pic) {
  auto sheet = Bitmap::create(64, pic.height());
  for (int y = 0; y < pic.height(); ++y)
    for (int x = 0; x < sheet->width(); ++x)
      sheet->pixels()[size_t(y) * sheet->pitchPixels() + x] = x < pic.width() ? pic.pixel(x, y) : 0xFFFFFFFFu;
  sheet->changed();
  return sheet;
}

class CpuPainterReference : public ::testing::TestWithParam<Case> {};

// Every pixel against the reference; off-by-more-than-4 pixels and the mean bias are reported.
void expectMatchesReference(const Case& c, const Bitmap& background, const Bitmap& pic, const Bitmap& got) {
  int worst = 0, off = 0, covered = 0;
  long signedSum = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const uint32_t below = background.pixel(x, y);
      const uint32_t want = referencePixel(c, &pic, below, x, y);
      covered += want != below;
      const uint32_t have = got.pixel(x, y);
      int diff = 0;
      for (int k = 0; k < 24; k += 8) {
        const int d = int((have >> k) & 0xFF) - int((want >> k) & 0xFF);
        diff = std::max(diff, std::abs(d));
        if (want != below) signedSum += d;
      }
      worst = std::max(worst, diff);
      off += diff > 4;
    }
  EXPECT_GT(covered, 100) << "the quad must cover a good part of the frame";
  // A pixel whose centre lies on the quad's very edge may go either way.
  EXPECT_LE(off, 8) << "pixels more than 4 levels away; worst " << worst;
  // Rounding errors must cancel out: a bias of its own adds up over stacked layers.
  EXPECT_LT(std::abs(double(signedSum) / (3.0 * std::max(covered, 1))), 0.3) << "mean levels off the reference";
}

// Every build of the row kernels this processor can run draws the same picture, in the first
// frame and in the frames after it, where a draw that came back unchanged is drawn from its
// resampled pixels.
TEST_P(CpuPainterReference, MatchesThePlainSamplerPixelForPixel) {
  const Case& c = GetParam();
  const BitmapPtr background = noisePicture(kW, kH, 1, true);
  const BitmapPtr pic = inWiderSheet(*(c.smooth ? lightPicture(48, 40) : noisePicture(48, 40, 2, c.opaque)));

  for (const RowKernels& kernels : supportedRowKernels()) {
    CpuPainter painter(2, &kernels);
    for (int frame = 1; frame <= 3; ++frame) {
      SCOPED_TRACE(std::string(kernels.name) + ", frame " + std::to_string(frame));
      painter.beginFrame(kW, kH, c.frameScale);
      painter.draw({background.get(), {0, 0, kW, kH}, {0, 0, kW, kH}, {}, {1, 1, 1, 1}, BlendMode::normal});
      painter.draw({c.solid ? nullptr : pic.get(), c.src, c.dst, transformOf(c), c.tint, c.blend});
      painter.endFrame();
      const BitmapPtr got = painter.readFrame();
      ASSERT_TRUE(got);
      expectMatchesReference(c, *background, *pic, *got);
    }
  }
}

// Two magnified pictures drawn one after the other at the same place and scale, the first upside
// down, so that it ends on the source rows where the second begins: the second shows its own
// texels there, not the first one's.
TEST(CpuPainterMagnified, EachDrawShowsItsOwnTexels) {
  const BitmapPtr background = noisePicture(kW, kH, 1, true);
  const BitmapPtr light = lightPicture(48, 40), noise = noisePicture(48, 40, 2, false);
  const Case upright{"Magnified", false, false, {0, 0, 48, 40}, {-24, -20, 24, 20}, 0, 2.5, 2.5, 80.3, 61.7,
                     {1, 1, 1, 1}, BlendMode::add};
  Case flipped = upright;
  flipped.scaleY = -2.5;
  const BitmapPtr underNoise = Bitmap::create(kW, kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      underNoise->pixels()[size_t(y) * underNoise->pitchPixels() + x] =
          referencePixel(flipped, light.get(), background->pixel(x, y), x, y);
  for (const RowKernels& kernels : supportedRowKernels()) {
    SCOPED_TRACE(kernels.name);
    CpuPainter painter(2, &kernels);
    painter.beginFrame(kW, kH);
    painter.draw({background.get(), {0, 0, kW, kH}, {0, 0, kW, kH}, {}, {1, 1, 1, 1}, BlendMode::normal});
    painter.draw({light.get(), flipped.src, flipped.dst, transformOf(flipped), flipped.tint, flipped.blend});
    painter.draw({noise.get(), upright.src, upright.dst, transformOf(upright), upright.tint, upright.blend});
    painter.endFrame();
    const BitmapPtr got = painter.readFrame();
    ASSERT_TRUE(got);
    expectMatchesReference(upright, *underNoise, *noise, *got);
  }
}

// A picture made only to be drawn (a shape's raster, a text) is premultiplied in place: it draws as
// a copy of it kept straight does, from one painter or two, and again once its pixels are new.
TEST(CpuPainterDrawnOnly, DrawsAsAPictureWithACopy) {
  const BitmapPtr background = noisePicture(kW, kH, 1, true);
  const auto frameOf = [&](CpuPainter& painter, const Bitmap& pic) {
    painter.beginFrame(kW, kH);
    painter.draw({background.get(), {0, 0, kW, kH}, {0, 0, kW, kH}, {}, {1, 1, 1, 1}, BlendMode::normal});
    painter.draw({&pic, {0, 0, 48, 40}, {0, 0, 48, 40}, Affine::translate(30.4, 20.7) * Affine::scale(1.7, 1.7),
                  {1, 0.9f, 0.8f, 0.9f}, BlendMode::normal});
    painter.endFrame();
    return painter.readFrame();
  };
  const auto same = [](const Bitmap& a, const Bitmap& b) {
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        if (a.pixel(x, y) != b.pixel(x, y)) return false;
    return true;
  };
  for (unsigned seed : {2u, 3u}) {
    SCOPED_TRACE(seed);
    const BitmapPtr kept = noisePicture(48, 40, seed, false), drawnOnly = noisePicture(48, 40, seed, false);
    drawnOnly->setDrawnOnly();
    CpuPainter first(1), second(1), reference(1);
    const BitmapPtr want = frameOf(reference, *kept);
    EXPECT_TRUE(same(*frameOf(first, *drawnOnly), *want));
    EXPECT_TRUE(drawnOnly->premultipliedInPlace());
    EXPECT_TRUE(same(*frameOf(second, *drawnOnly), *want)) << "a second painter premultiplies it again";
    // New straight pixels, as a text rendered anew writes them.
    const BitmapPtr other = noisePicture(48, 40, seed + 10, false);
    for (int y = 0; y < 40; ++y)
      std::copy_n(other->pixels() + size_t(y) * other->pitchPixels(), 48,
                  drawnOnly->pixels() + size_t(y) * drawnOnly->pitchPixels());
    drawnOnly->changed();
    EXPECT_TRUE(same(*frameOf(first, *drawnOnly), *frameOf(reference, *other)));
  }
}

// A picture is premultiplied once for the painter: every channel c of a pixel of alpha a becomes
// c × a / 255 rounded, alpha stays, and each row keeps the span of its pixels that show. Rows with
// transparent borders of every width, none at all, and a width that is no whole number of groups.
TEST(CpuPainterPicture, PremultipliesEveryChannelAndFindsEachRowsVisibleSpan) {
  constexpr int w = 259, h = 256;
  const BitmapPtr pic = Bitmap::create(w, h);
  const auto shows = [](int x, int y) { return x >= y % 37 && x < w - y % 11; };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      pic->pixels()[size_t(y) * pic->pitchPixels() + x] =
          packArgb(shows(x, y) ? uint8_t(y) : 0, uint8_t(x), uint8_t(255 - x), uint8_t(x * 7));
  pic->changed();
  CpuPainter painter(1);
  painter.prepare(*pic);
  const auto* pm = static_cast<const CpuPainter::Picture*>(pic->backendTexture.get());
  ASSERT_TRUE(pm);
  int wrong = 0, wrongSpans = 0;
  for (int y = 0; y < h; ++y) {
    int first = w, end = 0;
    for (int x = 0; x < w; ++x) {
      const uint32_t v = pic->pixel(x, y), a = v >> 24;
      if (a) first = std::min(first, x), end = x + 1;
      uint32_t want = v & 0xFF000000u;
      for (int k = 0; k < 24; k += 8) want |= (((v >> k) & 0xFF) * a + 127) / 255 << k;
      wrong += pm->pixels[size_t(y) * pm->pitch + x] != want;
    }
    wrongSpans += pm->rowSpans[2 * size_t(y)] != (first < end ? first : 0) || pm->rowSpans[2 * size_t(y) + 1] != end;
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(wrongSpans, 0);
}

// A resampled draw serves only the same place, scale and fraction of a pixel: moved by a fraction,
// retinted or with its picture changed, the picture drawn is still the right one.
TEST(CpuPainterResampled, ServesOnlyTheSameDraw) {
  const BitmapPtr background = noisePicture(kW, kH, 1, true);
  BitmapPtr pic = noisePicture(48, 40, 2, false);
  Case c{"Scaled", false, false, {0, 0, 48, 40}, {0, 0, 48, 40}, 0, 1.3, 0.8, 20.3, 10.6, {1, 1, 1, 1},
         BlendMode::normal};
  CpuPainter painter(1);
  const auto frame = [&] {
    painter.beginFrame(kW, kH);
    painter.draw({background.get(), {0, 0, kW, kH}, {0, 0, kW, kH}, {}, {1, 1, 1, 1}, BlendMode::normal});
    painter.draw({pic.get(), c.src, c.dst, transformOf(c), c.tint, c.blend});
    painter.endFrame();
    return painter.readFrame();
  };
  frame();
  frame();
  EXPECT_GT(painter.resampledBytes(), 0u) << "a draw repeated unchanged is resampled";
  const struct {
    const char* name;
    std::function<void()> change;
  } changes[] = {
      {"moved by a fraction", [&] { c.x += 0.1; }},
      {"moved by whole pixels", [&] { c.x += 3; }},
      {"scaled", [&] { c.scaleX = 1.9; }},
      {"retinted", [&] { c.tint = {0.4f, 0.9f, 1, 0.7f}; }},
      {"another frame of the sheet", [&] { c.src = {8, 4, 40, 36}; }},
      {"picture changed", [&] {
         const BitmapPtr other = noisePicture(48, 40, 7, false);
         for (int y = 0; y < 40; ++y)
           std::copy_n(other->pixels() + size_t(y) * other->pitchPixels(), 48,
                       pic->pixels() + size_t(y) * pic->pitchPixels());
         pic->changed();
       }},
  };
  for (const auto& change : changes) {
    SCOPED_TRACE(change.name);
    change.change();
    for (int i = 0; i < 3; ++i) {
      const BitmapPtr got = frame();
      ASSERT_TRUE(got);
      expectMatchesReference(c, *background, *pic, *got);
    }
  }
}

// A scrolling tiled layer: tiles of one picture at whole tiles apart, those at the frame's edges
// cut off by it or by their own source rectangles. Made smaller, all of them, whole or cut, those
// before the first two whole ones too, are drawn from one resampling of the whole tile. Made
// larger, a tile cut by its source rectangle clamps its samples there, which the whole tile does
// not. Either way every pixel is the one its own tile samples.
TEST(CpuPainterResampled, TheTilesOfALayerShareOneResampling) {
  const BitmapPtr background = noisePicture(kW, kH, 1, true);
  const struct {
    const char* name;
    int picW, picH;
    double scale;
  } layers[] = {{"smaller", 60, 40, 0.8}, {"larger", 24, 20, 2}};
  for (const auto& layer : layers)
    for (const bool cutBySource : {false, true}) {
      SCOPED_TRACE(std::string(layer.name) + (cutBySource ? ", cut by their source rectangles" : ", cut by the frame"));
      const double w = layer.picW, h = layer.picH, tileW = w * layer.scale, tileH = h * layer.scale;
      const BitmapPtr pic = noisePicture(layer.picW, layer.picH, 3, true);
      CpuPainter painter(1);
      for (const double scroll : {0.0, 0.37, 1.81}) {
        SCOPED_TRACE("scrolled by " + std::to_string(scroll));
        std::vector<Case> tiles;
        for (int j = 0; j < 5; ++j)
          for (int i = 0; i < 5; ++i) {
            const double x = -24.2 + scroll + tileW * i, y = -16.2 - scroll + tileH * j;
            Bounds src{0, 0, w, h};
            // Cut as a layer would cut them: what the frame leaves of each tile, back in the picture's
            // texels (so that a whole tile's rectangle may fall short of its edges in the last bits).
            if (cutBySource)
              src = {(std::max(0.0, x) - x) / layer.scale, (std::max(0.0, y) - y) / layer.scale,
                     std::min(w, (std::min(double(kW), x + tileW) - x) / layer.scale),
                     std::min(h, (std::min(double(kH), y + tileH) - y) / layer.scale)};
            if (src.empty()) continue;
            tiles.push_back(
                {"Tile", false, true, src, src, 0, layer.scale, layer.scale, x, y, {1, 1, 1, 1}, BlendMode::normal});
          }
        painter.beginFrame(kW, kH);
        painter.draw({background.get(), {0, 0, kW, kH}, {0, 0, kW, kH}, {}, {1, 1, 1, 1}, BlendMode::normal});
        for (const Case& t : tiles) painter.draw({pic.get(), t.src, t.dst, transformOf(t), t.tint, t.blend});
        painter.endFrame();
        const BitmapPtr got = painter.readFrame();
        ASSERT_TRUE(got);
        if (layer.scale < 1) {
          // One whole tile resampled in this frame; the last frame's is kept until a frame leaves it unused.
          const size_t tile = size_t(tileW * tileH * 4 + tileH * 8);
          EXPECT_EQ(painter.resampledBytes(), scroll == 0 ? tile : 2 * tile);
        }
        int off = 0;
        for (int y = 0; y < kH; ++y)
          for (int x = 0; x < kW; ++x) {
            uint32_t want = background->pixel(x, y);
            for (const Case& t : tiles) want = referencePixel(t, pic.get(), want, x, y);
            const uint32_t have = got->pixel(x, y);
            for (int k = 0; k < 24; k += 8) off += std::abs(int((have >> k) & 0xFF) - int((want >> k) & 0xFF)) > 4;
          }
        EXPECT_LE(off, 8) << "channels more than 4 levels away from their tile's samples";
      }
    }
}

const Color kWhite{1, 1, 1, 1};

INSTANTIATE_TEST_SUITE_P(
    Quads, CpuPainterReference,
    ::testing::Values(
        Case{"ScaledUpAddTinted", false, false, {0, 0, 48, 40}, {-24, -20, 24, 20}, 0, 2.5, 2.5, 80.3, 61.7,
             {1, 0.6f, 0.3f, 0.8f}, BlendMode::add},
        Case{"ScaledUpTenfold", false, false, {30, 24, 34, 28}, {0, 0, 4, 4}, 0, 10.3, 9.7, 41.2, 30.6, {0.9f, 0.9f, 1, 0.5f},
             BlendMode::add},
        // A small picture stretched over much of the frame and faded, as a vignette is.
        Case{"StretchedFarFaded", false, false, {28, 24, 36, 30}, {0, 0, 8, 6}, 0, 13.3, 16.6, 20.4, 10.7,
             {0.5f, 0.5f, 0.5f, 0.625f}, BlendMode::normal},
        Case{"ShiftedByAFraction", false, true, {0, 0, 48, 40}, {0, 0, 48, 40}, 0, 1, 1, 20.37, 11.61, kWhite,
             BlendMode::normal},
        Case{"ShiftedTranslucentScreen", false, false, {0, 0, 48, 40}, {0, 0, 48, 40}, 0, 1, 1, 20.37, 11.61,
             {0.7f, 1, 0.9f, 0.8f}, BlendMode::screen},
        Case{"StretchedDownOnlyAdd", false, false, {0, 0, 48, 40}, {0, 0, 48, 40}, 0, 1, 2.3, 30.62, 7.3,
             {1, 0.8f, 0.6f, 0.9f}, BlendMode::add},
        Case{"CopiedOneToOne", false, true, {0, 0, 48, 40}, {0, 0, 48, 40}, 0, 1, 1, 21, 13, kWhite, BlendMode::normal},
        Case{"TranslucentOneToOne", false, false, {0, 0, 48, 40}, {0, 0, 48, 40}, 0, 1, 1, 21, 13, {1, 1, 1, 0.6f},
             BlendMode::normal},
        Case{"ScaledDownScreen", false, false, {0, 0, 48, 40}, {0, 0, 48, 40}, 0, 0.7, 0.8, 30.4, 20.2, kWhite,
             BlendMode::screen},
        Case{"TurnedAdd", false, false, {0, 0, 48, 40}, {-24, -20, 24, 20}, 30, 2.1, 2.1, 80.1, 60.4,
             {1, 1, 1, 0.9f}, BlendMode::add},
        Case{"TurnedNormalTinted", false, false, {0, 0, 48, 40}, {-24, -20, 24, 20}, 200, 1.6, 1.3, 79.6, 58.9,
             {0.5f, 1, 0.8f, 0.7f}, BlendMode::normal},
        Case{"Flipped", false, false, {0, 0, 48, 40}, {0, 0, 48, 40}, 0, -2, 2, 130.5, 10.25, kWhite,
             BlendMode::normal},
        Case{"ScaledMultiply", false, false, {0, 0, 48, 40}, {0, 0, 48, 40}, 0, 2.2, 2.2, 10.4, 5.3, kWhite,
             BlendMode::multiply},
        Case{"TurnedMultiply", false, false, {0, 0, 48, 40}, {-24, -20, 24, 20}, -35, 1.8, 1.8, 80.2, 60.3, kWhite,
             BlendMode::multiply},
        Case{"TurnedScreen", false, false, {0, 0, 48, 40}, {-24, -20, 24, 20}, 75, 1.8, 1.8, 80.2, 60.3,
             {1, 1, 1, 0.8f}, BlendMode::screen},
        // A frame of a sheet: its neighbours must never bleed in, whole or cut in the middle of a texel.
        Case{"SheetFrameScaledUp", false, false, {10.5, 12, 30, 31.5}, {0, 0, 40, 40}, 0, 2.7, 2.3, 15.2, 9.9,
             kWhite, BlendMode::normal},
        Case{"SheetFrameTurned", false, false, {10.5, 12, 30, 31.5}, {-20, -20, 20, 20}, 130, 2.3, 2.3, 80.7,
             60.1, kWhite, BlendMode::add},
        // Magnified so much that it is drawn in two steps (a small turned picture, then magnified).
        Case{"TurnedLightMagnified", false, false, {14, 10, 34, 30}, {-10, -10, 10, 10}, 33, 7.5, 6.5, 80.4, 60.2,
             {1, 0.9f, 0.7f, 0.9f}, BlendMode::add, true},
        Case{"TurnedLightMagnifiedScreen", false, false, {0, 0, 48, 40}, {-24, -20, 24, 20}, -70, 8.2, 8.2, 80.4,
             60.2, {1, 1, 1, 1}, BlendMode::screen, true},
        Case{"TurnedLightLessMagnified", false, false, {0, 0, 48, 40}, {-24, -20, 24, 20}, 161, 3.3, 3.1, 80.4, 60.2,
             {0.8f, 1, 1, 0.8f}, BlendMode::add, true},
        Case{"TurnedLightLeastMagnified", false, false, {0, 0, 48, 40}, {-24, -20, 24, 20}, -12, 2.6, 2.7, 80.4, 60.2,
             {0.75f, 0.4f, 0.2f, 0.75f}, BlendMode::add, true},
        Case{"SolidTurnedTranslucent", true, false, {}, {-40, -15, 40, 15}, 22, 1, 1, 80.3, 60.2,
             {0.2f, 0.7f, 1, 0.45f}, BlendMode::normal},
        Case{"SolidAdd", true, false, {}, {0, 0, 90, 60}, 0, 1, 1, 12.6, 20.3, {0.3f, 0.2f, 0.1f, 0.9f},
             BlendMode::add},
        Case{"SolidMultiply", true, false, {}, {0, 0, 90, 60}, 0, 1, 1, 12.6, 20.3, {0.3f, 0.9f, 0.5f, 1},
             BlendMode::multiply},
        // Lines a few pixels wide, as a grid's outlines are.
        Case{"SolidThinTranslucent", true, false, {}, {0, 0, 2, 150}, 0, 1, 1, 12.6, 5.3, {0, 0, 0, 0.15f},
             BlendMode::normal},
        Case{"SolidThinScreen", true, false, {}, {0, 0, 3, 120}, 0, 1, 1, 40.2, 10.7, {0.9f, 0.6f, 0.3f, 0.8f},
             BlendMode::screen},
        // Scaled down nearly twice, as a backdrop is in a frame painted smaller than the content.
        Case{"ScaledDownNearlyHalf", false, true, {0, 0, 48, 40}, {0, 0, 48, 40}, 0, 0.52, 0.53, 20.3, 30.6, kWhite,
             BlendMode::normal},
        // In a frame scaled from content units: the grid's lines 1.5 pixels wide at fractions of a
        // pixel, a line narrower than a pixel, an opaque box, and one within a single row.
        Case{"SolidThinPartEdges", true, false, {}, {0, 0, 1.52, 140}, 0, 1, 1, 12.6, 5.3, {0, 0, 0, 0.15f},
             BlendMode::normal, false, 0.76},
        Case{"SolidNarrowerThanAPixelAdd", true, false, {}, {0, 0, 0.45, 110}, 0, 1, 1, 40.3, 10.9,
             {0.9f, 0.8f, 0.7f, 1}, BlendMode::add, false, 0.76},
        Case{"SolidOpaquePartEdges", true, false, {}, {0, 0, 60.5, 45.25}, 0, 1, 1, 30.7, 20.35, {0.2f, 0.4f, 0.9f, 1},
             BlendMode::normal, false, 0.76},
        Case{"SolidWithinOneRowScreen", true, false, {}, {0, 0, 150, 0.6}, 0, 1, 1, 4.2, 50.3, {1, 1, 1, 1},
             BlendMode::screen, false, 0.76}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
}  // namespace kx
