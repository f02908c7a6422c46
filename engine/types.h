// Small value types shared by the whole engine: colours, points, rectangles, affine transforms.
#pragma once

#include <algorithm>
#include <cmath>

namespace kx {

// RGB components and opacity, each 0..1.
struct Color {
  float r = 1, g = 1, b = 1, a = 1;
};

struct Vec2 {
  double x = 0, y = 0;
};

// Axis-aligned rectangle as min/max corners.
struct Bounds {
  double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  double width() const { return xMax - xMin; }
  double height() const { return yMax - yMin; }
  bool empty() const { return xMax <= xMin || yMax <= yMin; }
  bool contains(double x, double y) const { return x >= xMin && x < xMax && y >= yMin && y < yMax; }
  Bounds intersect(const Bounds& o) const {
    return {std::max(xMin, o.xMin), std::max(yMin, o.yMin), std::min(xMax, o.xMax), std::min(yMax, o.yMax)};
  }
  Bounds unite(const Bounds& o) const {
    return {std::min(xMin, o.xMin), std::min(yMin, o.yMin), std::max(xMax, o.xMax), std::max(yMax, o.yMax)};
  }
};

// 2-D affine transform: x' = a*x + c*y + tx, y' = b*x + d*y + ty.
struct Affine {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  static Affine translate(double x, double y) { return {1, 0, 0, 1, x, y}; }
  static Affine scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
  static Affine rotateDegrees(double deg) {
    const double r = deg * M_PI / 180.0;
    const double cs = std::cos(r), sn = std::sin(r);
    return {cs, sn, -sn, cs, 0, 0};
  }

  // this * o: apply o first, then this.
  Affine operator*(const Affine& o) const {
    return {a * o.a + c * o.b,        b * o.a + d * o.b,        a * o.c + c * o.d,
            b * o.c + d * o.d,        a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
  }
  Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  double determinant() const { return a * d - b * c; }
  // Inverse; a singular transform (a scale of 0) maps everything to the origin.
  Affine inverse() const {
    const double det = determinant();
    if (std::abs(det) < 1e-12) return {0, 0, 0, 0, 0, 0};
    const double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
  }
  // Bounding box of a local rectangle after this transform.
  Bounds mapBounds(const Bounds& r) const {
    const Vec2 p[4] = {apply({r.xMin, r.yMin}), apply({r.xMax, r.yMin}), apply({r.xMax, r.yMax}),
                       apply({r.xMin, r.yMax})};
    Bounds out{p[0].x, p[0].y, p[0].x, p[0].y};
    for (const Vec2& q : p) {
      out.xMin = std::min(out.xMin, q.x);
      out.yMin = std::min(out.yMin, q.y);
      out.xMax = std::max(out.xMax, q.x);
      out.yMax = std::max(out.yMax, q.y);
    }
    return out;
  }
};

enum class BlendMode { normal, add, multiply, screen };

}  // namespace kx
