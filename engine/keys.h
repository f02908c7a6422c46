// The names key events carry: Escape and the Android back key are "back", every other key SDL's
// name in lower case ("left", "space", "return", "m").
#pragma once

#include <string>

namespace kx {

// The event name of an SDL key code.
std::string engineKeyName(int sdlKeycode);
// The event name of the key SDL calls `sdlName` in any case ("Space", "Keypad Enter"); empty when
// SDL knows no key of that name.
std::string engineKeyNameOf(const std::string& sdlName);

}  // namespace kx
