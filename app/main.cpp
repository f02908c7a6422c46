// The desktop game: a window with the app in it, until the window is closed or the app ends itself.
#include <SDL.h>

#include <cstdio>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "app/app.h"
#include "app/config.h"
#include "engine/engine.h"
#include "engine/window_state.h"

int main(int, char**) {
#ifdef __GLIBC__
  // Pictures, texts and shape rasters come and go with the screens, most of them over 128 KiB. By
  // default glibc raises its threshold for giving such blocks a mapping of their own to the size of
  // the largest one freed (the loading screen's 3.7 MB layers), and from then on keeps what the
  // screens free in its heap instead of giving it back: ~7 MB more in play, ~3 MB more at the peak.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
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
