// The leaderboard window on the whole app: the rows made from a reply, a second reply replacing
// them, a reply after the title has gone, the loading row and a board of one opening nothing, and
// the details of entries whose statistics text is short, long or broken.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/globals.h"
#include "core/network.h"
#include "screens/title.h"
#include "toolkit/custom_list.h"
#include "toolkit/toolkit.h"
#include "tools/sim/script.h"

namespace kx {
namespace {

// All values are text, as in the reply, which lets a test pass a score such as "12x". The default
// data holds duration, lines, doubles, triples, quadros, rate and time bonuses, in that order.
LeaderboardEntry entry(const std::string& name, const std::string& score, const std::string& data = "02:05|30|3|2|1|14|4") {
  return {.score = score, .stage = "3", .name = name, .difficulty = "2", .data = data, .date = "2024-03-01"};
}

// Runs the whole app through the script runner, with the server address pointing at the local
// machine. The tests hand in replies by calling onBestPlayersReply themselves, so what the board
// shows does not depend on a server's answer.
class LeaderboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("KORVALUX_SERVER", "http://127.0.0.1:9", 1);
    // Lets the title settle first, since the tests use Title and its reply hook straight away.
    run({"wait 4200"});
  }
  void TearDown() override { unsetenv("KORVALUX_SERVER"); }

  // ASSERT_TRUE leaves only this function: the remaining steps are skipped, but the calling test
  // body goes on after a failed step.
  void run(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
      std::string error;
      ASSERT_TRUE(runner.step(line, error)) << line << ": " << error;
    }
  }
  // Null when there is no such widget or it is not a CustomList; tapRow uses the result unchecked,
  // so the board must exist by then.
  std::shared_ptr<CustomList> list() const { return std::dynamic_pointer_cast<CustomList>(GUI->GetHandle("LST_SCORES")); }
  std::string caption(const std::string& name) const { return GUI->Get(name, "caption").toText(); }
  // The leaderboard shown, as TOP PLAYERS shows it online.
  void openBoard() {
    Title->stepForward("WIN_HSCORE");
    run({"wait 900"});
  }
  // A tap on row k of the list at the top of its range.
  void tapRow(int k) {
    const auto l = list();
    // Rows are 40 high and k counts from 1, so k - 0.5 hits the middle of a row: 20 for row 1, 100
    // for row 3.
    const Vec2 p = l->localToContent(l->Shape.W() / 2, (k - 0.5) * 40);
    run({"tap " + std::to_string(int(p.x)) + " " + std::to_string(int(p.y)), "wait 300"});
  }

  sim::ScriptRunner runner;
};

// The result has seven places whatever the text holds: missing values become dashes and extra ones
// are dropped. A bad value does not shift its neighbours, so in "2:5|3x||-1|1.5|14|4" the 14 and
// the 4 keep the last two places.
TEST(DetailValues, ShowsWhatIsThereAndOfItsFormAndDashesForTheRest) {
  struct Case {
    const char* data;
    std::vector<std::string> shown;
  };
  const std::vector<Case> cases = {
      {"02:05|30|3|2|1|14|4", {"02:05", "30", "3", "2", "1", "14", "4"}},
      {"02:05|30|3", {"02:05", "30", "3", "-", "-", "-", "-"}},
      {"02:05|30|3|2|1|14|4|99|7", {"02:05", "30", "3", "2", "1", "14", "4"}},
      {"2:5|3x||-1|1.5|14|4", {"-", "-", "-", "-", "-", "14", "4"}},
      {"", {"-", "-", "-", "-", "-", "-", "-"}},
      {"125:00|30|3|2|1|14|4", {"125:00", "30", "3", "2", "1", "14", "4"}},
  };
  for (const Case& c : cases) EXPECT_EQ(detailValues(c.data), c.shown) << c.data;
}

TEST_F(LeaderboardTest, AReplyFillsTheRows_ASecondReplacesThemAndLeavesNothingOfTheFirst) {
  ASSERT_TRUE(onBestPlayersReply);
  onBestPlayersReply({entry("ANNA", "1234567"), entry("BO B", "950")});
  const Value::List first = listItems(Title->ScoreListData);
  ASSERT_EQ(first.size(), 2u);
  // A weak pointer, so that the test does not keep the row alive itself. The copied list may still
  // hold it, which is why a row marked as removed is accepted below as well as one that is gone.
  std::weak_ptr<DisplayObject> firstRow = first[0].asRecord()->operator[]("content").asDisplay();
  EXPECT_EQ(first[0].asRecord()->text("score"), "1234567");
  EXPECT_EQ(list()->getCurrList(), Title->ScoreListData);
  const size_t objects = runner.engine()->stage()->children().size();

  onBestPlayersReply({entry("CARL", "800"), entry("DORA", "700")});
  EXPECT_TRUE(firstRow.expired() || firstRow.lock()->removed());
  EXPECT_EQ(listItems(Title->ScoreListData).size(), 2u);
  EXPECT_EQ(listItems(Title->ScoreListData)[0].asRecord()->text("name"), "CARL");
  // Both replies have two entries, so the count must not change; a row of the first reply left on
  // the stage would raise it.
  EXPECT_EQ(runner.engine()->stage()->children().size(), objects);

  openBoard();
  tapRow(1);
  EXPECT_EQ(caption("WIN_DETAILS"), "RANK 1");
  // The window has its own order: the rate, 14, moves up behind the lines, ahead of the doubles,
  // triples and quadros 3, 2 and 1.
  EXPECT_EQ(caption("TXT_DETAILS2"), "CARL|02:05|2024-03-01|800|3|MEDIUM|30|14|3|2|1|4 ");
}

TEST_F(LeaderboardTest, AReplyAfterTheTitleHasGoneFindsNoHook) {
  // Cleaning up the title also clears the hook, so a late reply has nothing to call.
  Title->cleanUp();
  EXPECT_FALSE(onBestPlayersReply);
  EXPECT_EQ(Title->ScoreListData, nullptr);
  // Asked directly with no window, nothing is filled.
  const std::vector<LeaderboardEntry> entries = {entry("ANNA", "100")};
  Title->fillScoreList(&entries);
  EXPECT_EQ(Title->ScoreListData, nullptr);
}

TEST_F(LeaderboardTest, TheLoadingRowAndABoardOfOneOpenNothing) {
  // Called without entries, fillScoreList puts in the single loading row, known by its icon 19.
  Title->fillScoreList();
  const Value::List& loading = listItems(Title->ScoreListData);
  ASSERT_EQ(loading.size(), 1u);
  EXPECT_EQ(loading[0].asRecord()->num("iconL"), 19);
  openBoard();
  run({"shot leaderboard_loading.png"});
  tapRow(1);
  EXPECT_EQ(GUI->GetHandle("WIN_DETAILS"), nullptr);

  // One real entry leaves one row, as while loading, and a tap on it opens nothing either.
  onBestPlayersReply({entry("ANNA", "100")});
  tapRow(1);
  EXPECT_EQ(GUI->GetHandle("WIN_DETAILS"), nullptr);

  // An empty reply empties the list; neither the old entry nor a loading row stays.
  onBestPlayersReply({});
  EXPECT_TRUE(listItems(Title->ScoreListData).empty());
}

TEST_F(LeaderboardTest, BrokenEntriesShowDashes_AndTheBackKeyClosesTheDetailsFirst) {
  onBestPlayersReply({entry("ANNA", "12x", "02:05|30"), entry("BO B", "950", "a|b|c|d|e|f|g|h"),
                      {.score = "", .stage = "", .name = "", .difficulty = "9", .data = "", .date = ""}});
  openBoard();
  tapRow(1);
  // "12x" is no number, so the score is a dash, and the two values in the data fill only the time
  // and the lines.
  EXPECT_EQ(caption("TXT_DETAILS2"), "ANNA|02:05|2024-03-01|-|3|MEDIUM|30|-|-|-|-|- ");
  run({"key escape", "wait 100"});
  EXPECT_EQ(GUI->GetHandle("WIN_DETAILS"), nullptr);
  tapRow(3);
  // Here even the difficulty is a dash, since "9" has no caption to show.
  EXPECT_EQ(caption("TXT_DETAILS2"), "-|-|-|-|-|-|-|-|-|-|-|- ");
  // The first escape closes the details, the second leaves the board for the start window, and the
  // longer wait covers that change.
  run({"key escape", "wait 100", "key escape", "wait 900"});
  EXPECT_FALSE(GUI->GetHandle("WIN_HSCORE")->isVisible);
  EXPECT_TRUE(GUI->GetHandle("WIN_START")->isVisible);
}

}  // namespace
}  // namespace kx
