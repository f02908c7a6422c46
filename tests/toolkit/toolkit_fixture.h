// The toolkit on the headless engine, loaded as the start-up loads it: the theme "theme_1" from the
// generated sheets, tinted white, with every console line kept for the tests to read.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/backend_headless.h"
#include "engine/engine.h"
#include "toolkit/toolkit.h"
#include "toolkit/window.h"

namespace kx::testing {

class ToolkitFixture : public ::testing::Test {
 protected:
  void SetUp() override { boot(); }
  void TearDown() override {
    gui_.reset();
    engine_.reset();
  }

  // A fresh engine and toolkit; `level` 2 shows every message.
  void boot(int level = 2, double w = 720, double h = 1280) {
    gui_.reset();
    engine_.reset();
    EngineConfig cfg;
    cfg.seed = 3;
    cfg.visibleWidth = w;
    cfg.visibleHeight = h;
    cfg.device.launchUrls = false;
    auto backend = makeHeadlessBackend();
    backend_ = backend.get();
    engine_ = std::make_unique<Engine>(std::move(backend), cfg);
    ToolkitHost host;
    host.playSound = [this](const std::string& id) { sounds_.push_back(id); };
    host.console = [this](const std::string& line) { lines_.push_back(line); };
    host.desktop = true;
    host.deviceW = w;
    host.deviceH = h;
    host.centerX = w / 2;
    host.vw = w / 100;
    host.vh = h / 100;
    host.Font1 = Fonts::kYanoneBold;
    host.Font2 = Fonts::kDejaVuSans;
    host.resourceDir = engine_->resourceDir();
    gui_ = std::make_unique<Toolkit>(host);
    gui_->SetLogLevel(level);
    gui_->LoadTheme("theme_1", "themes/theme_1/");
    gui_->SetThemeColor("theme_1", Value::List{1.0, 1.0, 1.0});
    lines_.clear();
    sounds_.clear();
  }

  void frames(int n) {
    for (int i = 0; i < n; ++i) engine_->frame();
  }

  // Whether some console line is exactly `line`.
  bool printed(const std::string& line) const {
    for (const std::string& l : lines_)
      if (l == line) return true;
    return false;
  }

  void touch(TouchPhase phase, double x, double y, int id = 1) { backend_->push(RawTouch{phase, x, y, id}); }

  HeadlessBackend* backend_ = nullptr;
  std::unique_ptr<Engine> engine_;
  std::unique_ptr<Toolkit> gui_;
  std::vector<std::string> lines_;
  std::vector<std::string> sounds_;
};

}  // namespace kx::testing
