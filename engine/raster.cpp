#include "engine/raster.h"

#include <cmath>
#include <thread>
#include <vector>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define KX_RASTER_AVX2 1
#endif

#ifdef __linux__
#include <sys/resource.h>
#endif

#include "engine/painter_cpu.h"

namespace kx {

namespace {

// From a to b by the factor f (0..1).
[[gnu::always_inline]] inline Color mix(const Color& a, const Color& b, float f) {
  return {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f, a.a + (b.a - a.a) * f};
}

float lerpFactor(double t) {
  return float(std::clamp(t, 0.0, 1.0));
}

Color lerp(const Color& a, const Color& b, double t) {
  return mix(a, b, lerpFactor(t));
}

double wrap01(double v) {
  return v - std::floor(v);
}

// Source-over of straight-alpha colours.
Color over(const Color& src, const Color& dst) {
  const float a = src.a + dst.a * (1 - src.a);
  if (a <= 0) return {0, 0, 0, 0};
  auto ch = [&](float s, float d) { return (s * src.a + d * dst.a * (1 - src.a)) / a; };
  return {ch(src.r, dst.r), ch(src.g, dst.g), ch(src.b, dst.b), a};
}

// 0..1 to 0..255, rounded half away from zero as std::lround does, without its cost: a float below
// 2^23 less its whole part is exact.
[[gnu::always_inline]] inline uint8_t toByte(float v) {
  const float x = std::clamp(v, 0.0f, 1.0f) * 255.0f;
  const int whole = int(x);
  const int up = x - float(whole) >= 0.5f;
  return uint8_t(whole + up);
}

[[gnu::always_inline]] inline uint32_t toArgb(const Color& c) {
  return packArgb(toByte(c.a), toByte(c.r), toByte(c.g), toByte(c.b));
}

Color fromArgb(uint32_t v) {
  return {((v >> 16) & 0xFF) / 255.0f, ((v >> 8) & 0xFF) / 255.0f, (v & 0xFF) / 255.0f, (v >> 24) / 255.0f};
}

[[gnu::always_inline]] inline bool sameColor(const Color& a, const Color& b) {
  return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// A colour as a pixel, clear without opacity (what Packer below gives, without its memory).
[[gnu::always_inline]] inline uint32_t packOf(const Color& c) {
  return c.a > 0 ? toArgb(c) : 0;
}

// [SECTION] Eight or four pixels at a time, where the processor has AVX2
//
// Each lane takes the operations the scalar code takes, in the same order: IEEE arithmetic rounds a
// lane as it rounds a scalar, so every pixel is the same to the bit. These are built for AVX2
// alone, without fused multiply-adds, which would round once where the scalar code rounds twice.

#ifdef KX_RASTER_AVX2
bool haveAvx2() {
  static const bool avx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return avx2;
}

// std::clamp(v, lo, hi) of each lane: v < lo ? lo : (hi < v ? hi : v).
[[gnu::target("avx2")]] inline __m256d clampLanes(__m256d v, __m256d lo, __m256d hi) {
  v = _mm256_blendv_pd(v, lo, _mm256_cmp_pd(v, lo, _CMP_LT_OQ));
  return _mm256_blendv_pd(v, hi, _mm256_cmp_pd(hi, v, _CMP_LT_OQ));
}
[[gnu::target("avx2")]] inline __m256 clampLanes(__m256 v, __m256 lo, __m256 hi) {
  v = _mm256_blendv_ps(v, lo, _mm256_cmp_ps(v, lo, _CMP_LT_OQ));
  return _mm256_blendv_ps(v, hi, _mm256_cmp_ps(hi, v, _CMP_LT_OQ));
}

// toByte of each lane, as 32-bit integers.
[[gnu::target("avx2")]] inline __m256i toBytes(__m256 v) {
  const __m256 x = _mm256_mul_ps(clampLanes(v, _mm256_setzero_ps(), _mm256_set1_ps(1.0f)), _mm256_set1_ps(255.0f));
  const __m256i whole = _mm256_cvttps_epi32(x);
  const __m256 up = _mm256_cmp_ps(_mm256_sub_ps(x, _mm256_cvtepi32_ps(whole)), _mm256_set1_ps(0.5f), _CMP_GE_OQ);
  return _mm256_sub_epi32(whole, _mm256_castps_si256(up));  // up is all ones (−1) where it rounds up
}

// Stripes: on[i] for columns [0, n), as StripeGrid::row works it out.
[[gnu::target("avx2")]] void stripeBandsAvx2(const double* uPart, double vPart, double total, double firstEnd,
                                              double gapEnd, double secondEnd, size_t n, uint8_t* on) {
  const __m256d v = _mm256_set1_pd(vPart), t = _mm256_set1_pd(total), first = _mm256_set1_pd(firstEnd);
  const __m256d gap = _mm256_set1_pd(gapEnd), second = _mm256_set1_pd(secondEnd);
  for (size_t i = 0; i + 4 <= n; i += 4) {
    const __m256d along = _mm256_add_pd(_mm256_loadu_pd(uPart + i), v);
    const __m256d m = _mm256_sub_pd(along, _mm256_mul_pd(_mm256_floor_pd(_mm256_div_pd(along, t)), t));
    const __m256d in = _mm256_or_pd(_mm256_cmp_pd(m, first, _CMP_LT_OQ),
                                    _mm256_and_pd(_mm256_cmp_pd(m, gap, _CMP_GE_OQ), _mm256_cmp_pd(m, second, _CMP_LT_OQ)));
    const int bits = _mm256_movemask_pd(in);
    for (int k = 0; k < 4; ++k) on[i + size_t(k)] = uint8_t((bits >> k) & 1);
  }
}

// A radial fill's factors lerpFactor((√(x² + y²) − inner) / span) for columns [0, n).
[[gnu::target("avx2")]] void radialFactorsAvx2(const double* xSquared, double ySquared, double inner, double span,
                                                size_t n, float* factor) {
  const __m256d y = _mm256_set1_pd(ySquared), in = _mm256_set1_pd(inner), s = _mm256_set1_pd(span);
  const __m256d zero = _mm256_setzero_pd(), one = _mm256_set1_pd(1.0);
  for (size_t i = 0; i + 4 <= n; i += 4) {
    const __m256d t = _mm256_div_pd(_mm256_sub_pd(_mm256_sqrt_pd(_mm256_add_pd(_mm256_loadu_pd(xSquared + i), y)), in), s);
    _mm_storeu_ps(factor + i, _mm256_cvtpd_ps(clampLanes(t, zero, one)));
  }
}

// The distances of DistanceGrid::row for columns [0, n): (length + min(max(qx, qy), 0)) − r, the
// length √(ox² + oy²), or ox's own where oy is 0 (lengths null).
[[gnu::target("avx2")]] void distancesAvx2(const double* qx, const double* oxSquared, const double* oxLength,
                                            double qy, double oySquared, double r, size_t n, double* distance) {
  const __m256d y = _mm256_set1_pd(qy), ySquared = _mm256_set1_pd(oySquared), radius = _mm256_set1_pd(r);
  const __m256d zero = _mm256_setzero_pd();
  for (size_t i = 0; i + 4 <= n; i += 4) {
    const __m256d x = _mm256_loadu_pd(qx + i);
    // std::max(x, y) is x < y ? y : x, and std::min(m, 0) is 0 < m ? 0 : m.
    __m256d inside = _mm256_blendv_pd(x, y, _mm256_cmp_pd(x, y, _CMP_LT_OQ));
    inside = _mm256_blendv_pd(inside, zero, _mm256_cmp_pd(zero, inside, _CMP_LT_OQ));
    const __m256d length = oxLength ? _mm256_loadu_pd(oxLength + i)
                                    : _mm256_sqrt_pd(_mm256_add_pd(_mm256_loadu_pd(oxSquared + i), ySquared));
    _mm256_storeu_pd(distance + i, _mm256_sub_pd(_mm256_add_pd(length, inside), radius));
  }
}

// One channel of mix(): a + (b − a)·f.
[[gnu::target("avx2")]] inline __m256 channel(float a, float b, __m256 f) {
  return _mm256_add_ps(_mm256_set1_ps(a), _mm256_mul_ps(_mm256_set1_ps(b - a), f));
}

// The pixels of mix(from, to, factor[i]) for columns [0, n), as packOf packs them.
[[gnu::target("avx2")]] void mixedPixelsAvx2(const Color& from, const Color& to, const float* factor, size_t n,
                                              uint32_t* out) {
  for (size_t i = 0; i + 8 <= n; i += 8) {
    const __m256 f = _mm256_loadu_ps(factor + i);
    const __m256 a = channel(from.a, to.a, f);
    __m256i p = _mm256_slli_epi32(toBytes(a), 24);
    p = _mm256_or_si256(p, _mm256_slli_epi32(toBytes(channel(from.r, to.r, f)), 16));
    p = _mm256_or_si256(p, _mm256_slli_epi32(toBytes(channel(from.g, to.g, f)), 8));
    p = _mm256_or_si256(p, toBytes(channel(from.b, to.b, f)));
    p = _mm256_and_si256(p, _mm256_castps_si256(_mm256_cmp_ps(a, _mm256_setzero_ps(), _CMP_GT_OQ)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), p);
  }
}
#endif

// [SECTION] The fills' colours over a grid of pixel centres
//
// Every fill is worked out at (u, v) in units from the shape's top-left corner of a w × h shape, and
// every formula splits into a part of u, a part of v and what joins them. A grid takes the columns'
// u once (columns()), then gives each row's colours by column index (row(v)(i)): what depends on u
// alone is computed once per column, on v alone once per row, always by the same operations as at
// one point, so the colours are the same to the bit as fillColorAt's.

struct NoFillGrid {
  void columns(const std::vector<double>&) {}
  auto row(double) const {
    return [](int) { return Color{0, 0, 0, 0}; };
  }
};

struct SolidGrid {
  Color color;
  void columns(const std::vector<double>&) {}
  auto row(double) const {
    return [c = color](int) { return c; };
  }
};

// From one colour to the other: along the columns the colour is one per column, down the rows one per row.
struct GradientGrid {
  const GradientFill& g;
  double w, h;
  std::vector<Color> byColumn;  // for "right" and "left"
  bool across() const { return g.direction == "right" || g.direction == "left"; }
  void columns(const std::vector<double>& us) {
    if (!across()) return;
    byColumn.clear();
    for (double u : us) byColumn.push_back(lerp(g.from, g.to, g.direction == "right" ? u / w : 1 - u / w));
  }
  auto row(double v) const {
    const Color c = across() ? Color{} : lerp(g.from, g.to, g.direction == "up" ? 1 - v / h : v / h);
    return [this, c, across = across()](int i) { return across ? byColumn[size_t(i)] : c; };
  }
};

// Bands along u·cos + v·sin of the angle.
struct StripeGrid {
  const StripeFill& st;
  double cs, sn, firstEnd, gapEnd, secondEnd, total;
  std::vector<double> uPart;
  explicit StripeGrid(const StripeFill& s)
      : st(s),
        cs(std::cos(s.angle * M_PI / 180.0)),
        sn(std::sin(s.angle * M_PI / 180.0)),
        firstEnd(s.periods[0]),
        gapEnd(s.periods[0] + s.periods[1]),
        secondEnd(s.periods[0] + s.periods[1] + s.periods[2]),
        total(s.periods[0] + s.periods[1] + s.periods[2] + s.periods[3]) {}
  void columns(const std::vector<double>& us) {
    uPart.clear();
    for (double u : us) uPart.push_back(u * cs);
  }
  // A row's colours by column, and (pack) the pixels of columns [i0, i1) as packOf packs them:
  // those in a band are all alike, those out of one clear. Returns where it stopped: i1.
  struct Row {
    const StripeGrid& grid;
    std::vector<uint8_t> on;
    Color off;
    Color operator()(int i) const { return on[size_t(i)] ? grid.st.color : off; }
    int pack(int i0, int i1, uint32_t* out) const {
      const uint32_t band = packOf(grid.st.color);
      for (int i = i0; i < i1; ++i) out[i] = on[size_t(i)] ? band : 0;
      return i1;
    }
  };
  Row row(double v) const {
    // With no period at all nothing shows.
    const Color off = total > 0 ? Color{st.color.r, st.color.g, st.color.b, 0} : Color{0, 0, 0, 0};
    std::vector<uint8_t> on(uPart.size());
    const double vPart = v * sn;
    size_t i = 0;
#ifdef KX_RASTER_AVX2
    if (total > 0 && haveAvx2()) {
      i = on.size() / 4 * 4;
      stripeBandsAvx2(uPart.data(), vPart, total, firstEnd, gapEnd, secondEnd, i, on.data());
    }
#endif
    // Without a branch per test: the bands are a few pixels wide, and which band a pixel falls in
    // is no guess the processor gets right.
    for (; i < on.size() && total > 0; ++i) {
      const double along = uPart[i] + vPart;
      const double m = along - std::floor(along / total) * total;
      on[i] = (m < firstEnd) | ((m >= gapEnd) & (m < secondEnd));
    }
    return {*this, std::move(on), off};
  }
};

// Rings by the distance from the centre, the circle stretched by the aspect.
struct RadialGrid {
  const RadialFill& r;
  double w, h, aspect, span;
  std::vector<double> xSquared;
  RadialGrid(const RadialFill& f, double w_, double h_)
      : r(f), w(w_), h(h_), aspect(f.aspect > 0 ? f.aspect : 1), span(f.outerRadius - f.innerRadius) {}
  void columns(const std::vector<double>& us) {
    xSquared.clear();
    for (double u : us) {
      const double fx = (u / w - r.centerX) / aspect;
      xSquared.push_back(fx * fx);
    }
  }
  // A row's colours by column, and (pack) the pixels of columns [i0, i1) as packOf packs them,
  // eight at a time where the processor can; returns where it stopped (the rest is left).
  struct Row {
    const RadialGrid& grid;
    std::vector<float> factor;
    Color operator()(int i) const { return mix(grid.r.inner, grid.r.outer, factor[size_t(i)]); }
    int pack(int i0, int i1, uint32_t* out) const {
      int groups = 0;
#ifdef KX_RASTER_AVX2
      if (haveAvx2()) {
        groups = (i1 - i0) / 8 * 8;
        mixedPixelsAvx2(grid.r.inner, grid.r.outer, factor.data() + i0, size_t(groups), out + i0);
      }
#endif
      return i0 + groups;
    }
  };
  Row row(double v) const {
    const double fy = v / h - r.centerY, ySquared = fy * fy;
    std::vector<float> factor(xSquared.size());
    if (span <= 0) {
      for (size_t i = 0; i < factor.size(); ++i)
        factor[i] = lerpFactor(std::sqrt(xSquared[i] + ySquared) >= r.outerRadius ? 1 : 0);
    } else {
      size_t i = 0;
#ifdef KX_RASTER_AVX2
      if (haveAvx2()) {
        i = factor.size() / 4 * 4;
        radialFactorsAvx2(xSquared.data(), ySquared, r.innerRadius, span, i, factor.data());
      }
#endif
      for (; i < factor.size(); ++i) factor[i] = lerpFactor((std::sqrt(xSquared[i] + ySquared) - r.innerRadius) / span);
    }
    return {*this, std::move(factor)};
  }
};

// A picture repeated: the texel's column depends on u alone, its row on v alone.
struct TextureGrid {
  const TextureFill& tf;
  Bounds fr;
  double tw, th;
  std::vector<int> texelX;
  TextureGrid(const TextureFill& f, double w, double h)
      : tf(f),
        fr(!f.bitmap         ? Bounds{}
           : f.frame.empty() ? Bounds{0, 0, double(f.bitmap->width()), double(f.bitmap->height())}
                             : f.frame),
        tw(std::max(1e-6, w * f.scaleX)),
        th(std::max(1e-6, h * f.scaleY)) {}
  void columns(const std::vector<double>& us) {
    texelX.clear();
    for (double u : us) texelX.push_back(int(fr.xMin + wrap01(u / tw - tf.offsetX) * fr.width()));
  }
  auto row(double v) const {
    const int y = int(fr.yMin + wrap01(v / th - tf.offsetY) * fr.height());
    return [this, y](int i) {
      return tf.bitmap ? fromArgb(tf.bitmap->pixel(texelX[size_t(i)], y)) : Color{0, 0, 0, 0};
    };
  }
};

NoFillGrid gridOf(const std::monostate&, double, double) {
  return {};
}
SolidGrid gridOf(const SolidFill& s, double, double) {
  return {s.color};
}
GradientGrid gridOf(const GradientFill& g, double w, double h) {
  return {g, w, h, {}};
}
StripeGrid gridOf(const StripeFill& s, double, double) {
  return StripeGrid(s);
}
RadialGrid gridOf(const RadialFill& r, double w, double h) {
  return RadialGrid(r, w, h);
}
TextureGrid gridOf(const TextureFill& t, double w, double h) {
  return TextureGrid(t, w, h);
}

// Calls fn with the fill's grid.
template <class Fn>
decltype(auto) withGrid(const Fill& fill, double w, double h, Fn&& fn) {
  return std::visit([&](const auto& f) -> decltype(auto) { return fn(gridOf(f, w, h)); }, fill);
}

// The signed distance from pixel centres to a w × h rectangle with corner radius r (negative inside),
// by the same split into columns and rows.
struct DistanceGrid {
  double halfW, halfH, r;
  std::vector<double> qx, oxSquared;
  // The square roots of a row level with the straight edges (oy = 0), where ox² + 0 is ox².
  std::vector<double> oxLength;
  void columns(const std::vector<double>& us) {
    for (double u : us) {
      qx.push_back(std::abs(u - halfW) - (halfW - r));
      const double ox = std::max(qx.back(), 0.0);
      oxSquared.push_back(ox * ox);
      oxLength.push_back(std::sqrt(oxSquared.back()));
    }
  }
  auto row(double v) const {
    const double qy = std::abs(v - halfH) - (halfH - r), oy = std::max(qy, 0.0), oySquared = oy * oy;
    std::vector<double> distance(qx.size());
    size_t i = 0;
#ifdef KX_RASTER_AVX2
    if (haveAvx2()) {
      i = distance.size() / 4 * 4;
      distancesAvx2(qx.data(), oxSquared.data(), oySquared == 0 ? oxLength.data() : nullptr, qy, oySquared, r, i,
                    distance.data());
    }
#endif
    if (oySquared == 0) {
      for (; i < distance.size(); ++i) distance[i] = oxLength[i] + std::min(std::max(qx[i], qy), 0.0) - r;
    } else {
      for (; i < distance.size(); ++i)
        distance[i] = std::sqrt(oxSquared[i] + oySquared) + std::min(std::max(qx[i], qy), 0.0) - r;
    }
    return [distance = std::move(distance)](int i) { return distance[size_t(i)]; };
  }
};

// A colour as a pixel, clear without opacity. Neighbouring pixels are often of one colour, or
// differ only in opacity (a gradient to or from a clear one): what they share is packed once.
struct Packer {
  Color last{0, 0, 0, 0};
  uint32_t lastArgb = 0;
  [[gnu::always_inline]] uint32_t operator()(const Color& c) {
    if (!(c.a > 0)) return 0;
    if (sameColor(c, last)) return lastArgb;
    if (c.r == last.r && c.g == last.g && c.b == last.b)
      lastArgb = (lastArgb & 0x00FFFFFFu) | (uint32_t(toByte(c.a)) << 24);
    else
      lastArgb = toArgb(c);
    last = c;
    return lastArgb;
  }
};

template <class Grid>
void rasterRows(Bitmap& out, int firstRow, int endRow, double originY, bool hasFill, const Grid& fillGrid,
                const DistanceGrid& distance, double strokeReach, double sw, Color stroke) {
  Packer packed;
  for (int j = firstRow; j < endRow; ++j) {
    const double v = originY + j + 0.5;
    const auto fillAt = fillGrid.row(v);
    const auto distanceAt = distance.row(v);
    uint32_t* row = out.pixels() + size_t(j) * out.pitchPixels();
    if (sw > 0) {
      for (int i = 0; i < out.width(); ++i) {
        const double dist = distanceAt(i);
        Color c{0, 0, 0, 0};
        if (hasFill) {
          const double cover = std::clamp(0.5 - dist, 0.0, 1.0);
          if (cover > 0) {
            c = fillAt(i);
            c.a *= float(cover);
          }
        }
        const double cover = std::clamp(strokeReach - std::abs(dist), 0.0, 1.0);
        if (cover > 0) c = over({stroke.r, stroke.g, stroke.b, stroke.a * float(cover)}, c);
        row[i] = packed(c);
      }
      continue;
    }
    // Unstroked, the fill's cover 0.5 − dist clamped to [0, 1]: nothing at half a pixel out or
    // more, the colour as it is at half a pixel in or more.
    int runEnd = 0;  // the columns before it were in a run already
    for (int i = 0; i < out.width(); ++i) {
      const double dist = distanceAt(i);
      if (!hasFill || dist >= 0.5) {
        row[i] = 0;
        continue;
      }
      // A fill that packs pixels of its own does, for each run of them covered whole, as far as
      // it goes; the rest of the run is packed one by one.
      if constexpr (requires { fillAt.pack(0, 0, row); }) {
        if (dist <= -0.5 && i >= runEnd) {
          runEnd = i + 1;
          while (runEnd < out.width() && distanceAt(runEnd) <= -0.5) ++runEnd;
          const int done = fillAt.pack(i, runEnd, row);
          if (done > i) {
            i = done - 1;
            continue;
          }
        }
      }
      Color c = fillAt(i);
      if (dist > -0.5) c.a *= float(0.5 - dist);
      row[i] = packed(c);
    }
  }
}

// A shape this large is rasterised in bands on several threads (a full-screen one costs tens of
// milliseconds on one); every pixel comes out the same either way.
constexpr int64_t kPixelsForThreads = 1 << 18;
constexpr int kMaxRasterThreads = 8;

template <class Grid>
void rasterPixels(Bitmap& out, double originX, double originY, double w, double h, double r, bool hasFill,
                  Grid& fillGrid, double sw, Color stroke) {
  std::vector<double> us(size_t(out.width()));
  for (int i = 0; i < out.width(); ++i) us[size_t(i)] = originX + i + 0.5;
  fillGrid.columns(us);
  DistanceGrid distance{w / 2, h / 2, r, {}, {}};
  distance.columns(us);
  const double strokeReach = sw / 2 + 0.5;
  const auto band = [&](int firstRow, int endRow) {
    rasterRows(out, firstRow, endRow, originY, hasFill, fillGrid, distance, strokeReach, sw, stroke);
  };
  const int threads = int64_t(out.width()) * out.height() < kPixelsForThreads
                          ? 1
                          : std::min(kMaxRasterThreads, CpuPainter::usableCpus());
  std::vector<std::thread> helpers;
  const int rowsEach = (out.height() + threads - 1) / threads;
  for (int t = 1; t < threads; ++t)
    helpers.emplace_back(band, std::min(out.height(), t * rowsEach),
                         std::min(out.height(), (t + 1) * rowsEach));
  band(0, std::min(out.height(), rowsEach));
  for (auto& helper : helpers) helper.join();
}

}  // namespace

ShapeRaster rasterShape(double w, double h, double radius, const Fill& fill, double strokeWidth, Color stroke) {
  ShapeRaster out;
  const double sw = std::max(0.0, strokeWidth);
  out.originX = -sw / 2;
  out.originY = -sw / 2;
  const int pw = std::max(1, int(std::ceil(w + sw))), ph = std::max(1, int(std::ceil(h + sw)));
  out.bitmap = Bitmap::create(pw, ph);
  if (!out.bitmap) return out;
  out.bitmap->setDrawnOnly();
  const double r = std::clamp(radius, 0.0, std::min(w, h) / 2);
  const bool hasFill = !std::holds_alternative<std::monostate>(fill);
  withGrid(fill, w, h, [&](auto grid) {
    rasterPixels(*out.bitmap, out.originX, out.originY, w, h, r, hasFill, grid, sw, stroke);
  });
  out.bitmap->changed();
  return out;
}

namespace {

bool sameBounds(const Bounds& a, const Bounds& b) {
  return a.xMin == b.xMin && a.yMin == b.yMin && a.xMax == b.xMax && a.yMax == b.yMax;
}

// Whether two fills give the same pixels by being the same, field for field.
bool sameFill(const Fill& a, const Fill& b) {
  if (a.index() != b.index()) return false;
  return std::visit(
      [&](const auto& x) {
        using F = std::decay_t<decltype(x)>;
        const F& y = std::get<F>(b);
        if constexpr (std::is_same_v<F, std::monostate>)
          return true;
        else if constexpr (std::is_same_v<F, SolidFill>)
          return sameColor(x.color, y.color);
        else if constexpr (std::is_same_v<F, GradientFill>)
          return sameColor(x.from, y.from) && sameColor(x.to, y.to) && x.direction == y.direction;
        else if constexpr (std::is_same_v<F, StripeFill>)
          return std::equal(std::begin(x.periods), std::end(x.periods), std::begin(y.periods)) &&
                 x.angle == y.angle && sameColor(x.color, y.color);
        else if constexpr (std::is_same_v<F, RadialFill>)
          return sameColor(x.inner, y.inner) && sameColor(x.outer, y.outer) && x.centerX == y.centerX &&
                 x.centerY == y.centerY && x.innerRadius == y.innerRadius && x.outerRadius == y.outerRadius &&
                 x.aspect == y.aspect;
        else
          return x.bitmap == y.bitmap && sameBounds(x.frame, y.frame) && x.scaleX == y.scaleX &&
                 x.scaleY == y.scaleY && x.offsetX == y.offsetX && x.offsetY == y.offsetY;
      },
      a);
}

}  // namespace

Color fillColorAt(const Fill& fill, double u, double v, double w, double h) {
  return withGrid(fill, w, h, [&](auto grid) {
    grid.columns({u});
    return grid.row(v)(0);
  });
}

RastersAhead::~RastersAhead() = default;

void RastersAhead::start(const Shape& shape, std::function<void(const Bitmap&)> made) {
  Job job{shape.width(),
          shape.height(),
          shape.cornerRadius(),
          shape.fill(),
          shape.strokeWidth(),
          shape.strokeColor(),
          {}};
  job.raster =
      std::async(std::launch::async, [w = job.w, h = job.h, radius = job.radius, fill = job.fill,
                                      sw = job.strokeWidth, stroke = job.stroke, made = std::move(made)] {
#ifdef __linux__
        // Behind the thread that builds and draws the frame, which has work of its own before it needs
        // the raster (its band threads inherit this).
        setpriority(PRIO_PROCESS, 0, 10);
#endif
        ShapeRaster r = rasterShape(w, h, radius, fill, sw, stroke);
        if (made && r.bitmap) made(*r.bitmap);
        return r;
      });
  jobs_.push_back(std::move(job));
}

std::optional<ShapeRaster> RastersAhead::take(double w, double h, double radius, const Fill& fill,
                                              double strokeWidth, Color stroke) {
  for (auto it = jobs_.begin(); it != jobs_.end(); ++it) {
    if (it->w != w || it->h != h || it->radius != radius || it->strokeWidth != strokeWidth ||
        !sameColor(it->stroke, stroke) || !sameFill(it->fill, fill))
      continue;
    ShapeRaster r = it->raster.get();
    jobs_.erase(it);
    return r;
  }
  return std::nullopt;
}

}  // namespace kx
