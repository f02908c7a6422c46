// Frame cost of the leaderboard: the title screen with its main menu, beside the title with the
// leaderboard window open, its list filled with the server's top 100 and scrolled through the
// list's mask, on the headless app at 720 × 1280 drawn by the CPU painter (what the window uses
// without a GPU). Each frame is timed as update + render; counters give the median and worst ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench/app_session.h"
#include "toolkit/custom_list.h"
#include "toolkit/toolkit.h"
#include "toolkit/window.h"

namespace {

using namespace kx;
using bench::Session;

std::vector<LeaderboardEntry> topHundred() {
  std::vector<LeaderboardEntry> entries;
  for (int i = 100; i >= 1; --i)
    entries.push_back({std::to_string(150 * i), std::to_string(1 + i / 12), "PLAYER-" + std::to_string(i), "1",
                       "01:00|" + std::to_string(i) + "|0|0|0|" + std::to_string(i) + "|0", "2026-12-24"});
  return entries;
}

void report(benchmark::State& state, std::vector<double>& ms) {
  if (ms.empty()) return;
  std::sort(ms.begin(), ms.end());
  state.counters["median_ms"] = ms[ms.size() / 2];
  state.counters["worst_ms"] = ms.back();
  state.counters["frames"] = double(ms.size());
}

// Argument 0: the title alone; 1: the leaderboard open and scrolling.
void BM_TitleFrame(benchmark::State& state) {
  const bool board = state.range(0) == 1;
  Session s(PainterKind::cpu);
  if (!s.ready()) {
    state.SkipWithError("the app did not load");
    return;
  }
  // The menu's slide-in over.
  for (int i = 0; i < 60; ++i) s.engine().frame();
  std::shared_ptr<CustomList> list;
  if (board) {
    const std::vector<LeaderboardEntry> entries = topHundred();
    Title->fillScoreList(&entries);
    Title->stepForward("WIN_HSCORE");
    for (int i = 0; i < 60; ++i) s.engine().frame();
    list = std::dynamic_pointer_cast<CustomList>(GUI->GetHandle("LST_SCORES"));
    if (!list || !GUI->GetHandle("WIN_HSCORE")->isVisible) {
      state.SkipWithError("the leaderboard did not open");
      return;
    }
  }
  std::vector<double> ms;
  int step = 0;
  for (auto _ : state) {
    // Down the list and back, a row a frame.
    if (list) list->scrollBy((step++ / 90) % 2 == 0 ? 1 : -1);
    ms.push_back(s.timedFrame());
  }
  report(state, ms);
}
BENCHMARK(BM_TitleFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(180);

}  // namespace

BENCHMARK_MAIN();
