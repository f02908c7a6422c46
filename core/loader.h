// The loading screen: the makers' logo, their web address and a progress bar, while one item per
// frame is loaded (every sound of the registry, then the two atlases). When everything is in, it fades
// to white, removes itself and calls loadComplete.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/display.h"
#include "engine/input.h"

namespace kx {

// The makers' web address and copyright line shown on the loading and title screens.
inline constexpr std::string_view kMakersWebAddress = "WWW.KORVALUX.NET";
inline constexpr std::string_view kCopyrightLine = "© 2026 KORVALUX. ALL RIGHTS RESERVED.";
// The makers' web site (the main menu adds "de" or "en") and the ad-free edition's store listing.
inline constexpr std::string_view kMakersWebSite = "https://www.korvalux.net/";
inline constexpr std::string_view kStoreListing = "https://www.korvalux.net/store/";

// Gives the text of a key of the text table ("" when there is none).
using TextLookup = std::function<std::string(std::string_view key)>;

class LoaderScreen {
 public:
  // The pictures the loading screen shows, in the order it takes them.
  static std::vector<std::string> pictures();
  // Starts making the rasters of its large shapes (two of the whole screen) for its first frame, on
  // threads, as soon as the screen's size is known: they are its first frame's longest work.
  static void startLargeRasters();
  // Hands the sound list to the registry, builds the loading screen and registers update() as the
  // per-frame step. `text` supplies the BLOG line; without it the line stays empty.
  void create(std::function<void()> loadComplete, TextLookup text = {});
  // One item per frame; after the last one the white fade, and at full white cleanUp().
  void update();
  // Sets the bar's length to the fraction f (at most 1) of its full length.
  void updateBar(double f);
  // Removes the loading screen, drops the bar and calls loadComplete.
  void cleanUp();

  // Frames counted so far, and how many there are: 2 + the number of sounds.
  int step() const { return step_; }
  int steps() const { return steps_; }
  // The fraction the bar shows now.
  double fraction() const { return fraction_; }
  // Loading (true) until the per-frame step ends and the fade begins.
  bool loading() const { return listener_ != 0; }

  const GroupPtr& screen() const { return GrpScreen; }
  const ShapePtr& bar() const { return SprBar; }
  // The bar's frame; the bar's full length is its width less the outline on each side.
  const ShapePtr& barFrame() const { return barFrame_; }

 private:
  GroupPtr GrpScreen;
  ShapePtr SprBar;
  ShapePtr barFrame_;
  std::vector<ImagePtr> logos_;
  std::function<void()> loadComplete_;
  ListenerId listener_ = 0;
  int step_ = 0;
  int steps_ = 0;
  double fraction_ = 0;
};

}  // namespace kx
