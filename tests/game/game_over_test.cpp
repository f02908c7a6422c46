// After a game: the result rows, the count-up, the rank question and its late answers, the
// ranking window with the name rules, and the way to a new game or the title.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "core/app_dialogs.h"
#include "core/network.h"
#include "tests/game/game_fixture.h"
#include "toolkit/input.h"
#include "toolkit/toolkit.h"

namespace kx::testing {
namespace {

// Captures outgoing requests and dialog notices in vectors, so a test reads what the game would
// have sent or shown. Tests end a game with endGame(), then advance the clock with frames() or
// call the game's own steps directly.
class GameOverTest : public GameFixture {
 protected:
  // Tests that loop over cases call this again for a fresh app. It does not empty `sent` or
  // `notices`, so entries of earlier cases stay until a test clears them.
  void SetUp() override {
    GameFixture::SetUp();
    setRequestSender([this](const Request& r) { sent.push_back(r); });
    connectAppDialogs({.notify = [this](const std::string& m, const std::string&) { notices.push_back(m); }});
  }
  // A game at the given difficulty that ends with these totals.
  void endGame(int difficulty, bool online) {
    // startGame() also stops the timed fall, so the minute of play below passes without the clock
    // moving the brick.
    startGame(difficulty);
    isOnline = online;
    frames(30 * 65);  // just over a minute of play
    // Written after the frames, directly before gameOver(), which adds the bonuses on top of this
    // score of 2200.
    Game->level = 3;
    Game->score = 2200;
    Game->linesTotal = 30;
    Game->doublesTotal = 4;
    Game->triplesTotal = 2;
    Game->quadrosTotal = 1;
    Game->bonusTotal = 3;
    Game->gameOver();
  }
  WidgetPtr widget(const char* name) const { return GUI->GetHandle(name); }
  std::string caption(const char* name) const {
    const WidgetPtr w = widget(name);
    // The marker keeps a missing widget apart from one with an empty caption.
    return w ? w->Props->text("caption") : "<none>";
  }
  // Lifts a finger from the middle of a widget, as a tap does.
  void tapWidget(const char* name) {
    const WidgetPtr w = widget(name);
    // A fatal assertion leaves only this helper: the calling test carries on after a missing
    // widget.
    ASSERT_TRUE(w) << name;
    const Bounds b = w->contentBounds();
    touch(TouchPhase::began, (b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    // The press gets a frame of its own before the release is queued.
    frames(1);
    touch(TouchPhase::ended, (b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    frames(1);
  }
  std::vector<Request> sent;
  std::vector<std::string> notices;
};

// [SECTION] The rows

TEST(ResultRows, TheTenRowsAtTheLowestAndTheHighestDifficulty) {
  GameScreen::EndBonus bonus;
  bonus.linesPerMin = 7;
  // The eight amounts stand in the order of rows three to ten; the first two rows, stage and
  // score, have none. The fifth, 7 * 50, belongs to the lines per minute.
  bonus.additions = {30 * 50, 4 * 50, 2 * 100, 1 * 200, 7 * 50, 3 * 100, 2 * 1000, 0};
  using Rows = std::vector<GameScreen::ResultRow>;
  const Rows easy = GameScreen::resultRows(3, 2200, bonus, 30, 4, 2, 1, 3, 1);
  EXPECT_EQ(easy, (Rows{{"3", 0},
                        {"2200", 2200},
                        {"30 x50", 1500},
                        {"4 x50", 200},
                        {"2 x100", 200},
                        {"1 x200", 200},
                        {"7 x50", 350},
                        {"3 x100", 300},
                        {"2 x1000", 2000},
                        {"0 x5000", 0}}));
  bonus.additions[7] = 3 * 5000;
  // Only the difficulty and the last amount differ from the first call, and the last row's count
  // goes from 0 to 3.
  const Rows hard = GameScreen::resultRows(3, 2200, bonus, 30, 4, 2, 1, 3, 4);
  EXPECT_EQ(hard.back(), (GameScreen::ResultRow{"3 x5000", 15000}));
}

TEST_F(GameOverTest, TheCountUpRevealsARowEvery750msAndEndsAtTheFinalScore) {
  endGame(4, false);
  // The score is already final when gameOver() returns. The count-up only reveals it, so this
  // value can be compared with the captions much later.
  const long long final = Game->score;
  EXPECT_EQ(final, 2200 + 1500 + 200 + 200 + 200 + Game->linesPerMin * 50 + 300 + 2000 + 15000);
  // Two seconds of getting ready and 65 of play.
  EXPECT_EQ(Game->gameDuration, 67);
  EXPECT_EQ(Game->playTime, "01:07");
  EXPECT_EQ(caption("TXT_STATS"), "01:07");
  EXPECT_FALSE(widget("BUT_NEXT")->isVisible) << "NEXT waits five seconds";

  // The window slides in after 2 s; the first row 2.75 s after the end, then one every 750 ms.
  frames(81);
  // 81 frames are 2.7 s: the window is in, but the first row is still 50 ms away. currScore is the
  // number of the next row to reveal, so it starts at 1.
  EXPECT_TRUE(widget("WIN_GAMEOVER")->isVisible);
  EXPECT_EQ(Game->currScore, 1);
  frames(2);
  EXPECT_EQ(Game->currScore, 2);
  EXPECT_EQ(caption("TXT_STATS"), "01:07| 3");
  EXPECT_EQ(plays("doors_bam"), 1) << "BAM";
  // 23 frames are 767 ms, just over one interval, so each pass reveals one row. Nine passes after
  // the first row make ten, and currScore ends at 11.
  for (int i = 0; i < 9; ++i) frames(23);
  EXPECT_EQ(Game->currScore, 11);
  EXPECT_EQ(caption("TXT_TOTALSCORE"), " " + std::to_string(final));
  EXPECT_EQ(Game->TxtScore->text(), " " + std::to_string(final));
  EXPECT_EQ(caption("TXT_STATS"),
            "01:07| 3| 2200| 30 x50| 4 x50| 2 x100| 1 x200| " + std::to_string(Game->linesPerMin) +
                " x50| 3 x100| 2 x1000| 3 x5000");
  EXPECT_TRUE(widget("BUT_NEXT")->isVisible);
  EXPECT_TRUE(sent.empty()) << "offline: no rank is asked for";
}

// [SECTION] The rank

TEST_F(GameOverTest, TheRankIsAskedForOnline_AndItsAnswerShowsNextAtOnce) {
  endGame(1, true);
  // No frame has run since the game ended, so gameOver() itself sends the request.
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_TRUE(std::holds_alternative<RankRequest>(sent[0]));
  EXPECT_EQ(std::get<RankRequest>(sent[0]).score, Game->score);
  frames(10);
  ASSERT_TRUE(onRankReply);
  onRankReply(7);
  EXPECT_EQ(Game->rank, 7);
  // Only a third of a second has passed, so it is the answer and not the five-second wait that
  // shows the button.
  EXPECT_TRUE(widget("BUT_NEXT")->isVisible);
}

TEST_F(GameOverTest, AScoreOfNothingIsNeverSent) {
  startGame();
  // Online, so that the zero score alone can hold the request back.
  isOnline = true;
  Game->gameOver();
  EXPECT_EQ(Game->score, 0);
  EXPECT_TRUE(sent.empty());
}

TEST_F(GameOverTest, AnswersAndTimersAfterTheGameScreenIsGoneDoNothing) {
  endGame(1, true);
  // Copied before cleanUp(), because the global hook is emptied with the game and could not be
  // called afterwards.
  const auto lateReply = onRankReply;
  Game->cleanUp(false);
  frames(5);
  EXPECT_FALSE(onRankReply) << "the hook goes with the game";
  lateReply(3);  // a copy held across the teardown
  EXPECT_EQ(Game->rank, 0);
  frames(200);  // past the five seconds of NEXT
  EXPECT_FALSE(Game->GrpScreen);
  EXPECT_FALSE(GUI->GetHandle("BUT_NEXT"));
}

// [SECTION] The ranking window

TEST_F(GameOverTest, TheRankingWindowForEachAnswer) {
  struct Case {
    const char* name;
    bool online;
    long long rank;
    const char* caption;
    bool nameEntry;
  } cases[] = {
      {"a place on the board", true, 12, "CONGRATULATIONS!", true},
      {"the last place", true, 99, "CONGRATULATIONS!", true},
      {"no place", true, 100, "TRY AGAIN...", false},
      {"no answer", true, 0, "TRY AGAIN...", false},
      {"offline", false, 0, "GAME OVER", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    endGame(1, c.online);
    // Set by hand in place of a reply, so the window can be opened without waiting for the
    // count-up.
    Game->rank = c.rank;
    Game->showRankingWindow();
    EXPECT_EQ(caption("WIN_RANKING"), c.caption);
    EXPECT_EQ(bool(widget("INP_NAME")), c.nameEntry);
    EXPECT_EQ(bool(widget("BUT_SUBMIT")), c.nameEntry);
    EXPECT_TRUE(widget("BUT_RANKING_NEWGAME") && widget("BUT_RANKING_QUIT"));
    // The space after the number keeps RANK 12 from matching a longer number such as 120.
    if (c.nameEntry)
      EXPECT_NE(caption("TXT_RANKING").find("RANK " + std::to_string(c.rank) + " "), std::string::npos);
    // rfind() with position 0 matches only at the start of the text, so this checks a prefix.
    if (!c.online) EXPECT_EQ(caption("TXT_RANKING").rfind("YOUR SCORE COULD NOT BE SAVED", 0), 0u);
    Game->cleanUp(false);
    boot();
    SetUp();
  }
}

// A name needs at least four characters after filtering and holds at most ten. The length of what
// the field kept counts, not of what was typed: "Zoë" becomes "Zo" and is refused.
TEST_F(GameOverTest, TheNameRules) {
  struct Case {
    const char* typed;
    const char* kept;  // what the field holds
    bool sent;
  } cases[] = {
      {"", "", false},
      {"Ann", "Ann", false},
      {"Anna", "Anna", true},
      {"Mr X-ray 1", "Mr X-ray 1", true},
      {"Zoë", "Zo", false},                  // a letter outside the set vanishes
      {"Maximiliana", "Maximilian", true},   // the eleventh character is cut
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    endGame(1, true);
    // Ending an online game has already sent a rank request. Without clearing it the count below
    // would be two, and std::get would throw on the first entry.
    sent.clear();
    notices.clear();
    Game->rank = 4;
    Game->showRankingWindow();
    // A raw pointer that lives only as long as the toolkit keeps the widget. Submitting hides the
    // field without removing it, so it can still be read afterwards.
    auto* field = dynamic_cast<InputField*>(widget("INP_NAME").get());
    ASSERT_TRUE(field);
    GUI->openInput(*field);
    backend_->push(TextEvent{c.typed});
    // The typed text is queued, so the field must stay open for the frame that delivers it.
    frames(1);
    GUI->closeInput();
    EXPECT_EQ(field->getText(), c.kept);
    Game->submitName();
    if (c.sent) {
      ASSERT_EQ(sent.size(), 1u);
      const Submission& s = std::get<Submission>(sent[0]);
      EXPECT_EQ(s.name, field->getText());
      EXPECT_EQ(s.score, Game->score);
      EXPECT_EQ(s.stage, 3);
      EXPECT_EQ(s.difficulty, 1);
      // The leading 67 is the duration in seconds: 2 of getting ready and 65 of play.
      EXPECT_EQ(s.stats, (Statistics{67, 30, 4, 2, 1, Game->linesPerMin, 3}));
      EXPECT_FALSE(widget("INP_NAME")->isVisible);
      EXPECT_FALSE(widget("BUT_SUBMIT")->isVisible);
      EXPECT_EQ(caption("TXT_RANKING").rfind("YOUR SCORE WAS SUBMITTED.", 0), 0u);
      EXPECT_TRUE(notices.empty());
    } else {
      EXPECT_TRUE(sent.empty());
      ASSERT_EQ(notices.size(), 1u);
      EXPECT_EQ(notices[0].rfind("THE INPUT TEXT IS TOO SHORT.", 0), 0u) << notices[0];
      EXPECT_TRUE(widget("BUT_SUBMIT")->isVisible) << "the player may correct it";
    }
    Game->cleanUp(false);
    boot();
    SetUp();
  }
}

TEST_F(GameOverTest, NewGameAndQuitLeaveThroughTheWhiteFade) {
  for (const bool restart : {true, false}) {
    SCOPED_TRACE(restart ? "NEW GAME" : "QUIT");
    endGame(1, false);
    // 160 frames are 5.3 s, past the five seconds after which NEXT can be tapped.
    frames(160);
    tapWidget("BUT_NEXT");
    frames(20);
    tapWidget(restart ? "BUT_RANKING_NEWGAME" : "BUT_RANKING_QUIT");
    tapWidget(restart ? "BUT_RANKING_NEWGAME" : "BUT_RANKING_QUIT");  // a second press while leaving changes nothing
    frames(30);
    if (restart) {
      EXPECT_TRUE(Game->GrpScreen);
      // The new game exists but is still getting ready, so its state is not yet "GAME".
      EXPECT_EQ(Game->gameState, "");
      EXPECT_TRUE(widget("WIN_PAUSE") && !widget("WIN_RANKING"));
    } else {
      EXPECT_FALSE(Game->GrpScreen);
      EXPECT_FALSE(widget("WIN_RANKING"));
    }
    boot();
    SetUp();
  }
}

}  // namespace
}  // namespace kx::testing
