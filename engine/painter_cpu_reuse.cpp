// Work the CPU painter saves by reusing: straight draws that come back unchanged are resampled
// once and then copied texel for texel; turned lights magnified several times are sampled at a
// fraction of their pixels first.
#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/painter_cpu_picture.h"

namespace kx {

// Resampled draws unused in the last frame are dropped, and with them the candidates. Their pixels
// are kept for the next ones (a scrolling layer's tiles are resampled anew each frame): a large
// block given back to the system and taken again costs a page fault on each of its pages.
void CpuPainter::dropStaleResampled() {
  resampledBytes_ = 0;
  // Spares nobody took in the last frame go back to the system.
  std::erase_if(spares_, [&](const Spare& spare) {
    if (spare.kept + 1 >= frameNo_) return false;
    spareBytes_ -= spare.pixels.capacity() * 4;
    return true;
  });
  std::erase_if(resampledPictures_, [&](const std::weak_ptr<Picture>& weak) {
    const std::shared_ptr<Picture> picture = weak.lock();
    if (!picture) return true;
    std::erase_if(picture->resampled, [&](Resampled& r) {
      if (r.lastUsed + 1 >= frameNo_) return false;
      keepSpare(std::move(r.pixels));
      return true;
    });
    for (const Resampled& r : picture->resampled) resampledBytes_ += r.bytes();
    return picture->resampled.empty();
  });
}

void findRowSpans(const uint32_t* pixels, int w, int h, int32_t* rowSpans) {
  for (int y = 0; y < h; ++y) {
    const uint32_t* row = pixels + size_t(y) * w;
    int first = 0, end = w;
    while (first < end && !row[first]) ++first;
    while (end > first && !row[end - 1]) --end;
    rowSpans[2 * y] = first < end ? first : 0;
    rowSpans[2 * y + 1] = first < end ? end : 0;
  }
}

void findVisibleRuns(const uint32_t* pixels, int w, int h, VisibleRuns& runs, int32_t* rowSpans) {
  runs.at.assign(size_t(h) + 1, 0);
  runs.pairs.clear();
  for (int y = 0; y < h; ++y) {
    const uint32_t* row = pixels + size_t(y) * w;
    const size_t from = runs.pairs.size();
    runs.at[size_t(y)] = int32_t(from / 2);
    for (int x = 0; x < w;) {
      while (x < w && !row[x]) ++x;
      if (x == w) break;
      const int first = x;
      int end = x;  // past the last visible texel so far
      for (; x < w && x - end < VisibleRuns::kMinGap; ++x)
        if (row[x]) end = x + 1;
      runs.pairs.insert(runs.pairs.end(), {first, end});
      x = end;
    }
    const bool any = runs.pairs.size() > from;
    rowSpans[2 * y] = any ? runs.pairs[from] : 0;
    rowSpans[2 * y + 1] = any ? runs.pairs.back() : 0;
  }
  runs.at[size_t(h)] = int32_t(runs.pairs.size() / 2);
}

namespace {

// The draw moved into a picture of its own that starts at c's pixel (x0, y0) and whose pixels are
// k of the frame's wide: at its pixel (i, j) it samples what c samples at the frame's point
// (x0 + (i + ½) k, y0 + (j + ½) k).
CpuPainter::Command scaledToBox(const CpuPainter::Command& c, int k, int w, int h) {
  CpuPainter::Command t = c;
  t.a = c.a * k;
  t.b = c.b * k;
  t.c = c.c * k;
  t.d = c.d * k;
  t.tx = c.tx + c.a * c.x0 + c.c * c.y0;
  t.ty = c.ty + c.b * c.x0 + c.d * c.y0;
  t.x0 = t.y0 = 0;
  t.x1 = w;
  t.y1 = h;
  return t;
}

}  // namespace

void drawFrom(CpuPainter::Command& c, const uint32_t* pixels, const int32_t* rowSpans, int w, int h, int k, int x0,
              int y0) {
  c.src = pixels;
  c.pitch = w;
  c.rowSpans = rowSpans;
  c.a = c.d = 1.0 / k;
  c.b = c.c = 0;
  c.tx = -x0 / double(k);
  c.ty = -y0 / double(k);
  c.setSource(0, 0, w, h);
}

void CpuPainter::keepSpare(std::vector<uint32_t>&& pixels) {
  const size_t bytes = pixels.capacity() * 4;
  if (bytes == 0 || spareBytes_ + bytes > kResampledBudget / 2) return;
  spareBytes_ += bytes;
  spares_.push_back({std::move(pixels), frameNo_});
}

std::vector<uint32_t> CpuPainter::takeSpare(size_t pixels) {
  // The smallest that is large enough.
  auto best = spares_.end();
  for (auto it = spares_.begin(); it != spares_.end(); ++it)
    if (it->pixels.capacity() >= pixels && (best == spares_.end() || it->pixels.capacity() < best->pixels.capacity()))
      best = it;
  if (best == spares_.end()) return {};
  std::vector<uint32_t> taken = std::move(best->pixels);
  spares_.erase(best);
  spareBytes_ -= taken.capacity() * 4;
  return taken;
}

namespace {

// Whether the resampled picture r holds the samples of straight draw q, and where: at q's scale and
// fraction of a pixel, over a source rectangle that holds q's. Only q's clamping at the edges of its
// own rectangle could then differ; so where q's edge is not r's, its pixels must sample no texel
// beyond it. (x0, y0) is the frame pixel where r's pixels start, in q's placement.
bool servesStraight(const Resampled& r, const CpuPainter::Command& q, int& x0, int& y0) {
  constexpr double kSame = Resampled::kSame;
  if (r.b != 0 || r.c != 0 || std::abs(r.a - q.a) * r.w >= kSame || std::abs(r.d - q.d) * r.h >= kSame) return false;
  // Rectangles cut by arithmetic may miss their edges in the last bits.
  constexpr double kEdge = 1e-9;
  if (q.fx0 < r.fx0 - kEdge || q.fx1 > r.fx1 + kEdge || q.fy0 < r.fy0 - kEdge || q.fy1 > r.fy1 + kEdge) return false;
  int xs, xe, ys, ye;
  spanOf(q.a, q.tx, r.fx0, r.fx1, xs, xe);
  spanOf(q.d, q.ty, r.fy0, r.fy1, ys, ye);
  x0 = xs + r.ox;
  y0 = ys + r.oy;
  if (q.x0 < x0 || q.x1 > x0 + r.w || q.y0 < y0 || q.y1 > y0 + r.h) return false;
  if (std::abs(q.tx + q.a * x0 - r.phaseX) >= kSame || std::abs(q.ty + q.d * y0 - r.phaseY) >= kSame) return false;
  // The texels the outermost pixels sample (with a margin for the kernels' fixed point), against
  // the first and last texel of each rectangle.
  const auto sameEdges = [](double k, double t, int p0, int p1, double rLo, double rHi, double qLo, double qHi) {
    const double u0 = t + k * (p0 + 0.5) - 0.5, u1 = t + k * (p1 - 0.5) - 0.5;
    const double lo = std::min(u0, u1) - 1.0 / 64, hi = std::max(u0, u1) + 1.0 / 64;
    const int qFirst = int(std::floor(qLo)), qLast = std::max(qFirst + 1, int(std::ceil(qHi))) - 1;
    const int rFirst = int(std::floor(rLo)), rLast = std::max(rFirst + 1, int(std::ceil(rHi))) - 1;
    return (qFirst == rFirst || std::floor(lo) >= qFirst) && (qLast == rLast || std::floor(hi) + 1 <= qLast);
  };
  return sameEdges(q.a, q.tx, q.x0, q.x1, r.fx0, r.fx1, q.fx0, q.fx1) &&
         sameEdges(q.d, q.ty, q.y0, q.y1, r.fy0, r.fy1, q.fy0, q.fy1);
}

}  // namespace

// The draw made to take its pixels from r, which starts at the frame's pixel (x0, y0).
void CpuPainter::drawResampled(Command& c, const Resampled& r, int x0, int y0) {
  const bool untinted = c.fa == 256 && c.fr == 256 && c.fg == 256 && c.fb == 256;
  drawFrom(c, r.pixels.data(), r.rowSpans.data(), r.w, r.h, 1, x0, y0);
  c.resampled = r.id;
  c.bilinear = false;
  // A turned picture leaves the corners of its box transparent: it is no longer opaque there.
  if (!c.straight) c.opaque = false;
  c.straight = true;
  c.copy = c.opaque && untinted;
}

// Gives r its pixels: sampled at the frame's pixels by draw c, r starting at (x0, y0). False when
// the budget has no room for them.
bool CpuPainter::resample(Resampled& r, const Command& c, int x0, int y0) {
  const size_t bytes = size_t(r.w) * r.h * 4 + size_t(r.h) * 8;
  if (resampledBytes_ + bytes > kResampledBudget) return false;
  const size_t n = size_t(r.w) * r.h;
  r.pixels = takeSpare(n);
  // With room to grow: the cut tiles of a scrolling layer grow by a column or a row a frame, and
  // the pixels of the last frame's must still hold them.
  if (r.pixels.capacity() < n) r.pixels.reserve(n + n / 4);
  r.pixels.assign(n, 0);
  r.rowSpans.assign(size_t(r.h) * 2, 0);
  if (c.straight) {
    Command t = c;
    t.setSource(r.fx0, r.fy0, r.fx1, r.fy1);
    t.x0 = x0;
    t.y0 = y0;
    t.x1 = x0 + r.w;
    t.y1 = y0 + r.h;
    kernels_->resample(t, false, r.pixels.data(), r.rowSpans.data());
  } else {
    kernels_->resampleTurned(scaledToBox(c, 1, r.w, r.h), r.pixels.data(), r.w);
    findRowSpans(r.pixels.data(), r.w, r.h, r.rowSpans.data());
  }
  resampledBytes_ += bytes;
  static std::atomic<uint64_t> lastId{0};
  r.id = ++lastId;
  return true;
}

// A bilinear draw of a picture drawn the same way before is drawn texel for texel from its
// resampled pixels (made the first time, while the budget allows). A turned draw must come back
// whole in the next frame. A straight draw's resampled pixels are its whole picture, also where the
// frame's edge or a source rectangle cuts the draw off, and serve every draw of the picture that
// they hold: the tiles of a tiled layer, whole or cut, share one resampling. Unless one made before
// serves it, a straight draw waits for the end of the frame, when the frame's draws are all known
// (see serveUnserved); returns true then.
bool CpuPainter::useResampled(Command& c, const std::shared_ptr<Picture>& picture) {
  const int w = c.x1 - c.x0, h = c.y1 - c.y0;
  if (int64_t(w) * h < kMinResampledPixels) return false;
  // Magnified both ways, a straight draw samples each source row once for several frame rows and
  // costs not much more than its copy would: a large one's pixels are better spent on others.
  if (c.straight && std::abs(c.a) <= 1 / 1.5 && std::abs(c.d) <= 1 / 1.5 && int64_t(w) * h * 8 > int64_t(w_) * h_)
    return false;
  if (picture->resampled.empty()) resampledPictures_.push_back(picture);
  if (!c.straight) {
    const double px = c.tx + c.a * c.x0 + c.c * c.y0, py = c.ty + c.b * c.x0 + c.d * c.y0;
    auto it = std::find_if(picture->resampled.begin(), picture->resampled.end(),
                           [&](const Resampled& r) { return r.matches(c, px, py); });
    if (it == picture->resampled.end()) {
      picture->resampled.push_back({c.fx0, c.fy0, c.fx1, c.fy1, c.a, c.b, c.c, c.d, px, py, w, h, 0, 0, frameNo_});
      return false;
    }
    it->lastUsed = frameNo_;
    if (it->pixels.empty() && !resample(*it, c, c.x0, c.y0)) return false;
    drawResampled(c, *it, c.x0, c.y0);
    return false;
  }
  bool seen = false;
  for (Resampled& e : picture->resampled) {
    int x0, y0;
    if (!servesStraight(e, c, x0, y0)) continue;
    if (!e.pixels.empty()) {
      e.lastUsed = frameNo_;
      drawResampled(c, e, x0, y0);
      return false;
    }
    e.sight(frameNo_, int64_t(w) * h);
    seen = true;
  }
  if (!seen) {
    // A candidate: the whole picture, unless that is larger than the frame; then only the draw's
    // own pixels.
    int xs, xe, ys, ye;
    spanOf(c.a, c.tx, c.fx0, c.fx1, xs, xe);
    spanOf(c.d, c.ty, c.fy0, c.fy1, ys, ye);
    Rect box{c.x0, c.y0, c.x1, c.y1};
    if ((int64_t(xe) - xs) * (int64_t(ye) - ys) <= int64_t(w_) * h_) box = {xs, ys, xe, ye};
    picture->resampled.push_back({c.fx0, c.fy0, c.fx1, c.fy1, c.a, 0, 0, c.d, c.tx + c.a * box.x0,
                                  c.ty + c.d * box.y0, box.x1 - box.x0, box.y1 - box.y0, box.x0 - xs, box.y0 - ys,
                                  frameNo_, int64_t(w) * h});
  }
  return true;
}

// The frame's straight draws that waited: each is drawn from the largest resampled picture that
// holds it and is wanted (see Resampled::wanted), resampled now if it is not yet.
void CpuPainter::serveUnserved() {
  for (auto& [i, picture] : unserved_) {
    Command& c = commands_[i];
    Resampled* best = nullptr;
    int x0 = 0, y0 = 0;
    for (Resampled& e : picture->resampled) {
      int ex, ey;
      if ((e.pixels.empty() && !e.wanted(frameNo_)) || !servesStraight(e, c, ex, ey)) continue;
      if (best && int64_t(e.w) * e.h <= int64_t(best->w) * best->h) continue;
      best = &e;
      x0 = ex;
      y0 = ey;
    }
    if (!best || (best->pixels.empty() && !resample(*best, c, x0, y0))) continue;
    best->lastUsed = frameNo_;
    drawResampled(c, *best, x0, y0);
  }
  unserved_.clear();
}

// A turned light (added or screened) magnified several times, such as a glow that fades out before
// the edges of its picture, is sampled first at every k-th frame pixel, where it is still magnified
// one and a half times or more, into a small picture of its own, and that is then magnified k times
// onto the frame: both steps bilinear, so the smooth light comes out the same at a fraction of the
// turned sampling. Returns false when nothing shows.
bool CpuPainter::turnedGlowInTwo(Command& c) {
  const double step = std::max(std::hypot(c.a, c.b), std::hypot(c.c, c.d));  // texels per frame pixel
  if (step <= 0 || step * kGlowMagnified > 1) return true;
  // Only a light that fades out before the edges of its picture: a picture cut off at its edges
  // would come out with softened edges.
  const auto texel = [&](int x, int y) { return c.src[size_t(y) * c.pitch + x]; };
  for (int x = c.sx0; x < c.sx1; ++x)
    if (texel(x, c.sy0) || texel(x, c.sy1 - 1)) return true;
  for (int y = c.sy0; y < c.sy1; ++y)
    if (texel(c.sx0, y) || texel(c.sx1 - 1, y)) return true;
  const int k = std::clamp(int(1 / (1.5 * step)), 2, 8);
  const int w = (c.x1 - c.x0 + k - 1) / k + 1, h = (c.y1 - c.y0 + k - 1) / k + 1;
  if (glowsUsed_ == glows_.size()) glows_.emplace_back();
  Glow& g = glows_[glowsUsed_++];
  g.pixels.assign(size_t(w) * h, 0);
  g.rowSpans.assign(size_t(h) * 2, 0);
  const Command t = scaledToBox(c, k, w, h);
  kernels_->resampleTurned(t, g.pixels.data(), w);
  findRowSpans(g.pixels.data(), w, h, g.rowSpans.data());
  bool any = false;
  for (int y = 0; y < h && !any; ++y) any = g.rowSpans[2 * size_t(y) + 1] > 0;
  if (!any) return false;
  // What the small picture holds follows from the turned draw: that is its identity between frames.
  uint64_t key = kHashStart;
  for (double v : {t.a, t.b, t.c, t.d, t.tx, t.ty, t.fx0, t.fy0, t.fx1, t.fy1, double(k), double(c.x0), double(c.y0)})
    key = hashMix(key, bitsOf(v));
  key = (hashMix(key, uint64_t(reinterpret_cast<uintptr_t>(c.bitmap))) ^ c.version) | (uint64_t(1) << 63);
  // Then magnified k times: frame point X samples the small picture at (X − x0) / k.
  drawFrom(c, g.pixels.data(), g.rowSpans.data(), w, h, k, c.x0, c.y0);
  c.resampled = key;
  c.straight = true;
  fitStraightBox(c);
  return c.x0 < c.x1 && c.y0 < c.y1;
}

}  // namespace kx
