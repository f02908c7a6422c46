// What changed between two frames of the CPU painter. The draws of this frame are matched with
// those of the last one; the boxes of the draws that have no match (new, gone, moved, retinted,
// with other pixels) are the frame's damage, and only the damage is painted again, with every draw
// that touches it. Draws that stayed but changed their order make the whole frame damaged.
#include <algorithm>
#include <iterator>

#include "engine/painter_cpu_picture.h"

namespace kx {

namespace {

using Command = CpuPainter::Command;
using Rect = CpuPainter::Rect;

// Two draws that leave the same pixels on the same frame.
bool sameDraw(const Command& p, const Command& q) {
  return p.bitmap == q.bitmap && p.version == q.version && p.resampled == q.resampled && p.src == q.src && p.pitch == q.pitch && p.a == q.a &&
         p.b == q.b && p.c == q.c && p.d == q.d && p.tx == q.tx && p.ty == q.ty && p.fx0 == q.fx0 &&
         p.fy0 == q.fy0 && p.fx1 == q.fx1 && p.fy1 == q.fy1 && p.x0 == q.x0 && p.y0 == q.y0 && p.x1 == q.x1 &&
         p.y1 == q.y1 && p.fa == q.fa && p.fr == q.fr && p.fg == q.fg && p.fb == q.fb && p.solid == q.solid &&
         p.blend == q.blend && p.bilinear == q.bilinear && p.copy == q.copy;
}

uint64_t hashOf(const Command& c) {
  uint64_t h = kHashStart;
  h = hashMix(h, reinterpret_cast<uintptr_t>(c.bitmap));
  h = hashMix(h, c.version);
  h = hashMix(h, bitsOf(c.tx) ^ (bitsOf(c.ty) << 1));
  h = hashMix(h, uint64_t(uint32_t(c.x0)) | uint64_t(uint32_t(c.y0)) << 32);
  h = hashMix(h, uint64_t(uint32_t(c.x1)) | uint64_t(uint32_t(c.y1)) << 32);
  h = hashMix(h, uint64_t(c.fa) | uint64_t(c.fr) << 16 | uint64_t(c.fg) << 32 | uint64_t(c.fb) << 48);
  return hashMix(h, c.solid ^ uint64_t(c.blend) << 32);
}

Rect boxOf(const Command& c) { return {c.x0, c.y0, c.x1, c.y1}; }

Rect unite(const Rect& a, const Rect& b) {
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// Rectangles this close are painted as one: each rectangle costs every draw that touches it a
// clipped copy and a pass.
constexpr int kNear = 16;
constexpr size_t kMostRects = 12;

bool near(const Rect& a, const Rect& b) {
  return a.x0 <= b.x1 + kNear && b.x0 <= a.x1 + kNear && a.y0 <= b.y1 + kNear && b.y0 <= a.y1 + kNear;
}

// Merges rectangles that overlap or lie near one another until none do, so that no pixel is
// painted twice; too many are painted as their bounding box.
void mergeRects(std::vector<Rect>& rects) {
  if (rects.size() > 4 * kMostRects) {
    Rect all = rects.front();
    for (const Rect& r : rects) all = unite(all, r);
    rects.assign(1, all);
    return;
  }
  for (bool merged = true; merged;) {
    merged = false;
    for (size_t i = 0; i < rects.size() && !merged; ++i)
      for (size_t j = i + 1; j < rects.size(); ++j)
        if (near(rects[i], rects[j])) {
          rects[i] = unite(rects[i], rects[j]);
          rects.erase(rects.begin() + std::ptrdiff_t(j));
          merged = true;
          break;
        }
  }
  if (rects.size() > kMostRects) {
    Rect all = rects.front();
    for (const Rect& r : rects) all = unite(all, r);
    rects.assign(1, all);
  }
}

}  // namespace

namespace {

// Opaque draws thinner than this are not taken to cover anything.
constexpr int kThin = 16;

bool coversPixels(const Command& c) {
  return c.straight && c.opaque && c.x1 - c.x0 >= kThin && c.y1 - c.y0 >= kThin;
}

}  // namespace

// Whether boxes (each within r) cover every pixel of r. Rows are taken in slabs between the boxes'
// edges; boxes is sorted by x0 on the way.
bool CpuPainter::coveredBy(std::vector<Rect>& boxes, const Rect& r) {
  if (boxes.empty()) return false;
  std::vector<int>& edges = slabEdges_;
  edges.assign({r.y0, r.y1});
  for (const Rect& b : boxes) edges.insert(edges.end(), {b.y0, b.y1});
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  std::sort(boxes.begin(), boxes.end(), [](const Rect& a, const Rect& b) { return a.x0 < b.x0; });
  for (size_t i = 0; i + 1 < edges.size(); ++i) {
    const int top = edges[i], bottom = edges[i + 1];
    if (top < r.y0 || bottom > r.y1) continue;
    int reach = r.x0;
    for (const Rect& b : boxes)
      if (b.y0 <= top && b.y1 >= bottom && b.x0 <= reach) reach = std::max(reach, b.x1);
    if (reach < r.x1) return false;
  }
  return true;
}

// The opaque boxes of draws among `from` that fall in r, cut to it.
void CpuPainter::opaqueBoxesIn(const Rect& r, const Command* from, const Command* end) {
  opaqueBoxes_.clear();
  for (const Command* c = from; c < end; ++c) {
    if (!coversPixels(*c)) continue;
    const Rect b{std::max(c->x0, r.x0), std::max(c->y0, r.y0), std::min(c->x1, r.x1), std::min(c->y1, r.y1)};
    if (b.x0 < b.x1 && b.y0 < b.y1) opaqueBoxes_.push_back(b);
  }
}

// Whether the opaque draws that are neither turned nor thin cover every pixel of r: each replaces
// what lies below, so r then needs no clearing.
bool CpuPainter::coveredByOpaque(const Rect& r) {
  opaqueBoxesIn(r, commands_.data(), commands_.data() + commands_.size());
  return coveredBy(opaqueBoxes_, r);
}

// What opaque draws cover is not drawn below them: a large straight draw loses the strips along its
// edges that the opaque draws after it cover whole (a stage's background under the well), is drawn
// around a block they cover in its middle (the lights in the stage's corners around the well), and
// a draw they cover all of is left out.
void CpuPainter::cutCovered() {
  constexpr int64_t kLarge = 64 * 64;
  const auto area = [](const Rect& b) { return int64_t(b.x1 - b.x0) * (b.y1 - b.y0); };
  bool gone = false;
  for (size_t i = 0; i + 1 < commands_.size(); ++i) {
    Command& c = commands_[i];
    if (!c.straight || int64_t(c.x1 - c.x0) * (c.y1 - c.y0) < kLarge) continue;
    Rect r{c.x0, c.y0, c.x1, c.y1};
    opaqueBoxesIn(r, commands_.data() + i + 1, commands_.data() + commands_.size());
    if (opaqueBoxes_.empty()) continue;
    cutBoxes_ = opaqueBoxes_;
    if (coveredBy(opaqueBoxes_, r)) {
      c.x1 = c.x0;
      gone = true;
      continue;
    }
    // Each edge moves in as far as a strip along it is covered; where it may stop, the covering
    // boxes' edges tell. What is left stays thick enough to count among the covering draws (so
    // that the clearing below it is still spared).
    const auto strip = [&](const Rect& s) {
      // A strip runs along a whole edge, so what it leaves is thin one way only.
      if (std::max(s.x0 - r.x0 + r.x1 - s.x1, s.y0 - r.y0 + r.y1 - s.y1) < kThin) return false;
      opaqueBoxes_.clear();
      for (const Rect& b : cutBoxes_) {
        const Rect k{std::max(b.x0, s.x0), std::max(b.y0, s.y0), std::min(b.x1, s.x1), std::min(b.y1, s.y1)};
        if (k.x0 < k.x1 && k.y0 < k.y1) opaqueBoxes_.push_back(k);
      }
      return coveredBy(opaqueBoxes_, s);
    };
    for (const Rect& b : cutBoxes_) {
      if (b.x0 > r.x0 && b.x0 < r.x1 && strip({b.x0, r.y0, r.x1, r.y1})) r.x1 = b.x0;
      if (b.x1 > r.x0 && b.x1 < r.x1 && strip({r.x0, r.y0, b.x1, r.y1})) r.x0 = b.x1;
    }
    for (const Rect& b : cutBoxes_) {
      if (b.y0 > r.y0 && b.y0 < r.y1 && strip({r.x0, b.y0, r.x1, r.y1})) r.y1 = b.y0;
      if (b.y1 > r.y0 && b.y1 < r.y1 && strip({r.x0, r.y0, r.x1, b.y1})) r.y0 = b.y1;
    }
    c.x0 = r.x0;
    c.y0 = r.y0;
    c.x1 = r.x1;
    c.y1 = r.y1;
    // The block: where the covering boxes left in r reach, if they cover all of it, else the
    // largest of them.
    Rect hole{r.x1, r.y1, r.x0, r.y0}, largest{0, 0, 0, 0};
    opaqueBoxes_.clear();
    for (const Rect& b : cutBoxes_) {
      const Rect k{std::max(b.x0, r.x0), std::max(b.y0, r.y0), std::min(b.x1, r.x1), std::min(b.y1, r.y1)};
      if (k.x0 >= k.x1 || k.y0 >= k.y1) continue;
      opaqueBoxes_.push_back(k);
      hole = {std::min(hole.x0, k.x0), std::min(hole.y0, k.y0), std::max(hole.x1, k.x1), std::max(hole.y1, k.y1)};
      if (area(k) > area(largest)) largest = k;
    }
    if (opaqueBoxes_.empty()) continue;
    if (!coveredBy(opaqueBoxes_, hole)) hole = largest;
    if (area(hole) < std::max(kLarge, area(r) / 8)) continue;
    const Rect around[] = {{r.x0, r.y0, r.x1, hole.y0},
                           {r.x0, hole.y0, hole.x0, hole.y1},
                           {hole.x1, hole.y0, r.x1, hole.y1},
                           {r.x0, hole.y1, r.x1, r.y1}};
    // An opaque draw's pieces must stay thick enough to count among the covering draws, as its
    // strips do above: a thin one would leave the clearing to be done below it.
    const auto thin = [](const Rect& a) { return a.x0 < a.x1 && a.y0 < a.y1 && (a.x1 - a.x0 < kThin || a.y1 - a.y0 < kThin); };
    if (c.opaque && std::any_of(std::begin(around), std::end(around), thin)) continue;
    Command pieces[4];
    size_t count = 0;
    for (const Rect& a : around) {
      if (a.x0 >= a.x1 || a.y0 >= a.y1) continue;
      Command& piece = pieces[count++] = c;
      piece.x0 = a.x0;
      piece.y0 = a.y0;
      piece.x1 = a.x1;
      piece.y1 = a.y1;
    }
    if (count == 0) {
      c.x1 = c.x0;
      gone = true;
      continue;
    }
    c = pieces[0];
    commands_.insert(commands_.begin() + std::ptrdiff_t(i) + 1, pieces + 1, pieces + count);
    // The pieces are drawn as they are.
    i += count - 1;
  }
  if (gone) std::erase_if(commands_, [](const Command& c) { return c.x0 >= c.x1; });
}

void CpuPainter::findDamage() {
  damage_.clear();
  wholeDamaged_ = !haveFrame_ || frameRemade_ || clearFirst_ != previousClearFirst_;
  const size_t n = commands_.size(), m = previous_.size();
  if (!wholeDamaged_) {
    // The same draws at the start and at the end need no matching.
    size_t p = 0, q = 0;
    while (p < n && p < m && sameDraw(commands_[p], previous_[p])) ++p;
    while (q < n - p && q < m - p && sameDraw(commands_[n - 1 - q], previous_[m - 1 - q])) ++q;
    // The last frame's draws in between, by hash (and by place among equal hashes).
    before_.clear();
    for (size_t i = p; i < m - q; ++i) before_.push_back({hashOf(previous_[i]), i});
    std::sort(before_.begin(), before_.end());
    taken_.assign(before_.size(), 0);
    size_t lastMatch = 0;
    for (size_t j = p; j < n - q && !wholeDamaged_; ++j) {
      const Command& c = commands_[j];
      const uint64_t h = hashOf(c);
      // Of the same draws (a picture may be drawn twice alike), the first after the last match.
      size_t best = before_.size();
      for (auto e = std::lower_bound(before_.begin(), before_.end(), std::pair<uint64_t, size_t>{h, 0});
           e != before_.end() && e->first == h; ++e) {
        const size_t k = size_t(e - before_.begin());
        if (taken_[k] || !sameDraw(previous_[e->second], c)) continue;
        if (best == before_.size() || (e->second >= lastMatch && before_[best].second < lastMatch)) best = k;
        if (e->second >= lastMatch) break;  // in order: the first such is the one
      }
      if (best == before_.size()) {
        damage_.push_back(boxOf(c));
        continue;
      }
      taken_[best] = 1;
      if (before_[best].second < lastMatch) wholeDamaged_ = true;  // unchanged draws in another order
      lastMatch = before_[best].second;
    }
    // What is left of the last frame's draws is gone from this one.
    for (size_t k = 0; k < before_.size(); ++k)
      if (!taken_[k]) damage_.push_back(boxOf(previous_[before_[k].second]));
  }
  if (!wholeDamaged_) {
    for (Rect& r : damage_) r = {std::max(r.x0, 0), std::max(r.y0, 0), std::min(r.x1, w_), std::min(r.y1, h_)};
    std::erase_if(damage_, [](const Rect& r) { return r.x0 >= r.x1 || r.y0 >= r.y1; });
    mergeRects(damage_);
    uint64_t area = 0;
    for (const Rect& r : damage_) area += uint64_t(r.x1 - r.x0) * uint64_t(r.y1 - r.y0);
    // Mostly damaged: clipping would cost more than it saves.
    if (area * 10 > uint64_t(w_) * uint64_t(h_) * 7) wholeDamaged_ = true;
  }
  if (wholeDamaged_) damage_.assign(1, Rect{0, 0, w_, h_});

  // Each rectangle's draws, clipped to it, and whether it must be cleared before them.
  clearRects_.assign(damage_.size(), 0);
  for (size_t r = 0; r < damage_.size(); ++r) clearRects_[r] = clearFirst_ && !coveredByOpaque(damage_[r]);
  clipped_.resize(damage_.size());
  for (size_t r = 0; r < damage_.size(); ++r) {
    clipped_[r].clear();
    if (wholeDamaged_) break;
    const Rect& R = damage_[r];
    for (const Command& c : commands_) {
      if (c.x1 <= R.x0 || c.x0 >= R.x1 || c.y1 <= R.y0 || c.y0 >= R.y1) continue;
      Command k = c;
      k.x0 = std::max(c.x0, R.x0);
      k.y0 = std::max(c.y0, R.y0);
      k.x1 = std::min(c.x1, R.x1);
      k.y1 = std::min(c.y1, R.y1);
      clipped_[r].push_back(k);
    }
  }

  if (wholeDamaged_) pendingWhole_ = true;
  else pendingDamage_.insert(pendingDamage_.end(), damage_.begin(), damage_.end());
  // Nobody may be taking it (a headless run, a frame drawn by the GPU): it stays bounded.
  if (pendingDamage_.size() > 4 * kMostRects) mergeRects(pendingDamage_);
}

bool CpuPainter::takeDamage(std::vector<Rect>& rects) {
  const bool whole = pendingWhole_;
  rects.clear();
  if (!whole) {
    rects.swap(pendingDamage_);
    mergeRects(rects);
  }
  pendingDamage_.clear();
  pendingWhole_ = false;
  return whole;
}

}  // namespace kx
