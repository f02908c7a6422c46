// What the desktop's window manager does for the window, where SDL cannot tell.
#pragma once

struct SDL_Window;

namespace kx {

// True when the window is on an X display where no window manager that follows the desktop
// conventions runs (a bare X server, a kiosk session, a manager older than them). There SDL's desktop
// fullscreen asks nobody: the window stays as it was while SDL reports it screen-sized, so the window
// must cover the screen itself. False on other video systems and whenever it cannot be told.
bool noWindowManager(SDL_Window* window);

}  // namespace kx
