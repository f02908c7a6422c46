// The windows around play: the pause window, the result window with its count-up, and the ranking
// window with the name entry and the submission.
#include <cmath>
#include <ctime>
#include <string>
#include <vector>

#include "core/app_dialogs.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/network.h"
#include "core/sounds.h"
#include "core/texts.h"
#include "core/windows.h"
#include "engine/engine.h"
#include "game/game.h"
#include "toolkit/input.h"
#include "toolkit/toolkit.h"
#include "toolkit/window.h"

namespace kx {

namespace {

// The result window's text colour.
const Color kBrown{0.3f, 0.15f, 0, 1};

// Falls back to the key itself when no text table is loaded, so the windows can still be built,
// with captions such as "GAME_PAUSED".
std::string text(const char* key) { return Texts ? (*Texts)[key] : std::string(key); }

// A window of the game screen: the app's window conventions, centred, nine tenths of the width,
// as high as its content.
PropsPtr gameWindowProps(const std::string& name, const std::string& caption, const GroupPtr& parent) {
  PropsPtr p = appWindowProps(parent, name, caption);
  p->set("y", "center");
  p->set("width", "90%");
  p->set("height", "auto");
  return p;
}

// Changes the string in place. The search text must not be empty: it would match at every position
// and the loop would not end.
void replaceAll(std::string& s, const std::string& what, const std::string& with) {
  // The search goes on behind the inserted text, so a replacement that contains the search text is
  // not replaced again.
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size()))
    s.replace(at, what.size(), with);
}

// A text widget's caption as a number ("" and " " are 0).
long long captionNumber(const std::string& caption) {
  try {
    // stoll skips leading blanks and stops at the first character that is not a digit, so " 3800"
    // gives 3800. It throws when there are no digits or the number does not fit, and both cases
    // end as 0.
    return std::stoll(caption);
  } catch (...) {
    return 0;
  }
}

}  // namespace

// [SECTION] The result rows

std::vector<GameScreen::ResultRow> GameScreen::resultRows(int level, long long runningScore, const EndBonus& bonus,
                                                          int linesTotal, int doublesTotal, int triplesTotal,
                                                          int quadrosTotal, int bonusTotal, int difficulty) {
  // The factor is only printed here; the amount beside it comes ready-made from computeEndBonus. A
  // changed factor has to be changed in both places, or a row would show "12 x50" next to a sum
  // that is not 600.
  const auto times = [](long long n, const char* factor) { return std::to_string(n) + " x" + factor; };
  // The rows follow the order of bonus.additions, so the indexes must match computeEndBonus. The
  // stage row adds 0 because it is only shown, and the second row brings in the score reached in
  // play. When that is the score the bonus was computed from, all amounts together give
  // finalScore. Stage 3 appears as "2 x1000" and adds 2000, since the first stage earns nothing.
  return {{std::to_string(level), 0},
          {std::to_string(runningScore), runningScore},
          {times(linesTotal, "50"), bonus.additions[0]},
          {times(doublesTotal, "50"), bonus.additions[1]},
          {times(triplesTotal, "100"), bonus.additions[2]},
          {times(quadrosTotal, "200"), bonus.additions[3]},
          {times(bonus.linesPerMin, "50"), bonus.additions[4]},
          {times(bonusTotal, "100"), bonus.additions[5]},
          {times(level - 1, "1000"), bonus.additions[6]},
          {times(difficulty - 1, "5000"), bonus.additions[7]}};
}

// [SECTION] The windows made with the game screen

void GameScreen::createWindows() {
  if (!GUI || !GrpScreen) return;

  // The pause window: RESUME and ABORT, and a close button that resumes too.
  PropsPtr pause = gameWindowProps("WIN_PAUSE", text("GAME_PAUSED"), GrpScreen);
  pause->set("closeButton", true);
  pause->set("onClose", Handler([this](const WidgetEvent&) {
    playSound("PRESS");
    togglePause();
  }));
  if (WidgetPtr win = GUI->NewWindow(pause)) {
    // One word serves twice: "RESUME_GAME" is the key of the caption and, behind "BUT_", the name
    // of the widget.
    auto pauseButton = [&](const char* caption, Handler onRelease) {
      GUI->NewButton(makeProps({{"name", std::string("BUT_") + caption},
                                {"theme", "theme_1"},
                                {"parentGroup", "WIN_PAUSE"},
                                {"x", "center"},
                                {"y", "auto"},
                                {"width", "90%"},
                                {"caption", text(caption)},
                                {"icon", 0},
                                {"textAlign", "center"},
                                {"newLayoutLine", true},
                                {"bottomMargin", 10},
                                {"onRelease", std::move(onRelease)}}));
    };
    pauseButton("RESUME_GAME", Handler([this](const WidgetEvent&) {
      // togglePause works in both directions, so without this test a release after play has
      // resumed would pause the game again.
      if (paused) togglePause();
    }));
    pauseButton("ABORT_GAME", Handler([this](const WidgetEvent&) {
      if (!paused) return;
      // The pause is lifted before the game ends, so gameOver does not start from a paused game.
      togglePause();
      gameOver();
    }));
    // The layout comes after the last button, because the window's height depends on its content.
    // The window then stays hidden until it is needed.
    win->layout(true);
    win->show(false);
  }

  // The result window: labels on the left, the rows on the right, the total, and NEXT.
  if (WidgetPtr win = GUI->NewWindow(gameWindowProps("WIN_GAMEOVER", text("RESULTS"), GrpScreen))) {
    auto resultText = [&](const char* name, Value x, Value y, const char* width, const std::string& caption,
                          Color color) {
      PropsPtr p = makeProps({{"theme", "theme_1"},
                              {"parentGroup", "WIN_GAMEOVER"},
                              {"x", std::move(x)},
                              {"y", std::move(y)},
                              {"width", width},
                              {"caption", caption},
                              {"textAlign", "left"},
                              {"textColor", color}});
      // An empty name means the text is never looked up later, as with the fixed label of the
      // total.
      if (*name) p->set("name", name);
      GUI->NewText(p);
    };
    resultText("TXT_BONUSES", "1%", 0, "65%", "", kBrown);
    resultText("TXT_STATS", "62%", 0, "35%", " ", kBrown);
    resultText("", "1%", "auto", "65%", text("TOTAL_SCORE") + ":", {1, 1, 1, 1});
    // The count-up reads this caption back as a number; "0000" counts as 0, so the first amounts
    // are added to nothing.
    resultText("TXT_TOTALSCORE", "62%", "auto", "30%", "0000", {1, 1, 1, 1});
    GUI->NewButton(makeProps({{"name", "BUT_NEXT"},
                              {"theme", "theme_1"},
                              {"parentGroup", "WIN_GAMEOVER"},
                              {"x", "center"},
                              {"y", "auto"},
                              {"width", "95%"},
                              {"caption", text("CONTINUE")},
                              {"icon", 0},
                              {"textAlign", "center"},
                              {"bottomMargin", 5 * vh},
                              {"onRelease", Handler([this](const WidgetEvent&) {
                                 if (auto w = appWindow("WIN_GAMEOVER")) w->slideOut("left");
                                 showRankingWindow();
                               })}}));
    win->layout(true);
    win->show(false);
  }
}

// [SECTION] The count-up

void GameScreen::showNextResultRow(double now) {
  // currScore is the one-based number of the next row. 0, as set for a new game, means that no
  // count-up is running; with ten rows it stops once the value has reached 11.
  if (currScore < 1 || currScore > int(scores.size())) return;
  const auto win = appWindow("WIN_GAMEOVER");
  // Rows come at least 750 ms apart. While the window is hidden, nothing is used up and the same
  // row waits.
  if (!win || !win->isVisible || now - lastScoreDisplay < 750) return;
  lastScoreDisplay = now;
  const size_t row = size_t(currScore - 1);
  // Counted on before the widgets are looked up, so the count-up still reaches its end if one of
  // them is missing.
  ++currScore;

  playSound("BAM");
  fadeOut(250, 0.5);
  const WidgetPtr stats = GUI->GetHandle("TXT_STATS");
  const WidgetPtr total = GUI->GetHandle("TXT_TOTALSCORE");
  if (!stats || !total) return;
  stats->set("caption", stats->Props->text("caption") + "| " + scores[row]);
  // The running total is kept only in the caption: it is read, raised and written back. Amounts of
  // 0, 3200 and 600 make it 0, 3200 and 3800. The blank put in front does not disturb the next
  // reading.
  const long long sum = captionNumber(total->Props->text("caption")) + scoreAdds[row];
  total->set("caption", " " + std::to_string(sum));

  if (scoreAdds[row] > 0) {
    playSound("CASH");
    const Bounds b = total->contentBounds();
    // The effects are placed in the game screen's own coordinates, so the middle of the total is
    // converted from screen coordinates first.
    const Vec2 at = GrpScreen->contentToLocal((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    fx_ring(at.x, at.y, Color{1, 1, 1, 1});
    fx_coins(at.x, at.y);
    // The normal scale is remembered before doubling, as the tween has to return to it. Its 250 ms
    // are over well before the next row is due; a longer tween could let that row take an enlarged
    // scale for the normal one.
    const double scale = total->xScale;
    total->xScale = total->yScale = 2 * scale;
    transition.to(total, {.time = 250, .easing = easing::outElastic, .xScale = scale, .yScale = scale});
  }
  // After the last row, the number under the score dial takes over the full total, bonuses
  // included.
  if (row + 1 == scores.size() && TxtScore) TxtScore->setText(total->Props->text("caption"));
}

// [SECTION] The ranking window

void GameScreen::showRankingWindow() {
  if (!GUI || !GrpScreen) return;
  // The window and its widgets are found by name, so an earlier one has to go before the new one
  // is made.
  if (WidgetPtr old = GUI->GetHandle("WIN_RANKING")) old->destroy();
  // A rank of 0, the value a new game starts with, means no place in the ranking.
  const bool qualifies = rank >= 1 && rank <= 99;
  const bool nameEntry = qualifies && isOnline;
  std::string caption = text(qualifies ? "CONGRATS" : "NO_CONGRATS");
  std::string message = qualifies ? text("GOT_RANKING") : text("NO_RANKING");
  if (qualifies) replaceAll(message, "THERANK", std::to_string(rank));
  // Being offline overrides both outcomes: even a rank of 5 gets the disconnected message, and the
  // name entry is left out.
  if (!isOnline) {
    caption = text("GAME_OVER");
    message = text("RANKING_DISCONNECTED");
  }
  WidgetPtr win = GUI->NewWindow(gameWindowProps("WIN_RANKING", caption, GrpScreen));
  if (!win) return;
  GUI->NewText(makeProps({{"name", "TXT_RANKING"},
                          {"theme", "theme_1"},
                          {"parentGroup", "WIN_RANKING"},
                          {"x", "center"},
                          {"y", "auto"},
                          {"width", "95%"},
                          {"caption", message},
                          {"textAlign", "center"},
                          {"textColor", kBrown}}));

  if (nameEntry) {
    timer.performWithDelay(500, [] { playSound("CHEERS"); }, 1, GrpScreen);
    playSound("LEVELUP");
    fadeOut(250, 0.75);
    GUI->NewInput(makeProps({{"name", "INP_NAME"},
                             {"theme", "theme_1"},
                             {"parentGroup", "WIN_RANKING"},
                             {"x", "center"},
                             {"y", "auto"},
                             {"width", "95%"},
                             {"caption", ""},
                             {"notEmpty", true},
                             // The theme's input colour: a dark grey would vanish on the field's
                             // dark frame.
                             {"inputType", "default"},
                             {"allowedChars", std::string(kNameCharacters)},
                             {"maxChars", int(kMaxNameLength)},
                             {"quitCaption", text("QUIT_INPUT")}}));
    GUI->NewButton(makeProps({{"name", "BUT_SUBMIT"},
                              {"theme", "theme_1"},
                              {"parentGroup", "WIN_RANKING"},
                              {"x", "center"},
                              {"y", "auto"},
                              {"width", "95%"},
                              {"caption", text("SUBMIT")},
                              {"icon", 0},
                              {"textAlign", "center"},
                              {"bottomMargin", 1 * vh},
                              {"onRelease", Handler([this](const WidgetEvent&) { submitName(); })}}));
  }

  // NEW GAME and QUIT: the window leaves, the screen turns white, and the game goes.
  auto leave = [this](bool restart) { return Handler([this, restart](const WidgetEvent&) { leaveResults(restart); }); };
  auto sideButton = [&](const char* name, const char* x, const char* caption, Handler onRelease) {
    GUI->NewButton(makeProps({{"name", name},
                              {"theme", "theme_1"},
                              {"parentGroup", "WIN_RANKING"},
                              {"x", x},
                              {"y", "auto"},
                              {"width", "49%"},
                              {"caption", text(caption)},
                              {"icon", 0},
                              {"textAlign", "center"},
                              {"onRelease", std::move(onRelease)}}));
  };
  sideButton("BUT_RANKING_NEWGAME", "2%", "NEW_GAME", leave(true));
  sideButton("BUT_RANKING_QUIT", "50%", "QUIT", leave(false));

  win->layout(true);
  if (auto w = appWindow("WIN_RANKING")) w->slideIn("right");
}

void GameScreen::leaveResults(bool restart) {
  // leaving_ lets only the first press through while the fade runs, so cleanUp is not started
  // twice. tearDown clears it again.
  if (gameState != "GAMEOVER" || leaving_) return;
  leaving_ = true;
  for (const char* name : {"WIN_GAMEOVER", "WIN_RANKING"}) {
    const auto w = appWindow(name);
    if (w && w->isVisible) w->slideOut("left");
  }
  // The game is torn down only once the fade has finished. cleanUp then either builds a new game
  // or goes on to the title.
  fadeIn(750, [this, restart] { cleanUp(restart); });
}

void GameScreen::submitName() {
  const WidgetPtr input = GUI ? GUI->GetHandle("INP_NAME") : nullptr;
  // The cast of a null pointer is null too, so a missing toolkit, a missing field and a widget of
  // another type all end at the next test.
  auto* field = dynamic_cast<InputField*>(input.get());
  if (!field) return;
  const std::string name = field->getText();
  // A refused name leaves the window as it is, and the player can correct it and submit again.
  if (!nameAccepted(name)) {
    Notify(text("TOO_SHORT_TXT"));
    return;
  }
  Submission s;
  s.ts = std::time(nullptr);
  s.score = score;
  s.stage = level;
  s.difficulty = Options.difficulty;
  s.name = name;
  // These values carry no names, only positions, so their order is part of the data sent.
  s.stats = {gameDuration, linesTotal, doublesTotal, triplesTotal, quadrosTotal, linesPerMin, bonusTotal};
  sendData(s);

  timer.performWithDelay(500, [] { playSound("CHEERS"); }, 1, GrpScreen);
  playSound("LEVELUP");
  fadeOut(250, 0.75);
  // With the button and the field hidden, the same result cannot be submitted a second time from
  // this window.
  GUI->Show("BUT_SUBMIT", false);
  GUI->Show("INP_NAME", false);
  GUI->Set("TXT_RANKING", "caption", text("SCORE_SENT"));
  if (WidgetPtr win = GUI->GetHandle("WIN_RANKING")) win->layout(false);
}

bool GameScreen::nameAccepted(const std::string& name) {
  size_t characters = 0;
  // Counts characters, not bytes: in UTF-8 every byte after the first of a character has the form
  // 10xxxxxx and is skipped. "für" has four bytes but counts as 3.
  for (unsigned char c : name)
    if ((c & 0xC0) != 0x80) ++characters;
  return characters >= kMinNameLength && characters <= kMaxNameLength;
}

}  // namespace kx
