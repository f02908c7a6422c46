// The desktop game: a window with the app in it, until the window is closed or the app ends itself.
#include <SDL.h>

#include <cstdio>

#include "app/app.h"
#include "app/config.h"
#include "engine/engine.h"
#include "engine/window_state.h"

int main(int, char**) {
  kx::EngineConfig cfg;
  cfg.contentWidth = kx::config::kContentWidth;
  cfg.contentHeight = kx::config::kContentHeight;
  cfg.fps = kx::config::kFramesPerSecond;
  cfg.earlyPictures = kx::App::earlyPictures();
  kx::Engine engine(kx::makeWindowBackend(), cfg);
  if (!engine.ok()) {
    std::fputs("Korvalux cannot open its window (is a display available?)\n", stderr);
    return 1;
  }
  // The window's own file beside the settings: no download may take its name.
  engine.device().claimDocuments(kx::windowStateDocumentNames());
  {
    kx::App app(engine);
    engine.run();
  }
  return 0;
}
