/*
 * Looks up texts and frames a dialog's text through the global text table and toolkit; without the
 * table the text is empty, and without the toolkit no border is made.
 */
#include "screens/menu_window.h"

#include "core/globals.h"
#include "core/texts.h"
#include "toolkit/toolkit.h"

namespace kx {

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
