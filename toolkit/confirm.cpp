// The confirm dialog: a modal window with a title, a centred message and a row of buttons, which
// closes itself when one of its buttons is released and tells the caller which one it was.
#include <string>

#include "toolkit/toolkit.h"
#include "toolkit/window.h"

namespace kx {

namespace {

// The value of `key` in the record, or `fallback` when it has none.
Value orDefault(const Props& p, const char* key, Value fallback) { return p.has(key) ? p[key] : fallback; }

}  // namespace

WidgetPtr Toolkit::Confirm(const PropsPtr& props) {
  if (!props) return nullptr;
  const Props& p = *props;
  const std::string themeName = p.has("theme") ? p.text("theme") : defaultTheme;
  const Theme* th = theme(themeName);
  if (!th) {
    error("!!! Widgets.Alert(): Specified theme does not exist.");
    return nullptr;
  }
  if (!Input.expired() && closeInput) closeInput();

  const std::string name = p.has("name") && !p["name"].isEmptyText() ? p["name"].toText()
                                                                     : "AlertWin" + std::to_string(widgetCount);
  ++widgetCount;
  const Value height = orDefault(p, "height", "auto");
  const bool autoHeight = height.isText() && height.asText() == "auto";
  const bool noTitle = p["noTitle"].isTrue();
  const double margin = orDefault(p, "margin", 8).asNumber(8);

  // Always modal and centred across, whatever the record says.
  auto winProps = makeProps({{"name", name},
                             {"x", "center"},
                             {"y", orDefault(p, "y", "center")},
                             {"scale", orDefault(p, "scale", 1)},
                             {"width", orDefault(p, "width", "35%")},
                             {"minHeight", 40},
                             {"height", height},
                             {"theme", themeName},
                             {"caption", orDefault(p, "title", "ALERT")},
                             {"noTitle", noTitle},
                             {"textAlign", "center"},
                             {"alpha", orDefault(p, "alpha", 1)},
                             {"icon", orDefault(p, "icon", 0)},
                             {"margin", margin},
                             {"shadow", orDefault(p, "shadow", true)},
                             {"dragX", orDefault(p, "dragX", false)},
                             {"dragY", orDefault(p, "dragY", false)},
                             {"closeButton", orDefault(p, "closeButton", false)},
                             {"modal", true}});
  if (p.has("fadeInTime")) winProps->set("fadeInTime", p["fadeInTime"]);
  if (p.has("onClose")) winProps->set("onClose", p["onClose"]);
  WidgetPtr window = NewWindow(winProps);
  if (!window) return nullptr;

  // The message and the buttons are named after the dialog, so that they can be found by name.
  NewText(makeProps({{"name", name + "_TXT"},
                     {"x", "center"},
                     {"y", "auto"},
                     {"width", "100%"},
                     {"height", "auto"},
                     {"theme", themeName},
                     {"caption", p["caption"].toText()},
                     {"textAlign", "center"},
                     {"parentGroup", name}}));

  const Value::List& buttons = p["buttons"].asList();
  const size_t n = buttons.size();
  const double f = th->widgetFrameSize;
  std::string share = n ? numberToText(100.0 / double(n)) + "%" : "100%";
  Value x = "auto";
  if (n == 1) {
    share = "75%";
    x = "center";
  }
  Value y = "auto";
  if (!autoHeight) y = window->Shape.H() - 2 * f - margin + (noTitle ? f : 0);

  // The handlers go through weak handles: the dialog and its buttons may be gone when they run.
  const Handler onPress = p["onPress"].asHandler(), onRelease = p["onRelease"].asHandler();
  const Value customData = p["customData"];
  std::weak_ptr<Widget> weakWindow = window;
  for (size_t i = 0; i < n; ++i) {
    // Each button is a record of `caption`, `icon` and optionally `width` and `newLine`.
    const PropsPtr record = buttons[i].asRecord();
    const Props none;
    const Props& b = record ? *record : none;
    const Value caption = b["caption"];
    const Value icon = b["icon"].isNumber() ? b["icon"] : Value(0);
    const Value width = b.has("width") ? b["width"] : Value(share);
    const bool newLine = b["newLine"].isTrue();
    const int number = int(i) + 1;
    auto decorate = [customData, number](const WidgetEvent& e) {
      WidgetEvent out = e;
      out.button = number;
      out.customData = customData;
      return out;
    };
    NewButton(makeProps({{"name", name + "_BUT" + std::to_string(number)},
                         {"customData", customData},
                         {"x", x},
                         {"y", y},
                         {"width", width},
                         {"textAlign", "center"},
                         {"theme", themeName},
                         {"caption", caption.toText()},
                         {"icon", icon},
                         {"topMargin", i == 0 ? 10 : 0},
                         {"myNumber", number},
                         {"newLayoutLine", i == 0 || newLine},
                         {"includeInLayout", true},
                         {"parentGroup", name},
                         {"onPress", Handler([onPress, decorate](const WidgetEvent& e) {
                            if (onPress) onPress(decorate(e));
                          })},
                         {"onRelease", Handler([onRelease, decorate, weakWindow](const WidgetEvent& e) {
                            if (onRelease) onRelease(decorate(e));
                            // The handler may have closed the dialog itself.
                            if (auto w = weakWindow.lock(); w && w->valid()) w->destroy();
                          })}}));
  }
  window->layout(true);
  if (th->ConfirmSound > 0) playThemeSound(*th, th->ConfirmSound);
  print("--> Widgets.Confirm(): Created dialog window with " + std::to_string(n) + " buttons.");
  return window;
}

}  // namespace kx
