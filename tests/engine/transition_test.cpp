// Tweens: delay and time, start values, repeats, cancelling, completions and removed targets.
// Frames come every 1000/30 ms, so the frames at 100, 200, 300 ... ms fall exactly on whole tenths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/backend_headless.h"
#include "engine/engine.h"

namespace kx {
namespace {

// Runs tweens on a rectangle in a headless engine and compares its properties with values worked
// out by hand at chosen clock times. A test starts tweens through `transition`, lets runUntil play
// frames up to a time, then reads the object, the completion counts and the number of active
// tweens. One test steps a Transitions of its own instead, to make jumps longer than a frame.
// Checks halfway through a tween allow a small tolerance, while end values are mostly compared as
// exact, since a finished tween lands on its target.
constexpr double kFrame = 1000.0 / 30;

class TransitionTest : public ::testing::Test {
 protected:
  // Built before `box` and destroyed after it, as members are destroyed in reverse order.
  Engine engine{makeHeadlessBackend()};
  ShapePtr box = newRect(nullptr, 0, 0, 10, 10);

  // Runs every frame whose clock reading is at most `ms`; bounded, so a clock that stands still
  // fails the test instead of hanging it.
  void runUntil(double ms) {
    // The clock is read before each frame, so runUntil(100) plays the frames at 0, 33.3, 66.7 and
    // 100. The small margin keeps the last one in if rounding puts its reading just above 100.
    for (int n = 0; engine.backend().clock() <= ms + 1e-6; ++n) {
      if (n == 10000) {
        ADD_FAILURE() << "the clock did not reach " << ms;
        return;
      }
      engine.frame();
    }
  }
};

TEST_F(TransitionTest, StartsAfterItsDelayFromTheValuesItFindsThen) {
  int completed = 0;
  transition.to(box, {.time = 300, .delay = 200, .x = 300, .onComplete = [&] { ++completed; }});
  runUntil(100);
  EXPECT_DOUBLE_EQ(box->x, 0);
  box->x = 50;  // changed during the delay: the tween starts from here
  runUntil(200);
  EXPECT_DOUBLE_EQ(box->x, 50);
  runUntil(400);
  // The tween began at 200 from 50, so at 400 it has done 200 of its 300 ms: two thirds of the 250
  // left to go, about 216.7.
  EXPECT_NEAR(box->x, 50 + 250 * 2.0 / 3, 1e-6);
  runUntil(500 - kFrame);
  EXPECT_EQ(completed, 0);
  runUntil(500);
  EXPECT_DOUBLE_EQ(box->x, 300);
  EXPECT_EQ(completed, 1);
  runUntil(1000);
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(engine.transitions().activeCount(), 0u);
}

TEST_F(TransitionTest, DrivesEveryGivenPropertyThroughTheEasing) {
  box->alpha = 0;
  transition.to(box, {.time = 300,
                      .easing = easing::inQuad,
                      .y = -90,
                      .xScale = 4,
                      .alpha = 1,
                      .rotation = 90,
                      .width = 40,
                      .height = 70});
  runUntil(100);
  // At 100 of 300 ms the linear progress is 1/3, which the easing squares. Each property moves by
  // that share of its own distance: the width goes from 10 towards 40 and stands at 10 + 30/9,
  // about 13.3.
  const double e = 1.0 / 9;  // inQuad(1/3)
  EXPECT_NEAR(box->y, -90 * e, 1e-9);
  EXPECT_NEAR(box->xScale, 1 + 3 * e, 1e-9);
  EXPECT_NEAR(box->alpha, e, 1e-9);
  EXPECT_NEAR(box->rotation, 90 * e, 1e-9);
  EXPECT_NEAR(box->width(), 10 + 30 * e, 1e-9);
  EXPECT_NEAR(box->height(), 10 + 60 * e, 1e-9);
  EXPECT_DOUBLE_EQ(box->x, 0);  // not named, not touched
  EXPECT_DOUBLE_EQ(box->yScale, 1);
  runUntil(300);
  EXPECT_DOUBLE_EQ(box->y, -90);
  EXPECT_DOUBLE_EQ(box->width(), 40);
  EXPECT_DOUBLE_EQ(box->height(), 70);
  // 40 × 70 at a scale of 4 across, turned a quarter.
  EXPECT_NEAR(box->contentBounds().width(), 70, 1e-9);
  // The bounds include scale and rotation: 40 * 4 = 160 across becomes the height after the
  // quarter turn.
  EXPECT_NEAR(box->contentBounds().height(), 160, 1e-9);
}

TEST_F(TransitionTest, TweensTheOffsetsOfATextureFill) {
  // The last two values are the starting offsets, 0.25 and 0. At 200 ms fillX is 0.25 + 0.75 * 2/3
  // = 0.75 and fillY is -0.5 * 2/3.
  box->setFill(TextureFill{Bitmap::create(4, 4), {}, 0.5, 0.5, 0.25, 0});
  transition.to(box, {.time = 300, .fillX = 1, .fillY = -0.5});
  runUntil(200);
  EXPECT_NEAR(box->getProp(Prop::fillX), 0.75, 1e-9);
  EXPECT_NEAR(box->getProp(Prop::fillY), -1.0 / 3, 1e-9);
  runUntil(300);
  const auto* tf = std::get_if<TextureFill>(&box->fill());
  ASSERT_NE(tf, nullptr);
  EXPECT_DOUBLE_EQ(tf->offsetX, 1);
  EXPECT_DOUBLE_EQ(tf->offsetY, -0.5);

  // Without a texture fill the offsets are nothing to tween.
  auto plain = newRect(nullptr, 0, 0, 10, 10);
  transition.to(plain, {.time = 100, .fillX = 1});
  runUntil(500);
  EXPECT_DOUBLE_EQ(plain->getProp(Prop::fillX), 0);
}

TEST_F(TransitionTest, EveryRepeatStartsAgainFromTheStartValues) {
  int completed = 0;
  // The delay is waited out once, not before each round: the rounds run from 100 to 400, 400 to
  // 700 and 700 to 1000. The completion belongs to the whole tween and is called after the last
  // round.
  transition.to(box,
                {.time = 300, .delay = 100, .iterations = 3, .x = 300, .onComplete = [&] { ++completed; }});
  runUntil(200);
  EXPECT_NEAR(box->x, 100, 1e-6);
  runUntil(400);  // the second round begins
  // On the boundary between two rounds the start value of the next one is shown, not the end value
  // 300.
  EXPECT_NEAR(box->x, 0, 1e-6);
  runUntil(500);
  EXPECT_NEAR(box->x, 100, 1e-6);
  runUntil(900);
  EXPECT_EQ(completed, 0);
  EXPECT_NEAR(box->x, 200, 1e-6);
  runUntil(1000);
  EXPECT_DOUBLE_EQ(box->x, 300);
  EXPECT_EQ(completed, 1);
}

TEST_F(TransitionTest, AFrameMayStepOverSeveralRepeats) {
  // Separate from the engine's own set, so time moves only by the values passed to step.
  Transitions tw;
  int completed = 0;
  tw.to(box, {.time = 100, .iterations = 4, .x = 100, .onComplete = [&] { ++completed; }}, 0);
  tw.step(0);
  tw.step(250);  // third round, half way
  EXPECT_NEAR(box->x, 50, 1e-9);
  // 390 is 90 ms into the fourth and last round, which ends at 400. The jump to 5000 then lands on
  // the end value and completes once, however far past the end it goes.
  tw.step(390);
  EXPECT_NEAR(box->x, 90, 1e-9);
  EXPECT_EQ(completed, 0);
  tw.step(5000);
  EXPECT_DOUBLE_EQ(box->x, 100);
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(tw.activeCount(), 0u);
}

TEST_F(TransitionTest, EndlessTweensRunUntilCancelled) {
  for (int iterations : {0, -1}) {
    SCOPED_TRACE(iterations);
    // The first pass leaves the box turned to wherever the cancel stopped it, and a tween starts
    // from the value it finds.
    box->rotation = 0;
    bool completed = false;
    auto h = transition.to(box, {.time = 300, .iterations = iterations, .rotation = 360, .onComplete = [&] {
                                   completed = true;
                                 }});
    // Counted from the current time, because the second pass starts with the clock already
    // advanced. The 3000 ms cover ten rounds.
    runUntil(engine.now() + 3000);
    EXPECT_TRUE(engine.transitions().isActive(h));
    EXPECT_GE(box->rotation, 0);
    // A round that ends wraps to its start value, so the full 360 is never seen.
    EXPECT_LT(box->rotation, 360);
    transition.cancel(h);
    const double stopped = box->rotation;
    runUntil(engine.now() + 500);
    EXPECT_FALSE(engine.transitions().isActive(h));
    EXPECT_DOUBLE_EQ(box->rotation, stopped);
    EXPECT_FALSE(completed);
  }
}

TEST_F(TransitionTest, CancelByHandleOrTargetStopsWithoutCompletion) {
  auto other = newRect(nullptr, 0, 0, 10, 10);
  std::vector<std::string> completed;
  // Two tweens of one object run side by side, each with its own handle, so one can be cancelled
  // without the other.
  auto hx = transition.to(box, {.time = 300, .x = 300, .onComplete = [&] { completed.push_back("box x"); }});
  auto hy = transition.to(box, {.time = 300, .y = 300, .onComplete = [&] { completed.push_back("box y"); }});
  auto ho =
      transition.to(other, {.time = 300, .x = 300, .onComplete = [&] { completed.push_back("other"); }});
  EXPECT_EQ(engine.transitions().countFor(box.get()), 2u);
  runUntil(100);

  transition.cancel(hx);
  EXPECT_FALSE(engine.transitions().isActive(hx));
  EXPECT_TRUE(engine.transitions().isActive(hy));
  runUntil(200);
  EXPECT_NEAR(box->x, 100, 1e-6);  // stopped where it was
  EXPECT_NEAR(box->y, 200, 1e-6);

  // Cancelling by object ends its remaining tween, the one on y, and leaves those of other objects
  // alone.
  transition.cancel(box);
  EXPECT_EQ(engine.transitions().countFor(box.get()), 0u);
  EXPECT_TRUE(engine.transitions().isActive(ho));
  runUntil(400);
  EXPECT_NEAR(box->y, 200, 1e-6);
  EXPECT_DOUBLE_EQ(other->x, 300);
  EXPECT_EQ(completed, (std::vector<std::string>{"other"}));

  // Cancelling what is already gone, or nothing at all, is harmless.
  transition.cancel(hx);
  transition.cancel(TweenHandle{});
  transition.cancel(DisplayObjectPtr{});
}

TEST_F(TransitionTest, CompletionsInOneFrameRunInTheOrderTheTweensWereMade) {
  std::vector<int> order;
  auto a = newRect(nullptr, 0, 0, 10, 10);
  // All four end at 300: 0 + 300, 0 + 200 + 100, 100 + 200, and 100 + 200 + 0. The last two are
  // made after the frame at 100 and count from there. Only the order of creation can then separate
  // them, whatever their targets, delays and lengths.
  transition.to(box, {.time = 300, .x = 1, .onComplete = [&] { order.push_back(1); }});
  transition.to(a, {.time = 100, .delay = 200, .x = 1, .onComplete = [&] { order.push_back(2); }});
  runUntil(100);
  transition.to(a, {.time = 200, .y = 1, .onComplete = [&] { order.push_back(3); }});
  transition.to(box, {.time = 0, .delay = 200, .y = 1, .onComplete = [&] { order.push_back(4); }});
  runUntil(300 - kFrame);
  EXPECT_TRUE(order.empty());
  runUntil(300);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(TransitionTest, ACompletionMayStartTheNextTween) {
  int second = 0;
  transition.to(box, {.time = 100, .x = 100, .onComplete = [&] {
                        EXPECT_DOUBLE_EQ(box->x, 100);  // the end value is set before the call
                        transition.to(box, {.time = 100, .x = 200, .onComplete = [&] { ++second; }});
                      }});
  runUntil(100);
  EXPECT_DOUBLE_EQ(box->x, 100);
  // The finished tween is already gone from the count, and the one active is that made in the
  // callback.
  EXPECT_EQ(engine.transitions().activeCount(), 1u);
  runUntil(100 + kFrame);
  // The new tween counts from the frame at 100 that completed the first, so one frame later it has
  // done a third of its way: about 133.3.
  EXPECT_NEAR(box->x, 100 + 100 * kFrame / 100, 1e-6);  // continues from 100 without a pause
  runUntil(200);
  EXPECT_DOUBLE_EQ(box->x, 200);
  EXPECT_EQ(second, 1);
}

TEST_F(TransitionTest, TweensOfRemovedObjectsEndSilently) {
  auto g = newGroup();
  auto child = newRect(g, 0, 0, 10, 10);
  auto loose = newRect(nullptr, 0, 0, 10, 10);
  int completed = 0;
  auto count = [&] { ++completed; };
  transition.to(box, {.time = 300, .x = 300, .onComplete = count});
  transition.to(child, {.time = 300, .x = 300, .onComplete = count});
  transition.to(child, {.time = 100, .delay = 500, .x = 10, .onComplete = count});  // never starts
  transition.to(loose, {.time = 300, .x = 300, .onComplete = count});
  runUntil(100);

  box->removeSelf();
  g->removeSelf();  // takes the child with it
  loose->removeSelf();
  loose.reset();  // and no handle is left at all
  runUntil(1000);
  EXPECT_EQ(completed, 0);
  EXPECT_EQ(engine.transitions().activeCount(), 0u);
  // The handles still keep the removed objects alive, so their values can be read. Both stand
  // where the frame at 100 left them.
  EXPECT_NEAR(box->x, 100, 1e-6);
  EXPECT_NEAR(child->x, 100, 1e-6);

  // A removed object takes no new tweens.
  EXPECT_FALSE(transition.to(box, {.time = 100, .x = 0, .onComplete = count}));
  EXPECT_FALSE(transition.to(DisplayObjectPtr{}, {.time = 100, .x = 0}));
  runUntil(1500);
  EXPECT_EQ(completed, 0);
}

TEST_F(TransitionTest, ACompletionThatRemovesAnotherTargetEndsItsTween) {
  auto other = newRect(nullptr, 0, 0, 10, 10);
  int otherDone = 0;
  transition.to(box, {.time = 100, .x = 1, .onComplete = [&] { other->removeSelf(); }});
  transition.to(other, {.time = 300, .x = 300, .onComplete = [&] { ++otherDone; }});
  runUntil(1000);
  EXPECT_EQ(otherDone, 0);
  // 100 is the value for the frame at 100 ms, the same frame whose completion removed it. So
  // `other` was still moved in that frame, although its tween was made after the one that
  // completed.
  EXPECT_NEAR(other->x, 100, 1e-6);
}

TEST_F(TransitionTest, ZeroTimeLandsOnTheFirstFrame) {
  int completed = 0;
  // With no duration there is no progress to work out: the first frame sets the end value and
  // calls the completion.
  transition.to(box, {.time = 0, .x = 42, .onComplete = [&] { ++completed; }});
  engine.frame();
  EXPECT_DOUBLE_EQ(box->x, 42);
  EXPECT_EQ(completed, 1);
  // Negative times and delays count as zero.
  transition.to(box, {.time = -5, .delay = -100, .x = 7, .onComplete = [&] { ++completed; }});
  engine.frame();
  EXPECT_DOUBLE_EQ(box->x, 7);
  EXPECT_EQ(completed, 2);
}

}  // namespace
}  // namespace kx
