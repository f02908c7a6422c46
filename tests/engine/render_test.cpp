// Pictures drawn by both painters (SDL's software renderer and our CPU painter): blend modes, tint,
// opacity down the tree, clip, skipped objects, rotated pictures, and the two painters agreeing on
// the demo scene and on additive light.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <utility>
#include <string>

#include "app/demo_scene.h"
#include "engine/backend_headless.h"
#include "engine/engine.h"
#include "engine/painter_cpu.h"
#include "engine/render.h"

namespace kx {
namespace {

struct Rgb {
  int r, g, b;
};

Rgb at(const BitmapPtr& frame, double x, double y) {
  const uint32_t p = frame->pixel(int(x), int(y));
  return {int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)};
}

#define EXPECT_RGB(got, R, G, B, tol)   \
  do {                                  \
    const Rgb g_ = (got);               \
    EXPECT_NEAR(g_.r, (R), (tol)) << #got; \
    EXPECT_NEAR(g_.g, (G), (tol)) << #got; \
    EXPECT_NEAR(g_.b, (B), (tol)) << #got; \
  } while (0)

EngineConfig withPainter(PainterKind k) {
  EngineConfig c;
  c.painter = k;
  return c;
}

BitmapPtr whiteSquare(int n) {
  auto b = Bitmap::create(n, n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) b->pixels()[y * b->pitchPixels() + x] = 0xFFFFFFFFu;
  b->changed();
  return b;
}

class RenderTest : public ::testing::TestWithParam<PainterKind> {
 protected:
  Engine engine{makeHeadlessBackend(), withPainter(GetParam())};
};

TEST_P(RenderTest, ClippedGroupCutsItsChildren) {
  auto g = newGroup();
  g->x = 100;
  g->y = 100;
  g->setClip({0, 0, 50, 50});
  auto r = newRect(g, 25, 25, 40, 200);  // 5..45 across, -75..125 down
  r->setFillColor({1, 0.5f, 0, 1});
  auto frame = engine.capture();
  ASSERT_TRUE(frame);
  EXPECT_RGB(at(frame, 125, 125), 255, 128, 0, 2);
  EXPECT_RGB(at(frame, 125, 102), 255, 128, 0, 2);
  EXPECT_RGB(at(frame, 125, 160), 0, 0, 0, 0);
  EXPECT_RGB(at(frame, 125, 95), 0, 0, 0, 0);
}

TEST_P(RenderTest, BlendModesTintAndOpacity) {
  auto base = newRect(nullptr, 100, 100, 200, 200);  // 0..200
  base->setFillColor({0.5f, 0.5f, 0.5f, 1});
  // Additive red over grey.
  auto add = newRect(nullptr, 50, 50, 40, 40);
  add->setFillColor({1, 0, 0, 1});
  add->blendMode = BlendMode::add;
  // Multiply by (1, 0.5, 0).
  auto mul = newRect(nullptr, 150, 50, 40, 40);
  mul->setFillColor({1, 0.5f, 0, 1});
  mul->blendMode = BlendMode::multiply;
  // A white picture tinted blue at half opacity, in a group at half opacity: a quarter of blue.
  auto g = newGroup();
  g->alpha = 0.5;
  auto img = newImage(g, whiteSquare(8), 50, 150);
  img->setTint({0, 0, 1, 1});
  img->alpha = 0.5;
  img->setWidth(40);
  img->setHeight(40);
  // Nearly transparent and hidden objects are not drawn.
  auto faint = newRect(nullptr, 150, 150, 40, 40);
  faint->setFillColor({1, 1, 1, 1});
  faint->alpha = 0.015;
  auto hidden = newRect(nullptr, 150, 150, 20, 20);
  hidden->setFillColor({1, 1, 1, 1});
  hidden->isVisible = false;

  auto frame = engine.capture();
  ASSERT_TRUE(frame);
  EXPECT_RGB(at(frame, 50, 50), 255, 128, 128, 2);
  EXPECT_RGB(at(frame, 150, 50), 128, 64, 0, 2);
  EXPECT_RGB(at(frame, 50, 150), 96, 96, 160, 3);
  EXPECT_RGB(at(frame, 150, 150), 128, 128, 128, 1);
  EXPECT_GE(engine.lastRenderStats().skipped, 2);
}

TEST_P(RenderTest, RotatedAndFlippedPicturesCoverTheirShape) {
  auto img = newImage(nullptr, whiteSquare(16), 300, 300);
  img->setWidth(100);
  img->setHeight(20);
  img->rotation = 90;  // now 20 wide and 100 tall around (300, 300)
  auto flipped = newImage(nullptr, whiteSquare(16), 500, 300);
  flipped->yScale = -2;  // 16 wide, 32 tall, upside down
  flipped->setTint({0, 1, 0, 1});
  auto frame = engine.capture();
  ASSERT_TRUE(frame);
  EXPECT_RGB(at(frame, 300, 260), 255, 255, 255, 2);
  EXPECT_RGB(at(frame, 300, 340), 255, 255, 255, 2);
  EXPECT_RGB(at(frame, 330, 300), 0, 0, 0, 0);
  EXPECT_RGB(at(frame, 500, 290), 0, 255, 0, 2);
  EXPECT_RGB(at(frame, 500, 320), 0, 0, 0, 0);
}

TEST_P(RenderTest, DemoSceneSamplePoints) {
  demo::build(engine);
  auto frame = engine.capture();
  ASSERT_TRUE(frame);
  EXPECT_RGB(at(frame, demo::kAddOverlap.x, demo::kAddOverlap.y), 255, 255, 40, 3);
  EXPECT_RGB(at(frame, demo::kAddRedOnly.x, demo::kAddRedOnly.y), 255, 20, 40, 3);
  EXPECT_RGB(at(frame, demo::kClipInside.x, demo::kClipInside.y), 255, 128, 0, 3);
  EXPECT_RGB(at(frame, demo::kClipOutside.x, demo::kClipOutside.y), 16, 20, 40, 3);
  EXPECT_RGB(at(frame, demo::kTinted.x, demo::kTinted.y), 0, 0, 255, 3);
  EXPECT_RGB(at(frame, demo::kMultiply.x, demo::kMultiply.y), 0, 0, 0, 3);
}

// Pictures are readied for the painter when loaded, not in the frame that first shows them.
TEST_P(RenderTest, LoadedPicturesAreReadiedForThePainter) {
  const std::string path = ::testing::TempDir() + "kx-ready-" + std::to_string(int(GetParam())) + ".png";
  ASSERT_TRUE(whiteSquare(8)->savePng(path));
  const BitmapPtr b = engine.loadBitmap(path);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->backendOwner, engine.backend().painter());
  EXPECT_TRUE(b->backendTexture);
  std::remove(path.c_str());
}

// Pictures decoded ahead while the window opens come out as if loaded when asked for.
TEST(EarlyPictures, AreThePicturesLoadedWhenAskedFor) {
  const std::string dir = ::testing::TempDir();
  const std::string square = dir + "kx-early-square.png", late = dir + "kx-early-late.png",
                    unasked = dir + "kx-early-unasked.png";
  std::remove(late.c_str());
  auto picture = Bitmap::create(5, 3);
  for (int i = 0; i < 15; ++i)
    picture->pixels()[(i / 5) * picture->pitchPixels() + i % 5] = 0xFF000000u | uint32_t(i * 4001);
  picture->changed();
  ASSERT_TRUE(picture->savePng(square));
  ASSERT_TRUE(whiteSquare(2)->savePng(unasked));
  EngineConfig cfg = withPainter(PainterKind::cpu);
  cfg.earlyPictures = {square, late, unasked, square};
  // A file missing at the start is said so (by its worker, whenever it gets there) and looked for
  // again when asked for later.
  testing::internal::CaptureStderr();
  Engine engine{makeHeadlessBackend(), cfg};
  EXPECT_FALSE(engine.loadBitmap(late));
  EXPECT_NE(testing::internal::GetCapturedStderr().find(late), std::string::npos);

  const BitmapPtr b = engine.loadBitmap(square);
  ASSERT_TRUE(b);
  ASSERT_EQ(b->width(), 5);
  for (int i = 0; i < 15; ++i) EXPECT_EQ(b->pixel(i % 5, i / 5), picture->pixel(i % 5, i / 5)) << i;
  EXPECT_EQ(b->backendOwner, engine.backend().painter()) << "readied for the painter as any picture";
  EXPECT_EQ(engine.loadBitmap(square), b) << "and kept like one";

  ASSERT_TRUE(whiteSquare(4)->savePng(late));
  const BitmapPtr appeared = engine.loadBitmap(late);
  ASSERT_TRUE(appeared);
  EXPECT_EQ(appeared->width(), 4);
  std::remove(square.c_str());
  std::remove(late.c_str());
  std::remove(unasked.c_str());
}

// A picture is shared while anything holds it; once nothing does, it goes (with the painter's copy)
// and is read afresh when asked for again.
TEST(LoadedPictures, AreSharedWhileHeldAndReadAgainOnceGone) {
  const std::string path = ::testing::TempDir() + "kx-held-picture.png";
  ASSERT_TRUE(whiteSquare(3)->savePng(path));
  Engine engine{makeHeadlessBackend(), withPainter(PainterKind::cpu)};
  BitmapPtr shown = engine.loadBitmap(path);
  ASSERT_TRUE(shown);
  EXPECT_EQ(engine.loadBitmap(path), shown);
  const std::weak_ptr<Bitmap> watch = shown;
  shown.reset();
  EXPECT_TRUE(watch.expired()) << "the engine keeps no picture that nothing shows";
  const BitmapPtr again = engine.loadBitmap(path);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->pixel(2, 2), 0xFFFFFFFFu);
  EXPECT_EQ(again->backendOwner, engine.backend().painter());
  std::remove(path.c_str());
}

// A frame painted smaller than the content (a window shown at half its size): everything at half
// its place and size, the clip too; a line two units wide comes out a pixel wide, half on each of
// the two pixels it falls between.
TEST(RenderScaled, AFrameAtHalfTheContentHoldsItAtHalf) {
  Engine engine{makeHeadlessBackend(), withPainter(PainterKind::cpu)};
  auto g = newGroup();
  g->x = 100;
  g->y = 100;
  g->setClip({0, 0, 50, 50});
  newRect(g, 25, 25, 40, 200)->setFillColor({1, 0.5f, 0, 1});  // 5..45 across, clipped to 0..50 down
  newRect(nullptr, 302, 300, 2, 100)->setFillColor({1, 1, 1, 1});  // 301..303 across, 250..350 down
  CpuPainter painter(1);
  painter.beginFrame(360, 640, 0.5);
  renderTree(painter, *engine.stage(), 360, 640, 0.5);
  painter.endFrame();
  const BitmapPtr frame = painter.readFrame();
  ASSERT_TRUE(frame);
  const struct {
    int x, y, r, g, b, tolerance;
  } expected[] = {
      {62, 62, 255, 128, 0, 2}, {62, 51, 255, 128, 0, 2},  // the box, to the clip's edge at 50
      {62, 76, 0, 0, 0, 0},     {62, 48, 0, 0, 0, 0},      // clipped off below, above
      {51, 62, 0, 0, 0, 0},                                // left of the box (from 52.5 on)
      {150, 150, 128, 128, 128, 1}, {151, 150, 128, 128, 128, 1},  // the line, half on each
      {149, 150, 0, 0, 0, 0},       {152, 150, 0, 0, 0, 0},        // beside it
      {150, 124, 0, 0, 0, 0},       {150, 125, 128, 128, 128, 1},  // its top edge at 125
  };
  for (const auto& e : expected) {
    SCOPED_TRACE("at " + std::to_string(e.x) + ", " + std::to_string(e.y));
    EXPECT_RGB(at(frame, e.x, e.y), e.r, e.g, e.b, e.tolerance);
  }
}

INSTANTIATE_TEST_SUITE_P(Painters, RenderTest, ::testing::Values(PainterKind::sdl, PainterKind::cpu),
                         [](const auto& info) { return info.param == PainterKind::sdl ? "Sdl" : "Cpu"; });

// Our painter must draw what SDL's does: over the whole demo scene nearly every pixel agrees
// (they differ in sampling, so edges of scaled pictures may differ a little).
TEST(PainterAgreement, DemoSceneMatchesBetweenPainters) {
  BitmapPtr frames[2];
  const PainterKind kinds[2] = {PainterKind::sdl, PainterKind::cpu};
  for (int i = 0; i < 2; ++i) {
    Engine engine{makeHeadlessBackend(), withPainter(kinds[i])};
    demo::build(engine);
    frames[i] = engine.capture();
    ASSERT_TRUE(frames[i]);
  }
  long far = 0, total = 0;
  for (int y = 0; y < frames[0]->height(); ++y)
    for (int x = 0; x < frames[0]->width(); ++x) {
      const Rgb a = at(frames[0], x, y), b = at(frames[1], x, y);
      // The screen-blended rectangle is additive on SDL's software renderer: leave it out.
      if (x >= 340 && x < 460 && y >= 1110 && y < 1150) continue;
      ++total;
      if (std::abs(a.r - b.r) > 24 || std::abs(a.g - b.g) > 24 || std::abs(a.b - b.b) > 24) ++far;
    }
  EXPECT_LT(double(far) / double(total), 0.01) << far << " of " << total << " pixels differ";
}

// The two painters agree on additive pictures: soft beams cut from a sheet, stretched many times
// their size, tinted and overlapping, over a coloured ground, as the UFO's beams are drawn.
// Products cut instead of rounded made our painter's stacked light a level or two darker per layer.
// SDL's software renderer itself cuts its products (about half a level low per layer), hence the
// margin; our painter against the exact sampler is held tighter in painter_cpu_test.
TEST(PainterAgreement, AdditiveStretchedTintedBeam) {
  auto sheet = Bitmap::create(96, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 96; ++x) {
      // The beam's frame at x 16..80; its neighbours in the sheet are opaque red, never to bleed in.
      const double dx = (x - 48 + 0.5) / 32;
      const double a = x < 16 || x >= 80 ? 1 : std::exp(-dx * dx / 0.03) * 0.9 + std::exp(-dx * dx / 0.2) * 0.45;
      const auto alpha = uint8_t(std::lround(std::min(1.0, a) * (1 - 0.35 * y / 64) * 255));
      sheet->pixels()[y * sheet->pitchPixels() + x] = x < 16 || x >= 80 ? 0xFFFF0000u : packArgb(alpha, 255, 255, 255);
    }
  sheet->changed();
  BitmapPtr frames[2];
  const PainterKind kinds[2] = {PainterKind::sdl, PainterKind::cpu};
  for (int i = 0; i < 2; ++i) {
    Engine engine{makeHeadlessBackend(), withPainter(kinds[i])};
    auto ground = newRect(nullptr, 0, 0, 720, 1280);
    ground->anchorX = ground->anchorY = 0;
    ground->setFillColor({0.1f, 0.12f, 0.2f, 1});
    for (int k = 0; k < 3; ++k) {
      auto beam = std::make_shared<Image>(sheet, Bounds{16, 0, 80, 64});
      beam->x = 300 + 60 * k;
      beam->y = 100;
      beam->anchorY = 0;
      beam->setWidth(204);
      beam->setHeight(1020);
      beam->blendMode = BlendMode::add;
      beam->setTint({1, 0.5f, 0, 1});
      engine.stage()->insert(beam);
    }
    frames[i] = engine.capture();
    ASSERT_TRUE(frames[i]);
  }
  double squares = 0, sdl = 0, cpu = 0;
  long n = 0;
  for (int y = 110; y < 1110; ++y)
    for (int x = 200; x < 560; ++x) {
      const Rgb a = at(frames[0], x, y), b = at(frames[1], x, y);
      for (const auto& [p, q] : {std::pair{a.r, b.r}, {a.g, b.g}, {a.b, b.b}}) {
        squares += double(p - q) * (p - q);
        sdl += p;
        cpu += q;
        ++n;
      }
    }
  EXPECT_LT(std::sqrt(squares / n), 1.25) << "levels RMS apart";
  EXPECT_NEAR(sdl / n, cpu / n, 1.0) << "mean levels";
}

}  // namespace
}  // namespace kx
