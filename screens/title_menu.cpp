// The main menu `WIN_START`: its buttons and what each does, the upsell dialog of the ad-supported
// edition, and the moves between the menu and the windows it opens.
#include <string>
#include <vector>

#include "core/app_dialogs.h"
#include "core/globals.h"
#include "core/loader.h"
#include "engine/engine.h"
#include "screens/menu_window.h"
#include "screens/title.h"
#include "toolkit/toolkit.h"

namespace kx {

std::vector<MenuEntry> menuEntries(bool adEdition) {
  std::vector<MenuEntry> entries = {
      {"BUT_NEWGAME", "NEW_GAME", 11, &TitleScreen::onNewGame},
      {"BUT_SETTINGS", "SETTINGS", 11, &TitleScreen::onSettings},
      {"BUT_LEADERBOARD", "LEADERBORD", 11, &TitleScreen::onLeaderboard},
      {"BUT_EXIT", "QUIT_GAME", 11, &TitleScreen::onExit},
  };
  // REMOVE ADS goes in before the web site button, so the web address stays the last entry in both
  // editions.
  if (adEdition) entries.push_back({"BUT_REMOVEADS", "REMOVE_ADS", 12, &TitleScreen::onRemoveAds});
  // The null caption key makes buildMenu show kMakersWebAddress instead of looking a text up.
  entries.push_back({"BUT_WEBSITE", nullptr, 3, &TitleScreen::onWebSite});
  return entries;
}

// [SECTION] Building

void TitleScreen::buildMenu() {
  PropsPtr p = appWindowProps(GrpScreen, "WIN_START", menuText("MENU"));
  p->set("y", "35%");
  p->set("width", "80%");
  p->set("height", "auto");
  p->set("closeButton", false);
  // Without its window there is no parent for the buttons, so nothing more is built.
  if (!GUI->NewWindow(p)) return;

  for (const MenuEntry& entry : menuEntries(asv)) {
    // The handler outlives this loop, and `entry` refers into a list that is gone once the loop
    // ends. The method pointer is therefore copied and captured by value.
    const auto onRelease = entry.onRelease;
    GUI->NewButton(makeProps({{"name", entry.name},
                              {"x", "center"},
                              {"y", "auto"},
                              {"width", "95%"},
                              {"parentGroup", "WIN_START"},
                              {"theme", "theme_1"},
                              {"textAlign", "left"},
                              {"caption", entry.captionKey ? menuText(entry.captionKey) : std::string(kMakersWebAddress)},
                              {"icon", entry.icon},
                              {"onRelease", Handler([this, onRelease](const WidgetEvent&) { (this->*onRelease)(); })}}));
  }
  // The layout comes after the last button because the window's height and the buttons' y are
  // "auto" and depend on what the window holds.
  if (auto menu = appWindow("WIN_START")) {
    menu->layout(true);
    menu->slideIn("right");
  }
}

// [SECTION] Window moves

void TitleScreen::stepForward(const std::string& next) {
  // The target is looked up before anything moves; sliding the menu out first could leave the
  // screen with no window.
  const auto to = appWindow(next);
  if (!to) {
    print("Title: there is no window " + next + " to go to; the menu stays");
    return;
  }
  if (auto menu = appWindow("WIN_START")) menu->slideOut("left");
  to->slideIn("right");
}

// Each window is looked up separately, so the menu comes back even when `from` no longer exists.
void TitleScreen::stepBack(const std::string& from) {
  if (auto window = appWindow(from)) window->slideOut("right");
  if (auto menu = appWindow("WIN_START")) menu->slideIn("left");
}

// [SECTION] The buttons

void TitleScreen::onNewGame() { stepForward("WIN_DIFFICULTY"); }

void TitleScreen::onSettings() { stepForward("WIN_SETTINGS"); }

// Only the result 1 opens the leaderboard; the check runs on each press, so the player can simply
// try again.
void TitleScreen::onLeaderboard() {
  // Offline, checkWifi has shown its notice and the menu stays.
  if (checkWifi() == 1) stepForward("WIN_HSCORE");
}

void TitleScreen::onExit() { exitApp(); }

// Asks before leaving the app: only a release that reports button 1 opens the store listing, any
// other button number does nothing here.
void TitleScreen::onRemoveAds() {
  auto button = [](int icon, const char* key) { return makeProps({{"icon", icon}, {"caption", menuText(key)}}); };
  GUI->Confirm(makeProps(
      {{"modal", true},
       {"theme", "theme_1"},
       {"width", "90%"},
       {"scale", GUIScale},
       {"title", menuText("AD_REMOVAL")},
       {"caption", menuText("AD_REMOVAL_TXT")},
       {"buttons", Value::List{button(15, "YES"), button(16, "NO")}},
       {"onRelease", Handler([](const WidgetEvent& e) {
          if (e.button == 1) Engine::current()->device().openUrl(std::string(kStoreListing));
        })}}));
}

void TitleScreen::onWebSite() {
  // Only "de" selects the German page; any other language, such as "fr", gets "en".
  Engine::current()->device().openUrl(std::string(kMakersWebSite) + (lang == "de" ? "de" : "en"));
}

}  // namespace kx
