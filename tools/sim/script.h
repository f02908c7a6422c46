// The sim's script runner: one step per line, run against a fresh headless app.
//
//   frames N            run N frames
//   wait MS             run frames until MS milliseconds of the app's clock have passed
//   touch down|move|up X Y   a touch phase at content point (X, Y), then one frame
//   tap X Y             touch down, a frame, touch up, a frame
//   press NAME          a finger goes down on the toolkit's widget NAME (the middle of the part of it
//                       on the screen and inside its groups' clips), then one frame; the touch goes
//                       wherever a real one would (a backdrop or a widget on top may take it)
//   release NAME        that finger lifts where it went down, then one frame
//   tap NAME            press and release of NAME a frame apart, as `tap X Y` at its middle
//                       (a widget whose name starts with a digit, + - or . is tapped by X Y only)
//   key NAME            press and release of the key SDL calls NAME (any case: Space, Left, Escape,
//                       Return, M, Keypad Enter), then one frame
//   key-down NAME | key-up NAME   only the press, or only the release, then one frame
//   type TEXT           text typed into the focused text field (the rest of the line), then one frame
//   batch ... end       the inputs (touch, tap, press, release, key, key-down, key-up, type) between the
//                       two lines all arrive in one frame, run at `end`; nothing else may stand inside
//   shot FILE.png       picture of the screen
//   dump FILE.json      JSON snapshot of the app's state (dump.h; the widgets under /gui/widgets/NAME)
//   expect POINTER OP VALUE   compares a value of the snapshot (JSON pointer: /stage/children/0/x)
//                       with ==, !=, <, <=, >, >=; VALUE is JSON (numbers, "texts", true, null)
//   expect-pixel X Y R G B [TOLERANCE]   a pixel of the screen, components 0..255
//   well ROW PATTERN | brick TYPE [COL ROW] | game-set FIELD VALUE   a game in progress arranged
//                       (see game_setup.h)
//   seed N | lang CODE | size W H | docs DIR | painter sdl|cpu | platform NAME | scene app|demo
//                       (without `docs`, each start gets a new empty scratch folder)
//                       set-up: they restart the app with that setting
// Blank lines and lines starting with # are skipped. A line the runner cannot read completely (an
// unknown command, key, field or widget, a malformed or out-of-range number, a word too many) stops
// the script like a failed check; so does pressing a hidden widget or releasing one not pressed.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>

#include "app/app.h"
#include "engine/backend_headless.h"
#include "engine/engine.h"

namespace kx::sim {

struct Setup {
  uint64_t seed = 1;
  std::string lang;
  std::string docs;
  std::string platform;
  double width = 720, height = 1280;
  PainterKind painter = PainterKind::automatic;
  bool demo = false;  // the engine's demo scene instead of the app
};

struct RunnerState;

class ScriptRunner {
 public:
  ScriptRunner();
  ~ScriptRunner();
  // Runs every line; false at the first failing step, or when a batch is left open, with error()
  // naming the script, the line and the problem ("intro.sim:3: frames: N \"3x\" is not a whole number").
  bool run(std::istream& in, const std::string& scriptName);
  // One step; false and `error` set when it fails.
  bool step(const std::string& line, std::string& error);
  const std::string& error() const { return error_; }
  Engine* engine();
  App* app();

 private:
  std::unique_ptr<RunnerState> s_;
  std::string error_;
};

}  // namespace kx::sim
