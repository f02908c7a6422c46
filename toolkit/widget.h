// A widget: a display group that carries its kind code, its property record and its resolved
// geometry, the hooks its kind fills in, and the methods every widget has.
//
// Widgets belong to the toolkit's registry and their display parent until `destroy` or
// `RemoveAllWidgets`. After removal a widget has no `Props`: handles held elsewhere answer
// `valid() == false` and every method does nothing.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/display.h"
#include "engine/transition.h"
#include "toolkit/theme.h"
#include "toolkit/value.h"

namespace kx {

class Toolkit;

// Kind codes; the gaps are kinds reserved for widgets this toolkit does not build.
enum WidgetType : int {
  TYPE_WINDOW = 1,
  TYPE_BORDER = 2,
  TYPE_BUTTON = 3,
  TYPE_SQUAREBUTTON = 4,
  TYPE_CHECKBOX = 5,
  TYPE_RADIO = 6,
  TYPE_TEXT = 7,
  TYPE_PROGBAR = 8,
  TYPE_SWITCH = 9,
  TYPE_SLIDER = 10,
  TYPE_LIST = 11,
  TYPE_LABEL = 12,
  TYPE_INPUT = 13,
  TYPE_DRAGBUTTON = 14,
  TYPE_IMAGE = 15,
  TYPE_ICONBAR = 16,
  TYPE_SHAPEBUTTON = 17,
  TYPE_TEXT_SIMPLE = 18,
  TYPE_CUSTOMLIST = 19,
  TYPE_CALENDAR = 20,
  TYPE_SCROLLVIEW = 21,
  TYPE_CONTAINER = 22,
};

// The resolved geometry: position in the parent's coordinates, size in the widget's own units
// (drawn at `scale` times that). Each value is unset until resolved once.
struct WidgetShape {
  std::optional<double> x, y, w, h;
  double X() const { return x.value_or(0); }
  double Y() const { return y.value_or(0); }
  double W() const { return w.value_or(0); }
  double H() const { return h.value_or(0); }
};

// A sprite cut from a theme sheet, showing one numbered frame. It keeps its own copy of the sheet's
// cut (and so its bitmap), so it stays sound after its theme is unloaded.
class Sprite : public Image {
 public:
  Sprite(const ThemeSheet& sheet, int frame);
  int getFrame() const { return frame_; }
  void setFrameNumber(int frame);

 private:
  ThemeSheet sheet_;
  int frame_;
};
using SpritePtr = std::shared_ptr<Sprite>;

class Widget : public Group {
 public:
  Widget(Toolkit& gui, int typ);
  ~Widget() override;

  Toolkit& gui;
  int typ;
  PropsPtr Props;  // null once removed
  WidgetShape Shape;

  // Touch state (the dispatcher's) and fade state (Show's).
  bool isFocus = false;
  bool inside = false;
  bool isFading = false;
  TweenHandle FadeTrans;

  bool valid() const { return Props != nullptr; }
  const std::string& widgetName() const;
  // The theme the widget names, or nullptr when it is not loaded.
  const Theme* theme() const;
  WidgetPtr self();

  // [SECTION] What each kind defines
  // Builds the children anew from Props and the theme, calls _update, then fades in once when
  // `fadeInTime` is set.
  virtual void _create();
  // Applies Props to the existing children without rebuilding them.
  virtual void _update() {}
  virtual void _drawPressed(const WidgetEvent&) {}
  virtual void _drawReleased(const WidgetEvent&) {}
  virtual void _drawDragged(const WidgetEvent&) {}
  // Kinds that react to touch get the general widget handler.
  virtual bool reactsToTouch() const { return true; }
  // A window's content group; nullptr for every other kind.
  virtual Group* contentGroup() { return nullptr; }
  // The part of _create that builds the kind's own children.
  virtual void _build() {}

  // [SECTION] Methods of every widget
  void show(bool visible, Value fade = {});
  void enable(bool enabled);
  // One property: a window given the value true passes it on to every widget inside.
  void set(const std::string& property, Value value);
  // Several: with `third` exactly true, a window passes the change on to every widget inside.
  void set(const kx::Props& changes, Value third = {});
  Value get(const std::string& property);
  kx::Props get();
  void layout(bool reposition = false);
  void setPos(Value x, Value y);
  WidgetShape* getShape();
  WidgetPtr getHandle();
  virtual void destroy();
  void update();
  std::optional<int> getDepth();
  int toFront();
  // Dragging by touch within the bounds; without bounds it is switched off. Not on windows.
  void makeDraggable(std::optional<double> minX = {}, double minY = 0, double maxX = 0, double maxY = 0);
  // Windows: calls `onClose` with the widget, its Props and its name.
  void close();

  // Opacity as Props say: `alpha`, times the theme's disabled factor when not enabled.
  double restingAlpha() const;

  // Drag state of makeDraggable.
  bool dragEnabled = false;
  double dragMinX = 0, dragMinY = 0, dragMaxX = 0, dragMaxY = 0;
  double dragOffsetX = 0, dragOffsetY = 0;
};

}  // namespace kx
