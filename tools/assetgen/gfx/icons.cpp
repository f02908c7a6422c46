// The application icon in the desktop's hicolor sizes: the logo's K in front of a well of brick cells,
// on a dark rounded tile. Each size is drawn at its own resolution, not scaled down from a big one,
// so the small ones stay sharp.
#include <algorithm>
#include <cmath>
#include <string>

#include "art.h"

namespace gfx {

namespace {

// Everything is laid out on a 256-unit square.
constexpr double kUnits = 256;
constexpr double kTileX = 12, kTileW = 232, kTileR = 48;
constexpr double kCell = 58;

void tilePath(cairo_t* cr) { roundedRect(cr, kTileX, kTileX, kTileW, kTileW, kTileR); }

// The cells at the bottom of the well: a full row but for one gap, and a few on the row above.
void drawCells(cairo_t* cr, int size) {
  struct Cell {
    int col, row, color;
  };
  // Columns and rows count from the tile's left and bottom edges; colours are kBrickColors.
  static constexpr Cell kCells[] = {{0, 0, 0}, {1, 0, 2}, {3, 0, 6}, {0, 1, 7}, {3, 1, 4}, {2, 1, 1}};
  const double unit = size / kUnits;
  const int cellPx = std::max(2, int(std::lround(kCell * unit)));
  const double x0 = (kUnits - 4 * kCell) / 2;
  cairo_save(cr);
  cairo_identity_matrix(cr);
  cairo_scale(cr, unit, unit);
  tilePath(cr);
  cairo_identity_matrix(cr);
  cairo_clip(cr);
  for (const Cell& cell : kCells) {
    auto face = brickFace(2, cellPx);
    tint(*face, kBrickColors[cell.color]);
    const double x = std::round((x0 + cell.col * kCell) * unit);
    const double y = std::round((kTileX + kTileW - (cell.row + 1) * kCell + 6) * unit);
    paintCanvas(cr, *face, x, y, 0.9);
  }
  cairo_restore(cr);
}

// The K of the logo, leaning forward like the name on the loading screen, filling its box.
void letterPath(cairo_t* cr) {
  useFont(cr, 200);
  cairo_text_path(cr, "K");
  double x0, y0, x1, y1;
  cairo_fill_extents(cr, &x0, &y0, &x1, &y1);
  cairo_path_t* path = cairo_copy_path(cr);
  cairo_new_path(cr);
  const double bx = 62, by = 26, bw = 136, bh = 170;
  cairo_save(cr);
  cairo_matrix_t shear;
  cairo_matrix_init(&shear, 1, 0, -0.14, 1, 0.14 * (by + bh / 2), 0);
  cairo_transform(cr, &shear);
  cairo_translate(cr, bx, by);
  cairo_scale(cr, bw / (x1 - x0), bh / (y1 - y0));
  cairo_translate(cr, -x0, -y0);
  cairo_append_path(cr, path);
  cairo_restore(cr);
  cairo_path_destroy(path);
}

void drawLetter(Canvas& c) {
  const double unit = c.width() / kUnits;
  Canvas letter(c.width(), c.height());
  cairo_t* cr = letter.cr();
  cairo_save(cr);
  cairo_scale(cr, unit, unit);
  letterPath(cr);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  // Never thinner than a pixel and a half, or the outline vanishes at 16 pixels.
  cairo_set_line_width(cr, std::max(14.0, 1.5 / unit));
  cairo_set_source_rgb(cr, 0.02, 0.03, 0.1);
  cairo_stroke_preserve(cr);
  cairo_pattern_t* g = cairo_pattern_create_linear(0, 26, 0, 196);
  cairo_pattern_add_color_stop_rgb(g, 0, 1, 1, 1);
  cairo_pattern_add_color_stop_rgb(g, 0.45, 0.65, 0.95, 1);
  cairo_pattern_add_color_stop_rgb(g, 1, 0.1, 0.55, 1);
  cairo_set_source(cr, g);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
  // The glow is painted pixel for pixel, without the scale.
  cairo_restore(cr);
  if (c.width() >= 48) addGlow(letter, 8 * unit, {0.2, 0.6, 1}, 1.2);
  paintCanvas(c.cr(), letter, 0, 0);
}

bool makeIcon(int size, const std::string& path) {
  Canvas c(size, size);
  cairo_t* cr = c.cr();
  cairo_save(cr);
  cairo_scale(cr, size / kUnits, size / kUnits);
  tilePath(cr);
  cairo_pattern_t* g = verticalGradient(kTileX, kTileX + kTileW, {0.09, 0.14, 0.32}, 1, {0.02, 0.03, 0.1}, 1);
  cairo_set_source(cr, g);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
  cairo_restore(cr);

  drawCells(cr, size);
  drawLetter(c);

  cairo_save(cr);
  cairo_scale(cr, size / kUnits, size / kUnits);
  tilePath(cr);
  cairo_set_line_width(cr, std::max(5.0, 256.0 / size));
  cairo_set_source_rgba(cr, 0.55, 0.8, 1, 0.55);
  cairo_stroke(cr);
  cairo_restore(cr);
  return writePng(c, path);
}

}  // namespace

void addIconJobs(std::vector<Job>& jobs) {
  for (int size : kIconSizes) {
    const std::string edge = std::to_string(size);
    jobs.push_back({"icons/hicolor/" + edge + "x" + edge + "/apps/" + std::string(kIconName) + ".png",
                    [size](const std::string& p) { return makeIcon(size, p); }});
  }
}

}  // namespace gfx
