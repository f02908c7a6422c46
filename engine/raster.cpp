#include "engine/raster.h"

#include <cmath>

namespace kx {

namespace {

Color lerp(const Color& a, const Color& b, double t) {
  const float f = float(std::clamp(t, 0.0, 1.0));
  return {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f, a.a + (b.a - a.a) * f};
}

double wrap01(double v) { return v - std::floor(v); }

// Signed distance from a point to a rounded rectangle centred at the origin (negative inside).
double roundedRectDistance(double px, double py, double halfW, double halfH, double r) {
  const double qx = std::abs(px) - (halfW - r), qy = std::abs(py) - (halfH - r);
  const double ox = std::max(qx, 0.0), oy = std::max(qy, 0.0);
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0) - r;
}

// Source-over of straight-alpha colours.
Color over(const Color& src, const Color& dst) {
  const float a = src.a + dst.a * (1 - src.a);
  if (a <= 0) return {0, 0, 0, 0};
  auto ch = [&](float s, float d) { return (s * src.a + d * dst.a * (1 - src.a)) / a; };
  return {ch(src.r, dst.r), ch(src.g, dst.g), ch(src.b, dst.b), a};
}

uint32_t toArgb(const Color& c) {
  auto b = [](float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return packArgb(b(c.a), b(c.r), b(c.g), b(c.b));
}

Color fromArgb(uint32_t v) {
  return {((v >> 16) & 0xFF) / 255.0f, ((v >> 8) & 0xFF) / 255.0f, (v & 0xFF) / 255.0f, (v >> 24) / 255.0f};
}

}  // namespace

Color fillColorAt(const Fill& fill, double u, double v, double w, double h) {
  if (const auto* s = std::get_if<SolidFill>(&fill)) return s->color;
  if (const auto* g = std::get_if<GradientFill>(&fill)) {
    double t = 0;
    if (g->direction == "up") t = 1 - v / h;
    else if (g->direction == "right") t = u / w;
    else if (g->direction == "left") t = 1 - u / w;
    else t = v / h;
    return lerp(g->from, g->to, t);
  }
  if (const auto* st = std::get_if<StripeFill>(&fill)) {
    const double rad = st->angle * M_PI / 180.0;
    const double along = u * std::cos(rad) + v * std::sin(rad);
    const double* p = st->periods;
    const double total = p[0] + p[1] + p[2] + p[3];
    if (total <= 0) return {0, 0, 0, 0};
    const double m = along - std::floor(along / total) * total;
    const bool on = m < p[0] || (m >= p[0] + p[1] && m < p[0] + p[1] + p[2]);
    return on ? st->color : Color{st->color.r, st->color.g, st->color.b, 0};
  }
  if (const auto* r = std::get_if<RadialFill>(&fill)) {
    const double fx = (u / w - r->centerX) / (r->aspect > 0 ? r->aspect : 1), fy = v / h - r->centerY;
    const double d = std::sqrt(fx * fx + fy * fy);
    const double span = r->outerRadius - r->innerRadius;
    const double t = span <= 0 ? (d >= r->outerRadius ? 1 : 0) : (d - r->innerRadius) / span;
    return lerp(r->inner, r->outer, t);
  }
  if (const auto* tf = std::get_if<TextureFill>(&fill)) {
    if (!tf->bitmap) return {0, 0, 0, 0};
    const Bounds fr = tf->frame.empty() ? Bounds{0, 0, double(tf->bitmap->width()), double(tf->bitmap->height())}
                                        : tf->frame;
    const double tw = std::max(1e-6, w * tf->scaleX), th = std::max(1e-6, h * tf->scaleY);
    const double fu = wrap01(u / tw - tf->offsetX), fv = wrap01(v / th - tf->offsetY);
    const int px = int(fr.xMin + fu * fr.width()), py = int(fr.yMin + fv * fr.height());
    return fromArgb(tf->bitmap->pixel(px, py));
  }
  return {0, 0, 0, 0};
}

ShapeRaster rasterShape(double w, double h, double radius, const Fill& fill, double strokeWidth, Color stroke) {
  ShapeRaster out;
  const double sw = std::max(0.0, strokeWidth);
  out.originX = -sw / 2;
  out.originY = -sw / 2;
  const int pw = std::max(1, int(std::ceil(w + sw))), ph = std::max(1, int(std::ceil(h + sw)));
  out.bitmap = Bitmap::create(pw, ph);
  if (!out.bitmap) return out;
  const double r = std::clamp(radius, 0.0, std::min(w, h) / 2);
  uint32_t* px = out.bitmap->pixels();
  const int pitch = out.bitmap->pitchPixels();
  const bool hasFill = !std::holds_alternative<std::monostate>(fill);
  for (int j = 0; j < ph; ++j) {
    for (int i = 0; i < pw; ++i) {
      // Pixel centre in units from the shape's top-left corner.
      const double u = out.originX + i + 0.5, v = out.originY + j + 0.5;
      const double dist = roundedRectDistance(u - w / 2, v - h / 2, w / 2, h / 2, r);
      Color c{0, 0, 0, 0};
      if (hasFill) {
        const double cover = std::clamp(0.5 - dist, 0.0, 1.0);
        if (cover > 0) {
          c = fillColorAt(fill, u, v, w, h);
          c.a *= float(cover);
        }
      }
      if (sw > 0) {
        const double cover = std::clamp(sw / 2 + 0.5 - std::abs(dist), 0.0, 1.0);
        if (cover > 0) c = over({stroke.r, stroke.g, stroke.b, stroke.a * float(cover)}, c);
      }
      px[j * pitch + i] = c.a > 0 ? toArgb(c) : 0;
    }
  }
  out.bitmap->changed();
  return out;
}

}  // namespace kx
