// Where the desktop window stood when the game last ended: its place and size while windowed, and
// whether it filled the screen. Kept in a file of its own beside the settings, on the desktop only.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/device.h"

namespace kx {

struct WindowState {
  int x = 0, y = 0;          // the windowed place, in screen coordinates
  int width = 0, height = 0;  // the windowed size, in window coordinates
  bool fullscreen = false;
};

// The file's name in the documents folder.
inline constexpr const char* kWindowStateFile = "window.json";

// The file and its temporary and kept-aside names, for Device::claimDocuments.
DocumentNames windowStateDocumentNames();

nlohmann::json windowStateToJson(const WindowState& s);
// Nothing for a value that is not a whole record, or whose size is too small to be a window
// (under 64 × 64) or absurdly large.
std::optional<WindowState> windowStateFromJson(const nlohmann::json& j);

// Nothing when the file is missing or not a valid record (a diagnostic says which).
std::optional<WindowState> readWindowState(const std::string& path);
bool writeWindowState(const std::string& path, const WindowState& s);

}  // namespace kx
