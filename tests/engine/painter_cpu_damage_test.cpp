// The CPU painter paints again only what changed between frames: after each kind of change the
// frame must be what a painter without any history draws, and the damage it reports must cover
// the change without spreading over the whole frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/painter_cpu.h"

namespace kx {
namespace {

constexpr int kW = 200, kH = 160;

BitmapPtr noise(int w, int h, unsigned seed, bool opaque) {
  auto b = Bitmap::create(w, h);
  std::mt19937 rng(seed);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t a = opaque ? 255 : (x + y) % 5 == 0 ? 0 : 200;
      b->pixels()[size_t(y) * b->pitchPixels() + x] = (a << 24) | (rng() & 0xFFFFFFu);
    }
  b->changed();
  return b;
}

struct Sprite {
  Bitmap* bitmap;  // nullptr: a solid quad
  Bounds src, dst;
  Affine transform;
  Color tint;
  BlendMode blend;
};

struct Scene {
  bool background = true;
  std::vector<Sprite> sprites;
};

// The sprites at `scale` frame pixels per unit, as a frame painted smaller than the content has them.
void paint(CpuPainter& painter, const Scene& scene, Bitmap& background, double scale = 1) {
  painter.beginFrame(kW, kH, scale);
  if (scene.background)
    painter.draw({&background, {0, 0, kW, kH}, {0, 0, kW, kH}, {}, {1, 1, 1, 1}, BlendMode::normal});
  for (const Sprite& s : scene.sprites)
    painter.draw({s.bitmap, s.src, s.dst, Affine::scale(scale, scale) * s.transform, s.tint, s.blend});
  painter.endFrame();
}

// Channels more than `levels` apart (a resampled draw may round differently from a direct one).
int pixelsOff(const Bitmap& a, const Bitmap& b, int levels = 2) {
  int off = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const uint32_t p = a.pixel(x, y), q = b.pixel(x, y);
      for (int k = 0; k < 24; k += 8) off += std::abs(int((p >> k) & 0xFF) - int((q >> k) & 0xFF)) > levels;
    }
  return off;
}

bool covers(const std::vector<CpuPainter::Rect>& rects, int x, int y) {
  return std::any_of(rects.begin(), rects.end(), [&](const auto& r) { return x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1; });
}

TEST(CpuPainterDamage, RepaintsExactlyWhatChanged) {
  const BitmapPtr background = noise(kW, kH, 1, true);
  const BitmapPtr picture = noise(40, 30, 2, false), other = noise(40, 30, 3, false);
  const Scene start{true,
                    {{picture.get(), {0, 0, 40, 30}, {0, 0, 40, 30}, Affine::translate(20.3, 15.6) * Affine::scale(1.4, 1.4),
                      {1, 1, 1, 1}, BlendMode::normal},
                     {picture.get(), {0, 0, 40, 30}, {-20, -15, 20, 15}, Affine::translate(120, 90) * Affine::rotateDegrees(25),
                      {1, 0.8f, 0.6f, 0.9f}, BlendMode::add},
                     {nullptr, {}, {0, 0, 30, 20}, Affine::translate(60, 100), {0.2f, 0.5f, 1, 0.6f}, BlendMode::normal}}};
  struct Change {
    std::string name;
    std::function<void(Scene&)> apply;
    bool small;  // the damage stays well short of the whole frame
  };
  const std::vector<Change> changes = {
      {"nothing", [](Scene&) {}, true},
      {"moved by a fraction", [](Scene& s) { s.sprites[0].transform = Affine::translate(20.7, 15.6) * Affine::scale(1.4, 1.4); }, true},
      {"moved far", [](Scene& s) { s.sprites[0].transform = Affine::translate(110, 20) * Affine::scale(1.4, 1.4); }, true},
      {"turned further", [](Scene& s) { s.sprites[1].transform = Affine::translate(120, 90) * Affine::rotateDegrees(31); }, true},
      {"retinted", [](Scene& s) { s.sprites[2].tint = {1, 0.2f, 0.2f, 0.9f}; }, true},
      {"another picture", [&](Scene& s) { s.sprites[0].bitmap = other.get(); }, true},
      {"removed", [](Scene& s) { s.sprites.erase(s.sprites.begin() + 2); }, true},
      {"added", [&](Scene& s) {
         s.sprites.push_back({other.get(), {0, 0, 40, 30}, {0, 0, 40, 30}, Affine::translate(150, 10), {1, 1, 1, 1}, BlendMode::screen});
       }, true},
      {"order swapped", [](Scene& s) { std::swap(s.sprites[0], s.sprites[1]); }, false},
      {"no background", [](Scene& s) { s.background = false; }, false},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    CpuPainter painter(2), fresh(2);
    std::vector<CpuPainter::Rect> rects;
    Scene scene = start;
    paint(painter, scene, *background);
    paint(painter, scene, *background);  // now with its resampled draws
    painter.takeDamage(rects);
    const BitmapPtr before = painter.readFrame();
    change.apply(scene);
    paint(painter, scene, *background);
    paint(fresh, scene, *background);
    const BitmapPtr got = painter.readFrame(), want = fresh.readFrame();
    ASSERT_TRUE(got && want && before);
    EXPECT_EQ(pixelsOff(*got, *want), 0);

    const bool whole = painter.takeDamage(rects);
    // Every pixel that changed is inside the damage.
    int outside = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        outside += got->pixel(x, y) != before->pixel(x, y) && !whole && !covers(rects, x, y);
    EXPECT_EQ(outside, 0);
    if (change.small) {
      EXPECT_FALSE(whole);
      long area = 0;
      for (const auto& r : rects) area += long(r.x1 - r.x0) * (r.y1 - r.y0);
      EXPECT_LT(area, long(kW) * kH / 2);
    }
    if (change.name == "nothing") {
      EXPECT_TRUE(rects.empty());
    }
  }
}

// Many small draws that stay the same from frame to frame (a grid of translucent lines, pictures at
// whole pixels and scaled) are drawn as one picture of them all; whatever changes among them, the frame stays
// what they draw one by one, and the change is in the damage.
TEST(CpuPainterDamage, RunsOfStillDrawsFollowTheirChanges) {
  // At the content's own size, and in a frame scaled from it, where the lines' edges cover pixels
  // in part.
  for (const double scale : {1.0, 0.76}) {
    SCOPED_TRACE("scale " + std::to_string(scale));
    const BitmapPtr background = noise(kW, kH, 1, true);
    const BitmapPtr picture = noise(24, 18, 5, false);
    Scene scene{true, {}};
    for (int i = 0; i < 6; ++i)
      for (int lit = 0; lit < 2; ++lit) {
        // An outline's left and top edges, the light one a pixel up and left of the shade.
        const double x = 10 + 30 * i - lit, y = 20 - lit;
        const Color c = lit ? Color{1, 1, 1, 0.1f} : Color{0, 0, 0, 0.15f};
        scene.sprites.push_back({nullptr, {}, {0, 0, 2, 100}, Affine::translate(x, y), c, BlendMode::normal});
        scene.sprites.push_back({nullptr, {}, {0, 0, 32, 2}, Affine::translate(x, y), c, BlendMode::normal});
      }
    for (int i = 0; i < 6; ++i)
      scene.sprites.push_back({picture.get(), {0, 0, 24, 18}, {0, 0, 24, 18}, Affine::translate(15 + 25 * i, 60 + 7 * i),
                               {1, 0.9f, 0.8f, 0.8f}, BlendMode::normal});
    // Scaled up (so much that it is not resampled ahead) and down, between pixels, over the others.
    scene.sprites.push_back({picture.get(), {0, 0, 24, 18}, {0, 0, 24, 18},
                             Affine::translate(20.3, 60.6) * Affine::scale(3.2, 3.3), {0.8f, 1, 1, 0.9f}, BlendMode::normal});
    scene.sprites.push_back({picture.get(), {2, 1, 20, 15}, {0, 0, 18, 14},
                             Affine::translate(120.5, 70.25) * Affine::scale(0.6, 0.7), {1, 1, 1, 1}, BlendMode::normal});
    ASSERT_GE(scene.sprites.size(), CpuPainter::kMinStillRun);

    CpuPainter painter(2);
    std::vector<CpuPainter::Rect> rects;
    // Scaled, every picture of the run is sampled into its picture, rounded there to whole levels,
    // and where they overlap that may come to a level more.
    const auto expectAsDrawnOneByOne = [&] {
      CpuPainter fresh(2);
      paint(fresh, scene, *background, scale);
      const BitmapPtr got = painter.readFrame(), want = fresh.readFrame();
      ASSERT_TRUE(got && want);
      EXPECT_EQ(pixelsOff(*got, *want, scale == 1 ? 2 : 3), 0);
    };
    for (int frame = 0; frame < 4; ++frame) paint(painter, scene, *background, scale);
    EXPECT_GT(painter.flattenedBytes(), 0u) << "the run is drawn as one picture from its fourth frame (the picture "
                                               "scaled down is resampled in its second)";
    expectAsDrawnOneByOne();

    const Scene still = scene;
    const std::vector<std::pair<std::string, std::function<void(Scene&)>>> changes = {
        {"a line moved", [](Scene& s) { s.sprites[4].transform = Affine::translate(70, 30); }},
        {"a picture retinted", [](Scene& s) { s.sprites[26].tint = {0.3f, 1, 1, 0.9f}; }},
        {"a line gone", [](Scene& s) { s.sprites.erase(s.sprites.begin() + 9); }},
        {"a line added", [](Scene& s) {
           s.sprites.push_back({nullptr, {}, {0, 0, 120, 3}, Affine::translate(30, 140), {1, 0, 0, 0.5f}, BlendMode::normal});
         }},
        {"as it was", [&](Scene& s) { s = still; }},
    };
    for (const auto& [name, apply] : changes) {
      SCOPED_TRACE(name);
      painter.takeDamage(rects);
      const BitmapPtr before = painter.readFrame();
      apply(scene);
      // Three frames of each: the change, then the changed run flattened anew.
      for (int frame = 0; frame < 3; ++frame) {
        paint(painter, scene, *background, scale);
        expectAsDrawnOneByOne();
        if (frame > 0) continue;
        const bool whole = painter.takeDamage(rects);
        const BitmapPtr got = painter.readFrame();
        int outside = 0;
        for (int y = 0; y < kH; ++y)
          for (int x = 0; x < kW; ++x) outside += got->pixel(x, y) != before->pixel(x, y) && !whole && !covers(rects, x, y);
        EXPECT_EQ(outside, 0);
      }
    }
  }
}

// A run of still draws is found however many changing draws come before it in the list (the
// title's turning bricks are dozens).
TEST(CpuPainterDamage, StillRunsAfterManyChangingDraws) {
  const BitmapPtr background = noise(kW, kH, 1, true);
  const auto sceneOf = [](int frame) {
    Scene s{true, {}};
    for (int i = 0; i < 60; ++i) {
      const Affine turning = Affine::translate(3 * i, 5 + 2 * frame + i % 5 * 9) * Affine::rotateDegrees(7 * frame + i);
      s.sprites.push_back({nullptr, {}, {0, 0, 6, 6}, turning, {1, 0.5f, 0, 0.6f}, BlendMode::normal});
    }
    for (int i = 0; i < 20; ++i) {
      const Affine at = Affine::translate(5 + 9 * i, 80);
      s.sprites.push_back({nullptr, {}, {0, 0, 2, 60}, at, {0, 0, 0, 0.2f}, BlendMode::normal});
    }
    return s;
  };
  CpuPainter painter(1);
  for (int frame = 0; frame < 3; ++frame) paint(painter, sceneOf(frame), *background);
  EXPECT_GT(painter.flattenedBytes(), 0u) << "the twenty lines are drawn as one picture from their third frame";
  CpuPainter fresh(1);
  paint(fresh, sceneOf(2), *background);
  const BitmapPtr got = painter.readFrame(), want = fresh.readFrame();
  ASSERT_TRUE(got && want);
  EXPECT_EQ(pixelsOff(*got, *want), 0);
}

// What opaque pictures cover is not drawn below them, and nothing shows through where they do not:
// each pixel is the top picture's where one covers it and the lower draw's elsewhere, and the work
// saved shows in the pixels drawn.
TEST(CpuPainterDamage, OpaqueDrawsHideWhatIsBelowThem) {
  const BitmapPtr below = noise(kW, kH, 6, false), tile = noise(50, 40, 7, true);
  const auto at = [&](double x, double y, double w, double h) {
    return Sprite{tile.get(), {0, 0, 50, 40}, {0, 0, w, h}, Affine::translate(x, y), {1, 1, 1, 1}, BlendMode::normal};
  };
  const struct {
    std::string name;
    std::vector<Sprite> covers;
    bool saves;  // some of the lower draw is left undrawn
  } cases[] = {
      {"its right side", {at(120, -5, 90, 170)}, true},
      {"its bottom, by two side by side", {at(-3, 100, 110, 70), at(107, 100, 100, 70)}, true},
      {"all of it", {at(-10, -10, 110, 90), at(100, -10, 110, 90), at(-10, 80, 110, 90), at(100, 80, 110, 90)}, true},
      {"its middle", {at(60, 50, 80, 60)}, true},
      {"a side, turned a little", {{tile.get(), {0, 0, 50, 40}, {0, 0, 90, 170}, Affine::translate(120, -5) * Affine::rotateDegrees(2),
                                    {1, 1, 1, 1}, BlendMode::normal}}, false},
  };
  CpuPainter plain(1);
  paint(plain, Scene{true, {{below.get(), {0, 0, kW, kH}, {0, 0, kW, kH}, {}, {1, 1, 1, 1}, BlendMode::normal}}},
        *below);
  const BitmapPtr uncovered = plain.readFrame();
  const uint64_t belowPixels = plain.pixelsDrawn();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Scene scene{true, {{below.get(), {0, 0, kW, kH}, {0, 0, kW, kH}, {}, {1, 1, 1, 1}, BlendMode::normal}}};
    scene.sprites.insert(scene.sprites.end(), c.covers.begin(), c.covers.end());
    CpuPainter painter(1), coversAlone(1);
    paint(painter, scene, *below);
    paint(coversAlone, Scene{false, c.covers}, *below);
    const BitmapPtr got = painter.readFrame(), top = coversAlone.readFrame();
    ASSERT_TRUE(got && top);
    // The covers alone leave black where they do not reach (the frame is cleared to black, and the
    // tile has no black pixels).
    int wrong = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const uint32_t want = top->pixel(x, y) != 0xFF000000u ? top->pixel(x, y) : uncovered->pixel(x, y);
        wrong += got->pixel(x, y) != want;
      }
    EXPECT_EQ(wrong, 0);
    const uint64_t coversPixels = coversAlone.pixelsDrawn();
    if (c.saves) EXPECT_LT(painter.pixelsDrawn(), belowPixels + coversPixels);
    else EXPECT_EQ(painter.pixelsDrawn(), belowPixels + coversPixels);
  }
}

// A bitmap whose pixels changed in place is drawn anew, though the draw is the same.
TEST(CpuPainterDamage, PixelsChangedInPlaceAreDrawn) {
  const BitmapPtr background = noise(kW, kH, 1, true);
  BitmapPtr picture = noise(40, 30, 2, true);
  CpuPainter painter(1);
  const auto frame = [&](Bitmap* b) {
    paint(painter, Scene{true, {{b, {0, 0, 40, 30}, {0, 0, 40, 30}, Affine::translate(30, 40), {1, 1, 1, 1}, BlendMode::normal}}},
          *background);
    return painter.readFrame();
  };
  frame(picture.get());
  const BitmapPtr replacement = noise(40, 30, 9, true);
  for (int y = 0; y < 30; ++y)
    std::copy_n(replacement->pixels() + size_t(y) * replacement->pitchPixels(), 40,
                picture->pixels() + size_t(y) * picture->pitchPixels());
  picture->changed();
  EXPECT_EQ(frame(picture.get())->pixel(35, 45), replacement->pixel(5, 5));
}

}  // namespace
}  // namespace kx

namespace kx {
namespace {

// Opaque pictures that together cover the frame stand in for its clearing; where they leave a gap,
// the frame is cleared to black there, whatever the last frame showed.
TEST(CpuPainterDamage, OpaqueTilesReplaceTheClearingOnlyWhereTheyCover) {
  const BitmapPtr tile = noise(64, 64, 4, true);
  const auto tiles = [&](bool all) {
    Scene s{false, {}};
    // 2 × 2 tiles scaled to just over half the frame each, at fractions of a pixel.
    for (int i = 0; i < 4; ++i) {
      if (!all && i == 3) continue;
      const double x = (i % 2) * kW / 2.0 - 0.3, y = (i / 2) * kH / 2.0 - 0.4;
      s.sprites.push_back({tile.get(), {0, 0, 64, 64}, {0, 0, 64, 64},
                           Affine::translate(x, y) * Affine::scale((kW / 2.0 + 1) / 64, (kH / 2.0 + 1) / 64),
                           {1, 1, 1, 1}, BlendMode::normal});
    }
    return s;
  };
  const BitmapPtr background = noise(kW, kH, 1, true);
  CpuPainter painter(2);
  paint(painter, tiles(true), *background);
  BitmapPtr got = painter.readFrame();
  int black = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) black += got->pixel(x, y) == 0xFF000000u;
  EXPECT_EQ(black, 0) << "the tiles cover every pixel";
  EXPECT_EQ(painter.pixelsCleared(), 0u);

  paint(painter, tiles(false), *background);
  got = painter.readFrame();
  EXPECT_EQ(got->pixel(kW - 5, kH - 5), 0xFF000000u) << "the missing tile's place is cleared";
  EXPECT_NE(got->pixel(5, 5), 0xFF000000u);
  EXPECT_GT(painter.pixelsCleared(), 0u);

  // An opaque band over the first tile, all across it but for a few rows above and below: what is
  // left of the tile still covers those rows, so nothing is cleared.
  const BitmapPtr band = noise(50, 40, 8, true);
  Scene covered = tiles(true);
  covered.sprites.push_back({band.get(), {0, 0, 50, 40}, {0, 0, kW / 2.0 + 10, 65}, Affine::translate(-5, 10),
                             {1, 1, 1, 1}, BlendMode::normal});
  CpuPainter fresh(1), bandAlone(1);
  paint(fresh, covered, *background);
  paint(bandAlone, Scene{false, {covered.sprites.back()}}, *background);
  got = fresh.readFrame();
  EXPECT_EQ(fresh.pixelsCleared(), 0u);
  EXPECT_EQ(got->pixel(5, 5), painter.readFrame()->pixel(5, 5)) << "the tile above the band";
  EXPECT_EQ(got->pixel(5, 40), bandAlone.readFrame()->pixel(5, 40)) << "the band";
  EXPECT_EQ(got->pixel(5, 78), painter.readFrame()->pixel(5, 78)) << "the tile below the band";
}

}  // namespace
}  // namespace kx
