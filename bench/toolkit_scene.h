// The toolkit on the headless engine for the benchmarks: theme_1 loaded, the CPU painter, no
// sounds, no console; and one frame's drawing of the whole tree, as the window draws every frame.
#pragma once

#include <memory>
#include <string>

#include "engine/backend_headless.h"
#include "engine/engine.h"
#include "engine/render.h"
#include "toolkit/toolkit.h"

namespace kx::bench {

inline RenderStats paint(Engine& engine) {
  Painter* p = engine.backend().painter();
  p->beginFrame(720, 1280);
  const RenderStats stats = renderTree(*p, *engine.stage(), 720, 1280);
  p->endFrame();
  return stats;
}

struct ToolkitScene {
  std::unique_ptr<Engine> engine;
  std::unique_ptr<Toolkit> gui;

  ToolkitScene() {
    EngineConfig cfg;
    cfg.painter = PainterKind::cpu;
    engine = std::make_unique<Engine>(makeHeadlessBackend(), cfg);
    ToolkitHost host;
    host.playSound = [](const std::string&) {};
    host.Font1 = Fonts::kYanoneBold;
    host.Font2 = Fonts::kDejaVuSans;
    host.resourceDir = engine->resourceDir();
    gui = std::make_unique<Toolkit>(host);
    gui->SetLogLevel(0);
    gui->LoadTheme("theme_1", "themes/theme_1/");
    gui->defaultTheme = "theme_1";
  }
};

}  // namespace kx::bench
