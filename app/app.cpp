#include "app/app.h"

#include <cmath>

#include "app/config.h"
#include "core/app_dialogs.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/instructions.h"
#include "core/loader.h"
#include "core/network.h"
#include "core/screen_changes.h"
#include "core/settings.h"
#include "core/sounds.h"
#include "core/texts.h"
#include "engine/log.h"
#include "engine/probe.h"
#include "engine/touch_screen.h"
#include "game/game.h"
#include "net/ads.h"
#include "net/network.h"
#include "screens/title.h"
#include "screens/touch_info.h"
#include "toolkit/theme.h"
#include "toolkit/toolkit.h"

namespace kx {

namespace {
App* current = nullptr;

// The toolkit's theme and the folder of its sheets.
constexpr const char* kTheme = "theme_1";
constexpr const char* kThemeFolder = "themes/theme_1/";
}  // namespace

App* currentApp() { return current; }

std::vector<std::string> App::earlyPictures() {
  std::vector<std::string> list;
  for (const std::string& sheet : themeSheetFiles(kTheme)) list.push_back(kThemeFolder + sheet);
  for (const std::string& picture : LoaderScreen::pictures()) list.push_back(picture);
  return list;
}

void setScreenMetrics(double visibleW, double visibleH) {
  deviceW = visibleW;
  deviceH = visibleH;
  // The content area sits at the visible area's top-left corner.
  left = 0;
  top = 0;
  right = left + deviceW;
  bottom = top + deviceH;
  vw = deviceW / 100;
  vh = deviceH / 100;
  centerX = left + deviceW / 2;
  centerY = top + deviceH / 2;
}

App::App(Engine& engine) : engine_(engine) {
  current = this;
  resetGlobals();
  resetSounds();

  // 1-2. Version and edition; the ads module (whose every operation returns false in the ad-free
  // edition). No ad network is built in: house ads are what the ad-supported edition shows.
  adNetwork_ = std::make_unique<NoAdNetwork>();
  ads_ = std::make_unique<Ads>(*adNetwork_, config::kBannerUnitId, config::kInterstitialUnitId, config::kTargetStore);
  Ad = ads_.get();
  Ad->initBannerAd();
  Ad->initInterstitialAd();
  Ad->loadInterstitialAd();
  print("FREE VERSION = " + std::string(asv ? "true" : "false"));

  // 3-4. Diagnostics only on the desktop build.
  platform = engine.device().platformName();
  setDiagnosticsEnabled(platform == "Win");

  // 5. Fonts and screen metrics; the loading screen's large rasters start being made from them.
  Font1 = Fonts::kYanoneBold;
  Font2 = Fonts::kDejaVuSans;
  setScreenMetrics(engine.visibleWidth(), engine.visibleHeight());
  LoaderScreen::startLargeRasters();

  // 6. The leaderboard server's client: every request of the screens goes through it.
  network_ = std::make_unique<Network>(engine, config::serverAddress());
  setRequestSender([n = network_.get()](const Request& r) { n->sendData(r); });

  // 7. Language and texts.
  std::string language = engine.device().language().substr(0, 2);
  for (char& c : language) c = char(std::tolower(static_cast<unsigned char>(c)));
  lang = language;
  Texts = &textsFor(lang);

  // 8. The toolkit with its theme, tinted white, the touch marker and the press sound.
  ToolkitHost host;
  host.playSound = [](const std::string& id) { playSound(id); };
  host.console = [](const std::string& line) { print(line); };
  host.desktop = platform == "Win";
  host.centerX = centerX;
  host.deviceW = deviceW;
  host.deviceH = deviceH;
  host.vw = vw;
  host.vh = vh;
  host.Font1 = Font1;
  host.Font2 = Font2;
  host.resourceDir = engine.resourceDir();
  gui_ = std::make_unique<Toolkit>(host);
  GUI = gui_.get();
  GUI->LoadTheme(kTheme, kThemeFolder);
  GUI->SetThemeColor(kTheme, Color{1, 1, 1, 1});
  GUI->ShowTouches(true, 256, Color{1, 1, 1, 1});
  GUI->SetSounds("PRESS", {}, {}, {});
  // A desktop with a touch screen may have no keyboard at hand: input fields offer the on-screen one.
  GUI->useOnScreenKeyboard = touchScreenPresent();

  // 9. Window conventions and the well.
  isHD = deviceH >= 1024;
  winAlpha = 0.85;
  GUIScale = isHD ? 2 : 1;
  cols = 10;
  rows = 20;
  squareW = std::floor(deviceH * 0.8 / rows + 0.5);

  // 10. Channel 1 is the music's for the whole run.
  engine.audio().reserveChannels(1);
  muted = false;

  // 11. Brick colours and catalogue.
  brickColors = {{1, 0.25f, 0.25f, 1}, {0.25f, 1, 0.25f, 1}, {0.5f, 0.5f, 1, 1},    {1, 1, 1, 1},
                 {0.25f, 1, 1, 1},     {1, 0.25f, 1, 1},     {1, 1, 0.25f, 1},      {1, 0.5f, 0, 1},
                 {0, 1, 0.5f, 1},      {0.75f, 0, 1, 1}};
  brickData = {"0 1 2 3|0 0 0 0|5|2",     "0 1 2 2|0 0 0 1|3|2", "0 1 2 0|0 0 0 1|8|2",
               "0 1 1 2|0 0 1 1|1|3",     "1 2 0 1|0 0 1 1|2|4", "0 1 0 1|0 0 1 1|7|1",
               "0 1 2 1|0 0 0 1|6|2",     "0 1|0 0|8|1",         "0 0 0|0 1 2|2|2",
               "0 1 2|0 0 1|2|2",         "0 1 2|1 0 0|3|2",     "0 1 2 3|0 0 1 1|4|2",
               "0 1 2 3|1 1 0 0|5|2",     "0 1 0 0 1|0 0 1 2 2|6|3", "0 0 1|0 1 1|6|2",
               "0 1 2|1 0 1|7|2",         "0 1 1 1 2|0 0 1 2 2|8|3", "0|0|0|0"};

  // 12-13. Settings, their difficulty, the status bar.
  // The app's own files first: no download may take their names, and an interrupted save's
  // leftovers go.
  engine.device().claimDocuments(settingsDocumentNames());
  engine.device().claimDocuments(Network::documentNames());
  Options = defaultOptions();
  loadSettings();
  engine.device().setStatusBar(Options.showBar);

  // 14. Online? Then the news, and the submissions an earlier run could not deliver.
  if (wifiEnabled(config::serverAddress()) == 1) {
    sendData(NewsRequest{lang, VERSION});
    network_->resendQueued();
  }

  // 15-16. The loader starts from the next frame; the screens exist before it ends.
  title_ = std::make_unique<TitleScreen>();
  Title = title_.get();
  loader_ = std::make_unique<LoaderScreen>();
  game_ = std::make_unique<GameScreen>();
  Game = game_.get();
  touchInfo_ = std::make_unique<TouchInfoOverlay>();
  TouchInfo = touchInfo_.get();
  connectInstructions([](std::function<void()> onClosed) { TouchInfo->create(std::move(onClosed)); });
  registerScreen(kTitleScreen, [] { Title->create(); });
  registerScreen(kGameScreen, [] { Game->create(); });
  loader_->create([this] { loadComplete(); },
                  [](std::string_view key) { return Texts ? Texts->text(key) : std::string(); });

  // 17. The app-wide dialogs as the screens reach them; the back key (Escape on the desktop),
  // suspend and resume, the screenshot key.
  connectAppDialogs({.notify = [this](const std::string& message, const std::string& title) { Notify(message, title); },
                     .exitApp = [this] { exitApp(); },
                     .checkWifi = [this] { return checkWifi(); }});
  backKey_ = engine.input().addKeyListener([this](const KeyEvent& e) { return onBackKey(e); });
  // The menus' arrows and Enter, on the title and in the windows over a game, never in play.
  focusKeys_ = engine.input().addKeyListener([](const KeyEvent& e) {
    if (!GUI || (Game && !Game->gameState.empty() && !GUI->FocusWindow())) return false;
    return GUI->OnFocusKey(e);
  });
  system_ = engine.input().addSystemListener([this](const SystemEvent& e) { onSystemEvent(e); });
  if (platform == "Win") installScreenshotKey();
  engine.setCloseHandler([this] { return onWindowClose(); });
}

App::~App() {
  engine_.setCloseHandler(nullptr);
  engine_.input().removeKeyListener(backKey_);
  engine_.input().removeKeyListener(focusKeys_);
  engine_.input().removeSystemListener(system_);
  if (title_) title_->cleanUp();
  if (touchInfo_) touchInfo_->tearDown();
  if (game_) game_->tearDown();
  connectInstructions(nullptr);
  loader_.reset();
  title_.reset();
  game_.reset();
  touchInfo_.reset();
  setRequestSender(nullptr);
  network_.reset();
  Ad = nullptr;
  ads_.reset();
  adNetwork_.reset();
  // Every widget goes while the engine still runs.
  gui_.reset();
  engine_.transitions().cancelAll();
  engine_.timers().cancelAll();
  engine_.http().cancelAll();
  resetSounds();
  resetGlobals();
  setDiagnosticsEnabled(true);
  if (current == this) current = nullptr;
}

void App::loadComplete() {
  loaded_ = true;
  Title->create();
}

// [SECTION] The app-wide dialogs

namespace {

// The name of the quit question, so that a second request finds it open.
constexpr const char* kQuitDialog = "WIN_QUIT";

std::string text(const char* key) { return Texts ? (*Texts)[key] : std::string(key); }

PropsPtr button(int icon, const char* captionKey) {
  return makeProps({{"icon", icon}, {"caption", text(captionKey)}});
}

// Every app-wide dialog: modal, theme_1, nine tenths of the screen wide, at the windows' scale.
PropsPtr dialog(const std::string& caption, Value::List buttons) {
  return makeProps({{"modal", true},
                    {"theme", kTheme},
                    {"width", "90%"},
                    {"scale", GUIScale},
                    {"caption", caption},
                    {"buttons", std::move(buttons)}});
}

}  // namespace

void App::Notify(const std::string& message, const std::string& title) {
  playSound("TIME_OUT");
  if (!GUI) return;
  PropsPtr p = dialog(message, {button(0, "OKAY")});
  // Without a title the dialog shows its own.
  if (!title.empty()) p->set("title", title);
  GUI->Confirm(p);
}

void App::exitApp(bool confirmed) {
  if (!confirmed) {
    // Asked once: a second back key or close request while the question is up opens no second one.
    if (!GUI || GUI->GetHandle(kQuitDialog)) return;
    PropsPtr p = dialog(text("ASK_QUIT_GAME"), {button(15, "YES"), button(16, "NO")});
    p->set("name", kQuitDialog);
    p->set("title", text("QUIT_GAME") + "?");
    p->set("onRelease", Handler([this](const WidgetEvent& e) {
      if (e.button == 1) exitApp(true);
    }));
    GUI->Confirm(p);
    return;
  }
  fadeIn(1000, [this] {
    Title->cleanUp();
    engine_.requestQuit();
  });
}

int App::checkWifi() {
  const int online = wifiEnabled(config::serverAddress());
  if (online != 1 && GUI) {
    PropsPtr p = dialog(text("NO_INTERNET_TXT"), {button(0, "OKAY")});
    p->set("title", text("NO_INTERNET"));
    GUI->Confirm(p);
  }
  return online;
}

bool App::onWindowClose() {
  // The first close asks, as the back key does on the title; a second one while the question is
  // up quits.
  if (!GUI || GUI->GetHandle(kQuitDialog)) return false;
  // Nothing falls while the player answers: a running game is paused first, as when suspended.
  if (Game && Game->gameState == "GAME" && !Game->paused) Game->togglePause(true);
  exitApp();
  return true;
}

bool App::onBackKey(const KeyEvent& e) {
  // Only the back key (the desktop's Escape) belongs to this chain; every other key goes on to the
  // game's controls.
  if (e.keyName != "back") return false;
  if (e.phase != KeyPhase::up) return true;
  // The first matching case acts.
  auto shown = [](const char* name) {
    WidgetPtr w = GUI ? GUI->GetHandle(name) : nullptr;
    return w && w->isVisible;
  };
  // The details on top of the leaderboard go first.
  if (Title && Title->closeScoreDetails()) return true;
  if (shown("WIN_START"))
    exitApp();
  else if (shown("WIN_SETTINGS"))
    Title->stepBack("WIN_SETTINGS");  // the settings are saved only by the window's own buttons
  else if (shown("WIN_DIFFICULTY"))
    Title->stepBack("WIN_DIFFICULTY");
  else if (shown("WIN_HSCORE"))
    Title->stepBack("WIN_HSCORE");
  else if (TouchInfo && TouchInfo->GrpTouchInfo)
    TouchInfo->moveOut();
  else if (Game && Game->gameState == "GAME")
    Game->togglePause();
  else if (Game && Game->gameState == "GAMEOVER")
    Game->leaveResults(false);
  return true;
}

void App::onSystemEvent(const SystemEvent& e) {
  // A resumed app always finds a running game paused.
  if (e.type == SystemEventType::suspend && Game && Game->gameState == "GAME" && !Game->paused) {
    Game->togglePause(true);
    print("SUSPENDED! The running game is paused.");
  }
  if (e.type == SystemEventType::resume) print("RESUMED!");
}

}  // namespace kx
