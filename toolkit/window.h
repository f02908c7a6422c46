// The window: the toolkit's container and the frame of every panel. A nine-part frame with a title
// bar (outlined caption, icon, close button), an optional shadow, gradient and resize grip, and a
// content group that the layout fills line by line. It may be modal, fade in, slide in and out,
// and glide after a drag.
#pragma once

#include <optional>
#include <string>

#include "engine/timer.h"
#include "toolkit/outlined_text.h"
#include "toolkit/widget.h"

namespace kx {

class Window : public Widget {
 public:
  explicit Window(Toolkit& gui);

  void _build() override;
  void _update() override;
  Group* contentGroup() override { return WidgetsGroup.get(); }
  // Destroys every widget inside, releases the modal backdrop, then removes the window.
  void destroy() override;

  // Centres the window on the screen from just off the left ("left") or right edge.
  void slideIn(const std::string& direction, std::optional<double> delay = {});
  // Moves it off to the left or right; then hides it, or destroys it with `destroyAfter`.
  void slideOut(const std::string& direction, std::optional<double> delay = {}, bool destroyAfter = false);
  // Pushes a dragged window back inside its `dragArea`.
  void _keepInsideArea();

  // The close button's and the resize grip's touch handlers.
  bool _OnWindowClose(const TouchEvent& e);
  bool _OnWindowResize(const TouchEvent& e);
  // One frame of the glide after a drag: measures while the frame holds the touch, then coasts.
  void glide();

  // The three groups, bottom up.
  GroupPtr ShadowGroup, FrameGroup, WidgetsGroup;
  // Frame group children by position (see window.cpp); null before the first build.
  SpritePtr CloseButton, ResizeButton, Icon;
  OutlinedTextPtr Caption;

  // Glide after a drag (touch.cpp).
  double fx = 0, fy = 0, lx = 0, ly = 0, sx = 0, sy = 0, ox = 0, oy = 0;
  TimerHandle glideTimer;
  bool closeHeld = false;  // the close button holds a touch

 private:
  // Ends the show/hide fade and every tween on the window, leaving it at its resting opacity.
  void stopMotion();
  bool destroying_ = false;
};

// Fills the modal backdrop with its one rectangle: w × h from its origin, black at opacity 0.5.
void coverScreen(const GroupPtr& fader, double w, double h);

}  // namespace kx
