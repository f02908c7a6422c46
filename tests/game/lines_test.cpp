// Complete rows and their delayed shift, the UFO's auto-removal (its steps, its sound channel, a
// pause in the middle, and being stopped), and the grid queries.
#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/game/game_fixture.h"

namespace kx::testing {
namespace {

using Cells = std::set<std::pair<int, int>>;

class LinesTest : public GameFixture {
 protected:
  // The filled cells that are not the falling brick's.
  static Cells settledCells() {
    Cells out = filledCells();
    if (Game->Brick)
      for (const auto& c : cellsOf(*Game->Brick)) out.erase(c);
    return out;
  }

  bool timerActive(TimerHandle h) const { return engine_->timers().isActive(h); }

  // Frames until the condition holds, at most `limit`; false when it never did.
  bool runUntil(const std::function<bool()>& done, int limit = 600) {
    for (int i = 0; i < limit; ++i) {
      if (done()) return true;
      engine_->frame();
    }
    return done();
  }

  const PlayRecord* lastPlayOf(const std::string& file) const {
    const PlayRecord* found = nullptr;
    for (const PlayRecord& p : engine_->audioRecorder()->plays())
      if (p.path.ends_with("/" + file + ".ogg")) found = &p;
    return found;
  }
};

// [SECTION] Line removal and the delayed shift

struct ClearingCase {
  const char* name;
  int brick, column, row;           // the brick dropped into the gap
  std::vector<int> gapRows;         // rows with a gap at `column` the brick fills
  std::map<int, std::set<int>> extraGaps;  // rows that stay incomplete
  std::vector<int> removed;         // rows that go, bottom first
};

TEST_F(LinesTest, LandingRemovesCompleteRowsAndShiftsTheRestHalfASecondLater) {
  const std::vector<ClearingCase> cases{
      // The square fills columns 4 and 5 of rows 18 and 19.
      {"adjacent 18+19", 6, 4, 10, {18, 19}, {}, {19, 18}},
      // The upright three fills column 4 of rows 17 to 19; row 18 keeps a hole at column 9.
      {"17+19 but not 18", 9, 4, 10, {17, 18, 19}, {{18, {9}}}, {19, 17}},
  };
  for (const ClearingCase& k : cases) {
    SCOPED_TRACE(k.name);
    startGame(1);
    clearWell();
    for (int r : k.gapRows) {
      std::set<int> gaps{k.column};
      if (k.brick == 6) gaps.insert(k.column + 1);
      if (auto it = k.extraGaps.find(r); it != k.extraGaps.end()) gaps.insert(it->second.begin(), it->second.end());
      fillRow(r, gaps);
    }
    // Markers above the removed rows, to follow them through the shift.
    fill(0, 16, {1, 0.25f, 0.25f, 1});
    fill(9, 3, {0.25f, 1, 0.25f, 1});
    const Cells markers{{0, 16}, {9, 3}};
    // What stays of the rows that are not removed, once the brick is in.
    Cells incomplete;
    for (int r : k.gapRows) {
      if (std::find(k.removed.begin(), k.removed.end(), r) != k.removed.end()) continue;
      for (int c = 0; c < cols; ++c)
        if (!k.extraGaps.at(r).count(c)) incomplete.insert({c, r});
    }

    placeBrick(k.brick, k.column, k.row);
    Game->drop();

    // At once: the rows are gone, scored, and the next brick falls while the gap stays open.
    ASSERT_TRUE(Game->Brick);
    EXPECT_LE(Game->Brick->r, 1);
    EXPECT_EQ(Game->lines, int(k.removed.size()));
    EXPECT_TRUE(Game->awaitingLineShift);
    Cells before = markers;
    before.insert(incomplete.begin(), incomplete.end());
    EXPECT_EQ(settledCells(), before);
    for (int r : k.removed)
      for (int c = 0; c < cols; ++c) {
        EXPECT_FALSE(cell(c, r).filled) << c << "," << r;
        EXPECT_FALSE(cell(c, r).isVisible) << c << "," << r;
      }

    frames(14);  // 467 ms: not yet
    EXPECT_TRUE(Game->awaitingLineShift);
    EXPECT_EQ(settledCells(), before);

    frames(2);  // past 500 ms
    EXPECT_FALSE(Game->awaitingLineShift);
    Cells after;
    for (auto [c, r] : before) {
      int down = 0;
      for (int removedRow : k.removed) down += removedRow > r ? 1 : 0;
      after.insert({c, r + down});
    }
    EXPECT_EQ(settledCells(), after);
    // Colours travel with the cells, and only filled cells show.
    EXPECT_FLOAT_EQ(cell(9, 5).getColor().g, 1);
    EXPECT_FLOAT_EQ(cell(9, 5).getColor().r, 0.25f);
    for (int c = 0; c < cols; ++c)
      for (int r = 0; r < rows; ++r) EXPECT_EQ(cell(c, r).isVisible, cell(c, r).filled) << c << "," << r;
    // The falling brick kept its place.
    ASSERT_TRUE(Game->Brick);
    for (const auto& p : cellsOf(*Game->Brick)) EXPECT_TRUE(cell(p.first, p.second).filled);
  }
}

TEST_F(LinesTest, NoCompleteRowChangesNothing) {
  startGame(1);
  clearWell();
  fillRow(19, {3});
  Game->lineCheck();
  EXPECT_FALSE(Game->awaitingLineShift);
  EXPECT_EQ(Game->score, 0);
  EXPECT_EQ(filledCells().size(), 9u);
}

// [SECTION] The auto-removal

struct AutoCase {
  int difficulty;
  std::map<int, std::vector<int>> bottom;  // row → filled columns; (5, 10) is filled as well
  int removals;                            // linesToRemove of the difficulty
  int sounds;                              // steps that found something
  Cells after;
};

TEST_F(LinesTest, AutoRemovalClearsBottomRowsOneStepAtATime) {
  const std::map<int, std::vector<int>> three{{19, {0, 4, 8}}, {18, {1, 2, 3, 5, 6}}, {17, {2, 3}}};
  const Cells oneStep{{1, 19}, {2, 19}, {3, 19}, {5, 19}, {6, 19}, {2, 18}, {3, 18}, {5, 11}};
  const std::vector<AutoCase> cases{
      // An empty well: three steps find nothing; no sound, no change.
      {1, {}, 3, 0, {{5, 10}}},
      // Three cells at the bottom go; the empty row that came down uses up the other two steps.
      {1, {{19, {0, 4, 8}}, {17, {2, 3}}}, 3, 1, {{2, 18}, {3, 18}, {5, 11}}},
      {2, three, 2, 2, {{2, 19}, {3, 19}, {5, 12}}},
      {3, three, 1, 1, oneStep},
      {4, three, 1, 1, oneStep},
  };
  for (const AutoCase& k : cases) {
    SCOPED_TRACE("difficulty " + std::to_string(k.difficulty));
    startGame(k.difficulty);
    ASSERT_EQ(linesToRemove, k.removals);
    clearWell();
    Cells start{{5, 10}};
    fill(5, 10);
    for (const auto& [r, columns] : k.bottom)
      for (int c : columns) {
        fill(c, r);
        start.insert({c, r});
      }
    const int soundsBefore = plays("line_autoremove");

    Game->autoRemoveLines();
    ASSERT_TRUE(Game->GrpUfo);
    const double t0 = now();
    EXPECT_EQ(engine_->audio().reservedChannels(), 2);
    const PlayRecord* hum = lastPlayOf("ufo");
    ASSERT_NE(hum, nullptr);
    EXPECT_EQ(hum->channel, 2);
    EXPECT_EQ(hum->loops, -1);
    EXPECT_DOUBLE_EQ(hum->fadeIn, 500);
    // It glides in from off the left edge to the middle.
    EXPECT_LT(Game->GrpUfo->x, 0);

    // Nothing is removed while it flies in.
    frames(28);
    EXPECT_EQ(Game->autoRemoveCnt, 0);
    EXPECT_EQ(filledCells(), start);
    frames(2);
    EXPECT_NEAR(Game->GrpUfo->x, centerX, 1);

    // One step every half second, each taking one bottom row.
    std::vector<double> stepTimes;
    int seen = 0;
    ASSERT_TRUE(runUntil([&] {
      if (Game->autoRemoveCnt > seen) stepTimes.push_back(now());
      seen = Game->autoRemoveCnt;
      return !Game->GrpUfo;
    }));
    ASSERT_EQ(stepTimes.size(), size_t(k.removals));
    EXPECT_NEAR(stepTimes[0] - t0, 1000, 40);
    for (size_t i = 1; i < stepTimes.size(); ++i) EXPECT_NEAR(stepTimes[i] - stepTimes[i - 1], 500, 40);
    // It leaves on the step after the last removal and is gone 1000 ms later.
    EXPECT_NEAR(now() - stepTimes.back(), 1500, 80);
    frames(2);

    EXPECT_EQ(plays("line_autoremove") - soundsBefore, k.sounds);
    EXPECT_EQ(Game->autoRemoveCnt, 0);
    EXPECT_EQ(engine_->audio().reservedChannels(), 1);
    EXPECT_FALSE(engine_->audio().isPlaying(2));
    EXPECT_EQ(filledCells(), k.after);
    for (int c = 0; c < cols; ++c)
      for (int r = 0; r < rows; ++r) EXPECT_EQ(cell(c, r).isVisible, cell(c, r).filled) << c << "," << r;
    EXPECT_FALSE(timerActive(Game->autoRemoveTimer));
  }
}

TEST_F(LinesTest, AutoRemovalWaitsForAPendingShiftAndAPause) {
  startGame(1);
  clearWell();
  fillRow(19, {0});
  fill(3, 18);
  fill(6, 17);

  Game->autoRemoveLines();
  // The first removal: the bottom row goes, the rest follows 250 ms later.
  ASSERT_TRUE(runUntil([] { return Game->autoRemoveCnt == 1; }, 40));
  EXPECT_FALSE(cell(1, 19).filled);
  frames(9);
  EXPECT_EQ(filledCells(), (Cells{{3, 19}, {6, 18}}));

  // Paused: the steps poll but change nothing, and the UFO stays.
  Game->togglePause();
  ASSERT_TRUE(Game->paused);
  frames(90);
  EXPECT_EQ(Game->autoRemoveCnt, 1);
  EXPECT_TRUE(Game->GrpUfo);
  EXPECT_EQ(filledCells(), (Cells{{3, 19}, {6, 18}}));

  Game->togglePause();
  ASSERT_FALSE(Game->paused);
  ASSERT_TRUE(runUntil([] { return Game->autoRemoveCnt == 2; }, 20));
  frames(9);
  EXPECT_EQ(filledCells(), (Cells{{6, 19}}));

  // A clearing's shift is pending: the next step waits for it.
  fillRow(18);
  fill(2, 17);
  Game->lineCheck();
  ASSERT_TRUE(Game->awaitingLineShift);
  frames(13);  // more than a step's 500 ms would have been, less than the shift's
  EXPECT_EQ(Game->autoRemoveCnt, 2);
  ASSERT_TRUE(runUntil([] { return Game->autoRemoveCnt == 3; }, 40));
  frames(9);
  EXPECT_EQ(filledCells(), (Cells{{2, 19}}));
  ASSERT_TRUE(runUntil([] { return !Game->GrpUfo; }, 90));
}

TEST_F(LinesTest, StopLineWorkEndsEverythingMidSequence) {
  startGame(1);
  clearWell();
  fillRow(19, {0});
  fillRow(17);
  fill(4, 16);
  // A clearing with its shift pending, and an auto-removal right after its first removal.
  Game->lineCheck();
  ASSERT_TRUE(Game->awaitingLineShift);
  frames(16);
  Game->autoRemoveLines();
  ASSERT_TRUE(runUntil([] { return Game->autoRemoveCnt == 1; }, 40));
  // The UFO's own shift is pending now.
  ASSERT_TRUE(Game->awaitingLineShift);
  ASSERT_TRUE(timerActive(Game->lineShiftTimer));
  const GroupPtr ufo = Game->GrpUfo;
  ASSERT_TRUE(ufo);
  fillRow(15);
  Game->lineCheck();
  ASSERT_TRUE(timerActive(Game->lineShiftTimer));
  const Cells stopped = filledCells();

  Game->stopLineWork();
  EXPECT_FALSE(timerActive(Game->autoRemoveTimer));
  EXPECT_FALSE(timerActive(Game->lineShiftTimer));
  EXPECT_FALSE(Game->GrpUfo);
  EXPECT_TRUE(ufo->removed());
  EXPECT_FALSE(engine_->audio().isPlaying(2));
  EXPECT_EQ(engine_->audio().reservedChannels(), 1);
  EXPECT_FALSE(Game->awaitingLineShift);
  EXPECT_EQ(Game->autoRemoveCnt, 0);
  // Nothing moves afterwards.
  frames(90);
  EXPECT_EQ(filledCells(), stopped);
}

TEST_F(LinesTest, TearingTheGameDownLeavesTheNextGameAlone) {
  startGame(1);
  clearWell();
  fill(0, 19);
  Game->autoRemoveLines();
  ASSERT_TRUE(runUntil([] { return Game->autoRemoveCnt == 1; }, 40));
  fillRow(10);
  Game->lineCheck();
  const GroupPtr ufo = Game->GrpUfo;

  // A new game at once: its grid must not see the old game's steps or shift.
  Game->create();
  EXPECT_TRUE(ufo->removed());
  EXPECT_FALSE(Game->GrpUfo);
  ASSERT_TRUE(runUntil([] { return Game->gameState == "GAME"; }, 90));
  holdFall();
  clearWell();
  fill(3, 19);
  fill(3, 18);
  frames(90);
  EXPECT_EQ(filledCells(), (Cells{{3, 18}, {3, 19}}));
  EXPECT_FALSE(Game->GrpUfo);
  EXPECT_EQ(engine_->audio().reservedChannels(), 1);
}

// [SECTION] Grid queries

TEST_F(LinesTest, FirstFilledRowIgnoresTheFallingBrick) {
  startGame(1);
  clearWell();
  placeBrick(1, 3, 0);
  EXPECT_EQ(Game->getFirstFilledRow(), rows);
  fill(7, 2);
  fill(2, 11);
  EXPECT_EQ(Game->getFirstFilledRow(), 2);
  // The brick is back in the grid afterwards.
  for (const auto& [c, r] : cellsOf(*Game->Brick)) EXPECT_TRUE(cell(c, r).filled);
}

}  // namespace
}  // namespace kx::testing
