// Shape rasters: the rasteriser works a fill out by columns and rows, and a large shape in bands on
// several threads; every pixel must still be what the fill's colour at that one point, its cover and
// its stroke make of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "engine/raster.h"

namespace kx {
namespace {

// One pixel as the definition has it: the fill's colour at the pixel's centre, cut by the shape's
// antialiased edge, the stroke over it, rounded to bytes.
uint32_t pixelByDefinition(const ShapeRaster& r, int i, int j, double w, double h, double radius,
                           const Fill& fill, double sw, Color stroke) {
  // The bitmap's pixel (i, j) is moved by the raster's origin into the shape's own coordinates,
  // where the shape spans 0..w and 0..h; the half takes the pixel's centre, not its corner.
  const double u = r.originX + i + 0.5, v = r.originY + j + 0.5;
  // A corner can't be rounder than half the shorter side: a 40 by 30 shape takes a radius of 15 at
  // most.
  const double rr = std::clamp(radius, 0.0, std::min(w, h) / 2);
  // The shape is symmetric, so abs() folds the point into one quadrant. qx and qy then tell how
  // far it lies beyond the rectangle left after shrinking each side by the radius; negative means
  // within it.
  const double qx = std::abs(u - w / 2) - (w / 2 - rr), qy = std::abs(v - h / 2) - (h / 2 - rr);
  const double ox = std::max(qx, 0.0), oy = std::max(qy, 0.0);
  // Signed distance to the rounded outline: below zero inside, zero on it, above zero outside. The
  // square root measures round a corner, the min() term applies only when both qx and qy are
  // negative.
  const double dist = std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0) - rr;
  Color c{0, 0, 0, 0};
  // Cover falls from 1 half a pixel inside the outline to 0 half a pixel outside. In the middle of
  // the right edge of the 33.5 wide shape with radius 8, a centre at u = 33.5 has qx = 8 and
  // distance 0, so cover is 0.5.
  const double fillCover = std::clamp(0.5 - dist, 0.0, 1.0);
  if (!std::holds_alternative<std::monostate>(fill) && fillCover > 0) {
    c = fillColorAt(fill, u, v, w, h);
    c.a *= float(fillCover);
  }
  // The stroke straddles the outline, half its width on either side. With a width of 3 the cover
  // is 2 - |dist|, cut to 1: full up to one pixel from the outline, gone at two.
  const double strokeCover = std::clamp(sw / 2 + 0.5 - std::abs(dist), 0.0, 1.0);
  // Without the test for sw > 0 a width of zero would still give a cover of 0.5 on the outline and
  // draw a hairline.
  if (sw > 0 && strokeCover > 0) {
    const Color s{stroke.r, stroke.g, stroke.b, stroke.a * float(strokeCover)};
    // Source-over with colours not multiplied by their alpha, hence the division by the joint
    // alpha in ch. Stroke alpha 0.7 over fill alpha 0.5 gives 0.7 + 0.5 * 0.3 = 0.85.
    const float a = s.a + c.a * (1 - s.a);
    const auto ch = [&](float sc, float dc) { return (sc * s.a + dc * c.a * (1 - s.a)) / a; };
    // When both layers are fully transparent the joint alpha is 0, and ch must not be called, as
    // it would divide by it.
    c = a <= 0 ? Color{0, 0, 0, 0} : Color{ch(s.r, c.r), ch(s.g, c.g), ch(s.b, c.b), a};
  }
  // A pixel without opacity is the whole word 0, with no colour left in it, since the test
  // compares packed words.
  if (!(c.a > 0)) return 0;
  const auto byte = [](float x) { return uint8_t(std::lround(std::clamp(x, 0.0f, 1.0f) * 255.0f)); };
  return packArgb(byte(c.a), byte(c.r), byte(c.g), byte(c.b));
}

TEST(Raster, EveryPixelIsTheFillAtItsCentreCutByTheEdgeAndStroked) {
  // No two pixels of the picture are alike: alpha grows by 40 a row and red by 30 a column, so a
  // sample taken from the wrong place can show.
  BitmapPtr picture = Bitmap::create(7, 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x)
      picture->pixels()[y * picture->pitchPixels() + x] = packArgb(uint8_t(40 * y), uint8_t(30 * x), 200, 90);
  picture->changed();
  const Color red{1, 0, 0, 1}, blue{0, 0, 1, 0.5f}, yellow{1, 1, 0, 0.7f};
  // The stroke here is only a width; its colour is yellow in all cases.
  struct Case {
    const char* what;
    double w, h, radius;
    Fill fill;
    double stroke;
  } cases[] = {
      {"no fill, only a stroke", 40, 30, 6, std::monostate{}, 3},
      {"solid, rounded", 33.5, 21.25, 8, SolidFill{blue}, 0},
      {"gradient down", 50, 40, 0, GradientFill{red, blue, "down"}, 0},
      {"gradient up, stroked", 50, 40, 5, GradientFill{red, blue, "up"}, 2.5},
      {"gradient right", 61, 17, 0, GradientFill{red, blue, "right"}, 0},
      {"gradient left", 61, 17, 3, GradientFill{red, blue, "left"}, 1},
      {"stripes at 45°", 80, 60, 0, StripeFill{{4, 3, 2, 5}, 45, yellow}, 0},
      {"stripes turned back, rounded", 70, 90, 20, StripeFill{{6, 6, 1, 2}, -120, red}, 1.5},
      {"no stripes at all", 20, 20, 0, StripeFill{{0, 0, 0, 0}, 0, red}, 0},
      // Every band's edge on a column of pixel centres.
      {"stripes upright, edges on centres", 41, 9, 0, StripeFill{{2.5, 3, 1, 1.5}, 0, blue}, 0},
      {"radial, stretched", 90, 50, 0, RadialFill{{0, 0, 0, 0}, {0, 0, 0, 1}, 0.4, 0.6, 0.2, 0.7, 1.5}, 0},
      {"radial with no span", 40, 40, 0, RadialFill{red, blue, 0.5, 0.5, 0.3, 0.3, 1}, 0},
      // Edges cut through pixels; from a red without opacity, past both radii.
      {"radial, rounded, a fraction over", 77.3, 45.6, 12, RadialFill{{1, 0, 0, 0}, blue, 0.5, 0.45, 0.1, 0.6, 1}, 0},
      {"stripes, rounded, a fraction over", 63.4, 38.7, 9, StripeFill{{5, 4, 3, 2}, 30, yellow}, 0},
      {"a repeated picture", 45, 35, 0, TextureFill{picture, {}, 0.3, 0.25, 0.4, -0.2}, 0},
      {"a frame of a picture, rounded", 45, 35, 9, TextureFill{picture, {1, 1, 6, 4}, 0.5, 0.5, 0, 0}, 2},
      // Large enough to be done in bands on several threads.
      {"full screen stripes", 720, 1280, 0, StripeFill{{16, 16, 16, 16}, 45, {1, 1, 1, 1}}, 0},
      {"full screen vignette", 720, 1280, 0, RadialFill{{0, 0, 0, 0}, {0, 0, 0, 1}, 0.5, 0.5, 0.25, 0.85, 1},
       0},
      {"large, rounded and stroked", 613.7, 901.2, 40, GradientFill{red, blue, "right"}, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ShapeRaster r = rasterShape(c.w, c.h, c.radius, c.fill, c.stroke, yellow);
    ASSERT_TRUE(r.bitmap);
    // The stroke adds half its width on each side, and a part pixel needs a whole one: 50 with a
    // stroke of 2.5 makes 53.
    EXPECT_EQ(r.bitmap->width(), int(std::ceil(c.w + c.stroke)));
    EXPECT_EQ(r.bitmap->height(), int(std::ceil(c.h + c.stroke)));
    int wrong = 0;
    std::string first;
    for (int j = 0; j < r.bitmap->height(); ++j)
      for (int i = 0; i < r.bitmap->width(); ++i) {
        const uint32_t want = pixelByDefinition(r, i, j, c.w, c.h, c.radius, c.fill, c.stroke, yellow);
        // Equality is exact, with no tolerance. The first wrong pixel sees wrong++ yield 0 and
        // goes on to be noted; later ones are only counted, so a bad full-screen raster gives one
        // message.
        if (r.bitmap->pixel(i, j) == want || wrong++) continue;
        first = "(" + std::to_string(i) + ", " + std::to_string(j) + ")";
      }
    EXPECT_EQ(wrong, 0) << "first at " << first;
  }
}

// A raster made ahead is taken only by a shape that would come out the same: one differing in any
// argument, or in any field of its fill, makes its own, and the one made ahead is still there.
TEST(RastersAhead, TakenOnlyWithTheSameArgumentsAndTheSamePixels) {
  // Both pictures have the same size and neither is written to here, so "another picture" rests on
  // which bitmap the fill holds.
  BitmapPtr picture = Bitmap::create(4, 4), other = Bitmap::create(4, 4);
  const Color red{1, 0, 0, 1}, blue{0, 0, 1, 0.5f}, yellow{1, 1, 0, 0.7f};
  // The defaults let a case name only what it changes. Designated initialisers must follow the
  // order of the fields, so a new field's place matters.
  struct Shaped {
    double w = 60, h = 40, radius = 6;
    Fill fill;
    double stroke = 2;
    Color strokeColor{1, 1, 0, 0.7f};
  };
  const TextureFill tiles{picture, {}, 0.5, 0.5, 0.25, 0};
  // The raster is made from the first shape and asked for with the second. Even a gradient from
  // red to red must not be given the raster of solid red.
  struct Case {
    const char* what;
    Shaped made, asked;
  } cases[] = {
      {"wider", {.fill = SolidFill{red}}, {.w = 61, .fill = SolidFill{red}}},
      {"taller", {.fill = SolidFill{red}}, {.h = 41, .fill = SolidFill{red}}},
      {"rounder", {.fill = SolidFill{red}}, {.radius = 7, .fill = SolidFill{red}}},
      {"a thicker stroke", {.fill = SolidFill{red}}, {.fill = SolidFill{red}, .stroke = 3}},
      {"another stroke colour", {.fill = SolidFill{red}}, {.fill = SolidFill{red}, .strokeColor = blue}},
      {"another kind of fill", {.fill = SolidFill{red}}, {.fill = GradientFill{red, red, "down"}}},
      {"no fill", {.fill = SolidFill{red}}, {.fill = std::monostate{}}},
      {"another solid colour", {.fill = SolidFill{red}}, {.fill = SolidFill{blue}}},
      {"another gradient end", {.fill = GradientFill{red, blue}}, {.fill = GradientFill{red, yellow}}},
      {"another gradient direction",
       {.fill = GradientFill{red, blue, "down"}},
       {.fill = GradientFill{red, blue, "up"}}},
      {"another stripe period",
       {.fill = StripeFill{{4, 3, 2, 5}, 45, red}},
       {.fill = StripeFill{{4, 3, 2, 6}, 45, red}}},
      {"another stripe angle",
       {.fill = StripeFill{{4, 3, 2, 5}, 45, red}},
       {.fill = StripeFill{{4, 3, 2, 5}, 30, red}}},
      {"another radial centre",
       {.fill = RadialFill{red, blue, 0.5, 0.5, 0.2, 0.7, 1}},
       {.fill = RadialFill{red, blue, 0.5, 0.4, 0.2, 0.7, 1}}},
      {"another radial aspect",
       {.fill = RadialFill{red, blue, 0.5, 0.5, 0.2, 0.7, 1}},
       {.fill = RadialFill{red, blue, 0.5, 0.5, 0.2, 0.7, 2}}},
      {"another picture", {.fill = tiles}, {.fill = TextureFill{other, {}, 0.5, 0.5, 0.25, 0}}},
      {"another frame of the picture",
       {.fill = tiles},
       {.fill = TextureFill{picture, {0, 0, 2, 2}, 0.5, 0.5, 0.25, 0}}},
      {"another texture offset", {.fill = tiles}, {.fill = TextureFill{picture, {}, 0.5, 0.5, 0.5, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Shape shape(c.made.w, c.made.h, c.made.radius);
    shape.setFill(c.made.fill);
    shape.setStroke(c.made.stroke, c.made.strokeColor);
    // A fresh object for each case, so that untaken() counts this case's raster alone.
    RastersAhead ahead;
    int made = 0;
    // start() comes after the fill and stroke are set, as those are what take() is then asked to
    // match.
    ahead.start(shape, [&made](const Bitmap&) { ++made; });
    const Shaped& a = c.asked;
    EXPECT_FALSE(ahead.take(a.w, a.h, a.radius, a.fill, a.stroke, a.strokeColor));
    // The refused take must leave the raster in place, or the matching take below would have
    // nothing to find.
    ASSERT_EQ(ahead.untaken(), 1u);
    const Shaped& m = c.made;
    const std::optional<ShapeRaster> taken = ahead.take(m.w, m.h, m.radius, m.fill, m.stroke, m.strokeColor);
    ASSERT_TRUE(taken && taken->bitmap);
    // The count is read only after take() has handed the raster over: one callback for one raster,
    // and none added by the refusal.
    EXPECT_EQ(made, 1);
    EXPECT_EQ(ahead.untaken(), 0u);
    // The same arguments rasterised on the spot are the yardstick. The origin is compared as well
    // as the pixels, since it places the bitmap relative to the shape.
    const ShapeRaster now = rasterShape(m.w, m.h, m.radius, m.fill, m.stroke, m.strokeColor);
    EXPECT_EQ(taken->originX, now.originX);
    EXPECT_EQ(taken->originY, now.originY);
    // Sizes are asserted first because the loop reads both bitmaps at coordinates taken from this
    // one's width and height.
    ASSERT_EQ(taken->bitmap->width(), now.bitmap->width());
    ASSERT_EQ(taken->bitmap->height(), now.bitmap->height());
    int differing = 0;
    for (int y = 0; y < now.bitmap->height(); ++y)
      for (int x = 0; x < now.bitmap->width(); ++x)
        differing += taken->bitmap->pixel(x, y) != now.bitmap->pixel(x, y);
    EXPECT_EQ(differing, 0);
    // Taken once: the next shape alike makes its own.
    EXPECT_FALSE(ahead.take(m.w, m.h, m.radius, m.fill, m.stroke, m.strokeColor));
  }
}

}  // namespace
}  // namespace kx
