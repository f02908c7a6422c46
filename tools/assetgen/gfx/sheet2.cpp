// Atlas 2: the big-text font. Each glyph of the logo font is stretched to fill its frame, with a hot
// gradient face, a dark outline and a light rim, so it reads over any background.
#include <cmath>
#include <string>

#include "art.h"
#include "core/atlas_sheet2.h"
#include "engine/log.h"

namespace gfx {

namespace {

// UTF-8 text of a Latin-1 code.
std::string utf8Of(int code) {
  std::string s;
  if (code < 0x80) {
    s += char(code);
  } else {
    s += char(0xC0 | (code >> 6));
    s += char(0x80 | (code & 0x3F));
  }
  return s;
}

void drawGlyph(Canvas& c, int code) {
  cairo_t* cr = c.cr();
  const double outline = 4.0;
  useFont(cr, 100);
  cairo_text_path(cr, utf8Of(code).c_str());
  double x0, y0, x1, y1;
  cairo_fill_extents(cr, &x0, &y0, &x1, &y1);
  cairo_path_t* path = cairo_copy_path(cr);
  cairo_new_path(cr);
  if (x1 <= x0 || y1 <= y0) {
    cairo_path_destroy(path);
    return;
  }
  // Fit the outline into the frame, leaving room for the stroke and a one-pixel gutter.
  const double m = outline / 2 + 1.5;
  const double sx = (c.width() - 2 * m) / (x1 - x0), sy = (c.height() - 2 * m) / (y1 - y0);
  cairo_save(cr);
  cairo_translate(cr, m, m);
  cairo_scale(cr, sx, sy);
  cairo_translate(cr, -x0, -y0);
  cairo_append_path(cr, path);
  cairo_restore(cr);
  cairo_path_destroy(path);

  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_width(cr, outline);
  cairo_set_source_rgb(cr, 0.25, 0.05, 0.0);
  cairo_stroke_preserve(cr);
  cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, c.height());
  cairo_pattern_add_color_stop_rgb(g, 0, 1, 1, 0.92);
  cairo_pattern_add_color_stop_rgb(g, 0.45, 1, 0.88, 0.25);
  cairo_pattern_add_color_stop_rgb(g, 0.55, 1, 0.68, 0.05);
  cairo_pattern_add_color_stop_rgb(g, 1, 0.95, 0.3, 0.02);
  cairo_set_source(cr, g);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(g);
  // A bright rim on the inner edge of the upper half.
  cairo_save(cr);
  cairo_clip_preserve(cr);
  cairo_set_line_width(cr, 2.5);
  cairo_pattern_t* rim = verticalGradient(0, c.height(), {1, 1, 1}, 0.9, {1, 1, 1}, 0.0);
  cairo_set_source(cr, rim);
  cairo_stroke(cr);
  cairo_pattern_destroy(rim);
  cairo_restore(cr);
  cairo_new_path(cr);
}

bool makeSheet2(const std::string& path) {
  const kx::AtlasDescriptor& d = kx::sheet2();
  Canvas sheet(d.sheetContentWidth, d.sheetContentHeight);
  for (const kx::AtlasFrame& f : d.sheet) {
    const int code = kx::atlasGlyphCode(f.name);
    if (code < 0) {
      kx::diag("kx_gfxgen: atlas 2 frame " + std::string(f.name) + " is not a character code");
      return false;
    }
    if (f.width == 0 || code == 32) continue;
    Canvas frame(f.width, f.height);
    drawGlyph(frame, code);
    paintCanvas(sheet.cr(), frame, f.x, f.y);
  }
  return writePng(sheet, path);
}

}  // namespace

void addSheet2Jobs(std::vector<Job>& jobs) {
  jobs.push_back({"gfx/sheet2.png", makeSheet2});
}

}  // namespace gfx
