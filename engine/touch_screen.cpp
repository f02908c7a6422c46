/*
 * Asks SDL for touch devices once its video system is up.
 */
#include "engine/touch_screen.h"

#include <SDL.h>

namespace kx {

bool touchScreenPresent() { return SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_GetNumTouchDevices() > 0; }

}  // namespace kx
