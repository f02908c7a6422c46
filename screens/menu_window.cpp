#include "screens/menu_window.h"

#include "core/globals.h"
#include "core/texts.h"
#include "toolkit/toolkit.h"

namespace kx {

PropsPtr menuWindowProps(const GroupPtr& parent, const std::string& name, const std::string& caption) {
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

std::shared_ptr<Window> menuWindow(const std::string& name) {
  return GUI ? std::dynamic_pointer_cast<Window>(GUI->GetHandle(name)) : nullptr;
}

std::string menuText(std::string_view key) { return Texts ? Texts->text(key) : std::string(); }

void insetTextBorder(const std::string& window, const std::string& name, const std::string& group) {
  if (!GUI) return;
  GUI->NewBorder(makeProps({{"name", name},
                            {"parentGroup", window},
                            {"theme", "theme_1"},
                            {"group", group},
                            {"border", Value::List{"inset", 4, 1, 0.0, 0.0, 0.0, 0.2}},
                            {"alpha", 0.5}}));
}

}  // namespace kx
