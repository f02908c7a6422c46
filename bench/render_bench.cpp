// Cost of drawing a busy frame on the software renderer: 200 textured cells plus 20 full-screen
// additive layers at 720 × 1280, next to the cost of the same pixel area as a plain saturating add
// (the floor any CPU renderer could reach).
#include <benchmark/benchmark.h>

#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <vector>

#include "engine/backend_headless.h"
#include "engine/engine.h"
#include "engine/render.h"

namespace {

constexpr int kW = 720, kH = 1280;
constexpr int kCells = 200, kLayers = 20, kCell = 51;

kx::BitmapPtr cellPicture() {
  // The picture is the size of one grid step, so neighbouring cells touch without overlapping.
  auto b = kx::Bitmap::create(kCell, kCell);
  for (int y = 0; y < kCell; ++y)
    for (int x = 0; x < kCell; ++x) {
      // Distance in pixels to the nearest side, 0 on the border and 25 at the centre. The grey
      // rises from 120 by 8 a step and is capped at 255 from edge 17 on (120 + 136 = 256), which
      // also keeps the cast to a byte from wrapping. The border row has alpha 128, so a cell needs
      // real blending there.
      const int edge = std::min({x, y, kCell - 1 - x, kCell - 1 - y});
      const uint8_t v = uint8_t(std::min(255, 120 + edge * 8));
      // Rows are stepped by the pitch, which need not equal the width.
      b->pixels()[y * b->pitchPixels() + x] = kx::packArgb(edge == 0 ? 128 : 255, v, v, v);
    }
  b->changed();
  return b;
}

kx::BitmapPtr glowPicture() {
  auto b = kx::Bitmap::create(256, 256);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      // The centre lies between pixels 127 and 128, which keeps the glow symmetric. A corner gives
      // d = 1.41, so 1 - d is negative and has to be raised to 0 before the cast to a byte.
      const double d = std::hypot(x - 127.5, y - 127.5) / 128;
      b->pixels()[y * b->pitchPixels() + x] = kx::packArgb(uint8_t(std::max(0.0, 1 - d) * 255), 255, 255, 255);
    }
  b->changed();
  return b;
}

// A well of cells under full-screen glows, the shape of the game's busiest moments.
void buildScene(kx::Engine& engine) {
  // These calls name no engine, so the engine must be constructed before the scene is built.
  auto cells = kx::newGroup();
  const auto cell = cellPicture();
  for (int i = 0; i < kCells; ++i) {
    // Ten columns by twenty rows: i = 199 lands at x = 105 + 9 × 51 = 564 and y = 130 + 19 × 51 =
    // 1099. The integer division picks the row.
    auto img = kx::newImage(cells, cell, 105 + (i % 10) * kCell, 130 + (i / 10) * kCell);
    img->setTint({0.3f + (i % 7) * 0.1f, 0.5f, 1.0f - (i % 5) * 0.15f, 1});
  }
  const auto glow = glowPicture();
  for (int i = 0; i < kLayers; ++i) {
    auto layer = kx::newImage(nullptr, glow, kW / 2.0, kH / 2.0);
    layer->setWidth(kW);
    layer->setHeight(kH);
    layer->blendMode = kx::BlendMode::add;
    // The tint is faint because the layers add up: twenty of them bring at most 20 × 0.05 = 1.0 of
    // red, 0.8 of green and 0.6 of blue.
    layer->setTint({0.05f, 0.04f, 0.03f, 1});
  }
  (void)engine;
}

kx::EngineConfig painter(kx::PainterKind kind) {
  kx::EngineConfig c;
  c.painter = kind;
  return c;
}

// Engine and scene are made once, before the timed loop, so an iteration measures just beginning
// the frame, walking the tree and ending the frame. Both painter kinds get the same scene, which
// makes their figures comparable.
void busyFrame(benchmark::State& state, kx::PainterKind kind) {
  kx::Engine engine{kx::makeHeadlessBackend(), painter(kind)};
  buildScene(engine);
  kx::Painter* p = engine.backend().painter();
  for (auto _ : state) {
    p->beginFrame(kW, kH);
    kx::renderTree(*p, *engine.stage(), kW, kH);
    p->endFrame();
  }
  state.counters["objects"] = double(kx::countObjects(engine.stage()));
}
void BM_BusyFrame_SdlSoftware(benchmark::State& state) { busyFrame(state, kx::PainterKind::sdl); }
void BM_BusyFrame_CpuPainter(benchmark::State& state) { busyFrame(state, kx::PainterKind::cpu); }
BENCHMARK(BM_BusyFrame_SdlSoftware)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_BusyFrame_CpuPainter)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Same grid as the busy frame but without glow layers or tints, so the gap between the two results
// is not the layers' cost alone.
void cellsOnly(benchmark::State& state, kx::PainterKind kind) {
  kx::Engine engine{kx::makeHeadlessBackend(), painter(kind)};
  auto cells = kx::newGroup();
  const auto cell = cellPicture();
  for (int i = 0; i < kCells; ++i) kx::newImage(cells, cell, 105 + (i % 10) * kCell, 130 + (i / 10) * kCell);
  kx::Painter* p = engine.backend().painter();
  for (auto _ : state) {
    p->beginFrame(kW, kH);
    kx::renderTree(*p, *engine.stage(), kW, kH);
    p->endFrame();
  }
}
void BM_CellsOnly_SdlSoftware(benchmark::State& state) { cellsOnly(state, kx::PainterKind::sdl); }
void BM_CellsOnly_CpuPainter(benchmark::State& state) { cellsOnly(state, kx::PainterKind::cpu); }
BENCHMARK(BM_CellsOnly_SdlSoftware)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_CellsOnly_CpuPainter)->Unit(benchmark::kMillisecond)->MinTime(0.5);

// The same pixel area as the busy frame (clear, cells, layers) done as a plain per-byte saturating
// add of a constant colour: what the pixels alone cost, the floor of any CPU renderer.
void BM_PixelAreaAlone_SaturatingAdd(benchmark::State& state) {
  std::vector<uint8_t> frame(size_t(kW) * kH * 4, 16);
  // 921,600 pixels × 21 for the clear and the layers, plus 200 × 51 × 51 = 520,200 for the cells,
  // gives 19,873,800. That splits into 21 whole passes and a rest of 520,200, which is always
  // shorter than the buffer.
  const size_t area = size_t(kW) * kH * (1 + kLayers) + size_t(kCells) * kCell * kCell;
  const size_t passes = area / (size_t(kW) * kH), rest = area % (size_t(kW) * kH);
  const uint8_t add[4] = {1, 2, 3, 0};
  auto addPass = [&](size_t pixels) {
    uint8_t* px = frame.data();
    size_t i = 0;
#ifdef __SSE2__
    const __m128i k = _mm_setr_epi8(1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0);
    // Sixteen bytes are four pixels, so the constant repeats the four channel steps four times.
    // The loads are unaligned because a byte vector promises no 16-byte alignment.
    for (; i + 16 <= pixels * 4; i += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px + i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(px + i), _mm_adds_epu8(v, k));
    }
#endif
    // Finishes what the vector loop left, or does the whole pass without SSE2. The index is a
    // multiple of 4 on entry, so i & 3 still selects the right channel.
    for (; i < pixels * 4; ++i) {
      // The sum is formed wider than a byte, so 254 + 3 gives 257 and is clamped to 255 instead of
      // wrapping to 1.
      const unsigned v = px[i] + add[i & 3];
      px[i] = uint8_t(v > 255 ? 255 : v);
    }
  };
  for (auto _ : state) {
    for (size_t p = 0; p < passes; ++p) addPass(size_t(kW) * kH);
    addPass(rest);
    benchmark::DoNotOptimize(frame.data());
  }
}
BENCHMARK(BM_PixelAreaAlone_SaturatingAdd)->Unit(benchmark::kMillisecond)->MinTime(0.5);

}  // namespace

BENCHMARK_MAIN();
