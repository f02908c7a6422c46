#include "engine/painter_cpu.h"

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstring>
#ifdef __linux__
#include <sched.h>
#endif

#include "engine/painter_cpu_rows.h"

namespace kx {

// A draw of a picture sampled once at the frame's pixels, untinted, for a draw that comes back
// frame after frame at the same place, scale and fraction of a pixel: it is then drawn texel for
// texel from these pixels. Until its second frame it is only a candidate (no pixels).
struct Resampled {
  double fx0, fy0, fx1, fy1, a, d, phaseX, phaseY;
  int w, h;
  uint64_t lastUsed = 0;
  uint64_t id = 0;  // unique over the process once it has pixels
  std::vector<uint32_t> pixels;
  std::vector<int32_t> rowSpans;

  bool matches(const CpuPainter::Command& c, double px, double py) const {
    // A 1/4096 of a pixel moves no sample weight (they are 8-bit).
    constexpr double kSame = 1.0 / 4096;
    return w == c.x1 - c.x0 && h == c.y1 - c.y0 && a == c.a && d == c.d && fx0 == c.fx0 && fy0 == c.fy0 &&
           fx1 == c.fx1 && fy1 == c.fy1 && std::abs(phaseX - px) < kSame && std::abs(phaseY - py) < kSame;
  }
  size_t bytes() const { return pixels.size() * 4 + rowSpans.size() * 4; }
};

// A bitmap's pixels premultiplied (a copy, unless the bitmap is opaque and so already is), with
// each row's span of visible texels and its resampled draws; kept in the bitmap's backend slot, so
// that it goes with the bitmap.
struct CpuPainter::Picture {
  std::vector<uint32_t> copy;
  const uint32_t* pixels = nullptr;
  int pitch = 0;
  std::vector<int32_t> rowSpans;  // first and end of the visible texels, per row
  std::vector<Resampled> resampled;
};

namespace {

using Premultiplied = CpuPainter::Picture;

Premultiplied& premultipliedOf(const Bitmap& b, const void* owner) {
  if (b.backendOwner == owner && b.backendVersion == b.version() && b.backendTexture)
    return *static_cast<Premultiplied*>(b.backendTexture.get());
  auto pm = std::make_shared<Premultiplied>();
  pm->rowSpans.resize(size_t(b.height()) * 2);
  if (b.opaque()) {
    pm->pixels = b.pixels();
    pm->pitch = b.pitchPixels();
    for (int y = 0; y < b.height(); ++y) pm->rowSpans[2 * size_t(y) + 1] = b.width();
  } else {
    pm->pitch = b.width();
    pm->copy.resize(size_t(b.width()) * b.height());
    pm->pixels = pm->copy.data();
  }
  for (int y = 0; y < b.height() && !b.opaque(); ++y) {
    const uint32_t* src = b.pixels() + size_t(y) * b.pitchPixels();
    uint32_t* dst = pm->copy.data() + size_t(y) * pm->pitch;
    int first = b.width(), end = 0;
    for (int x = 0; x < b.width(); ++x) {
      const uint32_t v = src[x], a = v >> 24;
      if (a) {
        first = std::min(first, x);
        end = x + 1;
      }
      if (a == 255) {
        dst[x] = v;
        continue;
      }
      // (c × a + 127) / 255 without dividing: exact for every c × a + 127 below 65535.
      const auto times = [a](uint32_t c) {
        const uint32_t t = c * a + 127;
        return (t + 1 + (t >> 8)) >> 8;
      };
      dst[x] = (a << 24) | (times((v >> 16) & 0xFF) << 16) | (times((v >> 8) & 0xFF) << 8) | times(v & 0xFF);
    }
    pm->rowSpans[2 * size_t(y)] = first < end ? first : 0;
    pm->rowSpans[2 * size_t(y) + 1] = end;
  }
  b.backendTexture = pm;
  b.backendOwner = owner;
  b.backendVersion = b.version();
  return *pm;
}

}  // namespace

void CpuPainter::prepare(const Bitmap& bitmap) { premultipliedOf(bitmap, this); }

int CpuPainter::usableCpus() {
#ifdef __linux__
  // hardware_concurrency counts the machine's CPUs, not the ones this process is allowed.
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
#endif
  return std::max(1, int(std::thread::hardware_concurrency()));
}

CpuPainter::CpuPainter(int threads, const RowKernels* kernels)
    : kernels_(kernels ? kernels : &supportedRowKernels().front()) {
  int n = threads > 0 ? threads : usableCpus();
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

// Resampled draws unused in the last frame are dropped, and with them the candidates.
void CpuPainter::dropStaleResampled() {
  resampledBytes_ = 0;
  std::erase_if(resampledPictures_, [&](const std::weak_ptr<Picture>& weak) {
    const std::shared_ptr<Picture> picture = weak.lock();
    if (!picture) return true;
    std::erase_if(picture->resampled, [&](const Resampled& r) { return r.lastUsed + 1 < frameNo_; });
    for (const Resampled& r : picture->resampled) resampledBytes_ += r.bytes();
    return picture->resampled.empty();
  });
}

// A straight bilinear draw that was drawn the same way in the last frame is drawn texel for texel
// from its resampled pixels (made now, the first time, while the budget allows).
void CpuPainter::useResampled(Command& c, const std::shared_ptr<Picture>& picture) {
  const int w = c.x1 - c.x0, h = c.y1 - c.y0;
  if (int64_t(w) * h < kMinResampledPixels) return;
  const double px = c.tx + c.a * c.x0, py = c.ty + c.d * c.y0;
  auto it = std::find_if(picture->resampled.begin(), picture->resampled.end(),
                         [&](const Resampled& r) { return r.matches(c, px, py); });
  if (it == picture->resampled.end()) {
    if (picture->resampled.empty()) resampledPictures_.push_back(picture);
    picture->resampled.push_back({c.fx0, c.fy0, c.fx1, c.fy1, c.a, c.d, px, py, w, h, frameNo_, {}, {}});
    return;
  }
  it->lastUsed = frameNo_;
  if (it->pixels.empty()) {
    const size_t bytes = size_t(w) * h * 4 + size_t(h) * 8;
    if (resampledBytes_ + bytes > kResampledBudget) return;
    it->pixels.assign(size_t(w) * h, 0);
    it->rowSpans.assign(size_t(h) * 2, 0);
    kernels_->resample(c, it->pixels.data(), it->rowSpans.data());
    resampledBytes_ += bytes;
    static std::atomic<uint64_t> lastId{0};
    it->id = ++lastId;
  }
  const bool untinted = c.fa == 256 && c.fr == 256 && c.fg == 256 && c.fb == 256;
  c.src = it->pixels.data();
  c.resampled = it->id;
  c.pitch = w;
  c.rowSpans = it->rowSpans.data();
  c.a = c.d = 1;
  c.b = c.c = 0;
  c.tx = -c.x0;
  c.ty = -c.y0;
  c.fx0 = c.fy0 = 0;
  c.fx1 = w;
  c.fy1 = h;
  c.sx0 = c.sy0 = 0;
  c.sx1 = w;
  c.sy1 = h;
  c.bilinear = false;
  c.copy = c.opaque && untinted;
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
  // Pixel (i, j) of the small picture samples the frame's point (x0 + (i + ½) k, y0 + (j + ½) k).
  Command t = c;
  t.a = c.a * k;
  t.b = c.b * k;
  t.c = c.c * k;
  t.d = c.d * k;
  t.tx = c.tx + c.a * c.x0 + c.c * c.y0;
  t.ty = c.ty + c.b * c.x0 + c.d * c.y0;
  t.x0 = t.y0 = 0;
  t.x1 = w;
  t.y1 = h;
  kernels_->resampleTurned(t, g.pixels.data(), w);
  bool any = false;
  for (int y = 0; y < h; ++y) {
    const uint32_t* row = g.pixels.data() + size_t(y) * w;
    int first = 0, end = w;
    while (first < end && !row[first]) ++first;
    while (end > first && !row[end - 1]) --end;
    g.rowSpans[2 * size_t(y)] = first < end ? first : 0;
    g.rowSpans[2 * size_t(y) + 1] = first < end ? end : 0;
    any = any || first < end;
  }
  if (!any) return false;
  // What the small picture holds follows from the turned draw: that is its identity between frames.
  uint64_t key = 0xCBF29CE484222325ull;
  for (double v : {t.a, t.b, t.c, t.d, t.tx, t.ty, t.fx0, t.fy0, t.fx1, t.fy1, double(k), double(c.x0), double(c.y0)}) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    key = (key ^ bits) * 0x100000001B3ull;
  }
  key = ((key ^ uint64_t(reinterpret_cast<uintptr_t>(c.bitmap))) * 0x100000001B3ull ^ c.version) | (uint64_t(1) << 63);
  // Then magnified k times: frame point X samples the small picture at (X − x0) / k.
  c.src = g.pixels.data();
  c.pitch = w;
  c.rowSpans = g.rowSpans.data();
  c.resampled = key;
  c.a = c.d = 1.0 / k;
  c.b = c.c = 0;
  c.tx = -c.x0 / double(k);
  c.ty = -c.y0 / double(k);
  c.fx0 = c.fy0 = 0;
  c.fx1 = w;
  c.fy1 = h;
  c.sx0 = c.sy0 = 0;
  c.sx1 = w;
  c.sy1 = h;
  c.straight = true;
  fitStraightBox(c);
  return c.x0 < c.x1 && c.y0 < c.y1;
}

void CpuPainter::beginFrame(int w, int h) {
  ++frameNo_;
  glowsUsed_ = 0;
  dropStaleResampled();
  if (!frame_ || w != w_ || h != h_) {
    frame_ = Bitmap::create(w, h);
    w_ = w;
    h_ = h;
    frameRemade_ = true;
  }
  // The clearing is done with the draws, band by band, unless a draw covers the frame first.
  clearFirst_ = true;
  commands_.clear();
  pixelsCovered_ = 0;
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
  std::shared_ptr<Picture> picture;
  if (q.bitmap) {
    const Premultiplied& pm = premultipliedOf(*q.bitmap, this);
    picture = std::static_pointer_cast<Picture>(q.bitmap->backendTexture);
    c.bitmap = q.bitmap;
    c.version = q.bitmap->version();
    c.src = pm.pixels;
    c.pitch = pm.pitch;
    c.rowSpans = pm.rowSpans.data();
    src = src.intersect({0, 0, double(q.bitmap->width()), double(q.bitmap->height())});
    if (src.empty()) return;
  } else {
    src = {0, 0, 1, 1};
    auto ch = [&](uint32_t fct) { return std::min<uint32_t>(255, (fct * 255 + 128) / 256); };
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
    c.opaque = q.bitmap->opaque() && c.fa == 256 && q.blend == BlendMode::normal;
  } else {
    c.opaque = c.solid >> 24 == 255 && q.blend == BlendMode::normal;
  }
  c.straight = c.b == 0 && c.c == 0;
  if (c.straight) {
    fitStraightBox(c);
    if (c.x0 >= c.x1 || c.y0 >= c.y1) return;
    if (c.bilinear) useResampled(c, picture);
  } else if (c.bilinear && (c.blend == BlendMode::add || c.blend == BlendMode::screen)) {
    if (!turnedGlowInTwo(c)) return;
  }
  // An opaque draw over the whole frame hides every draw before it, and the clearing.
  if (c.straight && c.opaque && c.x0 == 0 && c.y0 == 0 && c.x1 == w_ && c.y1 == h_) {
    commands_.clear();
    clearFirst_ = false;
  }
  commands_.push_back(c);
}

// Each band's work in order: for every damaged rectangle it crosses, the clearing (if needed) and
// the draws that reach into the band, so that no band looks at draws that miss it.
void CpuPainter::planBands(int count) {
  bandCount_ = count;
  bandRows_ = (h_ + count - 1) / count;
  if (int(bands_.size()) < count) bands_.resize(size_t(count));
  for (int b = 0; b < count; ++b) bands_[size_t(b)].clear();
  for (size_t r = 0; r < damage_.size(); ++r) {
    const Rect& R = damage_[r];
    for (int b = R.y0 / bandRows_; b <= (R.y1 - 1) / bandRows_; ++b) bands_[size_t(b)].push_back({uint32_t(r), nullptr});
    for (const Command& c : wholeDamaged_ ? commands_ : clipped_[r]) {
      const int y0 = std::max(c.y0, R.y0), y1 = std::min(c.y1, R.y1);
      for (int b = y0 / bandRows_; b <= (y1 - 1) / bandRows_ && y0 < y1; ++b) bands_[size_t(b)].push_back({uint32_t(r), &c});
    }
  }
}

void CpuPainter::runBand(int band) {
  const int firstRow = band * bandRows_, lastRow = std::min(h_, (band + 1) * bandRows_);
  uint64_t covered = 0;
  for (const BandEntry& e : bands_[size_t(band)]) {
    const Rect& R = damage_[e.rect];
    const int y0 = std::max(firstRow, R.y0), y1 = std::min(lastRow, R.y1);
    if (e.command) {
      covered += kernels_->run(*e.command, *frame_, y0, y1);
    } else if (clearRects_[e.rect]) {
      for (int y = y0; y < y1; ++y)
        std::fill_n(frame_->pixels() + size_t(y) * frame_->pitchPixels() + R.x0, R.x1 - R.x0, 0xFF000000u);
    }
  }
  pixelsCovered_.fetch_add(covered, std::memory_order_relaxed);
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
      runBand(band);
      lock.lock();
    }
    if (--busy_ == 0) done_.notify_all();
  }
}

void CpuPainter::endFrame() {
  if (!frame_) return;
  findDamage();
  uint64_t area = 0;
  for (const Rect& r : damage_) area += uint64_t(r.x1 - r.x0) * uint64_t(r.y1 - r.y0);
  if (area > 0) {
    // The other threads are woken only when painting alone would take a good part of the frame:
    // they finish sooner, but together they spend more than one thread does.
    const auto t0 = std::chrono::steady_clock::now();
    const bool alone = workers_.empty() || aloneMs_ < kAloneMs;
    if (alone) {
      planBands(1);
      runBand(0);
    } else {
      planBands(int(workers_.size() + 1) * 4);
      std::unique_lock<std::mutex> lock(mutex_);
      nextBand_ = 0;
      ++generation_;
      wake_.notify_all();
      // The calling thread takes bands too.
      while (nextBand_ < bandCount_) {
        const int band = nextBand_++;
        lock.unlock();
        runBand(band);
        lock.lock();
      }
      done_.wait(lock, [&] { return busy_ == 0; });
    }
    // What this frame would have cost on one thread (the pool's time times its threads, roughly).
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    aloneMs_ = alone ? ms : ms * double(threads());
  }
  previous_.swap(commands_);
  commands_.clear();
  previousClearFirst_ = clearFirst_;
  frameRemade_ = false;
  pixelsDrawn_ = pixelsCovered_.load(std::memory_order_relaxed);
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
