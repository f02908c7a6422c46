// The easing curves: where each starts and ends, and known values in between.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/easing.h"

namespace kx {
namespace {

// Checks the easing curves first by the properties they share, then by single values worked out
// from their formulas. The curves are plain functions from progress to eased progress, so the
// tests keep no state and can run in any order. One table of named curves feeds the tests of end
// points and symmetry; the others list the pairs or selections they need.
struct Curve {
  const char* name;
  Easing fn;
  bool symmetric;  // inOut(t) + inOut(1 - t) == 1
};

// A curve added here gets the end point check at once. Set the flag only where the identity holds:
// inQuad gives 0.25 at one half and would fail the symmetry test.
const Curve kCurves[] = {
    {"linear", easing::linear, true},           {"inQuad", easing::inQuad, false},
    {"outQuad", easing::outQuad, false},        {"inOutQuad", easing::inOutQuad, true},
    {"inCubic", easing::inCubic, false},        {"outCubic", easing::outCubic, false},
    {"inOutCubic", easing::inOutCubic, true},   {"inQuart", easing::inQuart, false},
    {"outQuart", easing::outQuart, false},      {"inOutQuart", easing::inOutQuart, true},
    {"inQuint", easing::inQuint, false},        {"outQuint", easing::outQuint, false},
    {"inOutQuint", easing::inOutQuint, true},   {"inSine", easing::inSine, false},
    {"outSine", easing::outSine, false},        {"inOutSine", easing::inOutSine, true},
    {"inExpo", easing::inExpo, false},          {"outExpo", easing::outExpo, false},
    {"inOutExpo", easing::inOutExpo, true},     {"inCirc", easing::inCirc, false},
    {"outCirc", easing::outCirc, false},        {"inOutCirc", easing::inOutCirc, true},
    {"inBack", easing::inBack, false},          {"outBack", easing::outBack, false},
    {"inOutBack", easing::inOutBack, true},     {"inElastic", easing::inElastic, false},
    {"outElastic", easing::outElastic, false},  {"inOutElastic", easing::inOutElastic, true},
    {"inBounce", easing::inBounce, false},      {"outBounce", easing::outBounce, false},
    {"inOutBounce", easing::inOutBounce, true},
};

// The ends need care in some formulas: 2^(10(t - 1)) agrees with inExpo's 1/32 at one half but
// gives about 0.001 at 0, far outside this tolerance.
TEST(EasingTest, EveryCurveStartsAtZeroAndEndsAtOne) {
  for (const Curve& c : kCurves) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(c.fn(0), 0, 1e-9);
    EXPECT_NEAR(c.fn(1), 1, 1e-9);
  }
}

TEST(EasingTest, SymmetricCurvesPassThroughTheMiddle) {
  for (const Curve& c : kCurves) {
    if (!c.symmetric) continue;
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(c.fn(0.5), 0.5, 1e-9);
    // Three samples from the lower half are enough to reach the upper half too, through 1 - t.
    for (double t : {0.1, 0.3, 0.45}) EXPECT_NEAR(c.fn(t) + c.fn(1 - t), 1, 1e-9) << "t=" << t;
  }
}

// For example, outQuad(0.5) = 1 - inQuad(0.5) = 1 - 0.25 = 0.75. In each pair the in curve comes
// first.
TEST(EasingTest, InAndOutMirrorEachOther) {
  // out(t) == 1 - in(1 - t) for every family.
  const std::pair<Easing, Easing> pairs[] = {
      {easing::inQuad, easing::outQuad},       {easing::inCubic, easing::outCubic},
      {easing::inQuart, easing::outQuart},     {easing::inQuint, easing::outQuint},
      {easing::inSine, easing::outSine},       {easing::inExpo, easing::outExpo},
      {easing::inCirc, easing::outCirc},       {easing::inBack, easing::outBack},
      {easing::inElastic, easing::outElastic}, {easing::inBounce, easing::outBounce},
  };
  // The pairs carry no names, so a failure is identified by its index.
  for (size_t i = 0; i < std::size(pairs); ++i)
    for (double t : {0.1, 0.25, 0.5, 0.8, 0.95})
      EXPECT_NEAR(pairs[i].second(t), 1 - pairs[i].first(1 - t), 1e-9) << "pair " << i << " t=" << t;
}

TEST(EasingTest, KnownValues) {
  // A point on a curve that can be checked by hand. inCirc(0.6) is 1 - √(1 - 0.36) = 0.2. The
  // bounce works in steps of 1 / 2.75: its first drop is (2.75 t)², so half of that step gives
  // 0.25 and the whole step reaches 1. The elastic value is where its sine passes through zero.
  struct Value {
    const char* name;
    Easing fn;
    double t, want;
  };
  const Value values[] = {
      {"linear", easing::linear, 0.3, 0.3},
      {"inQuad", easing::inQuad, 0.5, 0.25},
      {"outQuad", easing::outQuad, 0.5, 0.75},
      {"inOutQuad", easing::inOutQuad, 0.25, 0.125},
      {"inCubic", easing::inCubic, 0.5, 0.125},
      {"outCubic", easing::outCubic, 0.5, 0.875},
      {"inOutCubic", easing::inOutCubic, 0.25, 0.0625},
      {"inQuart", easing::inQuart, 0.5, 0.0625},
      {"outQuart", easing::outQuart, 0.5, 0.9375},
      {"inQuint", easing::inQuint, 0.5, 0.03125},
      {"outQuint", easing::outQuint, 0.5, 0.96875},
      {"inSine", easing::inSine, 0.5, 1 - std::sqrt(0.5)},
      {"outSine", easing::outSine, 0.5, std::sqrt(0.5)},
      {"inExpo", easing::inExpo, 0.5, 1.0 / 32},
      {"outExpo", easing::outExpo, 0.5, 1 - 1.0 / 32},
      {"inCirc", easing::inCirc, 0.6, 0.2},
      {"outCirc", easing::outCirc, 0.4, 0.8},
      {"inBack", easing::inBack, 0.5, 0.25 * (2.70158 * 0.5 - 1.70158)},
      {"outBounce", easing::outBounce, 1 / 2.75, 1},
      {"outBounce first drop", easing::outBounce, 0.5 / 2.75, 0.25},
      {"outBounce second floor", easing::outBounce, 2 / 2.75, 1},
      {"outBounce third floor", easing::outBounce, 2.5 / 2.75, 1},
      {"outBounce top of second bounce", easing::outBounce, 1.5 / 2.75, 0.75},
      {"outElastic first crossing", easing::outElastic, 0.075, 1},
  };
  for (const Value& v : values) EXPECT_NEAR(v.fn(v.t), v.want, 1e-9) << v.name;
}

TEST(EasingTest, BackAndElasticOvershoot) {
  // Back goes past the end (out) or below the start (in) by about 10 %; elastic swings around 1.
  double maxOutBack = 0, minInBack = 0, maxOutElastic = 0;
  // The ends are left out, as they are 0 and 1 by the first test. Steps of 0.01 may miss the exact
  // peak, hence the wide tolerance below.
  for (int i = 1; i < 100; ++i) {
    const double t = i / 100.0;
    maxOutBack = std::max(maxOutBack, easing::outBack(t));
    minInBack = std::min(minInBack, easing::inBack(t));
    maxOutElastic = std::max(maxOutElastic, easing::outElastic(t));
  }
  EXPECT_NEAR(maxOutBack, 1.1, 0.01);
  EXPECT_NEAR(minInBack, -0.1, 0.01);
  // At t = 0.15 the swing alone is 2^-1.5, about 0.35 above 1.
  EXPECT_GT(maxOutElastic, 1.3);
  EXPECT_LT(easing::inOutBack(0.1), 0);
  EXPECT_GT(easing::inOutBack(0.9), 1);
}

// A bounce turns back at 1 without passing it, unlike back and elastic. Both ends are sampled, and
// 1e-12 leaves room for rounding where the curve touches its limits.
TEST(EasingTest, BounceStaysBetweenStartAndEnd) {
  for (int i = 0; i <= 1000; ++i) {
    const double t = i / 1000.0;
    EXPECT_GE(easing::outBounce(t), -1e-12) << t;
    EXPECT_LE(easing::outBounce(t), 1 + 1e-12) << t;
    EXPECT_GE(easing::inOutBounce(t), -1e-12) << t;
    EXPECT_LE(easing::inOutBounce(t), 1 + 1e-12) << t;
  }
}

TEST(EasingTest, PolynomialCurvesRiseSteadily) {
  // Sine, exponential and circular curves are in the list as well. Back, elastic and bounce curves
  // are not, because they reverse on the way.
  const Easing rising[] = {easing::inQuad,  easing::outQuad,   easing::inOutCubic, easing::outQuart,
                           easing::inQuint, easing::inOutSine, easing::inOutExpo,  easing::inOutCirc};
  for (size_t i = 0; i < std::size(rising); ++i) {
    double prev = rising[i](0);
    for (int k = 1; k <= 200; ++k) {
      const double v = rising[i](k / 200.0);
      // Each sample is compared with the one before it, so flat stretches pass and only a fall
      // beyond rounding fails.
      EXPECT_GE(v, prev - 1e-12) << "curve " << i << " at " << k / 200.0;
      prev = v;
    }
  }
}

}  // namespace
}  // namespace kx
