/*
 * Pixels are reached in two ways: by cairo drawing on a canvas's context, and by loops over the
 * surface's 32-bit words. Loops that write take their pointer from pixels() and end with
 * markDirty(), so cairo notices the change. Colour is stored premultiplied, and the PNG writer
 * turns it back into straight alpha. addGlow chains the blur, the alpha scaling and the
 * compositing helper. Text uses font handles shared by the whole program, so loadFont has to
 * succeed before useFont.
 */
#include "canvas.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

// After <cstdio>: jpeglib.h needs FILE and size_t declared.
#include <jpeglib.h>

#include "engine/log.h"

namespace gfx {

// [SECTION] Canvas

Canvas::Canvas(int w, int h) : w_(w), h_(h) {
  surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cr_ = cairo_create(surface_);
}

Canvas::~Canvas() {
  cairo_destroy(cr_);
  cairo_surface_destroy(surface_);
}

uint32_t* Canvas::pixels() {
  cairo_surface_flush(surface_);
  return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface_));
}

int Canvas::stride() const {
  // cairo counts in bytes and may pad its rows, so pixel (x, y) is at y * stride() + x and not at
  // y * width() + x.
  return cairo_image_surface_get_stride(surface_) / 4;
}

void Canvas::markDirty() {
  cairo_surface_mark_dirty(surface_);
}

// [SECTION] Numbers

uint64_t Rng::next() {
  uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

double Rng::unit() {
  // The top 53 bits, divided by 2^53, fit a double exactly, so the largest result is 1 - 2^-53 and
  // never 1.
  return double(next() >> 11) * (1.0 / 9007199254740992.0);
}
double Rng::range(double a, double b) {
  return a + (b - a) * unit();
}
int Rng::between(int a, int b) {
  // Needs a <= b. between(3, 5) takes next() % 3, which is 0 to 2, and returns 3, 4 or 5.
  return a + int(next() % uint64_t(b - a + 1));
}

double clamp01(double v) {
  return v < 0 ? 0 : (v > 1 ? 1 : v);
}

double smoothstep(double e0, double e1, double x) {
  // The edges must differ, or this divides by zero. With e0 above e1 the ramp falls: for edges 10
  // and 0, x = 2.5 gives t = 0.75 and a result of 0.84375.
  const double t = clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

Rgb mix(Rgb a, Rgb b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

TileNoise::TileNoise(uint64_t seed, int period) : seed_(seed), period_(period) {}

double TileNoise::lattice(int x, int y, int period) const {
  // The % operator keeps the sign, so the period is added and the remainder taken again: x = -1
  // with period 4 gives -1, then 3. Column 4 wraps to 0, which is what makes the noise tile.
  x = ((x % period) + period) % period;
  y = ((y % period) + period) % period;
  uint64_t h = seed_ ^ (uint64_t(uint32_t(x)) * 0x9E3779B1ull) ^
               (uint64_t(uint32_t(y)) * 0x85EBCA77C2B2AE63ull) ^ (uint64_t(period) << 40);
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 33;
  return double(h >> 11) * (1.0 / 9007199254740992.0);
}

double TileNoise::at(double x, double y) const {
  const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
  const double fx = x - x0, fy = y - y0;
  const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  const double a = lattice(x0, y0, period_), b = lattice(x0 + 1, y0, period_);
  const double c = lattice(x0, y0 + 1, period_), d = lattice(x0 + 1, y0 + 1, period_);
  return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

// Dividing by the total weight keeps the range of a single octave: three octaves at gain 0.5 weigh
// 1, 0.5 and 0.25, and the sum is divided by 1.75. octaves must be at least 1, or this is 0 / 0.
double TileNoise::fbm(double x, double y, int octaves, double gain) const {
  double sum = 0, amp = 1, norm = 0, freq = 1;
  for (int i = 0; i < octaves; ++i) {
    // Each octave is its own lattice with a period scaled like its frequency, so it still tiles.
    const TileNoise octave(seed_ + uint64_t(i) * 7919, period_ * int(freq));
    sum += amp * octave.at(x * freq, y * freq);
    norm += amp;
    amp *= gain;
    freq *= 2;
  }
  return sum / norm;
}

// [SECTION] Pixel operations

void fillPixels(Canvas& c, const std::function<Px(double x, double y)>& fn) {
  uint32_t* p = c.pixels();
  const int stride = c.stride();
  for (int y = 0; y < c.height(); ++y) {
    for (int x = 0; x < c.width(); ++x) {
      const Px v = fn(x + 0.5, y + 0.5);
      const double a = clamp01(v.a);
      // Clamping before multiplying by alpha keeps every channel at or below alpha, as
      // premultiplied pixels require: red 1 at alpha 0.5 stores 128 for both.
      const auto ch = [&](double comp) { return uint32_t(std::lround(clamp01(comp) * a * 255.0)); };
      p[y * stride + x] =
          (uint32_t(std::lround(a * 255.0)) << 24) | (ch(v.r) << 16) | (ch(v.g) << 8) | ch(v.b);
    }
  }
  c.markDirty();
}

namespace {

// One box pass along rows (or columns) over premultiplied channels, with clamped edges.
void boxPass(std::vector<float>& ch, int w, int h, int r, bool rows) {
  const int n = rows ? w : h, lines = rows ? h : w;
  std::vector<float> line(static_cast<size_t>(n)), out(static_cast<size_t>(n));
  for (int l = 0; l < lines; ++l) {
    for (int c = 0; c < 4; ++c) {
      for (int i = 0; i < n; ++i) line[size_t(i)] = ch[size_t(((rows ? l * w + i : i * w + l) * 4) + c)];
      double acc = 0;
      for (int i = -r; i <= r; ++i) acc += line[size_t(std::clamp(i, 0, n - 1))];
      for (int i = 0; i < n; ++i) {
        out[size_t(i)] = float(acc / (2 * r + 1));
        // Slides the window one step: the entering sample is added and the leaving one removed, so
        // the cost per pixel does not grow with r. For 0, 0, 9, 0 and r = 1 the line becomes 0, 3,
        // 3, 3.
        acc += line[size_t(std::clamp(i + r + 1, 0, n - 1))] - line[size_t(std::clamp(i - r, 0, n - 1))];
      }
      for (int i = 0; i < n; ++i) ch[size_t(((rows ? l * w + i : i * w + l) * 4) + c)] = out[size_t(i)];
    }
  }
}

}  // namespace

void blur(Canvas& c, double radius) {
  // A radius of 10 gives r = 6, a window of 13 pixels. r is at least 1, so even a radius of 0
  // softens the picture a little.
  const int r = std::max(1, int(std::lround(radius / 1.7)));
  const int w = c.width(), h = c.height(), stride = c.stride();
  uint32_t* p = c.pixels();
  std::vector<float> ch(size_t(w) * size_t(h) * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int k = 0; k < 4; ++k)
        ch[size_t((y * w + x) * 4 + k)] = float((p[y * stride + x] >> (k * 8)) & 0xFF);
  for (int pass = 0; pass < 3; ++pass) {
    boxPass(ch, w, h, r, true);
    boxPass(ch, w, h, r, false);
  }
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint32_t v = 0;
      // Alpha is rounded first because it is the upper limit for the three colour channels below.
      const uint32_t a = uint32_t(std::lround(std::clamp(ch[size_t((y * w + x) * 4 + 3)], 0.0f, 255.0f)));
      for (int k = 0; k < 3; ++k) {
        const uint32_t comp =
            uint32_t(std::lround(std::clamp(ch[size_t((y * w + x) * 4 + k)], 0.0f, float(a))));
        v |= comp << (k * 8);
      }
      p[y * stride + x] = v | (a << 24);
    }
  }
  c.markDirty();
}

// f has to lie in 0..1: above that a channel could pass 255 and spill into the next byte. addGlow
// caps its strength before calling.
void scaleAlpha(Canvas& c, double f) {
  uint32_t* p = c.pixels();
  const int stride = c.stride();
  for (int y = 0; y < c.height(); ++y) {
    for (int x = 0; x < c.width(); ++x) {
      uint32_t v = p[y * stride + x], out = 0;
      for (int k = 0; k < 4; ++k) out |= uint32_t(std::lround(((v >> (k * 8)) & 0xFF) * f)) << (k * 8);
      p[y * stride + x] = out;
    }
  }
  c.markDirty();
}

void paintCanvas(cairo_t* cr, const Canvas& src, double x, double y, double alpha, cairo_operator_t op) {
  cairo_save(cr);
  cairo_set_operator(cr, op);
  cairo_set_source_surface(cr, src.surface(), x, y);
  cairo_paint_with_alpha(cr, alpha);
  cairo_restore(cr);
}

// The glow is painted through c's current matrix, so the context must be unscaled for it to line
// up with the picture.
void addGlow(Canvas& c, double radius, Rgb color, double strength) {
  Canvas glow(c.width(), c.height());
  cairo_t* g = glow.cr();
  cairo_set_source_rgb(g, color.r, color.g, color.b);
  cairo_mask_surface(g, c.surface(), 0, 0);
  blur(glow, radius);
  // Strength beyond 1 cannot go into the alpha scaling, so it becomes a second pass: 1.2 paints
  // the glow once in full and again at 0.2.
  if (strength != 1) scaleAlpha(glow, std::min(strength, 1.0));
  paintCanvas(c.cr(), glow, 0, 0, 1, CAIRO_OPERATOR_DEST_OVER);
  if (strength > 1) paintCanvas(c.cr(), glow, 0, 0, strength - 1, CAIRO_OPERATOR_DEST_OVER);
}

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  // The radius is held to half the shorter side, so the corners never overlap: 100 by 20 with r =
  // 15 gets 10.
  r = std::min({r, w / 2, h / 2});
  // Starts a fresh sub-path, or cairo would draw a line from the current point to the first arc;
  // the straight sides come from cairo joining one arc to the next.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 1.5 * M_PI);
  cairo_close_path(cr);
}

// The caller owns the returned pattern and releases it with cairo_pattern_destroy. Above y0 and
// below y1 the end colours carry on.
cairo_pattern_t* verticalGradient(double y0, double y1, Rgb top, double topA, Rgb bottom, double bottomA) {
  cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
  cairo_pattern_add_color_stop_rgba(p, 0, top.r, top.g, top.b, topA);
  cairo_pattern_add_color_stop_rgba(p, 1, bottom.r, bottom.g, bottom.b, bottomA);
  return p;
}

// [SECTION] Font

namespace {
FT_Library gLibrary = nullptr;
FT_Face gFace = nullptr;
cairo_font_face_t* gFontFace = nullptr;
}  // namespace

bool loadFont(const std::string& path) {
  if (gFontFace) return true;
  if (FT_Init_FreeType(&gLibrary) != 0 || FT_New_Face(gLibrary, path.c_str(), 0, &gFace) != 0) {
    kx::diag("kx_gfxgen: cannot read the font " + path);
    return false;
  }
  gFontFace = cairo_ft_font_face_create_for_ft_face(gFace, 0);
  return true;
}

// A null face would select cairo's default font without an error. The size is in user units, so
// the context's scale applies to it.
void useFont(cairo_t* cr, double size) {
  cairo_set_font_face(cr, gFontFace);
  cairo_set_font_size(cr, size);
  cairo_font_options_t* o = cairo_font_options_create();
  // Outlines only: hinting would make glyph shapes depend on the size in ways that look uneven.
  cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(cr, o);
  cairo_font_options_destroy(o);
}

// [SECTION] Writers

namespace {

// Straight-alpha RGBA (or RGB) rows from the premultiplied surface.
std::vector<uint8_t> unpremultiply(const Canvas& c, bool alpha) {
  cairo_surface_flush(c.surface());
  const auto* p = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(c.surface()));
  const int stride = c.stride(), ch = alpha ? 4 : 3;
  std::vector<uint8_t> out(size_t(c.width()) * size_t(c.height()) * size_t(ch));
  for (int y = 0; y < c.height(); ++y) {
    for (int x = 0; x < c.width(); ++x) {
      const uint32_t v = p[y * stride + x];
      const uint32_t a = v >> 24;
      uint8_t* o = &out[(size_t(y) * size_t(c.width()) + size_t(x)) * size_t(ch)];
      for (int k = 0; k < 3; ++k) {
        // Shifts of 16, 8 and 0 pick red, green and blue. Adding half of alpha rounds the division
        // to the nearest: a stored 64 at alpha 128 gives (64 * 255 + 64) / 128 = 128.
        const uint32_t comp = (v >> (16 - 8 * k)) & 0xFF;
        // An opaque writer (JPEG) composes onto black, which is what the premultiplied value is.
        o[k] = uint8_t(!alpha ? comp : (a == 0 ? 0 : std::min<uint32_t>(255, (comp * 255 + a / 2) / a)));
      }
      if (alpha) o[3] = uint8_t(a);
    }
  }
  return out;
}

bool hasTransparency(const Canvas& c) {
  cairo_surface_flush(c.surface());
  const auto* p = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(c.surface()));
  for (int y = 0; y < c.height(); ++y)
    for (int x = 0; x < c.width(); ++x)
      if ((p[y * c.stride() + x] >> 24) != 0xFF) return true;
  return false;
}

}  // namespace

bool writePng(const Canvas& c, const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    kx::diag("kx_gfxgen: cannot write " + path);
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    kx::diag("kx_gfxgen: PNG encoding failed for " + path);
    return false;
  }
  const bool alpha = hasTransparency(c);
  const std::vector<uint8_t> rows = unpremultiply(c, alpha);
  png_init_io(png, f);
  png_set_compression_level(png, 9);
  png_set_IHDR(png, info, png_uint_32(c.width()), png_uint_32(c.height()), 8,
               alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const size_t rowBytes = size_t(c.width()) * (alpha ? 4 : 3);
  for (int y = 0; y < c.height(); ++y) png_write_row(png, &rows[size_t(y) * rowBytes]);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // fclose writes out what is still buffered, so a full disk may show up only here.
  const bool ok = std::fclose(f) == 0;
  if (!ok) kx::diag("kx_gfxgen: cannot finish " + path);
  return ok;
}

bool writeJpeg(const Canvas& c, const std::string& path, int quality) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    kx::diag("kx_gfxgen: cannot write " + path);
    return false;
  }
  const std::vector<uint8_t> rows = unpremultiply(c, false);
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, f);
  cinfo.image_width = JDIMENSION(c.width());
  cinfo.image_height = JDIMENSION(c.height());
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  // Reads in_color_space, so it comes after that is set, and it resets the quality and coding
  // options, so those follow it.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  cinfo.optimize_coding = TRUE;
  jpeg_start_compress(&cinfo, TRUE);
  const size_t rowBytes = size_t(c.width()) * 3;
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(&rows[size_t(cinfo.next_scanline) * rowBytes]);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  const bool ok = std::fclose(f) == 0;
  if (!ok) kx::diag("kx_gfxgen: cannot finish " + path);
  return ok;
}

}  // namespace gfx
