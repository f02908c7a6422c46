// The whole app on the headless backend, loaded and ready for a game: tests call startGame() (or
// Game->create() themselves) and drive the clock frame by frame. Helpers set up the well by hand.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/app.h"
#include "core/globals.h"
#include "core/settings.h"
#include "engine/backend_headless.h"
#include "engine/engine.h"
#include "game/game.h"
#include "screens/title.h"

namespace kx::testing {

class GameFixture : public ::testing::Test {
 protected:
  // Builds the app on a fresh documents folder and runs the loader to the title screen.
  void boot(uint64_t seed = 7, double w = 720, double h = 1280) {
    shutdown();
    char pattern[] = "/tmp/kx-game-test-XXXXXX";
    if (const char* d = mkdtemp(pattern)) docs_ = d;
    EngineConfig cfg;
    cfg.seed = seed;
    cfg.visibleWidth = w;
    cfg.visibleHeight = h;
    cfg.device.documentsDir = docs_;
    cfg.device.language = "en";
    cfg.device.launchUrls = false;
    auto backend = makeHeadlessBackend();
    backend_ = backend.get();
    engine_ = std::make_unique<Engine>(std::move(backend), cfg);
    app_ = std::make_unique<App>(*engine_);
    // Games start at once, as after the first one: the instructions overlay has tests of its own.
    Options.hideInstructions = true;
    for (int i = 0; i < 600 && !app_->loaded(); ++i) engine_->frame();
    ASSERT_TRUE(app_->loaded()) << "the loader never finished";
  }

  void SetUp() override { boot(); }
  void TearDown() override { shutdown(); }

  void shutdown() {
    app_.reset();
    engine_.reset();
    backend_ = nullptr;
    std::error_code ec;
    if (!docs_.empty()) std::filesystem::remove_all(docs_, ec);
    docs_.clear();
  }

  // Leaves the title and builds a game at a difficulty (and with settings changed by `options`).
  // With `play`, runs the get-ready phase until the first brick falls; the fall is then stopped so
  // that only the test moves the brick.
  void startGame(int difficulty = 1, bool play = true, const std::function<void(OptionsRecord&)>& options = {}) {
    setDifficulty(difficulty);
    if (options) options(Options);
    Title->cleanUp();
    Game->create();
    if (!play) return;
    for (int i = 0; i < 120 && Game->gameState != "GAME"; ++i) engine_->frame();
    ASSERT_EQ(Game->gameState, "GAME");
    holdFall();
  }

  // No timed downward steps from now on.
  void holdFall() { Game->currMoveDownInterval = 1e12; }

  void frames(int n) {
    for (int i = 0; i < n; ++i) engine_->frame();
  }
  double now() const { return engine_->now(); }

  // [SECTION] The well by hand

  static CellSprite& cell(int c, int r) { return *Game->Map[size_t(c)][size_t(r)]; }

  // Empties the grid and takes the falling brick away.
  static void clearWell() {
    Game->Brick.reset();
    for (int c = 0; c < cols; ++c)
      for (int r = 0; r < rows; ++r) {
        cell(c, r).filled = false;
        cell(c, r).isVisible = false;
      }
  }

  static void fill(int c, int r, Color color = {1, 1, 1, 1}) {
    cell(c, r).filled = true;
    cell(c, r).isVisible = true;
    cell(c, r).setColor(color);
  }

  // Fills every cell of a row but the columns listed.
  static void fillRow(int r, std::set<int> gaps = {}) {
    for (int c = 0; c < cols; ++c)
      if (!gaps.count(c)) fill(c, r);
  }

  // Makes a brick of the catalogue the falling brick at (c, r), drawn into the grid.
  static void placeBrick(int typ, int c, int r) {
    Game->lift();
    BrickRecord b = getBrickData(typ);
    b.c = c;
    b.r = r;
    Game->Brick = b;
    Game->draw();
  }

  // The filled cells, as (column, row).
  static std::set<std::pair<int, int>> filledCells() {
    std::set<std::pair<int, int>> out;
    for (int c = 0; c < cols; ++c)
      for (int r = 0; r < rows; ++r)
        if (cell(c, r).filled) out.insert({c, r});
    return out;
  }

  // The cells a brick covers in the well.
  static std::set<std::pair<int, int>> cellsOf(const BrickRecord& b) {
    std::set<std::pair<int, int>> out;
    for (size_t i = 0; i < b.cs.size(); ++i) out.insert({b.c + b.cs[i], b.r + b.rs[i]});
    return out;
  }

  // [SECTION] Input and sound

  void touch(TouchPhase phase, double x, double y, int id = 1) { backend_->push(RawTouch{phase, x, y, id}); }
  void key(const std::string& name, KeyPhase phase = KeyPhase::down) {
    backend_->push(KeyEvent{name, phase, false});
  }
  // Escape: the back key, which pauses and resumes a running game through the app's chain.
  void pauseKey() {
    key("back");
    key("back", KeyPhase::up);
  }

  // How often a sound file was played so far.
  int plays(const std::string& file) const {
    int n = 0;
    for (const PlayRecord& p : engine_->audioRecorder()->plays())
      if (p.path.ends_with("/" + file + ".ogg")) ++n;
    return n;
  }

  HeadlessBackend* backend_ = nullptr;
  std::unique_ptr<Engine> engine_;
  std::unique_ptr<App> app_;
  std::string docs_;
};

}  // namespace kx::testing
