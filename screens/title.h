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

  ListenerId updateListener_ = 0;
  std::vector<TimerHandle> soundTimers_;
  bool startingGame_ = false;
};

}  // namespace kx
