// Single pictures: the logo halves, the UFO, the brick design previews, the difficulty gauges and
// the gesture pictures of the instructions.
#include <cmath>
#include <string>

#include "art.h"

namespace gfx {

namespace {

// [SECTION] Logo

constexpr int kLogoW = 1024, kLogoHalf = 224;

// The name as one path, leaning forward and filling the logo box.
void logoPath(cairo_t* cr) {
  // The text is first measured at the origin, then its copied path is added again under a
  // transform that stretches its measured box to the logo box. The extents must not be empty,
  // since their width and height are divisors below.
  useFont(cr, 200);
  cairo_text_path(cr, "KORVALUX");
  double x0, y0, x1, y1;
  cairo_fill_extents(cr, &x0, &y0, &x1, &y1);
  cairo_path_t* path = cairo_copy_path(cr);
  cairo_new_path(cr);
  const double bx = 64, by = 44, bw = kLogoW - 128, bh = 2 * kLogoHalf - 88;
  cairo_save(cr);
  cairo_matrix_t shear;
  // The shear shifts x by 0.14 * (224 - y), because by + bh / 2 is 44 + 180 = 224. The top edge at
  // y 44 moves 25.2 to the right, the bottom edge at y 404 moves 25.2 to the left, and the middle
  // stays in place.
  cairo_matrix_init(&shear, 1, 0, -0.14, 1, 0.14 * (by + bh / 2), 0);
  cairo_transform(cr, &shear);
  // Cairo applies the latest transform first: the text moves to the origin, is scaled to the box
  // size, moves to the box corner and is sheared last.
  cairo_translate(cr, bx, by);
  cairo_scale(cr, bw / (x1 - x0), bh / (y1 - y0));
  cairo_translate(cr, -x0, -y0);
  cairo_append_path(cr, path);
  // The path survives the restore while the stretch does not, so the caller's line widths stay
  // even in both directions.
  cairo_restore(cr);
  cairo_path_destroy(path);
}

// The whole logo with a face gradient; the caller keeps one half of it.
void drawLogo(Canvas& c, bool upper) {
  cairo_t* cr = c.cr();
  logoPath(cr);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_width(cr, 16);
  cairo_set_source_rgb(cr, 0.02, 0.03, 0.1);
  // The line is centred on the letter edge. The fill that follows covers its inner half, which
  // leaves 8 of the 16 pixels as a dark border.
  cairo_stroke_preserve(cr);
  cairo_pattern_t* g = cairo_pattern_create_linear(0, 44, 0, 2 * kLogoHalf - 44);
  // The gradient runs from y 44 to y 404, so stop 0.5 lies at y 224, exactly where the logo is
  // cut. Each variant puts its stops on the side that is kept: 0 to 0.5 for the upper half, 0.5 to
  // 1 for the lower one.
  if (upper) {
    cairo_pattern_add_color_stop_rgb(g, 0, 1, 1, 1);
    cairo_pattern_add_color_stop_rgb(g, 0.3, 0.65, 0.95, 1);
    cairo_pattern_add_color_stop_rgb(g, 0.5, 0.1, 0.55, 1);
  } else {
    cairo_pattern_add_color_stop_rgb(g, 0.5, 1, 1, 1);
    cairo_pattern_add_color_stop_rgb(g, 0.75, 0.95, 0.9, 0.8);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.7, 0.5, 0.35);
  }
  cairo_set_source(cr, g);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(g);
  cairo_save(cr);
  // Clipping to the letters hides the outer half of the next stroke, so a light line of 3 pixels
  // remains just inside the edge. The clip has to keep the path, as that stroke still needs it.
  cairo_clip_preserve(cr);
  cairo_set_line_width(cr, 6);
  cairo_set_source_rgba(cr, 1, 1, 1, upper ? 0.6 : 0.35);
  cairo_stroke(cr);
  cairo_restore(cr);
  cairo_new_path(cr);
  addGlow(c, 14, upper ? Rgb{0.2, 0.6, 1} : Rgb{1, 0.9, 0.8}, 1.3);
}

// Both halves are cut from the same full drawing, made anew in each job, so letters and bright
// edge line up when the two pictures are placed one above the other.
bool makeLogoHalf(bool upper, const std::string& path) {
  Canvas full(kLogoW, 2 * kLogoHalf);
  drawLogo(full, upper);
  // A bright edge where the halves meet.
  cairo_t* fc = full.cr();
  // The strip covers y 221 to 227, so each half receives 3 pixels of it. Its gradient fades to
  // nothing at the left and right ends.
  cairo_rectangle(fc, 40, kLogoHalf - 3, kLogoW - 80, 6);
  cairo_pattern_t* g = cairo_pattern_create_linear(40, 0, kLogoW - 40, 0);
  cairo_pattern_add_color_stop_rgba(g, 0, 1, 1, 1, 0);
  cairo_pattern_add_color_stop_rgba(g, 0.5, 1, 1, 1, 0.9);
  cairo_pattern_add_color_stop_rgba(g, 1, 1, 1, 1, 0);
  cairo_set_source(fc, g);
  cairo_fill(fc);
  cairo_pattern_destroy(g);
  Canvas half(kLogoW, kLogoHalf);
  // For the lower half the full logo is moved up by 224, so that its row 224 becomes row 0;
  // whatever falls outside the half canvas is lost.
  paintCanvas(half.cr(), full, 0, upper ? 0 : -kLogoHalf);
  return writePng(half, path);
}

// [SECTION] UFO

bool makeUfo(const std::string& path) {
  // The parts are painted from back to front: glow, dome, pilot, body, lights. The body comes
  // after the dome to hide its flat lower edge.
  Canvas c(256, 144);
  cairo_t* cr = c.cr();
  // Beam glow under the saucer.
  cairo_save(cr);
  cairo_translate(cr, 128, 108);
  cairo_scale(cr, 70, 20);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  // The unit circle has become an ellipse of 140 by 40. The scale ends here so that the gradient
  // below is given in plain picture units.
  cairo_restore(cr);
  cairo_pattern_t* g = cairo_pattern_create_radial(128, 108, 0, 128, 108, 70);
  cairo_pattern_add_color_stop_rgba(g, 0, 0.6, 1, 0.6, 0.8);
  cairo_pattern_add_color_stop_rgba(g, 1, 0.6, 1, 0.6, 0);
  cairo_set_source(cr, g);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
  // Dome.
  cairo_arc(cr, 128, 66, 46, M_PI, 2 * M_PI);
  cairo_close_path(cr);
  g = cairo_pattern_create_radial(112, 36, 4, 128, 66, 50);
  cairo_pattern_add_color_stop_rgba(g, 0, 0.9, 1, 1, 0.95);
  cairo_pattern_add_color_stop_rgba(g, 0.5, 0.3, 0.85, 0.9, 0.85);
  cairo_pattern_add_color_stop_rgba(g, 1, 0.05, 0.3, 0.45, 0.95);
  cairo_set_source(cr, g);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(g);
  cairo_set_line_width(cr, 3);
  cairo_set_source_rgb(cr, 0.05, 0.1, 0.15);
  cairo_stroke(cr);
  // Pilot silhouette.
  cairo_arc(cr, 128, 50, 9, 0, 2 * M_PI);
  cairo_set_source_rgba(cr, 0.1, 0.35, 0.15, 0.8);
  cairo_fill(cr);
  // Saucer body.
  cairo_save(cr);
  cairo_translate(cr, 128, 78);
  cairo_scale(cr, 120, 26);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  // The scale must be undone before the stroke. Otherwise the outline of 3 would be drawn 360 wide
  // at the sides and 78 at the top.
  cairo_restore(cr);
  g = cairo_pattern_create_linear(0, 52, 0, 104);
  cairo_pattern_add_color_stop_rgb(g, 0, 0.95, 0.96, 1);
  cairo_pattern_add_color_stop_rgb(g, 0.45, 0.6, 0.62, 0.7);
  cairo_pattern_add_color_stop_rgb(g, 0.55, 0.35, 0.36, 0.45);
  cairo_pattern_add_color_stop_rgb(g, 1, 0.15, 0.15, 0.2);
  cairo_set_source(cr, g);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(g);
  cairo_set_line_width(cr, 3);
  cairo_set_source_rgb(cr, 0.05, 0.05, 0.1);
  cairo_stroke(cr);
  // Rim lights.
  const Rgb lights[] = {{1, 0.3, 0.2}, {1, 0.9, 0.2}, {0.3, 1, 0.4}, {0.3, 0.8, 1}};
  Canvas glow(256, 144);
  for (int i = 0; i < 9; ++i) {
    // The lights follow the lower front edge from 0.12 pi to 0.88 pi. Light 0 is at about (35,
    // 84), light 4 at (128, 92) and light 8 mirrors light 0. The four colours repeat, so both ends
    // are red.
    const double a = M_PI * (0.12 + 0.76 * i / 8.0);
    const double x = 128 - std::cos(a) * 100, y = 80 + std::sin(a) * 12;
    const Rgb l = lights[i % 4];
    // Each light is painted on the picture and again on a separate canvas, so that only the lights
    // are blurred, not the saucer.
    for (cairo_t* t : {cr, glow.cr()}) {
      cairo_arc(t, x, y, 6, 0, 2 * M_PI);
      cairo_set_source_rgb(t, l.r, l.g, l.b);
      cairo_fill(t);
    }
    cairo_arc(cr, x - 1.5, y - 1.5, 2, 0, 2 * M_PI);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
    cairo_fill(cr);
  }
  blur(glow, 5);
  // Adding the blurred copy brightens what is below it instead of covering it.
  paintCanvas(cr, glow, 0, 0, 1, CAIRO_OPERATOR_ADD);
  return writePng(c, path);
}

// [SECTION] Brick design previews: a T of four cells in the design, each in a brick colour.

bool makeBrickType(int design, const std::string& path) {
  // The design counts from 1, as it is lowered by one for the colour table; addPictureJobs passes
  // 1 to 6.
  Canvas c(152, 100);
  const int cell = 44;
  // These are the top left corners of the cells, one cell size of 44 apart: 10, 54 and 98 in the
  // lower row, with the fourth cell directly above the middle one.
  const int cells[4][2] = {{10, 52}, {54, 52}, {98, 52}, {54, 8}};
  auto shadow = brickShadow(int(cell * 1.3));
  auto face = brickFace(design, cell);
  tint(*face, kBrickColors[design - 1]);
  // All shadows are painted before the first face. In a single loop, the shadow of a later cell
  // would darken the face of its neighbour.
  for (const auto& p : cells) paintCanvas(c.cr(), *shadow, p[0] + cell * 0.1, p[1] + cell * 0.1, 0.65);
  for (const auto& p : cells) paintCanvas(c.cr(), *face, p[0], p[1]);
  return writePng(c, path);
}

// [SECTION] Difficulty gauges: the needle and the lit arc rise with the level.

bool makeDifficulty(int level, const std::string& path) {
  // The level must be 1 to 4, because it picks an entry of the ramp with level - 1 and divides the
  // arc into quarters.
  Canvas c(128, 128);
  cairo_t* cr = c.cr();
  const double cx = 64, cy = 70, r = 48;
  // Angles grow clockwise on the picture. The arc starts at 144 degrees, runs over the top and
  // ends at 396, which is 252 degrees with the opening at the bottom.
  const double a0 = M_PI * 0.8, a1 = M_PI * 2.2;
  // Each level adds 63 degrees: level 1 points to 207 degrees, level 4 to 396, the very end of the
  // arc. The needle thus stands at the end of the lit part.
  const double at = a0 + (a1 - a0) * level / 4.0;
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  cairo_arc(cr, cx, cy, r, a0, a1);
  // The dark track is 14 wide and the lit arc 10, so a border of 2 stays visible on both sides.
  cairo_set_line_width(cr, 14);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.55);
  cairo_stroke(cr);
  Canvas lit(128, 128);
  cairo_t* lc = lit.cr();
  const Rgb ramp[] = {{0.3, 1, 0.3}, {0.95, 0.95, 0.2}, {1, 0.55, 0.1}, {1, 0.15, 0.1}};
  for (int i = 0; i < level; ++i) {
    // Trimming 0.04 radians from both ends leaves a gap of 0.08 between neighbours, a little under
    // 4 pixels at radius 48.
    const double s0 = a0 + (a1 - a0) * i / 4.0 + 0.04, s1 = a0 + (a1 - a0) * (i + 1) / 4.0 - 0.04;
    cairo_arc(lc, cx, cy, r, s0, s1);
    cairo_set_line_width(lc, 10);
    cairo_set_source_rgb(lc, ramp[i].r, ramp[i].g, ramp[i].b);
    cairo_stroke(lc);
  }
  // The lit segments have their own canvas so that the glow comes from them alone. It takes the
  // colour of the highest lit segment.
  addGlow(lit, 4, ramp[level - 1], 1);
  paintCanvas(cr, lit, 0, 0);
  for (int i = 0; i <= 8; ++i) {
    // Nine marks stand 31.5 degrees apart. Even ones fall on the segment borders and are longer,
    // from radius 24 to 36; odd ones start at 28.
    const double a = a0 + (a1 - a0) * i / 8.0, inner = i % 2 ? r - 20 : r - 24;
    cairo_move_to(cr, cx + std::cos(a) * inner, cy + std::sin(a) * inner);
    cairo_line_to(cr, cx + std::cos(a) * (r - 12), cy + std::sin(a) * (r - 12));
  }
  cairo_set_line_width(cr, 2.5);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.8);
  cairo_stroke(cr);
  // Needle.
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  // Turning the axes lets the needle be drawn along positive x, with its tip 40 from the centre,
  // inside the arc.
  cairo_rotate(cr, at);
  cairo_move_to(cr, -6, -5);
  cairo_line_to(cr, r - 8, 0);
  cairo_line_to(cr, -6, 5);
  cairo_close_path(cr);
  cairo_set_source_rgb(cr, 0.05, 0.05, 0.05);
  cairo_set_line_width(cr, 3);
  cairo_stroke_preserve(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_fill(cr);
  cairo_restore(cr);
  cairo_arc(cr, cx, cy, 8, 0, 2 * M_PI);
  cairo_set_source_rgb(cr, 0.85, 0.85, 0.9);
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, 2);
  cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
  cairo_stroke(cr);
  // One pip per level under the gauge.
  for (int i = 0; i < 4; ++i) {
    // The pip centres are 37, 55, 73 and 91, which is symmetric around the gauge centre at 64.
    const double x = cx - 27 + i * 18;
    roundedRect(cr, x - 6, 104, 12, 12, 3);
    // All lit pips share the colour of the level, unlike the arc, where each segment keeps its
    // own.
    const Rgb col = i < level ? ramp[level - 1] : Rgb{0.15, 0.15, 0.15};
    cairo_set_source_rgb(cr, col.r, col.g, col.b);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 2);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.8);
    cairo_stroke(cr);
  }
  return writePng(c, path);
}

// [SECTION] Gesture pictures

void outlineAndFill(cairo_t* cr, double line, Rgb fill) {
  // Uses up the current path. The fill covers the inner half of the line, so only half of the
  // given width shows: a line of 6 leaves a border of 3.
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_width(cr, line);
  cairo_set_source_rgb(cr, 0.1, 0.05, 0.0);
  cairo_stroke_preserve(cr);
  cairo_set_source_rgb(cr, fill.r, fill.g, fill.b);
  cairo_fill(cr);
}

// The ring covers radius 41.5 to 50.5 and the dot ends at 22, so the space between them has only
// the glow. About 13 pixels remain outside the ring for the glow to fade out.
bool makeTap(const std::string& path) {
  Canvas c(128, 128);
  cairo_t* cr = c.cr();
  cairo_arc(cr, 64, 64, 46, 0, 2 * M_PI);
  cairo_set_line_width(cr, 9);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_stroke(cr);
  cairo_arc(cr, 64, 64, 22, 0, 2 * M_PI);
  cairo_set_source_rgba(cr, 1, 0.95, 0.6, 0.85);
  cairo_fill(cr);
  addGlow(c, 6, {1, 0.9, 0.5}, 1.2);
  return writePng(c, path);
}

// A gloved pointing hand; the tip of the index finger is at (47, 6).
bool makeHand(const std::string& path) {
  Canvas c(128, 160);
  cairo_t* cr = c.cr();
  cairo_new_path(cr);
  // The glove is one path of six overlapping pieces. Outlining all of them and then filling the
  // whole covers the lines that cross inside, so just the outer contour stays. Filling piece by
  // piece would leave seams.
  roundedRect(cr, 37, 4, 21, 92, 10.5);
  roundedRect(cr, 56, 58, 20, 44, 10);
  roundedRect(cr, 74, 64, 19, 42, 9.5);
  roundedRect(cr, 91, 72, 17, 38, 8.5);
  cairo_save(cr);
  // This piece turns around (34, 100). Its near end is hidden in the palm and its far end lands
  // near (8, 122). The restore afterwards keeps the turn away from the palm.
  cairo_translate(cr, 34, 100);
  cairo_rotate(cr, -0.7);
  roundedRect(cr, -34, -10, 44, 20, 10);
  cairo_restore(cr);
  roundedRect(cr, 30, 84, 78, 62, 22);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  Canvas shape(128, 160);
  cairo_t* sc = shape.cr();
  // The copy moves the outline to the second canvas; the first must then drop its path, or later
  // drawing there would include it.
  cairo_path_t* outline = cairo_copy_path(cr);
  cairo_append_path(sc, outline);
  cairo_path_destroy(outline);
  cairo_new_path(cr);
  cairo_set_line_width(sc, 7);
  cairo_set_line_join(sc, CAIRO_LINE_JOIN_ROUND);
  cairo_set_source_rgb(sc, 0.1, 0.05, 0);
  cairo_stroke_preserve(sc);
  cairo_pattern_t* g = cairo_pattern_create_linear(30, 0, 110, 0);
  cairo_pattern_add_color_stop_rgb(g, 0, 1, 1, 1);
  cairo_pattern_add_color_stop_rgb(g, 1, 0.82, 0.84, 0.9);
  cairo_set_source(sc, g);
  cairo_fill(sc);
  cairo_pattern_destroy(g);
  // Knuckle and cuff lines.
  for (double x : {57.0, 75.0, 92.0}) {
    cairo_move_to(sc, x + 2, 98);
    cairo_line_to(sc, x + 2, 110);
  }
  cairo_move_to(sc, 34, 136);
  cairo_line_to(sc, 104, 136);
  cairo_set_line_width(sc, 3);
  cairo_set_source_rgba(sc, 0.1, 0.05, 0, 0.7);
  cairo_stroke(sc);
  // The band reaches from y 138 to 150 and so covers the lower edge of the palm at 146.
  cairo_rectangle(sc, 36, 138, 66, 12);
  cairo_set_source_rgb(sc, 0.95, 0.55, 0.1);
  cairo_fill(sc);
  paintCanvas(cr, shape, 0, 0);
  return writePng(c, path);
}

// A double arrow, symmetric around x 128: the tips are at 14 and 242, the heads end at 70 and 186.
bool makeDrag(const std::string& path) {
  Canvas c(256, 128);
  cairo_t* cr = c.cr();
  cairo_move_to(cr, 14, 64);
  cairo_line_to(cr, 70, 22);
  cairo_line_to(cr, 70, 48);
  cairo_line_to(cr, 186, 48);
  cairo_line_to(cr, 186, 22);
  cairo_line_to(cr, 242, 64);
  cairo_line_to(cr, 186, 106);
  cairo_line_to(cr, 186, 80);
  cairo_line_to(cr, 70, 80);
  cairo_line_to(cr, 70, 106);
  cairo_close_path(cr);
  outlineAndFill(cr, 6, {1, 1, 1});
  // The coloured band lies within the shaft, with 6 pixels of white above and below it, and is
  // strongest at both ends.
  cairo_rectangle(cr, 72, 54, 112, 20);
  cairo_pattern_t* g = cairo_pattern_create_linear(72, 0, 184, 0);
  cairo_pattern_add_color_stop_rgba(g, 0, 1, 0.7, 0.1, 0.9);
  cairo_pattern_add_color_stop_rgba(g, 0.5, 1, 0.95, 0.5, 0.2);
  cairo_pattern_add_color_stop_rgba(g, 1, 1, 0.7, 0.1, 0.9);
  cairo_set_source(cr, g);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
  addGlow(c, 6, {1, 0.85, 0.4}, 1);
  return writePng(c, path);
}

bool makeSwipe(const std::string& path) {
  Canvas c(128, 256);
  cairo_t* cr = c.cr();
  cairo_move_to(cr, 58, 10);
  cairo_line_to(cr, 70, 10);
  cairo_line_to(cr, 84, 170);
  cairo_line_to(cr, 112, 170);
  cairo_line_to(cr, 64, 244);
  cairo_line_to(cr, 16, 170);
  cairo_line_to(cr, 44, 170);
  cairo_close_path(cr);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_width(cr, 6);
  // The outline is invisible at the thin upper end and reaches full strength at y 120, so the tail
  // seems to fade in. outlineAndFill takes solid colours only, so its two steps are repeated here
  // with gradients.
  cairo_pattern_t* edge = verticalGradient(10, 120, {0.1, 0.05, 0}, 0, {0.1, 0.05, 0}, 1);
  cairo_set_source(cr, edge);
  cairo_stroke_preserve(cr);
  cairo_pattern_destroy(edge);
  cairo_pattern_t* g = cairo_pattern_create_linear(0, 10, 0, 244);
  cairo_pattern_add_color_stop_rgba(g, 0, 1, 1, 1, 0);
  // Stop 0.6 lies at about y 150, shortly before the arrow head begins at 170.
  cairo_pattern_add_color_stop_rgba(g, 0.6, 1, 0.95, 0.7, 0.9);
  cairo_pattern_add_color_stop_rgba(g, 1, 1, 0.8, 0.2, 1);
  cairo_set_source(cr, g);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
  addGlow(c, 6, {1, 0.85, 0.4}, 1);
  return writePng(c, path);
}

}  // namespace

// Only adds jobs; the drawing happens later, when a worker calls make with the full output path.
void addPictureJobs(std::vector<Job>& jobs) {
  jobs.push_back({"gfx/logo_upper.png", [](const std::string& p) { return makeLogoHalf(true, p); }});
  jobs.push_back({"gfx/logo_lower.png", [](const std::string& p) { return makeLogoHalf(false, p); }});
  jobs.push_back({"gfx/ufo.png", makeUfo});
  // The number is captured by value because the job runs long after the loop variable is gone.
  for (int i = 1; i <= 6; ++i) {
    jobs.push_back({"gfx/brick_type" + std::to_string(i) + ".png",
                    [i](const std::string& p) { return makeBrickType(i, p); }});
  }
  for (int i = 1; i <= 4; ++i) {
    jobs.push_back({"gfx/difficulty" + std::to_string(i) + ".png",
                    [i](const std::string& p) { return makeDifficulty(i, p); }});
  }
  jobs.push_back({"gfx/tap.png", makeTap});
  jobs.push_back({"gfx/hand.png", makeHand});
  jobs.push_back({"gfx/drag.png", makeDrag});
  jobs.push_back({"gfx/swipe.png", makeSwipe});
}

}  // namespace gfx
