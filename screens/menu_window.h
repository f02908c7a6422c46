// What the title's windows share: the conventions every one of them is made with, and finding one
// of them, or a text, when the toolkit or the text table may be missing.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/display.h"
#include "toolkit/value.h"
#include "toolkit/window.h"

namespace kx {

// A window of the title in `parent`: theme_1 at the windows' scale, caption centred without an
// icon, margin 15, shadow, the windows' frame opacity, not draggable. Position, size and the close
// button are each window's own.
PropsPtr menuWindowProps(const GroupPtr& parent, const std::string& name, const std::string& caption);

// The window registered as `name`, or nullptr (no toolkit, not built, or not a window).
std::shared_ptr<Window> menuWindow(const std::string& name);

// A half-transparent inset border named `name` around the members of `group` in `window`: the frame
// of a dialog's text.
void insetTextBorder(const std::string& window, const std::string& name, const std::string& group);

// The text of `key` in the text table; "" without one.
std::string menuText(std::string_view key);

}  // namespace kx
