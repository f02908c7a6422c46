// Gamepads (SDL's game controllers, plugged in or out at any time) as the keys the game already
// knows, so that one road serves keys and pads: the d-pad and the left stick step ("left",
// "right", "down", repeating while held) and "up"; A is Enter ("return": the game turns the brick,
// a menu presses its focused button), B turns the other way ("z"); X and the right trigger drop
// ("space"); Start is the back key ("back": pause and resume, close a window).
#pragma once

#include <map>
#include <string>
#include <vector>

#include <SDL.h>

#include "engine/events.h"

namespace kx {

class Gamepads {
 public:
  // A held direction repeats after this long, then at this interval (ms).
  static constexpr double kRepeatDelay = 170, kRepeatInterval = 50;

  // Starts SDL's game controllers and opens those already plugged in.
  Gamepads();
  ~Gamepads();
  Gamepads(const Gamepads&) = delete;
  Gamepads& operator=(const Gamepads&) = delete;

  // A pad's SDL event as key events; false for an event that is not a pad's.
  bool handle(const SDL_Event& ev, double now, std::vector<RawEvent>& out);
  // The repeats of held directions due by `now`.
  void repeat(double now, std::vector<RawEvent>& out);
  int connected() const { return int(pads_.size()); }

 private:
  // A key held by one source (a button, a stick's direction, the trigger) of one pad.
  void press(SDL_JoystickID pad, int source, const char* key, bool down, double now, std::vector<RawEvent>& out);
  struct Held {
    std::string key;
    double next = 0;  // when it repeats next; 0 for a key that does not repeat
  };
  std::map<SDL_JoystickID, SDL_GameController*> pads_;
  std::map<std::pair<SDL_JoystickID, int>, Held> held_;
  bool started_ = false;
};

}  // namespace kx
