// Cost of the toolkit's layout and of drawing what it lays out: a window of 40 mixed widgets
// (sizes, margins, new lines, bordered and plain) on the headless engine with the CPU painter.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/toolkit_scene.h"
#include "toolkit/toolkit.h"
#include "toolkit/window.h"

namespace {

// A bordered box, as most widget kinds draw one behind themselves.
class Box : public kx::Widget {
 public:
  explicit Box(kx::Toolkit& gui) : Widget(gui, kx::TYPE_BUTTON) {}
  void _build() override { insert(std::make_shared<kx::Group>()); }
  void _update() override {
    if (!isFading) alpha = restingAlpha();
    gui._AddBorder(*this);
  }
};

struct Scene : kx::bench::ToolkitScene {
  kx::WidgetPtr window;

  Scene() {
    window = gui->NewWindow(kx::makeProps({{"theme", "theme_1"}, {"name", "WIN"}, {"x", "center"},
                                           {"y", "center"}, {"width", "90%"}, {"height", "auto"},
                                           {"scale", 2}, {"margin", 15}, {"shadow", true},
                                           {"caption", "Forty widgets"}, {"closeButton", true}}));
    const kx::Value::List panel{"normal", 6, 1, 0.12, 0.12, 0.0, 0.4, 0.72, 0.72, 0.72, 0.6};
    const kx::Value::List inset{"inset", 4, 1, 0.0, 0.0, 0.0, 0.2};
    for (int i = 0; i < 40; ++i) {
      auto w = std::make_shared<Box>(*gui);
      auto p = kx::makeProps({{"theme", "theme_1"},
                              {"name", "W" + std::to_string(i)},
                              {"parentGroup", "WIN"},
                              {"width", i % 5 == 0 ? kx::Value("95%") : kx::Value(40.0 + (i % 4) * 25)},
                              {"height", 16.0 + (i % 3) * 6},
                              {"leftMargin", i % 2 * 3},
                              {"bottomMargin", 2},
                              {"newLayoutLine", i % 7 == 0},
                              {"border", i % 3 == 0 ? panel : i % 3 == 1 ? inset : kx::Value::List{}}});
      if (gui->adopt(w, p, "NewBox", 40, 20, 9999, 9999)) gui->finish(w, "");
    }
    window->layout(true);
  }
};

void BM_LayoutWindowOf40(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) scene.window->layout(true);
  state.counters["height"] = scene.window->Shape.H();
}
BENCHMARK(BM_LayoutWindowOf40)->Unit(benchmark::kMicrosecond);

// Redrawing the window from its record (what a change of its properties costs), then a frame.
void BM_UpdateWindowOf40(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) {
    scene.window->update();
    kx::bench::paint(*scene.engine);
  }
}
BENCHMARK(BM_UpdateWindowOf40)->Unit(benchmark::kMicrosecond);

// One frame of the window as it stands: the whole screen painted.
void BM_FrameWindowOf40(benchmark::State& state) {
  Scene scene;
  kx::RenderStats stats;
  for (auto _ : state) stats = kx::bench::paint(*scene.engine);
  state.counters["drawn"] = stats.drawn;
  state.counters["skipped"] = stats.skipped;
}
BENCHMARK(BM_FrameWindowOf40)->Unit(benchmark::kMicrosecond);

// The same window hidden: it must cost next to nothing to draw.
void BM_FrameWindowOf40Hidden(benchmark::State& state) {
  Scene scene;
  scene.window->show(false);
  kx::RenderStats stats;
  for (auto _ : state) stats = kx::bench::paint(*scene.engine);
  state.counters["drawn"] = stats.drawn;
  state.counters["skipped"] = stats.skipped;
}
BENCHMARK(BM_FrameWindowOf40Hidden)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
