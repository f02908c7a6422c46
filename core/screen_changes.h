// Screen changes by name. The start-up says what each screen's name opens; a screen asks for the
// next one by that name, so the game and the title never need to know each other's modules.
#pragma once

#include <functional>
#include <string>

namespace kx {

// Screen names the start-up registers.
inline constexpr const char* kTitleScreen = "title";
inline constexpr const char* kGameScreen = "game";

// What opening `name` does (building the screen; the caller has already cleaned up its own). A
// second registration of a name replaces the first.
void registerScreen(const std::string& name, std::function<void()> open);
// Opens the screen registered as `name`; false, with a diagnostic line, when none is.
bool openScreen(const std::string& name);
// Forgets every registration (part of resetGlobals).
void clearScreens();

}  // namespace kx
