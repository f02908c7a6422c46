// Seamless backgrounds: the game backdrop, the nine well tiles, the smoke layer and the loader's
// metal and progress bar. Every pattern repeats with the picture's size, so the tiles join.
#include <cmath>
#include <string>
#include <vector>

#include "art.h"

namespace gfx {

namespace {

// The result is in [0, 1) for negative input too, since floor rounds down: -0.25 gives 0.75. The
// backdrop relies on this, because its x - y goes below zero.
double fract(double v) {
  return v - std::floor(v);
}

// Shortest wrapped distance on a torus of size n.
double wrapd(double d, double n) {
  // On a 512-pixel tile, points at 2 and 502 are 500 apart directly but 12 apart across the
  // border, so 12 is returned.
  d = std::fmod(std::abs(d), n);
  return std::min(d, n - d);
}

// Wraps a colour as an opaque pixel, alpha 1.
Px rgb(Rgb c) {
  return {c.r, c.g, c.b, 1};
}

// Domain-warped noise: the smoky base of several tiles.
double warped(const TileNoise& n, double u, double v, int octaves) {
  // The two lookups read the same noise at different offsets, so the sideways and vertical shifts
  // are unrelated. With equal offsets the warp would only push along the diagonal.
  const double wx = n.fbm(u + 3.1, v + 7.7, 3), wy = n.fbm(u + 11.3, v + 1.9, 3);
  return n.fbm(u + 1.5 * wx, v + 1.5 * wy, octaves);
}

// Random feature points on a wrapped grid, for cells and stars.
struct Points {
  int grid;
  double size;
  std::vector<double> px, py, val;
  // Stores one point per grid cell, row by row, so cell (column, row) has index row * g + column.
  // The 0.1 to 0.9 range keeps each point a tenth of a cell away from its cell's borders. The
  // three draws per cell come from one generator, so changing their order changes the picture.
  Points(uint64_t seed, int g, double s) : grid(g), size(s) {
    Rng r(seed);
    for (int i = 0; i < g * g; ++i) {
      px.push_back((i % g + r.range(0.1, 0.9)) * s / g);
      py.push_back((i / g + r.range(0.1, 0.9)) * s / g);
      val.push_back(r.unit());
    }
  }
  // Nearest and second-nearest distances, and the nearest point's value.
  void nearest(double x, double y, double& d1, double& d2, double& v) const {
    // Larger than any distance on these tiles, so the first point tested always replaces it.
    d1 = d2 = 1e9;
    v = 0;
    const int cx = int(x / size * grid), cy = int(y / size * grid);
    // Two rings of cells are enough: the cell's own point is at most 1.27 cells away and some side
    // neighbour's at most 1.67, while points outside the 5 × 5 block are at least 2.1 away. The
    // grid must be 5 or more, or the wrapped index visits a cell twice and d2 can equal d1.
    for (int oy = -2; oy <= 2; ++oy) {
      for (int ox = -2; ox <= 2; ++ox) {
        const int i = ((cy + oy + grid) % grid) * grid + (cx + ox + grid) % grid;
        const double dx = wrapd(x - px[size_t(i)], size), dy = wrapd(y - py[size_t(i)], size);
        const double d = std::sqrt(dx * dx + dy * dy);
        // The old nearest becomes the second nearest before it is overwritten; d2 - d1 is then
        // zero on the line between two points.
        if (d < d1) {
          d2 = d1;
          d1 = d;
          v = val[size_t(i)];
        } else if (d < d2) {
          d2 = d;
        }
      }
    }
  }
};

// [SECTION] The game backdrop: a dark tread plate of diamonds.

Px gameBackdrop(double x, double y, const TileNoise& n) {
  // Diagonal coordinates turn squares into diamonds. Moving 256 pixels in x or y shifts (x ± y) /
  // 64 by exactly 4, so the fraction is unchanged and the picture joins.
  const double u = fract((x + y) / 64.0), v = fract((x - y) / 64.0);
  const double du = std::abs(u - 0.5) * 2, dv = std::abs(v - 0.5) * 2;
  // 0 at the middle of a diamond, 1 on its outline; the bevel, groove and glow are all bands of
  // this value.
  const double edge = std::max(du, dv);
  const double bevel = smoothstep(0.78, 0.92, edge);
  // The half with u below 0.5 is lit and the other half darkened, which makes the diamond look
  // raised.
  const double light = (u < 0.5 ? 0.5 : -0.3) * bevel;
  const double grain = n.fbm(x / 32.0, y / 32.0, 4);
  const double k = 0.085 + 0.04 * grain + 0.06 * light - 0.05 * smoothstep(0.93, 1.0, edge);
  // A thin line of light along the outline: at edge 0.95 the exponent is -1, so about 37% of the
  // peak is left. Blue takes all of it, green half and red none.
  const double glow = std::exp(-(1 - edge) * (1 - edge) * 400) * 0.04;
  return {k * 0.8, k * 0.95 + glow * 0.5, k * 1.6 + glow, 1};
}

// [SECTION] The nine well tiles

Px tileNebula(double x, double y, const TileNoise& n) {
  const double v = warped(n, x / 128.0, y / 128.0, 5);
  // Noise below 0.3 stays at the darkest colour and above 0.75 is full purple; the pale highlight
  // starts at 0.65 and is mixed in by 60% at most.
  const double t = smoothstep(0.3, 0.75, v);
  return rgb(
      mix(mix({0.02, 0.01, 0.06}, {0.22, 0.06, 0.32}, t), {0.45, 0.3, 0.7}, smoothstep(0.65, 0.9, v) * 0.6));
}

Px tileCircuit(double x, double y, const TileNoise& n, const Points& pts) {
  // Traces on a 16 × 16 grid of 32-pixel cells; each cell's two random values switch its
  // horizontal and vertical trace.
  const double gx = fract(x / 32.0), gy = fract(y / 32.0);
  // Needs a point set with a 16 × 16 grid and x, y below 512. Pixel (70, 40) is in column 2, row
  // 1, so it reads entry 18.
  const int i = int(y / 32.0) * 16 + int(x / 32.0);
  const bool h = pts.val[size_t(i)] > 0.45,
             vt = pts.px[size_t(i)] - std::floor(pts.px[size_t(i)] / 32.0) * 32.0 > 16;
  double line = 0;
  // Full brightness up to 0.03 of a cell from the centre line, about 1 pixel, and gone at 0.08,
  // about 2.6 pixels. A trace spans its whole cell, so it meets the trace of a neighbour that is
  // also switched on.
  if (h) line = std::max(line, 1 - smoothstep(0.03, 0.08, std::abs(gy - 0.5)));
  if (vt) line = std::max(line, 1 - smoothstep(0.03, 0.08, std::abs(gx - 0.5)));
  const double node = (h && vt) ? 1 - smoothstep(0.08, 0.14, std::hypot(gx - 0.5, gy - 0.5)) : 0;
  const double base = 0.03 + 0.02 * n.fbm(x / 64.0, y / 64.0, 3);
  // Taking the larger value, not the sum, keeps a trace at half strength and lets only the
  // crossing dots reach full strength.
  const double glow = std::max(line * 0.5, node);
  return {base * 0.5 + glow * 0.05, base + glow * 0.35, base * 1.5 + glow * 0.42, 1};
}

Px tilePlasma(double x, double y, double s) {
  const double u = x / s * 2 * M_PI, v = y / s * 2 * M_PI;
  // u and v appear only with whole-number factors, so each sine completes whole turns across the
  // tile and the borders match. A factor such as 2.5 would leave a seam.
  const double p = std::sin(2 * u + std::sin(v)) + std::sin(3 * v + 2 * std::cos(u)) + std::sin(u + v) * 0.7 +
                   std::sin(4 * u - 2 * v) * 0.3;
  // The amplitudes add up to 3, so p / 6 stays within ±0.5 and t within 0 to 1.
  const double t = 0.5 + p / 6;
  const double band = std::pow(0.5 + 0.5 * std::sin(t * 18), 6);
  return rgb(mix(mix({0.06, 0.01, 0.0}, {0.3, 0.07, 0.01}, t * t), {0.8, 0.35, 0.05}, band * 0.35));
}

Px tileCells(double x, double y, const Points& pts) {
  double d1, d2, v;
  pts.nearest(x, y, d1, d2, v);
  // The difference d2 - d1 is zero on the border between two cells and grows inwards: the green
  // line fades out by 5 pixels, while the darkening of the middle builds up to 40.
  const double edge = 1 - smoothstep(0, 5, d2 - d1);
  const double inner = smoothstep(0, 40, d2 - d1);
  const Rgb face = mix({0.02, 0.08, 0.04}, {0.04, 0.16, 0.08}, v);
  return rgb(mix(mix(face, {0.01, 0.03, 0.02}, inner * 0.5), {0.2, 0.9, 0.45}, edge * 0.45));
}

Px tileStars(double x, double y, const TileNoise& n, const Points& stars) {
  double d1, d2, v;
  stars.nearest(x, y, d1, d2, v);
  // A larger random value gives a wider star, the divisor growing from 0.6 towards 3.1. Values of
  // 0.35 or less are also cut to a quarter of the brightness, so faint small stars mix with bright
  // ones.
  const double star = std::exp(-d1 * d1 / (0.6 + 2.5 * v * v)) * (v > 0.35 ? 1 : 0.25);
  const double neb = warped(n, x / 128.0, y / 128.0, 4);
  const Rgb sky = mix({0.005, 0.01, 0.03}, {0.05, 0.12, 0.25}, smoothstep(0.4, 0.85, neb));
  return rgb(mix(sky, {0.9, 0.95, 1}, clamp01(star)));
}

Px tileMarble(double x, double y, double s, const TileNoise& n) {
  const double u = x / s * 2 * M_PI;
  const double turb = n.fbm(x / 64.0, y / 64.0, 5);
  // The low exponent pushes most values towards 1, the dark colour: even a sine of 0.1 becomes
  // 0.5. The bright colour is left only in thin veins where the sine crosses zero.
  const double vein = std::pow(std::abs(std::sin(u * 2 + y / s * 2 * M_PI + turb * 7)), 0.3);
  return rgb(mix({0.5, 0.1, 0.42}, {0.07, 0.015, 0.08}, vein));
}

Px tileWeave(double x, double y, const TileNoise& n) {
  const double gx = fract(x / 16.0), gy = fract(y / 16.0);
  // Neighbouring squares swap direction like a checkerboard. The 512-pixel tile holds 32 squares a
  // side, an even number, so the alternation carries on over the border.
  const bool across = (int(x / 16.0) + int(y / 16.0)) % 2 == 0;
  const double t = across ? gy : gx, along = across ? gx : gy;
  // Dark at both sides of a strand and bright along its middle, dimming to 70% towards its ends,
  // as if it dips under the next one.
  const double shade = std::sin(t * M_PI) * (0.7 + 0.3 * std::sin(along * M_PI));
  const double k = 0.04 + 0.16 * shade + 0.02 * n.at(x / 4.0, y / 4.0);
  return {k * 1.1, k * 0.8, k * 0.55, 1};
}

Px tileWaves(double x, double y, double s, const TileNoise& n) {
  const double u = x / s * 2 * M_PI, v = y / s * 2 * M_PI;
  const double w = std::sin(3 * v + 1.5 * std::sin(2 * u) + 2 * n.fbm(x / 128.0, y / 128.0, 3));
  // Bright where the wave crosses zero and falling fast: at |w| = 0.1 the line has 0.9 to the
  // power 8, about 43%, left.
  const double line = std::pow(1 - std::abs(w), 8);
  const double back = 0.5 + 0.5 * std::sin(u + 2 * v);
  return rgb(mix(mix({0.01, 0.03, 0.05}, {0.02, 0.07, 0.1}, back), {0.1, 0.6, 0.75}, line * 0.6));
}

Px tileAurora(double x, double y, const TileNoise& n) {
  const double v = warped(n, x / 128.0, y / 128.0, 6);
  // Peaks where the noise is 0.5 and narrows with the power of 5. The pink below raises the ridge
  // to the power of 4 again, so it shows only in the core of the blue band.
  const double ridge = std::pow(1 - std::abs(v - 0.5) * 2, 5);
  const Rgb base = mix({0.02, 0.02, 0.07}, {0.1, 0.05, 0.2}, v);
  return rgb(mix(mix(base, {0.2, 0.35, 0.85}, ridge * 0.55), {0.9, 0.5, 0.9}, std::pow(ridge, 4) * 0.35));
}

bool makeTile(int number, const std::string& path) {
  const int s = 512;
  Canvas c(s, s);
  // Seeds depend only on the tile number, with a separate thousand for the noise and each point
  // set. The noise gets 4, the distance that x / 128 covers over 512 pixels.
  const TileNoise n(uint64_t(1000 + number), 4);
  const Points cells(uint64_t(2000 + number), 6, s);
  const Points stars(uint64_t(3000 + number), 24, s);
  const Points stars16(uint64_t(4000 + number), 16, s);
  fillPixels(c, [&](double x, double y) -> Px {
    switch (number) {
      case 1:
        return tileNebula(x, y, n);
      case 2:
        return tileCircuit(x, y, n, stars16);
      case 3:
        return tilePlasma(x, y, s);
      case 4:
        return tileCells(x, y, cells);
      case 5:
        return tileStars(x, y, n, stars);
      case 6:
        return tileMarble(x, y, s, n);
      case 7:
        return tileWeave(x, y, n);
      case 8:
        return tileWaves(x, y, s, n);
      default:
        return tileAurora(x, y, n);
    }
  });
  return writeJpeg(c, path, 90);
}

// [SECTION] Smoke, metal bar, loading bar

bool makeSmoke(const std::string& path) {
  Canvas c(512, 512);
  const TileNoise n(555, 4);
  fillPixels(c, [&](double x, double y) {
    const double v = warped(n, x / 128.0, y / 128.0, 6);
    // At most 0.55, and black where the noise is below 0.35. Alpha is 1 throughout, so thin smoke
    // is dark, not transparent.
    const double k = std::pow(smoothstep(0.35, 0.85, v), 1.6) * 0.55;
    return Px{k * 0.85, k * 0.9, k, 1};
  });
  return writePng(c, path);
}

bool makeMetalbar(const std::string& path) {
  Canvas c(64, 128);
  Rng rng(808);
  std::vector<double> rows(128);
  // One value for each of the 128 pixel rows. It does not vary with x, which gives horizontal
  // brush marks that meet at the sides; the array must be as long as the canvas is high.
  for (double& v : rows) v = rng.unit();
  const TileNoise n(809, 4);
  fillPixels(c, [&](double x, double y) {
    const double brushed = 0.6 * rows[size_t(y)] + 0.4 * n.at(x / 16.0, y * 2);
    const double t = y / 128.0;
    // One bar per repetition: lit upper bevel, dark lower bevel and a groove between bars.
    double k = 0.22 + 0.08 * brushed + 0.1 * std::sin(t * M_PI);
    if (y < 6) k += 0.25 * (1 - y / 6);
    if (y > 120) k -= 0.15 * (y - 120) / 8;
    return Px{k * 0.95, k, k * 1.08, 1};
  });
  return writePng(c, path);
}

bool makeLoadingbar(const std::string& path) {
  Canvas c(64, 64);
  fillPixels(c, [&](double x, double y) {
    // Diagonal stripes with a period of 32 pixels, two to the picture's width. The narrow step
    // from 0.45 to 0.55 softens the stripe edges over about 1.6 pixels.
    const double stripe = smoothstep(0.45, 0.55, std::abs(fract((x + y) / 32.0) - 0.5) * 2);
    const Rgb a{1, 0.55, 0.05}, b{1, 0.85, 0.2};
    Rgb col = mix(a, b, stripe);
    const double t = y / 64.0;
    // The gloss ends at 45% of the height and the shade starts at 50%, so they never overlap. Both
    // depend on y alone, so copies join from left to right.
    const double gloss = t < 0.45 ? 0.35 * (1 - t / 0.45) : 0;
    const double shade = 1 - 0.45 * smoothstep(0.5, 1.0, t);
    col = mix({col.r * shade, col.g * shade, col.b * shade}, {1, 1, 1}, gloss);
    return Px{col.r, col.g, col.b, 1};
  });
  return writePng(c, path);
}

}  // namespace

void addBackgroundJobs(std::vector<Job>& jobs) {
  // Only queues the work: nothing is drawn until the job's function is called with a path. The
  // noise gets 8 because x / 32 covers 8 over the 256 pixels.
  jobs.push_back({"gfx/bg_game.jpg", [](const std::string& path) {
                    Canvas c(256, 256);
                    const TileNoise n(31, 8);
                    fillPixels(c, [&](double x, double y) { return gameBackdrop(x, y, n); });
                    return writeJpeg(c, path, 90);
                  }});
  for (int i = 1; i <= 9; ++i) {
    jobs.push_back({"gfx/bgtile" + std::to_string(i) + ".jpg",
                    [i](const std::string& path) { return makeTile(i, path); }});
  }
  jobs.push_back({"gfx/smoke.png", makeSmoke});
  jobs.push_back({"gfx/metalbar.png", makeMetalbar});
  jobs.push_back({"gfx/loadingbar.png", makeLoadingbar});
}

}  // namespace gfx
