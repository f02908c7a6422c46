// The slider: values from finger positions (steps, ends, reversed), clamping and reporting, the
// knob in whole percent, tick marks, the bubble, and a drag through the engine.
#include "toolkit/slider.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/toolkit/toolkit_fixture.h"

namespace kx::testing {
namespace {

// Checks how a slider turns positions into values and values back into knob places and change
// reports. slider() makes one 440 units long, with a handler that records each reported value in
// changes_, in order and from creation on. Tests either call _setPosH or _setPosV with a position
// in the slider's own coordinates, or send touches in screen coordinates. The travel is shorter
// than the widget by one frame size F: it runs from F/2 to 440 - F/2, U long.
class SliderTest : public ToolkitFixture {
 protected:
  std::shared_ptr<Slider> slider(Props extra) {
    auto p = makeProps({{"theme", "theme_1"}, {"name", "SLD_TEST"}, {"width", 440}, {"x", 100}, {"y", 500},
                        {"onChange", Handler([this](const WidgetEvent& e) { changes_.push_back(e.value.asNumber()); })}});
    // Set last, so a test's own keys replace the defaults; a test that passes its own onChange
    // would leave changes_ empty.
    for (const auto& [k, v] : extra.fields()) p->set(k, v);
    return std::static_pointer_cast<Slider>(gui_->NewSlider(p));
  }
  double f() const { return gui_->theme("theme_1")->widgetFrameSize; }
  std::vector<double> changes_;
};

TEST_F(SliderTest, VolumeSliderSnapsToTensAtOrBelowTheFinger) {
  auto s = slider({{"maxValue", 100}, {"step", 10}, {"value", 50},
                   {"textFormatter", sliderFormatter([](double v) { return numberToText(v) + "%"; })}});
  ASSERT_TRUE(s);
  const double F = f(), U = 440 - F;
  struct Case {
    double t;
    double value;
  };
  // F/2 is the start of the travel; each step is U/10 long.
  const std::vector<Case> cases{{-50, 0},           {F / 2, 0},           {F / 2 + U * 0.1 - 0.5, 0},
                                {F / 2 + U * 0.1, 10}, {F / 2 + U * 0.75, 70}, {440 - F / 2 - 0.5, 90},
                                {440 - F / 2, 100},    {900, 100}};
  // Worked with F = 40: U = 400, a step is 40 long and the travel runs from 20 to 420. Position
  // 59.5 is still 0, 60 is 10, 320 is 75 percent and drops to 70, and 419.5 drops to 90.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    s->_setPosH(c.t);
    EXPECT_EQ((*s->Props)["value"].asNumber(), c.value);
  }
  s->_setPosH(F / 2 + U * 0.75);
  EXPECT_EQ(s->BubbleText->text(), "70%");
  EXPECT_EQ((*s->Props)["percent"].asNumber(), 70);
  // The knob follows the snapped 70, not the finger's 75.
  EXPECT_DOUBLE_EQ(s->Knob->x, std::floor(F / 2 + 0.7 * U));
}

TEST_F(SliderTest, ReversedPutsTheMaximumAtTheStart) {
  auto s = slider({{"maxValue", 100}, {"step", 10}, {"reversed", true}});
  ASSERT_TRUE(s);
  const double F = f(), U = 440 - F;
  s->_setPosH(0);
  EXPECT_EQ((*s->Props)["value"].asNumber(), 100);
  // Just short of the 30 mark counted from the end: snaps toward the minimum.
  s->_setPosH(440 - F / 2 - U * 0.3 + 1);
  // With F = 40 the finger is at 301, which is 119 of 400 from the end, or 29.75, so the step
  // below is 20.
  EXPECT_EQ((*s->Props)["value"].asNumber(), 20);
  EXPECT_DOUBLE_EQ(s->Knob->x, std::floor(440 - F / 2 - 0.2 * U));
}

TEST_F(SliderTest, ClampsStoresUnroundedAndReportsOnlyChanges) {
  auto s = slider({{"value", 5}});
  ASSERT_TRUE(s);
  // Created with 5 on 0..1: clamped to 1 and reported during creation.
  EXPECT_EQ(changes_, std::vector<double>{1});
  s->set("value", 0.333);
  EXPECT_EQ((*s->Props)["value"].asNumber(), 0.333);
  EXPECT_EQ((*s->Props)["percent"].asNumber(), 33);
  s->set("value", 0.333);
  s->set("value", -4);
  EXPECT_EQ((*s->Props)["value"].asNumber(), 0);
  EXPECT_EQ(changes_, (std::vector<double>{1, 0.333, 0}));
  s->update();
  EXPECT_EQ(changes_.size(), 3u);
}

TEST_F(SliderTest, DrawsTickMarksAboveStepOne) {
  struct Case {
    double tickStep;
    size_t marks;
  };
  // Both ends get a mark: steps of 2 over 0 to 10 give 6 marks, steps of 5 give 3.
  for (const Case c : {Case{1, 0}, Case{2, 6}, Case{5, 3}}) {
    SCOPED_TRACE(c.tickStep);
    auto s = slider({{"maxValue", 10}, {"tickStep", c.tickStep}});
    ASSERT_TRUE(s);
    EXPECT_EQ(s->Ticks->numChildren(), c.marks);
    if (c.marks > 0) {
      EXPECT_EQ(s->Ticks->childAt(0)->x, std::floor(f() / 2));
      EXPECT_EQ(s->Ticks->childAt(c.marks - 1)->x, std::floor(440 - f() / 2));
    }
    // Frees the name for the next round, which makes a slider with the same one.
    s->destroy();
  }
}

TEST_F(SliderTest, DragFollowsTheFingerAndHidesTheBubbleOnRelease) {
  auto s = slider({{"maxValue", 100}, {"step", 10}});
  ASSERT_TRUE(s);
  const double F = f(), U = 440 - F, y = 500 + F / 2;
  touch(TouchPhase::began, 100 + F / 2 + U * 0.3, y);
  frames(1);
  EXPECT_EQ((*s->Props)["value"].asNumber(), 30);
  frames(10);
  EXPECT_EQ(s->Bubble->alpha, 1);
  // Past the end, outside the widget: still followed, stopping at the end.
  touch(TouchPhase::moved, 700, y + 200);
  frames(1);
  EXPECT_EQ((*s->Props)["value"].asNumber(), 100);
  touch(TouchPhase::ended, 700, y + 200);
  frames(1);
  EXPECT_EQ(s->Bubble->alpha, 0);
  // Letting go adds no report, and the starting 0 was never one.
  EXPECT_EQ(changes_, (std::vector<double>{30, 100}));
}

TEST_F(SliderTest, VerticalRunsTopToBottom) {
  auto s = slider({{"vertical", true}, {"width", "auto"}, {"height", 300}, {"maxValue", 100}});
  ASSERT_TRUE(s);
  EXPECT_EQ(s->Shape.W(), f());
  s->_setPosV(f() / 2 + (300 - f()) / 2);
  EXPECT_EQ((*s->Props)["value"].asNumber(), 50);
  EXPECT_DOUBLE_EQ(s->Knob->y, std::floor(f() / 2 + 0.5 * (300 - f())));
  EXPECT_DOUBLE_EQ(s->Knob->x, f() / 2);
  EXPECT_EQ(s->EndCap->y, 300);
}

}  // namespace
}  // namespace kx::testing
