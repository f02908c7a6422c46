// Timers: one-shot and repeating, cancelling (also from callbacks), timers made in callbacks, and
// timers tied to a display object.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/backend_headless.h"
#include "engine/engine.h"

namespace kx {
namespace {

constexpr double kFrame = 1000.0 / 30;

class TimerTest : public ::testing::Test {
 protected:
  Engine engine{makeHeadlessBackend()};

  // Runs every frame whose clock reading is at most `ms`; bounded, so a clock that stands still
  // fails the test instead of hanging it.
  void runUntil(double ms) {
    for (int n = 0; engine.backend().clock() <= ms + 1e-6; ++n) {
      if (n == 10000) {
        ADD_FAILURE() << "the clock did not reach " << ms;
        return;
      }
      engine.frame();
    }
  }
};

TEST_F(TimerTest, OneShotFiresOnceWhenDue) {
  std::vector<double> fired;
  auto h = timer.performWithDelay(100, [&] { fired.push_back(engine.now()); });
  EXPECT_TRUE(engine.timers().isActive(h));
  runUntil(100 - kFrame);
  EXPECT_TRUE(fired.empty());
  runUntil(1000);
  ASSERT_EQ(fired.size(), 1u);
  EXPECT_NEAR(fired[0], 100, 1e-6);
  EXPECT_FALSE(engine.timers().isActive(h));
  EXPECT_EQ(engine.timers().activeCount(), 0u);
}

TEST_F(TimerTest, RepeatsCountTheirFirings) {
  std::vector<std::pair<int, double>> fired;
  engine.timers().performWithDelay(
      100,
      [&](int n) {
        fired.push_back({n, engine.now()});
      },
      3, engine.now());
  runUntil(2000);
  ASSERT_EQ(fired.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(fired[i].first, i + 1);
    EXPECT_NEAR(fired[i].second, 100.0 * (i + 1), 1e-6);
  }
  EXPECT_EQ(engine.timers().activeCount(), 0u);
}

TEST_F(TimerTest, EndlessTimersRunUntilCancelled) {
  for (int iterations : {0, -1}) {
    SCOPED_TRACE(iterations);
    int fired = 0;
    auto h = timer.performWithDelay(
        100, [&] { ++fired; }, iterations);
    runUntil(engine.now() + 1000);
    EXPECT_EQ(fired, 10);
    timer.cancel(h);
    runUntil(engine.now() + 1000);
    EXPECT_EQ(fired, 10);
    EXPECT_FALSE(engine.timers().isActive(h));
  }
}

TEST_F(TimerTest, FiresAtMostOncePerFrame) {
  int fired = 0;
  timer.performWithDelay(
      5, [&] { ++fired; }, 4);
  engine.frame();  // the frame at 0: not due yet
  EXPECT_EQ(fired, 0);
  for (int i = 1; i <= 4; ++i) {
    engine.frame();
    EXPECT_EQ(fired, i);
  }
  runUntil(1000);
  EXPECT_EQ(fired, 4);

  // A delay of nothing is due on the next frame and repeats frame by frame.
  fired = 0;
  timer.performWithDelay(
      0, [&] { ++fired; }, 3);
  engine.frame();
  EXPECT_EQ(fired, 1);
  runUntil(engine.now() + 1000);
  EXPECT_EQ(fired, 3);
}

TEST_F(TimerTest, DueTimersFireInTheOrderOfTheirDueTimes) {
  std::vector<std::string> order;
  timer.performWithDelay(30, [&] { order.push_back("30"); });
  timer.performWithDelay(10, [&] { order.push_back("10 first"); });
  timer.performWithDelay(20, [&] { order.push_back("20"); });
  timer.performWithDelay(10, [&] { order.push_back("10 second"); });
  runUntil(kFrame);
  EXPECT_EQ(order, (std::vector<std::string>{"10 first", "10 second", "20", "30"}));
}

TEST_F(TimerTest, ACallbackMayCancelItselfOrAnother) {
  int self = 0, victim = 0, later = 0;
  TimerHandle selfHandle, victimHandle, laterHandle;
  selfHandle = timer.performWithDelay(
      100,
      [&] {
        if (++self == 3) timer.cancel(selfHandle);
      },
      0);
  // Due in the same frame as the canceller, but made after it.
  timer.performWithDelay(200, [&] {
    timer.cancel(victimHandle);
    timer.cancel(laterHandle);
  });
  victimHandle = timer.performWithDelay(200, [&] { ++victim; });
  laterHandle = timer.performWithDelay(500, [&] { ++later; });
  runUntil(2000);
  EXPECT_EQ(self, 3);
  EXPECT_EQ(victim, 0);
  EXPECT_EQ(later, 0);
  EXPECT_EQ(engine.timers().activeCount(), 0u);
}

TEST_F(TimerTest, ATimerMadeInACallbackWaitsForTheNextFrame) {
  std::vector<double> inner;
  double outerAt = -1;
  timer.performWithDelay(100, [&] {
    outerAt = engine.now();
    timer.performWithDelay(0, [&] { inner.push_back(engine.now()); });
    // Already due by the clock, yet not fired in this frame either.
    timer.performWithDelay(-50, [&] { inner.push_back(engine.now()); });
  });
  runUntil(100);
  EXPECT_NEAR(outerAt, 100, 1e-6);
  EXPECT_TRUE(inner.empty());
  engine.frame();
  ASSERT_EQ(inner.size(), 2u);
  EXPECT_NEAR(inner[0], 100 + kFrame, 1e-6);
  EXPECT_NEAR(inner[1], 100 + kFrame, 1e-6);
}

TEST_F(TimerTest, TimersOfARemovedOwnerEndSilently) {
  auto g = newGroup();
  auto child = newRect(g, 0, 0, 10, 10);
  auto loose = newRect(nullptr, 0, 0, 10, 10);
  auto kept = newRect(nullptr, 0, 0, 10, 10);
  int fired = 0, keptFired = 0;
  timer.performWithDelay(
      200, [&] { ++fired; }, 1, child);
  timer.performWithDelay(
      100, [&] { ++fired; }, 0, loose);
  timer.performWithDelay(
      100, [&] { ++keptFired; }, 2, kept);
  runUntil(100);
  EXPECT_EQ(fired, 1);  // the endless one, once

  g->removeSelf();
  loose->removeSelf();
  loose.reset();
  runUntil(1000);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(keptFired, 2);
  EXPECT_EQ(engine.timers().activeCount(), 0u);
}

TEST_F(TimerTest, CancellingUnknownOrFinishedTimersIsHarmless) {
  auto h = timer.performWithDelay(10, [] {});
  runUntil(100);
  timer.cancel(h);
  timer.cancel(TimerHandle{});
  timer.cancel(TimerHandle{12345});
  EXPECT_FALSE(engine.timers().isActive(TimerHandle{}));
  // A timer without a callback just runs out.
  auto empty = engine.timers().performWithDelay(10, nullptr, 1, engine.now());
  runUntil(200);
  EXPECT_FALSE(engine.timers().isActive(empty));
}

}  // namespace
}  // namespace kx
