// Key names of sim scripts: SDL's names ("Space", "Left", "Escape", "Return", "M", "Keypad Enter"),
// any case, turned into the names the engine's key events carry ("space", "left", "back", ...).
#pragma once

#include <string>

namespace kx::sim {

// The engine's name of the key SDL calls `sdlName`, as the window backend names that key's events;
// empty when SDL knows no key of that name.
std::string engineKeyName(const std::string& sdlName);

}  // namespace kx::sim
