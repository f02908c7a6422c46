#include "tools/sim/keys.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>

namespace kx::sim {

namespace {

// The window backend's naming of SDL keys (engine/backend_window.cpp keeps it to itself): Escape and
// Android's back key are "back", every other key SDL's name in lower case. Keep the two alike.
std::string windowKeyName(SDL_Keycode key) {
  if (key == SDLK_ESCAPE || key == SDLK_AC_BACK) return "back";
  std::string n = SDL_GetKeyName(key);
  std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return n;
}

}  // namespace

std::string engineKeyName(const std::string& sdlName) {
  // SDL reads the name without regard to case and needs no video system for it.
  const SDL_Keycode key = SDL_GetKeyFromName(sdlName.c_str());
  if (key == SDLK_UNKNOWN) return {};
  return windowKeyName(key);
}

}  // namespace kx::sim
