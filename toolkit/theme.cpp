// Themes: the theme modules by name, loading a theme's sounds and sheets, recolouring, switching
// the default theme, unloading, and the theme's sounds.
#include <cmath>
#include <vector>

#include "engine/engine.h"
#include "toolkit/toolkit.h"

namespace kx {

// [SECTION] Sheets and records

Bounds ThemeSheet::frame(int n) const {
  const int perRow = framesPerRow();
  if (n < 1 || n > frameCount()) return {};
  const double x = double((n - 1) % perRow * frameSize), y = double((n - 1) / perRow * frameSize);
  return {x, y, x + frameSize, y + frameSize};
}

Color Theme::colorOf(const std::string& field, Color fallback) const {
  auto it = colors.find(field);
  return it != colors.end() ? it->second : fallback;
}

int Theme::frameOf(std::string_view field) const {
  auto it = frames.find(field);
  return it != frames.end() ? it->second : 0;
}

// [SECTION] Theme modules

std::optional<Theme> themeModule(const std::string& name, const ThemeMetrics& m) {
  if (name == "theme_1") return theme_1(m);
  return std::nullopt;
}

std::vector<std::string> themeSheetFiles(const std::string& name) {
  const std::optional<Theme> theme = themeModule(name, ThemeMetrics{});
  if (!theme) return {};
  return {theme->widgetGraphics, theme->iconGraphics};
}

namespace {

// A picture through the engine's cache; without an engine, straight from the file.
BitmapPtr loadPicture(const std::string& path) {
  Engine* engine = Engine::current();
  return engine ? engine->loadBitmap(path) : Bitmap::load(path);
}

ThemeSheet loadSheet(const std::string& path, int sheetSize, int frameSize) {
  // A missing file leaves the sheet without a picture: its frames keep their rectangles and draw
  // nothing. Reading the file has already said which one it was.
  return ThemeSheet{loadPicture(path), sheetSize, frameSize};
}

// Snapshot of the registry, so that rebuilding a widget cannot disturb the walk.
std::vector<WidgetPtr> registered(const std::map<std::string, WidgetPtr>& widgets) {
  std::vector<WidgetPtr> list;
  list.reserve(widgets.size());
  for (const auto& [name, w] : widgets)
    if (w && w->valid()) list.push_back(w);
  return list;
}

}  // namespace

// [SECTION] Loading and unloading

void Toolkit::LoadTheme(const std::string& name, const std::string& folder) {
  if (Themes.count(name)) {
    error("!!! WIDGET ERROR: LoadTheme(): Theme '" + name + "' already loaded!");
    return;
  }
  std::optional<Theme> made = themeModule(name, ThemeMetrics{host_.vw, host_.vh, host_.Font1, host_.Font2});
  if (!made) {
    error("!!! WIDGET ERROR: LoadTheme(): No theme named '" + name + "' found!");
    return;
  }
  Theme& th = *made;
  const std::string base = !folder.empty() && folder[0] == '/' ? folder : host_.resourceDir + folder;

  Engine* engine = Engine::current();
  // Failed loads keep their place, so every sound stays at its position in SoundFiles.
  for (const std::string& file : th.SoundFiles)
    th.Sounds.push_back(engine ? engine->audio().loadSound(base + file) : SoundHandle{});

  th.Set = loadSheet(base + th.widgetGraphics, th.widgetSheetSize, th.widgetFrameSize);
  th.SetIcons = loadSheet(base + th.iconGraphics, th.iconSheetSize, th.iconFrameSize);
  th.folderPath = folder;
  th.color = Value(Value::List{1.0, 1.0, 1.0, 1.0});
  Themes.emplace(name, std::move(th));
  print("--> Widgets.LoadTheme(): Loaded theme '" + name + "'.");
}

void Toolkit::UnloadTheme(const std::string& name) {
  auto it = Themes.find(name);
  if (it == Themes.end()) {
    error("!!! WIDGET ERROR: UnloadTheme(): No theme named '" + name + "' found!");
    return;
  }
  Theme& th = it->second;
  if (Engine* engine = Engine::current())
    for (auto s = th.Sounds.rbegin(); s != th.Sounds.rend(); ++s) engine->audio().freeSound(*s);
  th.Sounds.clear();
  th.Set = {};
  th.SetIcons = {};
  th.colors.clear();
  Themes.erase(it);
  print("--> Widgets.UnloadTheme(): Removed theme '" + name + "'.");
}

const Theme* Toolkit::theme(const std::string& name) const {
  auto it = Themes.find(name);
  return it != Themes.end() ? &it->second : nullptr;
}

// [SECTION] Colour and the default theme

void Toolkit::SetThemeColor(const std::string& name, Value color, bool skipInputs) {
  auto it = Themes.find(name);
  if (it == Themes.end()) {
    error("!!! WIDGET ERROR: SetThemeColor(): Theme '" + name + "' does not exist!");
    return;
  }
  it->second.color = color;
  // Every widget takes the colour, whatever theme it uses.
  for (const WidgetPtr& w : registered(Widgets)) {
    if (skipInputs && w->typ == TYPE_INPUT) continue;
    if (!w->valid()) continue;
    w->Props->set("color", color);
    w->_update();
  }
}

void Toolkit::SetTheme(const std::string& name, bool rebuild, Value color) {
  auto it = Themes.find(name);
  if (it == Themes.end()) {
    error("!!! WIDGET ERROR: SetTheme(): Theme '" + name + "' does not exist!");
    return;
  }
  defaultTheme = name;
  if (!color.isNone()) it->second.color = std::move(color);
  const std::vector<WidgetPtr> widgets = registered(Widgets);
  if (rebuild) {
    for (const WidgetPtr& w : widgets) {
      if (!w->valid()) continue;
      w->Props->set("theme", name);
      w->_create();
    }
  }
  // Windows measure their content by the theme's frames: lay them out again where they are.
  for (const WidgetPtr& w : widgets)
    if (w->valid() && w->contentGroup()) w->layout(false);
}

// [SECTION] Sounds

void Toolkit::playThemeSound(const Theme& theme, const Value& position) {
  if (muted || !position.isNumber()) return;
  const double n = position.asNumber();
  if (n < 1 || n > double(theme.Sounds.size()) || n != std::floor(n)) return;
  const SoundHandle sound = theme.Sounds[size_t(n) - 1];
  Engine* engine = Engine::current();
  if (!engine || !sound) return;
  engine->audio().play(sound, PlayParams{.channel = channel});
}

}  // namespace kx
