// The player's controls: gestures on the touch area, the buttons beside the well and the desktop keys.
// None of them touches the brick: each records one pending action in `keyDown`, which the frame loop
// carries out and clears.
#include <cmath>
#include <string>

#include "core/globals.h"
#include "core/helpers.h"
#include "core/sounds.h"
#include "engine/engine.h"
#include "game/game.h"

namespace kx {

namespace {

// Drags are sampled at most this often.
constexpr double kSampleMs = 50;
// A release sooner than this after the touch began, far enough up or down, is a flick.
constexpr double kFlickMs = 150;
constexpr double kFlickCells = 3;
constexpr double kPressScale = 0.75;
constexpr double kPressMs = 150;
constexpr double kSlideInMs = 1000;

ControlButton* buttonOf(std::vector<ControlButton>& buttons, const DisplayObject* target) {
  if (!target) return nullptr;
  for (ControlButton& button : buttons) {
    if (button.image.get() == target) return &button;
  }
  return nullptr;
}

}  // namespace

// [SECTION] Gestures and button presses

bool GameScreen::touchListener(const TouchEvent& e) {
  Engine* engine = Engine::current();
  if (!engine) return false;
  const double now = engine->now();
  Input& input = engine->input();

  // The touched object keeps every later phase of this touch, wherever the finger goes.
  if (e.phase == TouchPhase::began && e.target) input.setFocus(e.target->shared_from_this(), e.id);
  if ((e.phase == TouchPhase::ended || e.phase == TouchPhase::cancelled) && input.focus(e.id))
    input.releaseFocus(e.id);

  if (ControlButton* button = buttonOf(Buttons, e.target)) {
    // One press, one action: holding a button does not repeat it.
    if (e.phase == TouchPhase::began) {
      playSound("PRESS");
      keyDown = button->key;
      const ImagePtr image = button->image;
      // Only the last press's spring stops: a button still sliding in goes on to its place.
      transition.cancel(button->press);
      image->xScale = image->yScale = button->oScale * kPressScale;
      button->press = transition.to(image, {.time = kPressMs, .xScale = button->oScale, .yScale = button->oScale});
    }
    return true;
  }

  switch (e.phase) {
    case TouchPhase::began:
      touchActive = true;
      touchStartX = touchRefX = e.x;
      touchStartY = touchRefY = e.y;
      touchStartTime = touchLastMove = now;
      break;
    case TouchPhase::moved: {
      if (!touchActive || now - touchLastMove <= kSampleMs) break;
      touchLastMove = now;
      // Halves round up: one cell to the right is a step, one cell to the left is not yet.
      const double stepX = round((e.x - touchRefX) / squareW * 0.5);
      const double stepY = round((e.y - touchRefY) / squareW * 0.5);
      if (stepY > 0) {
        keyDown = "down";
      } else if (stepX < 0) {
        keyDown = "left";
      } else if (stepX > 0) {
        keyDown = "right";
      }
      // The rest of the travel is dropped: the next step counts from here.
      if (!keyDown.empty()) {
        touchRefX = e.x;
        touchRefY = e.y;
      }
      break;
    }
    case TouchPhase::ended:
    case TouchPhase::cancelled: {
      if (!touchActive) break;
      touchActive = false;
      const double dx = std::abs(e.x - touchStartX), dy = std::abs(e.y - touchStartY);
      if (dx < squareW && dy < squareW) {
        keyDown = "rot";
      } else if (now - touchStartTime < kFlickMs && dy > kFlickCells * squareW) {
        keyDown = "drop";
      }
      break;
    }
  }
  // Whatever lies behind the touch area may see the touch too.
  return false;
}

// [SECTION] The buttons beside the well

void GameScreen::createButtons() {
  if (!GrpScreen) return;
  const ImageSheet& atlas = atlas1();
  const double b = std::min(gameX, 15 * vw);
  const double leftX = gameX * 0.5;
  // The well's background has a 1 vw outline centred on its edge.
  const double rightX = gameX + cols * squareW + 0.5 * vw + gameX * 0.5;
  const double y0 = gameY + rows * squareW - b * 0.5;
  const double sideX = Options.controlsLeft ? leftX : rightX;

  struct Layout {
    const char* key;
    std::string picture;
    double x, y;
  };
  std::vector<Layout> layout;
  if (Options.showControls) {
    layout.push_back({"drop", "key-drop", sideX, y0});
    layout.push_back({"left", "key-left", leftX, y0 - b});
    layout.push_back({"right", "key-right", rightX, y0 - b});
    layout.push_back({"rot", Options.rotateCW ? "key-rotate-right" : "key-rotate-left", sideX, y0 - 2 * b});
    layout.push_back({"down", "key-down", sideX, y0 - 3 * b});
  }
  layout.push_back({"mute", muted ? "key-unmute" : "key-mute", sideX, gameY + 1.5 * b});
  layout.push_back({"pause", "key-pause", sideX, gameY + 0.5 * b});

  Buttons.clear();
  ButMute.reset();
  for (const Layout& l : layout) {
    // Each starts below the screen and slides up into its place.
    auto image = newImageFrame(GrpScreen, atlas, l.picture, l.x, deviceH + b);
    image->setWidth(b);
    image->setHeight(b);
    image->setTouchListener([this](const TouchEvent& e) { return touchListener(e); });
    transition.to(image, {.time = kSlideInMs, .easing = easing::outBack, .y = l.y});
    Buttons.push_back({image, l.key, 1});
    if (std::string(l.key) == "mute") ButMute = image;
  }
}

// [SECTION] Desktop keys

bool GameScreen::onKey(const KeyEvent& e) {
  if (e.phase != KeyPhase::down || !GrpScreen) return false;
  const std::string& name = e.keyName;
  // While paused no key acts (Escape, the back key, resumes through the app's back-key chain), so a
  // key pressed during the pause does not move the brick on resume.
  if (paused) return false;
  std::string action;
  bool repeats = false;
  if (name == "left" || name == "right" || name == "down") {
    action = name;
    repeats = true;
  } else if (name == "up" || name == "return") {
    // Enter is also a gamepad's A.
    action = "rot";
  } else if (name == "z") {
    action = "rotOther";
  } else if (name == "space") {
    action = "drop";
  } else if (name == "m") {
    action = "mute";
  } else {
    return false;
  }
  // A held key repeats the steps; a held drop, turn or mute key does not act again. ("p" is the
  // desktop's screenshot key; Escape pauses.)
  if (e.repeat && !repeats) return true;
  keyDown = action;
  return true;
}

}  // namespace kx
