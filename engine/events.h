// Events the backends deliver and the engine dispatches.
#pragma once

#include <string>
#include <variant>

namespace kx {

class DisplayObject;

enum class TouchPhase { began, moved, ended, cancelled };
const char* touchPhaseName(TouchPhase p);

struct TouchEvent {
  TouchPhase phase = TouchPhase::began;
  double x = 0, y = 0;            // content units
  double xStart = 0, yStart = 0;  // where the touch began
  int id = 0;
  double time = 0;
  DisplayObject* target = nullptr;  // the object whose listener is called
};

// The mouse wheel turned while the pointer stood at (x, y), in content units. `dy` counts notches
// (fractions on fine-grained wheels and touchpads): positive when turned away from the player,
// which scrolls content toward its start.
struct WheelEvent {
  double x = 0, y = 0;
  double dy = 0;
  DisplayObject* target = nullptr;  // the object whose listener is called
};

struct TapEvent {
  double x = 0, y = 0;
  int numTaps = 1;
  DisplayObject* target = nullptr;
};

enum class KeyPhase { down, up };

struct KeyEvent {
  std::string keyName;  // "left", "space", "a", "back" (Escape), ...
  KeyPhase phase = KeyPhase::down;
  bool repeat = false;  // a repeat of a held key (phase down)
};

enum class SystemEventType { suspend, resume };

struct SystemEvent {
  SystemEventType type = SystemEventType::suspend;
};

// A request to end the app: the window manager's close of the window, which the app may answer by
// asking the player first, or the system's (a termination signal), which ends it at once.
struct QuitEvent {
  bool fromWindow = true;
};

// Text typed while a text field holds the keyboard focus (UTF-8). With `composing`, the input
// method's unfinished text instead: shown in the field, not typed; an empty one ends it.
struct TextEvent {
  std::string text;
  bool composing = false;
};

// What a backend produces; touch coordinates are already in content units.
struct RawTouch {
  TouchPhase phase;
  double x, y;
  int id = 0;
};
using RawEvent = std::variant<RawTouch, KeyEvent, SystemEvent, QuitEvent, TextEvent, WheelEvent>;

}  // namespace kx
