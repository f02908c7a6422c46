/*
 * Turns a window's position, size and fullscreen flag into JSON and back, and keeps them in a
 * file. Reading is all or nothing: one missing, mistyped or out-of-range field rejects the whole
 * document, and the caller gets nullopt just as for an unreadable file.
 */
#include "engine/window_state.h"

#include "engine/json_file.h"
#include "engine/log.h"
#include "engine/temp_file.h"

namespace kx {

namespace {

// Beyond this a size is a corrupt file rather than a window.
constexpr int kMinSide = 64, kMaxSide = 32768;

}  // namespace

DocumentNames windowStateDocumentNames() {
  // The prefix also covers temporary files that an interrupted save of this file left behind.
  return {.names = {kWindowStateFile}, .prefixes = {temporaryPrefixFor(kWindowStateFile)}};
}

nlohmann::json windowStateToJson(const WindowState& s) {
  return {{"x", s.x}, {"y", s.y}, {"width", s.width}, {"height", s.height}, {"fullscreen", s.fullscreen}};
}

std::optional<WindowState> windowStateFromJson(const nlohmann::json& j) {
  if (!j.is_object()) return std::nullopt;
  auto whole = [&](const char* key, int& out) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_number_integer()) return false;
    // Read as long long so the range check sees the full value before it is narrowed to int.
    // Negative values pass, since a position may have them.
    const auto v = it->get<long long>();
    if (v < -kMaxSide || v > kMaxSide) return false;
    out = int(v);
    return true;
  };
  WindowState s;
  if (!whole("x", s.x) || !whole("y", s.y) || !whole("width", s.width) || !whole("height", s.height))
    return std::nullopt;
  // The upper limit was already checked by whole; only sizes have this lower one.
  if (s.width < kMinSide || s.height < kMinSide) return std::nullopt;
  auto fs = j.find("fullscreen");
  if (fs == j.end() || !fs->is_boolean()) return std::nullopt;
  s.fullscreen = fs->get<bool>();
  return s;
}

std::optional<WindowState> readWindowState(const std::string& path) {
  if (path.empty()) return std::nullopt;
  nlohmann::json j;
  std::string why;
  if (!readJsonFile(path, j, &why)) return std::nullopt;  // no file yet is the usual case
  auto s = windowStateFromJson(j);
  if (!s) diag("Window: " + path + " is not a window's place; the window opens centred");
  return s;
}

bool writeWindowState(const std::string& path, const WindowState& s) {
  if (path.empty()) return false;
  return writeJsonFile(path, windowStateToJson(s));
}

}  // namespace kx
