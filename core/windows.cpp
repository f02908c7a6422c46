/*
 * Builds the property set that app windows start from and looks windows up through the global
 * `GUI`.
 */
#include "core/windows.h"

#include "core/globals.h"
#include "toolkit/toolkit.h"

namespace kx {

PropsPtr appWindowProps(const GroupPtr& parent, const std::string& name, const std::string& caption) {
  return makeProps({{"x", "center"},
                    {"parentGroup", parent},
                    {"scale", GUIScale},
                    {"theme", "theme_1"},
                    {"name", name},
                    {"caption", caption},
                    {"textAlign", "center"},
                    {"icon", 0},
                    {"margin", 15},
                    {"shadow", true},
                    {"windowAlpha", winAlpha},
                    {"dragX", false},
                    {"dragY", false}});
}

std::shared_ptr<Window> appWindow(const std::string& name) {
  // Callers may ask before `GUI` is set. The dynamic cast turns a handle of another kind into
  // nullptr, so test the result before use.
  return GUI ? std::dynamic_pointer_cast<Window>(GUI->GetHandle(name)) : nullptr;
}

}  // namespace kx
