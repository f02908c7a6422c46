#include "engine/painter_cpu.h"

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstring>
#ifdef __linux__
#include <sched.h>
#endif
#include <time.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "engine/painter_cpu_picture.h"
#include "engine/painter_cpu_rows.h"

namespace kx {

namespace {

using Premultiplied = CpuPainter::Picture;

// The calling thread's own CPU time: a thread that the system set aside meanwhile (a busy machine)
// is not charged for the wait.
double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Row src[0, w) into dst premultiplied (with `convert`; else copied as it is), and its first and end
// pixel that is not transparent (0, 0 when all are). A channel c of a pixel of alpha a becomes
// (c × a + 127) / 255, worked out without dividing as (t + 1 + (t >> 8)) >> 8 with t = c × a + 127,
// exact for every t below 65535; alpha stays.
void premultiplyRow(const uint32_t* src, uint32_t* dst, int w, bool convert, int32_t& first, int32_t& end) {
  const auto times = [](uint32_t c, uint32_t a) {
    const uint32_t t = c * a + 127;
    return (t + 1 + (t >> 8)) >> 8;
  };
  int x = 0, from = w, to = 0;
#ifdef __SSE2__
  // Four pixels at a time, each channel a 16-bit word: t fits one.
  const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(127), one = _mm_set1_epi16(1);
  const __m128i alphas = _mm_set1_epi32(int(0xFF000000u));
  const auto part = [&](__m128i c) {
    const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(c, 0xFF), 0xFF);
    const __m128i t = _mm_add_epi16(_mm_mullo_epi16(c, a), half);
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, one), _mm_srli_epi16(t, 8)), 8);
  };
  for (; x + 4 <= w; x += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
    // Bit k set: pixel x + k shows.
    const int shows = ~_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(v, alphas), zero))) & 0xF;
    if (shows) {
      from = std::min(from, x + __builtin_ctz(unsigned(shows)));
      to = x + 32 - __builtin_clz(unsigned(shows));
    }
    __m128i out = v;
    if (convert) {
      const __m128i channels = _mm_packus_epi16(part(_mm_unpacklo_epi8(v, zero)), part(_mm_unpackhi_epi8(v, zero)));
      out = _mm_or_si128(_mm_andnot_si128(alphas, channels), _mm_and_si128(v, alphas));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), out);
  }
#endif
  for (; x < w; ++x) {
    const uint32_t v = src[x], a = v >> 24;
    if (a) {
      from = std::min(from, x);
      to = x + 1;
    }
    dst[x] = !convert || a == 255 ? v
                                  : (a << 24) | (times((v >> 16) & 0xFF, a) << 16) | (times((v >> 8) & 0xFF, a) << 8) |
                                        times(v & 0xFF, a);
  }
  first = from < to ? from : 0;
  end = to;
}

// The pitch of a copy of rows w pixels wide. Rows a multiple of 256 bytes apart in memory (a sheet
// 512 pixels wide: 2 KiB) fall into a few of the first-level cache's sets, and a picture turned
// near a right angle, whose every pixel reads rows of its own, then loses them to one another
// (the title's falling bricks: 5 to 10 % slower); a cache line more spreads them over all sets.
int spreadPitch(int w) { return w % 64 == 0 ? w + 16 : w; }

Premultiplied& premultipliedOf(const Bitmap& b, const void* owner) {
  if (b.backendOwner == owner && b.backendVersion == b.version() && b.backendTexture)
    return *static_cast<Premultiplied*>(b.backendTexture.get());
  auto pm = std::make_shared<Premultiplied>();
  pm->rowSpans.resize(size_t(b.height()) * 2);
  // An opaque picture is premultiplied as it is; one made only to be drawn is premultiplied in
  // place (once, whoever draws it); any other gets a premultiplied copy.
  const bool inPlace = b.drawnOnly();
  if (b.opaque() || inPlace) {
    pm->pixels = b.pixels();
    pm->pitch = b.pitchPixels();
  } else {
    pm->pitch = spreadPitch(b.width());
    pm->copy.resize(size_t(pm->pitch) * b.height());
    pm->pixels = pm->copy.data();
  }
  if (b.opaque())
    for (int y = 0; y < b.height(); ++y) pm->rowSpans[2 * size_t(y) + 1] = b.width();
  const bool convert = !b.opaque() && !b.premultipliedInPlace();
  for (int y = 0; y < b.height() && !b.opaque(); ++y) {
    const uint32_t* src = b.pixels() + size_t(y) * b.pitchPixels();
    uint32_t* dst = const_cast<uint32_t*>(pm->pixels) + size_t(y) * pm->pitch;
    premultiplyRow(src, dst, b.width(), convert, pm->rowSpans[2 * size_t(y)], pm->rowSpans[2 * size_t(y) + 1]);
  }
  if (inPlace) b.markPremultipliedInPlace();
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

void CpuPainter::beginFrame(int w, int h, double scale) {
  ++frameNo_;
  partEdges_ = scale != 1;
  glowsUsed_ = 0;
  dropStaleResampled();
  const bool frameFits = frame_ && w == w_ && h == h_ &&
                         (target_ ? frame_->pixels() == target_ && frame_->pitchPixels() == targetPitch_
                                  : !frame_->isView());
  if (!frameFits) {
    frame_ = target_ ? Bitmap::view(target_, w, h, targetPitch_ * 4) : Bitmap::create(w, h);
    w_ = w;
    h_ = h;
    frameRemade_ = true;
  }
  // The clearing is done with the draws, band by band, unless a draw covers the frame first.
  clearFirst_ = true;
  commands_.clear();
  unserved_.clear();
  pixelsCovered_ = 0;
  clearedNow_ = 0;
  setClip(nullptr);
}

void CpuPainter::paintInto(uint32_t* pixels, int pitchPixels) {
  target_ = pixels;
  targetPitch_ = pixels ? pitchPixels : 0;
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

namespace {

// The pixels [first, end) that the span [lo, hi) reaches, and the one or two of them at its ends that
// it covers only in part (-1: none), with those parts (0..256). False when it covers none.
bool partPixels(double lo, double hi, int& first, int& end, int& pixel0, uint32_t& part0, int& pixel1,
                uint32_t& part1) {
  const auto part = [](double v) { return uint32_t(std::lround(std::clamp(v, 0.0, 1.0) * 256)); };
  first = int(std::floor(lo));
  end = int(std::ceil(hi));
  pixel0 = pixel1 = -1;
  part0 = part1 = 256;
  if (end - first == 1) {
    part0 = part(hi - lo);
  } else {
    part0 = part(first + 1 - lo);
    part1 = part(hi - (end - 1));
  }
  if (part1 == 0) --end;
  else if (part1 < 256) pixel1 = end - 1;
  if (part0 == 0) ++first;
  else if (part0 < 256) pixel0 = first;
  return first < end;
}

}  // namespace

// In a frame scaled from content units a solid box's edges fall anywhere between pixels; each edge
// pixel gets the part of the colour that the box covers there (snapped to whole pixels, a line two
// units wide would come out one pixel wide or two by where it falls).
bool CpuPainter::coverInPart(Command& c, const Bounds& box) {
  const double x0 = std::max(box.xMin, double(clipX0_)), x1 = std::min(box.xMax, double(clipX1_));
  const double y0 = std::max(box.yMin, double(clipY0_)), y1 = std::min(box.yMax, double(clipY1_));
  if (!(x0 < x1 && y0 < y1)) return false;
  if (!partPixels(x0, x1, c.x0, c.x1, c.partCol0, c.partX0, c.partCol1, c.partX1) ||
      !partPixels(y0, y1, c.y0, c.y1, c.partRow0, c.partY0, c.partRow1, c.partY1))
    return false;
  if (c.hasParts()) c.opaque = false;
  return true;
}

void CpuPainter::draw(const DrawQuad& q) {
  if (!frame_ || q.tint.a <= 0) return;
  Command c;
  c.blend = q.blend;
  // 0..1 to 0..256, rounded half away from zero as std::lround does, without its call (a float
  // below 2^23 less its whole part is exact).
  const auto f = [](float v) {
    const float x = std::clamp(v, 0.0f, 1.0f) * 256;
    const uint32_t whole = uint32_t(x);
    return whole + uint32_t(x - float(whole) >= 0.5f);
  };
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
  c.setSource(src.xMin, src.yMin, src.xMax, src.yMax);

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
  bool unserved = false;
  if (c.straight && !q.bitmap && partEdges_) {
    if (!coverInPart(c, box)) return;
  } else if (c.straight) {
    fitStraightBox(c);
    if (c.x0 >= c.x1 || c.y0 >= c.y1) return;
    if (c.bilinear) unserved = useResampled(c, picture);
  } else if (c.bilinear) {
    useResampled(c, picture);
    if (c.bilinear && (c.blend == BlendMode::add || c.blend == BlendMode::screen) && !turnedGlowInTwo(c)) return;
  }
  // An opaque draw over the whole frame hides every draw before it, and the clearing.
  if (c.straight && c.opaque && c.x0 == 0 && c.y0 == 0 && c.x1 == w_ && c.y1 == h_) {
    commands_.clear();
    unserved_.clear();
    clearFirst_ = false;
  }
  if (unserved) unserved_.emplace_back(commands_.size(), picture);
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
  uint64_t covered = 0, cleared = 0;
  for (const BandEntry& e : bands_[size_t(band)]) {
    const Rect& R = damage_[e.rect];
    const int y0 = std::max(firstRow, R.y0), y1 = std::min(lastRow, R.y1);
    if (e.command) {
      covered += kernels_->run(*e.command, *frame_, y0, y1);
    } else if (clearRects_[e.rect]) {
      // The clearing is an opaque black box over the rectangle.
      Command black;
      black.solid = 0xFF000000u;
      black.opaque = black.straight = true;
      black.x0 = R.x0;
      black.y0 = R.y0;
      black.x1 = R.x1;
      black.y1 = R.y1;
      cleared += kernels_->run(black, *frame_, y0, y1);
    }
  }
  pixelsCovered_.fetch_add(covered, std::memory_order_relaxed);
  clearedNow_.fetch_add(cleared, std::memory_order_relaxed);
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
  serveUnserved();
  flattenStillRuns();
  cutCovered();
  findDamage();
  uint64_t area = 0;
  for (const Rect& r : damage_) area += uint64_t(r.x1 - r.x0) * uint64_t(r.y1 - r.y0);
  if (area > 0) {
    // The other threads are woken only when painting alone would take a good part of the frame:
    // they finish sooner, but together they spend more than one thread does.
    const auto t0 = std::chrono::steady_clock::now();
    const double cpu0 = threadCpuMs();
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
    // What this frame cost on one thread (with the pool: its time times its threads, roughly).
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    aloneMs_ = alone ? threadCpuMs() - cpu0 : ms * double(threads());
    paintedOn_ = alone ? 1 : threads();
  }
  previous_.swap(commands_);
  commands_.clear();
  unserved_.clear();
  previousClearFirst_ = clearFirst_;
  frameRemade_ = false;
  pixelsDrawn_ = pixelsCovered_.load(std::memory_order_relaxed);
  pixelsCleared_ = clearedNow_.load(std::memory_order_relaxed);
  if (wholeDamaged_) pixelsDrawn_ = uint64_t(std::max<int64_t>(0, int64_t(pixelsDrawn_) + flattenedCoverDelta_));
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
