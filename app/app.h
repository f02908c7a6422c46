// The whole app on one engine: start-up builds every module and value from nothing in its fixed
// order; destroying the App puts every app-wide value back, so a test or the sim can start afresh.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"

namespace kx {

class LoaderScreen;
class TitleScreen;
class GameScreen;
class TouchInfoOverlay;
class Toolkit;
class Network;
class Ads;
class NoAdNetwork;

class App {
 public:
  // Runs the start-up on the engine; from the next frame on the loader loads one item per frame.
  explicit App(Engine& engine);
  // What the start-up and the first frames show, in the order they take it: the theme's sheets and
  // the loading screen's pictures (EngineConfig::earlyPictures).
  static std::vector<std::string> earlyPictures();
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  LoaderScreen& loader() { return *loader_; }
  // True once the loader has handed over to the title.
  bool loaded() const { return loaded_; }

  // App-wide dialogs. A notice with one OKAY button (without a title the dialog shows its own).
  void Notify(const std::string& message, const std::string& title = "");
  // Without confirmation: asks first (a dialog with YES and NO; YES confirms); with: fades to
  // white, tears the title down and ends the app.
  void exitApp(bool confirmed = false);
  // Runs the connectivity probe (sets isOnline); 1 when online, else the no-internet notice.
  int checkWifi();
  void loadComplete();

 private:
  bool onBackKey(const KeyEvent& e);
  // The window manager's close: true when it asked the player, false to quit.
  bool onWindowClose();
  void onSystemEvent(const SystemEvent& e);
  Engine& engine_;
  std::unique_ptr<LoaderScreen> loader_;
  std::unique_ptr<TitleScreen> title_;
  std::unique_ptr<GameScreen> game_;
  std::unique_ptr<TouchInfoOverlay> touchInfo_;
  std::unique_ptr<Toolkit> gui_;
  std::unique_ptr<Network> network_;
  std::unique_ptr<NoAdNetwork> adNetwork_;
  std::unique_ptr<Ads> ads_;
  ListenerId backKey_ = 0, focusKeys_ = 0, system_ = 0;
  bool loaded_ = false;
};

// The running app, or nullptr (the app-wide dialogs are reached through it).
App* currentApp();

// Sets every app-wide value of the screen metrics from a visible area (content units).
void setScreenMetrics(double visibleW, double visibleH);

}  // namespace kx
