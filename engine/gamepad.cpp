/*
 * Turns SDL game controller events into key events appended to the caller's list. Buttons, the
 * left stick and the right trigger all pass through one press routine, which records what each pad
 * holds and so sends one down and one up per hold. Repeats come from that same record, not from
 * SDL, so the repeat call has to be made regularly, on the same millisecond clock as the event
 * handling.
 */
#include "engine/gamepad.h"

#include "engine/log.h"

namespace kx {

namespace {

// How far a stick or trigger must go to count as pressed (of 32767).
constexpr int kAxisPressed = 16000;

// Sources beyond the buttons: the left stick's directions and the right trigger.
enum Source { stickLeft = 100, stickRight, stickUp, stickDown, rightTrigger };

const char* buttonKey(int button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return "left";
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return "right";
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return "down";
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return "up";
    case SDL_CONTROLLER_BUTTON_A: return "return";
    case SDL_CONTROLLER_BUTTON_B: return "z";
    case SDL_CONTROLLER_BUTTON_X: return "space";
    case SDL_CONTROLLER_BUTTON_START: return "back";
    default: return nullptr;
  }
}

bool repeats(const std::string& key) { return key == "left" || key == "right" || key == "down"; }

}  // namespace

Gamepads::Gamepads() {
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
    diag(std::string("Gamepads: ") + SDL_GetError());
    return;
  }
  started_ = true;
  // Those plugged in already arrive as "added" events too; opening one twice is harmless.
}

// Pads close while the subsystem still runs; it is quit only if the constructor started it, which
// keeps SDL's count of starts balanced.
Gamepads::~Gamepads() {
  for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad);
  if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void Gamepads::press(SDL_JoystickID pad, int source, const char* key, bool down, double now,
                     std::vector<RawEvent>& out) {
  // Button numbers and Source values share this half of the key; Source starts at 100 to stay
  // clear of SDL's buttons.
  const auto at = std::make_pair(pad, source);
  auto it = held_.find(at);
  if (down) {
    // A stick held over sends a stream of motion events; those after the first neither press again
    // nor put off the repeat.
    if (it != held_.end()) return;
    held_[at] = Held{key, repeats(key) ? now + kRepeatDelay : 0};
    out.push_back(KeyEvent{key, KeyPhase::down, false});
  } else if (it != held_.end()) {
    out.push_back(KeyEvent{it->second.key, KeyPhase::up, false});
    held_.erase(it);
  }
}

bool Gamepads::handle(const SDL_Event& ev, double now, std::vector<RawEvent>& out) {
  switch (ev.type) {
    case SDL_CONTROLLERDEVICEADDED: {
      // In this event `which` is a device index, while the other pad events carry the instance id
      // that keys both maps.
      SDL_GameController* pad = SDL_GameControllerOpen(ev.cdevice.which);
      if (!pad) {
        diag(std::string("Gamepads: cannot open a pad: ") + SDL_GetError());
        return true;
      }
      const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
      // SDL counts opens of one pad, so closing here gives back just the extra one.
      if (pads_.count(id)) SDL_GameControllerClose(pad);
      else pads_[id] = pad;
      return true;
    }
    case SDL_CONTROLLERDEVICEREMOVED: {
      const SDL_JoystickID id = ev.cdevice.which;
      // What it held is let go.
      for (auto it = held_.begin(); it != held_.end();) {
        if (it->first.first == id) {
          out.push_back(KeyEvent{it->second.key, KeyPhase::up, false});
          it = held_.erase(it);
        } else {
          ++it;
        }
      }
      if (auto p = pads_.find(id); p != pads_.end()) {
        SDL_GameControllerClose(p->second);
        pads_.erase(p);
      }
      return true;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      if (const char* key = buttonKey(ev.cbutton.button))
        press(ev.cbutton.which, ev.cbutton.button, key, ev.type == SDL_CONTROLLERBUTTONDOWN, now, out);
      return true;
    case SDL_CONTROLLERAXISMOTION: {
      const SDL_JoystickID id = ev.caxis.which;
      const int v = ev.caxis.value;
      if (ev.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) {
        // Each motion updates both directions, the release first: a jump from -20000 to 20000
        // sends "left" up, then "right" down. Between the thresholds both are released.
        press(id, stickLeft, "left", v <= -kAxisPressed, now, out);
        press(id, stickRight, "right", v >= kAxisPressed, now, out);
      } else if (ev.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) {
        press(id, stickUp, "up", v <= -kAxisPressed, now, out);
        press(id, stickDown, "down", v >= kAxisPressed, now, out);
      } else if (ev.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT) {
        press(id, rightTrigger, "space", v >= kAxisPressed, now, out);
      }
      return true;
    }
    // Pad events with no key are still reported as handled.
    case SDL_CONTROLLERDEVICEREMAPPED:
    case SDL_CONTROLLERTOUCHPADDOWN:
    case SDL_CONTROLLERTOUCHPADMOTION:
    case SDL_CONTROLLERTOUCHPADUP:
    case SDL_CONTROLLERSENSORUPDATE: return true;
    default: return false;
  }
}

// Catches up when calls come late: a key pressed at 1000 is due at 1170, so a call at 1275 sends
// the repeats of 1170, 1220 and 1270 and leaves 1320 as next.
void Gamepads::repeat(double now, std::vector<RawEvent>& out) {
  for (auto& [at, h] : held_) {
    // Zero marks a key that does not repeat; without this check the loop would count up from 0 to
    // now.
    if (h.next <= 0) continue;
    while (h.next <= now) {
      out.push_back(KeyEvent{h.key, KeyPhase::down, true});
      h.next += kRepeatInterval;
    }
  }
}

}  // namespace kx
