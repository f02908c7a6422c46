// What every window the app opens shares (the title's menus and the game's pause, result and
// ranking windows): the conventions it is made with, and finding one by name.
#pragma once

#include <memory>
#include <string>

#include "engine/display.h"
#include "toolkit/value.h"
#include "toolkit/window.h"

namespace kx {

// A window in `parent`: theme_1 at the windows' scale, centred across, caption centred without an
// icon, margin 15, shadow, the windows' frame opacity (winAlpha), not draggable. Its height, width,
// vertical place and close button are each window's own.
PropsPtr appWindowProps(const GroupPtr& parent, const std::string& name, const std::string& caption);

// The window registered as `name`, or nullptr (no toolkit, not built, or not a window).
std::shared_ptr<Window> appWindow(const std::string& name);

}  // namespace kx
