#include "engine/keys.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>

namespace kx {

std::string engineKeyName(int sdlKeycode) {
  const auto key = SDL_Keycode(sdlKeycode);
  if (key == SDLK_ESCAPE || key == SDLK_AC_BACK) return "back";
  std::string n = SDL_GetKeyName(key);
  std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return n;
}

std::string engineKeyNameOf(const std::string& sdlName) {
  // SDL reads the name without regard to case and needs no video system for it.
  const SDL_Keycode key = SDL_GetKeyFromName(sdlName.c_str());
  return key == SDLK_UNKNOWN ? std::string() : engineKeyName(key);
}

}  // namespace kx
