// Atlas 1: the game's images, each drawn into its own rectangle of the shared frame table.
#include <cmath>
#include <map>
#include <string>

#include "art.h"
#include "core/atlas_sheet1.h"
#include "engine/log.h"

namespace gfx {

namespace {

using Draw = void (*)(Canvas&);

// Distance from the centre in units of the half size (1 at the middle of an edge).
double radius(const Canvas& c, double x, double y) {
  // Both axes are scaled separately, so in a frame that isn't square the circles of equal distance
  // become ellipses. The corners are at about 1.41, which is why fades that end at 1 leave them
  // empty.
  const double dx = (x - c.width() / 2.0) / (c.width() / 2.0),
               dy = (y - c.height() / 2.0) / (c.height() / 2.0);
  return std::sqrt(dx * dx + dy * dy);
}

// The colour is the same everywhere; the shape of a glow lies in its alpha alone.
Px white(double a) {
  return {1, 1, 1, a};
}

// [SECTION] Glows (white on transparent, for additive blending)

void flare(Canvas& c) {
  fillPixels(c, [&](double x, double y) {
    const double r = radius(c, x, y);
    // Absolute distances fold the four quarters onto one, so each ray or diagonal term below draws
    // all its mirrored copies.
    const double dx = std::abs(x - c.width() / 2.0) / (c.width() / 2.0),
                 dy = std::abs(y - c.height() / 2.0) / (c.height() / 2.0);
    // A hot core, a wide soft halo and a four-point star with faint diagonals.
    const double core = std::exp(-r * r * 40) + std::exp(-r * 3.2) * 0.5 + std::exp(-r * r * 4) * 0.25;
    // Each ray is narrow across, falling to half at about 0.03 from the axis, and tapers along its
    // length. The limit of 1 keeps the base of the power from going negative, which would give no
    // valid number.
    const double rays = std::exp(-dy * dy * 700) * std::pow(1 - std::min(dx, 1.0), 1.5) * 0.8 +
                        std::exp(-dx * dx * 700) * std::pow(1 - std::min(dy, 1.0), 1.5) * 0.8;
    const double d1 = std::abs(dx - dy),
                 diag = std::exp(-d1 * d1 * 400) * std::pow(std::max(0.0, 1 - r), 2.5) * 0.3;
    // The last factor reaches zero at radius 1, so no hard edge shows at the frame border. The sum
    // itself is not limited to 1: in the exact centre it is 1.75 + 1.6 + 0.3 = 3.65.
    return white((core + rays + diag) * (1 - smoothstep(0.75, 1.0, r)));
  });
}

// Full white up to radius 0.35, then a soft fall that ends at 0.97, just before the border.
void flareCircle(Canvas& c) {
  fillPixels(c, [&](double x, double y) { return white(1 - smoothstep(0.35, 0.97, radius(c, x, y))); });
}

void ring(Canvas& c) {
  fillPixels(c, [&](double x, double y) {
    // d is the distance from the crest at radius 0.8. A narrow bell curve gives the sharp line and
    // a wider, weaker one the halo around it.
    const double r = radius(c, x, y), d = r - 0.8;
    return white((std::exp(-d * d / 0.0018) + 0.35 * std::exp(-d * d / 0.012)) *
                 (1 - smoothstep(0.93, 1.0, r)));
  });
}

void beam(Canvas& c) {
  fillPixels(c, [&](double x, double y) {
    const double dx = (x - c.width() / 2.0) / (c.width() / 2.0);
    // A narrow and a wide bell curve form the bright middle and its soft sides. The strength then
    // drops by 35 percent from top to bottom, while the last factor clears the left and right
    // edges.
    const double across = std::exp(-dx * dx / 0.03) * 0.9 + std::exp(-dx * dx / 0.2) * 0.45;
    return white(across * (1 - 0.35 * y / c.height()) * (1 - smoothstep(0.9, 1.0, std::abs(dx))));
  });
}

void spiral(Canvas& c) {
  fillPixels(c, [&](double x, double y) {
    const double dx = (x - c.width() / 2.0) / (c.width() / 2.0),
                 dy = (y - c.height() / 2.0) / (c.height() / 2.0);
    const double r = std::sqrt(dx * dx + dy * dy), th = std::atan2(dy, dx);
    // Four whole waves per turn give four arms and also make the jump of atan2 from pi to -pi
    // invisible. The logarithm bends the arms with the distance; its lower limit of 0.02 avoids
    // the logarithm of zero in the centre.
    const double phase = th * 4 + std::log(std::max(r, 0.02)) * 6;
    // The third power makes the arms slimmer: halfway between crest and gap the value is 0.125
    // instead of 0.5.
    const double arms = std::pow(0.5 + 0.5 * std::cos(phase), 3);
    const double envelope = smoothstep(0.04, 0.3, r) * (1 - smoothstep(0.6, 0.98, r));
    // The envelope removes the arms near the centre, where they would crowd together, and at the
    // border. A separate core fills the middle, and a haze of 0.12 stays between the arms.
    return white(arms * envelope + std::exp(-r * r * 30) * 0.9 + 0.12 * envelope);
  });
}

void whitefade(Canvas& c) {
  fillPixels(c, [&](double x, double y) {
    const double dx = (x - c.width() / 2.0) / (c.width() / 2.0);
    // Transparent at the top and strongest at the bottom; the cosine takes it to zero at the left
    // and right edges.
    return white(std::pow(y / c.height(), 1.3) * std::cos(dx * M_PI / 2));
  });
}

void whitefadeStrong(Canvas& c) {
  fillPixels(c, [&](double x, double y) {
    const double dx = std::abs(x - c.width() / 2.0) / (c.width() / 2.0);
    // An exponent below 1 rises early: halfway down this gives about 0.68, where whitefade has
    // about 0.41. The sides also stay at full strength up to 0.6 of the half width.
    return white(std::pow(y / c.height(), 0.55) * (1 - smoothstep(0.6, 1.05, dx)));
  });
}

void whitesquare(Canvas& c) {
  fillPixels(c, [&](double x, double y) {
    const double dx = std::abs(x - c.width() / 2.0) / (c.width() / 2.0),
                 dy = std::abs(y - c.height() / 2.0) / (c.height() / 2.0);
    // Taking the larger of the two distances gives square contours instead of round ones. The
    // inside has 0.82, rises to 1 at 0.9 as a brighter rim and is gone at 0.97.
    const double d = std::max(dx, dy);
    return white((1 - smoothstep(0.9, 0.97, d)) * (0.82 + 0.18 * smoothstep(0.55, 0.9, d)));
  });
}

void gradient(Canvas& c) {
  fillPixels(c, [&](double x, double) { return white(1 - x / c.width()); });
}

void ray(Canvas& c) {
  fillPixels(c, [&](double x, double y) {
    const double dy = (y - c.height() / 2.0) / (c.height() / 2.0);
    // The sine is zero at both ends and 1 in the middle, so the ray fades out lengthwise as well
    // as across.
    const double along = std::sin(M_PI * x / c.width());
    return white(std::exp(-dy * dy / 0.06) * along * (1 - smoothstep(0.85, 1, std::abs(dy))));
  });
}

void smokepuff(Canvas& c) {
  // The fixed seed gives the same puff in every run.
  const TileNoise n(77, 4);
  fillPixels(c, [&](double x, double y) {
    const double r = radius(c, x, y);
    const double v = n.fbm(x / 32.0, y / 32.0, 4);
    // Noise up to 0.25 becomes fully transparent and noise from 0.875 on reaches the limit of 1,
    // which tears the cloud into wisps. The radial factor then keeps it off the border.
    return white(clamp01((v - 0.25) * 1.6) * (1 - smoothstep(0.3, 0.95, r)) * 0.9);
  });
}

// [SECTION] Small plain frames

void solidWhite(Canvas& c) {
  fillPixels(c, [](double, double) { return white(1); });
}

void barBg(Canvas& c) {
  roundedRect(c.cr(), 1, 1, c.width() - 2, c.height() - 2, 4);
  cairo_pattern_t* g = verticalGradient(1, c.height() - 1, {0.35, 0.35, 0.4}, 1, {0.08, 0.08, 0.1}, 1);
  cairo_set_source(c.cr(), g);
  cairo_fill(c.cr());
  cairo_pattern_destroy(g);
}

// Darkest in the middle with alpha 0.6 and empty from radius 1 on, the reverse of hole below.
void bordershadow(Canvas& c) {
  fillPixels(c, [&](double x, double y) {
    return Px{0, 0, 0, 0.6 * (1 - smoothstep(0.3, 1.0, radius(c, x, y)))};
  });
}

// Clear up to radius 0.3 and solid black from radius 1, so the corners are fully covered.
void hole(Canvas& c) {
  fillPixels(c, [&](double x, double y) { return Px{0, 0, 0, smoothstep(0.3, 1.0, radius(c, x, y))}; });
}

void brickshadowFrame(Canvas& c) {
  // Only the width sets the size, so the frame is expected to be square; the same holds for the
  // brick faces.
  paintCanvas(c.cr(), *brickShadow(c.width()), 0, 0);
}

template <int Design>
void brick(Canvas& c) {
  // The design is a template argument because Draw is a plain function pointer and can't carry a
  // number along. The face goes in without a tint, unlike in makeBrickType.
  paintCanvas(c.cr(), *brickFace(Design, c.width()), 0, 0);
}

// [SECTION] Preview window, dial segment, coin, envelope

void brickwindow(Canvas& c) {
  cairo_t* cr = c.cr();
  // The rim starts 4 pixels from the border and the glass at 14, so 10 pixels of rim stay visible.
  // The corner radius shrinks by the same 10, which keeps both roundings concentric.
  const double s = c.width(), m = 4, r = 26;
  roundedRect(cr, m, m, s - 2 * m, s - 2 * m, r);
  cairo_pattern_t* rim = cairo_pattern_create_linear(0, 0, 0, s);
  cairo_pattern_add_color_stop_rgb(rim, 0, 0.75, 0.82, 0.95);
  cairo_pattern_add_color_stop_rgb(rim, 0.5, 0.25, 0.3, 0.42);
  cairo_pattern_add_color_stop_rgb(rim, 1, 0.55, 0.6, 0.75);
  cairo_set_source(cr, rim);
  cairo_fill(cr);
  cairo_pattern_destroy(rim);
  const double in = 14;
  roundedRect(cr, in, in, s - 2 * in, s - 2 * in, r - 10);
  // The glass is not opaque, so a little of the rim plate below it shows through.
  cairo_pattern_t* glass = cairo_pattern_create_radial(s / 2, s / 2, s * 0.1, s / 2, s / 2, s * 0.6);
  cairo_pattern_add_color_stop_rgba(glass, 0, 0.06, 0.08, 0.16, 0.82);
  cairo_pattern_add_color_stop_rgba(glass, 1, 0.01, 0.02, 0.05, 0.92);
  cairo_set_source(cr, glass);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(glass);
  cairo_set_line_width(cr, 3);
  cairo_set_source_rgba(cr, 0.4, 0.85, 1, 0.9);
  cairo_stroke(cr);
  // Inner glow along the glass edge.
  Canvas glow(c.width(), c.height());
  // This outline sits 3 pixels inside the glass edge and is blurred on its own canvas, which
  // leaves the sharp lines already drawn untouched.
  roundedRect(glow.cr(), in + 3, in + 3, s - 2 * in - 6, s - 2 * in - 6, r - 12);
  cairo_set_line_width(glow.cr(), 6);
  cairo_set_source_rgba(glow.cr(), 0.3, 0.7, 1, 0.6);
  cairo_stroke(glow.cr());
  blur(glow, 8);
  cairo_save(cr);
  roundedRect(cr, in, in, s - 2 * in, s - 2 * in, r - 10);
  // The clip keeps both the blurred glow and the reflection off the rim. It ends with the restore,
  // before the dark outer line is drawn on the rim.
  cairo_clip(cr);
  paintCanvas(cr, glow, 0, 0);
  // A faint reflection across the upper glass.
  cairo_move_to(cr, in, in);
  cairo_line_to(cr, s - in, in);
  cairo_line_to(cr, s - in, s * 0.25);
  cairo_curve_to(cr, s * 0.6, s * 0.36, s * 0.3, s * 0.3, in, s * 0.42);
  cairo_close_path(cr);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.06);
  cairo_fill(cr);
  cairo_restore(cr);
  roundedRect(cr, m + 0.5, m + 0.5, s - 2 * m - 1, s - 2 * m - 1, r);
  cairo_set_line_width(cr, 1.5);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.8);
  cairo_stroke(cr);
}

void circleSegment(Canvas& c) {
  cairo_t* cr = c.cr();
  // The dial's centre is at the middle of the lower frame edge, and -90 degrees points straight
  // up. The segment spans 16 degrees to each side, between radius 150 and 250, in fixed sizes that
  // don't follow the frame.
  const double px = c.width() / 2.0, py = c.height();
  const double half = 16.0 * M_PI / 180, ro = 250, ri = 150;
  const double a0 = -M_PI / 2 - half, a1 = -M_PI / 2 + half;
  auto sector = [&](double inset) {
    cairo_new_path(cr);
    // The inset becomes an angle by dividing it by the radius. For 7 pixels that is 0.028 at the
    // outer arc and about 0.047 at the inner one, so the side edges move in by nearly the same
    // distance along their whole length.
    const double d = inset / ro;
    cairo_arc(cr, px, py, ro - inset, a0 + d, a1 - d);
    cairo_arc_negative(cr, px, py, ri + inset, a1 - inset / ri, a0 + inset / ri);
    cairo_close_path(cr);
  };
  sector(0);
  cairo_pattern_t* g = cairo_pattern_create_radial(px, py, ri, px, py, ro);
  cairo_pattern_add_color_stop_rgb(g, 0, 0.45, 0.45, 0.45);
  cairo_pattern_add_color_stop_rgb(g, 0.7, 0.85, 0.85, 0.85);
  cairo_pattern_add_color_stop_rgb(g, 1, 1, 1, 1);
  cairo_set_source(cr, g);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
  sector(7);
  cairo_set_line_width(cr, 2.5);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.7);
  cairo_stroke(cr);
  // Half of the 1.5 wide line fits the inset of 0.75, so the outline ends at the edge of the
  // filled shape rather than outside it.
  sector(0.75);
  cairo_set_line_width(cr, 1.5);
  cairo_set_source_rgba(cr, 0.15, 0.15, 0.15, 0.9);
  cairo_stroke(cr);
}

void coin(Canvas& c) {
  cairo_t* cr = c.cr();
  // cx serves as the centre for x and y alike, so the frame has to be square.
  const double s = c.width(), cx = s / 2, r = s / 2 - 6;
  cairo_arc(cr, cx, cx, r, 0, 2 * M_PI);
  cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, s, s);
  cairo_pattern_add_color_stop_rgb(g, 0, 1, 0.95, 0.55);
  cairo_pattern_add_color_stop_rgb(g, 0.5, 0.95, 0.7, 0.1);
  cairo_pattern_add_color_stop_rgb(g, 1, 0.6, 0.35, 0.02);
  cairo_set_source(cr, g);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
  cairo_arc(cr, cx, cx, r * 0.78, 0, 2 * M_PI);
  g = cairo_pattern_create_linear(0, 0, s, s);
  cairo_pattern_add_color_stop_rgb(g, 0, 0.7, 0.42, 0.05);
  cairo_pattern_add_color_stop_rgb(g, 1, 1, 0.85, 0.35);
  cairo_set_source(cr, g);
  cairo_set_line_width(cr, 4);
  // The groove is 4 wide, but the fill of the inner disc covers half of it. Its gradient runs dark
  // to light, against that of the coin, which makes the disc look sunken.
  cairo_stroke_preserve(cr);
  cairo_pattern_destroy(g);
  g = cairo_pattern_create_radial(cx - r * 0.3, cx - r * 0.3, 0, cx, cx, r);
  cairo_pattern_add_color_stop_rgb(g, 0, 1, 0.92, 0.5);
  cairo_pattern_add_color_stop_rgb(g, 1, 0.88, 0.58, 0.05);
  cairo_set_source(cr, g);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
  // Embossed star.
  cairo_new_path(cr);
  for (int i = 0; i < 10; ++i) {
    // Ten corners, 36 degrees apart and starting at the top, alternate between 0.55 and about 0.23
    // of the coin radius, which gives a star with five points.
    const double a = -M_PI / 2 + i * M_PI / 5, rr = (i % 2 ? 0.42 : 1.0) * r * 0.55;
    cairo_line_to(cr, cx + std::cos(a) * rr, cx + std::sin(a) * rr);
  }
  cairo_close_path(cr);
  cairo_set_source_rgb(cr, 0.62, 0.36, 0.02);
  cairo_save(cr);
  cairo_translate(cr, 2, 2);
  cairo_fill_preserve(cr);
  cairo_restore(cr);
  cairo_set_source_rgb(cr, 1, 0.9, 0.45);
  cairo_fill(cr);
  cairo_arc(cr, cx, cx, r, 0, 2 * M_PI);
  cairo_set_line_width(cr, 2);
  cairo_set_source_rgba(cr, 0.45, 0.25, 0, 1);
  cairo_stroke(cr);
  cairo_arc(cr, cx - r * 0.35, cx - r * 0.45, r * 0.18, 0, 2 * M_PI);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.5);
  cairo_fill(cr);
}

void mail(Canvas& c) {
  cairo_t* cr = c.cr();
  // These sizes are fixed and don't follow the frame. With the badge, the drawing reaches to about
  // x 121 and y 88, so a smaller frame would cut it off.
  const double x = 10, y = 16, w = 104, h = 70;
  roundedRect(cr, x, y, w, h, 8);
  cairo_pattern_t* g = verticalGradient(y, y + h, {1, 0.98, 0.9}, 1, {0.92, 0.82, 0.62}, 1);
  cairo_set_source(cr, g);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(g);
  cairo_set_line_width(cr, 3);
  cairo_set_source_rgb(cr, 0.35, 0.18, 0.05);
  cairo_stroke(cr);
  cairo_move_to(cr, x + 4, y + h - 4);
  cairo_line_to(cr, x + w * 0.5, y + h * 0.5);
  cairo_line_to(cr, x + w - 4, y + h - 4);
  cairo_set_line_width(cr, 2);
  cairo_set_source_rgba(cr, 0.45, 0.25, 0.08, 0.6);
  cairo_stroke(cr);
  // The flap is drawn after the lower folds so that its stronger line lies over them.
  cairo_move_to(cr, x + 3, y + 4);
  cairo_line_to(cr, x + w / 2, y + h * 0.62);
  cairo_line_to(cr, x + w - 3, y + 4);
  cairo_set_line_width(cr, 3);
  cairo_set_source_rgb(cr, 0.35, 0.18, 0.05);
  cairo_stroke(cr);
  // Badge.
  const double bx = x + w - 6, by = y + 4;
  cairo_arc(cr, bx, by, 12, 0, 2 * M_PI);
  cairo_set_source_rgb(cr, 0.9, 0.1, 0.05);
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, 2.5);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_stroke(cr);
  // The bar and the dot form an exclamation mark. They take the white that was set for the badge
  // outline just before.
  cairo_rectangle(cr, bx - 2, by - 7, 4, 9);
  cairo_rectangle(cr, bx - 2, by + 4, 4, 3.5);
  cairo_fill(cr);
  addGlow(c, 5, {1, 0.8, 0.3}, 0.9);
}

// [SECTION] Control buttons

void keyBase(cairo_t* cr, double s) {
  // The radius leaves 5 pixels to the border. The shadow is 1 larger and 2 lower, so it still ends
  // 2 pixels inside the frame.
  const double cx = s / 2, r = s / 2 - 5;
  cairo_arc(cr, cx, cx + 2, r + 1, 0, 2 * M_PI);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.5);
  cairo_fill(cr);
  cairo_arc(cr, cx, cx, r, 0, 2 * M_PI);
  cairo_pattern_t* g = cairo_pattern_create_radial(cx, cx * 0.7, r * 0.1, cx, cx, r);
  cairo_pattern_add_color_stop_rgba(g, 0, 0.2, 0.28, 0.45, 0.8);
  cairo_pattern_add_color_stop_rgba(g, 1, 0.03, 0.05, 0.12, 0.85);
  cairo_set_source(cr, g);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
  // The line of 3 is drawn at r - 1.5, so its outer side meets the edge of the disc exactly.
  cairo_arc(cr, cx, cx, r - 1.5, 0, 2 * M_PI);
  g = cairo_pattern_create_linear(0, 0, 0, s);
  cairo_pattern_add_color_stop_rgba(g, 0, 0.9, 0.95, 1, 1);
  cairo_pattern_add_color_stop_rgba(g, 1, 0.3, 0.55, 0.8, 1);
  cairo_set_source(cr, g);
  cairo_set_line_width(cr, 3);
  cairo_stroke(cr);
  cairo_pattern_destroy(g);
  cairo_save(cr);
  // The shine is a flat ellipse from 0.87 r above the centre to just above the middle. Its
  // gradient starts at the same height, and the scale is restored first so that it is measured in
  // pixels.
  cairo_translate(cr, cx, cx - r * 0.45);
  cairo_scale(cr, r * 0.75, r * 0.42);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_restore(cr);
  g = verticalGradient(cx - r * 0.87, cx, {1, 1, 1}, 0.3, {1, 1, 1}, 0);
  cairo_set_source(cr, g);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
}

// The symbol is drawn by `shape` as a path in a 100-unit box; it is filled white with a dark edge
// and a cool glow.
void keyWith(Canvas& c, void (*shape)(cairo_t*), bool stroked = false) {
  keyBase(c.cr(), c.width());
  // The symbol gets its own canvas so that the glow follows its outline and not that of the round
  // key.
  Canvas sym(c.width(), c.height());
  cairo_t* cr = sym.cr();
  // The shapes assume a box of 100 by 100; this scale fits them to the frame, whatever its size.
  cairo_scale(cr, c.width() / 100.0, c.height() / 100.0);
  shape(cr);
  if (stroked) {
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_width(cr, 11);
    cairo_set_source_rgb(cr, 0.05, 0.1, 0.2);
    cairo_stroke_preserve(cr);
    cairo_set_line_width(cr, 6.5);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_stroke(cr);
  } else {
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_width(cr, 4);
    cairo_set_source_rgb(cr, 0.05, 0.1, 0.2);
    // The outline comes first, so the white fill hides its inner half and the symbol keeps its
    // full size.
    cairo_stroke_preserve(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill(cr);
  }
  addGlow(sym, 4, {0.4, 0.8, 1}, 1);
  paintCanvas(c.cr(), sym, 0, 0);
}

void arrowLeftPath(cairo_t* cr) {
  cairo_move_to(cr, 24, 50);
  cairo_line_to(cr, 50, 27);
  cairo_line_to(cr, 50, 41);
  cairo_line_to(cr, 74, 41);
  cairo_line_to(cr, 74, 59);
  cairo_line_to(cr, 50, 59);
  cairo_line_to(cr, 50, 73);
  cairo_close_path(cr);
}
void arrowRightPath(cairo_t* cr) {
  // Mirrors the box, x becoming 100 - x, so the tip of the left arrow moves from 24 to 76.
  cairo_translate(cr, 100, 0);
  cairo_scale(cr, -1, 1);
  arrowLeftPath(cr);
  cairo_identity_matrix(cr);
}
void arrowDownPath(cairo_t* cr) {
  cairo_move_to(cr, 50, 76);
  cairo_line_to(cr, 27, 50);
  cairo_line_to(cr, 41, 50);
  cairo_line_to(cr, 41, 26);
  cairo_line_to(cr, 59, 26);
  cairo_line_to(cr, 59, 50);
  cairo_line_to(cr, 73, 50);
  cairo_close_path(cr);
}
void dropPath(cairo_t* cr) {
  // The two chevrons are 18 apart and 9 thick, so the gap between them is as wide as they are. The
  // second one's tip ends at 67, 5 above the bar.
  for (double y : {22.0, 40.0}) {
    cairo_move_to(cr, 28, y);
    cairo_line_to(cr, 50, y + 18);
    cairo_line_to(cr, 72, y);
    cairo_line_to(cr, 72, y + 9);
    cairo_line_to(cr, 50, y + 27);
    cairo_line_to(cr, 28, y + 9);
    cairo_close_path(cr);
  }
  cairo_rectangle(cr, 28, 72, 44, 7);
}
void pausePath(cairo_t* cr) {
  cairo_rectangle(cr, 33, 28, 12, 44);
  cairo_rectangle(cr, 55, 28, 12, 44);
}
void speakerPath(cairo_t* cr) {
  cairo_move_to(cr, 22, 40);
  cairo_line_to(cr, 34, 40);
  cairo_line_to(cr, 50, 26);
  cairo_line_to(cr, 50, 74);
  cairo_line_to(cr, 34, 60);
  cairo_line_to(cr, 22, 60);
  cairo_close_path(cr);
}
// The frame key-mute shows the speaker with sound waves, and key-unmute shows it crossed out.
void mutePath(cairo_t* cr) {
  speakerPath(cr);
  // Sound waves as thin rings.
  for (double r : {12.0, 22.0}) {
    // A new subpath is needed, or the arc would be joined to the speaker by a line. The way back
    // along the smaller radius closes a band 3 wide, as keyWith fills shapes and a bare arc would
    // become a solid slice.
    cairo_new_sub_path(cr);
    cairo_arc(cr, 52, 50, r + 3, -0.8, 0.8);
    cairo_arc_negative(cr, 52, 50, r, 0.8, -0.8);
    cairo_close_path(cr);
  }
}
void unmutePath(cairo_t* cr) {
  speakerPath(cr);
  cairo_save(cr);
  cairo_translate(cr, 68, 50);
  // Two bars turned by 45 degrees form the cross. They overlap in the middle, which stays filled
  // under Cairo's default winding rule.
  cairo_rotate(cr, M_PI / 4);
  cairo_rectangle(cr, -13, -3.5, 26, 7);
  cairo_rectangle(cr, -3.5, -13, 7, 26);
  cairo_restore(cr);
}
void rotatePath(cairo_t* cr, bool clockwise) {
  cairo_save(cr);
  if (!clockwise) {
    // The other direction is the same drawing mirrored around x 50, so both keys match.
    cairo_translate(cr, 100, 0);
    cairo_scale(cr, -1, 1);
  }
  // A three-quarter ring with an arrow head at its clockwise end.
  const double cx = 50, cy = 52, ro = 25, ri = 16;
  // The ring runs from about -70 to 198 degrees, which leaves roughly a quarter open at the upper
  // left.
  const double a0 = -M_PI * 0.5 + 0.35, a1 = M_PI * 1.1;
  cairo_new_sub_path(cr);
  cairo_arc(cr, cx, cy, ro, a0, a1);
  cairo_arc_negative(cr, cx, cy, ri, a1, a0);
  cairo_close_path(cr);
  const double hx = cx + std::cos(a0) * (ro + ri) / 2, hy = cy + std::sin(a0) * (ro + ri) / 2;
  cairo_move_to(cr, hx - 2, hy - 17);
  cairo_line_to(cr, hx + 16, hy);
  cairo_line_to(cr, hx - 2, hy + 17);
  cairo_close_path(cr);
  // The mirrored axes end here, while the path keeps the positions it was built with.
  cairo_restore(cr);
}
void rotateCwPath(cairo_t* cr) {
  rotatePath(cr, true);
}
void rotateCcwPath(cairo_t* cr) {
  rotatePath(cr, false);
}

// Draw allows a canvas as the only argument, so each key has a small function that adds its shape.
void keyLeft(Canvas& c) {
  keyWith(c, arrowLeftPath);
}
void keyRight(Canvas& c) {
  keyWith(c, arrowRightPath);
}
void keyDown(Canvas& c) {
  keyWith(c, arrowDownPath);
}
void keyDrop(Canvas& c) {
  keyWith(c, dropPath);
}
void keyPause(Canvas& c) {
  keyWith(c, pausePath);
}
void keyMute(Canvas& c) {
  keyWith(c, mutePath);
}
void keyUnmute(Canvas& c) {
  keyWith(c, unmutePath);
}
void keyRotateRight(Canvas& c) {
  keyWith(c, rotateCwPath);
}
void keyRotateLeft(Canvas& c) {
  keyWith(c, rotateCcwPath);
}

// The keys are the frame names of the atlas table. A new frame there needs an entry here, or
// makeSheet1 fails. The transparent comparison lets a name be looked up without building a string
// first.
const std::map<std::string, Draw, std::less<>> kDrawers = {
    {"bar_bg", barBg},
    {"beam", beam},
    {"bordershadow", bordershadow},
    {"brick1", brick<1>},
    {"brick2", brick<2>},
    {"brick3", brick<3>},
    {"brick4", brick<4>},
    {"brick5", brick<5>},
    {"brick6", brick<6>},
    {"brickshadow", brickshadowFrame},
    {"brickwindow", brickwindow},
    {"circle-segment", circleSegment},
    {"coin", coin},
    {"dummy1", solidWhite},
    {"dummy2", solidWhite},
    {"flare", flare},
    {"flare_circle", flareCircle},
    {"gradient", gradient},
    {"hole", hole},
    {"key-down", keyDown},
    {"key-drop", keyDrop},
    {"key-left", keyLeft},
    {"key-mute", keyMute},
    {"key-pause", keyPause},
    {"key-right", keyRight},
    {"key-rotate-left", keyRotateLeft},
    {"key-rotate-right", keyRotateRight},
    {"key-unmute", keyUnmute},
    {"mail", mail},
    {"ray", ray},
    {"ring", ring},
    {"smokepuff", smokepuff},
    {"spiral", spiral},
    {"whitefade", whitefade},
    {"whitefade_strong", whitefadeStrong},
    {"whitesquare", whitesquare},
};

bool makeSheet1(const std::string& path) {
  const kx::AtlasDescriptor& d = kx::sheet1();
  Canvas sheet(d.sheetContentWidth, d.sheetContentHeight);
  for (const kx::AtlasFrame& f : d.sheet) {
    const auto it = kDrawers.find(f.name);
    if (it == kDrawers.end()) {
      // One frame without a drawing stops the whole sheet: nothing is written, and main counts one
      // failed picture.
      kx::diag("kx_gfxgen: no drawing for atlas 1 frame " + std::string(f.name));
      return false;
    }
    // Each drawer works from (0, 0) on a canvas of exactly its frame size. A glow or blur that
    // goes too far is cut off there and can't spill into the neighbouring frames.
    Canvas frame(f.width, f.height);
    it->second(frame);
    paintCanvas(sheet.cr(), frame, f.x, f.y);
  }
  return writePng(sheet, path);
}

}  // namespace

// The sheet is a single job, so its frames are drawn one after the other on one thread.
void addSheet1Jobs(std::vector<Job>& jobs) {
  jobs.push_back({"gfx/sheet1.png", makeSheet1});
}

}  // namespace gfx
