// The desktop game: a window with the app in it, until the window is closed or the app ends itself.
#include <SDL.h>

#include <cstdio>

#include "app/app.h"
#include "engine/engine.h"

int main(int, char**) {
  kx::Engine engine(kx::makeWindowBackend());
  if (!engine.ok()) {
    std::fputs("Korvalux cannot open its window (is a display available?)\n", stderr);
    return 1;
  }
  kx::startApp(engine);
  engine.run();
  return 0;
}
