// Corner lights, big texts, light rings, the well flash, the shake, trails, the landing bounce and
// drop streaks, on a real game screen.
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "core/globals.h"
#include "tests/game/game_fixture.h"

namespace kx::testing {
namespace {

bool sameFrame(const Bounds& a, const Bounds& b) {
  return a.xMin == b.xMin && a.yMin == b.yMin && a.xMax == b.xMax && a.yMax == b.yMax;
}

class EffectsScreenTest : public GameFixture {
 protected:
  // A running game with an empty well and the get-ready effects long over.
  void play(bool minFX = false) {
    startGame(1, true, [minFX](OptionsRecord& o) { o.minFX = minFX; });
    clearWell();
    frames(45);
  }

  // Frames until `ms` of the clock have passed.
  void waitMs(double ms) {
    const double until = now() + ms;
    while (now() < until) engine_->frame();
  }

  // Display objects on the stage, not counting the drop guide (it follows the brick's shape).
  size_t objects() const {
    const size_t guide = Game->GrpGhost ? countObjects(Game->GrpGhost) : 0;
    return countObjects(engine_->stage()) - guide;
  }

  static DisplayObjectPtr ring(int k) { return Game->GrpFrameFX->childAt(size_t(k)); }

  static std::vector<ImagePtr> glyphs() {
    std::vector<ImagePtr> out;
    for (const DisplayObjectPtr& child : Game->GrpScreenText->children())
      out.push_back(std::static_pointer_cast<Image>(child));
    return out;
  }

  // The drop streaks in the game screen of a brick that started at `startRow` and whose origin
  // landed at `landingRow`: each hangs from near its cell's top down to the landing row.
  static int dropStreaks(int startRow, int landingRow) {
    int n = 0;
    const Bounds want = Sheet1Tex->frame("whitefade");
    for (const DisplayObjectPtr& child : Game->GrpScreen->children()) {
      if (child->kind() != DisplayObject::Kind::image) continue;
      auto image = std::static_pointer_cast<Image>(child);
      if (!sameFrame(image->frame(), want) || image->anchorY != 0) continue;
      const double y0 = Game->gameY + (startRow - 1) * squareW;
      const double height = image->height() * image->yScale;
      if (std::abs(height - (Game->gameY + landingRow * squareW - y0)) > 1e-6) continue;
      ++n;
      EXPECT_NEAR(image->width() * image->xScale, 4 * vw, 1e-9);
      EXPECT_GE(image->y, y0 - 0.5 * squareW);
      EXPECT_LE(image->y, y0 + 0.5 * squareW);
      EXPECT_GE(image->alpha, 0.5);
      EXPECT_EQ(image->blendMode, BlendMode::add);
    }
    return n;
  }

  // The children of the game screen made from an atlas 1 frame.
  static int framesInScreen(const std::string& frame) {
    int n = 0;
    const Bounds want = Sheet1Tex->frame(frame);
    for (const DisplayObjectPtr& child : Game->GrpScreen->children())
      if (child->kind() == DisplayObject::Kind::image &&
          sameFrame(std::static_pointer_cast<Image>(child)->frame(), want))
        ++n;
    return n;
  }
};

// [SECTION] Big text

TEST_F(EffectsScreenTest, BigTextGlyphsFollowTheCharacterCodes) {
  play();
  struct Case {
    std::string text;
    std::vector<std::string> frames;
  };
  // Lower case turns into capitals; a space draws nothing; umlauts use their single-byte codes.
  const Case cases[] = {
      {"Go 2!", {"71", "79", "50", "33"}},
      {"b\xC3\xA4r \xC3\x9C", {"66", "196", "82", "220"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    Game->showBigText(k.text);
    const std::vector<ImagePtr> images = glyphs();
    // The flare at the bottom, then shadow and glyph for each character.
    ASSERT_EQ(images.size(), 1 + 2 * k.frames.size());
    EXPECT_EQ(images[0]->blendMode, BlendMode::add);
    for (size_t i = 0; i < k.frames.size(); ++i) {
      const ImagePtr& shadow = images[1 + 2 * i];
      const ImagePtr& glyph = images[2 + 2 * i];
      EXPECT_TRUE(sameFrame(glyph->frame(), Sheet2Tex->frame(k.frames[i]))) << k.frames[i];
      EXPECT_TRUE(sameFrame(shadow->frame(), glyph->frame()));
      EXPECT_EQ(shadow->blendMode, BlendMode::multiply);
      EXPECT_NEAR(shadow->x - glyph->x, 2 * vw, 1e-9);
      // Upside down until its flip begins.
      EXPECT_LT(glyph->yScale, 0);
    }
    // Letters overlap: each pen step is three quarters of the glyph's width.
    EXPECT_NEAR(images[4]->x - images[2]->x, 0.75 * images[2]->width() * 12 * vw / 60, 1e-9);
  }
}

TEST_F(EffectsScreenTest, BigTextLastOfSeveralStaysAndEachCallRestartsTheZoom) {
  play();
  const GroupPtr& text = Game->GrpScreenText;
  // GET READY's pictures stay until the next text replaces them.
  const size_t before = objects() - text->numChildren();
  Game->showBigText("TRIPLE!");
  frames(8);
  EXPECT_LT(text->xScale, 4);
  Game->showBigText("BONUS!");
  EXPECT_DOUBLE_EQ(text->xScale, 4);
  frames(3);
  Game->showBigText("STAGE2");
  EXPECT_DOUBLE_EQ(text->xScale, 4);
  EXPECT_TRUE(text->isVisible);
  EXPECT_EQ(text->numChildren(), 1u + 2 * 6);
  EXPECT_DOUBLE_EQ(text->x, centerX);
  EXPECT_DOUBLE_EQ(text->y, 40 * vh);

  // Zoomed in after 500 ms, every glyph upright once its flip is over, hidden after 2.5 s.
  waitMs(520);
  EXPECT_DOUBLE_EQ(text->xScale, 1);
  EXPECT_TRUE(text->isVisible);
  waitMs(1500);
  const std::vector<ImagePtr> images = glyphs();
  for (size_t i = 1; i < images.size(); ++i) EXPECT_DOUBLE_EQ(images[i]->yScale, 12 * vw / 60);
  waitMs(600);
  EXPECT_FALSE(text->isVisible);
  // The previous texts are gone: only the last one's pictures remain.
  EXPECT_EQ(objects(), before + text->numChildren());
  EXPECT_EQ(engine_->transitions().countFor(text.get()), 0u);
}

// [SECTION] Light rings

TEST_F(EffectsScreenTest, LightRingsRunFromTheMiddleOutAndTheAlarmIsRed) {
  play();
  struct Case {
    std::optional<Color> color;
    std::string sound, file;
  };
  const Case cases[] = {{{}, "WOOSH1", "woosh1"}, {Color{1, 0.1f, 0.1f, 1}, "ALARM", "alarm"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.sound);
    const double start = now();
    const int sounds = plays(k.file);
    Game->fx_frame(k.color, k.sound);
    std::map<int, double> litAt;
    double soundAt = -1;
    while (now() - start < 1700) {
      engine_->frame();
      for (int r = 0; r < 5; ++r)
        if (ring(r)->alpha > 0 && !litAt.count(r)) litAt[r] = now() - start;
      if (soundAt < 0 && plays(k.file) > sounds) soundAt = now() - start;
    }
    ASSERT_EQ(litAt.size(), 5u);
    for (int r = 0; r < 4; ++r) EXPECT_LT(litAt[r + 1], litAt[r]) << "ring " << r;
    EXPECT_NEAR(litAt[4], 500, 40);
    EXPECT_NEAR(litAt[0] - litAt[4], 400, 40);
    EXPECT_NEAR(soundAt, 500, 40);
    EXPECT_EQ(plays(k.file), sounds + 1);
    for (int r = 0; r < 5; ++r) EXPECT_DOUBLE_EQ(ring(r)->alpha, 0);
    const auto& bars = std::static_pointer_cast<Group>(ring(2))->children();
    ASSERT_EQ(bars.size(), 4u);
    if (k.color) {
      for (const DisplayObjectPtr& bar : bars) EXPECT_FLOAT_EQ(bar->tint().g, 0.1f);
    } else {
      // A colour of the brick list.
      bool known = false;
      for (const Color& c : brickColors) known |= c.r == bars[0]->tint().r && c.g == bars[0]->tint().g;
      EXPECT_TRUE(known);
    }
  }
}

TEST_F(EffectsScreenTest, DangerAlarmFromTheLoopIsRedAndSilentWithReducedEffects) {
  for (bool minFX : {false, true}) {
    SCOPED_TRACE(minFX ? "reduced" : "full");
    boot();
    play(minFX);
    const int alarms = plays("alarm");
    fill(0, 2);
    Game->lastAlarm = now() - 2000;
    bool lit = false;
    for (int f = 0; f < 30; ++f) {
      engine_->frame();
      lit |= ring(0)->alpha > 0;
    }
    EXPECT_EQ(lit, !minFX);
    EXPECT_EQ(plays("alarm"), alarms + (minFX ? 0 : 1));
    const auto bar = std::static_pointer_cast<Group>(ring(0))->childAt(0);
    if (!minFX) {
      EXPECT_FLOAT_EQ(bar->tint().b, 0.1f);
    }
  }
}

// [SECTION] Flash and shake

TEST_F(EffectsScreenTest, WellFlashFadesAndShakeComesBackToRest) {
  play();
  Game->fx_gridFlash();
  EXPECT_DOUBLE_EQ(Game->SprGridFlash->alpha, 0.65);
  frames(2);
  EXPECT_LT(Game->SprGridFlash->alpha, 0.65);

  const GroupPtr& screen = Game->GrpScreen;
  DisplayObjectPtr backdrop;
  for (const DisplayObjectPtr& child : screen->children())
    if (child->name == "bg_game") backdrop = child;
  ASSERT_TRUE(backdrop);
  for (int shake = 0; shake < 6; ++shake) {
    Game->fx_shake();
    EXPECT_DOUBLE_EQ(std::abs(screen->x), 4 * vw);
    EXPECT_DOUBLE_EQ(std::abs(screen->y), 4 * vw);
    // Thrown as far as it goes, the backdrop still covers the whole screen.
    const Bounds covered = backdrop->contentBounds();
    EXPECT_LE(covered.xMin, 0);
    EXPECT_LE(covered.yMin, 0);
    EXPECT_GE(covered.xMax, deviceW);
    EXPECT_GE(covered.yMax, deviceH);
    // A second shake in the middle of the first starts from a full offset again.
    frames(shake % 2 ? 20 : 5);
  }
  waitMs(520);
  EXPECT_DOUBLE_EQ(screen->x, 0);
  EXPECT_DOUBLE_EQ(screen->y, 0);
  EXPECT_DOUBLE_EQ(Game->SprGridFlash->alpha, 0);
}

// [SECTION] Trails, landing bounce and drop streaks

TEST_F(EffectsScreenTest, TrailsMarkTheOldPlaceAndGoAway) {
  play();
  const size_t before = objects();
  const size_t backFx = Game->GrpBackFX->numChildren();
  placeBrick(1, 3, 5);
  const BrickRecord old = *Game->Brick;
  ASSERT_TRUE(Game->move(1, 0));
  ASSERT_EQ(Game->GrpBackFX->numChildren(), backFx + 4);
  // The trail is where the brick was, in its colour.
  auto first = std::static_pointer_cast<Image>(Game->GrpBackFX->childAt(backFx));
  EXPECT_DOUBLE_EQ(first->x, Game->gameX + (old.c + old.cs[0]) * squareW + squareW * 0.5);
  EXPECT_DOUBLE_EQ(first->y, Game->gameY + (old.r + old.rs[0]) * squareW + squareW * 0.5);
  EXPECT_FLOAT_EQ(first->tint().g, old.color.g);
  EXPECT_EQ(first->blendMode, BlendMode::add);
  EXPECT_NEAR(first->width() * first->xScale, 1.25 * squareW, 1e-9);

  ASSERT_TRUE(Game->rotate(1));
  EXPECT_EQ(Game->GrpBackFX->numChildren(), backFx + 8);
  // A blocked step leaves nothing.
  placeBrick(9, 0, 5);
  const size_t trails = Game->GrpBackFX->numChildren();
  EXPECT_FALSE(Game->move(-1, 0));
  EXPECT_EQ(Game->GrpBackFX->numChildren(), trails);
  waitMs(450);
  EXPECT_EQ(Game->GrpBackFX->numChildren(), backFx);
  EXPECT_EQ(objects(), before);
}

TEST_F(EffectsScreenTest, LandingBounceLiftsTheCellsAndDropsThemBackInPlace) {
  play();
  const int sets = plays("brick_set");
  placeBrick(1, 3, 19);
  const BrickRecord landed = *Game->Brick;
  EXPECT_FALSE(Game->move(0, 1));
  EXPECT_EQ(plays("brick_set"), sets + 1);
  waitMs(150);
  for (size_t i = 0; i < landed.cs.size(); ++i) {
    const CellSprite& sprite = cell(landed.c + landed.cs[i], landed.r + landed.rs[i]);
    const double rise = 19 * squareW - sprite.y;
    EXPECT_GE(rise, 1.9 * squareW);
    EXPECT_LE(rise, 4 * squareW);
  }
  waitMs(520);
  for (size_t i = 0; i < landed.cs.size(); ++i)
    EXPECT_DOUBLE_EQ(cell(landed.c + landed.cs[i], 19).y, 19 * squareW);
}

TEST_F(EffectsScreenTest, DropStreaksReachTheLandingRowAndAllEffectsOfADropEnd) {
  play();
  const size_t before = objects();
  const int drops = plays("brick_drop");
  placeBrick(1, 3, 4);
  const BrickRecord start = *Game->Brick;
  Game->drop();
  EXPECT_EQ(plays("brick_drop"), drops + 1);
  // Brick 1 lies flat, so every cell's streak reaches row 19.
  EXPECT_EQ(dropStreaks(start.r, 19), 2 * start.pieces);
  EXPECT_NE(Game->GrpScreen->x, 0);
  // Trails, streaks, the landing, the shake and the spawn's lights all end by themselves.
  waitMs(1500);
  EXPECT_EQ(framesInScreen("whitefade"), 0);
  EXPECT_EQ(objects(), before);
  EXPECT_DOUBLE_EQ(Game->GrpScreen->x, 0);
}

// [SECTION] Corner lights

TEST_F(EffectsScreenTest, CornerLightsCycleForever) {
  startGame(1, false);
  ASSERT_EQ(Game->GrpCorners->numChildren(), 4u);
  std::map<const DisplayObject*, double> peak;
  std::map<const DisplayObject*, int> darkAgain;
  for (int f = 0; f < 30 * 24; ++f) {
    engine_->frame();
    for (const DisplayObjectPtr& glow : Game->GrpCorners->children()) {
      double& p = peak[glow.get()];
      if (glow->alpha == 0 && p > 0.3) darkAgain[glow.get()]++;
      p = glow->alpha > 0 ? std::max(p, glow->alpha) : 0;
      EXPECT_LE(glow->alpha, 0.7 + 1e-9);
    }
  }
  for (const DisplayObjectPtr& glow : Game->GrpCorners->children()) {
    // At least two whole rounds in 24 s (a round lasts at most 11 s), and still running.
    EXPECT_GE(darkAgain[glow.get()], 2);
    EXPECT_GT(engine_->transitions().countFor(glow.get()), 0u);
  }
}

// [SECTION] Reduced effects

TEST_F(EffectsScreenTest, ReducedEffectsSwitchOffExactlyTheirEffectsAndSounds) {
  play(true);
  const size_t before = objects() - Game->GrpScreenText->numChildren();
  const int woosh = plays("woosh1"), alarm = plays("alarm"), sets = plays("brick_set");

  // No rings and no sound of theirs.
  Game->fx_frame();
  Game->fx_frame(Color{1, 0.1f, 0.1f, 1}, "ALARM");
  for (int f = 0; f < 50; ++f) {
    engine_->frame();
    for (int r = 0; r < 5; ++r) ASSERT_DOUBLE_EQ(ring(r)->alpha, 0);
  }
  EXPECT_EQ(plays("woosh1"), woosh);
  EXPECT_EQ(plays("alarm"), alarm);

  // No trails, no landing bounce and no landing sound.
  placeBrick(1, 3, 18);
  const size_t backFx = Game->GrpBackFX->numChildren();
  ASSERT_TRUE(Game->move(0, 1));
  EXPECT_EQ(Game->GrpBackFX->numChildren(), backFx);
  EXPECT_FALSE(Game->move(0, 1));
  EXPECT_EQ(plays("brick_set"), sets);
  frames(3);
  EXPECT_DOUBLE_EQ(cell(3, 19).y, 19 * squareW);

  // The rest still plays: big text, flash, shake and the drop's streaks and sound.
  const int drops = plays("brick_drop");
  clearWell();
  placeBrick(1, 3, 4);
  Game->drop();
  EXPECT_EQ(plays("brick_drop"), drops + 1);
  EXPECT_EQ(dropStreaks(4, 19), 8);
  EXPECT_NE(Game->GrpScreen->x, 0);
  Game->fx_gridFlash();
  EXPECT_DOUBLE_EQ(Game->SprGridFlash->alpha, 0.65);
  Game->showBigText("ULTRA!");
  EXPECT_TRUE(Game->GrpScreenText->isVisible);
  EXPECT_EQ(Game->GrpScreenText->numChildren(), 13u);
  waitMs(1500);
  EXPECT_EQ(objects(), before + 13);
}

// [SECTION] Tear-down

TEST_F(EffectsScreenTest, TearDownTakesEveryEffectAlong) {
  play();
  placeBrick(1, 3, 4);
  Game->move(1, 0);
  Game->drop();
  Game->fx_frame();
  Game->showBigText("GAME OVER");
  frames(2);
  Game->tearDown();
  const size_t left = objects();
  EXPECT_EQ(engine_->transitions().activeCount(), 0u);
  frames(60);
  EXPECT_EQ(objects(), left);
}

}  // namespace
}  // namespace kx::testing
