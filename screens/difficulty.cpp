// The difficulty window `WIN_DIFFICULTY`: the four levels as picture buttons in a row, the pulsing
// marker over the chosen one, its name as the caption and its description below, BACK and START.
// A choice is applied and saved at once.
#include <string>
#include <utility>
#include <vector>

#include "core/globals.h"
#include "core/helpers.h"
#include "core/screen_changes.h"
#include "core/settings.h"
#include "core/sounds.h"
#include "core/texts.h"
#include "engine/engine.h"
#include "screens/menu_window.h"
#include "screens/title.h"
#include "toolkit/toolkit.h"

namespace kx {

namespace {

// A level's name and description: its entry of DIFFICULTIES split at the first "|".
std::pair<std::string, std::string> levelTexts(int level) {
  if (!Texts) return {};
  const std::vector<std::string>& levels = Texts->list("DIFFICULTIES");
  if (level < 1 || level > int(levels.size())) return {};
  const std::string& entry = levels[size_t(level - 1)];
  const size_t bar = entry.find('|');
  if (bar == std::string::npos) return {entry, ""};
  return {entry.substr(0, bar), entry.substr(bar + 1)};
}

std::string levelButton(int level) { return "BUT_DIFFICULTY" + std::to_string(level); }

}  // namespace

// [SECTION] Building

void TitleScreen::buildDifficultyWindow() {
  const auto [levelName, description] = levelTexts(Options.difficulty);
  PropsPtr p = appWindowProps(GrpScreen, "WIN_DIFFICULTY", levelName);
  p->set("y", "center");
  p->set("width", "90%");
  p->set("height", "62%");
  p->set("closeButton", true);
  p->set("onClose", Handler([this](const WidgetEvent&) {
    playSound("PRESS");
    stepBack("WIN_DIFFICULTY");
  }));
  if (!GUI->NewWindow(p)) return;

  const double size = 10 * vw;
  for (int n = 1; n <= 4; ++n) {
    GUI->NewShapeButton(makeProps(
        {{"name", levelButton(n)},
         {"parentGroup", "WIN_DIFFICULTY"},
         {"theme", "theme_1"},
         {"x", "auto"},
         {"y", "1%"},
         {"width", size},
         {"height", size},
         {"image", "gfx/difficulty" + std::to_string(n) + ".png"},
         {"border", Value::List{"normal", 6, 1, 0.12, 0.12, 0.0, 0.4, 0.72, 0.72, 0.72, 0.6}},
         {"pressColor", Value::List{1.0, 1.0, 1.0, 0.25}},
         {"bottomMargin", 0.75 * vh},
         {"myValue", n},
         {"onPress", Handler([this](const WidgetEvent& e) { chooseDifficulty(int(e.Props->num("myValue"))); })}}));
  }

  // The marker: a white rounded outline as large as a level button.
  auto frame = newRoundedRect(nullptr, 0, 0, size, size, 0.5 * vw);
  frame->setFillColor({0, 0, 0, 0});
  frame->setStroke(vw, {1, 1, 1, 1});
  if (!GUI->NewImage(frame, makeProps({{"name", "IMG_MARKER1"},
                                       {"parentGroup", "WIN_DIFFICULTY"},
                                       {"x", 0},
                                       {"y", 0},
                                       {"width", size},
                                       {"height", size}})))
    frame->removeSelf();

  GUI->NewText(makeProps({{"name", "TXT_DIFFIDESC"},
                          {"parentGroup", "WIN_DIFFICULTY"},
                          {"theme", "theme_1"},
                          {"x", "center"},
                          {"y", "auto"},
                          {"width", "95%"},
                          {"height", "auto"},
                          {"caption", description},
                          {"textAlign", "left"},
                          {"border", Value::List{"inset", 4, 1, 0.0, 0.0, 0.0, 0.1}}}));

  struct Choice {
    const char* name;
    const char* x;
    const char* captionKey;
    void (TitleScreen::*onRelease)();
  };
  const Choice choices[] = {{"BUT_DIFFIBACK", "left", "BACK", &TitleScreen::leaveDifficulty},
                            {"BUT_DIFFISTART", "right", "START", &TitleScreen::startGame}};
  for (const Choice& c : choices) {
    const auto onRelease = c.onRelease;
    GUI->NewButton(makeProps({{"name", c.name},
                              {"parentGroup", "WIN_DIFFICULTY"},
                              {"theme", "theme_1"},
                              {"x", c.x},
                              {"y", "85%"},
                              {"width", "50%"},
                              {"caption", menuText(c.captionKey)},
                              {"textAlign", "center"},
                              {"icon", 0},
                              {"newLayoutLine", true},
                              {"onRelease", Handler([this, onRelease](const WidgetEvent&) { (this->*onRelease)(); })}}));
  }

  if (auto window = appWindow("WIN_DIFFICULTY")) {
    window->layout(true);
    window->show(false);
  }
  // The marker's tween runs while the window is still hidden.
  moveMarker();
}

// [SECTION] Choosing

void TitleScreen::chooseDifficulty(int level) {
  if (!setDifficulty(level)) return;
  const auto [levelName, description] = levelTexts(level);
  GUI->Set("WIN_DIFFICULTY", "caption", levelName);
  GUI->Set("TXT_DIFFIDESC", "caption", description);
  moveMarker();
  saveSettings();
}

void TitleScreen::moveMarker() {
  const WidgetPtr marker = GUI ? GUI->GetHandle("IMG_MARKER1") : nullptr;
  const WidgetPtr chosen = GUI ? GUI->GetHandle(levelButton(Options.difficulty)) : nullptr;
  if (!marker || !chosen) return;
  transition.cancel(marker);
  transition.to(marker, {.time = 250, .easing = easing::outElastic, .x = chosen->Shape.X(), .y = chosen->Shape.Y()});
}

void TitleScreen::leaveDifficulty() { stepBack("WIN_DIFFICULTY"); }

void TitleScreen::startGame() {
  // One START, one game: a second press during the fade starts nothing more.
  if (startingGame_) return;
  startingGame_ = true;
  if (auto window = appWindow("WIN_DIFFICULTY")) window->slideOut("left");
  // The game's create puts the instructions overlay before play until it has been gone through.
  fadeIn(750, [this] {
    cleanUp();
    openScreen(kGameScreen);
  });
}

}  // namespace kx
