/*
 * Maps progress to eased progress with stateless formulas, so calls can come in any order. The
 * in-out curves switch formula at t = 0.5, where both halves must give 0.5 or the motion jumps.
 * The elastic and bounce "in" curves are the "out" ones mirrored as 1 - out(1 - t), so a change to
 * one reaches the other. Only the exponential and elastic curves pin input outside 0..1 to the end
 * values; the polynomials run on past them.
 */
#include "engine/easing.h"

#include <cmath>

namespace kx::easing {

namespace {
// Sets the overshoot: with this value inBack dips to about -0.1 near t = 0.42.
constexpr double kBack = 1.70158;
constexpr double kBackInOut = kBack * 1.525;
constexpr double kElasticPeriod = 0.3;
constexpr double kElasticInOutPeriod = 0.3 * 1.5;
}  // namespace

double linear(double t) { return t; }

double inQuad(double t) { return t * t; }
double outQuad(double t) { return t * (2 - t); }
double inOutQuad(double t) { return t < 0.5 ? 2 * t * t : -1 + (4 - 2 * t) * t; }

double inCubic(double t) { return t * t * t; }
double outCubic(double t) {
  const double u = t - 1;
  return u * u * u + 1;
}
double inOutCubic(double t) { return t < 0.5 ? 4 * t * t * t : 1 + 4 * std::pow(t - 1, 3); }

double inQuart(double t) { return t * t * t * t; }
// An even power loses the sign of t - 1, so the term is subtracted here; the odd powers keep it
// and are added.
double outQuart(double t) { return 1 - std::pow(t - 1, 4); }
double inOutQuart(double t) { return t < 0.5 ? 8 * std::pow(t, 4) : 1 - 8 * std::pow(t - 1, 4); }

double inQuint(double t) { return std::pow(t, 5); }
double outQuint(double t) { return 1 + std::pow(t - 1, 5); }
double inOutQuint(double t) { return t < 0.5 ? 16 * std::pow(t, 5) : 1 + 16 * std::pow(t - 1, 5); }

double inSine(double t) { return 1 - std::cos(t * M_PI / 2); }
double outSine(double t) { return std::sin(t * M_PI / 2); }
double inOutSine(double t) { return -(std::cos(M_PI * t) - 1) / 2; }

double inExpo(double t) { return t <= 0 ? 0 : std::pow(2, 10 * (t - 1)); }
// Without the test the curve would end at 1 - 2^-10, about 0.999, not at 1.
double outExpo(double t) { return t >= 1 ? 1 : 1 - std::pow(2, -10 * t); }
double inOutExpo(double t) {
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  return t < 0.5 ? std::pow(2, 20 * t - 10) / 2 : (2 - std::pow(2, -20 * t + 10)) / 2;
}

// The max keeps the root from giving NaN when t goes slightly past 1.
double inCirc(double t) { return 1 - std::sqrt(std::max(0.0, 1 - t * t)); }
double outCirc(double t) { return std::sqrt(std::max(0.0, 1 - (t - 1) * (t - 1))); }
double inOutCirc(double t) {
  return t < 0.5 ? (1 - std::sqrt(std::max(0.0, 1 - 4 * t * t))) / 2
                 : (std::sqrt(std::max(0.0, 1 - std::pow(-2 * t + 2, 2))) + 1) / 2;
}

double inBack(double t) { return t * t * ((kBack + 1) * t - kBack); }
double outBack(double t) {
  const double u = t - 1;
  return u * u * ((kBack + 1) * u + kBack) + 1;
}
double inOutBack(double t) {
  const double s = kBackInOut;
  if (t < 0.5) return (std::pow(2 * t, 2) * ((s + 1) * 2 * t - s)) / 2;
  const double u = 2 * t - 2;
  return (u * u * ((s + 1) * u + s) + 2) / 2;
}

double outElastic(double t) {
  if (t <= 0) return 0;
  // The sine is still swinging at t = 1: the formula alone would give about 1.0005.
  if (t >= 1) return 1;
  const double p = kElasticPeriod, s = p / 4;
  return std::pow(2, -10 * t) * std::sin((t - s) * (2 * M_PI) / p) + 1;
}
double inElastic(double t) {
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  return 1 - outElastic(1 - t);
}
double inOutElastic(double t) {
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  const double p = kElasticInOutPeriod, s = p / 4;
  const double u = 2 * t - 1;
  if (u < 0) return -0.5 * std::pow(2, 10 * u) * std::sin((u - s) * (2 * M_PI) / p);
  return std::pow(2, -10 * u) * std::sin((u - s) * (2 * M_PI) / p) * 0.5 + 1;
}

double outBounce(double t) {
  // n is d squared, so the first parabola reaches exactly 1 at t = 1 / d.
  constexpr double n = 7.5625, d = 2.75;
  if (t < 1 / d) return n * t * t;
  if (t < 2 / d) {
    // Centres the next parabola on its low point: at either end t is ±0.5 / d, giving 0.25 + 0.75
    // = 1, so the pieces join.
    t -= 1.5 / d;
    return n * t * t + 0.75;
  }
  if (t < 2.5 / d) {
    t -= 2.25 / d;
    return n * t * t + 0.9375;
  }
  t -= 2.625 / d;
  return n * t * t + 0.984375;
}
double inBounce(double t) { return 1 - outBounce(1 - t); }
double inOutBounce(double t) { return t < 0.5 ? (1 - outBounce(1 - 2 * t)) / 2 : (1 + outBounce(2 * t - 1)) / 2; }

}  // namespace kx::easing
