/*
 * Runs a TitleScreen on a headless engine and checks the layers it builds, their motion, its
 * sounds and its teardown. The fixture does by hand what the title relies on: it resets the
 * globals, creates the engine, fills in the screen metrics and loads sounds and atlas, all before
 * a test calls create. From there a test steps frames and compares properties with formulas fed
 * from the same engine clock. The title has to be cleaned up while the engine still exists,
 * because its objects, timers, transitions and music live there.
 */
#include "screens/title.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/globals.h"
#include "core/atlas_sheets.h"
#include "core/loader.h"
#include "core/sounds.h"
#include "engine/backend_headless.h"
#include "engine/engine.h"

namespace kx {
namespace {

// One step of the app at 30 frames a second, about 33.3 ms. It is the most by which a delayed
// sound may come late.
constexpr double kFrameMs = 1000.0 / 30;

// A headless app with the sounds and atlas 1 the title needs, on a visible area of w × h.
class TitleTest : public ::testing::Test {
 protected:
  // Sets up everything create reads, so it must finish before a test builds the title. The engine
  // comes before the sounds and the atlas image, which are loaded through it.
  void start(double w = 720, double h = 1280) {
    resetGlobals();
    resetSounds();
    // mkdtemp writes the final name into this array, so it cannot be a constant string. If it
    // fails, docs_ stays empty and TearDown has no folder to remove.
    char pattern[] = "/tmp/kx-title-test-XXXXXX";
    if (const char* d = mkdtemp(pattern)) docs_ = d;
    EngineConfig cfg;
    cfg.visibleWidth = w;
    cfg.visibleHeight = h;
    // A fixed seed makes the random places and colours the same in every run.
    cfg.seed = 11;
    cfg.device = {.documentsDir = docs_, .language = "en", .launchUrls = false};
    engine_ = std::make_unique<Engine>(makeHeadlessBackend(), cfg);
    // The title takes its sizes from these globals, so they must agree with the visible area given
    // to the engine.
    deviceW = right = w;
    deviceH = bottom = h;
    vw = w / 100;
    vh = h / 100;
    centerX = w / 2;
    centerY = h / 2;
    Font1 = Fonts::kYanoneBold;
    // Three pure colours, so that a test can recognise each tint by which channel is set.
    brickColors = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    // Channel 1 is kept for the music; sound effects must not be given it.
    engine_->audio().reserveChannels(1);
    setSoundList({"CHEERS|cheers", "BAM|doors_bam"});
    // The call in the condition does the work: it loads one sound at a time until none is left.
    while (loadNextSound()) {
    }
    Sheet1 = &sheet1();
    Sheet1Tex = makeImageSheet(sheet1());
  }
  void SetUp() override { start(); }
  // The title lets go first, then the sounds and globals, and only then the engine they depend on.
  // The folder goes last, since it is the engine's documents folder. The error code keeps a failed
  // removal from throwing.
  void TearDown() override {
    title.cleanUp();
    resetSounds();
    resetGlobals();
    engine_.reset();
    std::error_code ec;
    if (!docs_.empty()) std::filesystem::remove_all(docs_, ec);
  }

  void frames(int n) {
    for (int i = 0; i < n; ++i) engine_->frame();
  }
  // Frames until the app's clock has reached `ms`.
  void runUntil(double ms) {
    while (engine_->now() < ms) engine_->frame();
  }
  RecordingAudio& recorder() { return *engine_->audioRecorder(); }
  // The records come back in the order in which they were played, so index 0 is the earliest.
  std::vector<PlayRecord> playsOf(const std::string& file) {
    std::vector<PlayRecord> out;
    for (const PlayRecord& p : recorder().plays())
      if (p.path.ends_with(file)) out.push_back(p);
    return out;
  }
  // Gives null for an object of another kind, so the callers assert the result before they use it.
  static ImagePtr image(const DisplayObjectPtr& o) { return std::dynamic_pointer_cast<Image>(o); }

  std::unique_ptr<Engine> engine_;
  std::string docs_;
  TitleScreen title;
};

// [SECTION] Building

// The screen's own metrics drive every size, so a second, larger screen catches fixed numbers.
class TitleLayersTest : public TitleTest, public ::testing::WithParamInterface<std::pair<double, double>> {
 protected:
  // Takes the place of the base SetUp, so the app is started once, with the size from the
  // parameter.
  void SetUp() override { start(GetParam().first, GetParam().second); }
};

TEST_P(TitleLayersTest, CreateBuildsTheLayersInOrderWithTheirSizesAndBlends) {
  const double W = deviceW, H = deviceH;
  title.create();
  ASSERT_TRUE(title.built());
  const auto& layers = title.GrpScreen->children();
  // The position in this list is the drawing order from back to front. The count is asserted
  // because the checks below index up to 9.
  ASSERT_EQ(layers.size(), 10u);

  // Both scrolling layers cover the screen from the top-left corner.
  struct Scroll {
    ShapePtr layer;
    double repeat;
    BlendMode blend;
  };
  const Scroll scrolls[] = {{title.BGScroll1, 350, BlendMode::normal}, {title.BGScroll2, 1024, BlendMode::screen}};
  for (size_t i = 0; i < 2; ++i) {
    const Scroll& s = scrolls[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(layers[i], s.layer);
    EXPECT_EQ(s.layer->contentBounds().xMin, 0);
    EXPECT_EQ(s.layer->contentBounds().yMin, 0);
    EXPECT_DOUBLE_EQ(s.layer->width(), W);
    EXPECT_DOUBLE_EQ(s.layer->height(), H);
    EXPECT_EQ(s.layer->blendMode, s.blend);
    // get_if gives null when the shape is filled with something other than a texture.
    const auto* fill = std::get_if<TextureFill>(&s.layer->fill());
    ASSERT_NE(fill, nullptr);
    EXPECT_TRUE(fill->bitmap);
    // One repetition spans a fixed number of content units on every screen.
    EXPECT_NEAR(fill->scaleX * W, s.repeat, 1e-9);
    // The scale is a fraction of the shape's size, so it must shrink as the screen grows: 350
    // units are about 0.273 of a height of 1280, but about 0.219 of 1600.
    EXPECT_NEAR(fill->scaleY * H, s.repeat, 1e-9);
  }

  EXPECT_EQ(layers[2], title.GrpBricks);
  // The group keeps its place among the layers even with no brick in it.
  EXPECT_EQ(title.GrpBricks->numChildren(), 0u);

  const ImagePtr vignette = image(layers[3]);
  ASSERT_TRUE(vignette);
  EXPECT_EQ(vignette->frame().width(), 64);  // the "hole" frame
  // The square frame is stretched in each direction on its own, so it covers the screen exactly
  // whatever the proportions.
  EXPECT_NEAR(vignette->contentBounds().width(), W, 1e-6);
  EXPECT_NEAR(vignette->contentBounds().height(), H, 1e-6);
  EXPECT_DOUBLE_EQ(vignette->alpha, 0.65);

  EXPECT_EQ(layers[4], title.GrpCorners);
  ASSERT_EQ(title.GrpCorners->numChildren(), 4u);
  // Clockwise from the top left, which is the order of the group's children.
  const Vec2 corners[4] = {{0, 0}, {W, 0}, {W, H}, {0, H}};
  for (size_t i = 0; i < 4; ++i) {
    const ImagePtr glow = image(title.GrpCorners->childAt(i));
    ASSERT_TRUE(glow);
    EXPECT_EQ(glow->x, corners[i].x);
    EXPECT_EQ(glow->y, corners[i].y);
    // The glow is sized by the screen's height, not its width, and equally in both directions.
    EXPECT_NEAR(glow->width() * glow->xScale, H, 1e-9);
    EXPECT_EQ(glow->xScale, glow->yScale);
    EXPECT_EQ(glow->blendMode, BlendMode::add);
    EXPECT_EQ(glow->alpha, 0);
  }

  EXPECT_EQ(layers[5], title.Flare);
  EXPECT_EQ(title.Flare->blendMode, BlendMode::add);
  EXPECT_EQ(title.Flare->x, centerX);
  EXPECT_EQ(title.Flare->y, centerY);
  EXPECT_FLOAT_EQ(title.Flare->tint().g, 0.8f);
  EXPECT_FLOAT_EQ(title.Flare->tint().b, 0.2f);
  // Only the starting size; the glow grows from here once frames run.
  EXPECT_EQ(title.Flare->xScale, 0.1);

  const auto copyright = std::dynamic_pointer_cast<Text>(layers[6]);
  ASSERT_TRUE(copyright);
  EXPECT_EQ(copyright->text(), kCopyrightLine);
  EXPECT_EQ(copyright->style().font, Fonts::kYanoneBold);
  EXPECT_DOUBLE_EQ(copyright->style().size, 3.5 * vh);
  // The bottom edge of the text is what sits at 98 % of the height, at 1254.4 on a screen 1280
  // high, so a larger font grows upwards.
  EXPECT_NEAR(copyright->contentBounds().yMax, 0.98 * H, 1e-9);
  EXPECT_NEAR((copyright->contentBounds().xMin + copyright->contentBounds().xMax) / 2, centerX, 1e-9);

  // The logo halves start off screen on opposite sides and meet at 18 % of the height.
  const ImagePtr upper = image(layers[7]), lower = image(layers[8]);
  ASSERT_TRUE(upper && lower);
  ASSERT_GT(upper->width(), 0);
  for (const ImagePtr& half : {upper, lower}) {
    EXPECT_NEAR(half->width() * half->xScale, W, 1e-9);
    EXPECT_EQ(half->xScale, half->yScale);
    EXPECT_DOUBLE_EQ(half->y, 0.18 * H);
  }
  // The upper half hangs from its bottom edge and the lower half from its top edge. With the same
  // y they touch along one line, at 230.4 on a screen 1280 high.
  EXPECT_EQ(upper->anchorY, 1);
  EXPECT_EQ(lower->anchorY, 0);
  // Each half is one screen wide and centred on its x. On a width of 720 the upper one begins at
  // 1440 and spans 1080 to 1800, the lower one at -720 and ends at -360, so neither shows.
  EXPECT_DOUBLE_EQ(upper->x, W + W);
  EXPECT_DOUBLE_EQ(lower->x, -W);
  EXPECT_FLOAT_EQ(lower->tint().g, 0.8f);
  EXPECT_FLOAT_EQ(lower->tint().b, 0.5f);
  EXPECT_FLOAT_EQ(upper->tint().b, 1);

  EXPECT_EQ(layers[9], title.GrpFlares);
  ASSERT_EQ(title.GrpFlares->numChildren(), 8u);
  for (const auto& s : title.GrpFlares->children()) {
    EXPECT_EQ(s->blendMode, BlendMode::add);
    EXPECT_EQ(s->alpha, 0);
  }

  // The white cover of fadeOut lies above the whole title.
  const auto& top = engine_->stage()->children();
  // The cover is the last child of the stage, which makes the title the last but one.
  EXPECT_EQ(top[top.size() - 2], title.GrpScreen);
}

// The two screens differ in proportion as well as in size, 0.5625 against 0.6, so a length taken
// from the wrong side shows too.
INSTANTIATE_TEST_SUITE_P(Screens, TitleLayersTest,
                         ::testing::Values(std::pair{720.0, 1280.0}, std::pair{960.0, 1600.0}));

TEST_F(TitleTest, GlowAndLogoHalvesMoveWithTheirEasings) {
  title.create();
  const ImagePtr upper = image(title.GrpScreen->childAt(7)), lower = image(title.GrpScreen->childAt(8));
  // At its final scale the glow is 70 % of the screen's height across.
  const double glowScale = 0.7 * deviceH / title.Flare->width();
  // The starting places are kept before the first frame, since the transitions overwrite x from
  // then on.
  const double upperFrom = upper->x, lowerFrom = lower->x;

  runUntil(700);
  const double now = engine_->now();
  // The clock stops at the first frame that reaches 700, so the progress is taken from now(). The
  // title was created at time 0, so now() is also the age of the slide; at exactly 700 ms its
  // progress is 0.35.
  const double p = easing::outBounce(now / 2000);
  EXPECT_NEAR(upper->x, upperFrom + (centerX - upperFrom) * p, 1e-6);
  EXPECT_NEAR(lower->x, lowerFrom + (centerX - lowerFrom) * p, 1e-6);
  EXPECT_NEAR(title.Flare->xScale, 0.1 + (glowScale - 0.1) * easing::outQuad(now / 1000), 1e-6);

  runUntil(2100);
  // Both slides and the growth are over by now, so the end values must be met exactly and not
  // merely approached.
  EXPECT_DOUBLE_EQ(upper->x, centerX);
  EXPECT_DOUBLE_EQ(lower->x, centerX);
  EXPECT_DOUBLE_EQ(title.Flare->xScale, glowScale);
  EXPECT_DOUBLE_EQ(title.Flare->yScale, glowScale);
}

// [SECTION] Every frame

TEST_F(TitleTest, UpdateScrollsBothLayersAndPulsesTheGlow) {
  title.create();
  struct Layer {
    ShapePtr shape;
    double swingX, stepY;
  };
  // The sideways swing follows the clock, while the vertical step is a share of one repetition per
  // frame.
  const Layer layers[] = {{title.BGScroll1, 1, 0.005}, {title.BGScroll2, 1.25, 0.0055}};
  // 250 frames move the back layer by 1.25 repetitions: the offset has wrapped more than once.
  for (int n : {1, 2, 250}) {
    // Runs only the frames still lacking: for 250, after the first two rounds, that is 248.
    frames(n - int(engine_->frameCount()));
    const double t = engine_->now();
    for (const Layer& l : layers) {
      SCOPED_TRACE(::testing::Message() << "frame " << n << ", step " << l.stepY);
      const double y = l.shape->getProp(Prop::fillY);
      EXPECT_NEAR(l.shape->getProp(Prop::fillX), l.swingX * std::sin(t * 0.0001), 1e-12);
      EXPECT_GE(y, 0);
      EXPECT_LT(y, 1);
      // Brings the running sum back into the range from 0 up to but not including 1. After 250
      // frames the back layer is at -1.25, whose floor is -2, so 0.75 is expected; the other is at
      // -1.375, which gives 0.625.
      const double expected = -l.stepY * n - std::floor(-l.stepY * n);
      EXPECT_NEAR(y, expected, 1e-9);
    }
    EXPECT_NEAR(title.Flare->alpha, 0.6 + 0.3 * std::sin(t * 0.001), 1e-12);
    // The angle simply adds up and is not wrapped in this span: 250 frames give 187.5 degrees.
    EXPECT_NEAR(title.Flare->rotation, 0.75 * n, 1e-9);
  }
}

TEST_F(TitleTest, DecorationsStayInTheirRangesOverManyCycles) {
  title.create();
  // The sparkles are scattered around the line where the logo halves meet. On a screen 1280 high
  // it lies at 230.4, so their y runs from 102.4 to 358.4.
  const double W = deviceW, H = deviceH, oy = 0.18 * H;
  std::set<double> sparkleSpots;
  std::set<float> cornerTints;
  for (int f = 0; f < 1800; ++f) {  // one minute: a dozen cycles of each decoration
    frames(1);
    for (const auto& s : title.GrpFlares->children()) {
      ASSERT_GE(s->x, 0.2 * W);
      ASSERT_LE(s->x, 0.6 * W);
      ASSERT_GE(s->y, oy - 0.1 * H);
      ASSERT_LE(s->y, oy + 0.1 * H);
      ASSERT_LE(s->width() * s->xScale, 0.5 * W + 1e-9);
      ASSERT_LE(s->alpha, 0.9 + 1e-9);
      ASSERT_LE(s->rotation, 35 + 1e-9);
      // Folds a place into one number. y stays far below 10000 here, so it does not run into the
      // part that holds x.
      sparkleSpots.insert(s->x * 10000 + s->y);
    }
    for (const auto& g : title.GrpCorners->children()) {
      ASSERT_LE(g->alpha, 0.9 + 1e-9);
      // Gives 1 for red, 2 for green and 4 for blue, so a mixed or wrong tint would add another
      // value to the set.
      cornerTints.insert(g->tint().r + 2 * g->tint().g + 4 * g->tint().b);
    }
  }
  // Every cycle picks new places and colours.
  EXPECT_GT(sparkleSpots.size(), 8u * 6);
  // Equality demands both that every colour has been used and that no other tint has appeared.
  EXPECT_EQ(cornerTints.size(), brickColors.size());
}

// [SECTION] Sounds and music

TEST_F(TitleTest, CheersAtOnceBamTwiceAndTheTitleMusicLooping) {
  // Must be set before create, which starts the music at this volume.
  Options.musicVolume = 0.4;
  const double t0 = engine_->now();
  title.create();
  runUntil(2000);

  const auto cheers = playsOf("snd/cheers.ogg"), bams = playsOf("snd/doors_bam.ogg");
  ASSERT_EQ(cheers.size(), 1u);
  EXPECT_EQ(cheers[0].time, t0);
  ASSERT_EQ(bams.size(), 2u);
  // A delay is met at the first frame that reaches it.
  const double due[2] = {750, 1500};
  // The first delay of 750 ms falls between frames 22 and 23, so that sound is expected at about
  // 766.7 ms.
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_GE(bams[i].time, t0 + due[i]);
    EXPECT_LT(bams[i].time, t0 + due[i] + kFrameMs);
  }
  for (const PlayRecord& p : {cheers[0], bams[0], bams[1]}) EXPECT_NE(p.channel, 1);

  const auto music = playsOf("snd/title.ogg");
  ASSERT_EQ(music.size(), 1u);
  EXPECT_EQ(music[0].channel, 1);
  EXPECT_EQ(music[0].loops, -1);
  EXPECT_DOUBLE_EQ(music[0].volume, 0.4);
  EXPECT_EQ(music[0].time, t0);
  EXPECT_TRUE(engine_->audio().isPlaying(1));
}

TEST_F(TitleTest, TheDelayedBamsAreJudgedWhenDue) {
  title.create();
  runUntil(700);
  // The silence lasts from about 700 to 1000 ms, so it covers the first bam, due at 750, and is
  // over before the second at 1500.
  muted = true;
  runUntil(1000);
  muted = false;
  runUntil(2000);
  const auto bams = playsOf("snd/doors_bam.ogg");
  // The muted bam is dropped, not put off: only the second is ever recorded.
  ASSERT_EQ(bams.size(), 1u);
  EXPECT_GE(bams[0].time, 1500);
}

// [SECTION] Tearing down

TEST_F(TitleTest, CleanUpLeavesNothingBehindAndTheTitleCanBeBuiltAgain) {
  // Torn down before the sounds are due, while the logo slides and the white cover still fades;
  // then again after everything has settled.
  for (double cleanUpAt : {300.0, 3000.0}) {
    SCOPED_TRACE(cleanUpAt);
    // Counted anew in each round, just before create, as the level to which the teardown must
    // return.
    const size_t objectsBefore = countObjects(engine_->stage());
    const size_t timersBefore = engine_->timers().activeCount();
    recorder().clearPlays();
    const double t0 = engine_->now();
    title.create();
    runUntil(t0 + cleanUpAt);

    // Holding these pointers keeps the objects alive through cleanUp, so that each can still be
    // asked whether it was removed.
    std::vector<DisplayObjectPtr> made;
    forEachObject(title.GrpScreen, [&](const DisplayObjectPtr& o) { made.push_back(o); });
    const ShapePtr back = title.BGScroll1;
    // Copied because cleanUp clears the title's own handle, and the sound's unloading is checked
    // by it.
    const SoundHandle music = title.Music;
    title.cleanUp();

    EXPECT_FALSE(title.built());
    EXPECT_FALSE(title.BGScroll1 || title.BGScroll2 || title.GrpBricks || title.GrpCorners || title.Flare ||
                 title.GrpFlares || title.Music);
    EXPECT_FALSE(engine_->audio().isPlaying(1));
    EXPECT_FALSE(engine_->audio().isLoaded(music));
    EXPECT_EQ(engine_->timers().activeCount(), timersBefore);
    for (const DisplayObjectPtr& o : made) {
      EXPECT_TRUE(o->removed());
      EXPECT_EQ(engine_->transitions().countFor(o.get()), 0u);
    }

    // Nothing of the title moves or sounds afterwards.
    const double offset = back->getProp(Prop::fillY);
    const double stopped = engine_->now();
    // Long enough after the early teardown to pass 1500 ms, when the last bam would have been due,
    // and to let the white cover finish and leave the stage.
    runUntil(stopped + 2000);
    EXPECT_EQ(back->getProp(Prop::fillY), offset);
    for (const PlayRecord& p : recorder().plays()) EXPECT_LE(p.time, stopped);
    EXPECT_EQ(countObjects(engine_->stage()), objectsBefore);
    EXPECT_EQ(engine_->transitions().activeCount(), 0u);
  }

  // Built once more, it is whole again: every layer, the music and the animation.
  title.create();
  EXPECT_EQ(title.GrpScreen->numChildren(), 10u);
  EXPECT_TRUE(engine_->audio().isPlaying(1));
  frames(2);
  // Two steps of 0.005 back from zero wrap to 0.99, so the scrolling starts afresh and does not go
  // on from the earlier title.
  EXPECT_NEAR(title.BGScroll1->getProp(Prop::fillY), 0.99, 1e-9);
}

TEST_F(TitleTest, CleanUpWithoutATitleAndASecondCreateAreHarmless) {
  title.cleanUp();
  EXPECT_FALSE(title.built());

  title.create();
  const size_t objects = countObjects(engine_->stage());
  title.create();  // replaces the first title instead of stacking a second one
  EXPECT_EQ(countObjects(engine_->stage()), objects + 1);  // plus the second white cover
  frames(1);
  EXPECT_NEAR(title.BGScroll1->getProp(Prop::fillY), 0.995, 1e-9);  // one update per frame, not two
  // Each create starts the music, so the replaced title accounts for one of the two plays.
  EXPECT_EQ(playsOf("snd/title.ogg").size(), 2u);
  title.cleanUp();
  title.cleanUp();
  EXPECT_FALSE(engine_->audio().isPlaying(1));
}

TEST_F(TitleTest, AMissingAtlasGivesEmptyPicturesNotACrash) {
  // Only the picture is taken away; Sheet1 still describes its frames.
  Sheet1Tex.reset();
  title.create();
  ASSERT_TRUE(title.built());
  // Two seconds of updates and transitions on pictures without an image.
  frames(60);
  EXPECT_EQ(title.GrpFlares->numChildren(), 8u);
  title.cleanUp();
}

}  // namespace
}  // namespace kx
