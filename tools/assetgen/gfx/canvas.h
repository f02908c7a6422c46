// Drawing helpers shared by every picture of the generator: an owned cairo canvas, seeded random
// numbers, tileable noise, blurs and glows, colour ramps, the logo font, and the PNG/JPEG writers.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <functional>
#include <string>

namespace gfx {

// A cairo image surface with its context; ARGB32, premultiplied, transparent at first.
class Canvas {
 public:
  Canvas(int w, int h);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  cairo_t* cr() const { return cr_; }
  cairo_surface_t* surface() const { return surface_; }
  int width() const { return w_; }
  int height() const { return h_; }
  uint32_t* pixels();  // flushes first; call markDirty() after writing
  int stride() const;  // in pixels
  void markDirty();

 private:
  cairo_surface_t* surface_;
  cairo_t* cr_;
  int w_, h_;
};

struct Rgb {
  double r, g, b;
};

// Small deterministic generator (splitmix64): the same seed gives the same pictures everywhere.
class Rng {
 public:
  explicit Rng(uint64_t seed) : s_(seed) {}
  uint64_t next();
  double unit();                     // [0, 1)
  double range(double a, double b);  // [a, b)
  int between(int a, int b);         // a..b inclusive

 private:
  uint64_t s_;
};

// Value noise that repeats every `period` units in x and y; fbm sums octaves (each doubling the
// frequency, so the period stays whole). Results are roughly in [0, 1].
class TileNoise {
 public:
  TileNoise(uint64_t seed, int period);
  double at(double x, double y) const;
  double fbm(double x, double y, int octaves, double gain = 0.5) const;

 private:
  double lattice(int x, int y, int period) const;
  uint64_t seed_;
  int period_;
};

// Fills every pixel from a function of its centre (straight-alpha components 0..1).
struct Px {
  double r, g, b, a;
};
void fillPixels(Canvas& c, const std::function<Px(double x, double y)>& fn);

// Box-blurs the whole canvas three times (close to a Gaussian of the given radius).
void blur(Canvas& c, double radius);

// Multiplies the alpha of every pixel (and its premultiplied colour) by f.
void scaleAlpha(Canvas& c, double f);

// Paints `src` onto the context at (x, y) with an operator and opacity.
void paintCanvas(cairo_t* cr, const Canvas& src, double x, double y, double alpha = 1,
                 cairo_operator_t op = CAIRO_OPERATOR_OVER);

// A copy blurred by `radius`, painted under the current content as a glow of one colour.
void addGlow(Canvas& c, double radius, Rgb color, double strength);

// Rounded rectangle path.
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r);

// Vertical linear gradient from top colour to bottom colour (with opacities).
cairo_pattern_t* verticalGradient(double y0, double y1, Rgb top, double topA, Rgb bottom, double bottomA);

double clamp01(double v);
double smoothstep(double e0, double e1, double x);
Rgb mix(Rgb a, Rgb b, double t);

// The logo and glyph font, loaded through FreeType. False and a diagnostic when it cannot be read.
bool loadFont(const std::string& path);
// Sets the loaded font on a context (once loadFont succeeded).
void useFont(cairo_t* cr, double size);

// Writers with fixed settings and no time stamps, so the same picture gives the same bytes.
bool writePng(const Canvas& c, const std::string& path);
bool writeJpeg(const Canvas& c, const std::string& path, int quality);

}  // namespace gfx
