// Pictures drawn by the software renderer: blend modes, tint, clip, skipped objects, and the demo
// scene's sample points.
#include <gtest/gtest.h>

#include "app/demo_scene.h"
#include "engine/backend_headless.h"
#include "engine/engine.h"

namespace kx {
namespace {

struct Rgb {
  int r, g, b;
};

Rgb at(const BitmapPtr& frame, double x, double y) {
  const uint32_t p = frame->pixel(int(x), int(y));
  return {int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)};
}

void expectNear(Rgb got, Rgb want, int tol = 6) {
  EXPECT_NEAR(got.r, want.r, tol);
  EXPECT_NEAR(got.g, want.g, tol);
  EXPECT_NEAR(got.b, want.b, tol);
}

class RenderTest : public ::testing::Test {
 protected:
  Engine engine{makeHeadlessBackend()};
};

TEST_F(RenderTest, ClippedGroupCutsItsChildren) {
  auto g = newGroup();
  g->x = 100;
  g->y = 100;
  g->setClip({0, 0, 50, 50});
  auto r = newRect(g, 25, 25, 40, 200);  // 5..45 across, -75..125 down
  r->setFillColor({1, 0.5f, 0, 1});
  auto frame = engine.capture();
  expectNear(at(frame, 125, 125), {255, 128, 0});
  expectNear(at(frame, 125, 160), {0, 0, 0});
  expectNear(at(frame, 125, 95), {0, 0, 0});
}

}  // namespace
}  // namespace kx
