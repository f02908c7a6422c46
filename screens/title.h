// The title screen: the animated backdrop (scrolling tile and smoke layers, vignette, corner glows,
// the pulsing glow behind the logo, the logo halves sliding in, sparkles), the copyright line, the
// opening sounds and the title music. create builds all of it from nothing; cleanUp tears it down
// again, so nothing of the title outlives a visit.
#pragma once

#include <memory>
#include <vector>

#include "engine/audio.h"
#include "engine/display.h"
#include "engine/input.h"
#include "engine/timer.h"

namespace kx {

// One decorative brick drifting down the title's background: a group of cell sprites that moves
// `spd` units per frame in direction `dir` (radians from straight down) and turns `vr` degrees per
// frame. reset() sends it back to a random place above the top edge.
class FallingBrick : public Group {
 public:
  void reset();
  // One frame of its drift; a brick that has left the screen starts again from the top.
  void step();

  double dir = 0;
  double spd = 0;
  double vr = 0;
};
using FallingBrickPtr = std::shared_ptr<FallingBrick>;

class TitleScreen {
 public:
  // Builds and shows the title screen and starts calling update() every frame. A title that is
  // already built is torn down first, so there is never more than one.
  void create();
  // One frame of the backdrop's animation.
  void update();
  // Stops update(), removes every layer and stops the title music. Does nothing when not built.
  void cleanUp();

  bool built() const { return GrpScreen != nullptr; }

  // Absent (null) while the title is not built.
  GroupPtr GrpScreen;
  ShapePtr BGScroll1;  // back layer, scrolling tiles
  ShapePtr BGScroll2;  // smoke layer, screen-blended
  GroupPtr GrpBricks;  // falling decorative bricks
  GroupPtr GrpCorners;
  ImagePtr Flare;  // the glow behind the logo
  GroupPtr GrpFlares;
  SoundHandle Music;

 private:
  // The endless animation cycles; each ends quietly once its image is removed.
  void showCorner(const std::weak_ptr<Image>& weakGlow);
  void showSparkle(const std::weak_ptr<Image>& weakSparkle, double oy);
  // Fills GrpBricks with the eight falling bricks, unless effects are reduced.
  void addFallingBricks();

  ListenerId updateListener_ = 0;
  std::vector<TimerHandle> soundTimers_;
  bool startingGame_ = false;
};

}  // namespace kx
