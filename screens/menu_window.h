// What the title's windows share besides the app's window conventions (core/windows.h): a text
// when the text table may be missing, and the frame of a dialog's text.
#pragma once

#include <string>
#include <string_view>

#include "core/windows.h"

namespace kx {

// A half-transparent inset border named `name` around the members of `group` in `window`: the frame
// of a dialog's text.
void insetTextBorder(const std::string& window, const std::string& name, const std::string& group);

// The text of `key` in the text table; "" without one.
std::string menuText(std::string_view key);

}  // namespace kx
