// The instructions overlay (`TouchInfo`): a two-page panel over the game screen before play. Page 1
// shows the touch gestures with animated pictures, page 2 the quick rules. Each tap on the panel (or
// the back key) slides the overlay out to the left; after page 1 page 2 slides in from the right,
// after page 2 the overlay goes, remembers that the instructions were seen and play starts.
#pragma once

#include <functional>

#include "engine/display.h"

namespace kx {

class TouchInfoOverlay {
 public:
  // Builds the overlay on top of everything and slides it in; `onClosed` (the start of play) runs
  // once when the player has gone through both pages. An overlay already up goes first, without
  // running its continuation.
  void create(std::function<void()> onClosed = {});
  // Slides the current page out: page 2 follows page 1, and after page 2 the overlay closes and
  // saves hideInstructions. Nothing happens while a slide runs or when the overlay is not up.
  void moveOut();
  // Removes the overlay and runs the continuation given to create.
  void cleanUp();
  // Removes the overlay without running the continuation (the screen under it is going).
  void tearDown();

  bool shown() const { return GrpTouchInfo != nullptr; }
  bool sliding() const { return sliding_; }

  // Absent (null) while the overlay is not shown.
  GroupPtr GrpTouchInfo;
  ShapePtr TouchBG;  // the panel that takes the taps
  GroupPtr Grp1;     // page 1, the gestures
  GroupPtr Grp2;     // page 2, the rules

 private:
  void buildGestures();
  void buildRules();
  // Slides GrpTouchInfo from the right edge to its place.
  void slideIn();
  // What follows a slide out: page 2, or the end of the overlay.
  void afterSlideOut();

  std::function<void()> onClosed_;
  bool sliding_ = false;
};

}  // namespace kx
