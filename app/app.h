// Building the whole app from nothing on a given engine (window or headless).
#pragma once

#include "engine/engine.h"

namespace kx {

// Builds every module and value of the app on the engine's stage and starts it. Until the game's
// own screens exist this is the engine's demo scene.
void startApp(Engine& engine);

}  // namespace kx
