// Points for clearings, the line bonus window, stage-ups and the fall's speed, the end-of-game
// bonuses, and the dials.
#include <string>
#include <vector>

#include "tests/game/game_fixture.h"

namespace kx::testing {
namespace {

// Checks points, counters, stage-ups, end bonuses and the dials by making rows complete and
// calling the line check directly, so that a clearing counts at once without a falling brick. Time
// comes from the frame clock, which the tests move on by running frames at 30 a second, or from
// setting lastLineTime back. The time bonus is only counted during play and turns into points in
// computeEndBonus, which takes the end time as an argument.
class ScoringTest : public GameFixture {
 protected:
  // n complete rows at the bottom, then the line check.
  static void clearRows(int n) {
    // Whatever an earlier clearing or the falling brick left must go first, or it could add to the
    // rows.
    clearWell();
    for (int r = rows - n; r < rows; ++r) fillRow(r);
    Game->lineCheck();
  }

  // Waits until the clock passes `ms`, so that times near it subtract without rounding.
  void waitPast(double ms) {
    while (now() < ms) engine_->frame();
  }
};

TEST_F(ScoringTest, AClearingScoresFiftyTimesTheSquareOfItsRows) {
  struct Case {
    int n;
    long long points;
    int doubles, triples, quadros;
    int nice, ultra;
  };
  // Three rows give 50 * 9 = 450 points. Only three and four rows have a sound of their own here,
  // "nice" and "ultra".
  const std::vector<Case> cases{{1, 50, 0, 0, 0, 0, 0},
                                {2, 200, 1, 0, 0, 0, 0},
                                {3, 450, 0, 1, 0, 1, 0},
                                {4, 800, 0, 0, 1, 0, 1}};
  startGame(1);
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.n) + " rows");
    Game->score = 0;
    Game->lines = 0;
    // All cases share one game, so the totals go back to zero to show one clearing each.
    Game->linesTotal = Game->doublesTotal = Game->triplesTotal = Game->quadrosTotal = 0;
    // Play counts run on through the whole test, so each case compares differences.
    const int nice = plays("nice"), ultra = plays("ultra");
    clearRows(k.n);
    EXPECT_EQ(Game->score, k.points);
    EXPECT_EQ(Game->lines, k.n);
    EXPECT_EQ(Game->linesTotal, k.n);
    EXPECT_EQ(Game->doublesTotal, k.doubles);
    EXPECT_EQ(Game->triplesTotal, k.triples);
    EXPECT_EQ(Game->quadrosTotal, k.quadros);
    EXPECT_EQ(plays("nice") - nice, k.nice);
    EXPECT_EQ(plays("ultra") - ultra, k.ultra);
    EXPECT_EQ(Game->TxtScore->text(), std::to_string(k.points));
    EXPECT_EQ(Game->lastLineTime, now());
    frames(20);  // the shift
  }
}

TEST_F(ScoringTest, TimeBonusWindowIncludesItsLastMillisecond) {
  struct Case {
    int difficulty;
    double gap;
    bool bonus;
  };
  const std::vector<Case> cases{
      {1, 6000, true}, {1, 7500, false}, {1, 7000, true}, {1, 7001, false},
      {2, 6500, true}, {2, 6501, false}, {3, 6000, true}, {4, 6000.5, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE("difficulty " + std::to_string(k.difficulty) + ", gap " + std::to_string(k.gap));
    startGame(k.difficulty);
    // The clock must have reached the gap before lastLineTime is set back by it.
    waitPast(k.gap);
    Game->lastLineTime = now() - k.gap;
    // The gap has to be exact, since 7000 ms still earns the bonus and a rounding error could push
    // it past the limit.
    ASSERT_EQ(now() - Game->lastLineTime, k.gap);
    clearRows(1);
    EXPECT_EQ(Game->bonusTotal, k.bonus ? 1 : 0);
    // Every clearing restarts the window, bonus or not.
    EXPECT_EQ(Game->lastLineTime, now());
    EXPECT_EQ(Game->score, 50);  // a bonus pays only at the end
  }
}

TEST_F(ScoringTest, TimeBonusOnTheClock) {
  startGame(1);
  // The first clearing of a game never counts, however late it comes.
  clearRows(1);
  EXPECT_EQ(Game->bonusTotal, 0);
  // 180 frames are 6000 ms, inside the 7000 ms window of difficulty 1.
  frames(180);  // 6 s
  clearRows(2);
  EXPECT_EQ(Game->bonusTotal, 1);
  // 7500 ms after the second clearing, which had restarted the window, so this one is too late.
  frames(225);  // 7.5 s
  clearRows(1);
  EXPECT_EQ(Game->bonusTotal, 1);
}

TEST_F(ScoringTest, StageUpCarriesSurplusLines) {
  startGame(1);
  // Puts the fall at its opening speed, from which stage 2 goes to the 1100 ms expected below.
  Game->currMoveDownInterval = moveDownInterval;
  Game->lines = 10;
  // The last background, so that the stage-up has to wrap round to 1.
  Game->bgNum = 9;
  const int levelUps = plays("level_up");
  const int track = Game->currTrack;

  clearRows(4);
  EXPECT_EQ(Game->level, 2);
  // 10 + 4 = 14 lines, of which a stage takes 12 and the next one keeps 2.
  EXPECT_EQ(Game->lines, 2);
  // Only rows really cleared count here, not the ten set by hand.
  EXPECT_EQ(Game->linesTotal, 4);
  EXPECT_EQ(Game->StageDial.perc, 2);
  EXPECT_EQ(Game->TxtStage->text(), "2");
  EXPECT_EQ(plays("level_up") - levelUps, 1);
  // The tracks wrap after the fourth: 1 goes to 2, and 4 goes back to 1.
  EXPECT_EQ(Game->currTrack, track % 4 + 1);
  EXPECT_EQ(Game->bgNum, 1);
  EXPECT_EQ(Game->currMoveDownInterval, 1100);
  // The UFO is called at every stage-up.
  EXPECT_TRUE(Game->GrpUfo);

  // Eleven more lines short of the next stage: no stage-up.
  Game->lines = 8;
  // Lets the rows finish shifting before the well is filled again.
  frames(20);
  clearRows(3);
  EXPECT_EQ(Game->level, 2);
  // 8 + 3 = 11, one line short of the stage.
  EXPECT_EQ(Game->lines, 11);
}

TEST_F(ScoringTest, FallIntervalPerStage) {
  // Stages 2 to 9.
  const std::vector<std::vector<double>> expected{
      {1100, 950, 800, 650, 500, 350, 200, 200},
      {850, 700, 550, 400, 250, 250, 250, 250},
      {700, 550, 400, 250, 250, 250, 250, 250},
      {700, 550, 400, 250, 250, 250, 250, 250},
  };
  for (int d = 1; d <= 4; ++d) {
    SCOPED_TRACE("difficulty " + std::to_string(d));
    startGame(d, false);
    // The table only holds from the opening interval, so a fixture that slowed the fall would
    // spoil it.
    ASSERT_EQ(Game->currMoveDownInterval, moveDownInterval);
    std::vector<double> seen;
    for (int stage = 2; stage <= 9; ++stage) {
      // Calls stageUp without a clearing, so the lines of a full stage are put in by hand.
      Game->lines = linesToGet;
      Game->stageUp();
      ASSERT_EQ(Game->level, stage);
      seen.push_back(Game->currMoveDownInterval);
    }
    // One row of the table per difficulty. The interval drops by 150 ms a stage until it rests at
    // 200 for difficulty 1 and at 250 for the others.
    EXPECT_EQ(seen, expected[size_t(d - 1)]);
  }
}

TEST_F(ScoringTest, WorkedEndBonus) {
  // Difficulty 2, 19 single rows, 4 doubles and 1 triple in 300 s, 5 of them within the window.
  startGame(2);
  std::vector<int> clearings(19, 1);
  // Two doubles at indexes 3 and 4. The next insert puts a triple and two doubles at 10 to 12, and
  // these five places are the true ones in quick.
  clearings.insert(clearings.begin() + 3, {2, 2});
  clearings.insert(clearings.begin() + 10, {3, 2, 2});
  const std::vector<bool> quick{false, false, false, true, true, false, false, false, false, false,
                                true,  true,  true,  false, false, false, false, false, false, false,
                                false, false, false, false};
  ASSERT_EQ(clearings.size(), quick.size());
  for (size_t i = 0; i < clearings.size(); ++i) {
    // 30 frames are 1 s, inside the 6500 ms window of difficulty 2; 240 frames are 8 s, outside
    // it.
    frames(quick[i] ? 30 : 240);
    clearRows(clearings[i]);
  }
  ASSERT_EQ(Game->bonusTotal, 5);
  // 19 + 4 * 2 + 3 = 30 lines make two stages of 12, with 6 left over.
  ASSERT_EQ(Game->level, 3);
  // 19 * 50 + 4 * 200 + 450.
  EXPECT_EQ(Game->score, 2200);

  // The end time is given, as the frames above only add up to 157 s.
  const GameScreen::EndBonus bonus = Game->computeEndBonus(Game->gameStart + 300000);
  EXPECT_EQ(bonus.durationSeconds, 300);
  // 30 lines in 5 minutes.
  EXPECT_EQ(bonus.linesPerMin, 6);
  EXPECT_EQ(bonus.additions, (std::array<long long, 8>{1500, 200, 100, 0, 300, 500, 2000, 5000}));
  // The additions sum to 9600, on top of the 2200 points from play.
  EXPECT_EQ(bonus.finalScore, 11800);
}

TEST_F(ScoringTest, LinesPerMinuteAndDuration) {
  struct Case {
    double ms;
    int lines;
    int seconds, perMinute;
  };
  // Below a minute the lines count as they are; halves round upward.
  const std::vector<Case> cases{{59400, 7, 59, 7}, {59500, 7, 60, 7}, {90000, 10, 90, 7},
                                {100000, 25, 100, 15}, {0, 0, 0, 0}};
  startGame(1, false);
  for (const Case& k : cases) {
    Game->linesTotal = k.lines;
    const auto bonus = Game->computeEndBonus(Game->gameStart + k.ms);
    EXPECT_EQ(bonus.durationSeconds, k.seconds) << k.ms;
    EXPECT_EQ(bonus.linesPerMin, k.perMinute) << k.ms;
  }
}

TEST_F(ScoringTest, BonusDialCountsDownWithTicksAndTimesOut) {
  startGame(1);
  const int ticks = plays("tick"), outs = plays("time_out");
  // Nothing before the first clearing.
  frames(30);
  EXPECT_EQ(Game->ScoreDial.perc, 0);
  EXPECT_EQ(plays("tick"), ticks);

  clearRows(1);
  frames(1);
  EXPECT_EQ(Game->ScoreDial.perc, 10);
  std::vector<int> values{10};
  // 240 frames are 8 s, enough to see the 7 s window run out. Each change is recorded, so a
  // skipped or repeated value would show.
  for (int i = 0; i < 240; ++i) {
    engine_->frame();
    if (Game->ScoreDial.perc != values.back()) values.push_back(Game->ScoreDial.perc);
  }
  EXPECT_EQ(values, (std::vector<int>{10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
  // Ten steps lead from 10 to 0: the nine down to 1 tick, and the last plays "time_out" instead.
  EXPECT_EQ(plays("tick") - ticks, 9);
  EXPECT_EQ(plays("time_out") - outs, 1);

  // Lit segments are full and glow; the rest are dimmed.
  Dial& dial = Game->ScoreDial;
  ASSERT_EQ(dial.segments.size(), 10u);
  // 3.4 of ten segments round to 3.
  dial.showPercent(0.34);
  EXPECT_EQ(dial.perc, 3);
  for (size_t i = 0; i < 10; ++i) {
    const Color ramp = Dial::rampColors()[i];
    EXPECT_EQ(dial.glows[i]->isVisible, i < 3) << i;
    EXPECT_DOUBLE_EQ(dial.segments[i]->alpha, i < 3 ? 1 : 0.75) << i;
    // An unlit segment keeps its own ramp colour at 0.4 of the strength; the green channel stands
    // for all three.
    EXPECT_FLOAT_EQ(dial.segments[i]->tint().g, i < 3 ? ramp.g : ramp.g * 0.4f) << i;
    // Ten segments of 36 degrees make the full circle.
    EXPECT_DOUBLE_EQ(dial.segments[i]->rotation, double(i) * 36);
  }
  EXPECT_EQ(dial.showPercent(0.25).val, 3);  // halves round upward
  // The dial shows 3 already, so the same value again reports no change.
  EXPECT_FALSE(dial.showPercent(0.25).changed);
  // Values outside 0 to 1 are held at a full or an empty dial.
  EXPECT_EQ(dial.showPercent(1.7).val, 10);
  EXPECT_EQ(dial.showPercent(-0.5).val, 0);
}

TEST_F(ScoringTest, BonusDialEmptiesAtGameOver) {
  startGame(1);
  clearRows(1);
  frames(3);
  ASSERT_EQ(Game->ScoreDial.perc, 10);
  // Sets the state alone, without gameOver. The bonus window is still open by the clock, so only
  // the state can empty the dial.
  Game->gameState = "GAMEOVER";
  Game->updateBonusDial(now());
  EXPECT_EQ(Game->ScoreDial.perc, 0);
}

}  // namespace
}  // namespace kx::testing
