// The CPU painter beside the blend floor, in full-screen layers. Three moments of the headless app
// at 720 × 1280: the title, quiet play (with full and with reduced effects), and the busiest frame of a stage-up (the UFO's arrival,
// beam and flight, with the line effects). The frames follow one another as in the window: the app
// steps a frame, then the painter draws it on one thread and on its pool. Each frame's work is
// counted in layers (pixels covered by its draws over the frame's area), and the floor is timed over
// the same area: a saturating add of a constant, and a tinted add of a
// picture (each source pixel times a factor, then a saturating add), the least any blending
// painter must do per pixel; beside them, a picture over the frame in normal blending (unsampled),
// the least a layer of the commonest kind costs. All are built for the machine's best instruction
// set. Last, the busiest frame shown in windows of other sizes: stretched by the painter, beside
// SDL's own bilinear stretch.
//
//   kx_painter_layers_bench [frames]      run under `taskset -c 0,1` for the two-core figures
#include <immintrin.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include <SDL.h>

#include "engine/painter_cpu.h"
#include "engine/painter_cpu_rows.h"
#include "engine/render.h"
#include "tools/sim/script.h"

namespace {

using namespace kx;
using Clock = std::chrono::steady_clock;

constexpr int kW = 720, kH = 1280;
constexpr size_t kFramePixels = size_t(kW) * kH;

double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

double threadMs() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// [SECTION] The floor

__attribute__((target("avx2"))) void saturatingAddAvx2(uint8_t* d, size_t bytes) {
  const __m256i k = _mm256_set1_epi32(0x00030201);
  for (size_t i = 0; i + 32 <= bytes; i += 32) {
    auto* p = reinterpret_cast<__m256i*>(d + i);
    _mm256_storeu_si256(p, _mm256_adds_epu8(_mm256_loadu_si256(p), k));
  }
}

void saturatingAddSse2(uint8_t* d, size_t bytes) {
  const __m128i k = _mm_set1_epi32(0x00030201);
  for (size_t i = 0; i + 16 <= bytes; i += 16) {
    auto* p = reinterpret_cast<__m128i*>(d + i);
    _mm_storeu_si128(p, _mm_adds_epu8(_mm_loadu_si128(p), k));
  }
}

__attribute__((target("avx2"))) void tintedAddAvx2(uint8_t* d, const uint8_t* s, size_t bytes) {
  const __m256i f = _mm256_set1_epi64x(0x00C000A000800060);
  const __m256i zero = _mm256_setzero_si256();
  for (size_t i = 0; i + 32 <= bytes; i += 32) {
    auto* p = reinterpret_cast<__m256i*>(d + i);
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
    const __m256i lo = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(v, zero), f), 8);
    const __m256i hi = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(v, zero), f), 8);
    _mm256_storeu_si256(p, _mm256_adds_epu8(_mm256_loadu_si256(p), _mm256_packus_epi16(lo, hi)));
  }
}

void tintedAddSse2(uint8_t* d, const uint8_t* s, size_t bytes) {
  const __m128i f = _mm_set1_epi64x(0x00C000A000800060);
  const __m128i zero = _mm_setzero_si128();
  for (size_t i = 0; i + 16 <= bytes; i += 16) {
    auto* p = reinterpret_cast<__m128i*>(d + i);
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const __m128i lo = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(v, zero), f), 8);
    const __m128i hi = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(v, zero), f), 8);
    _mm_storeu_si128(p, _mm_adds_epu8(_mm_loadu_si128(p), _mm_packus_epi16(lo, hi)));
  }
}

// A premultiplied picture over the frame (normal blending), neither sampled nor tinted: d·(255 − a)
// / 255 + s on each channel, rounded as the painter does. Not the floor the painter is held to, but
// the least a layer in normal blending costs, beside it.
// One half of a group: the frame's channels dw under the picture's sw, both as 16-bit words.
__attribute__((target("avx2"), always_inline)) inline __m256i underAvx2(__m256i dw, __m256i sw) {
  const __m256i a = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(sw, 0xFF), 0xFF);
  const __m256i x = _mm256_add_epi16(_mm256_mullo_epi16(dw, _mm256_sub_epi16(_mm256_set1_epi16(255), a)),
                                     _mm256_set1_epi16(128));
  return _mm256_mulhi_epu16(x, _mm256_set1_epi16(257));
}

__attribute__((target("avx2"))) void overAvx2(uint8_t* d, const uint8_t* s, size_t bytes) {
  const __m256i zero = _mm256_setzero_si256();
  for (size_t i = 0; i + 32 <= bytes; i += 32) {
    auto* p = reinterpret_cast<__m256i*>(d + i);
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i)), f = _mm256_loadu_si256(p);
    const __m256i below = _mm256_packus_epi16(underAvx2(_mm256_unpacklo_epi8(f, zero), _mm256_unpacklo_epi8(v, zero)),
                                              underAvx2(_mm256_unpackhi_epi8(f, zero), _mm256_unpackhi_epi8(v, zero)));
    _mm256_storeu_si256(p, _mm256_adds_epu8(below, v));
  }
}

inline __m128i underSse2(__m128i dw, __m128i sw) {
  const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(sw, 0xFF), 0xFF);
  const __m128i x = _mm_add_epi16(_mm_mullo_epi16(dw, _mm_sub_epi16(_mm_set1_epi16(255), a)), _mm_set1_epi16(128));
  return _mm_mulhi_epu16(x, _mm_set1_epi16(257));
}

void overSse2(uint8_t* d, const uint8_t* s, size_t bytes) {
  const __m128i zero = _mm_setzero_si128();
  for (size_t i = 0; i + 16 <= bytes; i += 16) {
    auto* p = reinterpret_cast<__m128i*>(d + i);
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)), f = _mm_loadu_si128(p);
    const __m128i below = _mm_packus_epi16(underSse2(_mm_unpacklo_epi8(f, zero), _mm_unpacklo_epi8(v, zero)),
                                           underSse2(_mm_unpackhi_epi8(f, zero), _mm_unpackhi_epi8(v, zero)));
    _mm_storeu_si128(p, _mm_adds_epu8(below, v));
  }
}

struct Floor {
  double addMs = 0, tintedMs = 0, overMs = 0;  // per full-screen layer, one thread
  const char* isa = "";
};

Floor measureFloor(int repeats) {
  const bool avx2 = __builtin_cpu_supports("avx2");
  std::vector<uint8_t> frame(kFramePixels * 4, 16), layerStore(kFramePixels * 4 + 4096);
  // The layer starts half a page off the frame's place in a page: where the two are a whole number
  // of pages apart (as two large blocks from the system often are), every load of the layer waits
  // for the store to the frame that seems to overlap it, and the floor came out up to 1.6 times
  // slower, depending on where the blocks happened to fall.
  const size_t shift = (reinterpret_cast<uintptr_t>(frame.data()) + 2048 - reinterpret_cast<uintptr_t>(layerStore.data())) % 4096;
  const std::span<uint8_t> layer(layerStore.data() + shift, kFramePixels * 4);
  for (size_t i = 0; i < layer.size(); ++i) layer[i] = uint8_t(i * 37 >> 3);
  constexpr int kLayers = 10;
  std::vector<double> add, tinted, over;
  for (int r = 0; r < repeats; ++r) {
    auto t0 = Clock::now();
    for (int k = 0; k < kLayers; ++k)
      avx2 ? saturatingAddAvx2(frame.data(), frame.size()) : saturatingAddSse2(frame.data(), frame.size());
    add.push_back(msSince(t0) / kLayers);
    t0 = Clock::now();
    for (int k = 0; k < kLayers; ++k)
      avx2 ? tintedAddAvx2(frame.data(), layer.data(), frame.size())
           : tintedAddSse2(frame.data(), layer.data(), frame.size());
    tinted.push_back(msSince(t0) / kLayers);
    t0 = Clock::now();
    for (int k = 0; k < kLayers; ++k)
      avx2 ? overAvx2(frame.data(), layer.data(), frame.size()) : overSse2(frame.data(), layer.data(), frame.size());
    over.push_back(msSince(t0) / kLayers);
  }
  std::printf("(floor checksum %u)\n", unsigned(frame[12345]));
  return {median(add), median(tinted), median(over), avx2 ? "avx2" : "sse2"};
}

// [SECTION] The app's moments

bool steps(sim::ScriptRunner& runner, const std::string& script) {
  std::istringstream in(script);
  if (runner.run(in, "bench")) return true;
  std::fprintf(stderr, "%s\n", runner.error().c_str());
  return false;
}

struct Timing {
  double layers = 0, oneThreadMs = 0, poolMs = 0, worstMs = 0;  // medians over the frames; the pool's worst
  double poolThreadsMs = 0;  // the median of the pool's ms times the threads that painted
  double resampledMB = 0;
  int frames = 0;
};

// Frames of a moment as the window would run them: the app steps a frame, then the painter draws
// it. The medians over the frames (and the slowest); with `busiest`, only the frames with the most
// layers count.
struct MomentFrames {
  std::vector<double> layers, ms;
  std::vector<double> threadsMs;  // ms times the threads that painted the frame
  double resampledMB = 0;  // what the painter kept for reuse at the end
};

MomentFrames drawMoment(sim::ScriptRunner& runner, CpuPainter& painter, int frames) {
  MomentFrames m;
  for (int i = 0; i < frames; ++i) {
    if (!steps(runner, "frames 1\n")) break;
    // The one-thread painter is timed by its thread's own clock, which a busy machine does not
    // stretch; the pool by the wall clock, since its other threads work too.
    const double c0 = threadMs();
    const auto t0 = Clock::now();
    painter.beginFrame(kW, kH);
    renderTree(painter, *runner.engine()->stage(), kW, kH);
    painter.endFrame();
    m.ms.push_back(painter.threads() == 1 ? threadMs() - c0 : msSince(t0));
    m.threadsMs.push_back(m.ms.back() * painter.paintedOn());
    m.layers.push_back(double(painter.pixelsDrawn()) / double(kFramePixels));
  }
  m.resampledMB = double(painter.resampledBytes() + painter.flattenedBytes()) / (1 << 20);
  return m;
}

Timing summarise(const MomentFrames& one, const MomentFrames& pool, bool busiest) {
  std::vector<size_t> order(std::min(one.ms.size(), pool.ms.size()));
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  if (busiest) {
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return one.layers[a] > one.layers[b]; });
    order.resize(std::min<size_t>(order.size(), 15));
  }
  Timing t;
  std::vector<double> layers, a, b, c;
  for (size_t i : order) {
    layers.push_back(one.layers[i]);
    a.push_back(one.ms[i]);
    b.push_back(pool.ms[i]);
    c.push_back(pool.threadsMs[i]);
    t.worstMs = std::max(t.worstMs, pool.ms[i]);
  }
  t.layers = median(layers);
  t.oneThreadMs = median(a);
  t.poolMs = median(b);
  t.poolThreadsMs = median(c);
  t.frames = int(order.size());
  t.resampledMB = one.resampledMB;
  return t;
}

const char* kToGame =
    "seed 11\nwait 4200\ntap BUT_NEWGAME\nwait 800\ntap BUT_DIFFISTART\n"
    // A fresh documents folder shows the instructions first: the back key turns both pages.
    "wait 1400\nkey escape\nwait 1100\nkey escape\nwait 2650\ngame-set fallInterval 1e12\nwait 1500\n";

// Play with reduced effects, from saved settings (instructions already read).
std::string reducedEffectsPlay(const std::string& docs) {
  return "docs " + docs +
         "\nseed 11\nwait 4200\ntap BUT_NEWGAME\nwait 800\ntap BUT_DIFFISTART\nwait 2900\n"
         "game-set fallInterval 1e12\nwait 1500\n";
}

// One row short of the stage; the drop clears a row under two ragged ones, and the UFO comes.
const char* kStageUp =
    "game-set lines 11\nwell 17 #.##.#....\nwell 18 .##.##....\nwell 19 ######....\nbrick 1 7 1\nkey space\n";

void row(const char* scene, const Timing& t, const Floor& f) {
  const double perLayer = t.layers > 0 ? t.oneThreadMs / t.layers : 0;
  const double poolPerLayer = t.layers > 0 ? t.poolMs / t.layers : 0;
  const double poolThreadsPerLayer = t.layers > 0 ? t.poolThreadsMs / t.layers : 0;
  std::printf("%-14s %6d %6.2f %9.2f %9.3f %7.2fx %9.2f %9.3f %7.2fx %8.2f %8.1f\n", scene, t.frames, t.layers,
              t.oneThreadMs, perLayer, perLayer / f.tintedMs, t.poolMs, poolPerLayer,
              poolThreadsPerLayer / f.tintedMs, t.worstMs, t.resampledMB);
}

// [SECTION] A frame shown scaled

// Frames of a moment in a window of winW × winH at another size than the content's: painted at
// the content's size and stretched over the window's pixels where they changed (`stretched`), or
// painted at the window's size. The median of the one-thread painter's CPU time a frame, ms.
double drawMomentInWindow(sim::ScriptRunner& runner, CpuPainter& painter, int winW, int winH, bool stretched,
                          int frames) {
  const double windowScale = winH / double(kH);
  std::vector<uint32_t> shown(size_t(winW) * winH);
  std::vector<CpuPainter::Rect> damage, rows;
  std::vector<double> ms;
  for (int i = 0; i < frames; ++i) {
    if (!steps(runner, "frames 1\n")) break;
    const double t0 = threadMs();
    const int w = stretched ? kW : winW, h = stretched ? kH : winH;
    const double scale = stretched ? 1 : windowScale;
    painter.beginFrame(w, h, scale);
    renderTree(painter, *runner.engine()->stage(), w, h, scale);
    painter.endFrame();
    if (stretched) {
      if (painter.takeDamage(damage)) damage.assign(1, {0, 0, kW, kH});
      painter.stretchFrame(shown.data(), winW, winW, winH, damage, rows);
    }
    ms.push_back(threadMs() - t0);
  }
  return median(ms);
}

// A whole frame stretched over a window's pixels, as a window at another size than the frame's
// shows it: by the painter, and by SDL's bilinear stretch (what the window did before), the median
// of `repeats` in ms.
void stretchRow(CpuPainter& painter, int w, int h, int repeats, const char* display) {
  std::vector<uint32_t> window(size_t(w) * h);
  const std::vector<CpuPainter::Rect> whole{{0, 0, painter.frameWidth(), painter.frameHeight()}};
  std::vector<CpuPainter::Rect> shown;
  std::vector<double> ours, theirs;
  const Bitmap& f = *painter.frame();
  SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(f.pixels()), f.width(), f.height(), 32,
                                                        f.pitchPixels() * 4, SDL_PIXELFORMAT_RGB888);
  SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormatFrom(window.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_RGB888);
  for (int r = 0; r < repeats; ++r) {
    double t0 = threadMs();
    painter.stretchFrame(window.data(), w, w, h, whole, shown);
    ours.push_back(threadMs() - t0);
    t0 = threadMs();
    if (src && dst) SDL_SoftStretchLinear(src, nullptr, dst, nullptr);
    theirs.push_back(threadMs() - t0);
  }
  SDL_FreeSurface(src);
  SDL_FreeSurface(dst);
  std::printf("%-22s %5d x %-5d %9.3f %9.3f\n", display, w, h, median(ours), median(theirs));
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::max(5, std::atoi(argv[1])) : 60;
  const Floor f = measureFloor(15);
  CpuPainter one(1), pool(0);

  // One app at a time (the engine is a single instance), played twice from the same seed: once
  // for each painter, so that each keeps its own converted and resampled pictures.
  const auto moment = [&](std::initializer_list<const char*> scripts, int frames, bool busiest, Timing& t) {
    MomentFrames m[2];
    for (int k = 0; k < 2; ++k) {
      sim::ScriptRunner runner;
      for (const char* script : scripts)
        if (!steps(runner, script)) return false;
      m[k] = drawMoment(runner, k == 0 ? one : pool, frames);
    }
    t = summarise(m[0], m[1], busiest);
    return true;
  };
  char docs[] = "/tmp/kx-painter-bench-XXXXXX";
  if (!mkdtemp(docs)) return 1;
  std::ofstream(std::string(docs) + "/settings.dat") << R"({"minFX": true, "hideInstructions": true})";
  const std::string reduced = reducedEffectsPlay(docs);
  Timing tt, tp, tr, tb;
  const bool ran = moment({"seed 11\nwait 4200\n"}, frames, false, tt) && moment({kToGame}, frames, false, tp) &&
                   moment({reduced.c_str()}, frames, false, tr) && moment({kToGame, kStageUp}, 120, true, tb);
  std::filesystem::remove_all(docs);
  if (!ran) return 1;

  std::printf("\nrow kernels %s; CPUs usable %d, pool threads %d; floor (%s, one thread) per layer: saturating add %.3f ms, "
              "tinted add %.3f ms (beside it: a picture over the frame, %.3f ms)\n\n",
              one.kernels().name, CpuPainter::usableCpus(), pool.threads(), f.isa, f.addMs, f.tintedMs, f.overMs);
  std::printf("%-14s %6s %6s %9s %9s %8s %9s %9s %8s %8s %8s\n", "moment", "frames", "layers", "1thr ms",
              "ms/layer", "/floor", "pool ms", "ms/layer", "/floor", "worst", "kept MB");
  row("title", tt, f);
  row("quiet play", tp, f);
  row("reduced fx", tr, f);
  row("busiest", tb, f);
  std::printf("\nmedians over the frames (busiest: the 15 frames with the most layers); layers: pixels covered "
              "over the frame's;\n1thr ms: the one-thread painter's CPU time a frame; /floor: the painter's ms per layer over the tinted-add floor's (pool: times the "
              "threads that painted the frame, so 1.0 means each was at the floor; light frames are painted on one); worst: the pool's slowest frame, ms;\nkept MB: the "
              "resampled draws and flattened runs of draws the painter keeps for reuse\n");

  // The moments in the default windows of displays near the content's height, painted either way.
  std::printf("\n%-22s %13s %-12s %13s %13s\n", "default window of a", "window", "moment", "stretched ms",
              "at window ms");
  const struct {
    const char* display;
    int w, h;
  } windows[] = {{"1080-line display", 547, 972}, {"1440-line display", 729, 1296}, {"1600-line display", 810, 1440}};
  for (const auto& win : windows)
    for (const auto& [name, scripts] : std::initializer_list<std::pair<const char*, std::vector<const char*>>>{
             {"title", {"seed 11\nwait 4200\n"}}, {"quiet play", {kToGame}}, {"stage up", {kToGame, kStageUp}}}) {
      // Each way on an app and a painter of its own, from the same seed.
      double ms[2] = {0, 0};
      for (int k = 0; k < 2; ++k) {
        CpuPainter painter(1);
        sim::ScriptRunner runner;
        for (const char* script : scripts)
          if (!steps(runner, script)) return 1;
        ms[k] = drawMomentInWindow(runner, painter, win.w, win.h, k == 0, frames);
      }
      std::printf("%-22s %5d x %-5d %-12s %13.2f %13.2f\n", win.display, win.w, win.h, name, ms[0], ms[1]);
    }
  std::printf("one-thread painters, medians over the frames (CPU time): painted at 720 x 1280 and stretched where "
              "it changed, or painted at the window's size\n");

  // The busiest frame, last painted by the one-thread painter, shown in the window a display of
  // each height opens by default (nine tenths of its height).
  std::printf("\n%-22s %13s %9s %9s\n", "the frame shown scaled", "window", "ours ms", "SDL ms");
  stretchRow(one, 547, 972, 40, "1080-line display");
  stretchRow(one, 810, 1440, 40, "1600-line display");
  stretchRow(one, 1094, 1944, 40, "2160-line display");
  std::printf("whole frames stretched, one thread, medians of 40 (thread CPU time)\n");
  return 0;
}
