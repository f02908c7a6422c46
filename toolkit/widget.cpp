/*
 * Gives a widget its building sequence, its forwarding methods and its touch dragging. Methods
 * such as show, set and get pass the widget's name to the toolkit, which does the work, and do
 * nothing once Props is null. Building clears the old children, lets the kind build and update its
 * own, then starts a pending fade. Dragging replaces the touch listener and moves the widget
 * through setPos, so the record follows the finger.
 */
#include "toolkit/widget.h"

#include "engine/engine.h"
#include "toolkit/toolkit.h"

namespace kx {

namespace {
const std::string kNoName;
}

Widget::Widget(Toolkit& g, int t) : gui(g), typ(t) {}

Widget::~Widget() = default;

const std::string& Widget::widgetName() const { return Props ? Props->text("name") : kNoName; }

const Theme* Widget::theme() const { return Props ? gui.theme(Props->text("theme")) : nullptr; }

WidgetPtr Widget::self() {
  // Widgets are always made by make_shared; before that (a constructor running) there is no self.
  return std::dynamic_pointer_cast<Widget>(weak_from_this().lock());
}

// With alpha 0.8 and a disabled factor of 0.5, a disabled widget rests at 0.4. A record without
// "enabled" counts as disabled; a removed widget keeps its current alpha.
double Widget::restingAlpha() const {
  if (!Props) return alpha;
  const Theme* th = theme();
  const double a = Props->num("alpha", 1);
  return Props->flag("enabled") ? a : a * (th ? th->WidgetDisabledAlpha : 1);
}

// [SECTION] Building

void Widget::_create() {
  if (!valid()) return;
  // A window keeps its three groups; its frame is rebuilt inside them.
  if (!contentGroup())
    while (numChildren() > 0) childAt(numChildren() - 1)->removeSelf();
  _build();
  _update();
  if (Props->has("fadeInTime")) {
    const Value fade = (*Props)["fadeInTime"];
    // Erased before showing, so a later rebuild does not fade again; the value was copied first
    // because erasing destroys it.
    Props->erase("fadeInTime");
    isVisible = false;
    show(true, fade.isNumber() ? fade : Value(true));
  }
}

// [SECTION] Methods

void Widget::show(bool visible, Value fade) {
  if (valid()) gui.Show(widgetName(), visible, std::move(fade));
}

void Widget::enable(bool enabled) {
  if (valid()) gui.Enable(widgetName(), enabled);
}

void Widget::set(const std::string& property, Value value) {
  if (valid()) gui.Set(widgetName(), property, std::move(value));
}

void Widget::set(const kx::Props& changes, Value third) {
  if (valid()) gui.Set(widgetName(), changes, std::move(third));
}

Value Widget::get(const std::string& property) { return valid() ? gui.Get(widgetName(), property) : Value(); }

kx::Props Widget::get() {
  if (!valid()) return {};
  // The caller gets a copy: setting keys in it leaves the widget's record alone, though records
  // nested in it stay shared.
  auto all = gui.Get(widgetName());
  return all ? *all : kx::Props{};
}

void Widget::layout(bool reposition) { gui._ArrangeWidgets(*this, reposition); }

void Widget::setPos(Value px, Value py) {
  if (!valid()) return;
  Props->set("x", std::move(px));
  Props->set("y", std::move(py));
  gui._SetPos(*this);
  const std::string& windowName = Props->text("myWindow");
  // An empty name means the widget sits in no window, so there is nothing to lay out again.
  if (!windowName.empty())
    if (WidgetPtr window = gui.GetHandle(windowName)) window->layout(false);
}

WidgetShape* Widget::getShape() { return valid() ? gui.GetShape(widgetName()) : nullptr; }

WidgetPtr Widget::getHandle() { return valid() ? gui.GetHandle(widgetName()) : nullptr; }

void Widget::destroy() {
  if (valid()) gui._RemoveWidget(widgetName());
}

void Widget::update() {
  if (valid()) _update();
}

std::optional<int> Widget::getDepth() { return valid() ? gui.GetDepth(widgetName()) : std::nullopt; }

int Widget::toFront() {
  DisplayObject::toFront();
  // Depth counts from 1, so the first child has 1; 0 means no parent.
  const int depth = parent() ? parent()->indexOf(this) + 1 : 0;
  if (valid()) Props->set("zindex", depth);
  return depth;
}

void Widget::close() {
  if (!valid()) return;
  WidgetEvent e;
  // The event shares ownership of the widget, so the object outlives a handler that destroys it.
  e.Widget = self();
  e.Props = Props;
  e.name = widgetName();
  callHandler(*Props, "onClose", e);
}

void Widget::makeDraggable(std::optional<double> minX, double minY, double maxX, double maxY) {
  if (!valid() || contentGroup()) return;
  if (!minX) {
    if (dragEnabled) {
      dragEnabled = false;
      // The general handler takes the touches again.
      std::weak_ptr<Widget> weak = self();
      setTouchListener([weak](const TouchEvent& e) {
        auto w = weak.lock();
        return w && w->valid() && w->gui._OnWidgetTouch(*w, e);
      });
    }
    return;
  }
  dragMinX = *minX;
  dragMinY = minY;
  dragMaxX = maxX;
  dragMaxY = maxY;
  dragEnabled = true;
  // Weak, because the widget stores this listener: a strong pointer would keep the widget alive
  // through itself.
  std::weak_ptr<Widget> weak = self();
  setTouchListener([weak](const TouchEvent& e) {
    auto w = weak.lock();
    if (!w || !w->valid() || !w->dragEnabled) return false;
    Engine* engine = Engine::current();
    // x and y are in the parent's coordinates, so the touch is converted to them before the two
    // are compared.
    const Vec2 at = w->parent() ? w->parent()->contentToLocal(e.x, e.y) : Vec2{e.x, e.y};
    if (e.phase == TouchPhase::began) {
      // The offset keeps the grabbed point under the finger: x 100 touched at 110 gives -10, so a
      // move to 150 puts x at 140.
      w->dragOffsetX = w->x - at.x;
      w->dragOffsetY = w->y - at.y;
      if (engine) engine->input().setFocus(w, e.id);
    }
    if (e.phase == TouchPhase::ended || e.phase == TouchPhase::cancelled) {
      if (engine) engine->input().releaseFocus(e.id);
      return true;
    }
    double nx = at.x + w->dragOffsetX, ny = at.y + w->dragOffsetY;
    // The limits apply to the edges, not just the origin: with dragMaxX 300 and width 80, x stops
    // at 220.
    if (nx < w->dragMinX) nx = w->dragMinX;
    else if (nx + w->Shape.W() > w->dragMaxX) nx = w->dragMaxX - w->Shape.W();
    if (ny < w->dragMinY) ny = w->dragMinY;
    else if (ny + w->Shape.H() > w->dragMaxY) ny = w->dragMaxY - w->Shape.H();
    w->setPos(nx, ny);
    return true;
  });
}

}  // namespace kx
