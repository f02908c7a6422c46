// The pixel work of the CPU painter. Every draw is carried out row by row over the pixels whose
// centres fall inside its source rectangle. Pictures are sampled bilinearly with 8-bit weights from
// 16.16 fixed-point positions. The loops run on groups of pixels in SIMD registers, eight at a
// time with AVX2 and four with SSE2; groups whose texels are all transparent are skipped (a
// transparent premultiplied texel changes nothing in any blend mode). The scalar code beside each
// loop does the edges and is the reference.
//
// This file is built once for each instruction-set level (KX_ROWS_LEVEL names it), each build in a
// namespace of its own; painter_cpu_kernels.cpp picks the one the processor can run.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <vector>

#include "engine/painter_cpu_rows.h"
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#ifdef __SSSE3__
#include <tmmintrin.h>
#endif
#ifdef __AVX2__
#include <immintrin.h>
#endif

#ifndef KX_ROWS_LEVEL
#define KX_ROWS_LEVEL v1
#endif
#define KX_ROWS_NAMESPACE_OF(level) rows_##level
#define KX_ROWS_NAMESPACE(level) KX_ROWS_NAMESPACE_OF(level)

namespace kx::KX_ROWS_NAMESPACE(KX_ROWS_LEVEL) {

namespace {

using Command = CpuPainter::Command;

// Products of 8-bit values and 0..256 factors are rounded, not cut: cutting loses half a level per
// step on average, and stacked additive layers add those losses up into a visibly darker picture.
inline uint32_t lerpPixel(uint32_t p, uint32_t q, uint32_t w) {  // w 0..256 towards q
  const uint32_t rb = (((p & 0x00FF00FFu) * (256 - w) + (q & 0x00FF00FFu) * w + 0x00800080u) >> 8) & 0x00FF00FFu;
  const uint32_t ag =
      ((((p >> 8) & 0x00FF00FFu) * (256 - w) + ((q >> 8) & 0x00FF00FFu) * w) + 0x00800080u) & 0xFF00FF00u;
  return rb | ag;
}

inline uint32_t blendPixel(BlendMode mode, uint32_t d, uint32_t s) {
  const uint32_t sa = s >> 24;
  switch (mode) {
    case BlendMode::normal: {
      if (sa == 255) return s;
      // d × (255 − sa) / 255, rounded, on red and blue at once and on green.
      const uint32_t inv = 255 - sa;
      const uint32_t trb = (d & 0x00FF00FFu) * inv + 0x00800080u;
      const uint32_t rb = ((trb + ((trb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
      const uint32_t tg = ((d >> 8) & 0xFFu) * inv + 0x80u;
      const uint32_t g = ((tg + (tg >> 8)) & 0xFF00u);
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
        return ((dc * std::min<uint32_t>(255, 255 - sa + sc) + 127) / 255) << shift;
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

}  // namespace

namespace {

// The texels of source row y, within the draw's source columns, that are not transparent.
inline void opaqueColumns(const Command& c, int y, int& first, int& end) {
  first = std::max(c.sx0, c.rowSpans[2 * y]);
  end = std::min(c.sx1, c.rowSpans[2 * y + 1]);
}

// v in 16.16 fixed point, rounded half away from zero as std::llround does, without its call.
inline int64_t fixed16(double v) {
  const double x = v * 65536;
  return int64_t(x < 0 ? x - 0.5 : x + 0.5);
}

// Whether 16.16 positions from f0 to f1 fit the 32-bit lanes of the four-pixel loops.
inline bool fitsLanes(int64_t f0, int64_t f1) {
  constexpr int64_t kLimit = int64_t(1) << 30;
  return f0 > -kLimit && f0 < kLimit && f1 > -kLimit && f1 < kLimit;
}

#ifdef __SSE2__
// [SECTION] Registers: the same operations on four pixels (SSE2) and on eight (AVX2). A group of
// pixels as 16-bit channels is two registers, loWords and hiWords (in memory order blue, green,
// red, alpha); with AVX2 each 128-bit half holds its own four pixels, which packing restores.

using V4 = __m128i;

template <class V>
V load(const uint32_t* p);
template <class V>
V splat16(int v);
template <class V>
V splat32(int v);
template <class V>
V splat64(long long v);

template <>
inline V4 load<V4>(const uint32_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const V4*>(p));
}
template <>
inline V4 splat16<V4>(int v) {
  return _mm_set1_epi16(short(v));
}
template <>
inline V4 splat32<V4>(int v) {
  return _mm_set1_epi32(v);
}
template <>
inline V4 splat64<V4>(long long v) {
  return _mm_set1_epi64x(v);
}
inline void store(uint32_t* p, V4 v) { _mm_storeu_si128(reinterpret_cast<V4*>(p), v); }
inline V4 add16(V4 a, V4 b) { return _mm_add_epi16(a, b); }
inline V4 sub16(V4 a, V4 b) { return _mm_sub_epi16(a, b); }
inline V4 mul16(V4 a, V4 b) { return _mm_mullo_epi16(a, b); }
inline V4 mulhi16(V4 a, V4 b) { return _mm_mulhi_epu16(a, b); }
#ifdef __SSSE3__
inline V4 mulRound15(V4 a, V4 b) { return _mm_mulhrs_epi16(a, b); }
#endif
inline V4 shiftUp7(V4 a) { return _mm_slli_epi16(a, 7); }
inline V4 min16(V4 a, V4 b) { return _mm_min_epi16(a, b); }
inline V4 shiftDown8(V4 a) { return _mm_srli_epi16(a, 8); }
inline V4 loWords(V4 v) { return _mm_unpacklo_epi8(v, _mm_setzero_si128()); }
inline V4 hiWords(V4 v) { return _mm_unpackhi_epi8(v, _mm_setzero_si128()); }
inline V4 packWords(V4 lo, V4 hi) { return _mm_packus_epi16(lo, hi); }
inline V4 addSaturated(V4 a, V4 b) { return _mm_adds_epu8(a, b); }
inline V4 orBits(V4 a, V4 b) { return _mm_or_si128(a, b); }
// Each pixel's alpha in all four of its channels.
inline V4 alphaWords(V4 v) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xFF), 0xFF); }
inline bool allZero(V4 v) { return _mm_movemask_epi8(_mm_cmpeq_epi32(v, _mm_setzero_si128())) == 0xFFFF; }

#ifdef __AVX2__
using V8 = __m256i;

template <>
inline V8 load<V8>(const uint32_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const V8*>(p));
}
template <>
inline V8 splat16<V8>(int v) {
  return _mm256_set1_epi16(short(v));
}
template <>
inline V8 splat32<V8>(int v) {
  return _mm256_set1_epi32(v);
}
template <>
inline V8 splat64<V8>(long long v) {
  return _mm256_set1_epi64x(v);
}
inline void store(uint32_t* p, V8 v) { _mm256_storeu_si256(reinterpret_cast<V8*>(p), v); }
inline V8 add16(V8 a, V8 b) { return _mm256_add_epi16(a, b); }
inline V8 sub16(V8 a, V8 b) { return _mm256_sub_epi16(a, b); }
inline V8 mul16(V8 a, V8 b) { return _mm256_mullo_epi16(a, b); }
inline V8 mulhi16(V8 a, V8 b) { return _mm256_mulhi_epu16(a, b); }
inline V8 mulRound15(V8 a, V8 b) { return _mm256_mulhrs_epi16(a, b); }
inline V8 shiftUp7(V8 a) { return _mm256_slli_epi16(a, 7); }
inline V8 min16(V8 a, V8 b) { return _mm256_min_epi16(a, b); }
inline V8 shiftDown8(V8 a) { return _mm256_srli_epi16(a, 8); }
inline V8 loWords(V8 v) { return _mm256_unpacklo_epi8(v, _mm256_setzero_si256()); }
inline V8 hiWords(V8 v) { return _mm256_unpackhi_epi8(v, _mm256_setzero_si256()); }
inline V8 packWords(V8 lo, V8 hi) { return _mm256_packus_epi16(lo, hi); }
inline V8 addSaturated(V8 a, V8 b) { return _mm256_adds_epu8(a, b); }
inline V8 orBits(V8 a, V8 b) { return _mm256_or_si256(a, b); }
inline V8 alphaWords(V8 v) { return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(v, 0xFF), 0xFF); }
inline bool allZero(V8 v) { return _mm256_testz_si256(v, v); }
#endif

// Registers of N pixels.
template <int N>
struct Lanes;
template <>
struct Lanes<4> {
  using type = V4;
};
#ifdef __AVX2__
template <>
struct Lanes<8> {
  using type = V8;
};
#endif

// Runs a loop over groups of pixels with the widest registers first, then the narrower ones, from
// index i; loop(Lanes<N>{}, i) returns where it stopped. Returns where the scalar tail starts.
// Always inlined, with its loops: called through its closure, a loop loads every pointer and bound
// it takes by reference again after each store (a vector store may alias anything); inlined, those
// are the kernel's own locals, which no store to the frame can reach.
template <class Loop>
[[gnu::always_inline]] inline int groupLoops(int i, Loop&& loop) {
#ifdef __AVX2__
  i = loop(Lanes<8>{}, i);
#endif
  return loop(Lanes<4>{}, i);
}

// a + (b − a)·w / 256 on 16-bit channels, w 0..256 per lane.
// With SSSE3 the same in one rounded high multiply: a + ((b − a)·2⁷·w + 2¹⁴) >> 15 is exactly
// (a·(256 − w) + b·w + 128) >> 8 (the differences, ±255·2⁷, fit the signed 16-bit lanes).
template <class V>
inline V mix16(V a, V b, V w) {
#ifdef __SSSE3__
  return add16(a, mulRound15(shiftUp7(sub16(b, a)), w));
#else
  const V inv = sub16(splat16<V>(256), w);
  return shiftDown8(add16(add16(mul16(a, inv), mul16(b, w)), splat16<V>(128)));
#endif
}

// Channels times factors / 256 (the tint), rounded: (v·f + 128) >> 8, which with SSSE3 is
// (v·2⁷·f + 2¹⁴) >> 15.
template <class V>
inline V scale16(V v, V factors) {
#ifdef __SSSE3__
  return mulRound15(shiftUp7(v), factors);
#else
  return shiftDown8(add16(mul16(v, factors), splat16<V>(128)));
#endif
}

template <class V>
inline V tintFactors(const Command& c) {
  return splat64<V>(static_cast<long long>(uint64_t(c.fb) | uint64_t(c.fg) << 16 | uint64_t(c.fr) << 32 |
                                           uint64_t(c.fa) << 48));
}

// x / 255 rounded, for 16-bit products up to 255 × 255.
// (t + (t >> 8)) >> 8 with t = x + 128 is (t · 257) >> 16 for every such t: one high multiply.
template <class V>
inline V div255(V x) {
  return mulhi16(add16(x, splat16<V>(128)), splat16<V>(257));
}

// Screen blending: d + s × (1 − d).
template <class V>
inline V screenWords(V d, V s) {
  const V x = add16(mul16(s, sub16(splat16<V>(255), d)), splat16<V>(127));
  return mulhi16(x, splat16<V>(257));
}

// Blends a group of premultiplied pixels, given as 16-bit channels, over the frame's pixels d;
// the result is opaque.
template <BlendMode Mode, class V>
inline V blendWords(V d, V lo, V hi) {
  V r;
  if constexpr (Mode == BlendMode::add) {
    r = addSaturated(d, packWords(lo, hi));
  } else if constexpr (Mode == BlendMode::screen) {
    r = addSaturated(d, packWords(screenWords(loWords(d), lo), screenWords(hiWords(d), hi)));
  } else if constexpr (Mode == BlendMode::multiply) {
    const auto part = [](V dd, V s) {
      const V f = min16(add16(sub16(splat16<V>(255), alphaWords(s)), s), splat16<V>(255));
      return div255(mul16(dd, f));
    };
    r = packWords(part(loWords(d), lo), part(hiWords(d), hi));
  } else {
    const auto inverse = [](V v) { return sub16(splat16<V>(255), alphaWords(v)); };
    const V dl = div255(mul16(loWords(d), inverse(lo)));
    const V dh = div255(mul16(hiWords(d), inverse(hi)));
    r = addSaturated(packWords(dl, dh), packWords(lo, hi));
  }
  return orBits(r, splat32<V>(int(0xFF000000u)));
}

// What a group of sampled pixels does to the frame's row at x: an opaque picture in normal blending
// replaces what lies below (nothing to read or blend), everything else blends.
template <BlendMode Mode, class V>
inline void putWords(const Command& c, uint32_t* row, int x, V lo, V hi) {
  if (Mode == BlendMode::normal && c.opaque) store(row + x, packWords(lo, hi));
  else store(row + x, blendWords<Mode>(load<V>(row + x), lo, hi));
}

// [SECTION] Four-pixel sampling at positions of their own.

// Two neighbouring texels in the low half.
inline V4 load2(const uint32_t* p) { return _mm_loadl_epi64(reinterpret_cast<const V4*>(p)); }

// Two texels (the low half of t) mixed across: t0·(256 − w) + t1·w for each channel, as four
// 32-bit values 256 times too large; pair holds 256 − w in its low and w in its high 16 bits.
inline V4 mixAcross(V4 t, V4 pair) {
  const V4 interleaved = _mm_unpacklo_epi8(t, _mm_srli_si128(t, 4));
  return _mm_madd_epi16(loWords(interleaved), pair);
}

// Two results of mixAcross as the 16-bit channels of two pixels.
inline V4 wordsOf(V4 p0, V4 p1) {
  const V4 half = _mm_set1_epi32(128);
  return _mm_packs_epi32(_mm_srli_epi32(_mm_add_epi32(p0, half), 8), _mm_srli_epi32(_mm_add_epi32(p1, half), 8));
}

template <int K>
inline V4 lane(V4 v) {
  return _mm_shuffle_epi32(v, _MM_SHUFFLE(K, K, K, K));
}

// The 8-bit fractions of four 16.16 positions.
inline V4 fractions(V4 f) { return _mm_and_si128(_mm_srli_epi32(f, 8), _mm_set1_epi32(0xFF)); }

// Weight pairs for mixAcross from four 16.16 positions.
inline V4 weightPairs(V4 f) {
  const V4 w = fractions(f);
  return _mm_or_si128(_mm_sub_epi32(_mm_set1_epi32(256), w), _mm_slli_epi32(w, 16));
}

// Four per-pixel weights (32-bit lanes) spread over the channels of the first two and last two pixels.
inline void spreadWeights(V4 w, V4& lo, V4& hi) {
  const V4 packed = _mm_packs_epi32(w, w);
  const V4 doubled = _mm_unpacklo_epi16(packed, packed);
  lo = _mm_unpacklo_epi32(doubled, doubled);
  hi = _mm_unpackhi_epi32(doubled, doubled);
}

inline V4 positions(int64_t f, int64_t step) {
  return _mm_setr_epi32(int32_t(f), int32_t(f + step), int32_t(f + 2 * step), int32_t(f + 3 * step));
}
#endif

// Mixes one source row pair (weight wy towards r1) and tints it into out[0, n).
void mixRows(const Command& c, const uint32_t* r0, const uint32_t* r1, uint32_t wy, bool tinted, uint32_t* out,
             int n) {
  if (!wy && !tinted) {
    std::memcpy(out, r0, size_t(n) * 4);
    return;
  }
  int i = 0;
#ifdef __SSE2__
  i = groupLoops(i, [&](auto lanes, int i) {
    using V = typename decltype(lanes)::type;
    const V w = splat16<V>(int(wy)), factors = tintFactors<V>(c);
    for (; i + int(sizeof(V) / 4) <= n; i += int(sizeof(V) / 4)) {
      const V a = load<V>(r0 + i);
      V lo = loWords(a), hi = hiWords(a);
      if (wy) {
        const V b = load<V>(r1 + i);
        lo = mix16(lo, loWords(b), w);
        hi = mix16(hi, hiWords(b), w);
      }
      if (tinted) {
        lo = scale16(lo, factors);
        hi = scale16(hi, factors);
      }
      store(out + i, packWords(lo, hi));
    }
    return i;
  });
#endif
  for (; i < n; ++i) {
    uint32_t p = wy ? lerpPixel(r0[i], r1[i], wy) : r0[i];
    if (tinted) p = scalePixel(p, c.fa, c.fr, c.fg, c.fb);
    out[i] = p;
  }
}

template <BlendMode Mode>
void runRowSolid(uint32_t solid, uint32_t* row, int xs, int xe) {
  // An opaque colour replaces what lies below (stored a group at a time: std::fill is a loop of
  // single pixels here).
  const bool replaces = Mode == BlendMode::normal && solid >> 24 == 255;
  int x = xs;
#ifdef __SSE2__
  x = groupLoops(x, [&](auto lanes, int x) {
    using V = typename decltype(lanes)::type;
    const V s = splat32<V>(int(solid)), lo = loWords(s), hi = hiWords(s);
    for (; x + int(sizeof(V) / 4) <= xe; x += int(sizeof(V) / 4))
      store(row + x, replaces ? s : blendWords<Mode>(load<V>(row + x), lo, hi));
    return x;
  });
#endif
  for (; x < xe; ++x) row[x] = replaces ? solid : blendPixel(Mode, row[x], solid);
}

// A picture neither scaled nor turned, at a whole-pixel position: texels straight across.
template <BlendMode Mode>
void runRowAligned(const Command& c, uint32_t* row, int y, int xs, int xe, bool tinted) {
  const double py = y + 0.5;
  const int sy = std::clamp(int(std::floor(c.b * (xs + 0.5) + c.d * py + c.ty)), c.sy0, c.sy1 - 1);
  const int sx = int(std::floor(c.a * (xs + 0.5) + c.c * py + c.tx));
  const uint32_t* s = c.src + size_t(sy) * c.pitch;
  if (c.copy) {
    std::memcpy(row + xs, s + sx, size_t(xe - xs) * 4);
    return;
  }
  // Only the pixels over the row's visible texels [first, end); the transparent borders change
  // nothing. A group may reach past end, over transparent texels, as far as the draw's last pixel
  // and the source rectangle's last column allow (the next stretch starts further off than a group
  // is wide): a short stretch is then one group, with no loop of single pixels after it.
  const int limit = std::min(xe, xs + (c.sx1 - sx));
  const auto visible = [&](int first, int end) {
    first = std::max(first, c.sx0);
    end = std::min(end, c.sx1);
    const int from = std::max(xs, xs + first - sx), to = std::min(xe, xs + end - sx);
    if (from >= to) return;
    // Pixel x takes texel x + shift, inside the source rectangle from `from` on.
    const int shift = sx - xs;
    int x = from;
#ifdef __SSE2__
    x = groupLoops(x, [&](auto lanes, int x) {
      using V = typename decltype(lanes)::type;
      const V factors = tintFactors<V>(c);
      for (; x < to && x + int(sizeof(V) / 4) <= limit; x += int(sizeof(V) / 4)) {
        const V v = load<V>(s + x + shift);
        if (allZero(v)) continue;
        V lo = loWords(v), hi = hiWords(v);
        if (tinted) {
          lo = scale16(lo, factors);
          hi = scale16(hi, factors);
        }
        store(row + x, blendWords<Mode>(load<V>(row + x), lo, hi));
      }
      return x;
    });
#endif
    for (; x < to; ++x) {
      uint32_t p = s[x + shift];
      if (tinted) p = scalePixel(p, c.fa, c.fr, c.fg, c.fb);
      if (p) row[x] = blendPixel(Mode, row[x], p);
    }
  };
  if (c.runAt) {
    for (int k = c.runAt[sy]; k < c.runAt[sy + 1]; ++k) visible(c.runPairs[2 * k], c.runPairs[2 * k + 1]);
  } else {
    visible(c.rowSpans[2 * sy], c.rowSpans[2 * sy + 1]);
  }
}

// Where frame row y samples a scaled picture: rows iy and iy1 of the source, wy (0..255) of the way
// towards iy1.
struct SourceRows {
  int iy, iy1;
  uint32_t wy;
};

// Inlined: called for every row, it returned its three fields through the stack, and the load of
// the two ints stored one by one waited on both stores (nearly half of its time).
[[gnu::always_inline]] inline SourceRows sourceRowsOf(const Command& c, int y) {
  const double uy = c.d * (y + 0.5) + c.ty - 0.5;
  int iy = int(std::floor(uy));
  uint32_t wy = uint32_t((uy - iy) * 256 + 0.5);
  if (wy == 256) ++iy, wy = 0;
  const int maxY = c.sy1 - 1;
  int iy1 = iy + 1;
  if (iy < c.sy0) iy = iy1 = c.sy0, wy = 0;
  if (iy1 > maxY) iy1 = maxY, iy = std::min(iy, maxY);
  return {iy, iy1, wy};
}

// Narrows [xs, xe) to the pixels that read a visible texel of the given source rows; false when
// none does. A pixel reads texels ix and ix + 1 with ix = floor(a (x + 0.5) + tx − 0.5), so it
// shows something only for ix in [first − 1, end − 1].
bool visibleSpan(const Command& c, int iy, int iy1, int& xs, int& xe) {
  int first, end, first1, end1;
  opaqueColumns(c, iy, first, end);
  if (iy1 != iy) {
    opaqueColumns(c, iy1, first1, end1);
    if (first1 < end1) {
      if (first >= end) first = first1, end = end1;
      else first = std::min(first, first1), end = std::max(end, end1);
    }
  }
  if (first >= end) return false;
  if (first <= c.sx0 && end >= c.sx1) return true;  // the whole row shows: nothing to narrow
  // Pixel positions where ix reaches first − 1 and end, one pixel of slack each way for rounding.
  const double p0 = (first - 1 - c.tx + 0.5) / c.a - 0.5, p1 = (end - c.tx + 0.5) / c.a - 0.5;
  const double from = std::min(p0, p1) - 1, to = std::max(p0, p1) + 2;
  if (from > xs) xs = int(std::min<double>(xe, std::ceil(from)));
  if (to < xe) xe = int(std::max<double>(xs, std::floor(to)));
  return xs < xe;
}

// Texels past a mixed line's end that may be loaded (not used) by a window starting at its end.
constexpr int kLinePad = 16;

#ifdef __AVX2__
// The largest step across (16.16) at which eight pixels read within a window of sixteen texels, and
// within one of eight (magnified enough that each pixel's pair is in one register): the eighth
// pixel's right texel, (fraction + 7 step) + 1 with a fraction below 1, must be at most the last.
constexpr int64_t kMaxWindowStep = 65536 * 14 / 7;
constexpr int64_t kMaxNarrowWindowStep = 65536 * 6 / 7;

// Eight pixels sampled across the line l[-1, n] (its first texel is source column lo; readable up
// to l[n + kLinePad]) at a time, from frame pixel x at 16.16 position fx, stepping dfx
// (0 < dfx <= kMaxWindowStep, or kMaxNarrowWindowStep with Narrow) to the right: the sixteen
// texels (eight with Narrow) from the first pixel's are loaded once and each pixel takes its pair
// from them. Stops where a pixel would read past l[n]; returns where it stopped. With Dense,
// transparent groups are handed on too.
template <bool Narrow, bool Dense, class PutGroup>
int acrossGroupsOf8(const uint32_t* l, int n, int lo, int x, int xe, int64_t fx, int64_t dfx, PutGroup&& putGroup) {
  const V8 lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), seven = _mm256_set1_epi32(7), one = _mm256_set1_epi32(1);
  const V8 low8 = _mm256_set1_epi32(0xFF);
  const V8 steps = _mm256_mullo_epi32(lanes, _mm256_set1_epi32(int32_t(dfx)));
  // The window's texels held in one register or two; index k picked from them.
  const auto pick = [&](V8 a, V8 b, V8 k) {
    if constexpr (Narrow) return _mm256_permutevar8x32_epi32(a, k);
    return _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(a, k), _mm256_permutevar8x32_epi32(b, k),
                              _mm256_cmpgt_epi32(k, seven));
  };
  for (int64_t f0 = fx; x + 8 <= xe; x += 8, f0 += 8 * dfx) {
    const int base = int(f0 >> 16) - lo;
    if (base < -1 || int((f0 + 7 * dfx) >> 16) - lo + 1 > n) break;
    const V8 f = _mm256_add_epi32(_mm256_set1_epi32(int32_t(f0 & 0xFFFF)), steps);  // from the window's texel
    const V8 index = _mm256_srai_epi32(f, 16);
    const V8 a = load<V8>(l + base), b = Narrow ? a : load<V8>(l + base + 8);
    const V8 left = pick(a, b, index), right = pick(a, b, _mm256_add_epi32(index, one));
    if (!Dense && allZero(orBits(left, right))) continue;
    const V8 w = _mm256_and_si256(_mm256_srli_epi32(f, 8), low8);
    const V8 twice = _mm256_or_si256(w, _mm256_slli_epi32(w, 16));
    const V8 wLo = _mm256_unpacklo_epi32(twice, twice), wHi = _mm256_unpackhi_epi32(twice, twice);
    putGroup(x, mix16(loWords(left), loWords(right), wLo), mix16(hiWords(left), hiWords(right), wHi));
  }
  return x;
}
#endif

// Samples a mixed source line across the frame pixels [xs, xe) of a scaled picture and hands each
// result on: putGroup(x, lo, hi) for a group of pixels as 16-bit channels (in registers of four or
// eight), put1(x, pixel) for one. Groups and pixels that come out transparent are not handed on,
// unless Dense: then every pixel of [xs, xe) is, or false is returned (the span reads no texel).
template <bool Dense = false, class PutGroup, class Put1>
bool sampleAcross(const Command& c, const uint32_t* r0, const uint32_t* r1, uint32_t wy, bool tinted, int xs, int xe,
                  PutGroup&& putGroup, Put1&& put1) {
  const double ux = c.a * (xs + 0.5) + c.tx - 0.5;
  const int64_t dfx = fixed16(c.a);
  int64_t fx = fixed16(ux);
  // The source columns the span reads.
  const int64_t fLast = fx + dfx * (xe - 1 - xs);
  const int lo = std::max(c.sx0, int(std::min(fx, fLast) >> 16));
  const int hi = std::min(c.sx1 - 1, int((std::max(fx, fLast) >> 16) + 1));
  if (hi < lo) return false;
  const int n = hi - lo + 1;
  // The line with its end texels repeated once on either side, so that every pair read is inside,
  // and room for a window of sixteen texels loaded from its last one (see acrossGroupsOf8).
  thread_local std::vector<uint32_t> buffer;
  if (buffer.size() < size_t(n) + 2 + kLinePad) buffer.resize(size_t(n) + 2 + kLinePad);
  uint32_t* l = buffer.data() + 1;
  mixRows(c, r0 + lo, r1 + lo, wy, tinted, l, n);
  l[-1] = l[0];
  l[n] = l[n - 1];
  const auto one = [&](int x, int64_t f) {
    const int ix = std::clamp(int(f >> 16) - lo, -1, n - 1);
    const uint32_t wx = uint32_t((f >> 8) & 0xFF);
    const uint32_t p = wx ? lerpPixel(l[ix], l[ix + 1], wx) : l[ix];
    if (Dense || p) put1(x, p);
  };
  int x = xs;
#ifdef __SSE2__
  if (dfx == 65536) {
    // Not scaled across: every pixel mixes the same two neighbours with the same weight, so whole
    // groups are read straight from the line. Pixel xs + k reads l[base + k] and l[base + k + 1].
    const int base = int(fx >> 16) - lo;
    const uint32_t wx = uint32_t((fx >> 8) & 0xFF);
    const int groupsFrom = xs + std::max(0, -1 - base), groupsTo = xs + std::min(xe - xs, n - base);
    for (; x < groupsFrom; ++x, fx += dfx) one(x, fx);
    x = groupLoops(x, [&](auto lanes, int x) {
      using V = typename decltype(lanes)::type;
      const V w = splat16<V>(int(wx));
      for (; x + int(sizeof(V) / 4) <= groupsTo; x += int(sizeof(V) / 4)) {
        const uint32_t* t = l + base + (x - xs);
        const V p = load<V>(t);
        if (!wx) {
          if (Dense || !allZero(p)) putGroup(x, loWords(p), hiWords(p));
          continue;
        }
        const V q = load<V>(t + 1);
        if (!Dense && allZero(orBits(p, q))) continue;
        putGroup(x, mix16(loWords(p), loWords(q), w), mix16(hiWords(p), hiWords(q), w));
      }
      return x;
    });
    fx = fixed16(ux) + dfx * (x - xs);
  } else if (fitsLanes(fx, fLast)) {
#ifdef __AVX2__
    if (dfx > 0 && dfx <= kMaxWindowStep) {
      x = dfx <= kMaxNarrowWindowStep ? acrossGroupsOf8<true, Dense>(l, n, lo, x, xe, fx, dfx, putGroup)
                                      : acrossGroupsOf8<false, Dense>(l, n, lo, x, xe, fx, dfx, putGroup);
      fx += dfx * (x - xs);
      xs = x;
    }
#endif
    using V = V4;
    V f = positions(fx, dfx);
    const V step = _mm_set1_epi32(int32_t(4 * dfx)), first = _mm_set1_epi32(lo);
    const V below = _mm_set1_epi32(-1), above = _mm_set1_epi32(n - 1);
    for (; x + 4 <= xe; x += 4, f = _mm_add_epi32(f, step)) {
      const V index = _mm_sub_epi32(_mm_srai_epi32(f, 16), first);
      if (_mm_movemask_epi8(_mm_or_si128(_mm_cmplt_epi32(index, below), _mm_cmpgt_epi32(index, above)))) {
        const int64_t f0 = fx + dfx * (x - xs);
        for (int k = 0; k < 4; ++k) one(x + k, f0 + k * dfx);
        continue;
      }
      alignas(16) int32_t ix[4];
      _mm_store_si128(reinterpret_cast<V*>(ix), index);
      const V t0 = load2(l + ix[0]), t1 = load2(l + ix[1]), t2 = load2(l + ix[2]), t3 = load2(l + ix[3]);
      if (!Dense && allZero(_mm_or_si128(_mm_or_si128(t0, t1), _mm_or_si128(t2, t3)))) continue;
      const V pairs = weightPairs(f);
      putGroup(x, wordsOf(mixAcross(t0, lane<0>(pairs)), mixAcross(t1, lane<1>(pairs))),
               wordsOf(mixAcross(t2, lane<2>(pairs)), mixAcross(t3, lane<3>(pairs))));
    }
    fx += dfx * (x - xs);
  }
#endif
  for (; x < xe; ++x, fx += dfx) one(x, fx);
  return true;
}

// A picture scaled but not turned: the source row pair is mixed (and tinted) once into a line,
// then sampled across.
template <BlendMode Mode>
void runRowScaled(const Command& c, uint32_t* row, int y, int xs, int xe, bool tinted) {
  const SourceRows s = sourceRowsOf(c, y);
  if (!visibleSpan(c, s.iy, s.wy ? s.iy1 : s.iy, xs, xe)) return;
  sampleAcross(
      c, c.src + size_t(s.iy) * c.pitch, c.src + size_t(s.iy1) * c.pitch, s.wy, tinted, xs, xe,
      [&](int x, auto lo, auto hi) { putWords<Mode>(c, row, x, lo, hi); },
      [&](int x, uint32_t p) { row[x] = blendPixel(Mode, row[x], p); });
}

// Source rows sampled across the frame, kept while the frame rows of one draw go down a magnified
// picture: each frame row then only mixes two of them.
struct AcrossLines {
  int iy = -1, iy1 = -1, xs = 0, xe = 0;
  std::vector<uint32_t> top, bottom;
  // The visible span of the last source rows asked for (visibleSpan), which the frame rows between
  // the same two source rows share: the pair and span asked, and the span found (empty: none).
  struct Span {
    int iy = -1, iy1 = -1, xs = 0, xe = 0, foundXs = 0, foundXe = 0;
  } span;
  // A new draw: nothing sampled or found yet is its.
  void forget() {
    iy = iy1 = -1;
    span = {};
  }
#ifdef __AVX2__
  // For a picture magnified several times downwards, the top line's channels and the bottom one's
  // differences from them (times 2⁷), as 16-bit words by groups of eight pixels, made once for all
  // the frame rows between the two lines, and whether each group shows anything.
  struct Words {
    V8 topLo, topHi, differenceLo, differenceHi;
  };
  bool haveWords = false;
  std::vector<Words> words;
  std::vector<char> shows;
#endif
};

// visibleSpan, remembered for the next frame rows that sample the same source rows.
bool visibleSpan(const Command& c, int iy, int iy1, int& xs, int& xe, AcrossLines& lines) {
  AcrossLines::Span& s = lines.span;
  if (s.iy != iy || s.iy1 != iy1 || s.xs != xs || s.xe != xe) {
    s = {iy, iy1, xs, xe, xs, xe};
    if (!visibleSpan(c, iy, iy1, s.foundXs, s.foundXe)) s.foundXs = s.foundXe = 0;
  }
  xs = s.foundXs;
  xe = s.foundXe;
  return xs < xe;
}

// Fills `line` with source row iy (tinted first, if asked) sampled across [xs, xe) (transparent
// where nothing shows).
void sampleRowAcross(const Command& c, int iy, int xs, int xe, bool tinted, std::vector<uint32_t>& line) {
  line.resize(size_t(xe - xs));
  uint32_t* out = line.data() - xs;
  const uint32_t* r = c.src + size_t(iy) * c.pitch;
  // Every pixel is written, transparent or not (no clearing of the line first).
  const bool sampled = sampleAcross<true>(
      c, r, r, 0, tinted, xs, xe, [&](int x, auto lo, auto hi) { store(out + x, packWords(lo, hi)); },
      [&](int x, uint32_t p) { out[x] = p; });
  if (!sampled) std::fill(line.begin(), line.end(), 0u);
}

// The source rows s.iy and s.iy1 (tinted, if asked) sampled across [xs, xe) into lines, unless
// they are there already (going down, the bottom one often becomes the top one). The lines are
// one draw's: tinted or not, the same for all its rows.
void sampleRowsAcross(const Command& c, const SourceRows& s, int xs, int xe, bool tinted, AcrossLines& lines) {
  if (lines.xs == xs && lines.xe == xe && lines.iy == s.iy && lines.iy1 == s.iy1) return;
  if (lines.xs == xs && lines.xe == xe && lines.iy1 == s.iy) std::swap(lines.top, lines.bottom);
  else sampleRowAcross(c, s.iy, xs, xe, tinted, lines.top);
  sampleRowAcross(c, s.iy1, xs, xe, tinted, lines.bottom);
  lines.iy = s.iy;
  lines.iy1 = s.iy1;
  lines.xs = xs;
  lines.xe = xe;
#ifdef __AVX2__
  lines.haveWords = false;
#endif
}

#ifdef __AVX2__
// Magnified at least this many times downwards, the frame rows between two sampled lines are made
// from their words (see AcrossLines), which takes half the work of mixing the lines each time.
constexpr double kWordsMagnified = 3;

// The frame row mixing lines' words with weight wy: whole groups of eight from xs; returns where
// they end.
template <BlendMode Mode>
int runRowFromWords(const Command& c, uint32_t* row, int xs, int xe, uint32_t wy, AcrossLines& lines) {
  const int groups = (xe - xs) / 8;
  if (!lines.haveWords) {
    lines.words.resize(size_t(groups));
    lines.shows.resize(size_t(groups));
    for (int g = 0; g < groups; ++g) {
      const V8 a = load<V8>(lines.top.data() + 8 * g), b = load<V8>(lines.bottom.data() + 8 * g);
      AcrossLines::Words& q = lines.words[size_t(g)];
      q.topLo = loWords(a);
      q.topHi = hiWords(a);
      q.differenceLo = shiftUp7(sub16(loWords(b), q.topLo));
      q.differenceHi = shiftUp7(sub16(hiWords(b), q.topHi));
      lines.shows[size_t(g)] = !allZero(orBits(a, b));
    }
    lines.haveWords = true;
  }
  // top + (bottom − top)·wy, as mix16 works it out.
  const V8 w = splat16<V8>(int(wy));
  for (int g = 0; g < groups; ++g) {
    if (!lines.shows[size_t(g)]) continue;
    const AcrossLines::Words& q = lines.words[size_t(g)];
    putWords<Mode>(c, row, xs + 8 * g, add16(q.topLo, mulRound15(q.differenceLo, w)),
                   add16(q.topHi, mulRound15(q.differenceHi, w)));
  }
  return xs + 8 * groups;
}
#endif

// A picture magnified downwards: frame rows share their source rows, so the rows are tinted and
// sampled across once, and each frame row mixes the two it lies between and blends them.
template <BlendMode Mode>
void runRowMagnified(const Command& c, uint32_t* row, int y, int xs, int xe, bool tinted, AcrossLines& lines) {
  const SourceRows s = sourceRowsOf(c, y);
  if (!visibleSpan(c, s.iy, s.iy1, xs, xe, lines)) return;
  sampleRowsAcross(c, s, xs, xe, tinted, lines);
  const uint32_t* top = lines.top.data() - xs;
  const uint32_t* bottom = lines.bottom.data() - xs;
  int x = xs;
#ifdef __AVX2__
  if (std::abs(c.d) * kWordsMagnified <= 1) x = runRowFromWords<Mode>(c, row, xs, xe, s.wy, lines);
#endif
#ifdef __SSE2__
  x = groupLoops(x, [&](auto lanes, int x) {
    using V = typename decltype(lanes)::type;
    const V w = splat16<V>(int(s.wy));
    for (; x + int(sizeof(V) / 4) <= xe; x += int(sizeof(V) / 4)) {
      const V a = load<V>(top + x), b = load<V>(bottom + x);
      if (allZero(orBits(a, b))) continue;
      putWords<Mode>(c, row, x, mix16(loWords(a), loWords(b), w), mix16(hiWords(a), hiWords(b), w));
    }
    return x;
  });
#endif
  for (; x < xe; ++x) {
    const uint32_t p = s.wy ? lerpPixel(top[x], bottom[x], s.wy) : top[x];
    if (p) row[x] = blendPixel(Mode, row[x], p);
  }
}

// A turned picture's sampled group blended onto the row, or with Store written as it is.
template <BlendMode Mode, bool Store, class V>
inline void putTurned(uint32_t* row, int x, V lo, V hi) {
  if constexpr (Store) store(row + x, packWords(lo, hi));
  else store(row + x, blendWords<Mode>(load<V>(row + x), lo, hi));
}

#ifdef __AVX2__
// The last pixels of a row, fewer than eight: only the first `count` of the group are read and
// written, so a short picture's rows need no pixel-at-a-time tail.
template <BlendMode Mode, bool Store>
inline void putTurnedTail(uint32_t* row, int x, int count, V8 lo, V8 hi) {
  const V8 mask = _mm256_cmpgt_epi32(_mm256_set1_epi32(count), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
  int* p = reinterpret_cast<int*>(row + x);
  if constexpr (Store) _mm256_maskstore_epi32(p, mask, packWords(lo, hi));
  else _mm256_maskstore_epi32(p, mask, blendWords<Mode>(_mm256_maskload_epi32(p, mask), lo, hi));
}

// Eight pixels of a turned picture at a time, from frame pixel x (at 16.16 source position fx, fy)
// to the row's end, the last group masked. Returns where it stopped.
template <BlendMode Mode, bool Store>
int turnedGroupsOf8(const Command& c, uint32_t* row, int x, int xe, int64_t fx, int64_t fy, int64_t dfx, int64_t dfy,
                    bool tinted) {
  const V8 lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  V8 gx = _mm256_add_epi32(_mm256_set1_epi32(int32_t(fx)), _mm256_mullo_epi32(lanes, _mm256_set1_epi32(int32_t(dfx))));
  V8 gy = _mm256_add_epi32(_mm256_set1_epi32(int32_t(fy)), _mm256_mullo_epi32(lanes, _mm256_set1_epi32(int32_t(dfy))));
  // Positions wrap like the 32-bit lanes they are in; those used fit (the caller checked).
  const V8 stepX = _mm256_set1_epi32(int32_t(uint32_t(8 * dfx))), stepY = _mm256_set1_epi32(int32_t(uint32_t(8 * dfy)));
  const int maxX = c.sx1 - 1, maxY = c.sy1 - 1;
  const V8 x0 = _mm256_set1_epi32(c.sx0), x1 = _mm256_set1_epi32(maxX - 1);
  const V8 y0 = _mm256_set1_epi32(c.sy0), y1 = _mm256_set1_epi32(maxY - 1);
  const V8 pitch = _mm256_set1_epi32(c.pitch), low8 = _mm256_set1_epi32(0xFF), all = _mm256_set1_epi32(256);
  // A source of one texel across or down has no pair to clamp to: the narrower loops take it.
  if (c.sx1 - c.sx0 < 2 || c.sy1 - c.sy0 < 2) return x;
  const V8 factors = tintFactors<V8>(c);
  // In locals, which the stores to the row cannot change (the draw's fields could be, for all the
  // compiler knows, and would be loaded again after each).
  const uint32_t* const src = c.src;
  const int32_t below = c.pitch;
  // The texel pairs (ix, ix + 1) at four offsets, as the left texels and the right ones; each pair
  // is loaded straight into its half of a register.
  const auto pairs = [&](const int32_t* at, int32_t down, V4& left, V4& right) {
    const auto two = [&](int32_t i, int32_t j) {
      const __m128d low = _mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const V4*>(src + i + down)));
      return _mm_castpd_ps(_mm_loadh_pd(low, reinterpret_cast<const double*>(src + j + down)));
    };
    const __m128 a = two(at[0], at[1]), b = two(at[2], at[3]);
    left = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
    right = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
  };
  // Per-pixel weights (32-bit lanes, 0..255) over the channels of loWords and hiWords.
  const auto spread = [](V8 w, V8& lo, V8& hi) {
    const V8 twice = _mm256_or_si256(w, _mm256_slli_epi32(w, 16));
    lo = _mm256_unpacklo_epi32(twice, twice);
    hi = _mm256_unpackhi_epi32(twice, twice);
  };
  // Lanes past the row's end are sampled like the others (their texels are clamped into the source
  // rectangle, so every read is inside it) but not written.
  for (; x < xe; x += 8, gx = _mm256_add_epi32(gx, stepX), gy = _mm256_add_epi32(gy, stepY)) {
    const V8 ixv = _mm256_srai_epi32(gx, 16), iyv = _mm256_srai_epi32(gy, 16);
    // At the source rectangle's edges the texel pair is clamped as one pixel at a time would be:
    // before the first column the pair starts there with no weight across, past the last one it
    // ends there with all the weight on it (and likewise for rows).
    V8 wx = _mm256_and_si256(_mm256_srli_epi32(gx, 8), low8), wy = _mm256_and_si256(_mm256_srli_epi32(gy, 8), low8);
    wx = _mm256_blendv_epi8(_mm256_andnot_si256(_mm256_cmpgt_epi32(x0, ixv), wx), all, _mm256_cmpgt_epi32(ixv, x1));
    wy = _mm256_blendv_epi8(_mm256_andnot_si256(_mm256_cmpgt_epi32(y0, iyv), wy), all, _mm256_cmpgt_epi32(iyv, y1));
    const V8 ix = _mm256_min_epi32(_mm256_max_epi32(ixv, x0), x1), iy = _mm256_min_epi32(_mm256_max_epi32(iyv, y0), y1);
    alignas(32) int32_t offset[8];
    _mm256_store_si256(reinterpret_cast<V8*>(offset), _mm256_add_epi32(_mm256_mullo_epi32(iy, pitch), ix));
    V4 tl0, tr0, tl1, tr1, bl0, br0, bl1, br1;
    pairs(offset, 0, tl0, tr0);
    pairs(offset + 4, 0, tl1, tr1);
    pairs(offset, below, bl0, br0);
    pairs(offset + 4, below, bl1, br1);
    const V8 tl = _mm256_set_m128i(tl1, tl0), tr = _mm256_set_m128i(tr1, tr0);
    const V8 bl = _mm256_set_m128i(bl1, bl0), br = _mm256_set_m128i(br1, br0);
    const V8 any = _mm256_or_si256(_mm256_or_si256(tl, tr), _mm256_or_si256(bl, br));
    if (_mm256_testz_si256(any, any)) continue;
    V8 wxLo, wxHi, wyLo, wyHi;
    spread(wx, wxLo, wxHi);
    spread(wy, wyLo, wyHi);
    V8 lo = mix16(mix16(loWords(tl), loWords(tr), wxLo), mix16(loWords(bl), loWords(br), wxLo), wyLo);
    V8 hi = mix16(mix16(hiWords(tl), hiWords(tr), wxHi), mix16(hiWords(bl), hiWords(br), wxHi), wyHi);
    if (tinted) {
      lo = scale16(lo, factors);
      hi = scale16(hi, factors);
    }
    if (x + 8 <= xe) putTurned<Mode, Store>(row, x, lo, hi);
    else putTurnedTail<Mode, Store>(row, x, xe - x, lo, hi);
  }
  return std::min(x, xe);
}
#endif

// A turned picture: four texels for each pixel. With Store the samples are written as they are
// (into a picture of their own), not blended.
template <BlendMode Mode, bool Store = false>
void runRowTurned(const Command& c, uint32_t* row, int y, int xs, int xe, bool tinted) {
  const double py = y + 0.5;
  // Sample positions in 16.16 fixed point, half a pixel back so that weights are centred.
  const double ux = c.a * (xs + 0.5) + c.c * py + c.tx - 0.5;
  const double uy = c.b * (xs + 0.5) + c.d * py + c.ty - 0.5;
  int64_t fx = fixed16(ux), fy = fixed16(uy);
  const int64_t dfx = fixed16(c.a), dfy = fixed16(c.b);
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
    if (p) row[x] = Store ? p : blendPixel(Mode, row[x], p);
  };
  int x = xs;
#ifdef __SSE2__
  const int64_t steps = xe - 1 - xs;
  if (fitsLanes(fx, fx + dfx * steps) && fitsLanes(fy, fy + dfy * steps)) {
#ifdef __AVX2__
    x = turnedGroupsOf8<Mode, Store>(c, row, x, xe, fx, fy, dfx, dfy, tinted);
    if (x == xe) return;  // its last group was masked: nothing is left for the narrower loops
    fx += dfx * (x - xs);
    fy += dfy * (x - xs);
    xs = x;
#endif
    using V = V4;
    V gx = positions(fx, dfx), gy = positions(fy, dfy);
    const V stepX = _mm_set1_epi32(int32_t(4 * dfx)), stepY = _mm_set1_epi32(int32_t(4 * dfy));
    // Four texels inside the source rectangle: x in [sx0, maxX), y in [sy0, maxY).
    const V x0 = _mm_set1_epi32(c.sx0), x1 = _mm_set1_epi32(maxX - 1);
    const V y0 = _mm_set1_epi32(c.sy0), y1 = _mm_set1_epi32(maxY - 1);
    const V factors = tintFactors<V>(c);
    for (; x + 4 <= xe; x += 4, gx = _mm_add_epi32(gx, stepX), gy = _mm_add_epi32(gy, stepY)) {
      const V ixv = _mm_srai_epi32(gx, 16), iyv = _mm_srai_epi32(gy, 16);
      const V outside = _mm_or_si128(_mm_or_si128(_mm_cmplt_epi32(ixv, x0), _mm_cmpgt_epi32(ixv, x1)),
                                     _mm_or_si128(_mm_cmplt_epi32(iyv, y0), _mm_cmpgt_epi32(iyv, y1)));
      if (_mm_movemask_epi8(outside)) {
        const int64_t k0 = x - xs;
        for (int k = 0; k < 4; ++k) one(x + k, fx + (k0 + k) * dfx, fy + (k0 + k) * dfy);
        continue;
      }
      alignas(16) int32_t ix[4], iy[4];
      _mm_store_si128(reinterpret_cast<V*>(ix), ixv);
      _mm_store_si128(reinterpret_cast<V*>(iy), iyv);
      const uint32_t* p0 = c.src + size_t(iy[0]) * c.pitch + ix[0];
      const uint32_t* p1 = c.src + size_t(iy[1]) * c.pitch + ix[1];
      const uint32_t* p2 = c.src + size_t(iy[2]) * c.pitch + ix[2];
      const uint32_t* p3 = c.src + size_t(iy[3]) * c.pitch + ix[3];
      const V t0 = load2(p0), t1 = load2(p1), t2 = load2(p2), t3 = load2(p3);
      const V b0 = load2(p0 + c.pitch), b1 = load2(p1 + c.pitch), b2 = load2(p2 + c.pitch), b3 = load2(p3 + c.pitch);
      if (allZero(_mm_or_si128(_mm_or_si128(_mm_or_si128(t0, t1), _mm_or_si128(t2, t3)),
                               _mm_or_si128(_mm_or_si128(b0, b1), _mm_or_si128(b2, b3)))))
        continue;
      const V pairs = weightPairs(gx);
      const V p0w = lane<0>(pairs), p1w = lane<1>(pairs), p2w = lane<2>(pairs), p3w = lane<3>(pairs);
      V wlo, whi;
      spreadWeights(fractions(gy), wlo, whi);
      V lo = mix16(wordsOf(mixAcross(t0, p0w), mixAcross(t1, p1w)), wordsOf(mixAcross(b0, p0w), mixAcross(b1, p1w)), wlo);
      V hi = mix16(wordsOf(mixAcross(t2, p2w), mixAcross(t3, p3w)), wordsOf(mixAcross(b2, p2w), mixAcross(b3, p3w)), whi);
      if (tinted) {
        lo = scale16(lo, factors);
        hi = scale16(hi, factors);
      }
      putTurned<Mode, Store>(row, x, lo, hi);
    }
    fx += dfx * (x - xs);
    fy += dfy * (x - xs);
  }
#endif
  for (; x < xe; ++x, fx += dfx, fy += dfy) one(x, fx, fy);
}

template <BlendMode Mode>
void runRow(const Command& c, uint32_t* row, int y, int xs, int xe, AcrossLines& lines) {
  if (!c.src) return runRowSolid<Mode>(c.solid, row, xs, xe);
  const bool tinted = !(c.fa == 256 && c.fr == 256 && c.fg == 256 && c.fb == 256);
  if (!c.bilinear) return runRowAligned<Mode>(c, row, y, xs, xe, tinted);
  // Magnified at least 1.5 times downwards, each sampled row serves a frame row and a half or more.
  if (c.straight && std::abs(c.d) <= 1 / 1.5) return runRowMagnified<Mode>(c, row, y, xs, xe, tinted, lines);
  if (c.straight) return runRowScaled<Mode>(c, row, y, xs, xe, tinted);
  runRowTurned<Mode>(c, row, y, xs, xe, tinted);
}

}  // namespace

namespace {

// The pixels of row y of a turned draw whose centre falls inside its source rectangle.
bool turnedSpan(const Command& c, int y, int& xs, int& xe) {
  const double py = y + 0.5;
  int ax, ae, bx, be;
  spanOf(c.a, c.c * py + c.tx, c.fx0, c.fx1, ax, ae);
  spanOf(c.b, c.d * py + c.ty, c.fy0, c.fy1, bx, be);
  xs = std::max({c.x0, ax, bx});
  xe = std::min({c.x1, ae, be});
  return xs < xe;
}

}  // namespace

uint64_t runCommand(const CpuPainter::Command& c, Bitmap& frame, int rowStart, int rowEnd) {
  const int y0 = std::max(c.y0, rowStart), y1 = std::min(c.y1, rowEnd);
  uint64_t covered = 0;
  uint32_t* const pixels = frame.pixels();
  const size_t pitch = size_t(frame.pitchPixels());
  if (!c.src && c.straight) {
    // A solid box: the same span on every row (the grid's thin lines are thousands of these),
    // with a part of its colour on the edges it covers in part.
    const bool parts = c.hasParts();
    const auto rows = [&](auto mode) {
      constexpr BlendMode Mode = decltype(mode)::value;
      for (int y = y0; y < y1; ++y) {
        uint32_t* row = pixels + size_t(y) * pitch;
        int xs = c.x0, xe = c.x1;
        uint32_t colour = c.solid;
        if (parts) {
          const uint32_t part = rowPart(c, y);
          colour = partOf(c.solid, part);
          if (xs == c.partCol0) {
            row[xs] = blendPixel(Mode, row[xs], partOf(c.solid, pixelPart(c, part, xs)));
            ++xs;
          }
          if (xe - 1 == c.partCol1 && xe > xs) {
            --xe;
            row[xe] = blendPixel(Mode, row[xe], partOf(c.solid, pixelPart(c, part, xe)));
          }
        }
        if (xe - xs < 4) {
          for (int x = xs; x < xe; ++x) row[x] = blendPixel(Mode, row[x], colour);
        } else {
          runRowSolid<Mode>(colour, row, xs, xe);
        }
      }
    };
    switch (c.blend) {
      case BlendMode::normal: rows(std::integral_constant<BlendMode, BlendMode::normal>()); break;
      case BlendMode::add: rows(std::integral_constant<BlendMode, BlendMode::add>()); break;
      case BlendMode::multiply: rows(std::integral_constant<BlendMode, BlendMode::multiply>()); break;
      case BlendMode::screen: rows(std::integral_constant<BlendMode, BlendMode::screen>()); break;
    }
    return y0 < y1 && c.x0 < c.x1 ? uint64_t(y1 - y0) * uint64_t(c.x1 - c.x0) : 0;
  }
  thread_local AcrossLines lines;
  lines.forget();
  for (int y = y0; y < y1; ++y) {
    int xs = c.x0, xe = c.x1;
    if (!c.straight && !turnedSpan(c, y, xs, xe)) continue;
    covered += uint64_t(xe - xs);
    uint32_t* row = pixels + size_t(y) * pitch;
    switch (c.blend) {
      case BlendMode::normal: runRow<BlendMode::normal>(c, row, y, xs, xe, lines); break;
      case BlendMode::add: runRow<BlendMode::add>(c, row, y, xs, xe, lines); break;
      case BlendMode::multiply: runRow<BlendMode::multiply>(c, row, y, xs, xe, lines); break;
      case BlendMode::screen: runRow<BlendMode::screen>(c, row, y, xs, xe, lines); break;
    }
  }
  return covered;
}

void resampleTurned(const CpuPainter::Command& c, uint32_t* out, int pitch) {
  for (int y = c.y0; y < c.y1; ++y) {
    int xs, xe;
    if (turnedSpan(c, y, xs, xe)) runRowTurned<BlendMode::normal, true>(c, out + size_t(y) * pitch, y, xs, xe, false);
  }
}

void resample(const CpuPainter::Command& c, bool tinted, uint32_t* out, int32_t* rowSpans) {
  const int w = c.x1 - c.x0;
  // Sampled in the order the draw itself would be: magnified downwards, across first.
  const bool magnified = std::abs(c.d) <= 1 / 1.5;
  AcrossLines lines;
  for (int y = c.y0; y < c.y1; ++y) {
    uint32_t* line = out + size_t(y - c.y0) * w;
    uint32_t* o = line - c.x0;
    const SourceRows s = sourceRowsOf(c, y);
    if (magnified) {
      int xs = c.x0, xe = c.x1;
      if (visibleSpan(c, s.iy, s.iy1, xs, xe, lines)) {
        sampleRowsAcross(c, s, xs, xe, tinted, lines);
        mixRows(c, lines.top.data(), lines.bottom.data(), s.wy, false, o + xs, xe - xs);
      }
    } else {
      sampleAcross(
          c, c.src + size_t(s.iy) * c.pitch, c.src + size_t(s.iy1) * c.pitch, s.wy, tinted, c.x0, c.x1,
          [&](int x, auto lo, auto hi) { store(o + x, packWords(lo, hi)); }, [&](int x, uint32_t p) { o[x] = p; });
    }
    int first = 0, end = w;
    while (first < end && !line[first]) ++first;
    while (end > first && !line[end - 1]) --end;
    rowSpans[2 * (y - c.y0)] = first < end ? first : 0;
    rowSpans[2 * (y - c.y0) + 1] = first < end ? end : 0;
  }
}

}  // namespace kx::KX_ROWS_NAMESPACE(KX_ROWS_LEVEL)
