// The six cell designs and the cell shadow. Faces are light grey so the game's tint gives the colour.
#include <cmath>
#include <vector>

#include "art.h"

namespace gfx {

namespace {

// Flat rounded: an even face with a soft top light and a thin rim.
void flatRounded(cairo_t* cr, double s) {
  // The stroke is centred on the path, so half of its width falls outside. At s = 100 the margin
  // is 3 and that half is 1.75, which keeps the rim inside the canvas.
  const double m = s * 0.03, w = s - 2 * m, r = s * 0.16;
  roundedRect(cr, m, m, w, w, r);
  cairo_pattern_t* g = verticalGradient(m, m + w, {0.97, 0.97, 0.97}, 1, {0.78, 0.78, 0.78}, 1);
  cairo_set_source(cr, g);
  // Filling normally clears the path; preserving it lets the stroke below follow the same outline.
  cairo_fill_preserve(cr);
  // The context holds its own reference while the pattern is its source, so ours can be dropped
  // here.
  cairo_pattern_destroy(g);
  cairo_set_line_width(cr, s * 0.035);
  cairo_set_source_rgba(cr, 0.45, 0.45, 0.45, 1);
  cairo_stroke(cr);
  roundedRect(cr, m + s * 0.08, m + s * 0.06, w - s * 0.16, w * 0.38, r * 0.7);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.35);
  cairo_fill(cr);
}

// Glossy bevel: four lit edges around a shaded face and a gloss band.
void glossyBevel(cairo_t* cr, double s) {
  // a and b are the outer edges, ia and ib the edges of the face, used for both x and y because
  // the cell is square. At s = 100 they are 2.5, 97.5, 14.5 and 85.5.
  const double m = s * 0.025, a = m, b = s - m, bev = s * 0.12;
  const double ia = a + bev, ib = b - bev;
  struct Side {
    // Four corners as x, y pairs, in order around the shape.
    double pts[8];
    double shade;
  };
  // Top, left, right, bottom, from brightest to darkest, so the light seems to come from the upper
  // left. Neighbouring sides share their slanted edge, which gives mitred corners.
  const Side sides[] = {{{a, a, b, a, ib, ia, ia, ia}, 1.0},
                        {{a, a, ia, ia, ia, ib, a, b}, 0.86},
                        {{b, a, b, b, ib, ib, ib, ia}, 0.58},
                        {{a, b, ia, ib, ib, ib, b, b}, 0.42}};
  for (const Side& sd : sides) {
    cairo_move_to(cr, sd.pts[0], sd.pts[1]);
    for (int i = 2; i < 8; i += 2) cairo_line_to(cr, sd.pts[i], sd.pts[i + 1]);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, sd.shade, sd.shade, sd.shade);
    cairo_fill(cr);
  }
  cairo_rectangle(cr, ia, ia, ib - ia, ib - ia);
  cairo_pattern_t* g = verticalGradient(ia, ib, {0.9, 0.9, 0.9}, 1, {0.68, 0.68, 0.68}, 1);
  cairo_set_source(cr, g);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
  // Gloss over the upper half of the face.
  cairo_save(cr);
  cairo_rectangle(cr, ia, ia, ib - ia, ib - ia);
  // The clip must be undone by the restore below, or the outline drawn last, which lies outside
  // the face, would be cut away.
  cairo_clip(cr);
  cairo_move_to(cr, ia, ia);
  cairo_line_to(cr, ib, ia);
  // The lower edge of the gloss is a curve from 35% down on the right to 55% down on the left.
  cairo_line_to(cr, ib, ia + (ib - ia) * 0.35);
  cairo_curve_to(cr, ib - (ib - ia) * 0.3, ia + (ib - ia) * 0.55, ia + (ib - ia) * 0.3, ia + (ib - ia) * 0.42,
                 ia, ia + (ib - ia) * 0.55);
  cairo_close_path(cr);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.38);
  cairo_fill(cr);
  cairo_restore(cr);
  cairo_rectangle(cr, a + 0.5, a + 0.5, b - a - 1, b - a - 1);
  cairo_set_line_width(cr, s * 0.02);
  cairo_set_source_rgba(cr, 0.25, 0.25, 0.25, 0.9);
  cairo_stroke(cr);
}

// Glass: a see-through face, a bright rim and a diagonal reflection.
void glass(cairo_t* cr, double s) {
  const double m = s * 0.04, w = s - 2 * m, r = s * 0.1;
  roundedRect(cr, m, m, w, w, r);
  // The small inner circle sits up and to the left of the outer one, which puts the highlight
  // there. The outer radius of 0.7 s reaches past the corners, about 0.65 s from the centre, so
  // the face stays within the colour stops.
  cairo_pattern_t* g = cairo_pattern_create_radial(s * 0.35, s * 0.3, s * 0.05, s * 0.5, s * 0.5, s * 0.7);
  cairo_pattern_add_color_stop_rgba(g, 0, 1, 1, 1, 0.85);
  cairo_pattern_add_color_stop_rgba(g, 0.5, 0.9, 0.9, 0.9, 0.45);
  cairo_pattern_add_color_stop_rgba(g, 1, 0.8, 0.8, 0.8, 0.6);
  cairo_set_source(cr, g);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(g);
  cairo_set_line_width(cr, s * 0.05);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.95);
  cairo_stroke(cr);
  cairo_save(cr);
  // The stroke cleared the path, so the outline is built again, this time as a clip that trims the
  // reflections at the rounded corners.
  roundedRect(cr, m, m, w, w, r);
  cairo_clip(cr);
  // A band between two parallel diagonals, cutting the top and left edges at 55% and 78% of the
  // width. The second band, in the lower right, is less than half as wide and fainter.
  cairo_move_to(cr, m, m + w * 0.55);
  cairo_line_to(cr, m + w * 0.55, m);
  cairo_line_to(cr, m + w * 0.78, m);
  cairo_line_to(cr, m, m + w * 0.78);
  cairo_close_path(cr);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.55);
  cairo_fill(cr);
  cairo_move_to(cr, m + w * 0.45, m + w);
  cairo_line_to(cr, m + w, m + w * 0.45);
  cairo_line_to(cr, m + w, m + w * 0.55);
  cairo_line_to(cr, m + w * 0.55, m + w);
  cairo_close_path(cr);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.35);
  cairo_fill(cr);
  cairo_restore(cr);
  roundedRect(cr, m + s * 0.07, m + s * 0.07, w - s * 0.14, w - s * 0.14, r * 0.6);
  cairo_set_line_width(cr, s * 0.015);
  cairo_set_source_rgba(cr, 0.35, 0.35, 0.35, 0.7);
  cairo_stroke(cr);
}

// Metal: brushed face, bevelled frame and four rivets.
void metal(Canvas& c, double s) {
  cairo_t* cr = c.cr();
  const double m = s * 0.03, w = s - 2 * m;
  // The brushed surface is computed pixel by pixel on its own canvas and then painted through a
  // clip, which gives it the rounded corners.
  Canvas brushed(static_cast<int>(s), static_cast<int>(s));
  // A fixed seed gives each cell of the same size the same scratches.
  Rng rng(4242);
  // Four random values for each pixel row, so neighbouring rows differ clearly.
  std::vector<double> rows(size_t(s * 4));
  for (double& v : rows) v = rng.unit();
  fillPixels(brushed, [&](double x, double y) {
    // Half of the streak is level; the other half moves one entry for every 20 pixels of x, which
    // tilts it slightly. That shift can run past the end, so the index wraps: at size 100, pixel
    // (99, 99) gives 400 and reads entry 0.
    const double streak =
        rows[size_t(y * 4) % rows.size()] * 0.5 + rows[size_t(y * 4 + x * 0.05) % rows.size()] * 0.5;
    // Stays between 0.62 and 0.92, brighter towards the top, so no pixel is clipped to white.
    const double v = 0.62 + 0.18 * streak + 0.12 * (1 - y / s);
    return Px{v, v, v, 1};
  });
  cairo_save(cr);
  roundedRect(cr, m, m, w, w, s * 0.06);
  cairo_clip(cr);
  paintCanvas(cr, brushed, 0, 0);
  cairo_restore(cr);
  const double bev = s * 0.09;
  cairo_set_line_width(cr, bev);
  // Moving the path in by half the line width puts the stroke's outer edge on the plate's edge: at
  // s = 100 it covers 3 to 12 on the left side.
  roundedRect(cr, m + bev / 2, m + bev / 2, w - bev, w - bev, s * 0.04);
  // One diagonal gradient lights the frame at the upper left and darkens it at the lower right,
  // without drawing four separate sides.
  cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, s, s);
  cairo_pattern_add_color_stop_rgba(g, 0, 1, 1, 1, 0.75);
  cairo_pattern_add_color_stop_rgba(g, 0.5, 0.7, 0.7, 0.7, 0.2);
  cairo_pattern_add_color_stop_rgba(g, 1, 0.1, 0.1, 0.1, 0.6);
  cairo_set_source(cr, g);
  cairo_stroke(cr);
  cairo_pattern_destroy(g);
  cairo_rectangle(cr, m + bev * 1.6, m + bev * 1.6, w - bev * 3.2, w - bev * 3.2);
  cairo_set_line_width(cr, s * 0.015);
  cairo_set_source_rgba(cr, 0.2, 0.2, 0.2, 0.55);
  cairo_stroke(cr);
  for (int i = 0; i < 4; ++i) {
    // The low bit of i picks left or right and i / 2 picks top or bottom, so the rivets go upper
    // left, upper right, lower left, lower right.
    const double cx = (i % 2 ? s - m - bev * 1.05 : m + bev * 1.05),
                 cy = (i / 2 ? s - m - bev * 1.05 : m + bev * 1.05);
    cairo_arc(cr, cx, cy, s * 0.035, 0, 2 * M_PI);
    // The bright centre is shifted up and left by 1% of the size, which makes the flat disc look
    // domed and agrees with the light on the frame.
    cairo_pattern_t* rg = cairo_pattern_create_radial(cx - s * 0.01, cy - s * 0.01, 0, cx, cy, s * 0.04);
    cairo_pattern_add_color_stop_rgb(rg, 0, 1, 1, 1);
    cairo_pattern_add_color_stop_rgb(rg, 1, 0.35, 0.35, 0.35);
    cairo_set_source(cr, rg);
    cairo_fill(cr);
    cairo_pattern_destroy(rg);
  }
  roundedRect(cr, m, m, w, w, s * 0.06);
  cairo_set_line_width(cr, s * 0.02);
  cairo_set_source_rgba(cr, 0.2, 0.2, 0.2, 0.9);
  cairo_stroke(cr);
}

// Outlined: a glowing frame with a faint inside; also the drop guide, drawn additively.
void outlined(Canvas& c, double s) {
  cairo_t* cr = c.cr();
  // The wide margin leaves room for the glow: the stroke reaches 3.5% outside the path, so 6.5% of
  // the size is still free around it.
  const double m = s * 0.1, w = s - 2 * m, r = s * 0.12;
  roundedRect(cr, m, m, w, w, r);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.14);
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, s * 0.07);
  cairo_set_source_rgba(cr, 1, 1, 1, 1);
  cairo_stroke(cr);
  // Comes before the inner line, so only the frame and its faint fill feed the glow and the inner
  // line stays sharp.
  addGlow(c, s * 0.05, {1, 1, 1}, 1.4);
  roundedRect(cr, m + s * 0.1, m + s * 0.1, w - s * 0.2, w - s * 0.2, r * 0.5);
  cairo_set_line_width(cr, s * 0.02);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.45);
  cairo_stroke(cr);
}

// Gem: eight facets around a bright table, with a sparkle.
void gem(Canvas& c, double s) {
  cairo_t* cr = c.cr();
  // t is how far each corner is cut back. At s = 100 the outline runs from 3 to 97 and the first
  // outer point is (23, 3).
  const double m = s * 0.03, a = m, b = s - m, cx = s / 2, t = s * 0.2;
  const double outer[8][2] = {{a + t, a}, {b - t, a}, {b, a + t}, {b, b - t},
                              {b - t, b}, {a + t, b}, {a, b - t}, {a, a + t}};
  // The inner ring lists its points in the same clockwise order as the outer one, starting at the
  // top left. Facet i joins points i and i + 1 of both rings, so reordering one ring alone would
  // twist the facets.
  const double k = s * 0.19;
  const double inner[8][2] = {{cx - k * 0.6, cx - k}, {cx + k * 0.6, cx - k}, {cx + k, cx - k * 0.6},
                              {cx + k, cx + k * 0.6}, {cx + k * 0.6, cx + k}, {cx - k * 0.6, cx + k},
                              {cx - k, cx + k * 0.6}, {cx - k, cx - k * 0.6}};
  // One grey per facet, starting at the top and going clockwise: brightest at the top, darkest at
  // the bottom.
  const double shade[8] = {0.98, 0.9, 0.7, 0.55, 0.45, 0.5, 0.68, 0.85};
  for (int i = 0; i < 8; ++i) {
    // Wraps so that the last facet, at the upper left, closes the ring back to point 0.
    const int j = (i + 1) % 8;
    cairo_move_to(cr, outer[i][0], outer[i][1]);
    cairo_line_to(cr, outer[j][0], outer[j][1]);
    cairo_line_to(cr, inner[j][0], inner[j][1]);
    cairo_line_to(cr, inner[i][0], inner[i][1]);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, shade[i], shade[i], shade[i]);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, s * 0.012);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.5);
    cairo_stroke(cr);
  }
  // Corner cuts keep a square outline so the cells still join.
  const double corners[4][6] = {{a, a, a + t, a, a, a + t},
                                {b, a, b, a + t, b - t, a},
                                {b, b, b - t, b, b, b - t},
                                {a, b, a, b - t, a + t, b}};
  // In the order of the triangles above: upper left, upper right, lower right, lower left.
  const double cshade[4] = {0.8, 0.62, 0.38, 0.55};
  for (int i = 0; i < 4; ++i) {
    cairo_move_to(cr, corners[i][0], corners[i][1]);
    cairo_line_to(cr, corners[i][2], corners[i][3]);
    cairo_line_to(cr, corners[i][4], corners[i][5]);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, cshade[i], cshade[i], cshade[i]);
    cairo_fill(cr);
  }
  // The table is filled after the facets, so it covers the inner half of the light lines stroked
  // around them.
  cairo_move_to(cr, inner[0][0], inner[0][1]);
  for (int i = 1; i < 8; ++i) cairo_line_to(cr, inner[i][0], inner[i][1]);
  cairo_close_path(cr);
  cairo_pattern_t* g = cairo_pattern_create_linear(cx - k, cx - k, cx + k, cx + k);
  cairo_pattern_add_color_stop_rgb(g, 0, 1, 1, 1);
  cairo_pattern_add_color_stop_rgb(g, 1, 0.75, 0.75, 0.75);
  cairo_set_source(cr, g);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
  // Sparkle on the upper left facet.
  const double sx = s * 0.3, sy = s * 0.26, sl = s * 0.13;
  // Two thin crossed diamonds in one path, filled once. Both run clockwise, so under cairo's
  // default winding rule their overlap is filled; reversing one of them would leave a hole in the
  // middle.
  cairo_move_to(cr, sx - sl, sy);
  cairo_line_to(cr, sx, sy - s * 0.02);
  cairo_line_to(cr, sx + sl, sy);
  cairo_line_to(cr, sx, sy + s * 0.02);
  cairo_close_path(cr);
  cairo_move_to(cr, sx, sy - sl);
  cairo_line_to(cr, sx + s * 0.02, sy);
  cairo_line_to(cr, sx, sy + sl);
  cairo_line_to(cr, sx - s * 0.02, sy);
  cairo_close_path(cr);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.95);
  cairo_fill(cr);
  cairo_rectangle(cr, a + 0.5, a + 0.5, b - a - 1, b - a - 1);
  cairo_set_line_width(cr, s * 0.018);
  cairo_set_source_rgba(cr, 0.25, 0.25, 0.25, 0.8);
  cairo_stroke(cr);
}

}  // namespace

// Draws on a new canvas that the caller owns. All measures are fractions of the size, so a design
// keeps its proportions at each size. Any number outside 1 to 5 gives the gem.
std::unique_ptr<Canvas> brickFace(int design, int size) {
  auto c = std::make_unique<Canvas>(size, size);
  const double s = size;
  switch (design) {
    case 1:
      flatRounded(c->cr(), s);
      break;
    case 2:
      glossyBevel(c->cr(), s);
      break;
    case 3:
      glass(c->cr(), s);
      break;
    case 4:
      metal(*c, s);
      break;
    case 5:
      outlined(*c, s);
      break;
    default:
      gem(*c, s);
      break;
  }
  return c;
}

std::unique_ptr<Canvas> brickShadow(int size) {
  auto c = std::make_unique<Canvas>(size, size);
  const double s = size;
  // The square covers 17% to 83% of the canvas. The empty margin is more than twice the 7% passed
  // to the blur, which gives the soft edge room to fade.
  roundedRect(c->cr(), s * 0.17, s * 0.17, s * 0.66, s * 0.66, s * 0.08);
  cairo_set_source_rgba(c->cr(), 0, 0, 0, 1);
  cairo_fill(c->cr());
  blur(*c, s * 0.07);
  return c;
}

void tint(Canvas& c, Rgb color) {
  uint32_t* p = c.pixels();
  // Blue first, because k = 0 below is the lowest byte of the pixel and red is the third.
  const double f[3] = {color.b, color.g, color.r};
  for (int y = 0; y < c.height(); ++y) {
    for (int x = 0; x < c.width(); ++x) {
      // The stride counts pixels here, not bytes, since p points to 32-bit values. Alpha is copied
      // unchanged, so the shape and its transparency stay the same.
      uint32_t v = p[y * c.stride() + x], out = v & 0xFF000000u;
      // Each channel is scaled, rounded and put back in its own byte: 200 with a factor of 0.25
      // becomes 50. Factors must lie within 0 to 1, as 200 × 1.5 = 300 would not fit in a byte and
      // would spill into the next channel.
      for (int k = 0; k < 3; ++k) out |= uint32_t(std::lround(((v >> (k * 8)) & 0xFF) * f[k])) << (k * 8);
      p[y * c.stride() + x] = out;
    }
  }
  // The pixels were changed directly, not through cairo calls, so this has to follow the last
  // write and come before further drawing.
  c.markDirty();
}

}  // namespace gfx
