// JSON snapshot of the running app, as the sim's `dump` writes it and its `expect` reads it.
#pragma once

#include <nlohmann/json.hpp>

#include "app/app.h"
#include "engine/engine.h"

namespace kx::sim {

nlohmann::json dumpObject(const DisplayObject& obj);
// With an app, also its values: globals, Options, the loader, the game, and the toolkit's registry:
//   "gui": {"numModals": 1, "Fader": true,            (Fader: the modal backdrop exists)
//           "widgets": {"WIN_TEST": {"kind": "window", "typ": 1, "x": 72, "y": 490, "w": 576, "h": 300,
//                                    "isVisible": true, "visible": true, "alpha": 1,
//                                    "enabled": true, "caption": "Test"}, ...}}
// x, y, w, h are the widget's Shape (null until resolved); isVisible is its own flag, visible also
// needs every group holding it shown and on the stage. In a pointer a name's "/" is ~1 and "~" is ~0.
nlohmann::json dumpState(Engine& engine, App* app = nullptr);

}  // namespace kx::sim
