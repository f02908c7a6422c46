// Many small draws that come back unchanged, one after another, frame after frame (the well's grid
// is sixteen hundred thin lines; a menu window is dozens of pieces, its shadow and its texts) cost
// more in their setting up and their overlaps than their pixels are worth. Such a run is painted
// once into a transparent picture of its own, and from then on the frame gets that one picture
// instead. Blending premultiplied pixels over one another is associative, so the frame comes out
// the same but for rounding where the run's draws overlap or are scaled (a level or so).
#include <algorithm>
#include <atomic>
#include <cmath>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "engine/painter_cpu_picture.h"

namespace kx {

namespace {

using Command = CpuPainter::Command;

// What a draw leaves on the frame: two draws with the same hash are taken for the same.
uint64_t drawHash(const Command& c) {
  uint64_t h = kHashStart;
  for (double v : {c.a, c.b, c.c, c.d, c.tx, c.ty, c.fx0, c.fy0, c.fx1, c.fy1}) h = hashMix(h, bitsOf(v));
  h = hashMix(h, reinterpret_cast<uintptr_t>(c.bitmap));
  h = hashMix(h, reinterpret_cast<uintptr_t>(c.src));
  h = hashMix(h, c.version);
  h = hashMix(h, c.resampled);
  h = hashMix(h, uint64_t(uint32_t(c.x0)) | uint64_t(uint32_t(c.y0)) << 32);
  h = hashMix(h, uint64_t(uint32_t(c.x1)) | uint64_t(uint32_t(c.y1)) << 32);
  h = hashMix(h, uint64_t(c.fa) | uint64_t(c.fr) << 16 | uint64_t(c.fg) << 32 | uint64_t(c.fb) << 48);
  return hashMix(h, c.solid ^ uint64_t(c.blend) << 32 ^ uint64_t(c.bilinear) << 40 ^ uint64_t(c.copy) << 41);
}

// A draw that can go into a run: blended normally, not turned (a solid box, or a picture texel for
// texel or scaled), and not opaque (an opaque draw is copied and spares the clearing below it; it
// stays as it is).
bool joinsRuns(const Command& c) { return c.blend == BlendMode::normal && c.straight && !c.opaque; }

// A premultiplied texel tinted as the row kernels tint it.
uint32_t tinted(const Command& c, uint32_t p) { return scalePixel(p, c.fa, c.fr, c.fg, c.fb); }

// s over d, both premultiplied, alpha kept: s + d × (255 − alpha of s) / 255 on every channel.
uint32_t over(uint32_t d, uint32_t s) {
  const uint32_t inverse = 255 - (s >> 24);
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const uint32_t t = ((d >> shift) & 0xFF) * inverse + 128;
    out |= std::min<uint32_t>(255, ((s >> shift) & 0xFF) + ((t + (t >> 8)) >> 8)) << shift;
  }
  return out;
}

// over() for the pixels s[0, n) and d[0, n), four at a time where it can.
void overRow(uint32_t* d, const uint32_t* s, int n) {
  int x = 0;
#ifdef __SSE2__
  const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(255), half = _mm_set1_epi16(128);
  const auto part = [&](__m128i dd, __m128i ss) {  // two pixels as 16-bit channels
    const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(ss, 0xFF), 0xFF);
    const __m128i t = _mm_add_epi16(_mm_mullo_epi16(dd, _mm_sub_epi16(full, alpha)), half);
    return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
  };
  for (; x + 4 <= n; x += 4) {
    const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + x));
    const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x));
    const __m128i below = _mm_packus_epi16(part(_mm_unpacklo_epi8(dv, zero), _mm_unpacklo_epi8(sv, zero)),
                                           part(_mm_unpackhi_epi8(dv, zero), _mm_unpackhi_epi8(sv, zero)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), _mm_adds_epu8(below, sv));
  }
#endif
  for (; x < n; ++x) d[x] = over(d[x], s[x]);
}

// tinted() for the texels p[0, n), into out.
void tintRow(const Command& c, const uint32_t* p, uint32_t* out, int n) {
  int x = 0;
#ifdef __SSE2__
  const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(128);
  const __m128i factors = _mm_set_epi16(short(c.fa), short(c.fr), short(c.fg), short(c.fb), short(c.fa),
                                        short(c.fr), short(c.fg), short(c.fb));
  const auto part = [&](__m128i v) { return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(v, factors), half), 8); };
  for (; x + 4 <= n; x += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + x));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                     _mm_packus_epi16(part(_mm_unpacklo_epi8(v, zero)), part(_mm_unpackhi_epi8(v, zero))));
  }
#endif
  for (; x < n; ++x) out[x] = tinted(c, p[x]);
}

}  // namespace

// The draws [first, end) of this frame painted into a picture that covers their boxes.
CpuPainter::Flattened* CpuPainter::flatten(size_t first, size_t end, uint64_t key) {
  Rect box = {commands_[first].x0, commands_[first].y0, commands_[first].x1, commands_[first].y1};
  for (size_t i = first; i < end; ++i) {
    const Command& c = commands_[i];
    box = {std::min(box.x0, c.x0), std::min(box.y0, c.y0), std::max(box.x1, c.x1), std::max(box.y1, c.y1)};
  }
  auto f = std::make_unique<Flattened>();
  f->key = key;
  f->x0 = box.x0;
  f->y0 = box.y0;
  f->w = box.x1 - box.x0;
  f->h = box.y1 - box.y0;
  const size_t bytes = size_t(f->w) * f->h * 4 + size_t(f->h) * 8;
  if (flattenedBytes_ + bytes > kFlattenedBudget) return nullptr;
  f->pixels.assign(size_t(f->w) * f->h, 0);
  f->rowSpans.assign(size_t(f->h) * 2, 0);
  // Each member's colours row by row: a solid box's one colour, a picture's texels straight
  // across, tinted, or a scaled picture resampled and tinted first by the row kernels (as they
  // would draw it).
  std::vector<uint32_t> sampled, colours;
  std::vector<int32_t> sampledSpans;
  for (size_t i = first; i < end; ++i) {
    const Command& c = commands_[i];
    const int w = c.x1 - c.x0, h = c.y1 - c.y0;
    f->memberPixels += uint64_t(w) * uint64_t(h);
    if (c.src && c.bilinear) {
      sampled.assign(size_t(w) * h, 0);
      sampledSpans.resize(size_t(h) * 2);
      kernels_->resample(c, true, sampled.data(), sampledSpans.data());
    }
    colours.resize(size_t(w));
    if (!c.src) std::fill(colours.begin(), colours.end(), c.solid);
    for (int y = c.y0; y < c.y1; ++y) {
      uint32_t* row = f->pixels.data() + size_t(y - f->y0) * f->w + (c.x0 - f->x0);
      const uint32_t* line = colours.data();
      if (!c.src && c.hasParts()) {
        const uint32_t part = rowPart(c, y);
        for (int x = c.x0; x < c.x1; ++x) colours[size_t(x - c.x0)] = partOf(c.solid, pixelPart(c, part, x));
      } else if (c.src && c.bilinear) {
        line = sampled.data() + size_t(y - c.y0) * w;
      } else if (c.src) {
        // Texel for texel, the picture's column of pixel x is x plus a whole number.
        const double py = y + 0.5;
        const int sy = std::clamp(int(std::floor(c.b * (c.x0 + 0.5) + c.d * py + c.ty)), c.sy0, c.sy1 - 1);
        const int sx = int(std::floor(c.a * (c.x0 + 0.5) + c.c * py + c.tx));
        const uint32_t* texels = c.src + size_t(sy) * c.pitch;
        if (sx >= c.sx0 && sx + w <= c.sx1) {
          tintRow(c, texels + sx, colours.data(), w);
        } else {
          for (int i = 0; i < w; ++i) colours[size_t(i)] = tinted(c, texels[std::clamp(sx + i, c.sx0, c.sx1 - 1)]);
        }
      }
      overRow(row, line, w);
    }
  }
  findVisibleRuns(f->pixels.data(), f->w, f->h, f->runs, f->rowSpans.data());
  if (flattenedBytes_ + f->bytes() > kFlattenedBudget) return nullptr;
  static std::atomic<uint64_t> lastId{0};
  f->id = ++lastId;
  flattenedBytes_ += f->bytes();
  flattened_.push_back(std::move(f));
  return flattened_.back().get();
}

// Runs of still draws (each drawn alike in the last frame, in the same order) of kMinStillRun or
// more become one draw of their flattened picture; a run is flattened the second frame in a row it
// is seen, so that runs whose ends move each frame are never painted twice over.
void CpuPainter::flattenStillRuns() {
  const size_t n = commands_.size();
  drawHashes_.resize(n);
  for (size_t i = 0; i < n; ++i) drawHashes_[i] = drawHash(commands_[i]);
  // A draw is still when the last frame drew it alike at about the same place in its list: the two
  // lists are walked side by side, each draw looked for a little way ahead of the last one found
  // (draws added or gone in between leave the rest in step), and a little way around where it
  // would be had the draws since then only changed (the title's dozens of turning bricks).
  constexpr size_t kLookAhead = 32, kLookBack = 8;
  stillDraws_.assign(n, 0);
  const size_t m = lastDrawHashes_.size();
  const auto findIn = [&](uint64_t h, size_t from, size_t until) {
    for (size_t k = from; k < std::min(m, until); ++k)
      if (lastDrawHashes_[k] == h) return k;
    return m;
  };
  for (size_t i = 0, j = 0, changed = 0; i < n; ++i) {
    const uint64_t h = drawHashes_[i];
    size_t k = findIn(h, j, j + kLookAhead);
    if (k == m && changed >= kLookBack) k = findIn(h, j + changed - kLookBack, j + changed + kLookAhead);
    if (k == m) {
      ++changed;
      continue;
    }
    stillDraws_[i] = joinsRuns(commands_[i]);
    j = k + 1;
    changed = 0;
  }
  const auto still = [&](size_t i) { return stillDraws_[i] != 0; };
  runKeys_.clear();
  flattenedCoverDelta_ = 0;
  // The new list of draws is made only once a run is flattened: commands_[kept, i) are still to go
  // into it.
  bool any = false;
  size_t kept = 0;
  for (size_t i = 0; i < n;) {
    size_t end = i;
    uint64_t key = kHashStart;
    while (end < n && still(end)) key = hashMix(key, drawHashes_[end++]);
    if (end - i < kMinStillRun) {
      i = std::max(end, i + 1);
      continue;
    }
    runKeys_.push_back(key);
    auto known = std::find_if(flattened_.begin(), flattened_.end(), [&](const auto& f) { return f->key == key; });
    Flattened* f = known != flattened_.end() ? known->get() : nullptr;
    if (!f && std::binary_search(lastRunKeys_.begin(), lastRunKeys_.end(), key)) f = flatten(i, end, key);
    if (f) {
      if (!any) unflattened_.clear();
      any = true;
      unflattened_.insert(unflattened_.end(), commands_.begin() + std::ptrdiff_t(kept),
                          commands_.begin() + std::ptrdiff_t(i));
      f->lastUsed = frameNo_;
      Command c;
      c.x0 = f->x0;
      c.y0 = f->y0;
      c.x1 = f->x0 + f->w;
      c.y1 = f->y0 + f->h;
      drawFrom(c, f->pixels.data(), f->rowSpans.data(), f->w, f->h, 1, c.x0, c.y0);
      c.runAt = f->runs.at.data();
      c.runPairs = f->runs.pairs.data();
      c.resampled = f->id;
      c.straight = true;
      unflattened_.push_back(c);
      flattenedCoverDelta_ += int64_t(f->memberPixels) - int64_t(f->w) * f->h;
      kept = end;
    }
    i = end;
  }
  // What this frame drew, for the next one to compare with.
  lastDrawHashes_.swap(drawHashes_);
  lastRunKeys_.swap(runKeys_);
  std::sort(lastRunKeys_.begin(), lastRunKeys_.end());
  // Pictures of runs this frame did not draw go.
  std::erase_if(flattened_, [&](const auto& f) {
    if (f->lastUsed == frameNo_) return false;
    flattenedBytes_ -= f->bytes();
    return true;
  });
  if (!any) return;
  unflattened_.insert(unflattened_.end(), commands_.begin() + std::ptrdiff_t(kept), commands_.end());
  commands_.swap(unflattened_);
}

}  // namespace kx
