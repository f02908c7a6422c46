// JSON snapshot of the running app, as the sim's `dump` writes it and its `expect` reads it.
#pragma once

#include <nlohmann/json.hpp>

#include "app/app.h"
#include "engine/engine.h"

namespace kx::sim {

nlohmann::json dumpObject(const DisplayObject& obj);
// With an app, also its values: globals, Options, the loader.
nlohmann::json dumpState(Engine& engine, App* app = nullptr);

}  // namespace kx::sim
