// JSON snapshot of the running app, as the sim's `dump` writes it and its `expect` reads it.
#pragma once

#include <nlohmann/json.hpp>

#include "engine/engine.h"

namespace kx::sim {

nlohmann::json dumpObject(const DisplayObject& obj);
nlohmann::json dumpState(Engine& engine);

}  // namespace kx::sim
