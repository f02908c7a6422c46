// The whole app on the headless backend for the benchmarks: loaded up to the title on a scratch
// documents folder, with frames timed as the window would run them (update, then the whole tree
// drawn by the chosen painter).
#pragma once

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "app/app.h"
#include "core/globals.h"
#include "core/settings.h"
#include "engine/backend_headless.h"
#include "engine/engine.h"
#include "engine/render.h"
#include "game/game.h"
#include "screens/title.h"

namespace kx::bench {

// The whole app, headless, loaded up to the title, on a scratch documents folder.
class Session {
 public:
  explicit Session(PainterKind painter, double width = 720, double height = 1280)
      : width_(width), height_(height) {
    char pattern[] = "/tmp/kx-bench-XXXXXX";
    if (const char* d = mkdtemp(pattern)) docs_ = d;
    EngineConfig cfg;
    cfg.seed = 7;
    cfg.painter = painter;
    cfg.visibleWidth = width;
    cfg.visibleHeight = height;
    cfg.device.documentsDir = docs_;
    cfg.device.language = "en";
    cfg.device.launchUrls = false;
    engine_ = std::make_unique<Engine>(makeHeadlessBackend(), cfg);
    app_ = std::make_unique<App>(*engine_);
    for (int i = 0; i < 600 && !app_->loaded(); ++i) engine_->frame();
  }
  ~Session() {
    app_.reset();
    engine_.reset();
    std::error_code ec;
    if (!docs_.empty()) std::filesystem::remove_all(docs_, ec);
  }

  bool ready() const { return app_->loaded() && Game && Title; }
  Engine& engine() { return *engine_; }

  // A new game at the first difficulty, played up to its first falling brick, whose timed fall
  // is then held so that only the replay moves it.
  bool startGame(bool holdFall) {
    setDifficulty(1);
    Options.hideInstructions = true;  // as after the first game: straight into play
    Title->cleanUp();
    Game->create();
    for (int i = 0; i < 120 && Game->gameState != "GAME"; ++i) engine_->frame();
    if (holdFall) Game->currMoveDownInterval = 1e12;
    return Game->gameState == "GAME";
  }

  // One frame as the window would run it: update, then the whole tree drawn.
  double timedFrame() {
    const auto t0 = std::chrono::steady_clock::now();
    engine_->frame();
    lastUpdateMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    Painter* p = engine_->backend().painter();
    p->beginFrame(width_, height_);
    renderTree(*p, *engine_->stage(), width_, height_);
    p->endFrame();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  }

  // The update part of the last timed frame; the rest was drawing.
  double lastUpdateMs = 0;
  size_t objects() const { return countObjects(engine_->stage()); }

 private:
  double width_, height_;
  std::string docs_;
  std::unique_ptr<Engine> engine_;
  std::unique_ptr<App> app_;
};


}  // namespace kx::bench
