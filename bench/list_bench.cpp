// Cost of a frame while the custom list scrolls: a leaderboard of 100 rows (rank, name and score
// texts and a picture each) in a window, masked, moved a few units every frame as a drag moves
// it; beside it the same window without the list, and the list at rest. Headless engine, CPU
// painter, the whole screen painted each frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/toolkit_scene.h"
#include "toolkit/custom_list.h"
#include "toolkit/toolkit.h"
#include "toolkit/window.h"

namespace {

struct Scene : kx::bench::ToolkitScene {
  std::shared_ptr<kx::CustomList> list;

  explicit Scene(bool withList) {
    gui->NewWindow(kx::makeProps({{"name", "WIN_HSCORE"}, {"x", "center"}, {"y", "center"}, {"width", "90%"},
                                  {"height", 1000}, {"caption", "TOP PLAYERS"}, {"closeButton", true},
                                  {"shadow", true}, {"margin", 15}}));
    if (!withList) return;
    kx::Value::List items;
    kx::TextStyle style;
    style.font = kx::Fonts::kYanoneBold;
    style.size = 24;
    style.color = {0.2f, 0.1f, 0, 1};
    for (int i = 1; i <= 100; ++i) {
      auto row = kx::newGroup();
      auto rank = kx::newText(row, std::to_string(i) + ".", 0, 20, style);
      rank->anchorX = 0;
      auto name = kx::newText(row, "PLAYER NUMBER " + std::to_string(i), 60, 20, style);
      name->anchorX = 0;
      auto score = kx::newText(row, std::to_string(250000 - i * 1234), 480, 20, style);
      score->anchorX = 1;
      auto flag = kx::newRect(row, 500, 8, 24, 24);
      flag->anchorX = flag->anchorY = 0;
      flag->setFillColor({0.2f, 0.5f, 0.9f, 1});
      items.push_back(kx::makeProps({{"content", row}, {"rank", i}}));
    }
    list = std::static_pointer_cast<kx::CustomList>(
        gui->NewCustomList(kx::makeProps({{"name", "LST_HSCORE"}, {"parentGroup", "WIN_HSCORE"}, {"width", "100%"},
                                          {"height", 800}, {"scrollbar", "onScroll"}, {"scrollbarAlpha", 0},
                                          {"list", kx::makeList(items)}})));
    gui->GetHandle("WIN_HSCORE")->layout(true);
    // Every text rasterised once, as the first frames that show them would.
    for (int i = 0; i < 100; ++i) {
      list->scrollTo(i + 1);
      kx::bench::paint(*engine);
    }
    list->scrollTo(1);
  }
};

// The window alone: what the screen costs without the list.
void BM_FrameWindowWithoutList(benchmark::State& state) {
  Scene scene(false);
  for (auto _ : state) {
    scene.engine->frame();
    kx::bench::paint(*scene.engine);
  }
}
BENCHMARK(BM_FrameWindowWithoutList)->Unit(benchmark::kMicrosecond);

// The list at rest.
void BM_FrameListAtRest(benchmark::State& state) {
  Scene scene(true);
  kx::RenderStats stats;
  for (auto _ : state) {
    scene.engine->frame();
    stats = kx::bench::paint(*scene.engine);
  }
  state.counters["drawn"] = stats.drawn;
  state.counters["skipped"] = stats.skipped;
}
BENCHMARK(BM_FrameListAtRest)->Unit(benchmark::kMicrosecond);

// The list dragged 7 units a frame, down to the end and back, rows re-bound as they pass.
void BM_FrameListScrolling(benchmark::State& state) {
  Scene scene(true);
  kx::CustomList& list = *scene.list;
  double step = -7;
  kx::RenderStats stats;
  for (auto _ : state) {
    list.isSliding = true;
    list.listY += step;
    list._arrangeList();
    if (list.listY <= list.listMinY || list.listY >= 0) step = -step;
    scene.engine->frame();
    stats = kx::bench::paint(*scene.engine);
  }
  state.counters["drawn"] = stats.drawn;
  state.counters["skipped"] = stats.skipped;
}
BENCHMARK(BM_FrameListScrolling)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
