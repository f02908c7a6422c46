#include "toolkit/toolkit.h"

#include <utility>

#include "engine/engine.h"
#include "toolkit/window.h"

namespace kx {

// [SECTION] Loading the module

Toolkit::Toolkit(ToolkitHost host) : host_(std::move(host)) {
  // The common properties every record starts from; sounds are the app's to choose (SetSounds).
  Defaults = Props{
      {"x", "auto"},
      {"y", "auto"},
      {"width", "auto"},
      {"height", "auto"},
      {"scale", 1},
      {"zindex", 0},
      {"alpha", 1},
      {"enabled", true},
      {"caption", ""},
      {"textAlign", "left"},
      {"lineSpacing", 0},
      {"icon", 0},
      {"border", Value::List{}},
      {"group", ""},
      {"toggleButton", false},
      {"toggleState", false},
      {"value", 0},
      {"percent", 0},
      {"minValue", 0},
      {"maxValue", 1},
      {"includeInLayout", true},
      {"newLayoutLine", false},
      {"leftMargin", 0},
      {"rightMargin", 0},
      {"topMargin", 0},
      {"bottomMargin", 0},
      {"margin", 0},
      {"slideOut", 0.92},
      {"shadow", false},
      {"closeButton", false},
      {"resizable", false},
      {"dragX", false},
      {"dragY", false},
      {"tapToFront", true},
      {"gradientDirection", "left"},
      {"scrollbarColor", Value::List{1.0, 1.0, 1.0, 1.0}},
      {"scrollbarBGColor", Value::List{0.0, 0.0, 0.0, 0.5}},
  };
  engine_ = Engine::current();
  if (engine_) {
    Stage = engine_->stage();
    focusPump_ = engine_->addFramePump([this] { PlaceFocusMarker(); });
  }
  deviceW = host_.deviceW;
  deviceH = host_.deviceH;
  measureScreen();
  SetLogLevel(1);
}

Toolkit::~Toolkit() {
  // The registry and the stage hold each other's objects: take every widget out while the engine
  // still runs, so that no record outlives its widget.
  if (engine_ && Engine::current() == engine_) engine_->removeFramePump(focusPump_);
  if (Engine::current()) {
    RemoveAllWidgets(true);
    if (Fader) Fader->removeSelf();
    if (Highlight) Highlight->removeSelf();
  }
  Widgets.clear();
}

void Toolkit::measureScreen() {
  Engine* engine = Engine::current();
  screenW = engine ? engine->visibleWidth() : host_.deviceW;
  screenH = engine ? engine->visibleHeight() : host_.deviceH;
  // The visible area starts at the content's top-left corner.
  left = top = 0;
  physicalW = std::round(screenW - 2 * left);
  physicalH = std::round(screenH - 2 * top);
  bottom = top + physicalH;
  right = left + physicalW;
}

// [SECTION] Log levels and sounds

void Toolkit::SetLogLevel(int level) {
  logLevel_ = host_.desktop ? level : 1;
  if (host_.console) {
    for (const char* line : {"", "*** ZARVEL INITIALIZED ***", "USE SetLoglevel(1) TO SHOW ZARVEL ERRORS ONLY (DEFAULT).",
                             "USE SetLoglevel(2) TO SHOW ALL ZARVEL MESSAGES.", ""})
      host_.console(line);
  }
}

void Toolkit::print(const std::string& message) {
  if (logLevel_ != 0 && logLevel_ != 1 && host_.console) host_.console(message);
}

void Toolkit::error(const std::string& message) {
  if (logLevel_ != 0 && host_.console) host_.console(message);
}

void Toolkit::SetSounds(Value tap, Value release, Value change, Value select) {
  // Widgets made from now on start without sounds; the ones that exist take the four given.
  for (const char* key : {"tapSound", "releaseSound", "changeSound", "selectSound"}) Defaults.erase(key);
  for (auto& [name, widget] : Widgets) {
    if (!widget->valid()) continue;
    widget->Props->set("tapSound", tap);
    widget->Props->set("releaseSound", release);
    widget->Props->set("changeSound", change);
    widget->Props->set("selectSound", select);
  }
}

// [SECTION] The constructor contract

bool Toolkit::adopt(const WidgetPtr& widget, const PropsPtr& props, const std::string& constructor, double minW,
                    double minH, double maxW, double maxH) {
  if (!widget || !props) return false;
  if (!props->has("theme")) props->set("theme", defaultTheme);
  if (!theme(props->text("theme"))) {
    error("!!! WIDGET ERROR: " + constructor + "(): Invalid theme specified.");
    return false;
  }
  const std::string& name = props->text("name");
  if (!name.empty() && Widgets.count(name)) {
    error("!!! WIDGET ERROR: " + constructor + "(): Widget name '" + name + "' is already in use. Try a unique one.");
    return false;
  }
  ++widgetCount;
  widget->Props = props;
  props->set("minW", minW);
  props->set("minH", minH);
  props->set("maxW", maxW);
  props->set("maxH", maxH);
  // Widgets are made in the stage and then placed in their parent by the check.
  if (Stage) Stage->insert(widget);
  _CheckProps(*widget);
  widget->name = widget->widgetName();
  Widgets[widget->widgetName()] = widget;
  return true;
}

void Toolkit::finish(const WidgetPtr& widget, const std::string& message) {
  if (widget->reactsToTouch()) {
    std::weak_ptr<Widget> weak = widget;
    widget->setTouchListener([this, weak](const TouchEvent& e) {
      auto w = weak.lock();
      // A removed widget leaves the touch to what lies behind.
      if (!w || !w->valid()) return false;
      return _OnWidgetTouch(*w, e);
    });
  }
  widget->_create();
  print(message);
}

}  // namespace kx
