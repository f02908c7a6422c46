// Frame cost of the game's busiest moment next to a quiet one, on the headless app at 720 × 1280,
// drawn by our CPU painter (sdl:0) and by SDL's software renderer (sdl:1). The busy moment: a four-row explosive clear at stage 2 that is also a
// stage-up with a time bonus, so the UFO flies in, beams its rows away and leaves, while three coin
// bursts go off as the result window would make them. Each frame is timed as update + render.
//
// Counters: ms per frame (median and worst over every frame of every iteration), live display
// objects before the moment, at its peak and once its effects have ended (the hidden glyphs of the
// last big text stay until the next text, so "after" differs from "before" by the lengths of the
// texts), and the frames replayed.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/app_session.h"
#include "core/globals.h"
#include "core/settings.h"
#include "engine/backend_headless.h"
#include "engine/engine.h"
#include "engine/render.h"
#include "game/game.h"
#include "screens/title.h"

namespace {

using namespace kx;
using bench::Session;

// Rows 16-19 full but for column 0, three ragged rows above them for the UFO to burst, and an
// upright four-cell brick standing in the gap; set on the bottom it lands and completes all four.
void setUpFourRowClear() {
  Game->Brick.reset();
  for (int c = 0; c < cols; ++c)
    for (int r = 0; r < rows; ++r) {
      CellSprite& cell = *Game->Map[size_t(c)][size_t(r)];
      const bool full = r >= rows - 4 && c != 0;
      const bool ragged = r >= rows - 7 && r < rows - 4 && c % 3 != 0;
      cell.filled = cell.isVisible = full || ragged;
      if (cell.filled) cell.setColor(brickColors[size_t(c + r) % brickColors.size()]);
    }
  BrickRecord b = getBrickData(1);
  b.cs = {0, 0, 0, 0};
  b.rs = {0, 1, 2, 3};
  b.c = 0;
  b.r = rows - 4;
  Game->Brick = b;
  Game->draw();
}

struct Figures {
  std::vector<double> frameMs;
  double worstUpdateMs = 0;
  size_t before = 0, peak = 0, after = 0, frames = 0;
};

void report(benchmark::State& state, Figures& f) {
  if (f.frameMs.empty()) return;
  std::sort(f.frameMs.begin(), f.frameMs.end());
  state.counters["median_ms"] = f.frameMs[f.frameMs.size() / 2];
  state.counters["worst_ms"] = f.frameMs.back();
  state.counters["worst_update_ms"] = f.worstUpdateMs;
  state.counters["objects_before"] = double(f.before);
  state.counters["objects_peak"] = double(f.peak);
  state.counters["objects_after"] = double(f.after);
  state.counters["frames"] = double(f.frames);
}

// Runs untimed frames until the effects of the moment are over: the UFO gone, the bonus dial's
// window (which lights a ring at each step) run out and the last short-lived images ended.
void settle(Session& s, double since) {
  for (int i = 0; i < 600 && (Game->GrpUfo || s.engine().now() < since + lineBonusTime + 600); ++i)
    s.engine().frame();
}

// Argument: 0 our CPU painter (what the window uses without a GPU), 1 SDL's software renderer.
PainterKind painterOf(const benchmark::State& state) {
  return state.range(0) == 0 ? PainterKind::cpu : PainterKind::sdl;
}

void onBothPainters(benchmark::internal::Benchmark* b) {
  b->ArgName("sdl")->Arg(0)->Arg(1)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
}

void BM_EffectsBusiestMoment(benchmark::State& state) {
  Session s(painterOf(state));
  if (!s.ready()) {
    state.SkipWithError("the app did not load");
    return;
  }
  Figures f;
  for (auto _ : state) {
    if (!s.startGame(true)) {
      state.SkipWithError("no game started");
      return;
    }
    Game->level = 2;
    Game->lines = linesToGet - 4;
    // Within the bonus window of a previous clearing, so the time bonus shows as well.
    Game->lastLineTime = s.engine().now() - 1000;
    for (int i = 0; i < 60; ++i) s.engine().frame();  // the spawn's effects end
    setUpFourRowClear();
    f.before = s.objects();
    const double start = s.engine().now();

    double total = 0;
    bool ufoCame = false;
    int frame = 0;
    // Timed from the landing until the UFO has left again, at most 10 s.
    for (; frame < 300; ++frame) {
      // The landing belongs to the first frame's update, as it would in play.
      double landingMs = 0;
      if (frame == 0) {
        const auto t0 = std::chrono::steady_clock::now();
        Game->move(0, 1);
        landingMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      }
      // Coin bursts at the right of three result rows, a few frames apart.
      if (frame == 6 || frame == 12 || frame == 18) Game->fx_coins(0.75 * deviceW, (30 + 2 * frame) * vh);
      const double ms = landingMs + s.timedFrame();
      s.lastUpdateMs += landingMs;
      f.frameMs.push_back(ms);
      f.worstUpdateMs = std::max(f.worstUpdateMs, s.lastUpdateMs);
      total += ms;
      f.peak = std::max(f.peak, s.objects());
      ufoCame = ufoCame || Game->GrpUfo;
      if (ufoCame && !Game->GrpUfo) break;
    }
    f.frames = size_t(frame);
    state.SetIterationTime(total / 1000);

    settle(s, start);
    f.after = s.objects();
    Game->tearDown();
  }
  report(state, f);
}
BENCHMARK(BM_EffectsBusiestMoment)->Apply(onBothPainters);

// Quiet play: the brick falls by the clock, nothing is cleared.
void BM_EffectsQuietPlay(benchmark::State& state) {
  Session s(painterOf(state));
  if (!s.ready()) {
    state.SkipWithError("the app did not load");
    return;
  }
  Figures f;
  for (auto _ : state) {
    if (!s.startGame(false)) {
      state.SkipWithError("no game started");
      return;
    }
    for (int i = 0; i < 60; ++i) s.engine().frame();
    f.before = s.objects();
    double total = 0;
    constexpr int kFrames = 90;
    for (int frame = 0; frame < kFrames; ++frame) {
      const double ms = s.timedFrame();
      f.frameMs.push_back(ms);
      f.worstUpdateMs = std::max(f.worstUpdateMs, s.lastUpdateMs);
      total += ms;
      f.peak = std::max(f.peak, s.objects());
    }
    f.frames = kFrames;
    f.after = s.objects();
    state.SetIterationTime(total / 1000);
    Game->tearDown();
  }
  report(state, f);
}
BENCHMARK(BM_EffectsQuietPlay)->Apply(onBothPainters);

}  // namespace

BENCHMARK_MAIN();
