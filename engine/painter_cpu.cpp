#include "engine/painter_cpu.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace kx {

namespace {

// A premultiplied copy of a bitmap, kept in its backend slot.
struct Premultiplied {
  std::vector<uint32_t> pixels;
  int pitch = 0;
};

const Premultiplied& premultipliedOf(const Bitmap& b, const void* owner) {
  if (b.backendOwner == owner && b.backendVersion == b.version() && b.backendTexture)
    return *static_cast<Premultiplied*>(b.backendTexture.get());
  auto pm = std::make_shared<Premultiplied>();
  pm->pitch = b.width();
  pm->pixels.resize(size_t(b.width()) * b.height());
  for (int y = 0; y < b.height(); ++y) {
    const uint32_t* src = b.pixels() + size_t(y) * b.pitchPixels();
    uint32_t* dst = pm->pixels.data() + size_t(y) * pm->pitch;
    for (int x = 0; x < b.width(); ++x) {
      const uint32_t v = src[x], a = v >> 24;
      const uint32_t r = ((v >> 16) & 0xFF) * a + 127, g = ((v >> 8) & 0xFF) * a + 127, bl = (v & 0xFF) * a + 127;
      dst[x] = (a << 24) | ((r / 255) << 16) | ((g / 255) << 8) | (bl / 255);
    }
  }
  b.backendTexture = pm;
  b.backendOwner = owner;
  b.backendVersion = b.version();
  return *pm;
}

inline uint32_t lerpPixel(uint32_t p, uint32_t q, uint32_t w) {  // w 0..256 towards q
  const uint32_t rb = (((p & 0x00FF00FFu) * (256 - w) + (q & 0x00FF00FFu) * w) >> 8) & 0x00FF00FFu;
  const uint32_t ag = ((((p >> 8) & 0x00FF00FFu) * (256 - w) + ((q >> 8) & 0x00FF00FFu) * w)) & 0xFF00FF00u;
  return rb | ag;
}

// Multiplies each channel of a premultiplied pixel by a factor 0..256.
inline uint32_t scalePixel(uint32_t p, uint32_t fa, uint32_t fr, uint32_t fg, uint32_t fb) {
  return ((((p >> 24) * fa) >> 8) << 24) | (((((p >> 16) & 0xFF) * fr) >> 8) << 16) |
         (((((p >> 8) & 0xFF) * fg) >> 8) << 8) | (((p & 0xFF) * fb) >> 8);
}

inline uint32_t blendPixel(BlendMode mode, uint32_t d, uint32_t s) {
  const uint32_t sa = s >> 24;
  switch (mode) {
    case BlendMode::normal: {
      if (sa == 255) return s;
      const uint32_t inv = 256 - (sa + (sa >> 7));
      const uint32_t rb = (((d & 0x00FF00FFu) * inv) >> 8) & 0x00FF00FFu;
      const uint32_t g = (((d & 0x0000FF00u) * inv) >> 8) & 0x0000FF00u;
      return 0xFF000000u | ((rb | g) + (s & 0x00FFFFFFu));
    }
    case BlendMode::add: {
      // Per-byte saturating add without leaving the 32-bit word.
      const uint32_t low = (d & 0x7F7F7F7Fu) + (s & 0x7F7F7F7Fu);
      const uint32_t sum = low ^ ((d ^ s) & 0x80808080u);
      const uint32_t carry = ((d & s) | ((d | s) & ~sum)) & 0x80808080u;
      return 0xFF000000u | sum | ((carry >> 7) * 0xFFu);
    }
    case BlendMode::multiply: {
      // d × (1 − sa + s): the picture darkens what lies below by its colour, as far as it covers it.
      auto ch = [&](int shift) {
        const uint32_t dc = (d >> shift) & 0xFF, sc = (s >> shift) & 0xFF;
        return ((dc * (255 - sa + sc) + 127) / 255) << shift;
      };
      return 0xFF000000u | ch(16) | ch(8) | ch(0);
    }
    case BlendMode::screen: {
      auto ch = [&](int shift) {
        const uint32_t dc = (d >> shift) & 0xFF, sc = (s >> shift) & 0xFF;
        return (sc + (dc * (255 - sc) + 127) / 255) << shift;
      };
      return 0xFF000000u | ch(16) | ch(8) | ch(0);
    }
  }
  return d;
}

// The integer x range [start, end) of pixel centres x + 0.5 where lo <= base + k (x + 0.5) < hi.
void spanOf(double k, double base, double lo, double hi, int& start, int& end) {
  if (std::abs(k) < 1e-12) {
    if (base < lo || base >= hi) start = end = 0;
    else {
      start = -(1 << 30);
      end = 1 << 30;
    }
    return;
  }
  double t0 = (lo - base) / k - 0.5, t1 = (hi - base) / k - 0.5;
  if (k > 0) {
    start = int(std::ceil(t0));
    end = int(std::ceil(t1));
  } else {
    start = int(std::floor(t1)) + 1;
    end = int(std::floor(t0)) + 1;
  }
}

}  // namespace

struct CpuPainter::Command {
  const Bitmap* bitmap = nullptr;
  const uint32_t* src = nullptr;  // premultiplied pixels
  int pitch = 0;
  // Frame pixel position → source pixel position.
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  double fx0 = 0, fy0 = 0, fx1 = 0, fy1 = 0;  // source rectangle, exact
  int sx0 = 0, sy0 = 0, sx1 = 0, sy1 = 0;      // source pixels that may be read
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;          // frame pixels that may be touched
  uint32_t fa = 256, fr = 256, fg = 256, fb = 256;  // premultiplied tint factors
  uint32_t solid = 0;                               // premultiplied colour of a solid quad
  BlendMode blend = BlendMode::normal;
  bool bilinear = false;
  bool copy = false;  // an opaque picture copied pixel for pixel
};

CpuPainter::CpuPainter(int threads) {
  int n = threads > 0 ? threads : int(std::thread::hardware_concurrency());
  n = std::clamp(n, 1, 4);
  for (int i = 1; i < n; ++i) workers_.emplace_back([this] { workerLoop(); });
}

CpuPainter::~CpuPainter() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  for (auto& t : workers_) t.join();
}

void CpuPainter::beginFrame(int w, int h) {
  if (!frame_ || w != w_ || h != h_) {
    frame_ = Bitmap::create(w, h);
    w_ = w;
    h_ = h;
  }
  if (frame_) {
    for (int y = 0; y < h_; ++y) std::fill_n(frame_->pixels() + size_t(y) * frame_->pitchPixels(), w_, 0xFF000000u);
  }
  commands_.clear();
  setClip(nullptr);
}

void CpuPainter::setClip(const Bounds* clip) {
  clipX0_ = 0;
  clipY0_ = 0;
  clipX1_ = w_;
  clipY1_ = h_;
  if (!clip) return;
  // A pixel belongs to the clip when its centre does.
  clipX0_ = std::clamp(int(std::ceil(clip->xMin - 0.5)), 0, w_);
  clipY0_ = std::clamp(int(std::ceil(clip->yMin - 0.5)), 0, h_);
  clipX1_ = std::clamp(int(std::ceil(clip->xMax - 0.5)), clipX0_, w_);
  clipY1_ = std::clamp(int(std::ceil(clip->yMax - 0.5)), clipY0_, h_);
}

void CpuPainter::draw(const DrawQuad& q) {
  if (!frame_ || q.tint.a <= 0) return;
  Command c;
  c.blend = q.blend;
  const auto f = [](float v) { return uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 256)); };
  c.fa = f(q.tint.a);
  c.fr = f(q.tint.r * q.tint.a);
  c.fg = f(q.tint.g * q.tint.a);
  c.fb = f(q.tint.b * q.tint.a);
  if (c.fa == 0) return;

  Bounds src = q.src;
  if (q.bitmap) {
    const Premultiplied& pm = premultipliedOf(*q.bitmap, this);
    c.bitmap = q.bitmap;
    c.src = pm.pixels.data();
    c.pitch = pm.pitch;
    src = src.intersect({0, 0, double(q.bitmap->width()), double(q.bitmap->height())});
    if (src.empty()) return;
  } else {
    src = {0, 0, 1, 1};
    auto ch = [&](uint32_t fct) { return std::min<uint32_t>(255, fct * 255 / 256); };
    c.solid = (ch(c.fa) << 24) | (ch(c.fr) << 16) | (ch(c.fg) << 8) | ch(c.fb);
  }
  if (q.dst.empty()) return;

  // Frame → local → source.
  const Affine toSrc = Affine::translate(src.xMin, src.yMin) *
                       Affine::scale(src.width() / q.dst.width(), src.height() / q.dst.height()) *
                       Affine::translate(-q.dst.xMin, -q.dst.yMin) * q.transform.inverse();
  if (q.transform.determinant() == 0) return;
  c.a = toSrc.a;
  c.b = toSrc.b;
  c.c = toSrc.c;
  c.d = toSrc.d;
  c.tx = toSrc.tx;
  c.ty = toSrc.ty;
  c.fx0 = src.xMin;
  c.fy0 = src.yMin;
  c.fx1 = src.xMax;
  c.fy1 = src.yMax;
  c.sx0 = int(std::floor(src.xMin));
  c.sy0 = int(std::floor(src.yMin));
  c.sx1 = std::max(c.sx0 + 1, int(std::ceil(src.xMax)));
  c.sy1 = std::max(c.sy0 + 1, int(std::ceil(src.yMax)));

  const Bounds box = q.transform.mapBounds(q.dst);
  c.x0 = std::max(clipX0_, int(std::floor(box.xMin)));
  c.y0 = std::max(clipY0_, int(std::floor(box.yMin)));
  c.x1 = std::min(clipX1_, int(std::ceil(box.xMax)));
  c.y1 = std::min(clipY1_, int(std::ceil(box.yMax)));
  if (c.x0 >= c.x1 || c.y0 >= c.y1) return;

  if (q.bitmap) {
    const bool unit = std::abs(c.a - 1) < 1e-9 && std::abs(c.d - 1) < 1e-9 && std::abs(c.b) < 1e-9 &&
                      std::abs(c.c) < 1e-9;
    const bool aligned = unit && std::abs(c.tx - std::round(c.tx)) < 1e-6 && std::abs(c.ty - std::round(c.ty)) < 1e-6;
    c.bilinear = !aligned;
    c.copy = aligned && q.bitmap->opaque() && c.fa == 256 && c.fr == 256 && c.fg == 256 && c.fb == 256 &&
             q.blend == BlendMode::normal;
  }
  commands_.push_back(c);
}

namespace {

#ifdef __SSE2__
// Screen blending of four pixels: d + s × (1 − d), with s given as 16-bit channels (low and high
// two pixels) of premultiplied colour.
inline __m128i screenBlend4(__m128i d, __m128i sl, __m128i sh) {
  const __m128i zero = _mm_setzero_si128(), w255 = _mm_set1_epi16(255), half = _mm_set1_epi16(127);
  const __m128i dl = _mm_unpacklo_epi8(d, zero), dh = _mm_unpackhi_epi8(d, zero);
  // s × (255 − d) / 255, rounded, as (x + 127) × 257 >> 16.
  const auto part = [&](__m128i s, __m128i dd) {
    const __m128i x = _mm_add_epi16(_mm_mullo_epi16(s, _mm_sub_epi16(w255, dd)), half);
    return _mm_mulhi_epu16(x, _mm_set1_epi16(257));
  };
  return _mm_adds_epu8(d, _mm_packus_epi16(part(sl, dl), part(sh, dh)));
}
#endif

#ifdef __SSE2__
// Blends four premultiplied pixels, given as 16-bit channels (low and high two), over four of the
// frame; the result is opaque.
template <BlendMode Mode>
inline __m128i blend4(__m128i d, __m128i lo, __m128i hi) {
  const __m128i zero = _mm_setzero_si128(), w256 = _mm_set1_epi16(256);
  __m128i r;
  if constexpr (Mode == BlendMode::add) {
    r = _mm_adds_epu8(d, _mm_packus_epi16(lo, hi));
  } else if constexpr (Mode == BlendMode::screen) {
    r = screenBlend4(d, lo, hi);
  } else {
    const auto alphaOf = [](__m128i v) {
      const __m128i al = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xFF), 0xFF);
      return _mm_add_epi16(al, _mm_srli_epi16(al, 7));
    };
    const __m128i dl = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), _mm_sub_epi16(w256, alphaOf(lo))), 8);
    const __m128i dh = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), _mm_sub_epi16(w256, alphaOf(hi))), 8);
    r = _mm_adds_epu8(_mm_packus_epi16(dl, dh), _mm_packus_epi16(lo, hi));
  }
  return _mm_or_si128(r, _mm_set1_epi32(int(0xFF000000u)));
}
#endif

// A picture scaled but not turned: one source row pair per frame row, mixed (and tinted) once into
// a line buffer, then sampled across.
template <BlendMode Mode>
void runRowScaled(const CpuPainter::Command& c, uint32_t* row, int y, int xs, int xe, bool tinted) {
  const double uy = c.d * (y + 0.5) + c.ty - 0.5;
  int iy = int(std::floor(uy));
  uint32_t wy = uint32_t(std::lround((uy - iy) * 256));
  if (wy == 256) ++iy, wy = 0;
  const int maxY = c.sy1 - 1;
  int iy1 = iy + 1;
  if (iy < c.sy0) iy = iy1 = c.sy0, wy = 0;
  if (iy1 > maxY) iy1 = maxY, iy = std::min(iy, maxY);
  const double ux = c.a * (xs + 0.5) + c.tx - 0.5;
  const int64_t dfx = int64_t(std::llround(c.a * 65536));
  int64_t fx = int64_t(std::llround(ux * 65536));
  // Source columns the span reads.
  const int64_t fLast = fx + dfx * (xe - 1 - xs);
  const int lo = std::max(c.sx0, int(std::min(fx, fLast) >> 16));
  const int hi = std::min(c.sx1 - 1, int((std::max(fx, fLast) >> 16) + 1));
  thread_local std::vector<uint32_t> line;
  if (line.size() < size_t(hi - lo + 1)) line.resize(size_t(hi - lo + 1));
  const uint32_t* r0 = c.src + size_t(iy) * c.pitch;
  const uint32_t* r1 = c.src + size_t(iy1) * c.pitch;
  for (int sx = lo; sx <= hi; ++sx) {
    uint32_t p = wy ? lerpPixel(r0[sx], r1[sx], wy) : r0[sx];
    if (tinted) p = scalePixel(p, c.fa, c.fr, c.fg, c.fb);
    line[size_t(sx - lo)] = p;
  }
  const uint32_t* l = line.data();
  const auto one = [&](int x, int64_t f) {
    int ix = int(f >> 16) - lo;
    uint32_t wx = uint32_t((f >> 8) & 0xFF);
    int ix1 = ix + 1;
    if (ix < 0) ix = ix1 = 0, wx = 0;
    if (ix1 > hi - lo) ix1 = hi - lo, ix = std::min(ix, hi - lo);
    const uint32_t p = wx ? lerpPixel(l[ix], l[ix1], wx) : l[ix];
    if (p) row[x] = blendPixel(Mode, row[x], p);
  };
  int x = xs;
#ifdef __SSE2__
  // Four pixels at a time while all their samples lie inside the line buffer.
  if constexpr (Mode == BlendMode::add || Mode == BlendMode::normal || Mode == BlendMode::screen) {
    const int last = hi - lo;
    const __m128i zero = _mm_setzero_si128(), w256 = _mm_set1_epi16(256);
    for (; x + 4 <= xe; x += 4, fx += 4 * dfx) {
      int ix[4];
      uint32_t wx[4];
      bool inside = true;
      for (int k = 0; k < 4; ++k) {
        const int64_t f = fx + k * dfx;
        ix[k] = int(f >> 16) - lo;
        wx[k] = uint32_t((f >> 8) & 0xFF);
        inside &= ix[k] >= 0 && ix[k] < last;
      }
      if (!inside) {
        for (int k = 0; k < 4; ++k) one(x + k, fx + k * dfx);
        continue;
      }
      const __m128i a = _mm_setr_epi32(int(l[ix[0]]), int(l[ix[1]]), int(l[ix[2]]), int(l[ix[3]]));
      const __m128i b = _mm_setr_epi32(int(l[ix[0] + 1]), int(l[ix[1] + 1]), int(l[ix[2] + 1]), int(l[ix[3] + 1]));
      const __m128i wl = _mm_setr_epi16(short(wx[0]), short(wx[0]), short(wx[0]), short(wx[0]), short(wx[1]),
                                        short(wx[1]), short(wx[1]), short(wx[1]));
      const __m128i wh = _mm_setr_epi16(short(wx[2]), short(wx[2]), short(wx[2]), short(wx[2]), short(wx[3]),
                                        short(wx[3]), short(wx[3]), short(wx[3]));
      const __m128i sl = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), _mm_sub_epi16(w256, wl)),
                                                      _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), wl)), 8);
      const __m128i sh = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(a, zero), _mm_sub_epi16(w256, wh)),
                                                      _mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), wh)), 8);
      __m128i* out = reinterpret_cast<__m128i*>(row + x);
      _mm_storeu_si128(out, blend4<Mode>(_mm_loadu_si128(out), sl, sh));
    }
  }
#endif
  for (; x < xe; ++x, fx += dfx) one(x, fx);
}

template <BlendMode Mode>
void runRow(const CpuPainter::Command& c, uint32_t* row, int y, int xs, int xe) {
  const double py = y + 0.5;
  if (!c.src) {
    for (int x = xs; x < xe; ++x) row[x] = blendPixel(Mode, row[x], c.solid);
    return;
  }
  const bool tinted = !(c.fa == 256 && c.fr == 256 && c.fg == 256 && c.fb == 256);
  if (!c.bilinear) {
    const int sy = std::clamp(int(std::floor(c.b * (xs + 0.5) + c.d * py + c.ty)), c.sy0, c.sy1 - 1);
    const int sx = int(std::floor(c.a * (xs + 0.5) + c.c * py + c.tx));
    const uint32_t* s = c.src + size_t(sy) * c.pitch;
    if (c.copy) {
      std::memcpy(row + xs, s + sx, size_t(xe - xs) * 4);
      return;
    }
    int x = xs;
#ifdef __SSE2__
    if constexpr (Mode != BlendMode::multiply) {
      const __m128i zero = _mm_setzero_si128();
      const __m128i factors = _mm_setr_epi16(short(c.fb), short(c.fg), short(c.fr), short(c.fa), short(c.fb),
                                             short(c.fg), short(c.fr), short(c.fa));
      for (; x + 4 <= xe; x += 4) {
        const int i = sx + (x - xs);
        if (i < c.sx0 || i + 4 > c.sx1) break;  // the rest, if any, pixel by pixel
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        __m128i lo = _mm_unpacklo_epi8(v, zero), hi = _mm_unpackhi_epi8(v, zero);
        if (tinted) {
          lo = _mm_srli_epi16(_mm_mullo_epi16(lo, factors), 8);
          hi = _mm_srli_epi16(_mm_mullo_epi16(hi, factors), 8);
        }
        __m128i* out = reinterpret_cast<__m128i*>(row + x);
        _mm_storeu_si128(out, blend4<Mode>(_mm_loadu_si128(out), lo, hi));
      }
    }
#endif
    for (; x < xe; ++x) {
      uint32_t p = s[std::clamp(sx + (x - xs), c.sx0, c.sx1 - 1)];
      if (tinted) p = scalePixel(p, c.fa, c.fr, c.fg, c.fb);
      if (p >> 24 || Mode == BlendMode::add || Mode == BlendMode::screen) row[x] = blendPixel(Mode, row[x], p);
    }
    return;
  }
  if (c.b == 0 && c.c == 0) {
    runRowScaled<Mode>(c, row, y, xs, xe, tinted);
    return;
  }
  // Bilinear: sample positions in 16.16 fixed point, half a pixel back so that weights are centred.
  const double ux = c.a * (xs + 0.5) + c.c * py + c.tx - 0.5;
  const double uy = c.b * (xs + 0.5) + c.d * py + c.ty - 0.5;
  int64_t fx = int64_t(std::llround(ux * 65536)), fy = int64_t(std::llround(uy * 65536));
  const int64_t dfx = int64_t(std::llround(c.a * 65536)), dfy = int64_t(std::llround(c.b * 65536));
  const int maxX = c.sx1 - 1, maxY = c.sy1 - 1;
  const auto one = [&](int x, int64_t gx, int64_t gy) {
    int ix = int(gx >> 16), iy = int(gy >> 16);
    uint32_t wx = uint32_t((gx >> 8) & 0xFF), wy = uint32_t((gy >> 8) & 0xFF);
    int ix1 = ix + 1, iy1 = iy + 1;
    if (ix < c.sx0) ix = ix1 = c.sx0, wx = 0;
    if (ix1 > maxX) ix1 = maxX, ix = std::min(ix, maxX);
    if (iy < c.sy0) iy = iy1 = c.sy0, wy = 0;
    if (iy1 > maxY) iy1 = maxY, iy = std::min(iy, maxY);
    const uint32_t* r0 = c.src + size_t(iy) * c.pitch;
    const uint32_t* r1 = c.src + size_t(iy1) * c.pitch;
    const uint32_t top = lerpPixel(r0[ix], r0[ix1], wx), bottom = lerpPixel(r1[ix], r1[ix1], wx);
    uint32_t p = lerpPixel(top, bottom, wy);
    if (tinted) p = scalePixel(p, c.fa, c.fr, c.fg, c.fb);
    if (p) row[x] = blendPixel(Mode, row[x], p);
  };
  int x = xs;
#ifdef __SSE2__
  // Turned pictures (flares, spinning cells): four pixels at a time while their four texels lie
  // inside the source rectangle.
  if constexpr (Mode == BlendMode::add || Mode == BlendMode::normal || Mode == BlendMode::screen) {
    const __m128i zero = _mm_setzero_si128(), w256 = _mm_set1_epi16(256);
    // Channel factors in memory order (blue, green, red, alpha), for two pixels.
    const __m128i factors = _mm_setr_epi16(short(c.fb), short(c.fg), short(c.fr), short(c.fa), short(c.fb),
                                           short(c.fg), short(c.fr), short(c.fa));
    // a + (b − a) weighted per pixel, on the 16-bit channels of two pixels.
    const auto mix = [&](__m128i a, __m128i b, __m128i w) {
      return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(a, _mm_sub_epi16(w256, w)), _mm_mullo_epi16(b, w)), 8);
    };
    const auto weights = [](const uint32_t* w, int k) {
      return _mm_setr_epi16(short(w[k]), short(w[k]), short(w[k]), short(w[k]), short(w[k + 1]), short(w[k + 1]),
                            short(w[k + 1]), short(w[k + 1]));
    };
    for (; x + 4 <= xe; x += 4, fx += 4 * dfx, fy += 4 * dfy) {
      int ix[4], iy[4];
      uint32_t wx[4], wy[4];
      bool inside = true;
      for (int k = 0; k < 4; ++k) {
        const int64_t gx = fx + k * dfx, gy = fy + k * dfy;
        ix[k] = int(gx >> 16);
        iy[k] = int(gy >> 16);
        wx[k] = uint32_t((gx >> 8) & 0xFF);
        wy[k] = uint32_t((gy >> 8) & 0xFF);
        inside &= ix[k] >= c.sx0 && ix[k] < maxX && iy[k] >= c.sy0 && iy[k] < maxY;
      }
      if (!inside) {
        for (int k = 0; k < 4; ++k) one(x + k, fx + k * dfx, fy + k * dfy);
        continue;
      }
      uint32_t t00[4], t01[4], t10[4], t11[4];
      for (int k = 0; k < 4; ++k) {
        const uint32_t* r0 = c.src + size_t(iy[k]) * c.pitch + ix[k];
        const uint32_t* r1 = r0 + c.pitch;
        t00[k] = r0[0];
        t01[k] = r0[1];
        t10[k] = r1[0];
        t11[k] = r1[1];
      }
      const auto load = [](const uint32_t* v) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(v)); };
      const __m128i a0 = load(t00), b0 = load(t01), a1 = load(t10), b1 = load(t11);
      __m128i lo = mix(mix(_mm_unpacklo_epi8(a0, zero), _mm_unpacklo_epi8(b0, zero), weights(wx, 0)),
                       mix(_mm_unpacklo_epi8(a1, zero), _mm_unpacklo_epi8(b1, zero), weights(wx, 0)), weights(wy, 0));
      __m128i hi = mix(mix(_mm_unpackhi_epi8(a0, zero), _mm_unpackhi_epi8(b0, zero), weights(wx, 2)),
                       mix(_mm_unpackhi_epi8(a1, zero), _mm_unpackhi_epi8(b1, zero), weights(wx, 2)), weights(wy, 2));
      if (tinted) {
        lo = _mm_srli_epi16(_mm_mullo_epi16(lo, factors), 8);
        hi = _mm_srli_epi16(_mm_mullo_epi16(hi, factors), 8);
      }
      __m128i* out = reinterpret_cast<__m128i*>(row + x);
      _mm_storeu_si128(out, blend4<Mode>(_mm_loadu_si128(out), lo, hi));
    }
  }
#endif
  for (; x < xe; ++x, fx += dfx, fy += dfy) one(x, fx, fy);
}

void runCommand(const CpuPainter::Command& c, Bitmap& frame, int rowStart, int rowEnd) {
  const int y0 = std::max(c.y0, rowStart), y1 = std::min(c.y1, rowEnd);
  for (int y = y0; y < y1; ++y) {
    const double py = y + 0.5;
    // Pixels whose centre falls inside the source rectangle.
    int ax, ae, bx, be;
    spanOf(c.a, c.c * py + c.tx, c.fx0, c.fx1, ax, ae);
    spanOf(c.b, c.d * py + c.ty, c.fy0, c.fy1, bx, be);
    const int xs = std::max({c.x0, ax, bx}), xe = std::min({c.x1, ae, be});
    if (xs >= xe) continue;
    uint32_t* row = frame.pixels() + size_t(y) * frame.pitchPixels();
    switch (c.blend) {
      case BlendMode::normal: runRow<BlendMode::normal>(c, row, y, xs, xe); break;
      case BlendMode::add: runRow<BlendMode::add>(c, row, y, xs, xe); break;
      case BlendMode::multiply: runRow<BlendMode::multiply>(c, row, y, xs, xe); break;
      case BlendMode::screen: runRow<BlendMode::screen>(c, row, y, xs, xe); break;
    }
  }
}

}  // namespace

void CpuPainter::runBands(int firstRow, int lastRow) {
  for (const auto& c : commands_) runCommand(c, *frame_, firstRow, lastRow);
}

void CpuPainter::workerLoop() {
  unsigned seen = 0;
  for (;;) {
    std::unique_lock<std::mutex> lock(mutex_);
    wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
    if (stop_) return;
    seen = generation_;
    ++busy_;
    while (nextBand_ < bandCount_) {
      const int band = nextBand_++;
      lock.unlock();
      runBands(band * bandRows_, std::min(h_, (band + 1) * bandRows_));
      lock.lock();
    }
    if (--busy_ == 0) done_.notify_all();
  }
}

void CpuPainter::endFrame() {
  if (!frame_) return;
  if (!commands_.empty()) {
    if (workers_.empty()) {
      runBands(0, h_);
    } else {
      std::unique_lock<std::mutex> lock(mutex_);
      bandCount_ = int(workers_.size() + 1) * 4;
      bandRows_ = (h_ + bandCount_ - 1) / bandCount_;
      nextBand_ = 0;
      ++generation_;
      wake_.notify_all();
      // The calling thread takes bands too.
      while (nextBand_ < bandCount_) {
        const int band = nextBand_++;
        lock.unlock();
        runBands(band * bandRows_, std::min(h_, (band + 1) * bandRows_));
        lock.lock();
      }
      done_.wait(lock, [&] { return busy_ == 0; });
    }
  }
  commands_.clear();
  haveFrame_ = true;
}

BitmapPtr CpuPainter::readFrame() {
  if (!haveFrame_ || !frame_) return nullptr;
  BitmapPtr out = Bitmap::create(w_, h_);
  if (!out) return nullptr;
  for (int y = 0; y < h_; ++y)
    std::memcpy(out->pixels() + size_t(y) * out->pitchPixels(), frame_->pixels() + size_t(y) * frame_->pitchPixels(),
                size_t(w_) * 4);
  out->changed();
  return out;
}

}  // namespace kx
