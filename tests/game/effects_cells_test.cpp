// Flares, rings, the line drops, the removed-lines highlight, the coins and the UFO's beam: what
// they leave behind (nothing, once done or torn down), what they may touch in the well (only the
// burst row's visibility), their chances and sound caps, and what reduced effects switch off.
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/sounds.h"
#include "tests/game/game_fixture.h"

namespace kx::testing {
namespace {

class EffectsCellsTest : public GameFixture {
 protected:
  size_t objects() const { return countObjects(engine_->stage()); }

  // Objects outside the big-text group, whose glyphs stay (hidden) until the next text.
  size_t objectsBesideBigText() const {
    size_t n = objects();
    if (Game->GrpScreenText) n -= countObjects(Game->GrpScreenText);
    return n;
  }

  static bool isFrame(const DisplayObjectPtr& o, const std::string& frame) {
    auto image = std::dynamic_pointer_cast<Image>(o);
    if (!image || !Sheet1Tex) return false;
    const Bounds want = Sheet1Tex->frame(frame);
    const Bounds have = image->frame();
    return have.xMin == want.xMin && have.yMin == want.yMin && have.xMax == want.xMax &&
           have.yMax == want.yMax;
  }

  static std::vector<ImagePtr> imagesOf(const GroupPtr& group, const std::string& frame) {
    std::vector<ImagePtr> out;
    if (!group) return out;
    for (const DisplayObjectPtr& o : group->children())
      if (isFrame(o, frame)) out.push_back(std::static_pointer_cast<Image>(o));
    return out;
  }

  // The burst row's flying cells: the only cell sprites straight in the game screen.
  static std::vector<CellSpritePtr> flyingCells() {
    std::vector<CellSpritePtr> out;
    for (const DisplayObjectPtr& o : Game->GrpScreen->children())
      if (auto cell = std::dynamic_pointer_cast<CellSprite>(o)) out.push_back(cell);
    return out;
  }

  // Complete rows made by hand, then the line check as a landing runs it. The bonus dial is kept
  // out of it: its draining rings would blur the counts.
  void clearRows(const std::vector<int>& rowsToClear) {
    // As a landing does: an earlier clearing's gaps close before new cells settle.
    Game->shiftNow();
    Game->lastLineTime = -9999;
    for (int r : rowsToClear) fillRow(r);
    Game->lineCheck();
    Game->lastLineTime = -1e9;
  }

  // Long enough for every effect of a clearing to end (the slowest, a flying cell's flare, ends
  // by 2.5 s).
  void settle() { frames(110); }
};

bool sameColor(Color a, Color b) {
  return a.r == b.r && a.g == b.g && a.b == b.b;
}

// [SECTION] Nothing stays behind

TEST_F(EffectsCellsTest, EveryClearingLeavesTheObjectCountWhereItWas) {
  const std::map<std::string, std::vector<int>> cases{
      {"single", {19}}, {"double", {18, 19}}, {"triple", {17, 18, 19}}, {"ultra", {16, 17, 18, 19}}};
  startGame();
  for (const auto& [name, rowsToClear] : cases) {
    SCOPED_TRACE(name);
    clearWell();
    settle();
    const size_t before = objectsBesideBigText();
    clearRows(rowsToClear);
    EXPECT_GT(objectsBesideBigText(), before + 10 * rowsToClear.size());
    settle();
    EXPECT_EQ(objectsBesideBigText(), before);
    EXPECT_FALSE(Game->SprRemovedLines);
    EXPECT_TRUE(flyingCells().empty());
  }
}

TEST_F(EffectsCellsTest, EachEffectRemovesItsPicturesWhenItEnds) {
  const std::map<std::string, std::function<void()>> effects{
      {"flare",
       [] {
         Game->fx_flare(centerX, centerY, Color{0, 1, 0, 1});
       }},
      {"ring", [] { Game->fx_ring(centerX, centerY); }},
      {"coins", [] { Game->fx_coins(centerX, centerY); }},
      {"UFO beam", [] { Game->fx_ufoFire(); }},
      {"removed-lines highlight", [] {
         Game->fx_showRemovedLines({18, 19});
       }}};
  startGame();
  clearWell();
  for (const auto& [name, run] : effects) {
    SCOPED_TRACE(name);
    settle();
    const size_t before = objects();
    run();
    EXPECT_GT(objects(), before);
    settle();
    EXPECT_EQ(objects(), before);
  }
}

TEST_F(EffectsCellsTest, AnAutoRemovalLeavesTheObjectCountWhereItWas) {
  startGame();
  clearWell();
  fillRow(19, {3, 7});
  Game->lines = 0;
  settle();
  const size_t before = objects();
  Game->autoRemoveLines();
  for (int i = 0; i < 600 && Game->autoRemoveCnt == 0; ++i) frames(1);
  ASSERT_EQ(Game->autoRemoveCnt, 1);
  // The beam, ten flying cells and their light columns.
  EXPECT_EQ(imagesOf(Game->GrpScreen, "beam").size(), 1u);
  EXPECT_EQ(flyingCells().size(), 10u);
  for (int i = 0; i < 600 && (Game->GrpUfo || Game->autoRemoveCnt > 0); ++i) frames(1);
  ASSERT_FALSE(Game->GrpUfo);
  settle();
  EXPECT_EQ(objects(), before);
}

TEST_F(EffectsCellsTest, TearingDownMidEffectLeavesNoObjectTweenOrTimer) {
  Title->cleanUp();
  frames(30);
  const size_t before = objects();
  startGame();
  clearWell();
  fillRow(17);
  fillRow(18);
  Game->fx_dropLine(18, true);
  Game->fx_dropLine2(17);
  Game->fx_showRemovedLines({17, 18});
  Game->fx_coins(centerX, centerY);
  Game->fx_ring(centerX, centerY);
  Game->fx_flare(centerX, centerY, Color{1, 0, 0, 1});
  Game->fx_ufoFire();
  frames(2);
  const int bangs = plays("explode1");

  Game->tearDown();
  EXPECT_EQ(objects(), before);
  EXPECT_EQ(engine_->transitions().activeCount(), 0u);
  EXPECT_EQ(engine_->timers().activeCount(), 0u);
  // The explosions still due never sound over whatever comes next.
  frames(90);
  EXPECT_EQ(plays("explode1"), bangs);
}

// [SECTION] The line drops touch only their row's visibility

TEST_F(EffectsCellsTest, LineDropsHideTheirRowAndChangeNothingElse) {
  const std::map<std::string, std::function<void()>> drops{
      {"dropLine", [] { Game->fx_dropLine(19, false); }},
      {"dropLine with flares", [] { Game->fx_dropLine(19, true); }},
      {"dropLine2", [] { Game->fx_dropLine2(19); }}};
  for (const auto& [name, burst] : drops) {
    SCOPED_TRACE(name);
    boot();
    startGame();
    clearWell();
    // Above: a settled pattern. Row 19: emptied but still shown, as a line check leaves it before
    // the burst, except column 6, the falling brick's cell drawn back into the row.
    for (int c = 0; c < cols; c += 2) fill(c, 18, Color{0, 1, 0, 1});
    fill(3, 12, Color{0, 0, 1, 1});
    for (int c = 0; c < cols; ++c) {
      cell(c, 19).setColor(Color{1, 0, 0, 1});
      cell(c, 19).isVisible = true;
    }
    cell(6, 19).filled = true;

    struct Snapshot {
      bool filled, visible;
      Color color;
      double x, y;
    };
    std::vector<Snapshot> was;
    for (int c = 0; c < cols; ++c)
      for (int r = 0; r < rows; ++r)
        was.push_back(
            {cell(c, r).filled, cell(c, r).isVisible, cell(c, r).getColor(), cell(c, r).x, cell(c, r).y});
    const long long score = Game->score;
    const int lines = Game->lines, linesTotal = Game->linesTotal;

    burst();
    frames(40);

    size_t i = 0;
    for (int c = 0; c < cols; ++c) {
      for (int r = 0; r < rows; ++r, ++i) {
        SCOPED_TRACE("cell " + std::to_string(c) + "," + std::to_string(r));
        const bool hidden = r == 19 && c != 6;
        EXPECT_EQ(cell(c, r).filled, was[i].filled);
        EXPECT_EQ(cell(c, r).isVisible, hidden ? false : was[i].visible);
        EXPECT_TRUE(sameColor(cell(c, r).getColor(), was[i].color));
        EXPECT_EQ(cell(c, r).x, was[i].x);
        EXPECT_EQ(cell(c, r).y, was[i].y);
      }
    }
    EXPECT_EQ(Game->score, score);
    EXPECT_EQ(Game->lines, lines);
    EXPECT_EQ(Game->linesTotal, linesTotal);
  }
}

TEST_F(EffectsCellsTest, AutoRemovalBurstsAllTenPlacesInTheColoursTheyLastHad) {
  startGame();
  clearWell();
  const Color red{1, 0, 0, 1}, blue{0, 0, 1, 1};
  fill(0, 19, red);
  fill(4, 19, blue);
  // Once filled and emptied again: it keeps its colour.
  cell(8, 19).setColor(red);
  Game->autoRemoveLines();
  for (int i = 0; i < 600 && Game->autoRemoveCnt == 0; ++i) frames(1);
  ASSERT_EQ(Game->autoRemoveCnt, 1);

  auto flying = flyingCells();
  ASSERT_EQ(flying.size(), 10u);
  std::sort(flying.begin(), flying.end(), [](const auto& a, const auto& b) { return a->x < b->x; });
  for (int c = 0; c < cols; ++c) {
    SCOPED_TRACE("column " + std::to_string(c));
    const Color want = c == 0 || c == 8 ? red : c == 4 ? blue : Color{1, 1, 1, 1};
    EXPECT_TRUE(sameColor(flying[size_t(c)]->getColor(), want));
    EXPECT_NEAR(flying[size_t(c)]->x, Game->gameX + (c + 0.5) * squareW, 1e-9);
  }
  // Each place also sends up a light column, tinted like its cell.
  const auto columns = imagesOf(Game->GrpBackFX, "whitefade_strong");
  ASSERT_EQ(columns.size(), 10u);
  for (const ImagePtr& column : columns) {
    const int c = int(std::lround((column->x - Game->gameX) / squareW));
    const Color want = c == 0 || c == 8 ? red : c == 4 ? blue : Color{1, 1, 1, 1};
    EXPECT_TRUE(sameColor(column->tint(), want)) << "column " << c;
  }
}

// [SECTION] Chances and sound caps

TEST_F(EffectsCellsTest, ADoubleFlaresOnAboutAThirdOfItsCellsASingleNever) {
  startGame();
  int doubleFlares = 0, singleFlares = 0;
  constexpr int kClearings = 30;
  for (int seed = 1; seed <= kClearings; ++seed) {
    engine_->device().seed(uint64_t(seed));
    clearWell();
    clearRows({18, 19});
    doubleFlares += int(imagesOf(Game->GrpBackFX, "flare").size());
    frames(50);
    clearRows({19});
    singleFlares += int(imagesOf(Game->GrpBackFX, "flare").size());
    frames(50);
  }
  // 600 cells at 1 in 3: 200 expected, a standard deviation of about 12.
  EXPECT_GT(doubleFlares, 150);
  EXPECT_LT(doubleFlares, 250);
  EXPECT_EQ(singleFlares, 0);
}

TEST_F(EffectsCellsTest, AnUltraPlaysOneWooshAndAtMostFiveExplosionsAtOnce) {
  startGame();
  clearWell();
  clearRows({16, 17, 18, 19});
  int most = 0;
  for (int i = 0; i < 90; ++i) {
    frames(1);
    EXPECT_LE(soundsPlaying("EXPLODE1"), 5);
    most = std::max(most, soundsPlaying("EXPLODE1"));
  }
  EXPECT_EQ(plays("woosh4"), 1);
  // Forty cells, each with its bang due within 2 s: the cap is reached.
  EXPECT_EQ(most, 5);
  EXPECT_GE(plays("explode1"), 5);
}

// [SECTION] The highlight, the dials' rings and the beam

TEST_F(EffectsCellsTest, RemovedLinesHighlightLastsHalfASecondAndALaterOneReplacesIt) {
  startGame();
  clearWell();
  clearRows({18, 19});
  ASSERT_TRUE(Game->SprRemovedLines);
  std::weak_ptr<Group> first = Game->SprRemovedLines;
  EXPECT_EQ(Game->SprRemovedLines->numChildren(), 20u);
  frames(9);  // 300 ms
  clearRows({19});
  ASSERT_TRUE(Game->SprRemovedLines);
  EXPECT_TRUE(!first.lock() || first.lock()->removed());
  EXPECT_EQ(Game->SprRemovedLines->numChildren(), 10u);
  // The first one's half second is over; the second's is not.
  frames(9);
  EXPECT_TRUE(Game->SprRemovedLines);
  frames(7);
  EXPECT_FALSE(Game->SprRemovedLines);
}

TEST_F(EffectsCellsTest, RemovedLinesHighlightFlickers) {
  startGame();
  clearWell();
  clearRows({19});
  const GroupPtr highlight = Game->SprRemovedLines;
  ASSERT_TRUE(highlight);
  int shown = 0, hidden = 0;
  for (int i = 0; i < 14; ++i) {
    frames(1);
    (highlight->isVisible ? shown : hidden) += 1;
  }
  // On the odd whole milliseconds of the clock: a third to a half of the frames.
  EXPECT_GE(shown, 4);
  EXPECT_GE(hidden, 4);
}

TEST_F(EffectsCellsTest, AClearingRingsTheDialsWhoseValueChanged) {
  startGame();
  clearWell();
  const size_t ringsBefore = imagesOf(Game->GrpScreen, "ring").size();
  Game->lastLineTime = -9999;
  fillRow(19);
  Game->lineCheck();
  frames(1);
  // The stage dial goes to 1 of 10 segments, the bonus dial to a full 10.
  const auto& ramp = Dial::rampColors();
  bool stageRing = false, bonusRing = false;
  for (const ImagePtr& ring : imagesOf(Game->GrpScreen, "ring")) {
    if (ring->x == Game->StageDial.group->x && ring->y == Game->StageDial.group->y)
      stageRing = sameColor(ring->tint(), ramp[0]);
    if (ring->x == Game->ScoreDial.group->x && ring->y == Game->ScoreDial.group->y)
      bonusRing = sameColor(ring->tint(), ramp[9]);
  }
  EXPECT_EQ(imagesOf(Game->GrpScreen, "ring").size(), ringsBefore + 2);
  EXPECT_TRUE(stageRing);
  EXPECT_TRUE(bonusRing);
}

TEST_F(EffectsCellsTest, TheUfoBeamCoversTheWellsMiddleAndGoesAfter450Ms) {
  startGame();
  Game->fx_ufoFire();
  auto beams = imagesOf(Game->GrpScreen, "beam");
  ASSERT_EQ(beams.size(), 1u);
  std::weak_ptr<Image> beam = beams[0];
  EXPECT_EQ(beams[0]->blendMode, BlendMode::add);
  const Bounds box = beams[0]->contentBounds();
  EXPECT_NEAR(box.xMin, centerX - 2 * squareW, 1e-6);
  EXPECT_NEAR(box.xMax, centerX + 2 * squareW, 1e-6);
  EXPECT_NEAR(box.yMin, Game->gameY, 1e-6);
  EXPECT_NEAR(box.yMax, Game->gameY + rows * squareW, 1e-6);
  beams.clear();
  frames(12);  // 400 ms: narrowing, still there
  ASSERT_TRUE(beam.lock());
  EXPECT_FALSE(beam.lock()->removed());
  frames(3);  // 500 ms
  EXPECT_TRUE(!beam.lock() || beam.lock()->removed());
}

// [SECTION] Reduced effects

TEST_F(EffectsCellsTest, ReducedEffectsDropExactlyTheRingsTheHighlightAndTheCoins) {
  struct Case {
    const char* name;
    std::function<void()> run;
    bool offWhenReduced;
  };
  const std::vector<Case> cases{{"ring", [] { Game->fx_ring(centerX, centerY); }, true},
                                {"removed-lines highlight", [] { Game->fx_showRemovedLines({19}); }, true},
                                {"coins", [] { Game->fx_coins(centerX, centerY); }, true},
                                {"flare", [] { Game->fx_flare(centerX, centerY); }, false},
                                {"line drop", [] { Game->fx_dropLine(19, true); }, false},
                                {"explosive line drop", [] { Game->fx_dropLine2(19); }, false},
                                {"UFO beam", [] { Game->fx_ufoFire(); }, false}};
  for (bool reduced : {false, true}) {
    boot();
    startGame(1, true, [reduced](OptionsRecord& o) { o.minFX = reduced; });
    clearWell();
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (reduced ? ", reduced" : ", full"));
      settle();
      const size_t before = objects();
      const size_t soundsBefore = engine_->audioRecorder()->plays().size();
      c.run();
      const bool made = objects() > before;
      frames(60);
      const size_t sounds = engine_->audioRecorder()->plays().size() - soundsBefore;
      if (reduced && c.offWhenReduced) {
        EXPECT_FALSE(made);
        EXPECT_EQ(sounds, 0u);
        EXPECT_FALSE(Game->SprRemovedLines);
      } else {
        EXPECT_TRUE(made);
      }
    }
  }
}

}  // namespace
}  // namespace kx::testing
