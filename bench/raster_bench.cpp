// The loading screen's two full-screen shape rasters (diagonal stripes and a vignette), made as the
// first frame waits on them, on one thread: run under `taskset -c N` for a single core's figure.
#include <benchmark/benchmark.h>

#include "engine/raster.h"

namespace {

using namespace kx;

void rasterise(benchmark::State& state, const Fill& fill) {
  for (auto _ : state) {
    ShapeRaster r = rasterShape(720, 1280, 0, fill, 0, {0, 0, 0, 0});
    benchmark::DoNotOptimize(r.bitmap->pixels());
  }
}

void Stripes(benchmark::State& state) {
  rasterise(state, StripeFill{.periods = {16, 16, 16, 16}, .angle = 45, .color = {1, 1, 1, 1}});
}
void Vignette(benchmark::State& state) {
  rasterise(state, RadialFill{.inner = {0, 0, 0, 0},
                              .outer = {0, 0, 0, 1},
                              .innerRadius = 0.25,
                              .outerRadius = 0.85,
                              .aspect = 1});
}

}  // namespace

BENCHMARK(Stripes)->Unit(benchmark::kMillisecond);
BENCHMARK(Vignette)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
