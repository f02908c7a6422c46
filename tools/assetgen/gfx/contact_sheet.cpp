// kx_gfxsheet: one labelled page with every generated picture, every atlas frame cut out by its
// rectangle, the theme sheets with their frame numbers, and the tiles repeated 2 × 2 so a seam
// would show. For looking at the art, not used by the game.
//   kx_gfxsheet --font <font file> --in <resource folder> --out <page.png>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "canvas.h"
#include "core/atlas_sheet1.h"
#include "core/atlas_sheet2.h"
#include "engine/log.h"

// After <cstdio>: jpeglib.h needs FILE and size_t declared.
#include <jpeglib.h>

namespace {

using gfx::Canvas;

// Null means the file could not be opened; libjpeg's standard error manager ends the program on a
// fatal decoding error.
std::unique_ptr<Canvas> readJpeg(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return nullptr;
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, f);
  jpeg_read_header(&cinfo, TRUE);
  // Set between reading the header, which fills in the defaults, and starting, which fixes them;
  // the output size is relied on only after the start.
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  auto c = std::make_unique<Canvas>(int(cinfo.output_width), int(cinfo.output_height));
  uint32_t* p = c->pixels();
  std::vector<uint8_t> row(cinfo.output_width * 3);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW r = row.data();
    // Taken before the read, because jpeg_read_scanlines moves output_scanline on.
    const int y = int(cinfo.output_scanline);
    jpeg_read_scanlines(&cinfo, &r, 1);
    for (int x = 0; x < c->width(); ++x)
      p[y * c->stride() + x] = 0xFF000000u | (uint32_t(row[size_t(x) * 3]) << 16) |
                               (uint32_t(row[size_t(x) * 3 + 1]) << 8) | row[size_t(x) * 3 + 2];
  }
  c->markDirty();
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  std::fclose(f);
  return c;
}

// The ending decides, case and all: only .jpg goes to libjpeg, everything else is read as PNG.
std::unique_ptr<Canvas> readPicture(const std::string& path) {
  if (path.size() > 4 && path.substr(path.size() - 4) == ".jpg") return readJpeg(path);
  cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
  // cairo hands back an error surface instead of null, and that one has to be released too.
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  // Painting into a fresh Canvas turns whatever pixel format the PNG gave into the ARGB32 that the
  // pixel code expects.
  auto c = std::make_unique<Canvas>(cairo_image_surface_get_width(s), cairo_image_surface_get_height(s));
  cairo_set_source_surface(c->cr(), s, 0, 0);
  cairo_paint(c->cr());
  cairo_surface_destroy(s);
  return c;
}

// Lays cells out in rows across the page.
class Page {
 public:
  Page(int w, int h) : canvas_(w, h) {
    cairo_t* cr = canvas_.cr();
    cairo_set_source_rgb(cr, 0.13, 0.13, 0.16);
    cairo_paint(cr);
  }
  Canvas& canvas() { return canvas_; }
  // The used part of the page.
  std::unique_ptr<Canvas> trimmed() {
    // Closes the open row so that y_ lies below its cells; without this the last row would be cut
    // off.
    newRow();
    auto c = std::make_unique<Canvas>(canvas_.width(), std::max(1, int(y_ + 8)));
    gfx::paintCanvas(c->cr(), canvas_, 0, 0);
    return c;
  }

  void heading(const std::string& text) {
    newRow();
    cairo_t* cr = canvas_.cr();
    gfx::useFont(cr, 30);
    cairo_set_source_rgb(cr, 1, 0.75, 0.3);
    cairo_move_to(cr, 16, y_ + 30);
    cairo_show_text(cr, text.c_str());
    y_ += 44;
  }

  // Places a picture scaled to fit `box` wide and high, on a checker (or plain mid-grey), labelled.
  void add(const Canvas& pic, const std::string& label, double box, bool checker = true) {
    // Small pictures grow at most four times: 8 by 8 in a box of 128 shows at 32, while 256 by 128
    // shrinks to 128 by 64.
    const double scale = std::min({box / pic.width(), box / pic.height(), 4.0});
    const double w = pic.width() * scale, h = pic.height() * scale;
    const double cellW = std::max(w, 110.0) + 16;
    if (x_ + cellW > canvas_.width()) newRow();
    cairo_t* cr = canvas_.cr();
    cairo_save(cr);
    cairo_rectangle(cr, x_, y_, w, h);
    cairo_clip(cr);
    for (int cy = 0; cy * 8 < h; ++cy)
      for (int cx = 0; cx * 8 < w; ++cx) {
        const double k = checker ? ((cx + cy) % 2 ? 0.3 : 0.22) : 0.02;
        cairo_set_source_rgb(cr, k, k, k + 0.02);
        cairo_rectangle(cr, x_ + cx * 8, y_ + cy * 8, 8, 8);
        cairo_fill(cr);
      }
    cairo_translate(cr, x_, y_);
    cairo_scale(cr, scale, scale);
    cairo_set_source_surface(cr, pic.surface(), 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    gfx::useFont(cr, 15);
    cairo_set_source_rgb(cr, 0.9, 0.9, 0.9);
    cairo_move_to(cr, x_, y_ + h + 15);
    cairo_show_text(cr, label.c_str());
    x_ += cellW;
    // The tallest cell sets the row's height; the 24 covers the label, whose baseline is 15 below
    // the picture.
    rowH_ = std::max(rowH_, h + 24);
  }

  void newRow() {
    // x_ beyond 16 means the row has a cell, so repeated calls add no empty rows.
    if (x_ > 16) y_ += rowH_ + 8;
    x_ = 16;
    rowH_ = 0;
  }

 private:
  Canvas canvas_;
  double x_ = 16, y_ = 16, rowH_ = 0;
};

// The negative offset brings (x, y) of the sheet to the corner of the new canvas, whose edges cut
// off the rest. An empty size still gives a 1 by 1 canvas.
std::unique_ptr<Canvas> cutOut(const Canvas& sheet, int x, int y, int w, int h) {
  auto c = std::make_unique<Canvas>(std::max(w, 1), std::max(h, 1));
  cairo_set_source_surface(c->cr(), sheet.surface(), -x, -y);
  cairo_paint(c->cr());
  return c;
}

std::unique_ptr<Canvas> tiled(const Canvas& pic) {
  auto c = std::make_unique<Canvas>(pic.width() * 2, pic.height() * 2);
  for (int i = 0; i < 4; ++i) gfx::paintCanvas(c->cr(), pic, i % 2 * pic.width(), i / 2 * pic.height());
  return c;
}

// The sheet with its frame numbers written in each cell.
std::unique_ptr<Canvas> numbered(const Canvas& sheet, int frame) {
  auto c = std::make_unique<Canvas>(sheet.width(), sheet.height());
  cairo_t* cr = c->cr();
  cairo_set_source_rgb(cr, 0.35, 0.25, 0.2);
  cairo_paint(cr);
  gfx::paintCanvas(cr, sheet, 0, 0);
  gfx::useFont(cr, 10);
  // Frames count from 1, row by row, and the sheet is taken to be as many frames high as wide.
  // With 12 per row and frame 40, number 14 falls in column 1, row 1 (from 0) and is written at
  // (41, 49).
  const int per = sheet.width() / frame;
  for (int n = 1; n <= per * per; ++n) {
    cairo_set_source_rgba(cr, 0.4, 1, 1, 0.9);
    cairo_move_to(cr, (n - 1) % per * frame + 1, (n - 1) / per * frame + 9);
    cairo_show_text(cr, std::to_string(n).c_str());
  }
  return c;
}

// Frame n of a grid sheet stretched onto (x, y, w, h), as the toolkit draws its pieces.
void stretch(cairo_t* cr, const Canvas& sheet, int frame, int n, double x, double y, double w, double h) {
  if (w <= 0 || h <= 0) return;  // a zero scale would put the context into an error state
  const int per = sheet.width() / frame;
  // A sub-surface shares the sheet's pixels but ends at the frame, so scaling cannot blend in the
  // neighbouring frames.
  cairo_surface_t* piece = cairo_surface_create_for_rectangle(sheet.surface(), (n - 1) % per * frame,
                                                              (n - 1) / per * frame, frame, frame);
  cairo_save(cr);
  cairo_rectangle(cr, x, y, w, h);
  // Needed because the padded source below has no bounds: cairo_paint would fill the whole canvas.
  cairo_clip(cr);
  cairo_translate(cr, x, y);
  cairo_scale(cr, w / frame, h / frame);
  cairo_set_source_surface(cr, piece, 0, 0);
  // Repeats the frame's border pixels outward; otherwise a stretched piece would fade to
  // transparent at its edges and leave visible joints.
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_surface_destroy(piece);
}

// Corners keep 40 by 40, edges stretch along one axis and the middle along both; f lists the
// frames row by row. At 420 by 530 the middle is 340 by 450. At a width or height of 80 or less
// the middle strip has no size and stretch skips it.
void nine(cairo_t* cr, const Canvas& s, const int f[9], double x, double y, double w, double h) {
  const double F = 40, xs[3] = {x, x + F, x + w - F}, ys[3] = {y, y + F, y + h - F};
  const double ws[3] = {F, w - 2 * F, F}, hs[3] = {F, h - 2 * F, F};
  for (int i = 0; i < 9; ++i) stretch(cr, s, 40, f[i], xs[i % 3], ys[i / 3], ws[i % 3], hs[i / 3]);
}

// l is the left end's frame; the middle and right end must follow it in the sheet. Only the middle
// stretches: a width of 120 leaves it 40.
void three(cairo_t* cr, const Canvas& s, int l, double x, double y, double w) {
  stretch(cr, s, 40, l, x, y, 40, 40);
  stretch(cr, s, 40, l + 1, x + 40, y, w - 80, 40);
  stretch(cr, s, 40, l + 2, x + w - 40, y, 40, 40);
}

void label(cairo_t* cr, const char* text, double x, double y, gfx::Rgb c, double size) {
  gfx::useFont(cr, size);
  cairo_set_source_rgb(cr, c.r, c.g, c.b);
  cairo_move_to(cr, x, y);
  cairo_show_text(cr, text);
}

// The theme's pieces put together at odd sizes: a window with buttons, a field, a slider and a list.
std::unique_ptr<Canvas> composed(const Canvas& widgets, const Canvas& icons) {
  auto c = std::make_unique<Canvas>(760, 560);
  cairo_t* cr = c->cr();
  // The rows are 12 apart: the nine frames are a 3 by 3 block of a sheet with 12 frames per row.
  // The window is drawn first because everything up to the list is painted over it.
  const int win[9] = {1, 2, 3, 13, 14, 15, 25, 26, 27};
  nine(cr, widgets, win, 10, 10, 420, 530);
  label(cr, "SETTINGS", 175, 37, {1, 1, 1}, 24);
  stretch(cr, widgets, 40, 67, 394, 6, 40, 40);
  const char* captions[] = {"NEW GAME", "PRESSED", "TOGGLED"};
  for (int i = 0; i < 3; ++i) {
    // Adding 12 moves one sheet row down, so the three states use frames 10, 22 and 34 with their
    // two right-hand neighbours.
    three(cr, widgets, 10 + 12 * i, 30, 64 + i * 48, 380);
    stretch(cr, icons, 32, 11, 40, 68 + i * 48, 32, 32);
    label(cr, captions[i], 80, 91 + i * 48, {0.3, 0.15, 0}, 20);
  }
  three(cr, widgets, 40, 30, 212, 380);
  label(cr, "PLAYER ONE", 45, 238, {1, 0.75, 0.2}, 20);
  three(cr, widgets, 46, 30, 262, 380);
  stretch(cr, widgets, 40, 45, 240, 262, 40, 40);
  three(cr, widgets, 58, 200, 214, 120);
  label(cr, "70%", 245, 240, {0.96, 1, 0.96}, 18);
  const int list[9] = {37, 38, 39, 49, 50, 51, 61, 62, 63};
  nine(cr, widgets, list, 30, 312, 380, 210);
  label(cr, "TOP PLAYERS", 165, 339, {0.3, 0.15, 0}, 20);
  for (int i = 0; i < 4; ++i) {
    stretch(cr, widgets, 40, 89, 34, 352 + i * 40, 372, 40);
    label(cr, (std::to_string(i + 1) + ".  12,345  ANNA").c_str(), 50, 378 + i * 40, {0.1, 0.1, 0.1}, 18);
  }
  const int edit[9] = {37, 38, 39, 49, 50, 51, 73, 74, 75};
  nine(cr, widgets, edit, 450, 10, 300, 200);
  label(cr, "DONE", 580, 190, {0.3, 0.15, 0}, 20);
  three(cr, widgets, 70, 450, 230, 300);
  three(cr, widgets, 82, 450, 230, 180);
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  std::string font, in, out, only;
  // Arguments are read in pairs: a last key without a value is ignored, and so are unknown keys
  // with their values.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i];
    if (key == "--font")
      font = argv[i + 1];
    else if (key == "--in")
      in = argv[i + 1];
    else if (key == "--out")
      out = argv[i + 1];
    else if (key == "--only")
      only = argv[i + 1];
  }
  // --only atlas|glyphs|pictures|tiles|theme draws one section, large enough to judge details.
  auto wanted = [&](const char* section) { return only.empty() || only == section; };
  if (font.empty() || in.empty() || out.empty()) {
    kx::diag("usage: kx_gfxsheet --font <font file> --in <resource folder> --out <page.png>");
    return 2;
  }
  if (!gfx::loadFont(font)) return 1;
  Page page(only.empty() ? 2400 : 1600, 4200);
  int missing = 0;
  // A picture that cannot be read is reported and counted, and the page goes on without it; the
  // count turns the exit status into 1 at the end.
  auto load = [&](const std::string& rel) {
    auto c = readPicture(in + "/" + rel);
    if (!c) {
      kx::diag("kx_gfxsheet: cannot read " + rel);
      ++missing;
    }
    return c;
  };

  for (const kx::AtlasDescriptor* d : {&kx::sheet1(), &kx::sheet2()}) {
    // The sheets are told apart by address, which relies on sheet1() and sheet2() returning the
    // same objects at every call.
    if (!wanted(d == &kx::sheet1() ? "atlas" : "glyphs")) continue;
    auto sheet = load(std::string(d->picture));
    if (!sheet) continue;
    page.heading(std::string(d->picture) + " — frames");
    const bool glyphs = d == &kx::sheet2();
    for (const kx::AtlasFrame& f : d->sheet) {
      if (f.width == 0) continue;
      std::string label(f.name);
      if (glyphs) {
        const int code = kx::atlasGlyphCode(f.name);
        // Codes below 0x80 are one byte in UTF-8 and can be appended as a character, so 65 adds a
        // space and an A; other glyphs show just their name.
        label += code < 0x80 ? std::string(" ") + char(code) : "";
      }
      page.add(*cutOut(*sheet, f.x, f.y, f.width, f.height), label, glyphs ? 80 : 128);
    }
  }
  if (wanted("pictures")) {
    page.heading("Pictures");
    const char* pictures[] = {"gfx/logo_upper.png", "gfx/logo_lower.png", "gfx/ufo.png",
                              "gfx/metalbar.png",   "gfx/loadingbar.png", "gfx/tap.png",
                              "gfx/hand.png",       "gfx/drag.png",       "gfx/swipe.png"};
    for (const char* p : pictures)
      if (auto c = load(p)) page.add(*c, p, std::string(p).find("logo") != std::string::npos ? 500 : 160);
    for (int i = 1; i <= 6; ++i)
      if (auto c = load("gfx/brick_type" + std::to_string(i) + ".png"))
        page.add(*c, "brick_type" + std::to_string(i), 150);
    for (int i = 1; i <= 4; ++i)
      if (auto c = load("gfx/difficulty" + std::to_string(i) + ".png"))
        page.add(*c, "difficulty" + std::to_string(i), 128);
  }
  if (wanted("tiles")) {
    page.heading("Tiles, each repeated 2 x 2");
    for (const std::string p : {"gfx/bg_game.jpg", "gfx/smoke.png", "gfx/metalbar.png"})
      if (auto c = load(p)) page.add(*tiled(*c), p, 300, false);
    for (int i = 1; i <= 9; ++i)
      if (auto c = load("gfx/bgtile" + std::to_string(i) + ".jpg"))
        page.add(*tiled(*c), "bgtile" + std::to_string(i), 300, false);
  }
  if (wanted("theme")) {
    page.heading("Theme sheets");
    if (auto c = load("themes/theme_1/gfx_widgets.png")) page.add(*numbered(*c, 40), "gfx_widgets.png", 700);
    if (auto c = load("themes/theme_1/gfx_icons.png")) page.add(*numbered(*c, 32), "gfx_icons.png", 700);
    if (auto c = load("themes/theme_1/gfx_mask.png")) page.add(*c, "gfx_mask.png", 256);
    // Loaded again because the canvases above live only inside their if statements; the composed
    // window needs both sheets at once.
    auto widgets = load("themes/theme_1/gfx_widgets.png"), icons = load("themes/theme_1/gfx_icons.png");
    if (widgets && icons) page.add(*composed(*widgets, *icons), "pieces stretched and joined", 760, false);
  }
  // The page is written even when pictures were missing, so what could be read can still be looked
  // at.
  if (!gfx::writePng(*page.trimmed(), out)) return 1;
  return missing > 0 ? 1 : 0;
}
