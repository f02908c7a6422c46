// Letterbox arithmetic: scale and visible area of a window, a frame centred in a window resized since,
// window pixels to content units, and the default window size.
#include <gtest/gtest.h>

#include <utility>

#include "engine/letterbox.h"

namespace kx {
namespace {

// Checks the conversions between window pixels and content units for a 720 by 1280 content, using
// tables of worked cases. fitContent and fitFrame turn sizes into a Letterbox, and windowToContent
// then uses that Letterbox to map a pixel back. Scale is window pixels per content unit, so
// visible sizes are window sizes divided by it. Computed fractions are compared within 1e-9, while
// default window sizes are whole pixels and must match exactly.
constexpr double kW = 720, kH = 1280;

TEST(LetterboxTest, FitsTheWholeContentIntoAnyWindow) {
  // The scale is the smaller of windowW / 720 and windowH / 1280, and the other axis gets the
  // extra room. For 360 by 1000 that is min(0.5, 0.78) = 0.5, which shows 720 by 2000 units.
  struct Case {
    const char* what;
    double windowW, windowH;
    double scale, visibleW, visibleH;
  };
  const Case cases[] = {
      {"content size", 720, 1280, 1, 720, 1280},
      {"9:16, half size", 360, 640, 0.5, 720, 1280},
      {"9:16, larger", 1080, 1920, 1.5, 720, 1280},
      {"wider: extra room on the right", 1000, 1280, 1, 1000, 1280},
      {"landscape", 1600, 900, 900.0 / 1280, 1600 / (900.0 / 1280), 1280},
      {"taller: extra room below", 720, 1600, 1, 720, 1600},
      {"narrow and tall", 360, 1000, 0.5, 720, 2000},
  };
  for (const Case& c : cases) {
    // Adds the row's name to a failure message, as the rows share the same assertions.
    SCOPED_TRACE(c.what);
    const Letterbox lb = fitContent(c.windowW, c.windowH, kW, kH);
    EXPECT_NEAR(lb.scale, c.scale, 1e-9);
    EXPECT_NEAR(lb.visibleWidth, c.visibleW, 1e-9);
    EXPECT_NEAR(lb.visibleHeight, c.visibleH, 1e-9);
    // Never less than the content is visible.
    EXPECT_GE(lb.visibleWidth, kW - 1e-9);
    EXPECT_GE(lb.visibleHeight, kH - 1e-9);
  }
}

// One side at or below zero is enough for the fallback, which keeps the scale usable as a divisor.
TEST(LetterboxTest, AnEmptyWindowShowsTheContentAtScaleOne) {
  for (auto [w, h] : {std::pair{0.0, 0.0}, std::pair{-5.0, 100.0}, std::pair{100.0, 0.0}}) {
    const Letterbox lb = fitContent(w, h, kW, kH);
    EXPECT_DOUBLE_EQ(lb.scale, 1);
    EXPECT_DOUBLE_EQ(lb.visibleWidth, kW);
    EXPECT_DOUBLE_EQ(lb.visibleHeight, kH);
  }
}

TEST(LetterboxTest, WindowPixelsMapToContentUnitsClampedToTheLimits) {
  const Letterbox half = fitContent(360, 640, kW, kH);
  const Letterbox wide = fitContent(1000, 1280, kW, kH);
  struct Case {
    const char* what;
    // Refers to half or wide above, which outlive the table.
    const Letterbox& lb;
    // The limits are in content units and cap the result after scaling. Pixel 400 at scale 0.5 is
    // 800 units, cut to 720; on the wide window, pixel 900 stays 900 under a limit of 1000 but
    // becomes 720 under the content's.
    double px, py, limitW, limitH;
    Vec2 want;
  };
  const Case cases[] = {
      {"origin", half, 0, 0, kW, kH, {0, 0}},
      {"centre", half, 180, 320, kW, kH, {360, 640}},
      {"far corner", half, 360, 640, kW, kH, {720, 1280}},
      {"left of the window", half, -3, 100, kW, kH, {0, 200}},
      {"above the window", half, 100, -40, kW, kH, {200, 0}},
      {"beyond the content", half, 400, 700, kW, kH, {720, 1280}},
      {"on the extra room, limited to the content", wide, 900, 10, kW, kH, {720, 10}},
      {"on the extra room, limited to the window", wide, 900, 10, 1000, 1280, {900, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Vec2 p = windowToContent(c.lb, c.px, c.py, c.limitW, c.limitH);
    EXPECT_NEAR(p.x, c.want.x, 1e-9);
    EXPECT_NEAR(p.y, c.want.y, 1e-9);
  }
}

TEST(LetterboxTest, AFrameSmallerThanTheWindowIsCentredAndTouchesFindItsCorner) {
  // The frame the window was opened with (9:16 here, or wider), in a window resized since.
  struct Case {
    const char* what;
    // The scale still comes from the content, not the frame; the frame only sets the origin, in
    // window pixels. For 1280 by 1024 the scale is 0.8, the frame is 576 pixels wide, and (1280 -
    // 576) / 2 = 352. A frame wider than the window would give a negative origin, which is held at
    // 0.
    double windowW, windowH, frameW, frameH;
    double scale, originX, originY;
  };
  const Case cases[] = {
      {"the window it was made for", 360, 640, kW, kH, 0.5, 0, 0},
      {"made wider: bars left and right", 1280, 1024, kW, kH, 0.8, 352, 0},
      {"made taller: bars above and below", 360, 1000, kW, kH, 0.5, 0, 180},
      {"a wide frame in a wider window", 1600, 1280, 1000, kH, 1, 300, 0},
      {"a wide frame in a narrower window: its extra room is cut", 720, 1280, 1000, kH, 1, 0, 0},
      {"no window yet", 0, 0, kW, kH, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Letterbox lb = fitFrame(c.windowW, c.windowH, kW, kH, c.frameW, c.frameH);
    EXPECT_NEAR(lb.scale, c.scale, 1e-9);
    EXPECT_NEAR(lb.originX, c.originX, 1e-9);
    EXPECT_NEAR(lb.originY, c.originY, 1e-9);
    // The frame's corner is the content's origin; a pixel on the bar before it clamps to the edge.
    const Vec2 corner = windowToContent(lb, c.originX, c.originY, c.frameW, c.frameH);
    EXPECT_NEAR(corner.x, 0, 1e-9);
    EXPECT_NEAR(corner.y, 0, 1e-9);
    // This is the content's middle, not the window's: in the 1600 wide window it lies at 300 + 360
    // = 660, not 800.
    const Vec2 middle =
        windowToContent(lb, c.originX + kW / 2 * c.scale, c.originY + kH / 2 * c.scale, c.frameW, c.frameH);
    EXPECT_NEAR(middle.x, kW / 2, 1e-9);
    EXPECT_NEAR(middle.y, kH / 2, 1e-9);
    // Where the origin is 0 there is no bar, and the pixel at -10 lies outside the window; it
    // clamps the same way.
    const Vec2 bar = windowToContent(lb, c.originX - 10, c.originY - 10, c.frameW, c.frameH);
    EXPECT_NEAR(bar.x, 0, 1e-9);
    EXPECT_NEAR(bar.y, 0, 1e-9);
  }
}

// Height comes first: 90% of 1080 is 972, and 972 * 720 / 1280 = 546.75 rounds to 547. If that
// width exceeds 90% of the display, width decides instead: on 500 by 1000, 506 is over 450, so the
// result is 450 by 800. The 90 by 160 minimum wins even when it is larger than the display.
TEST(LetterboxTest, DefaultWindowIsNineTenthsOfTheDisplayInTheContentsShape) {
  struct Case {
    const char* what;
    int displayW, displayH;
    int w, h;
  };
  const Case cases[] = {
      {"landscape desktop", 1920, 1080, 547, 972},
      {"large desktop", 3840, 2160, 1094, 1944},
      {"portrait display", 1080, 1920, 972, 1728},
      {"too narrow for the height", 500, 1000, 450, 800},
      {"tiny display: the smallest window", 60, 60, 90, 160},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Zero matches no row, so an output left unset fails the comparison.
    int w = 0, h = 0;
    defaultWindowSize(c.displayW, c.displayH, kW, kH, w, h);
    EXPECT_EQ(w, c.w);
    EXPECT_EQ(h, c.h);
  }
}

}  // namespace
}  // namespace kx
