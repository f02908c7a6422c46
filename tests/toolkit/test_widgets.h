// Two small widget kinds for the toolkit's tests: a plain box that reacts to touch and counts its
// redraws, and a container whose content group sits one theme frame below its top, as a window's
// does (with none of a window's frame).
#pragma once

#include <memory>
#include <string>

#include "engine/engine.h"
#include "toolkit/toolkit.h"

namespace kx::testing {

class TestBox : public Widget {
 public:
  explicit TestBox(Toolkit& gui) : Widget(gui, TYPE_BUTTON) {}
  void _build() override {
    // The border group comes first, as for every kind that draws one.
    insert(std::make_shared<Group>());
  }
  void _update() override {
    ++updates;
    if (!isFading) alpha = restingAlpha();
    xScale = yScale = Props->num("scale", 1);
    gui._AddBorder(*this);
  }
  int updates = 0;
};

class TestContainer : public Widget {
 public:
  explicit TestContainer(Toolkit& gui) : Widget(gui, TYPE_WINDOW) {
    content = std::make_shared<Group>();
  }
  Group* contentGroup() override { return content.get(); }
  void _build() override {
    if (!content->parent()) insert(content);
  }
  void _update() override {
    xScale = yScale = Props->num("scale", 1);
    const Theme* th = theme();
    content->y = th ? th->widgetFrameSize : 40;
  }
  GroupPtr content;
};

// Made as every constructor makes its widget; nullptr when the toolkit refuses.
template <class Kind>
std::shared_ptr<Kind> make(Toolkit& gui, const PropsPtr& props, double minW = 40, double minH = 40) {
  auto w = std::make_shared<Kind>(gui);
  const bool container = std::is_same_v<Kind, TestContainer>;
  if (container) {
    minW = minH = 120;
  }
  if (!gui.adopt(w, props, container ? "NewWindow" : "NewButton", minW, minH, 9999, 9999)) return nullptr;
  gui.finish(w, "--> Widgets.Test(): Created '" + w->widgetName() + "'.");
  return w;
}

}  // namespace kx::testing
