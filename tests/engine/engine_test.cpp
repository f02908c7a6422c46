// The engine's frame: when a finished frame is shown. A frame is held, when it is ready sooner than
// the slowest of the last ones was, until as long after its start, so that a frame slower to paint
// than the one before does not show late by the difference; the first frame is never held, and no
// frame for more than 60 % of a frame's time.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/engine.h"

namespace kx {
namespace {

constexpr double kFrameMs = 1000.0 / 30;

// A window whose frames start on the dot and take a given time to be ready, on a clock of its own.
class SteppedBackend : public Backend {
 public:
  SteppedBackend(std::vector<double> work, std::vector<double>& shownAt)
      : work_(std::move(work)), shownAt_(shownAt) {}
  bool open(const EngineConfig&) override { return true; }
  const char* name() const override { return "stepped"; }
  bool headless() const override { return true; }
  double visibleWidth() const override { return 720; }
  double visibleHeight() const override { return 1280; }
  double clock() const override { return clock_; }
  // The frame's work happens between reading the clock and showing the frame.
  void pollEvents(std::vector<RawEvent>&) override { clock_ += work_[frame_]; }
  Painter* painter() override { return nullptr; }
  bool drawsEveryFrame() const override { return true; }
  void present() override { shownAt_.push_back(clock_); }
  void holdFrame(double until) override { clock_ = std::max(clock_, until); }
  void waitNextFrame() override { clock_ = double(++frame_) * kFrameMs; }

 private:
  std::vector<double> work_;
  std::vector<double>& shownAt_;
  double clock_ = 0;
  size_t frame_ = 0;
};

TEST(EngineFrame, ShowsFramesAtSteadyStepsWhateverEachTookToBeReady) {
  struct Case {
    const char* what;
    std::vector<double> work;     // ms each frame takes to be ready
    std::vector<double> shownAt;  // ms after its own start that each frame is shown
  } cases[] = {
      {"alike frames, at once", {5, 5, 5, 5}, {5, 5, 5, 5}},
      {"the first frame is never held", {9, 3}, {9, 9}},
      {"one slower frame shows late once; the next ones are held as long",
       {4, 4, 12, 4, 4},
       {4, 4, 12, 12, 12}},
      {"slow and quick by turns, steady after the first slow one", {4, 12, 4, 12, 4}, {4, 12, 12, 12, 12}},
      {"held at most 60 % of a frame", {5, 25, 5}, {5, 25, 0.6 * kFrameMs}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<double> shown;
    Engine engine{std::make_unique<SteppedBackend>(c.work, shown)};
    for (size_t i = 0; i < c.work.size(); ++i) engine.frame();
    ASSERT_EQ(shown.size(), c.shownAt.size());
    for (size_t i = 0; i < shown.size(); ++i)
      EXPECT_NEAR(shown[i] - double(i) * kFrameMs, c.shownAt[i], 1e-9) << i;
  }
}

}  // namespace
}  // namespace kx
