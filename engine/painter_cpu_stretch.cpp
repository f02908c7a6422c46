// The finished frame shown scaled: stretched over the window's pixels by the row kernels, as an
// opaque picture sampled bilinearly (clamped at its edges), only on the window rows that read
// what changed.
#include <algorithm>
#include <cmath>

#include "engine/painter_cpu.h"
#include "engine/painter_cpu_rows.h"

namespace kx {

void CpuPainter::stretchFrame(uint32_t* out, int pitchPixels, int w, int h, const std::vector<Rect>& changed,
                              std::vector<Rect>& shown) {
  shown.clear();
  if (!frame_ || w <= 0 || h <= 0 || w_ <= 0 || h_ <= 0) return;
  if (stretchSpans_.size() != size_t(2 * h_) || stretchSpans_[1] != w_) {
    stretchSpans_.resize(size_t(2 * h_));
    for (int y = 0; y < h_; ++y) {
      stretchSpans_[size_t(2 * y)] = 0;
      stretchSpans_[size_t(2 * y + 1)] = w_;
    }
  }
  Command c;
  c.bitmap = frame_.get();
  c.src = frame_->pixels();
  c.pitch = frame_->pitchPixels();
  c.rowSpans = stretchSpans_.data();
  c.a = double(w_) / w;
  c.d = double(h_) / h;
  c.setSource(0, 0, w_, h_);
  c.x0 = c.y0 = 0;
  c.x1 = w;
  c.y1 = h;
  c.bilinear = c.opaque = c.straight = true;
  fitStraightBox(c);
  if (c.x0 >= c.x1 || c.y0 >= c.y1) return;

  // Window row y reads frame rows floor(d (y + 0.5) − 0.5) and the next: the rows that reach a
  // changed rectangle, with one to spare each way for rounding. Whole rows are stretched, so that
  // each pixel comes out exactly as in a stretch of the whole frame.
  stretchRows_.clear();
  for (const Rect& r : changed) {
    const int y0 = std::max(c.y0, int(std::floor((r.y0 - 1) / c.d)) - 1);
    const int y1 = std::min(c.y1, int(std::ceil((r.y1 + 1) / c.d)) + 1);
    if (y0 < y1 && r.x0 < r.x1) stretchRows_.push_back({c.x0, y0, c.x1, y1});
  }
  std::sort(stretchRows_.begin(), stretchRows_.end(), [](const Rect& p, const Rect& q) { return p.y0 < q.y0; });
  for (const Rect& r : stretchRows_) {
    if (!shown.empty() && r.y0 <= shown.back().y1) shown.back().y1 = std::max(shown.back().y1, r.y1);
    else shown.push_back(r);
  }
  // A view is made (and its pixels looked through) only when the window's pixels move.
  if (!stretchTarget_ || stretchTarget_->pixels() != out || stretchTarget_->width() != w ||
      stretchTarget_->height() != h || stretchTarget_->pitchPixels() != pitchPixels)
    stretchTarget_ = Bitmap::view(out, w, h, pitchPixels * 4);
  if (!stretchTarget_) {
    shown.clear();
    return;
  }
  for (const Rect& r : shown) kernels_->run(c, *stretchTarget_, r.y0, r.y1);
}

}  // namespace kx
